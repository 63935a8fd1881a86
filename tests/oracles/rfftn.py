#!/usr/bin/python3
"""Unscaled forward FFT of a density grid by numpy, the oracle of the
solver's forward transform.

usage: rfftn.py density.f32 result.f64 n1 n2 ... nk

The density is little-endian float32 with the first axis fastest; the
result is the half-complex transform (first axis halved) as float64 pairs
of real and imaginary parts, first axis fastest.
"""
import sys

import numpy as np

infile, outfile = sys.argv[1], sys.argv[2]
n = [int(v) for v in sys.argv[3:]]
rho = np.fromfile(infile, dtype="<f4").astype(np.float64)
# numpy's last axis is the fastest: the division goes in reversed, and the
# axis halved by rfftn is then our first axis.
rho = rho.reshape(list(reversed(n)))
sf = np.fft.rfftn(rho)
out = np.empty(sf.size * 2, dtype="<f8")
out[0::2] = sf.real.ravel()
out[1::2] = sf.imag.ravel()
out.tofile(outfile)
