import numpy as np
import pytest


@pytest.fixture
def random():
    """The legacy generator, whose stream is the same in every release of NumPy."""
    return np.random.RandomState(0)
