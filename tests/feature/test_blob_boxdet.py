import numpy as np
import pytest
from vexilon.feature._blob_boxdet import _hessian_matrix_det

from support import assert_same_bits, raises


def determinant(integral, sigma):
    size = int(3 * sigma)
    s2, s3, s6 = int((size - 1) / 2), int(size / 3), int(size / 6)
    r, c = np.indices(integral.shape, dtype=float)

    def clipped(start, extent, axis):
        near = np.clip(start, 0, integral.shape[axis] - 1)
        far = np.clip(near + float(extent), 0, integral.shape[axis] - 1)
        return near.astype(int), far.astype(int)

    def box(top, left, height, width):
        a, a2 = clipped(r + float(top), height, 0)
        b, b2 = clipped(c + float(left), width, 1)
        return np.maximum(integral[a, b] + integral[a2, b2] - integral[a, b2] - integral[a2, b], 0)

    def scaled(difference):
        return np.float32(-np.float32(difference).astype(float) * (1 / size / size))

    tl, tr, bl, br = (box(top, left, s3, s3) for top in (-s3, 1) for left in (-s3, 1))
    dxy = scaled(bl + tr - tl - br)
    dxx = scaled(box(1 - s3, -s2, 2 * s3 - 1, size) - 3 * box(1 - s3, -s6, 2 * s3 - 1, s3))
    dyy = scaled(box(-s2, 1 - s3, size, 2 * s3 - 1) - 3 * box(-s6, 1 - s3, s3, 2 * s3 - 1))
    return (dxx * dyy).astype(float) - 0.81 * (dxy * dxy).astype(float)


@pytest.mark.parametrize("sigma", [0.4, 1, 1.5, 2, 3.4, 20, -2.4, 1e30, -1e30])
def test_matches_numpy_to_the_bit(random, sigma):
    for shape in [(17, 29), (1, 1), (3, 1)]:
        integral = random.normal(0.5, 1, shape).cumsum(0).cumsum(1)
        assert_same_bits(_hessian_matrix_det(integral, sigma), determinant(integral, sigma))


def test_result_is_a_view_and_undefined_for_empty_boxes():
    result = _hessian_matrix_det(np.ones((2, 3)), 0.3)
    assert not isinstance(result, np.ndarray) and result.is_c_contig()
    assert np.isnan(result.base).all()
    assert _hessian_matrix_det(np.ones((0, 3)), 1).shape == (0, 3)


def test_bad_arguments():
    with raises(ValueError, "finite"):
        _hessian_matrix_det(np.ones((2, 2)), np.nan)
    with raises(ValueError, "wrong number of dimensions (expected 2, got 0)"):
        _hessian_matrix_det(None, 1)
