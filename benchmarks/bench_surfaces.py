"""Iso-surfaces, iso-lines and moments."""

import pathlib
import sys
from functools import partial

import cv2
import numpy as np
from vexilon.measure._iso_lines import iterate_and_store
from vexilon.measure._isosurf_table import _append_tris, iterate_and_store_3d, unpack_unique_verts
from vexilon.measure._isosurf_topo import LutProvider, marching_cubes, remove_degenerate_faces
from vexilon.measure._shape_stats import moments_central

from harness import Case, texture

sys.path.append(str(pathlib.Path(__file__).parents[1] / "tests"))
from cube_tables import CORNERS, EDGES, make_tables  # noqa: E402


def per_cell(array):
    return int(np.prod(np.subtract(array.shape, 1))), "cell"


def edge_axes(corners, edges):
    return np.array([np.argmax(corners[a] != corners[b]) for a, b in edges])


def used_edges(array, level, corners, table):
    """The flat positions of the crossed cells; then a cell and an edge for each entry they use."""
    above = (array > level).view(np.uint8)
    cases = np.zeros(array.shape, np.uint8)
    inner = cases[(slice(-1),) * array.ndim]
    for k, corner in enumerate(corners):
        inner |= above[tuple(slice(d, n - 1 + d) for d, n in zip(corner, array.shape))] << k
    cells = np.flatnonzero((cases != 0) & (cases != 2 ** len(corners) - 1))
    rows = table[cases.ravel()[cells]]
    which, column = np.nonzero(rows >= 0)
    return cells, which, rows[which, column]


def edge_points_numpy(array, level, corners, edges, table):
    """The point of each use of an edge, as an object array of tuples."""
    cells, which, codes = used_edges(array, level, corners, table)
    strides = np.array(array.strides) // array.itemsize
    ends = np.sort((corners @ strides)[edges], axis=1)
    keys = (cells[which] + ends[codes, 0]) * array.ndim + edge_axes(corners, edges)[codes]
    keys, uses = np.unique(keys, return_inverse=True)
    start, axis = np.divmod(keys, array.ndim)
    a, b = array.ravel()[start], array.ravel()[start + strides[axis]]
    points = np.array(np.unravel_index(start, array.shape), float)
    points[axis, np.arange(len(axis))] += (level - a) / (b - a)
    return np.fromiter(zip(*points.tolist()), object, len(axis))[uses]


def padded(rows):
    width = max(map(len, rows))
    return np.array([list(row) + [-1] * (width - len(row)) for row in rows], np.int8)


def lines():
    image = texture((1024, 1024))
    corners = np.array([(0, 0), (0, 1), (1, 0), (1, 1)])
    sides = np.array([(0, 1), (2, 3), (0, 2), (1, 3)])
    segments = ",tl,rt,rl,lb,tb,rtlb,rb,br,tlbr,bt,bl,lr,tr,lt,".split(",")
    table = padded([["tblr".index(side) for side in row] for row in segments])
    yield Case(
        "iso-lines, 1024²",
        partial(iterate_and_store, image, 0.5, False),
        "NumPy",
        lambda: edge_points_numpy(image, 0.5, corners, sides, table).tolist(),
        goal=1,
        per=per_cell(image),
    )


def unpack_with_dict(triangles):
    numbers, faces = {}, []
    number = numbers.setdefault
    for a, b, c in triangles:
        if a != b and a != c and b != c:
            faces.append(
                [number(a, len(numbers)), number(b, len(numbers)), number(c, len(numbers))]
            )
    return list(numbers), faces


def triangle_lists():
    volume = texture((96, 96, 96), sigma=6)
    edges = np.array(EDGES)[[*range(10), 11, 10]]
    rows = [[] for _ in range(256)]
    for case, row in enumerate(rows):
        _append_tris(row, case, *[(code,) for code in range(12)])
    table = padded([np.ravel(row or rows[255 - case]) for case, row in enumerate(rows)])
    yield Case(
        "triangle list, 96³",
        partial(iterate_and_store_3d, volume, 0.5),
        "NumPy",
        lambda: edge_points_numpy(volume, 0.5, CORNERS, edges, table).reshape(-1, 3).tolist(),
        goal=1,
        per=per_cell(volume),
    )

    triangles = iterate_and_store_3d(volume, 0.5)
    yield Case(
        "unique vertices of that surface",
        partial(unpack_unique_verts, triangles),
        "dict.setdefault",
        partial(unpack_with_dict, triangles),
        goal=0.7,
    )


def marching_cubes_numpy(volume, level, table):
    """Shared vertices, normals and values, though without the tests for ambiguous cubes."""
    cells, which, codes = used_edges(volume, level, CORNERS[:, ::-1], table)
    offsets = CORNERS[:, ::-1] @ volume.strides // volume.itemsize
    c = volume.ravel()[cells[:, None] + offsets].astype(float) - level
    w = 1 / (np.spacing(1.0) + np.abs(c))
    a, b = np.array(EDGES)[codes].T
    wa, wb = w[which, a], w[which, b]

    keys = (
        3 * (cells[which] + np.minimum(offsets[a], offsets[b])) + edge_axes(CORNERS, EDGES)[codes]
    )
    _, first, faces = np.unique(keys, return_index=True, return_inverse=True)
    origins = np.column_stack(np.unravel_index(cells[which[first]], volume.shape)[::-1])
    t = (wb[first] / (wa[first] + wb[first]))[:, None]
    vertices = origins + CORNERS[a[first]] * (1 - t) + CORNERS[b[first]] * t

    normals = np.empty_like(vertices)
    for axis, across in enumerate((1, 3, 4)):
        weighted = (c - c[:, np.arange(8) ^ across]) * (1 - 2 * CORNERS[:, axis]) * w
        normals[:, axis] = np.bincount(faces, weighted[which, a] + weighted[which, b])
    normals /= np.linalg.norm(normals, axis=1, keepdims=True)
    values = np.zeros(len(vertices))
    np.maximum.at(values, faces, np.ptp(c, axis=1)[which])
    return np.float32(vertices), np.int32(faces), np.float32(normals), np.float32(values)


def remove_degenerate_numpy(vertices, faces, *arrays):
    merged, faces_ok = np.arange(len(vertices)), np.ones(len(faces), bool)
    x, y, z = (column[faces.T] for column in vertices.T.copy())
    for p, q in (0, 1), (0, 2), (1, 2):
        same = (x[p] == x[q]) & (y[p] == y[q]) & (z[p] == z[q])
        pairs = np.sort(faces[same][:, [p, q]])
        np.minimum.at(merged, pairs[:, 1], pairs[:, 0])
        faces_ok &= ~same
    while (merged[merged] != merged).any():
        merged = merged[merged]
    kept = merged == np.arange(len(vertices))
    new_faces = (np.cumsum(kept) - 1)[merged][faces[faces_ok]]
    return (vertices[kept], new_faces, *(array[kept] for array in arrays))


def meshes():
    tables = make_tables()
    luts = LutProvider(**tables)
    volume = np.float32(texture((128, 128, 128), sigma=6))
    yield Case(
        "marching cubes, 128³",
        partial(marching_cubes, volume, 0.5, luts),
        "NumPy",
        partial(marching_cubes_numpy, volume, 0.5, tables["CASESCLASSIC"]),
        goal=0.5,
        per=per_cell(volume),
    )

    # Whole numbers put samples on the surface, which is what makes faces degenerate.
    vertices, faces, normals, values = marching_cubes(np.round(volume * 255), 128, luts)
    mesh = vertices, faces.reshape(-1, 3), normals, values
    yield Case(
        "degenerate faces of an 8-bit 128³ surface",
        partial(remove_degenerate_faces, *mesh),
        "NumPy",
        partial(remove_degenerate_numpy, *mesh),
        goal=1,
        per=per_cell(volume),
    )


def moments():
    image = texture((4096, 4096))
    yield Case(
        "central moments, order 3, 4096²",
        partial(moments_central, image, 2047.5, 2047.5, 3),
        "cv2.moments",
        partial(cv2.moments, image),
        goal=1,
    )


def cases():
    yield from lines()
    yield from triangle_lists()
    yield from meshes()
    yield from moments()
