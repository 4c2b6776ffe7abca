import math

import numpy as np
import pytest
from vexilon.feature._texture import _glcm_loop, _local_binary_pattern, _multiblock_lbp

from support import assert_same_bits, raises, read_only, run_python

LEVEL_TYPES = [sign + "int" + str(bits) for sign in ("u", "") for bits in (8, 16, 32, 64)]


def co_occurrences(image, distances, angles, levels, out=None):
    if out is None:
        out = np.zeros((levels, levels, len(distances), len(angles)), np.uint32)
    for a, d in np.ndindex(len(angles), len(distances)):
        steps = [wave(angles[a]) * distances[d] for wave in (math.sin, math.cos)]
        dr, dc = (int(step + math.copysign(0.5, step)) for step in steps)
        for r, c in np.ndindex(*image.shape):
            if 0 <= r + dr < image.shape[0] and 0 <= c + dc < image.shape[1]:
                i, j = int(image[r, c]), int(image[r + dr, c + dc])
                if 0 <= i < levels and 0 <= j < levels:
                    out[i, j, d, a] += 1
    return out


@pytest.mark.parametrize("dtype", LEVEL_TYPES)
def test_co_occurrences_are_added_to_a_larger_output(random, dtype):
    image = random.randint(-1, 7, (6, 9)).astype(dtype)
    image[2, 2] = np.iinfo(dtype).max // 2 + 2
    distances, angles = np.array([0, 1, 2.5, -3, 5, 8, 9]), (np.arange(8) * np.pi / 4)[::-1]
    expected = np.full((6, 7, 8, 9), 2**32 - 1, np.uint32)
    out = expected.copy()
    expected[:5, :5, :7, :8] += co_occurrences(image, distances, angles, 5)
    assert _glcm_loop(image, distances, angles, 5, out) is None
    assert_same_bits(out, expected)
    assert dtype + "_t" in _glcm_loop.__signatures__


@pytest.mark.parametrize("dtype, levels", [("uint8", 256), ("uint8", 300), ("int8", 256)])
def test_co_occurrences_of_all_byte_values(random, dtype, levels):
    image = random.randint(0, 256, (30, 40)).astype(dtype)
    arguments = image, np.array([1.0]), np.array([0, 2.0]), levels
    out = np.zeros((levels, levels, 1, 2), np.uint32)
    _glcm_loop(*arguments, out)
    assert_same_bits(out, co_occurrences(*arguments))


@pytest.mark.parametrize("dtype", ["uint8", "int16"])
def test_many_offsets_of_both_signs(random, dtype):
    image = random.randint(-1, 7, (17, 21)).astype(dtype)
    distances, angles = np.array([0, 1, 2.5, -3, 4]), np.arange(8) * np.pi / 4
    out = np.zeros((5, 5, 5, 8), np.uint32)
    _glcm_loop(image, distances, angles, 5, out)
    assert_same_bits(out, co_occurrences(image, distances, angles, 5))


def test_counts_that_share_the_image_change_it_as_they_grow(random):
    start = random.randint(0, 3, (4, 4, 1, 2)).astype(np.uint32)

    def counted(count, live=True):
        out, image = start.copy(), start.copy()
        image = (out if live else image).reshape(4, 8).view(np.int32)
        count(image, np.ones(1), np.array([0, np.pi / 2]), 4, out)
        return out

    expected = counted(co_occurrences)
    assert not np.array_equal(expected, counted(co_occurrences, live=False))
    assert_same_bits(counted(_glcm_loop), expected)


def test_wild_offsets_count_nothing():
    image, out = np.zeros((4, 4), np.uint8), np.zeros((1, 1, 5, 3), np.uint32)
    distances = np.array([np.nan, np.inf, 2.0**32, -1e300, 1])
    _glcm_loop(image, distances, np.array([np.nan, np.inf, 0]), 1, out)
    assert out.sum() == out[0, 0, 4, 2] == 12


def test_co_occurrence_arguments():
    image, one = np.zeros((2, 2), np.uint8), np.ones(1)
    for idle in [(None, one, one, 2), (image, None, one, 2), (image, one, one, -1)]:
        _glcm_loop(*idle, None)
    for shape in np.array([2, 2, 1, 1]) - np.eye(4, dtype=int):
        with raises(ValueError, "too small"):
            _glcm_loop(image, one, one, 2, np.zeros(shape, np.uint32))
    with raises(TypeError, "must not be None"):
        _glcm_loop(image, one, one, 2, None)
    with raises(TypeError, "No matching signature found"):
        _glcm_loop(image / 2, one, one, 2, None)
    with raises(ValueError, "read-only"):
        _glcm_loop(read_only(image), one, one, 0, None)
    but_image = dict(distances=one, angles=one, levels=2, out=None)
    for args, keywords, given in [((), {}, 0), ((), but_image, 0), ((image, one, one), {}, 3)]:
        with raises(
            TypeError, f"_glcm_loop() takes exactly 5 positional arguments ({given} given)"
        ):
            _glcm_loop(*args, **keywords)


def circle_samples(image, points, radius):
    pad = int(radius) + 2
    padded = np.pad(image, pad, "constant")
    angles = 2 * np.pi * np.arange(points) / points
    radius = float(np.float32(radius))
    for rp, cp in zip(np.round(-radius * np.sin(angles), 5), np.round(radius * np.cos(angles), 5)):
        r, c = np.indices(image.shape) + np.array([rp, cp])[:, None, None]
        dr, dc = r - np.floor(r), c - np.floor(c)
        left, right = np.floor(c).astype(int) + pad, np.ceil(c).astype(int) + pad
        top, bottom = (
            (1 - dc) * padded[row, left] + dc * padded[row, right]
            for row in (np.floor(r).astype(int) + pad, np.ceil(r).astype(int) + pad)
        )
        yield (1 - dr) * top + dr * bottom


def pattern_code(samples, centre, method):
    p = len(samples)
    if method == "V":
        total = squares = 0.0
        for sample in samples:
            total, squares = total + sample, squares + sample * sample
        return (squares - total * total / p) / p or np.nan

    bits = [int(sample - centre >= 0) for sample in samples]
    if method not in "UN":
        rotations = [bits[k:] + bits[:k] for k in range(p if method == "R" else 1)]
        return min(sum(bit << i for i, bit in enumerate(turned)) for turned in rotations)
    ones = sum(bits)
    if sum(bits[i] != bits[i - 1] for i in range(p)) > 2:
        return p + 1 if method == "U" else p * (p - 1) + 2
    if method == "U" or ones == 0:
        return ones
    if ones == p:
        return p * (p - 1) + 1
    return 1 + (ones - 1) * p + (ones - bits.index(0) if bits[0] else p - bits.index(1))


@pytest.mark.parametrize("method", "DRUNV?")
def test_patterns_match_python_to_the_bit(random, method):
    cases = [((4, 270), 8, 1), ((9, 8), 31, 2.3), ((5, 5), 1, 0), ((2, 3), 5, 4)]
    for shape, points, radius in cases + [((7, 7), 200, 1.1)] * (method in "UNV"):
        image = random.randint(-1, 3, shape) / 3
        image[1, 1] = np.nan
        samples = np.dstack(list(circle_samples(image, points, radius)))
        expected = np.empty(shape)
        for at in np.ndindex(*shape):
            expected[at] = pattern_code(samples[at].tolist(), float(image[at]), method)
        assert_same_bits(_local_binary_pattern(image, points, radius, ord(method)), expected)


def test_degenerate_circles():
    image = np.ones((2, 2))
    for method, code in zip("DRUNV", [0, 0, 0, 0, np.nan]):
        assert_same_bits(_local_binary_pattern(image, 0, 1, ord(method)), image * code)
    points = 2**21 + 1  # samples that all equal the pixel, as the radius is 0
    for method, code in zip("UNV", [points, points * (points - 1) + 1, np.nan]):
        assert_same_bits(_local_binary_pattern(image, points, 0, ord(method)), image * code)
    assert not _local_binary_pattern(image, 8, 3e38).any()
    assert _local_binary_pattern(None, 8, 1).shape == (0, 0)


@pytest.mark.parametrize(
    "arguments, kind, text",
    [
        ((32, 1), ValueError, "at most 31"),
        ((32, 1, ord("R")), ValueError, "at most 31"),
        ((2**31 - 1, 1, ord("U")), MemoryError, ""),  # five arrays of P doubles at once
        ((2**31 - 1, 1, ord("V")), MemoryError, ""),
        ((-1, 1), ValueError, "negative dimensions"),
        ((8, np.nan), ValueError, "finite"),
        ((8, 1e300), ValueError, "finite"),
        ((8, 1, "D"), TypeError, "an integer is required"),
        ((8, 1, 256), OverflowError, "value too large to convert to char"),
    ],
)
def test_bad_circles(arguments, kind, text):
    with raises(kind, text):
        _local_binary_pattern(np.ones((2, 2)), *arguments)


def test_multiblock_code_compares_block_sums(random):
    picture = random.randint(0, 3, (9, 12))
    integral = picture.cumsum(0).cumsum(1).astype(np.float32)
    for r, c in np.ndindex(4, 4):
        sums = picture[r : r + 6, c : c + 9].reshape(3, 2, 3, 3).sum(axis=(1, 3))
        ring = sums.ravel()[[0, 1, 2, 5, 8, 7, 6, 3]]
        assert _multiblock_lbp(integral, r, c, 3, 2) == np.packbits(ring >= sums[1, 1])[0]

    for box in [(4, 0, 3, 2), (0, 4, 3, 2), (-1, 0, 1, 1), (0, 0, 0, 1), (0, 0, 1, 2**63 - 1)]:
        with raises(ValueError, "inside the image"):
            _multiblock_lbp(integral, *box)
    with raises(TypeError, "must not be None"):
        _multiblock_lbp(None, 0, 0, 1, 1)


def test_import_needs_integrate():
    output = run_python("""
        from vexilon._shared import transform
        del transform.__entry_points__["integrate"]
        try:
            import vexilon.feature._texture
        except ImportError as error:
            print(error)
    """)
    assert "vexilon._shared.transform does not export expected C function integrate" in output
