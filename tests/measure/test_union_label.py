import ctypes

import numpy as np
import pytest
from scipy import ndimage
from vexilon.measure._union_label import label_cython, reshape_array, undo_reshape_array

from support import assert_same_bits, capsule_address, raises, read_only, traceback_names
from vexilon.measure import _union_label


def label_value_by_value(image, background, connectivity):
    structure = ndimage.generate_binary_structure(image.ndim, connectivity)
    regions = np.zeros(image.shape, np.intp)
    for value in set(image.flat) - {background}:
        labels, _ = ndimage.label(image == value, structure)
        regions += np.where(labels > 0, labels + regions.max(), 0)
    numbers = {0: 0}
    labels = [numbers.setdefault(region, len(numbers)) for region in regions.flat]
    return np.array(labels, np.intp).reshape(image.shape), len(numbers) - 1


@pytest.mark.parametrize(
    "shape", [(1,), (40,), (9, 2), (7, 1), (12, 35), (2, 2, 2), (4, 1, 9), (5, 6, 7), (3, 2, 30)]
)
def test_matches_labelling_each_value_apart(random, shape):
    for values, stretch in ((2, 1), (3, 1), (9, 1), (2, 5), (3, 11)):
        image = random.randint(values, size=shape).repeat(stretch, -1)[..., : shape[-1]] - 1
        image[random.random_sample(shape) < 0.03] = 2**40
        for connectivity in range(1, len(shape) + 1):
            for background in (0, -1, 77):
                labels, count = label_cython(image, None, background, True, connectivity)
                expected, expected_count = label_value_by_value(image, background, connectivity)
                assert_same_bits(labels, expected)
                assert count == expected_count


def test_conversion_and_defaults():
    image = read_only([[1.2, 0.7], [0.2, 1.9]])
    assert label_cython(image).tolist() == [[1, 0], [0, 1]]
    assert label_cython(np.array([[0, 5], [7, 0]]).T).tolist() == [[0, 1], [2, 0]]
    labels, count = label_cython(np.ones((3, 1, 0)), return_num=True)
    assert (labels.shape, count) == ((3, 1, 0), 0)


def test_last_axis_of_length_one_changes_the_order():
    assert label_cython(np.array([[0, 7], [5, 0]])[..., None]).ravel().tolist() == [0, 2, 1, 0]


def test_neighbors_is_deprecated_and_overrides_connectivity():
    corners = np.zeros((2, 2, 2))
    corners[0, 0, 0] = corners[1, 1, 1] = 1
    with pytest.warns(DeprecationWarning, match="'neighbors' is deprecated"):
        assert label_cython(corners, 4, connectivity=3).max() == 2
        assert label_cython(corners, 8, connectivity=1).max() == 1
        with raises(ValueError, "Neighbors must be either 4 or 8, got '6'.\n"):
            label_cython(corners, 6)


@pytest.mark.parametrize(
    "null_node, background, expected",
    [
        (-999, None, [1, 1, 0, 2, 0]),
        (2, None, [1, 1, 0, 2, 3]),  # names the first background element, which joins no other
        (0, 9, [0, 0, 1, 2, 3]),  # no background: the component that begins there is 0
        (1, 9, [1, 1, 2, 3, 4]),  # which must begin there
    ],
)
def test_background_node_is_looked_up_at_every_call(monkeypatch, null_node, background, expected):
    monkeypatch.setattr(_union_label, "BG_NODE_NULL", null_node)
    labels, count = label_cython(np.array([3, 3, 0, 4, 0]), background=background, return_num=True)
    assert (labels.tolist(), count) == (expected, max(expected))


@pytest.mark.parametrize(
    "shape, options, kind, text, routine",
    [
        ((), {}, NotImplementedError, "1-3 are supported, got a 0D one", ["get_shape_info"]),
        ((1, 2, 1, 2), {}, NotImplementedError, "got a 4D one", ["get_shape_info"]),
        ((0, 2**31), {}, OverflowError, "too large to convert to npy_int32", ["get_shape_info"]),
        ((2**16, 2**15), {}, OverflowError, "too large to convert to npy_int32", []),
        ((2,), {"background": "0"}, TypeError, "an integer is required", ["get_bginfo"]),
        (
            (2, 2),
            {"connectivity": 3},
            ValueError,
            "Connectivity below 1 or above 2 is illegal.",
            [],
        ),
        ((2,), {"connectivity": 0.5}, ValueError, "Connectivity below 1 or above 1", []),
    ],
)
def test_errors(shape, options, kind, text, routine):
    with raises(kind, text) as caught:
        label_cython(np.broadcast_to(1, shape), **options)
    names = ["vexilon.measure._union_label." + name for name in ["label_cython"] + routine]
    assert traceback_names(caught) == names


@pytest.mark.parametrize(
    "shape, swaps",
    [
        ((3, 1, 4), [(1, 0)]),
        ((1, 3, 1), [(2, 1)]),
        ((2, 3, 1, 1), [(3, 0), (2, 1)]),
        ((1, 1, 5), []),
        ((1, 0, 1), []),
    ],
)
def test_axis_reordering(random, shape, swaps):
    array = random.random_sample(shape)
    assert reshape_array(array)[1] == swaps
    assert_same_bits(undo_reshape_array(*reshape_array(array)), array)


def entry_point(name, result, signature):
    address = capsule_address(_union_label.__entry_points__[name], signature)
    nodes = [ctypes.c_ssize_t] * signature.count(b",")
    return ctypes.CFUNCTYPE(result, np.ctypeslib.ndpointer(np.intp), *nodes)(address)


def test_published_forest_routines():
    find_root = entry_point("find_root", ctypes.c_ssize_t, b"Py_ssize_t (Py_ssize_t *, Py_ssize_t)")
    set_root, join_trees = (
        entry_point(name, None, b"void (Py_ssize_t *, Py_ssize_t, Py_ssize_t)")
        for name in ("set_root", "join_trees")
    )
    forest = np.array([0, 0, 1, 3, 3, 4, 4, 7])
    assert [find_root(forest, node) for node in range(8)] == [0, 0, 0, 3, 3, 3, 3, 7]
    join_trees(forest, 2, 2)
    assert forest.tolist() == [0, 0, 1, 3, 3, 4, 4, 7]
    join_trees(forest, 5, 2)
    set_root(forest, 7, 6)
    assert forest.tolist() == [0, 0, 0, 0, 0, 0, 4, 6]
