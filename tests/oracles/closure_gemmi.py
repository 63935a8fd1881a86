"""Space-group operations from gemmi, for the closure test.

For each Hall symbol prints the generators that the symbol names (without
the identity), the centering vectors and the full list of operations modulo
centering, one record a line:
  G <hall symbol>
  C tx ty tz
  g r11 r12 r13 r21 ... r33 tx ty tz      (rotation by rows)
  O r11 ... r33 tx ty tz
"""
import gemmi

HALL = [
    "P 4 -1",         # P4/m: the 4-fold and the inversion
    "-P 2ybc",        # P21/c
    "C 2y",           # C2
    "P 4nw 2abw",     # P43212
    "P 61 2 (0 0 -1)",  # P6122
    "R 3 2\"",        # R32, hexagonal axes
    "-I 4bd 2",       # I41/amd, origin choice 2
    "-F 4 2 3",       # Fm-3m
    "F 4d 2 3 -1d",   # Fd-3m, origin choice 1
    "-P 3",           # P-3
]


def fmt(op):
    d = gemmi.Op.DEN
    rot = [op.rot[i][j] // d for i in range(3) for j in range(3)]
    tran = [op.tran[i] / d for i in range(3)]
    return " ".join(str(v) for v in rot) + " " + " ".join(repr(t) for t in tran)


for hall in HALL:
    print("G", hall)
    gens = gemmi.generators_from_hall(hall)
    ops = gemmi.symops_from_hall(hall)
    for c in ops.cen_ops:
        print("C", " ".join(repr(v / gemmi.Op.DEN) for v in c))
    for op in gens.sym_ops[1:]:
        print("g", fmt(op))
    for op in ops.sym_ops:
        print("O", fmt(op))
