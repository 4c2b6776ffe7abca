"""The linked list that `reconstruction_loop` walks, for its tests and its benchmark."""

import numpy as np


def rank_list(seed, mask):
    """The arguments for 8-connected reconstruction of images of positive integers."""
    images = np.pad(np.stack([seed, mask]), [(0, 0), (1, 1), (1, 1)])
    ranks = images.ravel().astype(np.uint32)
    order = np.argsort(ranks, kind="stable")[::-1]
    previous, following = np.full((2, len(ranks)), -1, np.int32)
    previous[order[1:]], following[order[:-1]] = order[:-1], order[1:]

    width = images.shape[2]
    offsets = [r * width + c for r in (-1, 0, 1) for c in (-1, 0, 1) if r or c]
    return dict(
        aranks=ranks,
        aprev=previous,
        anext=following,
        astrides=np.int32(offsets),
        current_idx=order[0],
        image_stride=images[0].size,
    )
