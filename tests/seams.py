"""Seam carving in NumPy, row by row: the oracle of the tests and the peer of the benchmark."""

import numpy as np

MAX = np.finfo(float).max


def carve_by_rows(image, energy, seams):
    """Return the narrowed image. The energies must be finite."""
    rows = np.arange(len(image))
    while seams > 0:
        track, costs = np.zeros(energy.shape, int), energy[0]
        for row in rows[1:]:
            padded = np.concatenate([[MAX], costs, [MAX]])
            above = np.stack([padded[:-2], padded[1:-1], padded[2:]])
            track[row], costs = above.argmin(axis=0) - 1, energy[row] + above.min(axis=0)

        keep = np.ones(energy.shape, bool)
        for col in np.argsort(costs)[:seams]:
            seam = [col]
            for row in rows[:0:-1]:
                seam.append(seam[-1] + track[row, seam[-1]])
            if not keep[rows[::-1], seam].all():
                break
            keep[rows[::-1], seam] = False
            seams -= 1
        energy = energy[keep].reshape(len(rows), -1)
        image = image[keep].reshape(*energy.shape, image.shape[2])
    return image
