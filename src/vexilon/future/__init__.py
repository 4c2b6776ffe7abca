"""Kernels whose callers may still change."""
