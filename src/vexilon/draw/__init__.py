"""Shapes that the kernels trace."""

import numpy as np


def circle_perimeter(r, c, radius):
    """Return the rows and the columns of the pixels on a circle about (r, c), each pixel once."""
    if radius < 0:
        raise ValueError("radius must not be negative")

    # One eighth, from the axis up to the diagonal, has one pixel for each step along the axis.
    along = np.arange(radius + 1, dtype=np.intp)
    across = np.rint(np.sqrt(float(radius) ** 2 - along.astype(np.float64) ** 2)).astype(np.intp)
    eighth = np.column_stack([along, across])[along <= across]

    quarter = np.vstack([eighth, eighth[:, ::-1]])
    mirrored = [quarter * signs for signs in ((1, 1), (1, -1), (-1, 1), (-1, -1))]
    rows, cols = np.unique(np.vstack(mirrored), axis=0).T
    return rows + r, cols + c
