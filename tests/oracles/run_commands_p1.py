"""Commands of the command file, each written before a run starts: the small
P1 job of solve_p1.py runs with the command file in place and the log, the
files and the command file afterwards show the command's effect.

usage: run_commands_p1.py QUENLORIX WORKDIR
Prints one line per command; exits 0 when every command had its effect.
"""
import os
import shutil
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import p1_job as p1job  # noqa: E402
from p1_job import p1  # noqa: E402

SETTINGS = ["delta 1.0", "convergencemode never", "polish no", "maxcycles 3"]
# a run that searches its delta
SEARCH = ["delta auto", "convergencemode never", "polish no", "maxcycles 12"]
# a run with weak reflections, long enough for them to shape the map
WEAK = ["delta 1.0", "convergencemode never", "polish no", "maxcycles 30", "weakratio 0.2"]
# runs of other methods (their perform line takes the place of the head's)
AAR = ["perform aar", "delta 1.0", "convergencemode never", "polish no", "maxcycles 10"]
DM = ["perform dm", "delta 1.0", "convergencemode never", "polish no", "maxcycles 10"]
LDEFRACTION = ["perform lde", "delta 0.3 fraction", "convergencemode never", "polish no", "maxcycles 10"]
WORKCODE = ["perform workcode", "delta 1.0", "convergencemode never", "polish no", "maxcycles 10"]

# command line, text expected in the log, file or check in the work
# folder, settings of the job
CASES = [
    ("delta 0.25", "Changing delta to  0.2500", None, SETTINGS),
    ("perform lde", "Changing method to LDE.", None, SETTINGS),
    # low-density elimination flips no charge: the search ends at the switch
    ("perform lde", "Delta search ended: the method flips no charge; continuing with the current delta.",
     "no restart", SEARCH),
    ("perform dm", "dm is an invalid method. Ignoring the command.", None, SETTINGS),
    ("weakratio 0.1", "Changing weakratio to  0.1000", None, SETTINGS),
    # far above 1: the largest amplitude is the threshold (f8.4 overflows)
    ("weakratio 2.5e6", "Changing weakratio to********", None, SETTINGS),
    # the treatment is off from the first cycle: another map than with it on
    ("weakratio 0", "Changing weakratio to  0.0000", "another map", WEAK),
    ("density current.ccp4", "Writing the current density to file current.ccp4.", "current.ccp4", SETTINGS),
    ("fullreflections full.hkl", "Writing the full reflection list to file full.hkl.", "full.hkl", SETTINGS),
    ("stop", "Calculation was interrupted by user after     1 cycles.", None, SETTINGS),
    # the switch brings the coefficients of charge flipping along
    ("perform cf", "Changing method to charge flipping.", "another map", AAR),
    ("perform cf", "Changing method to charge flipping.", "another map", DM),
    # low-density elimination keeps the delta of its start: the new fraction
    # becomes its delta at once
    ("delta 0.8", "Changing delta to  0.8000", "another map", LDEFRACTION),
    ("delta 0.8", "The connectivity step uses no delta. Ignoring the command.", None, WORKCODE),
]


def joblines(settings, hkl, f):
    """The job of the settings; a perform line among them replaces the
    head's."""
    lines = p1job.job("run-time commands", settings, hkl, f)
    if any(s.startswith("perform") for s in settings):
        lines.remove("perform cf")
    return lines


def main(argv):
    exe, work = os.path.abspath(argv[1]), argv[2]
    hkl, f = p1job.structure()
    ok = True
    for command, expected, written, settings in CASES:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        with open(os.path.join(work, "job.qxcom"), "w") as out:
            out.write(command + "\n")
        lines = joblines(settings, hkl, f)
        status, screen = p1job.run(exe, work, lines)
        log = open(os.path.join(work, "job.qxlog")).read()
        good = status == 0 and expected in log
        good = good and not os.path.exists(os.path.join(work, "job.qxcom"))
        if written == "no restart":
            # delta stays as it was at the switch: no restart reports one
            after = log[log.find("Changing method to LDE."):]
            good = good and "Current delta" not in after and "Total/flipped ratio" not in after
            good = good and "Delta search ended after" not in log
        elif written == "another map":
            steered = p1.read_ccp4(os.path.join(work, "solved.ccp4"))
            os.remove(os.path.join(work, "solved.ccp4"))
            status, screen = p1job.run(exe, work, lines)
            plain = p1.read_ccp4(os.path.join(work, "solved.ccp4"))
            good = good and status == 0 and steered.shape == plain.shape and not np.array_equal(steered, plain)
        elif written == "current.ccp4":
            # the density of the first cycle, on the grid of the final map
            cur = p1.read_ccp4(os.path.join(work, written))
            fin = p1.read_ccp4(os.path.join(work, "solved.ccp4"))
            good = good and cur.shape == fin.shape and np.isfinite(cur).all() and cur.std() > 0
        elif written == "full.hkl":
            first = open(os.path.join(work, written)).readline().split()
            good = good and first[:3] == ["0", "0", "0"]
        print(("ok    " if good else "FAIL  ") + command + " (" + settings[0] + ")")
        if not good:
            print(screen[-2000:])
        ok = ok and good
    shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
