"""Class table of a density histogram, from numpy's sort.

Usage: histogram_classes_numpy.py INPUT OUTPUT
INPUT holds the density values, one a line. Class boundaries are found from
the top of the sorted values down: a class holds at least 100 values below
its top and ends at the first place where the value has fallen by more than
a two-hundredth of the range, or where it would span more than 2 % of the
places. OUTPUT: the number of classes K, then K + 1 lines "fraction target"
for classes 0 .. K (the lowest boundary found is dropped). Exit 77 without
numpy.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

rho = np.sort(np.loadtxt(sys.argv[1], dtype=np.float32))
n = rho.size
step = np.float32(rho[-1] - rho[0]) / np.float32(200)
span = 0.02 * (n - 1)
places = np.arange(n)
bounds = []
t = n - 1
while t - 100 >= 0:
    m = places[: t - 100 + 1]
    ok = (np.abs(rho[t] - rho[m]) > step) | ((t - m) > span)
    hits = m[ok]
    if hits.size == 0:
        break
    t = int(hits.max())
    bounds.append(t)
k = len(bounds)
rows = [(0.0, rho[0])] + [(b / (n - 1), rho[b]) for b in reversed(bounds[: k - 1])] + [(1.0, rho[-1])]
if k == 0:
    rows = [(0.0, rho[0])]
with open(sys.argv[2], "w") as out:
    out.write("%d\n" % k)
    for f, v in rows:
        out.write("%.9g %.9g\n" % (f, v))
