import numpy as np
import pytest
from vexilon.feature.binary_desc import _brief_loop

from support import assert_same_bits, raises


def test_sets_the_bits_of_darker_first_points_only(random):
    image = random.randint(0, 4, (10, 13)).astype(float)
    image[5, 5] = np.nan
    keypoints = np.argwhere(np.ones((7, 10))).copy()  # up to every border
    pos0, pos1 = random.randint(0, 4, (2, 37, 2)).astype(np.int32)
    first, second = (image[tuple((keypoints + pos[:, None]).T)] for pos in (pos0, pos1))

    descriptors = np.full((71, 39), 6, np.uint8)
    expected = descriptors.copy()
    with np.errstate(invalid="ignore"):
        expected[:70, :37][first < second] = 1
    assert _brief_loop(image, descriptors, keypoints, pos0, pos1) is None
    assert_same_bits(descriptors, expected)

    _brief_loop(None, None, None, pos0, None)
    _brief_loop(None, None, keypoints, None, None)


def test_descriptors_may_overwrite_the_keypoints():
    memory = np.zeros((3, 2), np.intp)
    pos0, pos1 = np.zeros((16, 2), np.int32), np.ones((16, 2), np.int32)
    _brief_loop(np.diag([0.0, 1]), memory[1:].view(np.uint8), memory[:2], pos0, pos1)
    assert memory[1:].view(np.uint8).all()


@pytest.mark.parametrize(
    "name, value, text",
    [
        ("keypoints", np.array([[1, 1], [2, 2]]), "sample point lies outside"),
        ("keypoints", np.array([[1, 1], [-(2**63), 0]]), "keypoint lies outside"),
        ("keypoints", np.array([[1], [1]]), "two columns"),
        ("pos0", np.int32([[0, -2]]), "sample point lies outside"),
        ("pos1", np.int32([[2**31 - 1, 0]]), "sample point lies outside"),
        ("pos0", np.int32([[0]]), "two columns"),
        ("pos1", np.int32([[0, 1], [0, 1]]), "equal lengths"),
        ("descriptors", np.zeros((1, 1), np.uint8), "too small"),
        ("descriptors", np.zeros((2, 0), np.uint8), "too small"),
        ("image", None, "must not be None"),
    ],
)
def test_bad_arguments_write_nothing(name, value, text):
    arguments = {
        "image": np.arange(9.0).reshape(3, 3),
        "descriptors": np.zeros((2, 1), np.uint8),
        "keypoints": np.array([[1, 1], [2, 1]]),
        "pos0": np.int32([[0, 0]]),
        "pos1": np.int32([[0, 1]]),
        name: value,
    }
    with raises(TypeError if value is None else ValueError, text):
        _brief_loop(**arguments)
    assert not arguments["descriptors"].any()
