import math

import numpy as np
import pytest
from vexilon.morphology._watershed import watershed_raveled

from support import assert_same_bits, raises


class Heap(list):
    """The textbook heap: its shape decides between entries that compare equal or not at all."""

    def before(self, a, b):
        (value, age), (other_value, other_age) = self[a][:2], self[b][:2]
        return value < other_value or (value == other_value and age < other_age)

    def push(self, *entry):
        self.append(entry)
        child = len(self) - 1
        while child and self.before(child, (child - 1) // 2):
            parent = (child - 1) // 2
            self[child], self[parent], child = self[parent], self[child], parent

    def take(self):
        self[0], self[-1] = self[-1], self[0]
        least, slot = self.pop(), 0
        while True:
            smallest = slot
            for child in (2 * slot + 1, 2 * slot + 2):
                if child < len(self) and self.before(child, smallest):
                    smallest = child
            if smallest == slot:
                return least
            self[slot], self[smallest], slot = self[smallest], self[slot], smallest


def flood(image, markers, structure, mask, strides, compactness, output, wsl):
    given, heap, age = output.copy(), Heap(), 0
    line = min(-1, given[markers].min() - 1) if wsl else None
    for marker in markers.tolist():
        heap.push(image[marker], 0, marker, marker)
    while heap:
        _, _, pixel, source = heap.take()
        if output[pixel] == line or (output[pixel] and pixel != source):
            continue
        output[pixel] = given[source]
        for near in (pixel + structure).tolist():
            if mask[near] and not output[near]:
                apart = np.subtract(divmod(near, strides[0]), divmod(source, strides[0]))
                age += 1
                heap.push(image[near] + compactness * math.sqrt(apart @ apart), age, near, source)
            elif mask[near] and wsl and output[near] not in (line, output[pixel]):
                output[pixel] = line


@pytest.mark.parametrize("levels", [[0], [0, 1, 2], range(40), [0, 1, 2, 3, np.inf, np.nan]])
@pytest.mark.parametrize("compactness", [0, 0.3])
@pytest.mark.parametrize("wsl", [False, True])
def test_matches_a_plain_flood(random, levels, compactness, wsl):
    for structure in ([-16, -1, 1, 16], [1, -17, 15, -16, 17, -15, 16, -1]) * 3:
        image = random.choice(levels, 16 * 16).astype(float)
        mask = np.pad(random.random_sample((14, 14)) < 0.9, 1).ravel().astype(np.int8)
        markers = random.choice(np.flatnonzero(mask), 12).astype(np.int32)
        labels = np.zeros(image.size, np.int32)
        labels[markers] = random.choice([-3, 1, 2, 3, 4, 5, 6], len(markers))

        expected = labels.copy()
        arguments = image, markers, np.int32(structure), mask, np.int32([16, 1]), compactness
        flood(*arguments, expected, wsl)
        watershed_raveled(*arguments, labels, wsl)
        assert_same_bits(labels, expected)


def line_arguments(labels, **changes):
    output = np.int32([0, *labels, 0])
    arguments = dict(
        image=np.zeros(len(output)),
        marker_locations=np.flatnonzero(output).astype(np.int32),
        structure=np.int32([-1, 1]),
        mask=np.int8([0] + [1] * len(labels) + [0]),
        strides=np.int32([1]),
        compactness=0,
        output=output,
        wsl=True,
    )
    return {**arguments, **changes}


def flood_line(labels, **changes):
    arguments = line_arguments(labels, **changes)
    watershed_raveled(**arguments)
    return arguments["output"][1:-1].tolist()


@pytest.mark.parametrize(
    "labels, changes, expected",
    [
        ([1, 0, 0, 0, 2], {}, [1, 1, -1, 2, 2]),
        ([1, 0, 0, 0, 2], {"wsl": 0}, [1, 1, 1, 2, 2]),
        ([-3, 0, 5], {}, [-3, -4, 5]),
        ([0, 0, 1, 2, 0, 0], {}, [1, 1, -1, 2, 2, 2]),  # a marker on a line still spreads its label
        ([0, 0, 7], {"marker_locations": np.int32([-2])}, [7, 7, 7]),
        ([0, 7], {"marker_locations": None, "image": None}, [0, 7]),
        ([0, 7], {"structure": None, "mask": None}, [0, 7]),
        # From the first pixel, index -1 reaches the last, whose neighbours -2 and 0 are inside.
        ([0, 7, 0, 0], {"mask": np.int8([1, 1, 1, 0, 0, 1])}, [7, 7, 0, 0]),
        ([7, 0, 0], {"mask": np.int8([0, 1, 1, 0, 1])}, [7, 7, 0]),  # an open end never reached
    ],
)
def test_along_a_line(labels, changes, expected):
    assert flood_line(labels, **changes) == expected


def seven_pixels(output, markers, image=(0,) * 7, mask=(0, 1, 1, 1, 1, 1, 0)):
    return dict(
        output=np.int32(output),
        marker_locations=np.int32(markers),
        image=np.array(image, float),
        mask=np.int8(mask),
    )


@pytest.mark.parametrize(
    "changes, kind, text",
    [
        ({"marker_locations": np.int32([2])}, ValueError, "label other than 0"),
        ({"marker_locations": np.int32([-5])}, IndexError, "outside"),
        ({"output": np.int32([0, -(2**31), 0, 0])}, ValueError, "watershed lines"),
        ({"structure": np.int32([3])}, IndexError, "outside"),
        ({"mask": np.ones(3, np.int8)}, ValueError, "same length"),
        ({"mask": np.ones(4, np.uint8)}, ValueError, "expected 'DTYPE_BOOL_t'"),
        ({"strides": np.int32([0]), "compactness": 1}, ValueError, "strides"),
        ({"output": None}, TypeError, "'output' must not be None"),
        ({"wsl": 128}, OverflowError, "value too large to convert to npy_int8"),
        # The flood would step outside the image, but only after it has labelled pixels.
        (seven_pixels([0, 0, 0, 7, 0, 0, 0], [3], mask=[1] * 7), IndexError, "outside"),
        (seven_pixels([0, 5, 0, 0, 0, 0, 7], [1, 6], image=range(7)), IndexError, "outside"),
        (
            seven_pixels([7, 5, 0, 0, 0, 0, 0], [1, -7], image=range(7, 0, -1)),
            IndexError,
            "outside",
        ),
    ],
)
def test_bad_input_changes_nothing(changes, kind, text):
    arguments = line_arguments([1, 0], **changes)
    before = None if arguments["output"] is None else arguments["output"].copy()
    with raises(kind, text):
        watershed_raveled(**arguments)
    assert_same_bits(arguments["output"], before)
