"""End-to-end solution of a small structure in a space group, delivered at
an origin of that group.

Builds a structure of light atoms in the space group of a Hall symbol (the
operations from gemmi), computes its amplitudes, writes a job with the
group and default symmetry settings, runs quenlorix on it and correlates
the map it writes with the true density: over every grid shift (and the
inverted map), and at the origins the group allows (all eight half-cell
shifts for the groups used here).

usage: solve_at_origin.py QUENLORIX WORKDIR HALL CELL MINCC [SEARCH]
CELL is six numbers joined by commas; SEARCH, when given, is the value of
keyword searchsymmetry (else the default). Prints "cc <at an allowed origin>
<anywhere>" and exits 0 when the first is at least MINCC and within 0.02 of
the second, else 1.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quenlorix_job import run_job  # noqa: E402
from solve_p1 import (formfactor, half_sphere, orthogonalisation, random_structure, read_ccp4,  # noqa: E402
                      true_density)

try:
    import gemmi
except ImportError:
    sys.exit(77)

DMIN = 0.9
BISO = 2.0
ELEMENTS = ["C", "C", "N", "O"]


def structure(hall, cell, rng=None):
    """The test structure in the group of the Hall symbol: its operations
    (gemmi's), the orthogonalisation matrix and the independent atoms, drawn
    from the fixed seed unless a generator is given."""
    ops = list(gemmi.symops_from_hall(hall))
    orth = orthogonalisation(cell)
    rng = np.random.default_rng(20261212) if rng is None else rng
    return ops, orth, random_structure(rng, orth, len(ELEMENTS), ops)


def reflections(orth, atoms, ops):
    hkl, s2 = half_sphere(orth, DMIN)
    f = np.zeros(len(hkl), dtype=complex)
    for el, x in zip(ELEMENTS, atoms):
        for op in ops:
            y = np.array(op.apply_to_xyz(list(x)))
            f += formfactor(el, s2) * np.exp(-BISO * s2) * np.exp(2j * np.pi * (hkl @ y))
    return hkl, f


def correlations(rho, ref, shifts, inverse=True):
    """Normalised cross-correlation of the map (and, with inverse, of its
    inverse) with the true density: the best over every grid shift, and the
    best over the given fractional shifts (interpolated by their Fourier
    series, so they need not be grid points)."""
    a = ref - ref.mean()
    freq = np.meshgrid(*(np.fft.fftfreq(n) * n for n in rho.shape), indexing="ij")
    anywhere, atshifts = -2.0, -2.0
    for inverted in (False, True) if inverse else (False,):
        b = rho if not inverted else np.roll(rho[::-1, ::-1, ::-1], 1, axis=(0, 1, 2))
        b = b - b.mean()
        cross = np.fft.fftn(a) * np.conj(np.fft.fftn(b)) / a.size
        norm = math.sqrt(np.sum(a * a) * np.sum(b * b))
        anywhere = max(anywhere, float(np.real(np.fft.ifftn(cross)).max() * a.size / norm))
        for s in shifts:
            phase = np.exp(2j * np.pi * sum(f * x for f, x in zip(freq, s)))
            atshifts = max(atshifts, float(np.real(np.sum(cross * phase)) / norm))
    return atshifts, anywhere


def main(argv):
    exe, work, hall, cell, mincc = argv[1:6]
    search = argv[6:7]
    exe = os.path.abspath(exe)
    cell = tuple(float(v) for v in cell.split(","))
    os.makedirs(work, exist_ok=True)
    ops, orth, atoms = structure(hall, cell)
    hkl, f = reflections(orth, atoms, ops)
    header = [
        'title "test structure at its origin"',
        "perform cf",
        "outputfile solved.ccp4",
        "cell " + " ".join(str(x) for x in cell),
        "symmetry hall: " + hall,
        "randomseed 7",
        "maxcycles 400",
    ] + ["searchsymmetry " + w for w in search]
    if not run_job(exe, work, header, hkl, f):
        return 1
    rho = read_ccp4(os.path.join(work, "solved.ccp4"))
    ref = true_density(hkl, f, rho.shape)
    halves = [(i / 2, j / 2, k / 2) for i in (0, 1) for j in (0, 1) for k in (0, 1)]
    allowed, anywhere = correlations(rho, ref, halves)
    print("cc %.3f %.3f" % (allowed, anywhere))
    return 0 if allowed >= float(mincc) and allowed >= anywhere - 0.02 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
