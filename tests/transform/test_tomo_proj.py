import math

import numpy as np
import pytest
from vexilon.transform._tomo_proj import (
    bilinear_ray_sum,
    bilinear_ray_update,
    sart_projection_update,
)

from support import assert_same_bits, raises, read_only

IMAGE = np.ones((8, 8))


def samples(shape, theta, position):
    """Each pixel that a ray touches, with its two factors, the step and the taper."""
    centre = shape[0] // 2
    t = position - centre
    s0 = math.sqrt(max((centre - 1) ** 2 - t * t, 0))
    n = 2 * math.ceil(2 * s0)
    sin, cos = math.sin(theta / 180 * math.pi), math.cos(theta / 180 * math.pi)
    for k in range(n + 1 if n else 0):
        ds = 2 * s0 / n
        i, di = divmod(s0 * cos - t * sin + k * (-ds * cos) + centre, 1)
        j, dj = divmod(s0 * sin + t * cos + k * (-ds * sin) + centre, 1)
        taper = 0.53836 - 0.46164 * math.cos(k * (2 * math.pi) / (n - 1))
        for row, u in [(i, 1 - di)] * (i > 0) + [(i + 1, di)] * (i < shape[0] - 1):
            for col, v in [(j, 1 - dj)] * (j > 0) + [(j + 1, dj)] * (j < shape[1] - 1):
                yield (int(row), int(col)), u, v, ds, taper


@pytest.mark.parametrize("shape", [(12, 12), (13, 12), (9, 15), (3, 3)])
@pytest.mark.parametrize("theta, shift", [(0, 0), (90, -2), (33.3, 0.5), (-200, 0.1)])
def test_rays_match_a_plain_walk(random, shape, theta, shift):
    image = read_only(random.standard_normal(shape[::-1])).T
    projection = random.standard_normal(15)
    expected, by_rays = np.zeros(shape), np.zeros(shape)
    for i, measured in enumerate(projection):
        total = norm = 0.0
        for pixel, u, v, ds, _ in samples(shape, theta, i + shift):
            total += u * v * ds * image[pixel]
            norm += (u * v * ds) * (u * v * ds)
        deviation = -(total - measured) / norm if norm else 0
        for pixel, u, v, ds, taper in samples(shape, theta, i + shift):
            expected[pixel] += taper * (u * deviation * v * ds)

        assert bilinear_ray_sum(image, theta, i + shift) == (total, norm)
        assert bilinear_ray_update(image, by_rays, theta, i + shift, measured) == deviation
    assert_same_bits(by_rays, expected)
    assert_same_bits(sart_projection_update(image, theta, projection, shift), expected)


def test_rays_that_meet_nothing():
    for image, position in [(None, 0), (np.ones((1, 1)), 0.5), (IMAGE, np.inf)]:
        assert bilinear_ray_sum(image, 10, position) == (0, 0)


def test_unaligned_updates_are_written_back():
    aligned, packed = np.zeros((8, 8)), np.zeros((8, 8), "u1,f8")["f1"]
    for update in (aligned, packed):
        bilinear_ray_update(IMAGE, update, 30, 4, 0)
    assert aligned.any()
    assert_same_bits(packed, aligned)


@pytest.mark.parametrize(
    "function, args, kind, text",
    [
        (bilinear_ray_sum, (IMAGE, np.inf, 4), ValueError, "theta"),
        (bilinear_ray_sum, (IMAGE, 0, np.nan), ValueError, "NaN"),
        (bilinear_ray_sum, (IMAGE[:, :7], 0, 4), ValueError, "narrow"),
        (bilinear_ray_update, (IMAGE, IMAGE[:7], 0, 4, 1), ValueError, "as large"),
        (bilinear_ray_update, (IMAGE, read_only(IMAGE), 0, 4, 1), ValueError, "read-only"),
        (bilinear_ray_update, (IMAGE, None, 0, 4, 1), TypeError, "'image_update' must not be None"),
        (sart_projection_update, (IMAGE, 0, IMAGE[0], np.nan), ValueError, "NaN"),
        (sart_projection_update, (None, 0, None), TypeError, "Argument 'image' must not be None"),
    ],
)
def test_bad_input(function, args, kind, text):
    with raises(kind, text):
        function(*args)
