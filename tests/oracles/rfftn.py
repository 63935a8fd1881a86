#!/usr/bin/python3
"""Unscaled forward FFT of a density grid by numpy, the oracle of the
solver's forward transform.

stdin: the division n1 .. nk on the first line, then the density values,
first axis fastest. stdout: the half-complex transform (first axis halved),
real and imaginary part of each value on one line, first axis fastest.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

words = sys.stdin.read().split("\n", 1)
n = [int(v) for v in words[0].split()]
rho = np.array(words[1].split(), dtype=np.float64)
# numpy's last axis is the fastest: the division goes in reversed, and the
# axis halved by rfftn is then our first axis.
sf = np.fft.rfftn(rho.reshape(list(reversed(n))))
for v in sf.ravel():
    print(repr(v.real), repr(v.imag))
