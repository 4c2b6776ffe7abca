"""Texture measures, detectors and descriptors."""

from functools import partial

import cv2
import numpy as np
from vexilon.feature._blob_boxdet import _hessian_matrix_det
from vexilon.feature._orient_bins import hog_histograms
from vexilon.feature._texture import _glcm_loop, _local_binary_pattern
from vexilon.feature.binary_desc_rot import _orb_loop
from vexilon.feature.interest_pts import _corner_fast, _corner_moravec

from harness import Case, photo

SHAPE = (1024, 1024)
PER_PIXEL = (SHAPE[0] * SHAPE[1], "pixel")


def grey_bytes(shape):
    return (photo(shape) * 255).round().astype(np.uint8)


def co_occurrences():
    image = grey_bytes(SHAPE)
    distances, angles = np.array([1.0, 3, 5]), np.arange(4) * np.pi / 4
    offsets = [(round(d * np.sin(a)), round(d * np.cos(a))) for d in distances for a in angles]

    def overlap(*shift):
        return image[tuple(slice(max(s, 0), n + min(s, 0)) for s, n in zip(shift, SHAPE))]

    pairs = [[overlap(-dr, -dc), overlap(dr, dc)] for dr, dc in offsets]
    yield Case(
        "co-occurrence, 1024², 256 levels, 12 offsets",
        lambda: _glcm_loop(image, distances, angles, 256, np.zeros((256, 256, 3, 4), np.uint32)),
        "cv2.calcHist",
        lambda: [cv2.calcHist(pair, [0, 1], None, [256, 256], [0, 256] * 2) for pair in pairs],
        goal=1.2,
    )


def binary_patterns_numpy(image, points):
    padded = np.pad(image, 2)

    def moved(dr, dc):
        return padded[2 + dr :, 2 + dc :][: image.shape[0], : image.shape[1]]

    codes = np.zeros(image.shape)
    for point in range(points):
        angle = 2 * np.pi * point / points
        (r, dr), (c, dc) = (divmod(round(v, 5), 1) for v in (-np.sin(angle), np.cos(angle)))
        top, bottom = (
            (1 - dc) * moved(row, int(c)) + dc * moved(row, int(c) + 1)
            for row in (int(r), int(r) + 1)
        )
        codes += ((1 - dr) * top + dr * bottom >= image) * 2.0**point
    return codes


def gradient_histograms_numpy(across, down, cell, bands):
    band = np.minimum(np.rad2deg(np.arctan2(down, across)) % 180 * (bands / 180), bands - 1)
    rows, cols = (np.arange(extent) // cell for extent in across.shape)
    bins = (rows[:, None] * (cols[-1] + 1) + cols) * bands + band.astype(np.intp)
    return np.bincount(bins.ravel(), np.hypot(across, down).ravel()) / cell**2


def dense_measures():
    image = photo(SHAPE)
    yield Case(
        "local binary patterns, P = 8, 1024²",
        partial(_local_binary_pattern, image, 8, 1),
        "NumPy",
        partial(binary_patterns_numpy, image, 8),
        goal=0.5,
        per=PER_PIXEL,
    )

    down, across = np.gradient(image)
    out = np.empty((128, 128, 9))
    yield Case(
        "gradient histograms, 8 x 8 cells, 9 bands, 1024²",
        partial(hog_histograms, across, down, 8, 8, *SHAPE, 128, 128, 9, out),
        "NumPy",
        partial(gradient_histograms_numpy, across, down, 8, 9),
        goal=1,
        per=PER_PIXEL,
    )

    yield Case("Moravec, 1024²", partial(_corner_moravec, image), per=PER_PIXEL)
    integral = image.cumsum(0).cumsum(1)
    yield Case("box Hessian, 1024²", partial(_hessian_matrix_det, integral, 5), per=PER_PIXEL)


def corners():
    image = grey_bytes((1800, 1800))
    detector = cv2.FastFeatureDetector_create(threshold=20, nonmaxSuppression=False)
    yield Case(
        "FAST, n = 9, 1800²",
        partial(_corner_fast, image.astype(float), 9, 20),
        "cv2.FastFeatureDetector (8-bit)",
        partial(detector.detect, image),
        goal=2,
    )


def descriptors():
    image, random = grey_bytes(SHAPE), np.random.RandomState(0)
    keypoints = random.randint(32, SHAPE[0] - 32, (20_000, 2))
    angles = random.uniform(0, 2 * np.pi, len(keypoints))
    theirs = [
        cv2.KeyPoint(float(c), float(r), 31, np.rad2deg(angle))
        for (r, c), angle in zip(keypoints, angles)
    ]
    yield Case(
        "20,000 steered descriptors",
        partial(_orb_loop, image.astype(float), keypoints, angles),
        "cv2.ORB.compute (8-bit)",
        partial(cv2.ORB_create().compute, image, theirs),
        goal=1.5,
    )


def cases():
    yield from co_occurrences()
    yield from dense_measures()
    yield from corners()
    yield from descriptors()
