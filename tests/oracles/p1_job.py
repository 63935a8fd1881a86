"""Jobs on the small P1 structure of solve_p1.py for the tests of the run:
the structure with its reflections, and the lines of a job with the given
settings and the amplitudes as its reflection block."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solve_p1 as p1  # noqa: E402,F401  (re-exported for the callers)
from quenlorix_job import run  # noqa: E402,F401  (re-exported for the callers)


def structure():
    """The indices and complex structure factors of the P1 structure."""
    return p1.structure()[2:]


def job(title, settings, hkl, f):
    """The lines of a charge-flipping job named after the test: the common
    head, the settings, then the amplitudes."""
    return p1.job("P1 test structure, " + title, settings, hkl, f)
