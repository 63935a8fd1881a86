"""Whole job: a structure built in a space group (gemmi's operations of its
Hall symbol) is solved as a P1 job with "derivesymmetry use"; the log must
name the group, the SHELX file must carry its symbol, and the full
reflection list written at the end must obey the phase relations of
gemmi's operations for that Hall symbol (amplitude-weighted mean phase
error below MAXERR percent of a half turn).

usage: derive_job.py QUENLORIX WORKDIR HALL HM CELL MAXERR [autogrid]
With "autogrid" the job chooses its own grids, and the log must show that
the fine grid was resampled to fit the group.
Prints "error <percent> <pairs>" and exits 0 on success, 1 on failure,
77 when gemmi is missing.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quenlorix_job import run_job  # noqa: E402
from solve_at_origin import reflections, structure  # noqa: E402
from solve_p1 import orthogonalisation  # noqa: E402

try:
    import gemmi
except ImportError:
    sys.exit(77)


def phase_error(hall, path):
    table = {}
    for line in open(path):
        w = line.split()
        if len(w) < 5:
            continue
        h = tuple(int(v) for v in w[:3])
        f = complex(float(w[3]), float(w[4]))
        table[h] = f
        table[tuple(-v for v in h)] = f.conjugate()
    err = weight = 0.0
    pairs = 0
    for op in gemmi.symops_from_hall(hall):
        rot = np.array(op.rot) // gemmi.Op.DEN
        tran = np.array(op.tran) / gemmi.Op.DEN
        for h, f in table.items():
            hr = tuple(int(v) for v in np.array(h) @ rot)
            if hr not in table or abs(f) < 1e-3:
                continue
            expect = f * np.exp(-2j * np.pi * np.dot(h, tran))
            got = table[hr]
            d = abs(np.angle(got / expect)) / np.pi if abs(got) > 1e-6 else 1.0
            err += abs(f) * d
            weight += abs(f)
            pairs += 1
    return (100.0 * err / weight if weight else 100.0), pairs


def main(argv):
    exe, work, hall, hm, cell, maxerr = argv[1:7]
    autogrid = argv[7:8] == ["autogrid"]
    exe = os.path.abspath(exe)
    cell = tuple(float(v) for v in cell.split(","))
    os.makedirs(work, exist_ok=True)
    ops = list(gemmi.symops_from_hall(hall))
    rng = np.random.default_rng(20261212)
    orth = orthogonalisation(cell)
    atoms = structure(rng, orth, ops)
    # a random origin: the job knows nothing of the group
    shift = rng.random(3)
    hkl, f = reflections(orth, [a + shift for a in atoms], ops)
    lines = [
        'title "derived group"',
        "perform cf",
        "outputfile solved.ins",
        "fullreflections full.hkl",
        "cell " + " ".join(str(x) for x in cell),
        "symmetry hall: P 1",
    ] + ([] if autogrid else [
        # every translation of the group falls on grid points
        "voxel 24 24 24",
        "finevoxel 24 24 24",
    ]) + [
        "derivesymmetry use",
        "randomseed 7",
        "maxcycles 400",
    ]
    if not run_job(exe, work, lines, hkl, f):
        return 1
    log = open(os.path.join(work, "job.qxlog")).read()
    ok = True
    expected = ["    HM symbol:     " + hm + "\n", "    Hall symbol:   " + hall + "\n"]
    if autogrid:
        expected.append("Resampling to new voxel spacing:")
    for text in expected:
        if text not in log:
            print("log lacks", repr(text))
            ok = False
    title = open(os.path.join(work, "solved.ins")).readline()
    if not title.rstrip().endswith("proposed by Quenlorix: " + hm):
        print("SHELX title:", title)
        ok = False
    err, pairs = phase_error(hall, os.path.join(work, "full.hkl"))
    print("error %.3f %d" % (err, pairs))
    if not ok:
        print(log[-4000:])
    return 0 if ok and pairs > 100 and err < float(maxerr) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
