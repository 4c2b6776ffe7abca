"""Routines that several families of kernels share."""
