"""Least-squares solutions from numpy, for the test of solvelinear.

Each system is printed as one line: m n, A column by column, b, and the
minimum-norm least-squares solution x (n values):
  S m n a11 a21 ... amn b1 ... bm x1 ... xn
"""
import numpy as np


def rot_minus(r):
    return np.eye(len(r)) - np.array(r, dtype=float)


SYSTEMS = [
    # regular square systems
    (np.array([[4, 1, 0], [1, 3, 1], [0, 1, 2]], float), [1, 2, 3]),
    (np.array([[2, -1, 0, 0], [-1, 2, -1, 0], [0, -1, 2, -1], [0, 0, -1, 2]], float),
     [0.5, -0.25, 1.0, 2.0]),
    # I - R of symmetry operations: fixed points of a twofold screw, a glide,
    # a fourfold rotation with translation, a 3+1 operation
    (rot_minus([[1, 0, 0], [0, -1, 0], [0, 0, -1]]), [0, 0.5, 0]),
    (rot_minus([[1, 0, 0], [0, -1, 0], [0, 0, 1]]), [0.5, 0.25, 0.5]),
    (rot_minus([[0, -1, 0], [1, 0, 0], [0, 0, 1]]), [0.5, 0, 0.25]),
    (rot_minus([[-1, 0, 0, 0], [0, 1, 0, 0], [0, 0, -1, 0], [0, 0, 0, 1]]), [0.5, 0, 0.5, 0.5]),
    # overdetermined, full column rank
    (np.array([[1, 0], [1, 1], [1, 2], [1, 3], [1, 4]], float), [1.1, 2.9, 5.2, 7.1, 8.8]),
    # underdetermined: minimum-norm solution
    (np.array([[1, 2, 3], [0, 1, 1]], float), [6, 2]),
]

for a, b in SYSTEMS:
    m, n = a.shape
    x = np.linalg.lstsq(a, np.array(b, float), rcond=0.01)[0]
    vals = [m, n] + list(a.flatten(order="F")) + list(b) + list(x)
    print("S", " ".join(repr(float(v)) if i > 1 else str(v) for i, v in enumerate(vals)))
