"""One valid call of every function and method of every extension module."""

import collections
import functools
import importlib
import inspect
import pathlib

import numpy as np
from scipy import sparse

import vexilon
from cube_tables import make_tables
from rank_lists import rank_list

ROOT = pathlib.Path(vexilon.__file__).parent
MODULES = sorted(
    ".".join(path.relative_to(ROOT.parent).parts).split(".cpython")[0]
    for path in ROOT.rglob("*.so")
)

# A method is called on `instance(*instance_args)`. The arguments at the positions in `work` say
# how much work is asked for: a large value there is an honest request for hours.
Call = collections.namedtuple("Call", "name args instance instance_args work")


@functools.lru_cache(maxsize=None)
def resolve(name):
    """The object with a name such as "graph.heap:BinaryHeap.push". Looking it up allocates, which
    the tests of leaks would see."""
    module, path = name.split(":")
    found = importlib.import_module("vexilon." + module)
    for part in path.split("."):
        found = getattr(found, part)
    return found


def own_callables():
    """The names of all functions, classes and methods that the extension modules define."""
    for module in MODULES:
        for name, value in vars(importlib.import_module(module)).items():
            if callable(value) and getattr(value, "__module__", None) == module:
                qualified = f"{module[len('vexilon.') :]}:{name}"
                yield qualified
                members = vars(value).items() if inspect.isclass(value) else ()
                yield from (
                    f"{qualified}.{key}"
                    for key, member in members
                    if type(member) is type(str.join)
                )


def noise(*shape, dtype=float, top=1):
    return (np.random.RandomState(len(shape)).random_sample(shape) * top).astype(dtype)


def binary(*shape):
    return noise(*shape, dtype=np.uint8, top=2)


def calls(module, **functions):
    return [Call(f"{module}:{name}", args, None, None, ()) for name, args in functions.items()]


def laborious(call, *work):
    return call._replace(work=work)


def methods(owner, instance, instance_args, **functions):
    return [
        Call(f"{owner}.{name}", args, instance, instance_args, ())
        for name, args in functions.items()
    ]


def rank_filters(image, selem):
    """Every filter of the engine, with `out` of one bin and `max_bin` 255."""
    arrays = image, selem, binary(*image.shape), np.zeros((*image.shape, 1), np.uint8)
    plain = [name for name in own_callables() if name.startswith("filters.rank.rank_plain:")]
    yield from (Call(name, (*arrays, 0, 1, 255), None, None, ()) for name in plain)
    band = (*arrays, 0, 1, 20, 30, 255)
    yield from calls("filters.rank.rank_greyband", _mean=band, _pop=band, _sum=band)


def filters():
    image = noise(6, 7, dtype=np.uint8, top=200)
    yield from rank_filters(image, np.ones((3, 3), np.uint8))
    yield from calls(
        "filters._median_const", median_filter=(image, binary(6, 7), binary(6, 7), 2, 50)
    )


def filled_heap(name):
    heap = resolve(name)(4)
    for reference in range(3):
        heap.push(3.0 - reference, reference)
    return heap


def searched(name, costs):
    search = resolve(name)(costs)
    search.find_costs([(0, 0)])
    return search


def graph():
    base, fast = "graph.heap:BinaryHeap", "graph.heap:FastUpdateBinaryHeap"
    yield from calls("graph.heap", BinaryHeap=(4,), FastUpdateBinaryHeap=(4, 9))
    yield from methods(
        base,
        filled_heap,
        (base,),
        push=(1.5, 2),
        pop=(),
        min_val=(),
        reset=(),
        values=(),
        references=(),
    )
    yield from methods(
        fast,
        filled_heap,
        (fast,),
        push=(1.5, 2),
        push_if_lower=(0.5, 1),
        value_of=(1,),
        reset=(),
        cross_references=(),
    )

    costs, steps = noise(5, 6), np.array([(0, 1), (1, 0), (1, -1)])
    grid = costs, steps, True, (1, 2)
    yield from calls("graph._route_diff", MCP_Diff=grid[:3])
    yield from calls(
        "graph._costpath",
        **dict.fromkeys(["MCP", "MCP_Geometric", "MCP_Connect", "MCP_Flexible"], grid),
        make_offsets=(2, True),
        _get_edge_map=((3, 4),),
        _offset_edge_map=((3, 4), steps),
        _ravel_index_fortran=([(1, 2)], (3, 4)),
        _unravel_index_fortran=([7], (3, 4)),
        _normalize_indices=([(1, -2)], (3, 4)),
        _reverse=([1, 2],),
    )
    find_costs = [(0, 0), (4, 1)], np.array([(3, 3)]), True, 1.0, None, None
    for name, functions in [
        ("MCP", dict(find_costs=find_costs, traceback=((3, 3),), goal_reached=(1, 0.5), _reset=())),
        (
            "MCP_Connect",
            dict(find_costs=find_costs, create_connection=(0, 1, (0, 0), (0, 1), 1, 2), _reset=()),
        ),
        (
            "MCP_Flexible",
            dict(travel_cost=(1, 2, 1), examine_neighbor=(0, 1, 1), update_node=(0, 1, 1)),
        ),
    ]:
        owner = "graph._costpath:" + name
        yield from methods(owner, searched, (owner, costs), **functions)


def measure():
    square = np.array([(0, 0), (0, 4), (4, 4), (3.5, 0)])
    yield from calls(
        "measure._inside_test",
        _grid_points_in_poly=((5, 6), square),
        _points_in_poly=(noise(40, 2, top=5), square),
    )
    yield from calls(
        "measure._union_label",
        label_cython=(binary(3, 4, 5), None, 0, True, 2),
        reshape_array=(binary(3, 1, 5),),
        undo_reshape_array=(binary(1, 3, 5), [(0, 1)]),
        _get_swaps=((3, 1, 5),),
        _apply_swaps=(binary(3, 1, 5), [(0, 1)]),
    )
    yield from calls("measure._iso_lines", iterate_and_store=(noise(4, 5), 0.5, 1))
    yield from calls(
        "measure._shape_stats",
        moments_central=(noise(4, 5), 1.5, 2, 3),
        moments_normalized=(noise(4, 4), 3),
        moments_hu=(noise(4, 4),),
    )
    points = [(k, k % 2, 0.5) for k in range(12)]
    yield from calls(
        "measure._isosurf_table",
        iterate_and_store_3d=(noise(3, 3, 4), 0.5),
        _append_tris=([], 5, *points),
        unpack_unique_verts=([points[:3], points[1:4]],),
    )

    tables = make_tables()
    luts = resolve("measure._isosurf_topo:LutProvider")(**tables)
    yield from calls(
        "measure._isosurf_topo",
        Lut=(tables["CASES"],),
        LutProvider=tuple(tables.values()),
        Cell=(luts, 3, 4, 5),
        marching_cubes=(noise(4, 4, 5, dtype=np.float32), 0.5, luts, 1, 0),
        remove_degenerate_faces=(
            binary(6, 3).astype("f4"),
            noise(5, 3, dtype="i4", top=6),
            noise(6),
        ),
    )
    cell = "measure._isosurf_topo:Cell"
    getters = dict.fromkeys(["get_vertices", "get_faces", "get_normals", "get_values"], ())
    yield from methods(cell, resolve(cell), (luts, 3, 4, 5), **getters)


def segmentation():
    yield from calls("segmentation._graph_seg", _graph_segthon=(noise(6, 7, 3), 30, 0.8, 3))
    yield from calls("segmentation._mode_seek", _mode_seekthon=(noise(6, 7, 3), 1, 2, True, 0))
    yield from calls(
        "segmentation._superpixel_km",
        _superpixel_km_cython=(noise(2, 6, 7, 1), noise(4, 4, top=5), 3, 4, np.ones(3), True),
        _enforce_label_connectivity_cython=(binary(2, 6, 7).astype(np.intp), 2, 3, 20),
    )
    yield from calls(
        "future.graph._spectral_part",
        argmin2=(noise(5),),
        cut_cost=(binary(4), sparse.csc_matrix(noise(4, 4))),
    )


def morphology():
    order = np.arange(4, dtype=np.int32)
    yield from calls(
        "morphology._medial_thin",
        _fast_skeletonize=(binary(6, 7),),
        _skeletonize_loop=(binary(6, 7), np.arange(4), np.arange(4), order, binary(512)),
        _table_lookup_index=(binary(6, 7),),
    )
    mask = np.pad(np.ones((3, 3), np.int8), 1).ravel()
    labels = np.zeros(25, np.int32)
    labels[[6, 18]] = 1, 2
    flood = (
        noise(25),
        np.int32([6, 18]),
        np.int32([-5, -1, 1, 5]),
        mask,
        np.int32([5, 1]),
        0.1,
        labels,
        1,
    )
    yield from calls("morphology._watershed", watershed_raveled=flood)
    yield from calls("morphology._outer_pts", possible_hull=(binary(6, 7),))
    yield from calls(
        "morphology._thin_vol", _compute_thin_image=(binary(5, 6, 7),), fill_Euler_LUT=()
    )
    ranks = rank_list(np.eye(3, dtype=int) + 1, np.full((3, 3), 2))
    yield from calls("morphology._morph_rebuild", reconstruction_loop=tuple(ranks.values()))


def transform():
    yield from calls("_shared.interpolation", coord_map_py=(5, -7, "reflect"))
    yield from calls(
        "transform._resample", _warp_fast=(noise(6, 70), np.eye(3) + 0.001, (5, 70), 3, "wrap", 0.5)
    )
    yield from calls(
        "transform._param_vote",
        _hough_line=(binary(6, 7), noise(9, top=3)),
        _probabilistic_hough_line=(np.eye(7), 1, 3, 1, np.array([-np.pi / 4])),
        _hough_circle=(binary(6, 7), np.intp([1, 3]), True, True),
        _hough_ellipse=(binary(5, 6), 1, 1, 1, 9),
    )
    yield from calls(
        "transform._tomo_proj",
        bilinear_ray_sum=(noise(8, 8), 30, 4.5),
        bilinear_ray_update=(noise(8, 8), noise(8, 8), 30, 4.5, 2),
        sart_projection_update=(noise(8, 8), 30, noise(8), 0.5),
    )
    yield from calls("transform._content_resize", _seam_carve_v=(noise(6, 7, 2), noise(6, 7), 3, 1))


def restoration():
    image, volume = (noise(5, 6, 3), 3, 2, 0.3), (noise(4, 4, 5), 3, 1, 0.3)
    slow, slow_3d, fast, fast_3d = calls(
        "restoration._patch_smooth",
        _patch_smooth_2d=image,
        _patch_smooth_3d=volume,
        _fast_patch_smooth_2d=image,
        _fast_patch_smooth_3d=volume,
    )
    # The fast forms pad by the search distance, and visit every shift within it.
    yield from (slow, slow_3d, laborious(fast, 2), laborious(fast_3d, 2))
    yield from calls(
        "restoration._edge_smooth",
        _denoise_bilateral=(noise(5, 6), 3, 0.2, 1, 100, "reflect", 0),
        _denoise_tv_bregman=(noise(5, 6), 5, 10, 1e-3, True),
    )
    yield from calls("restoration._phase_line", unwrap_1d=(noise(9, top=6), noise(9)))
    for module, name, shape in [("img", "unwrap_2d", (5, 6)), ("vol", "unwrap_3d", (4, 4, 5))]:
        arrays = noise(*shape, top=6), noise(*shape, dtype=np.uint8, top=1.2), noise(*shape)
        yield from calls("restoration._phase_" + module, **{name: (*arrays, [1] * len(shape), 3)})


def feature():
    image, corners = noise(40, 41), np.intp([(20, 20), (19, 21)])
    integral = image.cumsum(axis=0).cumsum(axis=1)
    yield from calls(
        "feature._texture",
        _glcm_loop=(
            noise(6, 7, dtype="u4", top=4),
            np.ones(2),
            noise(3),
            4,
            np.zeros((4, 4, 2, 3), "u4"),
        ),
        _local_binary_pattern=(noise(6, 7), 8, 1.5, ord("R")),
        _multiblock_lbp=(integral.astype(np.float32), 1, 2, 3, 4),
    )
    yield from calls(
        "feature.interest_pts",
        _corner_moravec=(noise(9, 10), 1),
        _corner_fast=(image, 9, 0.1),
        _corner_orientations=(image, corners, binary(3, 5)),
    )
    cells = 2, 3, 6, 9, 3, 3, 4, np.zeros((3, 3, 4))
    yield from calls(
        "feature._orient_bins", hog_histograms=(noise(9, 6), noise(9, 6) - 0.5, *cells)
    )
    yield from calls("feature.binary_desc_rot", _orb_loop=(image, corners, noise(2)))
    pairs = noise(8, 2, dtype=np.int32, top=9)
    yield from calls(
        "feature.binary_desc", _brief_loop=(image, binary(2, 8), corners, pairs, -pairs)
    )
    yield from calls("feature._blob_boxdet", _hessian_matrix_det=(integral, 3))
    yield from calls("feature.center_surround", _censure_dob_loop=(2, integral, image, 0.1, 0.2))


def repaintings(mask, image):
    """The arguments of the tone operators that repaint `image` where `mask` is set."""
    images = mask, image
    return dict(
        add=(*images, 1, 10),
        multiply=(*images, 1, 1.5),
        brightness=(*images, 1.5, 10),
        sigmoid_gamma=(*images, 10, 5),
        gamma=(*images, 2),
        hsv_add=(*images, 30, 0.1, 0.1),
        hsv_multiply=(*images, 30, 1.1, 0.9),
    )


def viewer():
    images = binary(4, 5, 3), noise(4, 5, 3, dtype=np.uint8, top=256)
    yield from calls("io._plugins._histograms", histograms=(images[1], 16))
    yield from calls(
        "io._plugins._tone_ops",
        **repaintings(*images),
        py_hsv_2_rgb=(30, 0.5, 0.8),
        py_rgb_2_hsv=(200, 100, 50),
    )


FAMILIES = (
    filters,
    graph,
    measure,
    segmentation,
    morphology,
    transform,
    restoration,
    feature,
    viewer,
)
CALLS = [call for family in FAMILIES for call in family()]


def large_calls():
    """A call of every function that releases the lock, on arrays large enough that a sweep
    without the lock lasts long enough for another thread to write into them meanwhile."""
    selem = np.ones((5, 5), np.uint8)
    yield from rank_filters(noise(192, 192, dtype=np.uint8, top=200), selem)
    # Levels that pass `max_bin` until another thread writes larger ones.
    yield from rank_filters(noise(192, 192, dtype=np.uint16, top=200), selem)

    centres = np.array([(0, y, x, 0.5) for y in range(8, 64, 16) for x in range(8, 64, 16)])
    yield from calls("segmentation._graph_seg", _graph_segthon=(noise(96, 96, 3), 30, 0.8, 3))
    yield from calls("segmentation._mode_seek", _mode_seekthon=(noise(48, 48, 3), 1, 2, True, 0))
    yield from calls(
        "segmentation._superpixel_km",
        _superpixel_km_cython=(noise(1, 64, 64, 1), centres, 16, 4, np.ones(3), True),
        _enforce_label_connectivity_cython=(
            (np.arange(64 * 64).reshape(1, 64, 64) // 300).astype(np.intp),
            14,
            20,
            400,
        ),
    )

    image, integral = noise(96, 97), noise(96, 97).cumsum(axis=0).cumsum(axis=1)
    corners = np.intp([(row, column) for row in range(20, 76, 4) for column in range(20, 76, 4)])
    yield from calls(
        "transform._resample",
        _warp_fast=(noise(128, 128), np.eye(3) + 0.001, (128, 128), 3, "wrap", 0.5),
    )
    yield from calls(
        "transform._param_vote",
        _hough_line=(binary(96, 97), noise(180, top=3)),
        _hough_circle=(binary(64, 65), np.intp([3, 5, 7]), True, True),
    )
    yield from calls(
        "transform._tomo_proj",
        bilinear_ray_sum=(noise(256, 256), 30, 4.5),
        bilinear_ray_update=(noise(256, 256), noise(256, 256), 30, 4.5, 2),
        sart_projection_update=(noise(128, 128), 30, noise(128), 0.5),
    )
    yield from calls(
        "feature._texture",
        _glcm_loop=(
            noise(96, 97, dtype="u4", top=8),
            np.ones(2) * 3,
            noise(3),
            8,
            np.zeros((8, 8, 2, 3), "u4"),
        ),
        _local_binary_pattern=(image, 8, 1.5, ord("R")),
    )
    yield from calls(
        "feature.interest_pts",
        _corner_moravec=(image, 1),
        _corner_fast=(image, 9, 0.1),
        _corner_orientations=(image, corners, binary(7, 7)),
    )
    yield from calls(
        "feature._orient_bins",
        hog_histograms=(image, image - 0.5, 8, 8, 97, 96, 12, 12, 9, np.zeros((12, 12, 9))),
    )
    yield from calls("feature.binary_desc_rot", _orb_loop=(image, corners, noise(len(corners))))
    pairs = noise(64, 2, dtype=np.int32, top=9)
    yield from calls(
        "feature.binary_desc",
        _brief_loop=(image, binary(len(corners), 64), corners, pairs, -pairs),
    )
    yield from calls("feature._blob_boxdet", _hessian_matrix_det=(integral, 3))
    yield from calls(
        "feature.center_surround", _censure_dob_loop=(2, integral, np.zeros_like(image), 0.1, 0.2)
    )

    images = binary(128, 128, 3), noise(128, 128, 3, dtype=np.uint8, top=256)
    yield from calls("io._plugins._tone_ops", **repaintings(*images))


LARGE_CALLS = list(large_calls())
