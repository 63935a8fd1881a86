#!/usr/bin/python3
"""Brute-force bonds and bond angles of a small molecule, the oracle of the
viewer's restraint lists.

usage: bonds_and_angles.py <fixture>
The fixture holds element lines "element <symbol> <covalent radius>
<tolerance>" and atom lines "atom <label> <x> <y> <z>" (Cartesian). The
element of an atom is the lower-cased letters of its label. Prints, in the
order the lists are built:
  DRAW <label of the later atom> <label of the earlier atom>   (drawing bonds;
       an atom pairs with itself too)
  BOND <label of the later atom> <label of the earlier atom> <length>
  ANGLE <outer> <middle> <outer> <angle in degrees>
"""
import sys

import numpy as np

elements, atoms = {}, []
for line in open(sys.argv[1]):
    f = line.split()
    if f and f[0] == "element":
        elements[f[1].lower()] = (float(f[2]), float(f[3]))
    elif f and f[0] == "atom":
        key = "".join(c for c in f[1].lower() if "a" <= c <= "z")
        radius, tolerance = elements.get(key, (0.01, 0.01))
        atoms.append((f[1], np.array([float(v) for v in f[2:5]], dtype=np.float32),
                      radius, tolerance))


def bonded(p, q):
    d = np.float32(np.linalg.norm(p[1] - q[1]))
    return abs(d - (p[2] + q[2])) < p[3] + q[3]


def angle(a, b, c):
    u, v = a[1] - b[1], c[1] - b[1]
    cosine = np.clip(np.dot(u, v) / (np.linalg.norm(u) * np.linalg.norm(v)), -1, 1)
    return np.degrees(np.arccos(cosine))


n = len(atoms)
for i in range(n):
    for j in range(i, n):
        if bonded(atoms[i], atoms[j]):
            print(f"DRAW {atoms[j][0]} {atoms[i][0]}")

seen = []
for i in range(n):
    for b in range(i):
        if not bonded(atoms[b], atoms[i]):
            continue
        print(f"BOND {atoms[i][0]} {atoms[b][0]} {np.linalg.norm(atoms[i][1] - atoms[b][1]):.5f}")
        for h in range(n):
            if h in (b, i):
                continue
            for middle, last in ((b, i), (i, b)):
                if not bonded(atoms[h], atoms[middle]):
                    continue
                key = (atoms[middle][0], frozenset((atoms[h][0], atoms[last][0])))
                if key in seen:
                    continue
                seen.append(key)
                print(f"ANGLE {atoms[h][0]} {atoms[middle][0]} {atoms[last][0]} "
                      f"{angle(atoms[h], atoms[middle], atoms[last]):.4f}")
