"""Filters on the histogram of a sliding window."""
