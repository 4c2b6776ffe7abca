"""Graph merging, superpixels and mode seeking."""
