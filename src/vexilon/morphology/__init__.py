"""Thinning, watershed, convex hulls and reconstruction."""
