"""Checks the map of a Fourier job, read by gemmi, against cctbx's map of the
same reflections on the same grid (from fourier_map_cctbx.py) and the model's
atoms.

Usage: fourier_job_check.py MAP.ccp4 MAP.txt ATOMS.txt
Prints the largest difference relative to the largest density and the
distance of each of the 16 highest peaks from the nearest atom; exits 0 when
the maps agree within 1e-4 of the largest density and every one of these
peaks lies within 0.5 A of an atom, 1 otherwise, 77 without gemmi or numpy.
"""
import sys

try:
    import gemmi
    import numpy as np
except ImportError:
    sys.exit(77)


def main():
    ccp4 = gemmi.read_ccp4_map(sys.argv[1])
    ccp4.setup(float("nan"))
    grid = ccp4.grid
    ours = np.array(grid, copy=False)  # indexed [x, y, z]
    n = ours.shape
    expected = np.loadtxt(sys.argv[2]).reshape(n[2], n[1], n[0]).transpose(2, 1, 0)
    big = np.abs(expected).max()
    diff = np.abs(ours - expected).max() / big
    print("largest difference / largest density: %.3g" % diff)

    cell = grid.unit_cell
    ops = gemmi.SpaceGroup("P 21 21 21").operations()
    atoms = [gemmi.Fractional(*map(float, line.split())) for line in open(sys.argv[3])]
    images = [gemmi.Fractional(*op.apply_to_xyz([a.x, a.y, a.z])) for a in atoms for op in ops]

    # local maxima over the 26 neighbours, highest first
    neighbours = [np.roll(ours, (i, j, k), axis=(0, 1, 2))
                  for i in (-1, 0, 1) for j in (-1, 0, 1) for k in (-1, 0, 1) if (i, j, k) != (0, 0, 0)]
    peaks = np.argwhere(ours > np.max(neighbours, axis=0))
    peaks = sorted(peaks, key=lambda p: -ours[tuple(p)])[:16]
    worst = 0.0
    for p in peaks:
        x = gemmi.Fractional(p[0] / n[0], p[1] / n[1], p[2] / n[2])
        d = min(cell.orthogonalize(gemmi.Fractional(*[(u - v + 0.5) % 1.0 - 0.5 for u, v in
                                                                 zip((x.x, x.y, x.z), (a.x, a.y, a.z))])).length()
                for a in images)
        worst = max(worst, d)
    print("farthest of the 16 highest peaks from an atom: %.3f A" % worst)
    sys.exit(0 if diff < 1e-4 and worst < 0.5 else 1)


if __name__ == "__main__":
    main()
