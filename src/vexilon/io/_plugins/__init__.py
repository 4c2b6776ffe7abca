"""Tone operators and histograms for image viewers."""
