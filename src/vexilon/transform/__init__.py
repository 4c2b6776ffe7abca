"""Warping, Hough and Radon transforms, and seam carving."""
