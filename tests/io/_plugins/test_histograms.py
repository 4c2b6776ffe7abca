import numpy as np
import pytest
from vexilon.io._plugins._histograms import histograms

from support import assert_same_bits, raises, read_only


@pytest.mark.parametrize("nbins", [1, 2, 103, 241, 255, 256, 1000])
def test_matches_bincount(random, nbins):
    image = read_only(random.randint(0, 256, (60, 70, 4)).astype(np.uint8))[::-1, ::2]
    planes = [*image[..., :3].T, image[..., :3].max(axis=2)]
    for counts, plane in zip(histograms(image, nbins), planes):
        bins = np.where(plane == 255, nbins - 1, (plane / np.float32(255 / nbins)).astype(int))
        assert_same_bits(counts, np.bincount(bins.ravel(), minlength=nbins).astype(np.int32))


def test_degenerate_arguments():
    assert np.shape(histograms(np.zeros((0, 2, 3), np.uint8), 0)) == (4, 0)
    for channels, nbins, text in [(3, 0, "nbins"), (3, -1, "negative"), (2, 8, "channels")]:
        with raises(ValueError, text):
            histograms(np.zeros((1, 1, channels), np.uint8), nbins)
