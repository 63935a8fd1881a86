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
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import p1_job as p1job  # noqa: E402
from p1_job import p1  # noqa: E402


def main(argv):
    exe, work, maxcycles = os.path.abspath(argv[1]), argv[2], int(argv[3])
    os.makedirs(work, exist_ok=True)
    hkl, f = p1job.structure()
    status, screen = p1job.run(exe, work, p1job.job("default convergence", ["maxcycles %d" % maxcycles], hkl, f))
    if status != 0:
        print(screen[-3000:])
        print("quenlorix failed with status", status)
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
