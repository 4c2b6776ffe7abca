"""Compiled image-processing kernels on NumPy arrays.

Importing a package loads no extension module: import the ones you need by name.
"""

import os

data_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
