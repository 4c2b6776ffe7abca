import math

import numpy as np
import pytest
from vexilon.measure._shape_stats import moments_central, moments_hu, moments_normalized

from support import assert_same_bits, raises, read_only


@pytest.mark.parametrize("order", [0, 2, 3, 4, 9])
@pytest.mark.parametrize("dtype", [np.uint8, np.float64])
def test_central_moments_sum_pixel_by_pixel(random, dtype, order):
    image = random.uniform(0, 256, (23, 9)).astype(dtype).T[::-1, ::2]
    expected = np.zeros((order + 1, order + 1))
    for (r, c), value in np.ndenumerate(image):
        rows, columns = (np.cumprod([1] + [offset] * order) for offset in (r - 3.3, c - 7.1))
        expected += np.outer(columns, float(value) * rows)
    assert_same_bits(moments_central(image, 3.3, 7.1, order), expected)


def test_nothing_to_sum():
    assert set(moments_central.__signatures__) == {"unsigned char[:, :]", "double[:, :]"}
    for image in None, np.ones(0).reshape(0, 2**40):
        assert_same_bits(moments_central(image, 0, 0, 2), np.zeros((3, 3)))
    assert moments_central(np.eye(2), 0, 0, -1).shape == (0, 0)
    assert_same_bits(moments_normalized(np.ones((0, 0)), 0), [[np.nan]])


def test_normalized_moments(random):
    mu = random.uniform(1, 9, (7, 6)).T
    expected = [
        [mu[p, q] / math.pow(mu[0, 0], (p + q) / 2 + 1) if p + q > 1 else np.nan for q in range(6)]
        for p in range(6)
    ]
    assert_same_bits(moments_normalized(mu, 5), expected)
    assert_same_bits(moments_normalized(mu), np.array(expected)[:4, :4])


def test_hu_invariants_match_their_complex_form(random):
    nu = random.standard_normal((5, 4)).T
    c20 = complex(nu[2, 0] - nu[0, 2], 2 * nu[1, 1])
    c21 = complex(nu[3, 0] + nu[1, 2], nu[2, 1] + nu[0, 3])
    c30 = complex(nu[3, 0] - 3 * nu[1, 2], 3 * nu[2, 1] - nu[0, 3])
    skew, mixed = c30 * c21.conjugate() ** 3, c20 * c21.conjugate() ** 2
    squares = [abs(c) ** 2 for c in (c20, c30, c21)]
    expected = [nu[2, 0] + nu[0, 2], *squares, skew.real, mixed.real, skew.imag]
    np.testing.assert_allclose(moments_hu(nu), expected, rtol=1e-12)


@pytest.mark.parametrize(
    "function, arguments, kind, text",
    [
        (moments_central, [], TypeError, "Expected at least 1 arguments"),
        (moments_central, [np.eye(2, dtype="f4"), 0, 0, 1], TypeError, "No matching signature"),
        (moments_central, [read_only(np.eye(2)), 0, 0, 1], ValueError, "read-only"),
        (moments_central, [np.eye(2), 0, 0, 1.0], TypeError, ""),
        (moments_central, [np.eye(2), 0, 0, -2], ValueError, ""),
        (moments_central, [np.eye(2), 0, 0, 2**63 - 1], ValueError, ""),
        (moments_normalized, [np.ones((4, 3))], ValueError, "mu is too small"),
        (moments_normalized, [None], TypeError, ""),
        (moments_hu, [np.ones((3, 4))], ValueError, "nu is too small"),
        (moments_hu, [None], TypeError, ""),
    ],
)
def test_errors(function, arguments, kind, text):
    with raises(kind, text):
        function(*arguments)
