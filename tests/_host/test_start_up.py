import pytest

from support import run_python


@pytest.mark.parametrize(
    "damage, error",
    [
        ("del geometry.__entry_points__", "AttributeError"),
        (
            "del table['points_in_polygon']",
            "ImportError: vexilon._shared.geometry does not export expected C function "
            "points_in_polygon",
        ),
        (
            "table['point_in_polygon'] = table['points_in_polygon']",
            "TypeError: C function vexilon._shared.geometry.point_in_polygon has wrong signature "
            "(expected uint8_t (",
        ),
        ("import numpy; numpy.flatiter = 0", "TypeError: numpy.flatiter is not a type object"),
    ],
)
def test_failed_start_up_is_reported_and_withdrawn(damage, error):
    output = run_python(f"""
        import sys, traceback
        from vexilon._shared import geometry
        table = geometry.__entry_points__
        {damage}
        try:
            import vexilon.measure._inside_test
        except Exception:
            traceback.print_exc(file=sys.stdout)
        assert "vexilon.measure._inside_test" not in sys.modules
    """)
    assert error in output
    assert "in init vexilon.measure._inside_test" in output


def test_packages_load_no_extension_and_geometry_loads_no_numpy():
    run_python("""
        import sys
        import vexilon.measure, vexilon.transform, vexilon._shared.geometry
        assert "numpy" not in sys.modules
    """)
