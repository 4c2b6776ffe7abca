"""Denoising and phase unwrapping."""
