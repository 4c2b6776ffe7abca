"""The viewer's tone operators and histograms."""

from functools import partial

import cv2
import numpy as np
from vexilon.io._plugins._histograms import histograms
from vexilon.io._plugins._tone_ops import gamma, hsv_add

from harness import Case, photo


def hsv_round_trip(image):
    return cv2.cvtColor(cv2.cvtColor(image, cv2.COLOR_RGB2HSV), cv2.COLOR_HSV2RGB)


def cases():
    image = np.tile((photo((1024, 1024, 3)) * 255).astype(np.uint8), (3, 4, 1))
    out, table = np.empty_like(image), (np.sqrt(np.arange(256) / 255) * 255).astype(np.uint8)
    yield Case(
        "`gamma`, 3072 x 4096 RGB",
        partial(gamma, out, image, 2),
        "cv2.LUT",
        partial(cv2.LUT, image, table, out),
        goal=1.3,
    )

    frame = image[:1080, :1920].copy()
    yield Case(
        "HSV edit, 1080 x 1920",
        partial(hsv_add, np.empty_like(frame), frame, 30, 0.1, -0.1),
        "cv2.cvtColor there and back, float32",
        partial(hsv_round_trip, frame / np.float32(255)),
        goal=1.5,
    )

    planes = [*cv2.split(image), image.max(axis=2)]
    yield Case(
        "four histograms, 3072 x 4096",
        partial(histograms, image, 256),
        "cv2.calcHist for each plane",
        lambda: [cv2.calcHist([plane], [0], None, [256], [0, 256]) for plane in planes],
        goal=1.1,
    )
