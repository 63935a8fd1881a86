#!/usr/bin/python3
"""Unscaled forward FFT of a density grid by numpy, the oracle of the
solver's forward transform.

usage: rfftn.py input output
input: the division n1 .. nk on the first line, then the density values,
first axis fastest. output: the half-complex transform (first axis halved),
real and imaginary part of each value on one line, first axis fastest.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

with open(sys.argv[1]) as f:
    words = f.read().split("\n", 1)
n = [int(v) for v in words[0].split()]
rho = np.array(words[1].split(), dtype=np.float64)
# numpy's last axis is the fastest: the division goes in reversed, and the
# axis halved by rfftn is then our first axis.
sf = np.fft.rfftn(rho.reshape(list(reversed(n))))
with open(sys.argv[2], "w") as out:
    for v in sf.ravel():
        out.write(f"{v.real!r} {v.imag!r}\n")
