"""Heaps, minimum-cost paths and connected components."""

import heapq
from functools import partial

import numpy as np
from scipy import ndimage, sparse
from scipy.sparse import csgraph
from vexilon.graph._costpath import MCP, MCP_Geometric, make_offsets
from vexilon.graph.heap import BinaryHeap
from vexilon.measure._union_label import label_cython

from harness import Case, blobs, texture


def heaps():
    values = np.random.RandomState(0).random_sample(200_000).tolist()

    def ours():
        heap = BinaryHeap()
        for reference, value in enumerate(values):
            heap.push(value, reference)
        for _ in values:
            heap.pop()

    def peer():
        heap = []
        for reference, value in enumerate(values):
            heapq.heappush(heap, (value, reference))
        for _ in values:
            heapq.heappop(heap)

    yield Case("push and pop 200,000 values", ours, "heapq", peer, goal=0.5)


def lattice_graph(costs, geometric):
    """The fully connected lattice as a sparse matrix of the costs of its steps."""
    nodes = np.arange(costs.size, dtype=np.int32).reshape(costs.shape)
    edges = []
    for offset in make_offsets(costs.ndim, True):
        old = tuple(slice(max(-o, 0), n - max(o, 0)) for o, n in zip(offset, costs.shape))
        new = tuple(slice(max(o, 0), n - max(-o, 0)) for o, n in zip(offset, costs.shape))
        half_length = np.linalg.norm(offset) / 2
        weights = half_length * (costs[old] + costs[new]) if geometric else costs[new]
        edges.append((weights.ravel(), nodes[old].ravel(), nodes[new].ravel()))
    weights, sources, targets = map(np.concatenate, zip(*edges))
    return sparse.csr_matrix((weights, (sources, targets)), (costs.size, costs.size))


def search(kind, costs, start):
    return kind(costs).find_costs([start])


def paths():
    for kind, shape, size, goal in (
        (MCP, (1024, 1024), "1024², 8 neighbours", 0.4),
        (MCP_Geometric, (1024, 1024), "1024², 8 neighbours", 0.4),
        (MCP_Geometric, (64, 64, 64), "64³, 26 neighbours", 0.5),
    ):
        costs = 0.1 + texture(shape)
        start = tuple(extent // 2 for extent in shape)
        yield Case(
            f"{kind.__name__}, {size}",
            partial(search, kind, costs, start),
            "csgraph.dijkstra",
            partial(
                csgraph.dijkstra,
                lattice_graph(costs, kind is MCP_Geometric),
                indices=np.ravel_multi_index(start, shape),
                return_predecessors=True,
            ),
            goal=goal,
        )


def labelling():
    for shape, size, sigma in (((2048, 2048), "2048²", 8), ((128, 128, 128), "128³", 3)):
        image = blobs(shape, sigma)
        yield Case(
            f"labelling blobs, {size}",
            partial(label_cython, image),
            "ndimage.label",
            partial(ndimage.label, image, np.ones((3,) * len(shape))),
            goal=0.9,
        )


def cases():
    yield from heaps()
    yield from paths()
    yield from labelling()
