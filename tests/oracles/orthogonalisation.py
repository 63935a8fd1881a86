#!/usr/bin/python3
"""Prints gemmi's orthogonalisation and fractionalisation matrices (a along
x, b in the x-y plane) for each cell given as six numbers a b c alpha beta
gamma on the command line: one line per cell, 9 + 9 numbers, row-major."""
import sys

import gemmi

args = [float(x) for x in sys.argv[1:]]
for k in range(0, len(args), 6):
    cell = gemmi.UnitCell(*args[k:k + 6])
    orth = cell.orth.mat.tolist()
    frac = cell.frac.mat.tolist()
    print(" ".join(f"{v:.9g}" for row in orth + frac for v in row))
