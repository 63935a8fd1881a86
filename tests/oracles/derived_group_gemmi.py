"""Phase relations of a derived space group, checked with gemmi's own
operations for its Hall symbol. Input (first argument): the Hall symbol on
the first line, then one reflection a line, "h k l A B" with F = A + iB.
For every operation (R, t) of the group F(hR) must equal F(h) exp(-2 pi i
h.t); the output file (second argument) gets the amplitude-weighted mean
phase error in percent of a half turn, and the number of pairs compared.
Exits with 77 when gemmi or numpy is missing."""
import sys

try:
    import gemmi
    import numpy as np
except ImportError:
    sys.exit(77)


def phase_error(hall, lines, floor):
    """The amplitude-weighted mean phase error (percent of a half turn) of
    the reflection lines "h k l A B" under the group of the Hall symbol, and
    the number of pairs compared; reflections weaker than floor are left out."""
    table = {}
    for line in lines:
        w = line.split()
        if len(w) < 5:
            continue
        h = tuple(int(v) for v in w[:3])
        f = complex(float(w[3]), float(w[4]))
        table[h] = f
        table[tuple(-v for v in h)] = f.conjugate()
    err = weight = 0.0
    pairs = 0
    for op in gemmi.symops_from_hall(hall):
        rot = np.array(op.rot) // gemmi.Op.DEN
        tran = np.array(op.tran) / gemmi.Op.DEN
        for h, f in table.items():
            hr = tuple(int(v) for v in np.array(h) @ rot)
            if hr not in table or abs(f) < floor:
                continue
            expect = f * np.exp(-2j * np.pi * np.dot(h, tran))
            got = table[hr]
            d = abs(np.angle(got / expect)) / np.pi if abs(got) > 1e-6 else 1.0
            err += abs(f) * d
            weight += abs(f)
            pairs += 1
    return (100.0 * err / weight if weight > 0 else 100.0), pairs


if __name__ == "__main__":
    lines = open(sys.argv[1]).read().splitlines()
    err, pairs = phase_error(lines[0].strip(), lines[1:], 1e-6)
    with open(sys.argv[2], "w") as out:
        print(f"{err:.4f} {pairs}", file=out)
