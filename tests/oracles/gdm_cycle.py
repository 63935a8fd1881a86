"""One cycle of the generalised dual-space scheme in numpy.

usage: gdm_cycle.py INPUT OUTPUT
INPUT: line 1 "n1 n2 n3"; line 2 "g1 g2 g3 g4 g5 g6 d method fdeltaf
missingmode"; line 3 the start density (first axis fastest); then one line
"h1 h2 h3 code fobs" per reflection of the working list (F(000) excluded).
OUTPUT: the density after one cycle, first axis fastest.
"""
import sys

import numpy as np

EPS = 1e-5


def main(inp, out):
    lines = open(inp).read().split("\n")
    n = [int(x) for x in lines[0].split()]
    w = lines[1].split()
    g1, g2, g3, g4, g5, g6, d = (float(x) for x in w[:7])
    method, fdeltaf, missingmode = w[7], int(w[8]), int(w[9])
    shape = (n[2], n[1], n[0])  # C order: the first axis is the fastest
    rho0 = np.array([float(x) for x in lines[2].split()]).reshape(shape)
    refl = [l.split() for l in lines[3:] if l.strip()]

    def modify(rho, g):
        rho = rho.copy()
        if method == "lde":
            neg = rho < 0
            rho = np.where(neg, 0.0, rho * (1 - np.exp(-0.5 * (rho / d) ** 2)))
            return rho
        weak = rho < d
        rho[weak] *= -g
        return rho

    def independent(h):
        c = [h[i] % n[i] for i in range(3)]
        for i in range(3):
            if c[i] != 0:
                return c[i] <= n[i] // 2
        return True

    def restore(rho, g):
        f = np.fft.rfftn(rho)  # last numpy axis (the first grid axis) halved
        fnew = np.zeros_like(f) if fdeltaf else -g * f
        fnew[0, 0, 0] = 0.0 if method == "lde" else f[0, 0, 0].real
        factor = abs(g) > 0
        for r in refl:
            h = [int(r[0]), int(r[1]), int(r[2])]
            code, fobs = int(r[3]), float(r[4])
            at = (h[2] % n[2], h[1] % n[1], h[0] % n[0])
            v = f[at]
            if code == 0:
                k = fobs / abs(v) if abs(v) > EPS else 0.0
                if factor:
                    k = (g + 1) * k - g
                v = k * v
            elif code == 1:
                v = -1j * v if independent(h) else 1j * v
            elif code == 3:
                v = 0.0 if missingmode == 0 else v
            fnew[at] = v
        return np.fft.irfftn(fnew, s=shape)

    near = lambda x, y: abs(x - y) <= EPS
    rho = rho0.copy()
    if abs(g1) > EPS:
        if not near(g3, -1):
            rho = modify(rho, g3)
        if not near(g4, -1):
            rho = restore(rho, g4)
    if abs(g2) > EPS:
        rho1 = rho
        rho = rho0.copy()
        if not near(g6, -1):
            rho = restore(rho, g6)
        if not near(g5, -1):
            rho = modify(rho, g5)
        if not near(g1 + g2, 1):
            rho = (1 - g1 - g2) * rho0 + g1 * rho1 + g2 * rho
        else:
            rho = g1 * rho1 + g2 * rho
    elif not near(g1, 1):
        rho = (1 - g1) * rho0 + g1 * rho
    with open(out, "w") as o:
        o.write(" ".join("%.9g" % x for x in rho.reshape(-1)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
