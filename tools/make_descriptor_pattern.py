"""Print the sampling pattern of the steered descriptor, data/orb_descriptor_positions.txt.

Each line is one test: the column and row offsets of its first point, then those of its second.
The points are Gaussian about the centre, the layout that Calonder et al. (2010) found best.
Descriptors can be compared only if they come from the same pattern.
"""

import numpy as np

TESTS = 256
RADIUS = 15  # a disc, so that the pattern fits the same window at every orientation
SIGMA = (2 * RADIUS + 1) / 5
SEED = 0


def draw_point(random):
    while True:
        col, row = (int(value) for value in np.rint(random.normal(0, SIGMA, 2)))
        if col * col + row * row <= RADIUS * RADIUS:
            return col, row


def draw_pairs():
    random = np.random.RandomState(SEED)  # its stream is the same in every release of NumPy
    pairs = []
    while len(pairs) < TESTS:
        first, second = draw_point(random), draw_point(random)
        if first != second and (first, second) not in pairs and (second, first) not in pairs:
            pairs.append((first, second))
    return pairs


if __name__ == "__main__":
    for first, second in draw_pairs():
        print(*first, *second)
