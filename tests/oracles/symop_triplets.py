"""Writes, for each coordinate triplet given after the output file's name,
the rotation matrix row by row and the translation as gemmi parses them:
nine integers, then three reals, one line a triplet. Used to cross-check
the solver's operation parser. Exits with 77 when gemmi is missing."""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

with open(sys.argv[1], "w") as out:
    for triplet in sys.argv[2:]:
        op = gemmi.Op(triplet)
        rot = [v // gemmi.Op.DEN for row in op.rot for v in row]
        tran = [v / gemmi.Op.DEN for v in op.tran]
        print(" ".join(str(v) for v in rot), " ".join(f"{v:.6f}" for v in tran), file=out)
