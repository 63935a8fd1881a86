"""End-to-end origin search of a given density (perform symmetry).

Builds a structure in the space group of a Hall symbol (operations from
gemmi), moves its origin to ORIGIN (the atoms at x - ORIGIN), optionally
takes its mirror image, writes its density as the CCP4 model map of a job
of mode "symmetry" with "searchsymmetry shift", and checks the log and the
map written: the overall agreement below 2, the origin found equal to
ORIGIN modulo the halves (only along the axes where the group fixes the
origin), the inverse image tried when MIRROR is 1, and the map matching
the model at its own origin (correlation above 0.99, at a half-cell shift
or, along a free axis, at any shift).

usage: symmetry_job.py QUENLORIX WORKDIR HALL CELL FREE MIRROR
CELL is six numbers joined by commas; FREE the axes along which the origin
is free ("z" or "-").
Exits 0 when every check passes, 1 otherwise, 77 without gemmi.
"""
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quenlorix_job import run_job  # noqa: E402
from solve_at_origin import correlations, reflections, structure  # noqa: E402
from solve_p1 import read_ccp4, true_density  # noqa: E402

try:
    import gemmi
except ImportError:
    sys.exit(77)

ORIGIN = np.array([0.137, 0.291, 0.412])
GRID = (32, 32, 40)


def main(argv):
    exe, work, hall, cell, free, mirror = argv[1:7]
    exe = os.path.abspath(exe)
    cell = tuple(float(v) for v in cell.split(","))
    fixed = [axis not in free for axis in "xyz"]
    os.makedirs(work, exist_ok=True)
    ops, orth, atoms = structure(hall, cell)
    hkl, f = reflections(orth, atoms, ops)
    moved = f * np.exp(-2j * np.pi * (hkl @ ORIGIN))
    if mirror == "1":
        moved = np.conj(moved)
    model = gemmi.Ccp4Map()
    model.grid = gemmi.FloatGrid(true_density(hkl, moved, GRID).astype(np.float32),
                                 gemmi.UnitCell(*cell), gemmi.SpaceGroup("P 1"))
    model.update_ccp4_header()
    model.write_ccp4_map(os.path.join(work, "model.ccp4"))
    grid = " ".join(str(n) for n in GRID)
    lines = ['title "origin of a given density"', "perform symmetry", "outputfile found.ccp4",
             "cell " + " ".join(str(x) for x in cell), "symmetry hall: " + hall,
             "modelfile model.ccp4", "modelformat ccp4", "searchsymmetry shift",
             "voxel " + grid, "finevoxel " + grid]
    if not run_job(exe, work, lines):
        return 1
    log = open(os.path.join(work, "job.qxlog")).read()
    ok = True
    if "Search for the origin of the space group" not in log:
        print("no origin search in the log")
        ok = False
    if mirror == "1" and "Enantiomorphic space group - trying the inverse image:" not in log:
        print("the inverse image was not tried")
        ok = False
    # every pass reports its origin and agreement; the better pass is kept
    agreements = [float(v) for v in re.findall(r"Overall agreement factor:\s*([-\d.]+)", log)]
    origins = re.findall(r"Position of the origin in the CF map: \n(.*)\n", log)
    kept = int(np.argmin(agreements))
    agreement = agreements[kept]
    origin = np.array([float(v) for v in origins[kept].split()])
    d = (origin - ORIGIN) * 2.0
    d = np.abs(d - np.round(d)) / 2.0
    print("agreement %.2f origin %s" % (agreement, origin))
    if agreement >= 2.0 or any(dd > 0.002 for dd, fx in zip(d, fixed) if fx):
        ok = False

    # the map against the model at its own origin: half-cell shifts along
    # the fixed axes, shifts of a hundredth of the cell (interpolated by the
    # Fourier series) along a free one; the map is not inverted
    rho = read_ccp4(os.path.join(work, "found.ccp4"))
    steps = [[0.0, 0.5] if fx else list(np.arange(100) / 100.0) for fx in fixed]
    shifts = [(x, y, z) for x in steps[0] for y in steps[1] for z in steps[2]]
    cc, _ = correlations(rho, true_density(hkl, f, rho.shape), shifts, inverse=False)
    print("cc %.4f" % cc)
    return 0 if ok and cc > 0.99 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
