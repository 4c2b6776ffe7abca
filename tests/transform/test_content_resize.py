import numpy as np
import pytest
from vexilon.transform._content_resize import _seam_carve_v

from seams import MAX, carve_by_rows
from support import assert_same_bits, raises, read_only


@pytest.mark.parametrize("shape", [(1, 9, 1), (12, 45, 3)])
@pytest.mark.parametrize("levels", [3, 10**6])
@pytest.mark.parametrize("seams", [-1, 1, 7, 9])
def test_matches_numpy_and_works_in_place(random, shape, levels, seams):
    image = random.random_sample(shape)
    energy = random.randint(0, levels, shape[:2]).astype(float)
    expected = carve_by_rows(image.copy(), energy, seams)
    result = _seam_carve_v(image, energy, seams, 0)
    assert_same_bits(result, expected)
    assert result.base is image


def test_border_is_written_into_the_energy_map():
    energy = np.arange(20.0).reshape(5, 4).T
    _seam_carve_v(np.zeros((4, 5, 1)), energy, 2, 1)
    assert energy.tolist() == [[MAX, 4 + row, 8 + row, 12 + row, MAX] for row in (0, 1, 2, 2)]


def test_rows_only_drop_pixels_whatever_the_energy(random):
    for _ in range(50):
        image = np.tile(np.arange(12.0)[:, None], (6, 1, 1))
        energy = random.choice([0, 1, 2, np.inf, -np.inf, np.nan], (6, 12))
        assert (np.diff(_seam_carve_v(image, energy, 8, 0), axis=1) > 0).all()


@pytest.mark.parametrize(
    "changes, kind",
    [
        ({"img": np.zeros((0, 4, 1))}, ValueError),
        ({"img": read_only(np.zeros((3, 4, 1)))}, ValueError),
        ({"img": np.zeros((3, 5, 1))}, ValueError),
        ({"img": None}, TypeError),
        ({"energy_map": np.zeros((3, 4), np.float32)}, ValueError),
        ({"energy_map": read_only(np.zeros((3, 4)))}, ValueError),
        ({"iters": 5}, ValueError),
        ({"iters": 1.0}, TypeError),
    ],
)
def test_bad_input_writes_nothing(changes, kind):
    arguments = dict(img=np.zeros((3, 4, 1)), energy_map=np.zeros((3, 4)), iters=1, border=1)
    arguments.update(changes)
    with raises(kind):
        _seam_carve_v(**arguments)
    assert not arguments["energy_map"].any()
