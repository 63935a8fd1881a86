"""Merging of equivalent intensities by cctbx, for the averaging test.

Usage: merge_cctbx.py IN OUT
IN:  line 1 the cell (six numbers), line 2 the space-group symbol, then one
     reflection a line: h k l I.
OUT: line 1 the mean redundancy and R(int) in percent, then one merged
     reflection a line: h k l <I> (Friedel mates merged).
"""
import sys

from cctbx import crystal, miller
from cctbx.array_family import flex


def main():
    with open(sys.argv[1]) as f:
        cell = [float(v) for v in f.readline().split()]
        symbol = f.readline().strip()
        indices, data = flex.miller_index(), flex.double()
        for line in f:
            h, k, l, i = line.split()
            indices.append((int(h), int(k), int(l)))
            data.append(float(i))
    symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    array = miller.array(miller.set(symmetry, indices, anomalous_flag=False), data=data)
    merged = array.merge_equivalents()
    redundancy = flex.mean(merged.redundancies().data().as_double())
    with open(sys.argv[2], "w") as out:
        out.write("%.8f %.8f\n" % (redundancy, 100.0 * merged.r_int()))
        for h, i in zip(merged.array().indices(), merged.array().data()):
            out.write("%d %d %d %.8g\n" % (h[0], h[1], h[2], i))


if __name__ == "__main__":
    main()
