import numpy as np
import pytest
from vexilon._shared.interpolation import coord_map_py

from support import raises


@pytest.mark.parametrize("mode", ["edge", "wrap", "symmetric", "reflect"])
@pytest.mark.parametrize("dim", [1, 2, 5])
def test_coord_map_continues_an_axis_like_numpy_pad(mode, dim):
    mapped = [coord_map_py(dim, coord, mode) for coord in range(-13, dim + 13)]
    assert mapped == np.pad(np.arange(dim), 13, mode).tolist()


@pytest.mark.parametrize("coord", [-(2**63), 2**63 - 1])
def test_extreme_coordinates(coord):
    assert coord_map_py(7, coord, "wrap") == coord % 7
    assert coord_map_py(7, coord, "symmetric") == min(coord % 14, 13 - coord % 14)
    assert coord_map_py(7, coord, "reflect") == min(coord % 12, -coord % 12)


def test_only_the_initial_of_the_mode_counts():
    assert {coord_map_py(5, -1, mode) for mode in ("WRAP", "w", [b"w"])} == {4}
    assert {coord_map_py(5, -1, mode) for mode in ("constant", "?")} == {-1}


@pytest.mark.parametrize(
    "dim, mode, kind, text",
    [
        (0, "wrap", ValueError, "dim must be positive"),
        (-1, "reflect", ValueError, "dim must be positive"),
        (3, ["ab"], ValueError, "converted to Py_UCS4, got length 2"),
        (3, [b"ab"], TypeError, "ord() expected a character, but string of length 2 found"),
        (3, [1], AttributeError, "upper"),
    ],
)
def test_errors(dim, mode, kind, text):
    with raises(kind, text):
        coord_map_py(dim, 4, mode)
