import numpy as np
import pytest
from scipy import ndimage
from vexilon.segmentation._graph_seg import _graph_segthon

from support import assert_same_bits, raises


def merge_by_relabelling(image, scale, sigma, min_size):
    smooth = ndimage.gaussian_filter(image, [sigma, sigma, 0]).reshape(-1, image.shape[2])
    nodes = np.arange(len(smooth)).reshape(image.shape[:2])
    first = np.concatenate([nodes[:, 1:], nodes[1:], nodes[1:, 1:], nodes[:-1, 1:]], axis=None)
    second = np.concatenate([nodes[:, :-1], nodes[:-1], nodes[:-1, :-1], nodes[1:, :-1]], axis=None)
    costs = np.sqrt(((smooth[first] - smooth[second]) ** 2).sum(axis=-1))

    labels, heaviest = nodes.flatten(), np.zeros(nodes.size)
    for by_size in (False, True):
        for edge in np.argsort(costs):
            low, high = sorted(labels[[first[edge], second[edge]]])
            sizes = np.array([(labels == low).sum(), (labels == high).sum()])
            threshold = float(np.float32(scale / 255 / sizes + heaviest[[low, high]]).min())
            if low != high and (sizes.min() < min_size if by_size else costs[edge] < threshold):
                labels[labels == high], heaviest[low] = low, costs[edge]
    return np.unique(labels, return_inverse=True)[1].reshape(nodes.shape)


@pytest.mark.parametrize("shape", [(1, 1, 1), (1, 30, 2), (30, 1, 1), (14, 17, 3), (0, 4, 3)])
@pytest.mark.parametrize("arguments", [(30, 0.8, 1), (100, 0, 5), (0, 0.5, 4), (1, 0, 1000)])
def test_matches_merging_by_relabelling(random, shape, arguments):
    image = random.randint(0, 4, shape) / 4  # without smoothing, many costs are equal
    assert_same_bits(_graph_segthon(image, *arguments), merge_by_relabelling(image, *arguments))


@pytest.mark.filterwarnings("ignore:Got image")
@pytest.mark.parametrize("channels", [3, 7, 8, 20])
def test_costs_have_the_bits_of_numpy(random, monkeypatch, channels):
    image, seen, argsort = random.random_sample((1, 99, channels)), [], np.argsort
    monkeypatch.setattr(np, "argsort", lambda costs: seen.append(costs) or argsort(costs))
    _graph_segthon(image, sigma=0)
    assert_same_bits(seen[0], np.sqrt((np.diff(image[0], axis=0) ** 2).sum(axis=-1)))


@pytest.mark.parametrize("threshold, merges", [(0.1, True), (0.7, False)])
def test_thresholds_are_single_precision(threshold, merges):
    cost = (threshold + float(np.float32(threshold))) / 2
    labels = _graph_segthon(np.array([[[0], [cost]]]), threshold * 255, 0, 0)
    assert labels.tolist() == [[0, 0 if merges else 1]]


def test_costs_that_fall_along_a_row_take_linear_time():
    # Each merge hangs the whole tree under a new root; unflattened, this runs for many minutes.
    ramp = np.sqrt(np.arange(500_000.0))
    assert not _graph_segthon(np.stack([ramp, -9 - ramp])[..., None], 1e12, 0).any()


def test_channels():
    with pytest.warns(RuntimeWarning, match="third dimension of 4. This image"):
        assert not _graph_segthon(np.zeros((3, 3, 4), np.uint8)).any()
    with raises(ValueError, "three axes"):
        _graph_segthon(np.zeros((3, 3)))
