"""The small P1 structure of solve_p1.py solved under the default settings of
convergence (mode normal) and polishing: the run must stop by itself with
its verdict in the log, and the map must match the true density.

usage: converge_p1.py QUENLORIX WORKDIR MAXCYCLES
Prints the verdict line and "cc <value>"; exits 0 when the log holds
"Calculation successfully converged after", the run stopped before
MAXCYCLES and cc >= 0.75, else 1.
"""
import os
import re
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solve_p1 as p1  # noqa: E402


def main(argv):
    exe, work, maxcycles = os.path.abspath(argv[1]), argv[2], int(argv[3])
    os.makedirs(work, exist_ok=True)
    rng = np.random.default_rng(20261212)
    orth = p1.orthogonalisation(p1.CELL)
    atoms = p1.random_structure(rng, orth, len(p1.ELEMENTS))
    hkl, f = p1.reflections(orth, atoms)
    lines = [
        'title "P1 test structure, default convergence"',
        "perform cf",
        "outputfile solved.ccp4",
        "cell " + " ".join(str(x) for x in p1.CELL),
        "symmetry", "  x, y, z", "endsymmetry",
        "randomseed 7",
        "searchsymmetry no",
        "maxcycles %d" % maxcycles,
        "dataformat amplitude",
        "fbegin",
    ]
    lines += ["%4d%4d%4d %12.4f" % (h, k, l, abs(v)) for (h, k, l), v in zip(hkl, f)]
    lines.append("endf")
    with open(os.path.join(work, "job.inp"), "w") as out:
        out.write("\n".join(lines) + "\n")
    run = subprocess.run([exe, "job.inp"], cwd=work, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if run.returncode != 0:
        print(run.stdout.decode(errors="replace")[-3000:])
        print("quenlorix failed with status", run.returncode)
        return 1
    log = open(os.path.join(work, "job.qxlog")).read()
    m = re.search(r"Calculation successfully converged after *(\d+) cycles\.", log)
    print(m.group(0) if m else "no convergence in the log")
    ok = m is not None and int(m.group(1)) < maxcycles
    ok = ok and "cycles of noise suppression follow:" in log
    rho = p1.read_ccp4(os.path.join(work, "solved.ccp4"))
    cc, _, _ = p1.best_match(rho, p1.true_density(hkl, f, rho.shape))
    print("cc %.3f" % cc)
    return 0 if ok and cc >= 0.75 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
