import numpy as np
import pytest
from vexilon.morphology._outer_pts import possible_hull

from support import assert_same_bits


@pytest.mark.parametrize("shape", [(0, 3), (1, 1), (9, 64), (40, 300), (3, 4500)])
@pytest.mark.parametrize("density", [0, 0.004, 0.3, 1])
def test_lists_the_ends_of_rows_and_columns_in_order(random, shape, density):
    image = (random.randint(1, 256, shape) * (random.random_sample(shape) < density)).astype("u1")
    rows = [[(r, c) for c in np.flatnonzero(line)] for r, line in enumerate(image)]
    cols = [[(r, c) for r in np.flatnonzero(line)] for c, line in enumerate(image.T)]
    expected = [line[0] for line in rows + cols if line]
    expected += [line[-1] for line in rows + cols if len(line) > 1]
    assert_same_bits(possible_hull(image), np.intp(expected).reshape(-1, 2))


def test_none_is_an_empty_image():
    assert possible_hull(None).shape == (0, 2)
