"""Writes, for each unit cell given after the output file's name as six
numbers "a b c alpha beta gamma", the volume and the reciprocal cell as
gemmi computes them: V, a*, b*, c*, alpha*, beta*, gamma*, one line a cell.
Used to cross-check the solver's metric. Exits with 77 when gemmi is
missing."""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

with open(sys.argv[1], "w") as out:
    for text in sys.argv[2:]:
        cell = gemmi.UnitCell(*[float(v) for v in text.split()])
        r = cell.reciprocal()
        print(f"{cell.volume:.6f} {r.a:.8f} {r.b:.8f} {r.c:.8f} {r.alpha:.5f} {r.beta:.5f} {r.gamma:.5f}",
              file=out)
