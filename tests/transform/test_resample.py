import numpy as np
import pytest
from vexilon.transform._resample import _warp_fast

from support import assert_same_bits, raises

MODES = ["constant", "edge", "wrap", "symmetric", "reflect"]
PAD = 400


def quadratic(x, f0, f1, f2):
    return (x - 1) * (x - 2) * f0 / 2 - x * (x - 2) * f1 + x * (x - 1) * f2 / 2


def cubic(x, f0, f1, f2, f3):
    inner = 2 * f0 - 5 * f1 + 4 * f2 - f3 + x * (3 * (f1 - f2) + f3 - f0)
    return f1 + 0.5 * x * (f2 - f0 + x * inner)


def taps(v, order):
    """The coordinates that one axis reads, and the function that blends their values."""
    low, near = np.floor(v), np.trunc(v + np.where(v > 0, 0.5, -0.5))
    return [
        ([near], lambda f: f),
        ([low, np.ceil(v)], lambda f0, f1: (1 - (v - low)) * f0 + (v - low) * f1),
        ([near - 1, near, near + 1], lambda *f: quadratic(v - (near - 1), *f)),
        ([low - 1, low, low + 1, low + 2], lambda *f: cubic(v - low, *f)),
    ][order]


def warp_numpy(image, matrix, shape, order, mode, cval):
    padded = np.pad(image, PAD, mode, **({"constant_values": cval} if mode == "constant" else {}))
    y, x = np.indices(shape, dtype=float)
    xx, yy, zz = (m[0] * x + m[1] * y + m[2] for m in matrix)
    (rows, blend_rows), (cols, blend_cols) = taps(yy / zz, order), taps(xx / zz, order)
    return blend_rows(
        *(
            blend_cols(*(padded[r.astype(int) + PAD, c.astype(int) + PAD] for c in cols))
            for r in rows
        )
    )


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("order", range(4))
def test_matches_numpy_to_the_bit(random, order, mode):
    matrices = [
        [[0.7, 0.2, -30.3], [-0.15, 0.9, -5.1], [4e-4, -1e-3, 1]],
        [[0.5, 0, -16], [0, 0.5, -4], [0, 0, 1]],  # halves and pixel centres
    ]
    for shape in [(40, 70), (1, 5), (2, 1)]:
        image = random.standard_normal(shape)
        image[-1, -1] = np.nan if image.size > 5 else 1
        for matrix in map(np.array, matrices):
            arguments = image, matrix, (100, 203), order, mode, 0.1
            assert_same_bits(_warp_fast(*arguments), warp_numpy(*arguments))


def test_defaults_and_conversion_of_the_image():
    image = np.arange(12, dtype=np.uint8).reshape(3, 4).T
    shifted = _warp_fast(image, np.array([[1, 0, 0.5], [0, 1, 1], [0, 0, 1]]))
    assert_same_bits(shifted, [[3, 7, 4.5], [4, 8, 5], [5, 9, 5.5], [0, 0, 0]])
    assert _warp_fast(image, np.eye(3), ("0", 7.9)).shape == (0, 7)


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("order", range(4))
def test_undefined_positions_and_empty_images_give_cval(order, mode):
    cases = [(np.ones((4, 4)), np.full((3, 3), value)) for value in (0, np.nan, np.inf)]
    cases += [(np.ones((4, 4)), np.eye(3) + np.eye(3, k=2) * 1e300), (np.ones((0, 4)), np.eye(3))]
    for image, matrix in cases:
        out = _warp_fast(image, matrix.astype(float), (2, 40), order, mode, 0.1)
        assert_same_bits(out, np.full((2, 40), 0.1))


@pytest.mark.parametrize(
    "keywords, text",
    [
        ({"mode": "Constant"}, "Invalid mode specified.  Please use `constant`, `edge`, `wrap`"),
        ({"order": 4}, "order"),
        ({"order": -1}, "order"),
        ({"order": 4, "output_shape": (-1, 2)}, "order"),  # refused before the output is made
        ({"H": np.eye(2)}, "(3, 3)"),
        ({"image": None}, "wrong number of dimensions (expected 2, got 1)"),
        ({"output_shape": (-1, 2)}, "negative"),
    ],
)
def test_bad_values(keywords, text):
    with raises(ValueError, text):
        _warp_fast(**{"image": np.ones((2, 2)), "H": np.eye(3), **keywords})
