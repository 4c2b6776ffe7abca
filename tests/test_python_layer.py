"""The few Python functions that the kernels load."""

import numpy as np
import pytest
from scipy import ndimage

from support import assert_same_bits, raises, read_only
from vexilon.color import rgb2grey
from vexilon.draw import circle_perimeter
from vexilon.feature.util import _prepare_grayscale_input_2D
from vexilon.util import img_as_float, regular_grid


def test_conversions_to_float():
    assert_same_bits(img_as_float(np.uint8([0, 51, 255])), [0, 0.2, 1])
    assert_same_bits(img_as_float(np.float32([-3, 0.5])), [-3, 0.5])
    assert img_as_float(read_only([1.0])).flags.writeable
    np.testing.assert_allclose(rgb2grey(np.full((2, 2, 4), 255, np.uint8)), np.ones((2, 2)))
    with raises(ValueError, "2-D"):
        _prepare_grayscale_input_2D(np.ones((2, 2, 3)))


@pytest.mark.parametrize(
    "shape, n_points, steps",
    [
        ((1, 768, 768), 1024, [1, 24, 24]),
        ((40, 3, 40), 16, [10, 3, 10]),
        ((2, 3, 4), 24, [None] * 3),
        ((0, 3, 4), 0, [None] * 3),
    ],
)
def test_regular_grid(shape, n_points, steps):
    assert [axis.step for axis in regular_grid(shape, n_points)] == steps


@pytest.mark.parametrize("radius", [0, 1, 2, 3, 4, 11, 50])
def test_circle_is_closed_and_true_to_a_pixel(radius):
    rows, cols = circle_perimeter(radius, radius, radius)
    assert rows.dtype == cols.dtype == np.intp
    assert np.abs(np.hypot(rows - radius, cols - radius) - radius).max() < 1
    canvas = np.zeros((2 * radius + 1,) * 2, bool)
    canvas[rows, cols] = True
    assert ndimage.binary_fill_holes(canvas)[radius, radius]
