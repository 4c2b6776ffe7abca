"""Labelling, polygon masks, iso-surfaces, iso-lines and moments."""
