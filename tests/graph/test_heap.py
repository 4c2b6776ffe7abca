import numpy as np
import pytest
from vexilon.graph.heap import BinaryHeap, FastUpdateBinaryHeap

from support import raises, traceback_names


class Slots:
    """The slot discipline and the depth of a heap, without the tree."""

    def __init__(self, levels):
        self.values, self.references = [], []
        self.levels = self.min_levels = levels

    def append(self, value, reference):
        self.levels += len(self.values) == 2**self.levels
        self.values.append(value)
        self.references.append(reference)

    def pop(self):
        slot = self.values.index(min(self.values))
        popped = self.values[slot], self.references[slot]
        for column in (self.values, self.references):
            column[slot] = column[-1]
            column.pop()
        self.levels -= self.levels > self.min_levels and len(self.values) < 2**self.levels // 4
        return popped


@pytest.mark.parametrize("capacity, levels", [(-3, 0), (1, 0), (2, 1), (5, 3)])
@pytest.mark.parametrize("tracked", [False, True])
def test_follows_the_slot_discipline(random, capacity, levels, tracked):
    heap = FastUpdateBinaryHeap(capacity, 99) if tracked else BinaryHeap(capacity)
    model = Slots(levels)
    for step in range(1500):
        value, reference = random.choice([-1, 0, 1, 2, 3, np.inf]), random.randint(100)
        if model.values and random.rand() < (0.2, 0.8)[step // 250 % 2]:
            assert heap.pop() == model.pop()
        elif tracked and reference in model.references:
            slot = model.references.index(reference)
            if step % 2:
                assert heap.push_if_lower(value, reference) is bool(value < model.values[slot])
                value = min(value, model.values[slot])
            else:
                heap.push(value, reference)
            assert heap.value_of(reference) == value
            model.values[slot] = value
        else:
            (heap.push_if_lower if tracked and step % 2 else heap.push)(value, reference)
            model.append(value, reference)

        assert (heap.values(), heap.references()) == (model.values, model.references)
        assert (heap.count, heap.levels, heap.min_levels) == (
            len(model.values),
            model.levels,
            levels,
        )
        assert heap.min_val() == min(model.values, default=np.inf)
        if tracked:
            slots = {reference: slot for slot, reference in enumerate(model.references)}
            assert heap.cross_references() == [slots.get(r, -1) for r in range(100)]


def test_text_form_and_signed_zeros():
    heap = BinaryHeap(4)
    for value in (0.0, -0.0, 1e7):
        heap.push(value)
    assert str(heap) == "level 1: -0, 1e+07,\nlevel 2: 0, -0, 1e+07, inf,\n"
    assert repr((heap.min_val(), heap.pop())) == "(-0.0, (0.0, -1))"
    assert str(BinaryHeap(1)) == ""


@pytest.mark.parametrize(
    "clear", [BinaryHeap.reset, FastUpdateBinaryHeap.reset, BinaryHeap.__init__]
)
def test_uninitialised_and_cleared_heaps_are_empty(clear):
    heap = FastUpdateBinaryHeap.__new__(FastUpdateBinaryHeap, 2, max_reference=4)
    for _ in range(2):
        assert (heap.min_val(), heap.cross_references()) == (np.inf, [-1] * 5)
        with raises(IndexError, "pop from an empty heap"):
            heap.pop()
        for reference in range(5):
            BinaryHeap.push(heap, 1, reference)
        assert heap.cross_references() == [0, 1, 2, 3, 4]
        clear(heap)
        assert heap.levels == 3


def test_subclass_takes_its_own_arguments_and_reset():
    class Named(BinaryHeap):
        def __init__(self, capacity, name):
            self.log = [name]
            super().__init__()

        def reset(self):
            self.log.append("reset")

    heap = Named(129, name="a")
    assert (heap.levels, heap.log) == (8, ["a", "reset"])
    assert FastUpdateBinaryHeap().max_reference == 127


@pytest.mark.parametrize(
    "method, arguments, kind, text",
    [
        ("push", (1, 4), ValueError, "reference outside of range [0, max_reference]"),
        ("push_if_lower", (1, -1), ValueError, "reference outside of range [0, max_reference]"),
        ("push", (1, 2**31), OverflowError, "value too large to convert to int"),
        ("push", (np.nan, 3), ValueError, "NaN"),
        ("push_if_lower", (np.nan, 0), ValueError, "NaN"),
        ("value_of", (0,), ValueError, "invalid reference"),
        ("value_of", (4,), ValueError, "invalid reference"),
    ],
)
def test_errors_change_nothing(method, arguments, kind, text):
    heap = FastUpdateBinaryHeap(4)
    heap.push(5, 3)
    with raises(kind, text) as caught:
        getattr(heap, method)(*arguments)
    assert traceback_names(caught) == ["vexilon.graph.heap.FastUpdateBinaryHeap." + method]
    assert (heap.values(), heap.cross_references()) == ([5], [-1, -1, -1, 0])


def test_capacities_are_taken_as_integers():
    assert (BinaryHeap(2.5).levels, FastUpdateBinaryHeap(9.7).max_reference) == (1, 8)
    for heap_class in (BinaryHeap, FastUpdateBinaryHeap):
        with raises(TypeError, "an integer is required"):
            heap_class("a")


def test_impossible_heaps_and_values():
    class Finalised(FastUpdateBinaryHeap):
        def __del__(self):
            self.min_val()  # must not meet a heap without a tree

    for arguments in [(2**30 + 1,), (2**63 - 1, 0), (4, 2**63 - 1)]:
        with raises(MemoryError):
            Finalised(*arguments)
    with raises(ValueError, "NaN"):
        BinaryHeap().push(np.nan)
