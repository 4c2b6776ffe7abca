"""Helpers for normalised cuts."""
