#!/usr/bin/env python3
"""gemmi's IT92 form-factor coefficients of elements 1..98, one line each:
z a1 a2 a3 a4 c b1 b2 b3 b4, written to the file named by the argument.
Exit 77 when gemmi is missing."""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

with open(sys.argv[1], "w") as out:
    for z in range(1, 99):
        c = gemmi.Element(z).it92
        out.write("%d %s\n" % (z, " ".join(repr(v) for v in list(c.a) + [c.c] + list(c.b))))
