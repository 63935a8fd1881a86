"""End-to-end alignment with a reference density.

Builds a structure in P 21 21 21 (operations from gemmi), writes its true
density (or the density of its mirror image) as a CCP4 reference map on a
grid other than the job's, solves the structure from its amplitudes with
the reference given, and checks that the log reports the alignment with a
small agreement and that the map written matches the reference without any
shift.

usage: align_job.py QUENLORIX WORKDIR MIRROR
MIRROR 1 gives the mirror image as the reference. Prints "agreement <log
value> cc <at zero shift>" and exits 0 when the agreement is below 10 and
the correlation at least 0.9, else 1; 77 without gemmi.
"""
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quenlorix_job import run_job  # noqa: E402
from solve_at_origin import reflections, structure  # noqa: E402
from solve_p1 import read_ccp4, true_density  # noqa: E402

try:
    import gemmi
except ImportError:
    sys.exit(77)

HALL = "P 2ac 2ab"
CELL = (7.2, 8.4, 9.7, 90.0, 90.0, 90.0)


def correlation(a, b):
    a = a - a.mean()
    b = b - b.mean()
    return float(np.sum(a * b) / np.sqrt(np.sum(a * a) * np.sum(b * b)))


def main(argv):
    exe, work, mirror = argv[1:4]
    exe = os.path.abspath(exe)
    os.makedirs(work, exist_ok=True)
    ops, orth, atoms = structure(HALL, CELL)
    hkl, f = reflections(orth, atoms, ops)
    # the mirror image: F(h) conjugated
    reference_f = np.conj(f) if mirror == "1" else f

    ref = gemmi.Ccp4Map()
    ref.grid = gemmi.FloatGrid(true_density(hkl, reference_f, (30, 36, 40)).astype(np.float32),
                               gemmi.UnitCell(*CELL), gemmi.SpaceGroup("P 1"))
    ref.update_ccp4_header()
    ref.write_ccp4_map(os.path.join(work, "reference.ccp4"))

    header = [
        'title "alignment with a reference"',
        "perform cf",
        "outputfile solved.ccp4",
        "cell " + " ".join(str(x) for x in CELL),
        "symmetry hall: " + HALL,
        "randomseed 7",
        "maxcycles 400",
        "referencefile reference.ccp4",
        "referenceformat ccp4",
    ]
    if not run_job(exe, work, header, hkl, f):
        return 1
    log = open(os.path.join(work, "job.qxlog")).read()
    found = re.search(r"The density was aligned with the reference file, agreement\s*([-\d.]+)%\.", log)
    if not found:
        print("no alignment line in the log")
        return 1
    agreement = float(found.group(1))
    rho = read_ccp4(os.path.join(work, "solved.ccp4"))
    cc = correlation(rho, true_density(hkl, reference_f, rho.shape))
    print("agreement %.2f cc %.3f" % (agreement, cc))
    return 0 if agreement < 10.0 and cc >= 0.9 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
