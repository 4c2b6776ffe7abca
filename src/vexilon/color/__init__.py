"""Colour conversions that the kernels bind."""

from ..util import img_as_float

_LUMINANCE = (0.2126, 0.7152, 0.0722)  # ITU-R BT.709


def rgb2grey(rgb):
    """Return the luminance of an RGB or RGBA image as float64. A 2-D image is grey already."""
    image = img_as_float(rgb)
    return image if image.ndim == 2 else image[..., :3] @ _LUMINANCE
