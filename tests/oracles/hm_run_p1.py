"""Histogram matching in a whole run, with the outside exchange answered by
the stand-in program hm_echo: the small P1 job of solve_p1.py matches its
map to the histogram of the true density at cycle 5 and hands the phased
reflections to hm_echo.

usage: hm_run_p1.py QUENLORIX HM_ECHO WORKDIR
Exits 0 when the echoed exchange runs to the end of the job with both
exchange files gone, and a malformed answer stops the job with status 1 and
the line of the problem.
"""
import os
import shutil
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import p1_job as p1job  # noqa: E402
import time_limit  # noqa: E402
from p1_job import p1  # noqa: E402


def job_lines(hkl, f, targets):
    settings = ["convergencemode never", "polish no", "expandedlog yes", "maxcycles 8",
                "hmparameters 5 1000 no", "hmwait yes", "histogram"]
    settings += ["%12.6f" % t for t in targets] + ["endhistogram"]
    return p1job.job("histogram exchange", settings, hkl, f)


def run(exe, echo, work, mode, lines):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    helper = subprocess.Popen([echo, os.path.join(work, "qx_hmexport.dat"),
                               os.path.join(work, "qx_hmimport.dat"), mode])
    status, _ = p1job.run(exe, work, lines)
    # hm_echo gives up 20 s (times the factor) after its start when no export comes
    helper.wait(timeout=time_limit.seconds(30))
    log = open(os.path.join(work, "job.qxlog")).read()
    left = [n for n in ("qx_hmexport.dat", "qx_hmimport.dat") if os.path.exists(os.path.join(work, n))]
    return status, log, left


def main(argv):
    exe, echo, work = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    hkl, f = p1job.structure()
    # the histogram of the true density, per voxel as the job stores it
    shape = (32, 32, 32)
    rho = p1.true_density(hkl, f, shape) / np.prod(shape)
    targets = np.quantile(rho, np.linspace(0.0, 1.0, 11))
    lines = job_lines(hkl, f, targets)

    ok = True
    status, log, left = run(exe, echo, work, "echo", lines)
    good = status == 0 and "Performing histogram matching." in log and not left
    good = good and "Calculation is finished. No convergence was detected after     8 cycles." in log
    print(("ok    " if good else "FAIL  ") + "echoed exchange", status, left)
    ok = ok and good

    status, log, left = run(exe, echo, work, "bad2", lines)
    good = status == 1 and "qx_hmimport.dat, line 2: the line does not read as (3i4,2f20.10)" in log
    good = good and not left
    print(("ok    " if good else "FAIL  ") + "malformed answer", status, left)
    ok = ok and good
    shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
