"""Checks every row of the settings table against gemmi and cctbx.

Runs the test-only program print_sg_table (under $QX_BINARY_DIR/tests, or the
path given as the first argument) and compares, row by row:
  - the operations and centering vectors built from the Hall symbol with
    gemmi.symops_from_hall, as the full sets of coset representatives;
  - the space-group number with cctbx;
  - each "S" row with cctbx's reference setting of its number (for 15 and
    203, which have two "S" rows, one of the two must match);
  - centrosymmetry and membership of an enantiomorphic pair with cctbx;
  - for every operation: rotation type, axis, screw sense and intrinsic
    translation with cctbx's rotation and translation-part information (our
    intrinsic part may be shortened by the projection of a lattice vector).
Prints each disagreement and the closing count "N passed, N failed" of rows,
which is the verdict (the exit status is 0 whenever the comparison ran, so
that the caller sees the disagreements).
"""
import itertools
import os
import subprocess
import sys
from fractions import Fraction

import gemmi
import numpy as np
from cctbx import sgtbx

DEN = 24


def parse(text):
    rows, row = [], None
    for line in text.splitlines():
        f = line.split("\t")
        if f[0] == "row":
            row = dict(index=int(f[1]), number=int(f[2]), flag=f[3], hm=f[4], hall=f[5],
                       centers=[], ops=[])
            rows.append(row)
        elif f[0] == "center":
            row["centers"].append([float(x) for x in f[1].split()])
        elif f[0] == "op":
            r = [int(x) for x in f[1].split()]
            p = [int(x) for x in f[3].split()]
            row["ops"].append(dict(
                r=np.array(r).reshape(3, 3), t=[float(x) for x in f[2].split()],
                rank=p[0], det=p[1], order=p[2], ordert=p[3], sense=p[4], trace=p[5],
                axiscode=p[6], axis=np.array([int(x) for x in f[4].split()]),
                w=np.array([float(x) for x in f[5].split()]),
                sym1=f[6], sym2=f[7], triplet=f[8].replace(" ", "")))
        elif f[0] == "flags":
            row["centro"], row["enantio"] = int(f[1]), int(f[2])
    return rows


def in24(x, what):
    v = x * DEN
    if abs(v - round(v)) > 1e-3:
        raise ValueError(f"{what} {x} is no multiple of 1/{DEN}")
    return round(v) % DEN


def ourcosets(row):
    out = set()
    for op in row["ops"]:
        for c in row["centers"]:
            t = tuple(in24(op["t"][i] + c[i], "translation") for i in range(3))
            out.add((tuple(op["r"].flatten()), t))
    return out


def gemmicosets(hall):
    g = gemmi.symops_from_hall(hall)
    out = set()
    for op in g.sym_ops:
        for c in g.cen_ops:
            rot = tuple(op.rot[i][j] // gemmi.Op.DEN for i in range(3) for j in range(3))
            t = tuple(((op.tran[i] + c[i]) * DEN // gemmi.Op.DEN) % DEN for i in range(3))
            out.add((rot, t))
    return out, len(g.sym_ops), len(g.cen_ops)


def cctbxcosets(group):
    out = set()
    for op in group.all_ops():
        rot = tuple(op.r().num())
        t = tuple(Fraction(x, op.t().den()) for x in op.t().num())
        t = tuple(int(x * DEN) % DEN for x in t)
        out.add((rot, t))
    return out


def projector(r):
    m, p, k = np.eye(3, dtype=int), np.zeros((3, 3)), 0
    while True:
        m = m @ r
        p += m
        k += 1
        if (m == np.eye(3, dtype=int)).all():
            return p / k


def checkop(row, op, errors):
    where = f"row {row['index']} {row['hm']} op {op['triplet']}"
    t = [Fraction(in24(x, "translation"), DEN) for x in op["t"]]
    mx = sgtbx.rt_mx(sgtbx.rot_mx(tuple(int(x) for x in op["r"].flatten())),
                     sgtbx.tr_vec(tuple(int(x * DEN) for x in t), DEN))
    info = mx.r().info()
    ours = -1 if (op["rank"] == 3 and op["det"] == -1 and op["order"] == 2) else op["det"] * op["order"]
    if ours == -6 and op["trace"] == 0:
        ours = -3
    if ours != info.type():
        errors.append(f"{where}: type {ours}, cctbx {info.type()}")
    if abs(info.type()) != 1:
        ev = np.array(info.ev())
        if not op["axis"].any() or np.cross(ev, op["axis"]).any():
            errors.append(f"{where}: axis {op['axis']}, cctbx {ev}")
    wi = sgtbx.translation_part_info(mx).intrinsic_part()
    wc = np.array(wi.num(), dtype=float) / wi.den()
    # Ours equals cctbx's up to the projection of a lattice vector.
    p = projector(op["r"])
    box = range(-op["order"], op["order"] + 1)
    if not any(np.allclose(op["w"], wc - p @ np.array(l), atol=1e-4)
               for l in itertools.product(box, repeat=3)):
        errors.append(f"{where}: intrinsic translation {op['w']}, cctbx {wc}")
    # The hand is given for screws whose translation has order 3 or more
    # (31, 41, 61, ...; not 42 or 63).
    wf = [Fraction(x).limit_denominator(DEN) for x in op["w"]]
    ordert = next(k for k in range(1, DEN + 1) if all((k * x).denominator == 1 for x in wf))
    if ordert != op["ordert"]:
        errors.append(f"{where}: order of the intrinsic translation {op['ordert']}, not {ordert}")
    if info.type() >= 3 and ordert >= 3:
        hand = info.sense() * int(np.sign(np.dot(info.ev(), op["w"])))
        if op["sense"] != hand:
            errors.append(f"{where}: sense {op['sense']}, cctbx {hand}")
    elif op["sense"] != 0:
        errors.append(f"{where}: sense {op['sense']} without a screw")


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.environ["QX_BINARY_DIR"], "tests", "print_sg_table")
    rows = parse(subprocess.run([program], check=True, capture_output=True, text=True).stdout)
    errors = []
    if len(rows) != 509:
        errors.append(f"{len(rows)} rows")
    standard = {}  # number -> list of (row, matches reference)
    for row in rows:
        where = f"row {row['index']} {row['hm']} ({row['hall']})"
        try:
            ours = ourcosets(row)
        except ValueError as e:
            errors.append(f"{where}: {e}")
            continue
        theirs, nsym, ncen = gemmicosets(row["hall"])
        if ours != theirs or len(row["ops"]) != nsym or len(row["centers"]) != ncen:
            errors.append(f"{where}: operations differ from gemmi "
                          f"({len(row['ops'])}x{len(row['centers'])} vs {nsym}x{ncen})")
        info = sgtbx.space_group_info("Hall: " + row["hall"])
        if row["number"] != 0 and info.type().number() != row["number"]:
            errors.append(f"{where}: number {row['number']}, cctbx {info.type().number()}")
        if row["flag"] == "S":
            ref = cctbxcosets(sgtbx.space_group_info(row["number"]).group())
            standard.setdefault(row["number"], []).append(ref == ours)
        if row["centro"] != int(info.group().is_centric()):
            errors.append(f"{where}: centro {row['centro']}")
        if row["enantio"] != int(info.type().is_enantiomorphic()):
            errors.append(f"{where}: enantiomorphic {row['enantio']}")
        for op in row["ops"]:
            checkop(row, op, errors)
    for number, matches in sorted(standard.items()):
        if (number in (15, 203) and matches.count(True) != 1) or \
           (number not in (15, 203) and matches != [True]):
            errors.append(f"group {number}: standard rows {matches} against the reference setting")
    for e in errors:
        print(e)
    nrows = len(rows)
    bad = len({e.split(":")[0].split(" op ")[0] for e in errors})
    print(f"{nrows - min(bad, nrows)} passed, {min(bad, nrows)} failed")


if __name__ == "__main__":
    main()
