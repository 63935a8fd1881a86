"""Maximum entropy after a default run: a structure in P 21/c that no code of
the product made (solve_at_origin.py builds it with gemmi's operations) is
solved twice with the refinement by maximum entropy, once with the default
polishing cycles and once without them. The refined map of the default job
must fit the run's structure factors about as well as that of the job
without polishing, and "memmed.xplor", read back by cctbx, must match the
true density and hold every atom of the cell on one of its highest peaks.

usage: mem_job.py QUENLORIX WORKDIR
Prints the final R values of the two jobs, the correlation of the default
job's refined map with the true density (best over all grid shifts and the
inverse) and the atoms far from a peak; exits 0 when the default job's R is
within 3 points of the other's, the correlation is at least 0.8 and every
atom lies within 0.5 A of one of the 2N highest peaks (N atoms in the
cell), 1 otherwise, 77 when gemmi or cctbx is missing.
"""
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quenlorix_job import run_job  # noqa: E402
from solve_p1 import atoms_on_peaks, best_match, true_density  # noqa: E402

try:
    import iotbx.xplor.map
    import solve_at_origin as origin  # noqa: E402  (needs gemmi)
except ImportError:
    sys.exit(77)

HALL = "-P 2ybc"
CELL = (7.3, 8.1, 9.6, 90.0, 103.0, 90.0)


def memrvalue(work):
    """The R value, in percent, of the final line of the refinement in the log."""
    log = open(os.path.join(work, "job.qxlog")).read()
    m = re.search(r"Entropy maximization was performed\. Final numbers are:\s*R-value:\s*(\S+)", log)
    return float(m.group(1)) if m else None


def main(argv):
    exe, work = os.path.abspath(argv[1]), argv[2]
    ops, orth, atoms = origin.structure(HALL, CELL)
    hkl, f = origin.reflections(orth, atoms, ops)
    header = [
        'title "maximum entropy after the run"',
        "perform cf",
        "outputfile solved.xplor",
        "cell " + " ".join(str(x) for x in CELL),
        "symmetry hall: " + HALL,
        "randomseed 7",
        "maxcycles 400",
        "mem yes 20 0.4",
    ]
    rvalues = []
    for name, settings in (("default", []), ("unpolished", ["polish no"])):
        folder = os.path.join(work, name)
        os.makedirs(folder, exist_ok=True)
        if not run_job(exe, folder, header + settings, hkl, f):
            return 1
        rvalues.append(memrvalue(folder))
    print("R default %s, without polishing %s" % tuple(rvalues))
    if None in rvalues:
        return 1
    ok = rvalues[0] <= rvalues[1] + 3.0

    rho = iotbx.xplor.map.reader(file_name=os.path.join(work, "default", "memmed.xplor")).data.as_numpy_array()
    cc, shift, inverted = best_match(rho, true_density(hkl, f, rho.shape))
    print("cc %.3f" % cc)
    ok = ok and cc >= 0.8
    cell = [np.array(op.apply_to_xyz(list(x))) for x in atoms for op in ops]
    ok = atoms_on_peaks(rho, shift, inverted, cell, orth) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
