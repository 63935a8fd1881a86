"""A centrosymmetric structure in P-1 (five atoms of solve_p1.py's cell and
their inverses) run with the steps of the cycle that use the symmetry
search: symmetry matching every 10 cycles from cycle 10 and the
convergence mode "symmetry".

usage: symmetry_run_p1.py QUENLORIX WORKDIR
Exits 0 when the job ends with status 0, the log holds symmetry-matching
lines and the run converged before its last cycle; else 1.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import numpy as np  # noqa: E402

import p1_job as p1job  # noqa: E402
from p1_job import p1  # noqa: E402
from quenlorix_job import run_job  # noqa: E402


def structure():
    """Indices and real structure factors of the P-1 structure."""
    rng = np.random.default_rng(20261213)
    orth = p1.orthogonalisation(p1.CELL)
    atoms = p1.random_structure(rng, orth, 5)
    hkl, s2 = p1.half_sphere(orth, p1.DMIN)
    f = np.zeros(len(hkl))
    for el, x in zip(["C", "C", "N", "O", "O"], atoms):
        f += 2.0 * p1.formfactor(el, s2) * np.exp(-p1.BISO * s2) * np.cos(2.0 * np.pi * (hkl @ x))
    return hkl, f


def main(argv):
    exe, work = os.path.abspath(argv[1]), argv[2]
    os.makedirs(work, exist_ok=True)
    hkl, f = structure()
    settings = ["maxcycles 300", "convergencemode symmetry", "smparameters 10 10"]
    lines = p1job.job("symmetry steps", settings, hkl, f)
    at = lines.index("  x, y, z")
    lines[at:at + 1] = ["  x, y, z", "  -x, -y, -z"]
    if not run_job(exe, work, lines):
        return 1
    log = open(os.path.join(work, "job.qxlog")).read()
    matching = len(re.findall(r"Performing symmetry matching: Overall agreement", log))
    m = re.search(r"Calculation successfully converged after *(\d+) cycles\.", log)
    print("symmetry matching lines:", matching)
    print(m.group(0) if m else "no convergence in the log")
    return 0 if matching >= 2 and m is not None and int(m.group(1)) < 300 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
