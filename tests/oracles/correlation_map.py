#!/usr/bin/python3
"""Correlation maps by numpy, the oracle of the solver's correlation maps.

usage: correlation_map.py input output
input: first line "patterson" (coefficients |F|^2) or "square" (F^2, the
correlation with the inverted image), second line the division n1 n2 n3,
then one reflection a line: h k l A B (the stored value A + iB; its Friedel
mate is completed as the conjugate). output: the map, one value a line,
first axis fastest, the inverse transform divided by the number of voxels.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

with open(sys.argv[1]) as f:
    lines = f.read().split("\n")
mode = lines[0].strip()
n = [int(v) for v in lines[1].split()]
coef = np.zeros(n, dtype=np.complex128)
for line in lines[2:]:
    w = line.split()
    if not w:
        continue
    h = [int(v) for v in w[:3]]
    s = complex(float(w[3]), float(w[4]))
    c = abs(s) ** 2 if mode == "patterson" else s * s
    coef[tuple(hi % ni for hi, ni in zip(h, n))] = c
    coef[tuple(-hi % ni for hi, ni in zip(h, n))] = np.conj(c)
# Map value at x: sum over h of c(h) exp(+2 pi i h.x) / N, numpy's ifftn.
rho = np.fft.ifftn(coef).real
with open(sys.argv[2], "w") as out:
    # Our first axis is the fastest: numpy's order with reversed axes.
    for v in rho.transpose().ravel():
        out.write(f"{v!r}\n")
