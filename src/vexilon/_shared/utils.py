import warnings


def warn(message):
    """Issue a warning, given as a text or an instance, at the line that called the kernel."""
    warnings.warn(message, stacklevel=2)
