"""The constant-time median, and the rank filters."""
