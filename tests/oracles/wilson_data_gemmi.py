#!/usr/bin/env python3
"""Structure factors of a random P1 structure of light atoms with an overall
displacement parameter B, put on the scale K (F_obs = K * F_abs), by gemmi's
IT92 form factors: the data of a Wilson plot whose scale and B are known.
Usage: wilson_data_gemmi.py OUT K B SEED
Writes the keyword line "composition C24 N6 O6" first,
then lines "h k l F" of every reflection of the cell 9 x 10 x 11 A up to
sin(theta)/lambda 0.6. Exit 77 when gemmi is missing."""
import math
import random
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

out, K, B, seed = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
random.seed(seed)
st = gemmi.SmallStructure()
st.cell = gemmi.UnitCell(9.0, 10.0, 11.0, 90, 90, 90)
st.spacegroup_hm = "P 1"
counts = {"C": 24, "N": 6, "O": 6}
for el, n in counts.items():
    for i in range(n):
        site = gemmi.SmallStructure.Site()
        site.label = "%s%d" % (el, i + 1)
        site.element = gemmi.Element(el)
        site.type_symbol = el
        site.fract = gemmi.Fractional(random.random(), random.random(), random.random())
        site.u_iso = B / (8 * math.pi ** 2)
        site.occ = 1.0
        st.add_site(site)
calc = gemmi.StructureFactorCalculatorX(st.cell)
with open(out, "w") as f:
    f.write("composition %s\n" % " ".join("%s%d" % kv for kv in counts.items()))
    for h in range(-11, 12):
        for k in range(-12, 13):
            for l in range(-14, 15):
                if (h, k, l) == (0, 0, 0):
                    continue
                s = 0.5 / st.cell.calculate_d((h, k, l))
                if s > 0.6:
                    continue
                # one of each Friedel pair
                if (h, k, l) < (0, 0, 0) and (-h, -k, -l) != (h, k, l):
                    continue
                fc = calc.calculate_sf_from_small_structure(st, (h, k, l))
                f.write("%d %d %d %.5f\n" % (h, k, l, K * abs(fc)))
