"""The connectivity scheme "workcode" in whole runs of the P1 job, with
standard input that is no terminal.

usage: workcode_p1.py QUENLORIX WORKDIR [deltasearch|largegraph]
Without the third argument: the pause after the connectivity of the starting
map must not wait, and the log ends the run with the histogram of the peaks;
exits 0 when the job ends with status 0, shows the connectivity of the
starting map and logs the peak count and histogram.
With "deltasearch": the automatic delta of a workcode run with polishing
settles within a few restarts, near the delta that charge flipping settles
on for the same data, and the polishing leaves a map that still fits the
data; exits 0 when it does.
With "largegraph": a run whose largegraph no region of the grid can reach
ends with its verdict, and a run with the default largegraph, whose regions
grow and bridge, writes the per-cycle lines it always wrote; exits 0 when
both do.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import p1_job as p1job  # noqa: E402

# A search that settles needs a handful of restarts at 7 % steps of delta;
# a runaway search ends only at the program's cap of 100.
MAXRESTARTS = 10


def workcode(lines):
    return [("perform workcode" if l == "perform cf" else l) for l in lines]


def peakreport(exe, work):
    hkl, f = p1job.structure()
    settings = ["convergencemode never", "polish no", "maxcycles 5", "analyzepeaks yes"]
    status, screen = p1job.run(exe, work, workcode(p1job.job("workcode", settings, hkl, f)), timeout=60)
    log = open(os.path.join(work, "job.qxlog")).read()
    ok = status == 0 and "Connectivity of the starting map:" in screen
    ok = ok and "Total number of peaks in the map:" in log and "Histogram of peaks:" in log
    if not ok:
        print(screen[-2000:])
    return ok


def settleddelta(log):
    """The restarts of the delta search and k_ed of the start that met the
    criterion (None when none did)."""
    restarts = len(re.findall(r"Total/flipped ratio = .*(Increasing|Decreasing) delta\.", log))
    if "Criterion for delta fulfilled, continuing iteration." not in log:
        return restarts, None
    ked = re.findall(r"Current delta = +[-0-9.]+ +\(k_ed = +([-0-9.]+)\)", log)
    return restarts, float(ked[-1])


def deltasearch(exe, work):
    hkl, f = p1job.structure()
    settings = ["delta auto", "convergencemode never", "polish yes", "maxcycles 12"]
    status, _ = p1job.run(exe, work, p1job.job("charge flipping", settings, hkl, f))
    cflog = open(os.path.join(work, "job.qxlog")).read()
    os.remove(os.path.join(work, "job.qxlog"))
    try:
        # a search that runs away shows in its count of restarts; the limit
        # only keeps a hung job from stalling the suite
        status2, screen = p1job.run(exe, work, workcode(p1job.job("workcode", settings, hkl, f)), timeout=400)
    except subprocess.TimeoutExpired as late:
        print("the workcode job did not end within %.0f s" % late.timeout)
        return False
    log = open(os.path.join(work, "job.qxlog")).read()
    if status != 0 or status2 != 0:
        print(screen[-2000:])
        return False
    _, cfked = settleddelta(cflog)
    restarts, ked = settleddelta(log)
    # the last line of the polishing cycles; a delta hundreds of times too
    # large wipes the map and leaves an R near 100 %
    final = float(re.findall(r"(?m)^ +\d+  R: *([0-9.]+)", log)[-1])
    print("restarts %d, k_ed %s (charge flipping %s), R after polishing %.1f" % (restarts, ked, cfked, final))
    return (ked is not None and cfked is not None and restarts <= MAXRESTARTS
            and cfked / 1.5 <= ked <= cfked * 1.5 and final < 60.0)


# The per-cycle lines of the default run (largegraph 200) as the connectivity
# step has always given them.
DEFAULTLINES = [
    "   10  R:  4.293  Charge:       5.16   Peaks:  1.00   Score:    ---",
    "   20  R:  4.254  Charge:       3.42   Peaks:  1.84   Score:    ---",
]


def largegraph(exe, work):
    hkl, f = p1job.structure()
    settings = ["delta 1.0", "convergencemode never", "polish no", "maxcycles 20"]
    ok = True
    # the grid has 8640 voxels
    for perform in ["perform workcode 0 100000", "perform workcode"]:
        lines = [(perform if l == "perform cf" else l) for l in p1job.job("workcode", settings, hkl, f)]
        try:
            status, screen = p1job.run(exe, work, lines)
        except subprocess.TimeoutExpired as late:
            print(perform + ": the job did not end within %.0f s" % late.timeout)
            ok = False
            continue
        log = open(os.path.join(work, "job.qxlog")).read()
        good = status == 0 and "Calculation is finished. No convergence was detected after    20 cycles." in log
        if perform == "perform workcode":
            cycles = re.findall(r"(?m)^ +[12]0  R:.*$", log)
            good = good and cycles[:2] == DEFAULTLINES
        print(("ok    " if good else "FAIL  ") + perform)
        if not good:
            print(screen[-2000:])
        ok = ok and good
    return ok


def main(argv):
    exe, work = os.path.abspath(argv[1]), argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    mode = argv[3] if len(argv) > 3 else ""
    ok = deltasearch(exe, work) if mode == "deltasearch" else largegraph(exe, work) if mode == "largegraph" \
        else peakreport(exe, work)
    print("ok" if ok else "failed")
    shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
