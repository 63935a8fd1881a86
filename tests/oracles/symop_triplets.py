"""Reads coordinate triplets, one a line, and writes for each the rotation
matrix row by row and the translation as gemmi parses them: nine integers,
then three reals. Used to cross-check the solver's operation parser."""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    op = gemmi.Op(line)
    rot = [v // gemmi.Op.DEN for row in op.rot for v in row]
    tran = [v / gemmi.Op.DEN for v in op.tran]
    print(" ".join(str(v) for v in rot), " ".join(f"{v:.6f}" for v in tran))
