"""The Patterson function with its origin peaks flattened, by numpy.

Usage: patterson_numpy.py INPUT OUTPUT
INPUT: line 1 the grid n1 n2 n3; line 2 the cell lengths a b c; line 3 the
number of centering vectors, then one vector a line; then lines h k l F of
the reflections with h >= 0 (the mates -h are added here). The Patterson
function is the inverse FFT of |F|^2 on the grid; around each centering
vector a box of int(2 / voxel length) + 1 voxels each way is set to the mean
of the map. OUTPUT: the map, one value a line, first axis fastest.
Exit 77 without numpy.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

lines = open(sys.argv[1]).read().split("\n")
n = [int(v) for v in lines[0].split()]
cell = [float(v) for v in lines[1].split()]
nc = int(lines[2])
centers = [[float(v) for v in lines[3 + i].split()] for i in range(nc)]
grid = np.zeros(n)
for line in lines[3 + nc:]:
    if not line.strip():
        continue
    h, k, l, f = line.split()
    h, k, l, f = int(h), int(k), int(l), float(f)
    grid[h % n[0], k % n[1], l % n[2]] = f * f
    grid[-h % n[0], -k % n[1], -l % n[2]] = f * f
p = np.fft.ifftn(grid).real
mean = p.mean()
w = [int(2.0 / (cell[j] / n[j])) + 1 for j in range(3)]
for c in centers:
    m = [int(np.floor(n[j] * c[j] + 0.5)) for j in range(3)]
    idx = [np.arange(m[j] - w[j], m[j] + w[j] + 1) % n[j] for j in range(3)]
    p[np.ix_(*idx)] = mean
with open(sys.argv[2], "w") as out:
    for v in p.transpose(2, 1, 0).ravel():
        out.write("%.9g\n" % v)
