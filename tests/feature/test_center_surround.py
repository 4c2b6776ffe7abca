import sys

import numpy as np
import pytest
from vexilon.feature.center_surround import _censure_dob_loop

from support import assert_same_bits, raises


@pytest.mark.parametrize("n", [1, 2, 3, 4, sys.maxsize])
def test_weighs_the_two_squares_where_they_fit(random, n):
    image = random.randint(0, 99, (13, 22)).astype(float)
    out = np.full((14, 24), -1.0)
    expected = out.copy()
    for i, j in np.ndindex(*image.shape):
        if min(i, j, 12 - i, 21 - j) >= 2 * n:
            inner, outer = (image[i - h : i + h + 1, j - h : j + h + 1].sum() for h in (n, 2 * n))
            expected[i, j] = 0.3 * outer - (0.9 + 0.3) * inner
    assert _censure_dob_loop(n, image.cumsum(0).cumsum(1), out, 0.9, 0.3) is None
    assert_same_bits(out, expected)


@pytest.mark.parametrize(
    "n, out, kind, text",
    [
        (0, np.zeros((5, 5)), ValueError, "at least 1"),
        (1, np.zeros((5, 4)), ValueError, "smaller"),
        (1, None, TypeError, "must not be None"),
    ],
)
def test_bad_arguments(n, out, kind, text):
    with raises(kind, text):
        _censure_dob_loop(n, np.ones((5, 5)), out, 1, 1)
