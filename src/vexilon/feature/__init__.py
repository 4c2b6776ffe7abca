"""Texture measures, detectors and descriptors."""
