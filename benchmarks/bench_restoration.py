"""Denoising and phase unwrapping."""

from functools import partial

import cv2
import numpy as np
from scipy import sparse
from scipy.sparse.csgraph import minimum_spanning_tree
from vexilon.restoration._edge_smooth import _denoise_bilateral, _denoise_tv_bregman
from vexilon.restoration._patch_smooth import _fast_patch_smooth_2d
from vexilon.restoration._phase_img import unwrap_2d
from vexilon.restoration._phase_line import unwrap_1d
from vexilon.restoration._phase_vol import unwrap_3d

from harness import Case, photo, texture


def as_bytes(image):
    return (image * 255).round().astype(np.uint8)


def non_local_means():
    for name, shape in (("grey 512²", (512, 512, 1)), ("colour 384²", (384, 384, 3))):
        image = photo(shape)
        yield Case(
            f"fast non-local means, {name}, patch 7, search 21",
            partial(_fast_patch_smooth_2d, image, 7, 10, 0.1),
            "cv2.fastNlMeansDenoising",
            partial(cv2.fastNlMeansDenoising, as_bytes(image), None, 25.5, 7, 21),
            goal=1.2,
        )


def bilateral():
    for name, shape in (("grey 1024²", (1024, 1024)), ("colour 512²", (512, 512, 3))):
        image = photo(shape)
        yield Case(
            f"bilateral, 81 taps, {name}",
            partial(_denoise_bilateral, image, 9, 0.1, 3, 10_000, "reflect", 0),
            "cv2.bilateralFilter",
            # Its window is a disc, which has 81 pixels when it is 11 across.
            partial(cv2.bilateralFilter, image.astype(np.float32), 11, 0.1, 3),
            goal=2,
        )


def total_variation():
    image = photo((512, 512))
    yield Case(
        "total variation, 512², 30 sweeps",
        partial(_denoise_tv_bregman, image, 5, 30, 0, True),
        "cv2.denoise_TVL1",
        partial(cv2.denoise_TVL1, [as_bytes(image)], np.empty(image.shape, np.uint8), 1.0, 30),
        goal=0.9,
    )


def wrapped(phase):
    noise = np.random.RandomState(1).normal(0, 0.2, phase.shape)
    return np.angle(np.exp(1j * (phase + noise)))


def neighbour_graph(phase):
    """The edges along every axis, each weighted by the roughness at its two ends."""
    roughness = sum(
        np.angle(np.exp(1j * (np.roll(phase, 1, axis) - 2 * phase + np.roll(phase, -1, axis)))) ** 2
        for axis in range(phase.ndim)
    ).ravel()
    pixels = np.arange(phase.size, dtype=np.int32).reshape(phase.shape)
    first, second = (
        np.concatenate([np.delete(pixels, end, axis).ravel() for axis in range(phase.ndim)])
        for end in (-1, 0)
    )
    weights = roughness[first] + roughness[second]
    return sparse.csr_matrix((weights, (first, second)), shape=(phase.size, phase.size))


def unwrapping():
    signal = wrapped(np.linspace(0, 1e6, 4_000_000))
    yield Case(
        "1-D unwrapping, 4 million samples",
        lambda: unwrap_1d(signal, np.empty_like(signal)),
        "numpy.unwrap",
        partial(np.unwrap, signal),
        goal=0.2,
    )

    for name, unwrap, shape in (
        ("2-D unwrapping, 768²", unwrap_2d, (768, 768)),
        ("3-D unwrapping, 72³", unwrap_3d, (72, 72, 72)),
    ):
        phase = wrapped(60 * texture(shape, sigma=shape[0] / 12))
        mask = np.zeros(shape, np.uint8)
        yield Case(
            name,
            partial(unwrap, phase, mask, np.empty(shape), [False] * len(shape), 0),
            "csgraph.minimum_spanning_tree",
            partial(minimum_spanning_tree, neighbour_graph(phase)),
            goal=1.0,
        )


def cases():
    yield from non_local_means()
    yield from bilateral()
    yield from total_variation()
    yield from unwrapping()
