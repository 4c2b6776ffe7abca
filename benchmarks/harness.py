"""What a benchmark is, and the synthetic images that the families share."""

import time
from typing import Callable, NamedTuple, Optional, Tuple

import numpy as np
from scipy import ndimage


class Case(NamedTuple):
    """One piece of work, done by us and, where there is one, by a peer."""

    work: str
    ours: Callable
    peer_name: str = ""
    peer: Optional[Callable] = None
    goal: Optional[float] = None  # our time over the peer's
    per: Optional[Tuple[int, str]] = None  # a count and its unit, to print the time for each
    prepare: Optional[Callable] = None  # untimed; returns the arguments of one run of `ours`


def best_times(case, budget=1.5, min_rounds=3):
    """Return our best time and the peer's. They take turns, so both meet the same machine."""
    ours, peer = [], []
    deadline = time.perf_counter() + budget
    while len(ours) < min_rounds or time.perf_counter() < deadline:
        ours.append(_timed(case.ours, case.prepare() if case.prepare else ()))
        if case.peer:
            peer.append(_timed(case.peer, ()))
    return min(ours), min(peer, default=None)


def _timed(function, arguments):
    start = time.perf_counter()
    function(*arguments)
    return time.perf_counter() - start


def texture(shape, sigma=3.0, seed=0):
    """Smoothed noise that spans 0 to 1."""
    image = ndimage.gaussian_filter(np.random.RandomState(seed).random_sample(shape), sigma)
    return (image - image.min()) / (image.max() - image.min())


def photo(shape, seed=0):
    """Broad shapes with some grain, from 0 to 1. A third axis holds independent channels."""
    smooth = texture(shape, (6, 6, 0)[: len(shape)], seed)
    grain = np.random.RandomState(seed + 1).normal(0, 0.02, shape)
    return np.clip(smooth + grain, 0, 1)


def blobs(shape, sigma=8.0, seed=0):
    """A boolean image of rounded shapes that cover half of it."""
    image = texture(shape, sigma, seed)
    return image > np.median(image)
