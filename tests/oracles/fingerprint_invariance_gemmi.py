#!/usr/bin/python3
"""Groups of every row of the settings table, as gemmi builds them from the
row's Hall symbol, disguised: operations shuffled (the identity kept first),
each translation moved by a lattice and a centering translation, the
centering vectors shuffled (the zero vector kept first), and the origin
moved by a random shift v (t -> t - (R - I) v): a real one when row plus
trial is odd, a multiple of 1/48 when it is even (the special positions of
a group derived from a density lie near such fractions).  The fingerprint of each
must be the row's.  Output, for tests/symmetry/test_fingerprint_invariance.cpp:
    group <row> <trial>
    center <c1> <c2> <c3>
    op <R by rows> <t1> <t2> <t3>
Usage: fingerprint_invariance_gemmi.py [TRIALS] (default 1, seed fixed).
"""
import os
import random
import re
import sys

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "..", "solver", "symmetry", "sg_table_data.cpp")
STR = r'"((?:[^"\\]|\\.)*)"'
ROW = re.compile(r"^\s*\{" + r", ".join([STR] * 5) + r", \d+\},")


def hall_symbols():
    rows = []
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            m = ROW.match(line)
            if m:
                rows.append(m.group(4).replace('\\"', '"').replace('\\\\', '\\'))
    if len(rows) != 509:
        sys.exit(f"found {len(rows)} rows in {TABLE}")
    return rows


def main():
    trials = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    rng = random.Random(20261212)
    den = gemmi.Op.DEN
    out = []
    for row, hall in enumerate(hall_symbols(), start=1):
        group = gemmi.symops_from_hall(hall)
        for trial in range(1, trials + 1):
            cens = [[c / den for c in cen] for cen in group.cen_ops]
            rest = cens[1:]
            rng.shuffle(rest)
            cens = cens[:1] + rest
            ops = list(group.sym_ops)
            others = ops[1:]
            rng.shuffle(others)
            ops = ops[:1] + others
            if (row + trial) % 2:
                v = [rng.random() for _ in range(3)]
            else:
                v = [rng.randrange(48) / 48 for _ in range(3)]
            out.append(f"group {row} {trial}")
            for c in cens:
                out.append("center " + " ".join(f"{x:.9f}" for x in c))
            for op in ops:
                rot = [[x // den for x in r] for r in op.rot]
                cen = rng.choice(cens)
                t = []
                for i in range(3):
                    rv = sum(rot[i][j] * v[j] for j in range(3)) - v[i]
                    t.append(op.tran[i] / den + cen[i] + rng.randint(-2, 2) - rv)
                out.append("op " + " ".join(str(x) for r in rot for x in r) + " "
                           + " ".join(f"{x:.9f}" for x in t))
    print("\n".join(out))


if __name__ == "__main__":
    main()
