#!/usr/bin/env python3
"""Epsilon factors by gemmi, the centring left out: the number of the
group's operations without centring vectors that map h onto itself.
Input file: a space-group symbol on the first line, then lines "h k l".
Output file: one epsilon per line. Exit 77 when gemmi is missing."""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

with open(sys.argv[1]) as f:
    ops = gemmi.SpaceGroup(f.readline().strip()).operations()
    hkl = [[int(x) for x in line.split()] for line in f if line.strip()]
with open(sys.argv[2], "w") as out:
    for h in hkl:
        out.write("%d\n" % ops.epsilon_factor_without_centering(h))
