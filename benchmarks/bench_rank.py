"""Rank filters and the constant-time median."""

from functools import partial

import cv2
import numpy as np
from scipy import ndimage
from vexilon.filters._median_const import median_filter

from harness import Case, photo
from vexilon.filters.rank import rank_plain


def levels(size, bits):
    image = photo((size, size)) * (2**bits - 1)
    return image.round().astype(np.uint8 if bits == 8 else np.uint16)


def disk(radius):
    y, x = np.ogrid[-radius : radius + 1, -radius : radius + 1]
    return (x * x + y * y <= radius * radius).astype(np.uint8)


def rank_filters():
    median, gradient = ndimage.median_filter, ndimage.morphological_gradient
    for name, bits, size, radius, out_type, peer, keyword, goal in [
        ("_median", 8, 512, 5, np.uint8, median, "footprint", 0.08),
        ("_median", 16, 512, 5, np.uint16, median, "footprint", 0.2),
        ("_gradient", 12, 512, 7, np.uint16, gradient, "footprint", 0.2),
        ("_sum", 12, 1024, 5, np.float64, ndimage.correlate, "weights", 0.7),
    ]:
        image, selem = levels(size, bits), disk(radius)
        mask, out = np.ones(image.shape, np.uint8), np.empty(image.shape + (1,), out_type)
        yield Case(
            f"{name}, {bits}-bit {size}², disk {radius}",
            partial(getattr(rank_plain, name), image, selem, mask, out, 0, 0, 2**bits - 1),
            f"ndimage.{peer.__name__}",
            partial(peer, image, output=out[..., 0], **{keyword: selem}),
            goal=goal,
        )


def octagon_median(image, radius):
    return partial(median_filter, image, np.ones_like(image), np.empty_like(image), radius, 50)


def octagon_medians():
    image = levels(512, 8)
    y, x = np.ogrid[-5:6, -5:6]
    yield Case(
        "median_filter, 512², radius 5",
        octagon_median(image, 5),
        "ndimage.percentile_filter",
        partial(ndimage.percentile_filter, image, 50, footprint=abs(y) + abs(x) <= 7),
        goal=0.08,
    )

    image = levels(1024, 8)
    yield Case(
        "median_filter, 1024², radius 20",
        octagon_median(image, 20),
        "cv2.medianBlur",
        partial(cv2.medianBlur, image, 41),
        goal=3.5,
    )


def cases():
    yield from rank_filters()
    yield from octagon_medians()
