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
from derived_group_gemmi import phase_error  # noqa: E402
from quenlorix_job import read_log, run_job  # noqa: E402
from solve_at_origin import reflections, structure  # noqa: E402  (exits 77 without gemmi)


def main(argv):
    exe, work, hall, hm, cell, maxerr = argv[1:7]
    autogrid = argv[7:8] == ["autogrid"]
    exe = os.path.abspath(exe)
    cell = tuple(float(v) for v in cell.split(","))
    os.makedirs(work, exist_ok=True)
    rng = np.random.default_rng(20261212)
    ops, orth, atoms = structure(hall, cell, rng)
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
    expected = ["    HM symbol:     " + hm + "\n", "    Hall symbol:   " + hall + "\n"]
    if autogrid:
        expected.append("Resampling to new voxel spacing:")
    log, ok = read_log(work, expected)
    title = open(os.path.join(work, "solved.ins")).readline()
    if not title.rstrip().endswith("proposed by Quenlorix: " + hm):
        print("SHELX title:", title)
        ok = False
    with open(os.path.join(work, "full.hkl")) as full:
        err, pairs = phase_error(hall, full, 1e-3)
    print("error %.3f %d" % (err, pairs))
    if not ok:
        print(log[-4000:])
    return 0 if ok and pairs > 100 and err < float(maxerr) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
