"""Windows built from scratch, and random scenes, for the tests of the rank filters."""

import numpy as np

from support import assert_same_bits

OUT_TYPES = [np.uint8, np.uint16, np.float64]


def windows(image, selem, mask, shift_x=0, shift_y=0):
    """The sorted values in the window of each pixel."""
    offsets = np.argwhere(selem) - np.array(selem.shape) // 2 - (shift_y, shift_x)
    admitted = {(r, c): int(image[r, c]) for r, c in np.argwhere(mask).tolist()}
    return {
        pixel: sorted(admitted[p] for p in map(tuple, (offsets + pixel).tolist()) if p in admitted)
        for pixel in np.ndindex(*image.shape)
    }


def scenes(random):
    """Yield (image, selem, mask, shift_x, shift_y, max_bin), sparse and dense in turn."""
    # Levels on both sides of the borders between the words and groups of the engine's bitmap.
    borders = [0, 1, 2, 63, 64, 127, 128, 4095, 4096, 4097, 61439, 61440, 65535]
    for dtype, levels, max_bin, shape, selem_shape in [
        (np.uint8, 256, 255, (9, 11), (3, 4)),
        (np.uint8, 4, 3, (8, 9), (5, 3)),
        (np.uint8, [0, 1, 2, 200, 255], 70000, (1, 14), (2, 5)),
        (np.uint8, 1, 0, (1, 1), (1, 1)),
        (np.uint8, 30, 40, (4, 5), (9, 12)),
        (np.uint16, 65536, 65535, (8, 9), (4, 4)),
        (np.uint16, 1000, 999, (13, 1), (4, 3)),
        (np.uint16, borders, 65535, (10, 9), (2, 3)),
    ]:
        for density in (0.6, 1):
            image = random.choice(levels, shape).astype(dtype)
            selem, mask = (
                ((random.rand(*s) < density) * random.randint(1, 256, s)).astype(np.uint8)
                for s in (selem_shape, shape)
            )
            shift_y, shift_x = (random.randint(n) - n // 2 for n in selem_shape)
            yield image, selem, mask, shift_x, shift_y, max_bin


def assert_filters(function, statistic, image, selem, mask, shift_x, shift_y, *rest):
    """`function` must store statistic(values, centre) in element 0, and nothing elsewhere."""
    results = np.zeros(image.shape)
    for pixel, values in windows(image, selem, mask, shift_x, shift_y).items():
        results[pixel] = statistic(values, int(image[pixel]))

    rows, cols = image.shape
    for out_type in OUT_TYPES:
        out = np.full((rows + 1, cols + 2, 2), 7, out_type)
        expected = out.copy()
        expected[:rows, :cols, 0] = results if out_type is np.float64 else results.astype(np.int64)
        assert function(image, selem, mask, out, shift_x, shift_y, *rest) is None
        assert_same_bits(out, expected)
