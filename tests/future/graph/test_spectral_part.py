from types import SimpleNamespace

import numpy as np
import pytest
from scipy import sparse
from vexilon.future.graph._spectral_part import argmin2, cut_cost

from support import raises, read_only


@pytest.mark.parametrize(
    "values, expected",
    [([], 0), ([1, 1], 0), ([1, 1, 2], 2), ([2, 1], 0), ([1, 3, 3], 1), ([np.nan, 2, 1], 1)],
)
def test_argmin2_finds_the_second_distinct_value(values, expected):
    assert argmin2(np.repeat(np.array(values, float), 2)[::2]) == expected


def test_argmin2_takes_none_but_no_read_only_array():
    assert argmin2(None) == 0
    with raises(ValueError, "read-only"):
        argmin2(read_only([1.0]))


@pytest.mark.parametrize("dtype", [np.float64, np.float32])
def test_cut_cost_sums_in_storage_order(random, dtype):
    cut = random.random_sample(30) < 0.5
    dense = (random.standard_normal((30, 30)) * (random.random_sample((30, 30)) < 0.3)).astype(
        dtype
    )
    np.fill_diagonal(dense, np.nan)  # never crosses, so it must not count even as NaN * 0
    expected = np.cumsum(dense.T[cut[:, None] != cut], dtype=float)[-1] / 2
    assert cut_cost(cut.tolist(), sparse.csc_matrix(dense)) == expected


@pytest.mark.parametrize(
    "cut, changes, text",
    [
        ([True, False], {"indptr": np.int32([0, 1])}, "too short"),
        ([True, False], {"indptr": np.int32([-1, 1, 2])}, "outside indices or data"),
        ([True, False], {"data": np.ones(1)}, "outside indices or data"),
        ([True, False], {"indices": np.int32([1, -1])}, "row"),
        ([True, False], {"indices": np.int64([1, 0])}, "dtype mismatch"),
        ([True], {}, "column"),
        ([1, 0], {}, "Item size of buffer (8 bytes) does not match size of 'uint8_t' (1 byte)"),
    ],
)
def test_bad_matrices(cut, changes, text):
    fields = dict(
        indices=np.int32([1, 0]), indptr=np.int32([0, 1, 2]), data=np.ones(2), shape=(2, 2)
    )
    with raises(ValueError, text):
        cut_cost(cut, SimpleNamespace(**{**fields, **changes}))
