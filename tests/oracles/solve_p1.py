"""End-to-end solution of a small P1 structure.

Builds a structure of light atoms with a fixed seed, computes its amplitudes
with the International Tables form factors, writes a job, runs quenlorix on
it and checks the map it writes against the true density: the best
normalised cross-correlation over all grid shifts (and over the inverted
map), and the distance of every atom from the highest peaks.

usage: solve_p1.py QUENLORIX WORKDIR CYCLES MINCC MAXCC CHECKPEAKS
Prints "cc <value>" and exits 0 when MINCC <= cc <= MAXCC (and, with
CHECKPEAKS 1, every atom lies within 0.5 A of a peak), else 1.
"""
import math
import os
import sys

import numpy as np

from quenlorix_job import amplitudes, run_job

CELL = (6.5, 7.2, 8.1, 90.0, 97.0, 90.0)
DMIN = 0.85
BISO = 2.0
# International Tables (Cromer-Mann) coefficients: a1 b1 a2 b2 a3 b3 a4 b4 c
FORMFACTORS = {
    "C": (2.31000, 20.8439, 1.02000, 10.2075, 1.58860, 0.568700, 0.865000, 51.6512, 0.215600),
    "N": (12.2126, 0.005700, 3.13220, 9.89330, 2.01250, 28.9975, 1.16630, 0.582600, -11.5290),
    "O": (3.04850, 13.2771, 2.28680, 5.70110, 1.54630, 0.323900, 0.867000, 32.9089, 0.250800),
}
ELEMENTS = ["C", "C", "C", "C", "C", "N", "N", "O", "O", "O"]


def orthogonalisation(cell):
    a, b, c, al, be, ga = cell
    al, be, ga = (math.radians(x) for x in (al, be, ga))
    v = math.sqrt(1 - math.cos(al) ** 2 - math.cos(be) ** 2 - math.cos(ga) ** 2
                  + 2 * math.cos(al) * math.cos(be) * math.cos(ga))
    return np.array([
        [a, b * math.cos(ga), c * math.cos(be)],
        [0, b * math.sin(ga), c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)],
        [0, 0, c * v / math.sin(ga)],
    ])


def random_structure(rng, orth, n, ops=None):
    """n independent atoms, each at least 1.3 A from every other atom and,
    given the operations of a group (gemmi's), from every symmetry copy of
    itself and of the others."""
    def copies(x):
        return [np.array(op.apply_to_xyz(list(x))) for op in ops] if ops else [x]

    atoms, placed = [], []
    while len(atoms) < n:
        x = rng.random(3)
        new = copies(x)
        ok = True
        for i, a in enumerate(new):
            for b in new[i + 1:] + placed:
                d = a - b
                d -= np.round(d)
                if np.linalg.norm(orth @ d) < 1.3:
                    ok = False
        if ok:
            atoms.append(x)
            placed += new
    return np.array(atoms)


def formfactor(el, s2):
    a1, b1, a2, b2, a3, b3, a4, b4, c = FORMFACTORS[el]
    return (a1 * np.exp(-b1 * s2) + a2 * np.exp(-b2 * s2) + a3 * np.exp(-b3 * s2)
            + a4 * np.exp(-b4 * s2) + c)


def half_sphere(orth, dmin):
    """The indices of one half of reciprocal space (h > 0, or h = 0 and
    (k, l) > (0, 0)) out to the resolution dmin, and their (sin theta /
    lambda)^2."""
    recip = np.linalg.inv(orth).T  # rows: a*, b*, c*
    hmax = [int(math.ceil(np.linalg.norm(orth[:, i]) / dmin)) for i in range(3)]
    hkl = []
    for h in range(0, hmax[0] + 1):
        for k in range(-hmax[1], hmax[1] + 1):
            for l in range(-hmax[2], hmax[2] + 1):
                if h == 0 and (k, l) <= (0, 0):
                    continue
                if np.linalg.norm(recip.T @ np.array([h, k, l])) <= 1.0 / dmin:
                    hkl.append((h, k, l))
    hkl = np.array(hkl)
    return hkl, np.sum((hkl @ recip) ** 2, axis=1) / 4.0


def reflections(orth, atoms):
    hkl, s2 = half_sphere(orth, DMIN)
    f = np.zeros(len(hkl), dtype=complex)
    for el, x in zip(ELEMENTS, atoms):
        f += formfactor(el, s2) * np.exp(-BISO * s2) * np.exp(2j * np.pi * (hkl @ x))
    return hkl, f


def read_ccp4(path):
    raw = open(path, "rb").read()
    head = np.frombuffer(raw[:1024], dtype="<i4")
    n = head[0:3]
    mapcrs = head[16:19] - 1
    nsymbt = head[23]
    data = np.frombuffer(raw[1024 + nsymbt:], dtype="<f4", count=int(np.prod(n)))
    # file order: columns fastest; axes of columns, rows, sections in mapcrs
    m = data.reshape(n[2], n[1], n[0])  # [section][row][column]
    grid = np.transpose(m, (2, 1, 0))   # [column][row][section]
    order = np.argsort(mapcrs)
    return np.ascontiguousarray(np.transpose(grid, order))  # [x][y][z]


def true_density(hkl, f, shape):
    sf = np.zeros(shape, dtype=complex)
    for (h, k, l), v in zip(hkl, f):
        sf[h % shape[0], k % shape[1], l % shape[2]] = v
        sf[-h % shape[0], -k % shape[1], -l % shape[2]] = np.conj(v)
    # rho(x) = sum F(h) exp(-2 pi i h.x)
    return np.real(np.fft.fftn(sf))


def best_match(rho, ref):
    a = ref - ref.mean()
    best = (-2.0, None, False)
    for inverted in (False, True):
        b = rho if not inverted else np.roll(rho[::-1, ::-1, ::-1], 1, axis=(0, 1, 2))
        b = b - b.mean()
        corr = np.real(np.fft.ifftn(np.fft.fftn(a) * np.conj(np.fft.fftn(b))))
        corr /= math.sqrt(np.sum(a * a) * np.sum(b * b))
        i = np.unravel_index(np.argmax(corr), corr.shape)
        if corr[i] > best[0]:
            best = (float(corr[i]), i, inverted)
    return best


def peaks(rho, count):
    local = np.ones(rho.shape, dtype=bool)
    for dx in (-1, 0, 1):
        for dy in (-1, 0, 1):
            for dz in (-1, 0, 1):
                if dx or dy or dz:
                    local &= rho >= np.roll(rho, (dx, dy, dz), axis=(0, 1, 2))
    idx = np.argwhere(local)
    vals = rho[local]
    order = np.argsort(-vals)[:count]
    return idx[order] / np.array(rho.shape)


def atoms_on_peaks(rho, shift, inverted, atoms, orth):
    """Whether every atom lies within 0.5 A of one of the twice as many
    highest peaks of the map, brought onto the true density by the shift
    (and inversion) of best_match; prints the atoms that do not."""
    b = rho if not inverted else np.roll(rho[::-1, ::-1, ::-1], 1, axis=(0, 1, 2))
    found = peaks(np.roll(b, shift, axis=(0, 1, 2)), 2 * len(atoms))
    ok = True
    for x in atoms:
        d = found - x
        d -= np.round(d)
        dist = np.min(np.linalg.norm(d @ orth.T, axis=1))
        if dist > 0.5:
            print("atom at", x, "is %.2f A from the nearest peak" % dist)
            ok = False
    return ok


def structure():
    """The test structure of the fixed seed: the orthogonalisation matrix,
    the fractional positions, the indices and the complex structure factors."""
    rng = np.random.default_rng(20261212)
    orth = orthogonalisation(CELL)
    atoms = random_structure(rng, orth, len(ELEMENTS))
    hkl, f = reflections(orth, atoms)
    return orth, atoms, hkl, f


def job(title, settings, hkl, f):
    """The lines of a charge-flipping job on the structure: the common head,
    the settings, then the amplitudes."""
    lines = [
        'title "%s"' % title,
        "perform cf",
        "outputfile solved.ccp4",
        "cell " + " ".join(str(x) for x in CELL),
        "symmetry", "  x, y, z", "endsymmetry",
        "randomseed 7",
        "searchsymmetry no",
    ] + list(settings)
    return lines + amplitudes(hkl, f)


def main(argv):
    exe, work, cycles, mincc, maxcc, checkpeaks = argv[1:7]
    exe = os.path.abspath(exe)
    os.makedirs(work, exist_ok=True)
    orth, atoms, hkl, f = structure()
    lines = job("P1 test structure", ["delta auto", "convergencemode never", "polish no", "maxcycles " + cycles],
                hkl, f)
    if not run_job(exe, work, lines):
        return 1
    rho = read_ccp4(os.path.join(work, "solved.ccp4"))
    ref = true_density(hkl, f, rho.shape)
    cc, shift, inverted = best_match(rho, ref)
    print("cc %.3f" % cc)
    ok = float(mincc) <= cc <= float(maxcc)
    if checkpeaks == "1" and ok:
        ok = atoms_on_peaks(rho, shift, inverted, atoms, orth)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
