import numpy as np
import pytest
from numpy import nan, pi
from vexilon.restoration._phase_line import unwrap_1d

from support import assert_same_bits, raises


def test_counts_one_period_for_each_jump_beyond_pi():
    signal = np.array([-0.0, pi, 0, -pi, 3, -3, 7, nan, -7, 3])
    periods = np.array([-0.0, 0, 0, 0, -1, 0, -1, -1, -1, -2])
    out = np.full(11, 9.0)
    assert unwrap_1d(signal, out) is None
    assert_same_bits(out, np.append(signal + 2 * pi * periods, 9))


@pytest.mark.parametrize("start", [0, 1, 2])
def test_output_may_overlap_the_input(random, start):
    memory = random.uniform(-pi, pi, 52)
    signal, out = memory[1:51], memory[start : start + 50]
    expected = np.unwrap(signal)
    unwrap_1d(signal, out)
    np.testing.assert_allclose(out, expected, rtol=0, atol=1e-12)


def test_lengths():
    unwrap_1d(np.empty(0), None)
    with raises(ValueError, "shorter"):
        unwrap_1d(np.zeros(3), np.zeros(2))
