#!/usr/bin/python3
"""Order and centrosymmetry of space groups by gemmi, the oracle of the
completed group.

stdin: one Hall symbol a line. stdout: for each, the number of operations
of the group with its centering (gemmi's sym_ops times cen_ops) and 1 when
the group is centrosymmetric, else 0.
"""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

for line in sys.stdin:
    hall = line.strip()
    if not hall:
        continue
    ops = gemmi.symops_from_hall(hall)
    print(len(ops.sym_ops) * len(ops.cen_ops), int(ops.is_centrosymmetric()))
