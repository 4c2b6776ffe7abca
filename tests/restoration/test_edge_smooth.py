import math

import numpy as np
import pytest
from vexilon.restoration._edge_smooth import _denoise_bilateral, _denoise_tv_bregman

from support import assert_same_bits, raises, traceback_names
from vexilon.util import img_as_float

MODULE = "vexilon.restoration._edge_smooth"


def gaussian(x):
    return math.exp(-0.5 * (x * x))


def bilateral_numpy(image, win_size, sigma_range, sigma_spatial, bins, mode, cval):
    top = float(image.max())
    image = np.atleast_3d(img_as_float(image))
    rows, cols, dims = image.shape
    sigma = image.std() if sigma_range is None else sigma_range
    table = np.array([gaussian(b * top / bins / sigma) for b in range(bins)])
    ext = (win_size - 1) // 2
    extra = {"constant_values": cval} if mode == "constant" else {}
    padded = np.pad(image, [(ext, ext), (ext, ext), (0, 0)], mode, **extra)
    total, total_weight = np.zeros_like(image), np.zeros((rows, cols, 1))
    for r, c in np.ndindex(2 * ext + 1, 2 * ext + 1):
        values = padded[r : r + rows, c : c + cols]
        dist = np.sqrt(np.cumsum((image - values) ** 2, axis=2)[..., -1:])
        weight = table[np.fmin(dist * (bins // dims / top), bins - 1).astype(int)]
        weight *= gaussian(math.sqrt((r - ext) ** 2 + (c - ext) ** 2) / sigma_spatial)
        total += values * weight
        total_weight += weight
    return np.squeeze(total / total_weight)


def check_bilateral(*arguments):
    with np.errstate(all="ignore"):
        expected = bilateral_numpy(*arguments)
    assert_same_bits(_denoise_bilateral(*arguments), expected)


@pytest.mark.parametrize("mode", ["constant", "edge", "wrap", "symmetric", "reflect"])
@pytest.mark.parametrize("shape", [(6, 70), (5, 66, 3), (4, 5, 2), (4, 4, 5), (7,), (4, 1, 3)])
def test_bilateral_matches_numpy_to_the_bit(random, shape, mode):
    image = random.rand(*shape)
    for win_size, sigma_range, bins in [(5, 0.3, 1000), (4, None, 17), (7, 0.1, 2), (1, 0.1, 9)]:
        check_bilateral(image, win_size, sigma_range, 1.5, bins, mode, 1.7)


def test_bilateral_with_integers_and_extreme_values(random):
    check_bilateral(random.randint(0, 256, (5, 6)).astype(np.uint8), 3, 0.2, 1, 5000, "edge", 0)
    image = random.rand(5, 6)
    for scale in (1e-170, 1e170):  # squares that underflow and overflow
        check_bilateral(image * scale, 3, scale, 1, 100, "edge", 0)
    for value in (np.nan, np.inf, 1e300):
        check_bilateral(image, 3, 0.2, 1, 100, "constant", value)
        check_bilateral(np.where(image > 0.9, value, image), 3, 0.2, 1, 100, "edge", 0)


def test_bilateral_returns_a_constant_image_unchecked():
    image = np.full((3, 3), -2)
    assert _denoise_bilateral(image, 0, "x", 1, 0, "nonsense", 0) is image


@pytest.mark.parametrize(
    "keywords, text, routine",
    [
        ({"image": -np.eye(2), "mode": ""}, "Image must contain only positive values", None),
        ({"mode": "Edge"}, "specified.  Please use `constant`, `edge`, `wrap`, `symmetric`", None),
        ({"image": np.eye(2)[None, None]}, "dimensions (expected 3, got 4)", None),
        ({"bins": 0}, "bins", "_compute_color_lut"),
        ({"bins": -3}, "negative dimensions are not allowed", "_compute_color_lut"),
        ({"bins": 2**62}, "bins", "_compute_color_lut"),
        ({"win_size": 0}, "win_size", "_compute_range_lut"),
        ({"win_size": 2**32}, "win_size", "_compute_range_lut"),
    ],
)
def test_bilateral_bad_values(keywords, text, routine):
    good = dict(image=np.eye(2), win_size=3, sigma_range=1, sigma_spatial=1, bins=9, mode="edge")
    with raises(ValueError, text) as caught:
        _denoise_bilateral(**{**good, **keywords}, cval=0)
    assert traceback_names(caught)[-1] == f"{MODULE}.{routine or '_denoise_bilateral'}"


def bregman_python(image, weight, isotropic):
    """Yield the estimate and the root-mean-square change after each sweep."""
    image = np.atleast_3d(image)
    u = np.pad(image, [(1, 1), (1, 1), (0, 0)], "reflect")
    dx, dy, bx, by = np.zeros((4,) + u.shape)
    lam = 2 * weight
    while True:
        squares = 0
        for k, r, c in np.ndindex(image.shape[2], *image.shape[:2]):
            at, up, left = (r + 1, c + 1, k), (r, c + 1, k), (r + 1, c, k)
            down, right = u[r + 2, c + 1, k], u[r + 1, c + 2, k]
            old = u[at]
            total = down + u[up] + right + u[left] + dx[left] - dx[at] + dy[up] - dy[at]
            total = total - bx[left] + bx[at] - by[up] + by[at]
            u[at] = (lam * total + weight * image[r, c, k]) / (weight + 4 * lam)
            squares += (u[at] - old) * (u[at] - old)

            x, y = right - old + bx[at], down - old + by[at]
            if isotropic:
                s = math.sqrt(x * x + y * y)
                dx[at], dy[at] = (s * lam * t / (s * lam + 1) for t in (x, y))
            else:
                dx[at], dy[at] = (t - np.clip(t, -1 / lam, 1 / lam) for t in (x, y))
            bx[at] += right - old - dx[at]
            by[at] += down - old - dy[at]
        yield np.squeeze(u[1:-1, 1:-1]).copy(), math.sqrt(squares / image.size)


@pytest.mark.parametrize("isotropic", [0, 255])
@pytest.mark.parametrize("shape", [(11, 14), (13, 6, 3), (2, 2), (2, 9, 1)])
def test_total_variation_matches_python_to_the_bit(random, shape, isotropic):
    image = random.rand(*shape)
    estimates, changes = zip(*(s for _, s in zip(range(6), bregman_python(image, 3, isotropic))))
    assert_same_bits(_denoise_tv_bregman(image, 3, 6, -1, isotropic), estimates[-1])

    # The last bit of the change decides whether a sweep follows.
    for eps in changes + tuple(np.nextafter(changes, 0)):
        last = next((i for i, change in enumerate(changes) if change <= eps), -1)
        assert_same_bits(_denoise_tv_bregman(image, 3, 6, eps, isotropic), estimates[last])


@pytest.mark.parametrize("max_iter, eps", [(0, 0), (-1, 0), (5, np.inf), (5, np.nan)])
def test_total_variation_without_a_sweep_converts_the_image(max_iter, eps):
    image = np.arange(6, dtype=np.uint8).reshape(2, 3, 1)
    assert_same_bits(_denoise_tv_bregman(image, 1, max_iter, eps, True), image[..., 0] / 255)


@pytest.mark.parametrize(
    "shape, isotropic, kind, text",
    [
        ((1, 4), 1, IndexError, "out of bounds"),
        ((4, 1), 1, IndexError, "out of bounds"),
        ((2, 2, 2, 2), 1, ValueError, "dimensions (expected 3, got 4)"),
        ((2, 2), 256, OverflowError, "value too large to convert to char"),
    ],
)
def test_total_variation_bad_arguments(shape, isotropic, kind, text):
    with raises(kind, text):
        _denoise_tv_bregman(np.ones(shape), 1, 1, 0, isotropic)
