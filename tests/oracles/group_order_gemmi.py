#!/usr/bin/python3
"""Order and centrosymmetry of space groups by gemmi, the oracle of the
completed group.

usage: group_order_gemmi.py input output
input: one Hall symbol a line. output: for each, the number of operations
of the group with its centering (gemmi's sym_ops times cen_ops) and 1 when
the group is centrosymmetric, else 0.
"""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

with open(sys.argv[1]) as f, open(sys.argv[2], "w") as out:
    for line in f:
        hall = line.strip()
        if not hall:
            continue
        ops = gemmi.symops_from_hall(hall)
        out.write(f"{len(ops.sym_ops) * len(ops.cen_ops)} {int(ops.is_centrosymmetric())}\n")
