"""Structure factors of the atoms of a small-structure CIF, by gemmi.

Usage: small_structure_sf_gemmi.py FILE.cif OUTPUT
Writes one line per reflection h k l with |h|,|k|,|l| <= 3 (and a few of
higher order): h k l Re(F) Im(F), F = sum f T exp(+2 pi i h.x) over all
atoms of the cell. Exit status 77 when gemmi is missing.
"""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

small = gemmi.read_small_structure(sys.argv[1])
calc = gemmi.StructureFactorCalculatorX(small.cell)
hkls = [(h, k, l) for h in range(-3, 4) for k in range(-3, 4) for l in range(-3, 4)]
hkls += [(5, 2, 7), (-4, 6, 3), (7, 1, -9), (2, -8, 5)]
with open(sys.argv[2], "w") as out:
    for h in hkls:
        f = calc.calculate_sf_from_small_structure(small, list(h))
        out.write("%d %d %d %.9g %.9g\n" % (h[0], h[1], h[2], f.real, f.imag))
