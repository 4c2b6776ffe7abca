"""Conversions and grids that the kernels call."""

import numpy as np


def img_as_float(image):
    """Return `image` as float64. Integers are divided by the maximum of their type."""
    image = np.asarray(image)
    if image.dtype.kind in "iu":
        return image / np.float64(np.iinfo(image.dtype).max)
    if image.dtype.kind not in "bf":
        raise ValueError(f"cannot convert an image of type {image.dtype} to float64")
    # The kernels ask for writable buffers even where they only read.
    return image.astype(np.float64, copy=not image.flags.writeable)


def regular_grid(shape, n_points):
    """Return one slice for each axis; together they pick about `n_points` evenly spaced points."""
    volume = float(np.prod(shape, dtype=np.float64))
    if n_points < 1 or volume <= n_points:
        return [slice(None) for _ in shape]

    # An axis shorter than the spacing holds a single point, and the others share out the rest.
    extents = sorted(shape)
    spacing = (volume / n_points) ** (1 / len(extents))
    while len(extents) > 1 and extents[0] < spacing:
        volume /= extents.pop(0)
        spacing = (volume / n_points) ** (1 / len(extents))

    steps = [min(spacing, extent) for extent in shape]
    return [slice(int(step // 2), None, int(round(step))) for step in steps]
