"""Whole job in (3+1)-dimensional superspace: a modulated structure of
light atoms, each displaced along a wave of the modulation q = (0.31, 0, 0),
in the superspace group GROUP, at a random origin. Its amplitudes of main
reflections and first- and second-order satellites are computed here, by
integrating the structure factor of every atomic string over the fourth
coordinate, and solved as a P1 job with "derivesymmetry DERIVE", the
program choosing its own grids and writing the density in every format.

Checked: status 0, the tentative symbol SYMBOL and a fingerprint line in
the log, the XPLOR, m81 and m80 files written (the m80 lines with four
indices), the SHELX file refused with its message. With "use" and a group
other than P1: the full reflection list written at the end agrees with the
true structure factors moved to an origin of the group (the halves along
the axes where the group fixes the origin, any shift along the others,
the structure or its inverse image): amplitude-weighted mean phase error
below MAXERR percent of a half turn; with RESAMPLE the log shows the fine
grid resampled to fit the group, with four divisions.

usage: derive_superspace_job.py QUENLORIX WORKDIR GROUP DERIVE SYMBOL MAXERR [resample]
GROUP is "p1", "p-1" or "p1121" (a twofold screw along c, which turns q
into -q). Prints "error <percent> <reflections>" when the phases are
checked; exits 0 on success, 1 on failure.
"""
import math
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quenlorix_job import read_log, run_job  # noqa: E402
from solve_p1 import formfactor, orthogonalisation, random_structure  # noqa: E402

CELL = (6.0, 7.0, 8.0, 90.0, 90.0, 90.0)
Q = np.array([0.31, 0.0, 0.0])
DMIN = 0.9
BISO = 2.0
MMAX = 2
ELEMENTS = ["C", "C", "C", "C", "C", "N", "N", "O", "O", "O"]
# points on each atomic string; far more than the orders used here need
NT = 64


class Op:
    """A superspace operation (x, x4) -> (R x + t, eps x4) with its
    real-space part R, t and eps = +-1 (q R = eps q); apply_to_xyz as
    gemmi's operations have it, for random_structure."""

    def __init__(self, rot, tran, eps):
        self.rot, self.tran, self.eps = np.array(rot), np.array(tran), eps

    def apply_to_xyz(self, x):
        return list(self.rot @ np.array(x) + self.tran)


IDENTITY = Op(np.eye(3), [0, 0, 0], 1)
GROUPS = {
    "p1": ([IDENTITY], "xyzt"),
    "p-1": ([IDENTITY, Op(-np.eye(3), [0, 0, 0], -1)], ""),
    "p1121": ([IDENTITY, Op(np.diag([-1, -1, 1]), [0, 0, 0.5], -1)], "z"),
}


def strings(ops, rng):
    """The atoms of the cell as (element, average position, displacement
    wave u(t) = a sin 2 pi t + b cos 2 pi t in fractions of the cell edges).
    An operation maps the string of x, u onto that of R x + t with
    u'(t) = R u(eps t), so a' = eps R a and b' = R b."""
    orth = orthogonalisation(CELL)
    elements = ELEMENTS[::len(ops)]
    atoms = random_structure(rng, orth, len(elements), ops)
    out = []
    for el, x in zip(elements, atoms):
        # displacements of up to 0.25 A along each axis
        a = (rng.random(3) - 0.5) * 0.5 / np.array(CELL[:3])
        b = (rng.random(3) - 0.5) * 0.5 / np.array(CELL[:3])
        for op in ops:
            out.append((el, np.array(op.apply_to_xyz(x)), op.eps * op.rot @ a, op.rot @ b))
    return out


def reflections(atoms):
    """The indices (h, k, l, m) of one half of reciprocal superspace out to
    DMIN for the scattering vector h + m q, with |m| <= MMAX, and their
    structure factors: each string, points (x + u(t), t + q.u(t)), gives
    f exp(-B s^2) times the mean over t of exp(2 pi i (h.(x + u) + m t + m q.u))."""
    orth = orthogonalisation(CELL)
    recip = np.linalg.inv(orth).T  # rows: a*, b*, c*
    hmax = [int(math.ceil(np.linalg.norm(orth[:, i]) / DMIN)) + 1 for i in range(3)]
    idx = []
    for m in range(-MMAX, MMAX + 1):
        for h in range(-hmax[0], hmax[0] + 1):
            for k in range(-hmax[1], hmax[1] + 1):
                for l in range(-hmax[2], hmax[2] + 1):
                    v = (h, k, l, m)
                    if v <= tuple(-i for i in v):  # one of each Friedel pair, no F(000)
                        continue
                    if np.linalg.norm(recip.T @ (np.array([h, k, l]) + m * Q)) <= 1.0 / DMIN:
                        idx.append(v)
    idx = np.array(idx)
    s = idx[:, :3] + np.outer(idx[:, 3], Q)
    s2 = np.sum((s @ recip) ** 2, axis=1) / 4.0
    t = np.arange(NT) / NT
    f = np.zeros(len(idx), dtype=complex)
    for el, x, a, b in atoms:
        u = np.outer(np.sin(2 * np.pi * t), a) + np.outer(np.cos(2 * np.pi * t), b)  # [t, axis]
        phase = (idx[:, :3] @ x)[:, None] + s @ u.T + np.outer(idx[:, 3], t)
        f += formfactor(el, s2) * np.exp(-BISO * s2) * np.exp(2j * np.pi * phase).mean(axis=1)
    return idx, f


def read_list(path):
    """The full reflection list "h k l m A B amplitude phase": indices and F = A + iB."""
    idx, f = [], []
    for line in open(path):
        w = line.split()
        if len(w) >= 6:
            idx.append([int(v) for v in w[:4]])
            f.append(complex(float(w[4]), float(w[5])))
    return np.array(idx), np.array(f)


def origin_error(idx, f, true_idx, true_f, shift, free):
    """The smallest amplitude-weighted mean phase difference (percent of a
    half turn) between the list and the true structure factors with the
    origin moved to shift plus a half along each fixed axis and any step of
    1/120 along the free ones, for the structure or its inverse image; and
    the number of reflections compared."""
    table = {}
    for v, x in zip(true_idx, true_f):
        table[tuple(v)] = x
        table[tuple(-v)] = np.conj(x)
    keep = [i for i, v in enumerate(idx) if tuple(v) in table and abs(f[i]) > 1e-3 * np.abs(f).max()]
    h, got = idx[keep], f[keep]
    want = np.array([table[tuple(v)] for v in h]) * np.exp(-2j * np.pi * (h @ np.append(shift, 0.0)))
    steps = [[0.0, 0.5] if axis not in free else np.arange(120) / 120 for axis in "xyzt"]
    best = 100.0
    for image in (want, np.conj(want)):
        for v in np.array(np.meshgrid(*steps, indexing="ij")).reshape(4, -1).T:
            d = np.abs(np.angle(got / (image * np.exp(2j * np.pi * (h @ v))))) / np.pi
            best = min(best, 100.0 * float(np.sum(np.abs(got) * d) / np.sum(np.abs(got))))
    return best, len(h)


def main(argv):
    exe, work, group, derive, symbol, maxerr = argv[1:7]
    resample = argv[7:8] == ["resample"]
    exe = os.path.abspath(exe)
    os.makedirs(work, exist_ok=True)
    ops, free = GROUPS[group]
    rng = np.random.default_rng(20261213)
    atoms = strings(ops, rng)
    # a random origin: the job knows nothing of the group
    shift = rng.random(3)
    idx, f = reflections([(el, x + shift, a, b) for el, x, a, b in atoms])
    lines = [
        'title "modulated"',
        "perform cf",
        "outputfile solved.xplor solved.m81 solved.m80 solved.ins",
        "fullreflections full.hkl",
        "dimension 4",
        "cell " + " ".join(str(x) for x in CELL),
        "qvectors", " ".join(str(x) for x in Q), "endqvectors",
        "symmetry", "x1,x2,x3,x4", "endsymmetry",
        "derivesymmetry " + derive,
        "randomseed 7",
        "maxcycles 400",
    ]
    if not run_job(exe, work, lines, idx, f):
        return 1
    log, ok = read_log(work, ["    Tentative HM symbol: " + symbol + "\n", "    Fingerprint:         ",
                              "Sorry, shelx-like symmetry file is available only for 3D problems."])
    if resample and not re.search(r"Resampling to new voxel spacing:(\s+\d+){4}\s+Total:", log):
        print("the fine grid was not resampled")
        ok = False
    for name in ("solved.xplor", "solved.m81"):
        if not os.path.exists(os.path.join(work, name)):
            print("no density in", name)
            ok = False
    m80 = open(os.path.join(work, "solved.m80")).readline()
    if not re.match(r"( *-?\d+){4} +1 ", m80):
        print("m80 line:", m80)
        ok = False
    if os.path.exists(os.path.join(work, "solved.ins")):
        print("a SHELX file was written in superspace")
        ok = False
    if derive == "use" and group != "p1":
        err, count = origin_error(*read_list(os.path.join(work, "full.hkl")), idx, f, shift, free)
        print("error %.3f %d" % (err, count))
        ok = ok and count > 1000 and err < float(maxerr)
    if not ok:
        print(log[-4000:])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
