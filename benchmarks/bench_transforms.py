"""Hough transforms, tomography and seam carving."""

from functools import partial

import cv2
import numpy as np
from scipy import ndimage, signal
from vexilon.transform._content_resize import _seam_carve_v
from vexilon.transform._param_vote import (
    _hough_circle,
    _hough_ellipse,
    _hough_line,
    _probabilistic_hough_line,
)
from vexilon.transform._tomo_proj import sart_projection_update

from harness import Case, blobs, photo
from seams import carve_by_rows
from vexilon.draw import circle_perimeter


def edges(shape):
    """Outlines that take up about 3% of the pixels."""
    shapes = blobs(shape, sigma=10)
    return shapes & ~ndimage.binary_erosion(shapes, border_value=1)


def lines():
    image, step = edges((1024, 1024)), np.pi / 180
    theta = np.arange(180) * step
    yield Case(
        f"lines, 1024², {image.mean():.0%} edge pixels, 180 angles",
        partial(_hough_line, image, theta),
        "cv2.HoughLines",
        partial(cv2.HoughLines, image.view(np.uint8), 1, step, 200),
        goal=1.2,
    )
    yield Case(
        "segments, the same image",
        partial(_probabilistic_hough_line, image, 30, 20, 3, theta),
        "cv2.HoughLinesP",
        partial(cv2.HoughLinesP, image.view(np.uint8), 1, step, 30, None, 20, 3),
        goal=1.5,
    )


def ring(radius):
    image = np.zeros((2 * radius + 1,) * 2)
    image[circle_perimeter(radius, radius, radius)] = 1
    return image


def curves():
    image, radii = edges((512, 512)), np.arange(20, 40, 2)
    rings, weights = [ring(radius) for radius in radii], image.astype(float)
    yield Case(
        "circles, 512², 10 radii",
        partial(_hough_circle, image, radii),
        "signal.fftconvolve with each ring",
        lambda: [signal.fftconvolve(weights, each, "same") for each in rings],
        goal=0.25,
    )
    outline = ring(50)
    count = int(outline.sum())
    yield Case(
        f"ellipses, {count} edge pixels",
        partial(_hough_ellipse, outline, 100),
        per=(count**3 // 2, "triple"),
    )


def tomography():
    image = photo((512, 512))
    rotate = partial(ndimage.rotate, reshape=False, order=1)
    return Case(
        "one SART update, 512²",
        partial(sart_projection_update, image, 30, image.sum(axis=0)),
        "two ndimage.rotate calls",
        lambda: rotate(rotate(image, 30), -30),
        goal=0.8,
    )


def carving():
    image = photo((512, 512, 3))
    energy = np.hypot(*np.gradient(image.mean(axis=2)))
    return Case(
        "carving 50 seams, 512² x 3",
        _seam_carve_v,
        "NumPy, row by row",
        partial(carve_by_rows, image, energy, 50),
        goal=0.33,
        prepare=lambda: (image.copy(), energy.copy(), 50, 0),
    )


def cases():
    yield from lines()
    yield from curves()
    yield tomography()
    yield carving()
