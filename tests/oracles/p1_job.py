"""Jobs on the small P1 structure of solve_p1.py for the tests of the run:
the structure with its reflections, and the lines of a job with the given
settings and the amplitudes as its reflection block."""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solve_p1 as p1  # noqa: E402,F401  (re-exported for the callers)


def structure():
    """The indices and complex structure factors of the P1 structure."""
    rng = np.random.default_rng(20261212)
    orth = p1.orthogonalisation(p1.CELL)
    atoms = p1.random_structure(rng, orth, len(p1.ELEMENTS))
    return p1.reflections(orth, atoms)


def job(title, settings, hkl, f):
    """The lines of a charge-flipping job: the common head, the settings,
    then the amplitudes."""
    lines = [
        'title "P1 test structure, %s"' % title,
        "perform cf",
        "outputfile solved.ccp4",
        "cell " + " ".join(str(x) for x in p1.CELL),
        "symmetry", "  x, y, z", "endsymmetry",
        "randomseed 7",
        "searchsymmetry no",
    ] + list(settings) + ["dataformat amplitude", "fbegin"]
    lines += ["%4d%4d%4d %12.4f" % (h, k, l, abs(v)) for (h, k, l), v in zip(hkl, f)]
    lines.append("endf")
    return lines


def run(exe, work, lines, timeout=120):
    """Writes job.inp into work and runs the program there; its status and
    screen output."""
    with open(os.path.join(work, "job.inp"), "w") as out:
        out.write("\n".join(lines) + "\n")
    done = subprocess.run([exe, "job.inp"], cwd=work, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout.decode(errors="replace")
