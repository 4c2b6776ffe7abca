"""Graph merging, superpixels, quickshift and the cost of a cut."""

from functools import partial

import cv2
import numpy as np
from scipy import sparse
from vexilon.future.graph._spectral_part import cut_cost
from vexilon.segmentation._graph_seg import _graph_segthon
from vexilon.segmentation._mode_seek import _mode_seekthon
from vexilon.segmentation._superpixel_km import (
    _enforce_label_connectivity_cython,
    _superpixel_km_cython,
)

from harness import Case, photo

STEP = 24


def slic(image, slic_zero):
    rows, cols = np.mgrid[STEP // 2 : len(image) : STEP, STEP // 2 : len(image) : STEP].reshape(
        2, -1
    )
    centres = np.column_stack([0 * rows, rows, cols, image[rows, cols]])
    labels = _superpixel_km_cython(image[None], centres, STEP, 10, np.ones(3), slic_zero)
    return _enforce_label_connectivity_cython(labels, len(centres), STEP**2 // 4, 3 * STEP**2)


def slic_opencv(image, algorithm):
    superpixels = cv2.ximgproc.createSuperpixelSLIC(image, algorithm, STEP, 10)
    superpixels.iterate(10)
    superpixels.enforceLabelConnectivity(25)
    return superpixels.getLabels()


def regions():
    image = photo((768, 768, 3))
    levels = (image * 255).astype(np.float32)
    yield Case(
        "graph merging, 768² x 3",
        partial(_graph_segthon, image, 100, 0.8, 20),
        "cv2 GraphSegmentation",
        partial(
            cv2.ximgproc.segmentation.createGraphSegmentation(0.8, 100, 20).processImage, levels
        ),
        goal=1.0,
    )
    for name, algorithm in (("SLIC", cv2.ximgproc.SLIC), ("SLIC-zero", cv2.ximgproc.SLICO)):
        yield Case(
            f"{name}, 768² x 3, 1024 centres, 10 passes, with the repair",
            partial(slic, image * 25.5, name != "SLIC"),
            "cv2 SuperpixelSLIC",
            partial(slic_opencv, levels, algorithm),
            goal=0.8,
        )


def quickshift_numpy(image, kernel_size):
    """The density and the parents, one shift of the whole image at a time."""
    width, size = int(np.ceil(3 * kernel_size)), len(image)
    padded = (
        np.pad(image, [(width, width)] * 2 + [(0, 0)], constant_values=1e9)
        .transpose(2, 0, 1)
        .copy()
    )

    def shifts():
        centre = padded[:, width:-width, width:-width]
        for r, c in np.ndindex(2 * width + 1, 2 * width + 1):
            window = np.s_[..., r : r + size, c : c + size]
            yield (
                window,
                ((padded[window] - centre) ** 2).sum(axis=0) + (r - width) ** 2 + (c - width) ** 2,
            )

    density = sum(np.exp(squared * (-0.5 / kernel_size**2)) for _, squared in shifts())
    around, numbers = np.pad(density, width), np.pad(np.arange(size**2).reshape(size, size), width)
    closest, parents = np.full(density.shape, np.inf), np.zeros(density.shape, np.intp)
    for window, squared in shifts():
        better = (around[window] > density) & (squared < closest)
        np.copyto(closest, squared, where=better)
        np.copyto(parents, numbers[window], where=better)
    return parents


def quickshift():
    image = photo((256, 256, 3)) * 50
    return Case(
        "quickshift, 256² x 3, kernel 4",
        partial(_mode_seekthon, image, 4, 10, False, 0),
        "NumPy",
        partial(quickshift_numpy, image, 4),
        goal=1,
        per=(256**2, "pixel"),
    )


def cut():
    nodes, reach = 500_000, 19
    offsets = [offset for offset in range(-reach, reach + 1) if offset]
    weights = sparse.diags([1.0] * len(offsets), offsets, (nodes, nodes), format="csc")
    sides = np.random.RandomState(0).random_sample(nodes) < 0.5
    return Case(
        f"`cut_cost`, {weights.nnz / 1e6:.0f} million entries",
        partial(cut_cost, sides, weights),
        "a SciPy sparse product",
        lambda: (weights @ sides.astype(float))[~sides].sum(),
        goal=1.3,
    )


def cases():
    yield from regions()
    yield quickshift()
    yield cut()
