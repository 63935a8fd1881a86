"""The connectivity scheme "workcode" and the peak analysis in a whole run of
the P1 job, with standard input that is no terminal: the pause after the
connectivity of the starting map must not wait, and the log ends the run
with the histogram of the peaks.

usage: workcode_p1.py QUENLORIX WORKDIR
Exits 0 when the job ends with status 0, shows the connectivity of the
starting map and logs the peak count and histogram.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import p1_job as p1job  # noqa: E402


def main(argv):
    exe, work = os.path.abspath(argv[1]), argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    hkl, f = p1job.structure()
    settings = ["convergencemode never", "polish no", "maxcycles 5", "analyzepeaks yes"]
    lines = [("perform workcode" if l == "perform cf" else l)
             for l in p1job.job("workcode", settings, hkl, f)]
    status, screen = p1job.run(exe, work, lines, timeout=60)
    log = open(os.path.join(work, "job.qxlog")).read()
    ok = status == 0 and "Connectivity of the starting map:" in screen
    ok = ok and "Total number of peaks in the map:" in log and "Histogram of peaks:" in log
    print("ok" if ok else screen[-2000:])
    shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
