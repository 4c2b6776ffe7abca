import math
import pathlib
import runpy

import numpy as np
import pytest
from vexilon.feature.binary_desc_rot import POS, _orb_loop

from support import assert_same_bits, raises
from vexilon.feature import binary_desc_rot


def descriptor(image, keypoint, angle):
    x, y = POS.astype(float).reshape(-1, 2).T
    sin, cos = math.sin(angle), math.cos(angle)
    offsets = np.array([sin * x + cos * y, cos * x - sin * y])
    rows, cols = (offsets + np.where(offsets > 0, 0.5, -0.5)).astype(int) + keypoint[:, None]
    first, second = image[rows, cols].reshape(-1, 2).T
    return (first < second).astype(np.uint8)


def test_pattern_is_the_one_that_its_script_draws():
    script = pathlib.Path(__file__).parents[2] / "tools" / "make_descriptor_pattern.py"
    pairs = runpy.run_path(str(script))["draw_pairs"]()
    assert_same_bits(POS, np.int8(pairs).reshape(256, 4))
    assert len({frozenset(pair) for pair in pairs if pair[0] != pair[1]}) == 256
    assert np.linalg.norm(pairs, axis=2).max() <= 15


def test_matches_numpy(random):
    image = random.randint(0, 9, (33, 40)).astype(float)
    keypoints = np.argwhere(np.ones((3, 10))).copy() + 15  # as near the border as always fits
    random.shuffle(keypoints)
    angles = np.append(np.arange(-6, 7) * np.pi / 6, random.uniform(-9, 9, 18))[::-1]
    expected = [descriptor(image, *each) for each in zip(keypoints, angles)]
    assert_same_bits(_orb_loop(image, keypoints, angles), expected)
    assert _orb_loop(None, None, None).shape == (0, 256)


def test_pattern_is_looked_up_at_every_call(monkeypatch):
    monkeypatch.setattr(binary_desc_rot, "POS", POS[:1])
    monkeypatch.setattr(binary_desc_rot, "POS0", np.int8([[0, 0], [99, 99]]))
    monkeypatch.setattr(binary_desc_rot, "POS1", np.int8([[1, 0], [99, 99]]))
    # In a corner, where the one test fits at these orientations only.
    arguments = np.array([[1.0, 2], [0, 0]]), np.zeros((2, 2), np.intp), np.array([0, np.pi / 2])
    assert _orb_loop(*arguments).tolist() == [[1], [0]]

    monkeypatch.setattr(binary_desc_rot, "POS", POS)
    with raises(ValueError, "shorter"):
        _orb_loop(*arguments)
    monkeypatch.delattr(binary_desc_rot, "POS1")
    with raises(NameError, "POS1"):
        _orb_loop(*arguments)


@pytest.mark.parametrize(
    "keypoint, angles, text",
    [
        ([5, 20], [0], "sample point lies outside"),
        ([20, 35], [0], "sample point lies outside"),
        ([20, 2**63 - 1], [0], "keypoint lies outside"),
        ([20], [0], "two columns"),
        ([20, 20], [], "fewer orientations"),
        ([20, 20], [np.inf], "finite"),
    ],
)
def test_bad_keypoints(keypoint, angles, text):
    with raises(ValueError, text):
        _orb_loop(np.ones((40, 40)), np.array([keypoint]), np.array(angles, float))
