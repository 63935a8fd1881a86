"""Reflections of a job without data: every position of the stored half of a
half-complex grid (first axis 0..n1/2) whose indices, centred into
-n/2..n/2-1, stay below n/2 in size on every axis and whose sin(theta)/lambda
lies within the limits and below 5.7.

Input file (first argument): a b c alpha beta gamma / n1 n2 n3 / sthlmin
sthlmax. Output file (second argument): one line per reflection,
"h k l position", in increasing position, position being twice the complex
offset (first axis fastest)."""
import sys

import numpy as np

with open(sys.argv[1]) as f:
    a, b, c, al, be, ga, n1, n2, n3, smin, smax = f.read().split()
a, b, c = float(a), float(b), float(c)
al, be, ga = np.radians([float(al), float(be), float(ga)])
n = [int(n1), int(n2), int(n3)]
smin, smax = float(smin), float(smax)

g = np.array([[a * a, a * b * np.cos(ga), a * c * np.cos(be)],
              [a * b * np.cos(ga), b * b, b * c * np.cos(al)],
              [a * c * np.cos(be), b * c * np.cos(al), c * c]])
gstar = np.linalg.inv(g)

m1 = n[0] // 2 + 1
out = []
for k3 in range(n[2]):
    for k2 in range(n[1]):
        for k1 in range(m1):
            h = []
            for k, ni in zip((k1, k2, k3), n):
                h.append(k - ni if k >= (ni + 1) // 2 else k)
            if any(abs(x) >= ni // 2 for x, ni in zip(h, n)):
                continue
            hv = np.array(h, dtype=float)
            s = np.sqrt(hv @ gstar @ hv) / 2
            if s >= 5.7 or s < smin or s > smax:
                continue
            out.append("%d %d %d %d" % (h[0], h[1], h[2], 2 * (k1 + m1 * (k2 + n[1] * k3))))
with open(sys.argv[2], "w") as f:
    f.write("\n".join(out) + "\n")
