"""Reads unit cells "a b c alpha beta gamma", one a line, and writes for each
the volume and the reciprocal cell as gemmi computes them: V, a*, b*, c*,
alpha*, beta*, gamma*. Used to cross-check the solver's metric."""
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

for line in sys.stdin:
    p = [float(v) for v in line.split()]
    if len(p) != 6:
        continue
    cell = gemmi.UnitCell(*p)
    r = cell.reciprocal()
    print(f"{cell.volume:.6f} {r.a:.8f} {r.b:.8f} {r.c:.8f} {r.alpha:.5f} {r.beta:.5f} {r.gamma:.5f}")
