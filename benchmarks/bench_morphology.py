"""Thinning, watershed, hull candidates and reconstruction."""

from functools import partial

import cv2
import numpy as np
from scipy import ndimage
from vexilon.morphology._medial_thin import _fast_skeletonize
from vexilon.morphology._morph_rebuild import reconstruction_loop
from vexilon.morphology._outer_pts import possible_hull
from vexilon.morphology._thin_vol import _compute_thin_image
from vexilon.morphology._watershed import watershed_raveled

from harness import Case, blobs, photo, texture
from rank_lists import rank_list

SHAPE = (1024, 1024)


def thinning():
    image = blobs(SHAPE).astype(np.uint8)
    yield Case(
        "2-D thinning of blobs, 1024²",
        partial(_fast_skeletonize, image),
        "cv2.ximgproc.thinning",
        partial(cv2.ximgproc.thinning, image * 255),
        goal=0.1,
    )
    yield Case(
        "3-D thinning of one such plane",
        lambda: _compute_thin_image(np.pad(image[None], 1)),
        "the same, Guo-Hall",
        partial(cv2.ximgproc.thinning, image * 255, thinningType=cv2.ximgproc.THINNING_GUOHALL),
        goal=0.15,
    )


def watershed():
    smooth = texture(SHAPE, 6)
    heights = (smooth * 255).astype(np.uint8)
    mask = np.pad(np.ones(np.subtract(SHAPE, 2), np.int8), 1)
    labels = ndimage.label((smooth == ndimage.minimum_filter(smooth, 25)) & mask)[0]
    arguments = (
        heights.ravel().astype(float),
        np.flatnonzero(labels).astype(np.int32),
        np.int32([-SHAPE[1], -1, 1, SHAPE[1]]),
        mask.ravel(),
        np.int32([SHAPE[1], 1]),
        0,
    )
    colour = np.dstack([heights] * 3)
    return Case(
        "watershed from the minima, 1024², 8-bit heights",
        lambda: watershed_raveled(*arguments, labels.flatten(), False),
        "cv2.watershed",
        lambda: cv2.watershed(colour, labels.copy()),
        goal=5,
    )


def hull():
    image = np.kron(blobs(SHAPE), np.ones((8, 8), np.uint8))
    return Case(
        "`possible_hull` of blobs, 8192²",
        partial(possible_hull, image),
        "cv2.findContours",
        partial(cv2.findContours, image, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_SIMPLE),
        goal=0.1,
    )


def dilate_until_stable(seed, mask):
    while True:
        grown = cv2.min(cv2.dilate(seed, None), mask)
        if np.array_equal(grown, seed):
            return grown
        seed = grown


def reconstruction():
    mask = 1 + np.floor(photo(SHAPE) * 254)
    seed = np.pad(np.ones(np.subtract(SHAPE, 2)), 1, constant_values=255).clip(max=mask)
    arguments = list(rank_list(seed, mask).values())
    return Case(
        "reconstruction from the border, 1024² float64, sort excluded",
        reconstruction_loop,
        "cv2.dilate until stable",
        partial(dilate_until_stable, seed, mask),
        goal=0.07,
        prepare=lambda: [argument.copy() for argument in arguments[:4]] + arguments[4:],
    )


def cases():
    yield from thinning()
    yield watershed()
    yield hull()
    yield reconstruction()
