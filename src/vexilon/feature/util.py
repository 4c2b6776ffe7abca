from ..util import img_as_float


def _prepare_grayscale_input_2D(image):
    """Return a 2-D grey image as float64."""
    image = img_as_float(image)
    if image.ndim != 2:
        raise ValueError(f"expected a 2-D grey image, got {image.ndim} dimensions")
    return image
