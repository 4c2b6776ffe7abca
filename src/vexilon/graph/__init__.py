"""Heaps and minimum-cost paths."""
