"""Jobs on the small P1 structure of solve_p1.py for the tests of the run:
the structure with its reflections, and the lines of a job with the given
settings and the amplitudes as its reflection block."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solve_p1 as p1  # noqa: E402,F401  (re-exported for the callers)
from quenlorix_job import amplitudes, run  # noqa: E402,F401  (run re-exported)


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
    ] + list(settings)
    return lines + amplitudes(hkl, f)

