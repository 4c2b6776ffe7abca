"""A set of the 51 tables that `LutProvider` takes, derived from the geometry of the cube.

A pattern of corners is classified by the shape of its minority. On each face the crossed edges are
linked into segments, in the way that the face's test decides, and the segments chain into loops.
A tiling closes those loops with discs, a fan about the centre, or a tube.
"""

import collections
import itertools

import numpy as np

CORNERS = np.array([(x, y, z) for z in (0, 1) for x, y in ((0, 0), (1, 0), (1, 1), (0, 1))])
EDGES = [(k + up, (k + 1) % 4 + up) for up in (0, 4) for k in range(4)]
EDGES += [(k, k + 4) for k in range(4)]
CENTRE = 12

# By face number; all run the same way round when seen from outside.
FACES = {
    1: (0, 4, 5, 1),
    2: (1, 5, 6, 2),
    3: (2, 6, 7, 3),
    4: (3, 7, 4, 0),
    5: (0, 1, 2, 3),
    6: (4, 7, 6, 5),
}

# By the sorted distances, along edges, between the corners of the minority.
CASES = {"": 1, "1": 2, "2": 3, "3": 4, "112": 5, "123": 6, "222": 7}
CASES.update({"111122": 8, "111222": 9, "112233": 10, "111223": 11, "112223": 12, "222222": 13})


def distance(a, b):
    return int(np.abs(CORNERS[a] - CORNERS[b]).sum())


def edge_code(a, b):
    return EDGES.index((a, b) if (a, b) in EDGES else (b, a))


def pairs(cycle):
    return list(zip(cycle, cycle[1:] + cycle[:1]))


def discs(loops):
    return [e for loop in loops for side in pairs(loop)[1:-1] for e in (loop[0], *side)]


def fan(loops):
    return [e for side in pairs(loops[0]) for e in (*side, CENTRE)] + discs(loops[1:])


def tube(loops):
    first, second = loops[:2]
    codes, i, j = [], 0, 0
    while i < len(first) or j < len(second):
        a, b = first[i % len(first)], second[-j % len(second)]
        if i * len(second) <= j * len(first):
            i += 1
            codes += [a, first[i % len(first)], b]
        else:
            j += 1
            codes += [second[-j % len(second)], b, a]
    return codes + discs(loops[2:])


def split_tube(loops):
    codes = tube(loops)
    return codes[3:] + fan([codes[:3]])


class Pattern:
    """A case index other than 0 and 255."""

    def __init__(self, index):
        self.above = {k for k in range(8) if index >> k & 1}
        below = set(range(8)) - self.above
        self.minority = min(self.above, below, key=lambda side: (len(side), min(side)))
        # With this sign, a face test holds when the minority is joined.
        self.sign = 1 if self.minority == self.above else -1
        self.ambiguous = [
            number
            for number, face in FACES.items()
            if self.minority & set(face) in (set(face[::2]), set(face[1::2]))
        ]

    def neighbours(self, corner):
        return [k for k in self.minority if distance(k, corner) == 1]

    def case(self):
        distances = sorted(distance(*pair) for pair in itertools.combinations(self.minority, 2))
        case = CASES["".join(map(str, distances))]
        if case == 11:  # a winding path, whose mirror image is case 14
            start = min(k for k in self.minority if len(self.neighbours(k)) == 1)
            path = sorted(self.minority, key=lambda k: distance(k, start))
            return 11 if np.linalg.det(np.diff(CORNERS[path], axis=0)) > 0 else 14
        return case

    def loops(self, outcomes=0):
        """Longest first, where bit k says that the minority joins across ambiguous face k."""
        joined = {number for k, number in enumerate(self.ambiguous) if outcomes >> k & 1}
        following = {}
        for number, face in FACES.items():
            crossed = [(a, b) for a, b in pairs(face) if (a in self.above) != (b in self.above)]
            turn = -1 if (number in joined) == (self.sign > 0) else 1
            for i, (a, b) in enumerate(crossed):
                if b in self.above:
                    following[edge_code(a, b)] = edge_code(*crossed[(i + turn) % len(crossed)])
        loops = []
        while following:
            loop = [min(following)]
            while following[loop[-1]] != loop[0]:
                loop.append(following.pop(loop[-1]))
            del following[loop[-1]]
            loops.append(loop)
        return sorted(loops, key=len, reverse=True)


def case_13_groups():
    """The outcomes of the six face tests that can occur, in the order of SUBCONFIG13."""
    pattern = Pattern(0b10100101)

    def having(count, *lengths):
        return [
            outcomes
            for outcomes in range(64)
            if bin(outcomes).count("1") == count
            and tuple(map(len, pattern.loops(outcomes))) == lengths
            and can_occur(outcomes)
        ]

    def can_occur(outcomes):
        # The saddles of two opposite faces balance, in the same way for each pair.
        sums = {(outcomes >> a & 1) + (outcomes >> b & 1) for a, b in ((0, 2), (1, 3), (4, 5))}
        return not {0, 2} <= sums

    return {
        "1": 0,
        "2": having(1, 6, 3, 3),
        "3": having(2, 9, 3),
        "4": having(3, 12),
        "5_1": having(3, 6, 3, 3),
        "3_": having(4, 9, 3),
        "2_": having(5, 6, 3, 3),
        "1_": 63,
    }


def tilings(groups):
    """For each ambiguous case: its tilings, the outcomes of their rows, and how they close."""
    two_faces = [("1_1", 0, discs), ("1_1_", 3, discs), ("1_2", 0, tube)]
    two_faces += [("2", 1, fan), ("2_", 2, fan)]
    return {
        3: [("1", 0, discs), ("2", 1, discs)],
        4: [("1", 0, discs), ("2", 0, tube)],
        6: [("1_1", 0, discs), ("1_2", 0, split_tube), ("2", 1, discs)],
        7: [
            ("1", 0, discs),
            ("2", [1, 2, 4], discs),
            ("3", [3, 5, 6], fan),
            ("4_1", 7, discs),
            ("4_2", 7, tube),
        ],
        10: two_faces,
        12: two_faces,
        13: [(name, rows, fan if name[0] in "34" else discs) for name, rows in groups.items()]
        + [("5_2", groups["5_1"], tube)],
    }


def row_of_tests(pattern, case, config):
    row = [pattern.sign * number for number in pattern.ambiguous]
    if case != 3:
        row.append(pattern.sign)
    if case in (6, 7, 12):
        # Either outcome closes the surface. Taking the edges in turn reaches both, and every edge.
        row.append(config % len(EDGES))
    return row if len(row) > 1 else row[0]


def make_tables():
    """A new dict of int8 arrays, by the names of `LutProvider`'s parameters."""
    groups = case_13_groups()
    ambiguous = tilings(groups)
    tables = collections.defaultdict(list)
    for axis, letter in enumerate("XYZ"):
        tables["EDGESREL" + letter] = CORNERS[np.array(EDGES), axis]
    order = np.hstack(list(groups.values())).tolist()
    tables["SUBCONFIG13"] = [order.index(p) if p in order else -1 for p in range(64)]
    classic = tables["CASESCLASSIC"] = np.full((256, 16), -1)
    cases = tables["CASES"] = np.zeros((256, 2), int)

    for index in range(1, 255):
        pattern = Pattern(index)
        case = pattern.case()
        config = np.count_nonzero(cases[:, 0] == case)
        cases[index] = case, config
        # Neighbours agree if the corners above are kept apart on every face.
        codes = discs(pattern.loops(0 if pattern.sign > 0 else 63))
        classic[index, : len(codes)] = codes

        if case not in ambiguous:
            tables[f"TILING{case}"].append(codes)
            continue
        tables[f"TEST{case}"].append(row_of_tests(pattern, case, config))
        for name, outcomes, close in ambiguous[case]:
            tables[f"TILING{case}_{name}"].append(
                [close(pattern.loops(each)) for each in outcomes]
                if isinstance(outcomes, list)
                else close(pattern.loops(outcomes))
            )
    return {name: np.array(rows, np.int8) for name, rows in tables.items()}
