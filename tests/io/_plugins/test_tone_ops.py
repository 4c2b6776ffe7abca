import numpy as np
import pytest

from support import assert_same_bits, raises, read_only
from vexilon.io._plugins import _tone_ops as ops

F = np.float32
LEVELS = np.arange(256)


def sigmoid(alpha, beta):
    c1 = float(F(1 / (1 + np.exp(beta))))
    c2 = float(F(1 / (1 + np.exp(beta - alpha)) - c1))
    return (1 / (1 + np.exp(beta - alpha * (LEVELS / 255))) - c1) * 255 / c2


@pytest.mark.parametrize(
    "operator, args, channels, curve",
    [
        (ops.add, (1, -10), [1], LEVELS - 10),
        (ops.add, (0, 40000), [0], LEVELS + 40000),
        (ops.add, (2, -(2**63)), [2], 0 * LEVELS),
        (ops.multiply, (2, 0.7), [2], F(LEVELS) * F(0.7)),
        (ops.multiply, (0, np.inf), [0], 255 * (LEVELS > 0)),
        (ops.brightness, (1.2, -20), [0, 1, 2], F(LEVELS * float(F(1.2)) - 20)),  # one rounding
        (ops.sigmoid_gamma, (10, 5), [0, 1, 2], sigmoid(10.0, 5.0)),
        (ops.sigmoid_gamma, (5, 2.5), [0, 1, 2], sigmoid(5.0, 2.5)),
        (ops.gamma, (2,), [0, 1, 2], np.sqrt(LEVELS / 255) * 255),
        (ops.gamma, (0,), [0, 1, 2], 255 * (LEVELS == 255)),
        (ops.gamma, (-1,), [0, 1, 2], 255 + LEVELS),
        (ops.gamma, (np.nan,), [0, 1, 2], 255 * (LEVELS == 255)),
    ],
)
@pytest.mark.parametrize("depth, step", [(3, 1), (4, -1)])
def test_curves(random, operator, args, channels, curve, depth, step):
    levels = np.transpose([random.permutation(3 * 256) % 256 for _ in range(depth)])
    state = read_only(levels.astype(np.uint8).reshape(3, 256, depth).copy())[:, ::step]
    image = np.full((2, 256, depth), 9, np.uint8)
    expected = image.copy()
    expected[..., channels] = np.clip(curve, 0, 255).astype(np.uint8)[state[:2, :, channels]]
    operator(image, state, *args)
    assert_same_bits(image, expected)


def to_hsv(rgb):
    r, g, b = rgb.astype(F).T
    high, low = rgb.max(axis=1).astype(F), rgb.min(axis=1).astype(F)
    with np.errstate(invalid="ignore"):
        hues = [
            F(difference.astype(float) * 60 / (high - low) + base)
            for difference, base in ((g - b, 360), (b - r, 120), (r - g, 240))
        ]
        hue = np.select(
            [high == low, r == high, g == high], [F(0), hues[0] % F(360), hues[1]], hues[2]
        )
        return hue, np.where(high == 0, F(0), F(1) - low / high), high / F(255)


def to_rgb(h, s, v):
    h = np.select([h > 360, h < 0], [np.fmod(h, F(360)), F(360) - np.fmod(-h, F(360))], h)
    sector, f = np.divmod(h.astype(float) / 60, 1)
    s, v, f = s.clip(0, 1), v.clip(0, 1), F(f)
    p = F((1 - s.astype(float)) * v)
    q = F((1 - (s * f).astype(float)) * v)
    t = F((1 - (1 - f.astype(float)) * s) * v)
    rows = np.array([(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)])
    return rows[sector.astype(int) % 6, :, range(len(h))]


@pytest.fixture
def colours(random):
    return np.vstack(
        [random.randint(0, 256, (3000, 3)), random.randint(0, 3, (200, 3)) * 127]
    ).astype("u1")


@pytest.mark.parametrize("hue", [0, 120, -30.5, -360, 1234.5, 4e6, -3e20])
@pytest.mark.parametrize(
    "operator, combine, s_amt, v_amt",
    [
        (ops.hsv_add, np.add, 0, 0),
        (ops.hsv_add, np.add, -0.3, 0.4),
        (ops.hsv_multiply, np.multiply, 1.5, 0.7),
    ],
)
def test_hsv_edits_match_numpy(colours, hue, operator, combine, s_amt, v_amt):
    h, s, v = to_hsv(colours)
    rgb = to_rgb(h + F(hue), combine(s, F(s_amt)), combine(v, F(v_amt)))
    image = colours.reshape(2, -1, 3)[:, ::-1]
    operator(image, image, hue, s_amt, v_amt)
    assert_same_bits(colours, (rgb * F(255)).astype(np.uint8))


def test_hsv_edits_of_every_hue_of_levels():
    # With one channel at 0, every ratio of the hue's difference to its range occurs.
    pairs = np.stack(np.meshgrid(np.arange(256), np.arange(256)), -1).reshape(-1, 2)
    colours = np.vstack([np.insert(pairs, k, 0, axis=1) for k in range(3)]).astype("u1")
    h, s, v = to_hsv(colours)
    rgb = to_rgb(h, s, v)
    ops.hsv_add(colours[None], colours[None], 0, 0, 0)
    assert_same_bits(colours, (rgb * F(255)).astype(np.uint8))


def test_single_colours(colours):
    hsv = to_hsv(colours)
    assert_same_bits([ops.py_rgb_2_hsv(*each) for each in colours], np.transpose(hsv).astype(float))
    expected = (to_rgb(*hsv).astype(float) * 255).astype(int)
    assert_same_bits([ops.py_hsv_2_rgb(*each) for each in zip(*hsv)], expected)

    assert ops.py_rgb_2_hsv(300, -5, 0) == (0, 1, 1)
    assert_same_bits(ops.py_rgb_2_hsv(-0.0, -0.0, -0.0), [0.0, 0.0, -0.0])
    assert {ops.py_hsv_2_rgb(hue, 2, 1) for hue in (360, np.nan, np.inf, -np.inf)} == {(255, 0, 0)}
    assert ops.py_hsv_2_rgb(0, 0, np.nan) == (0, 0, 0)


def test_overlapping_images_are_painted_pixel_by_pixel():
    row = np.zeros((1, 4, 3), np.uint8)
    ops.hsv_add(row[:, 1:], row[:, :-1], 0, 0, 0.25)
    assert row[0, :, 0].tolist() == [0, 63, 126, 189]


@pytest.mark.parametrize(
    "operator, state, args, kind, text",
    [
        (ops.add, np.ones((2, 2, 4), "u1"), (3, 1), ValueError, "channel must be"),
        (ops.add, np.ones((2, 2, 3), "u1"), (-1, 1), ValueError, "channel must be"),
        (ops.multiply, np.ones((2, 2, 1), "u1"), (1, 1), ValueError, "at least 2 channels"),
        (ops.gamma, np.ones((2, 2, 2), "u1"), (1,), ValueError, "at least 3 channels"),
        (ops.hsv_add, np.ones((2, 1, 3), "u1"), (0, 0, 0), ValueError, "smaller"),
        (ops.gamma, None, (1,), TypeError, "'stateimg' must not be None"),
        (ops.gamma, [], (1,), TypeError, "'stateimg' has incorrect type"),
        (ops.brightness, [], (1, 0.5), TypeError, "integer"),
    ],
)
def test_bad_input_writes_nothing(operator, state, args, kind, text):
    image = np.zeros((2, 2, 4), np.uint8)
    with raises(kind, text):
        operator(image, state, *args)
    assert not image.any()
