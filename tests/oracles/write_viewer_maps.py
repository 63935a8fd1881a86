"""Writes the map, atom and cavity fixtures of the viewer's reader tests
into tests/data/viewer/maps, with the values they must give in expected.txt.

Fractional coordinates and Cartesian positions come from gemmi's UnitCell
(a along x, b in the x-y plane), so the readers' cell arithmetic is checked
against an independent implementation.

Run: /usr/bin/python3 tests/oracles/write_viewer_maps.py
"""
import math
import os
import struct

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "viewer", "maps")
NX, NY, NZ = 4, 3, 5


def value(i, j, k):
    """The values shared by the .fou, XD and GSAS text grids."""
    return 100 * i + 10 * j + k + 0.5


def write(name, text, newline="\n"):
    with open(os.path.join(OUT, name), "w", newline=newline) as f:
        f.write(text)


def fou(name, matrix, cell, atoms, lines_per_atom):
    out = ["Fourier map", "second title"]
    out += ["%.7f" % m for m in matrix]
    out += ["0.0", "0.0", "0.0", "cell"]
    out += ["%.4f" % x for x in cell[:3]]
    out += ["%.10f" % math.radians(x) for x in cell[3:]]
    out += ["axes"]
    for origin, step in ((-1.0, 0.5), (-2.0, 0.25), (0.0, 0.75)):
        out += [str(origin), str(step), "9.0", "0.1"]
    out += ["sizes", str(NX), str(NY), str(NZ)]
    for k in range(NZ):
        out += ["section %d" % (k + 1), "x y"]
        for i in range(NX):
            for j in range(NY):
                out.append("  %.4f" % value(i, j, k))
    out += ["atoms", str(len(atoms))]
    if atoms:
        out.append(str(lines_per_atom))
        for label, x, y, z in atoms:
            record = [label, "6", "1.0", "skip", "%.6f" % x, "%.6f" % y, "%.6f" % z]
            record += ["0.0"] * 7
            record += ["extra"] * (lines_per_atom - 14)
            out += record
    write(name, "\n".join(out) + "\n")


def gsas_grid(name, cell):
    out = ["GSAS grid title", "%.4f %.4f %.4f %.4f %.4f %.4f" % cell, "%d %d %d" % (NX, NY, NZ)]
    values = ["%.4f" % value(i, j, k) for i in range(NX) for j in range(NY) for k in range(NZ)]
    # Split over lines in uneven pieces, CR LF line ends.
    row, width = [], 1
    for v in values:
        row.append(v)
        if len(row) == width:
            out.append("   ".join(row))
            row, width = [], width % 7 + 1
    if row:
        out.append(" ".join(row))
    write(name, "\r\n".join(out) + "\r\n", newline="")


def xd_grid(name, flat):
    nz = 1 if flat else NZ
    out = ["2DGRDFIL  0" if flat else "3DGRDFIL  0", "title", "! Gridpoints, Origin, Physical Dimensions",
           "%d\t%d\t%d" % (NX, NY, nz), "-1.0 -2.0 -3.0", "1.0 2.0 5.0", "! comment", "! Objects", "2",
           "C1 0.1 0.2 0.3 ATOM", "O12 -0.5 0.25 1.5 ATOM", "! Connections", "! Values"]
    values = ["%.4f" % value(i, j, k) for k in range(nz) for j in range(NY) for i in range(NX)]
    for start in range(0, len(values), 6):
        out.append(" ".join(values[start:start + 6]))
    write(name, "\n".join(out) + "\n")


def linear(f):
    """The field of the GSAS binary maps: linear in fractional coordinates
    (the tests compute it again)."""
    return 1.0 + 2.0 * f[0] - 3.0 * f[1] + 0.5 * f[2]


def to_fractional(hdr, c, r, s):
    fc, fr, fs = (c + hdr["s1"]) / hdr["d1"], (r + hdr["s2"]) / hdr["d2"], (s + hdr["s3"]) / hdr["d3"]
    return {1: (fs, fc, fr), 2: (fr, fs, fc), 3: (fc, fr, fs)}[hdr["msect"]]


def gsas_binary(name, hdr, record, values_per_section):
    data = bytearray(b"T" * 66 + b"U" * 66 + b"ABCD")
    data += b"\0" * (record - len(data))
    words = [hdr[k] for k in ("d1", "d2", "d3", "s1", "s2", "s3", "p1", "p2", "p3", "msect")]
    data += struct.pack("<14i", *words, values_per_section, 0, 0, 0)
    data += b"\0" * (2 * record - len(data))
    section_bytes = 4 * values_per_section + 8
    records = section_bytes // record + 1 if section_bytes > record else 1
    for s in range(hdr["p3"]):
        values = [0.0] * values_per_section
        for r in range(hdr["p2"]):
            for c in range(hdr["p1"]):
                values[c + hdr["p1"] * r] = linear(to_fractional(hdr, c, r, s))
        block = struct.pack("<%df" % values_per_section, *values) + struct.pack("<2f", 7.0, 8.0)
        block += b"\0" * (records * record - len(block))
        data += block
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))


def exp_record(text):
    return text.ljust(80)[:80]


def experiment(cell, atoms, extra_phase_atoms=None):
    recs = ["     VERSION 1", "CRS1    PNAM  phaseone", "CRS1  SG SYM  P 1", "CRS1   NATOM  %d" % len(atoms),
            "CRS1  ABC   %10.4f%10.4f%10.4f" % cell[:3] + " N",
            "CRS1  ANGLES%10.4f%10.4f%10.4f" % cell[3:]]
    for n, (element, x, y, z) in enumerate(atoms, 1):
        recs.append("CRS1  AT%3dA  %-2s      %10.6f%10.6f%10.6f%10.6f" % (n, element, x, y, z, 1.0))
        recs.append("CRS1  AT%3dB   0.025 I" % n)
    recs.append("CRS1  CELVOL")
    if extra_phase_atoms is not None:
        recs += ["CRS2    PNAM  phasetwo", "CRS2   NATOM  %d" % extra_phase_atoms]
    return [exp_record(r) for r in recs]


def main():
    os.makedirs(OUT, exist_ok=True)
    expected = []

    # .fou with its own (oblique) matrix: atoms fractional as written.
    oblique = gemmi.UnitCell(6.0, 7.0, 8.0, 80.0, 95.0, 105.0)
    m = oblique.orth.mat.tolist()
    fou("oblique.fou", [m[r][c] for r in range(3) for c in range(3)], (6.0, 7.0, 8.0, 80.0, 95.0, 105.0),
        [("C1", 0.1, 0.2, 0.3), ("N2", 0.5, -0.25, 0.75)], 20)
    # .fou with the identity: atoms Cartesian, cell gives the orthogonalisation.
    cell = gemmi.UnitCell(10.0, 12.0, 14.0, 90.0, 100.0, 90.0)
    cart = [("O1", 2.0, 3.0, 4.0), ("H1", -1.0, 5.5, 9.0)]
    fou("cartesian.fou", [1, 0, 0, 0, 1, 0, 0, 0, 1], (10.0, 12.0, 14.0, 90.0, 100.0, 90.0), cart, 14)
    for label, x, y, z in cart:
        f = cell.fractionalize(gemmi.Position(x, y, z))
        expected.append("cartesian.fou %s %.7f %.7f %.7f" % (label, f.x, f.y, f.z))

    gsas_grid("cellgrid.grd", (10.0, 12.0, 14.0, 90.0, 100.0, 90.0))
    xd_grid("xd3d.grd", False)
    xd_grid("xd2d.grd", True)

    # GSAS binary maps of a linear field: padded record 1 (L = 160, two
    # records per section, msect 2) and no padding (L = 136, 4 values + 8 =
    # 2 L, three records per section, msect 3).
    gcell = (5.0, 6.0, 7.0, 90.0, 100.0, 90.0)
    atoms = [("C", 0.1, 0.2, 0.3), ("O", 0.4, 0.5, 0.6), ("N", 0.7, 0.8, 0.9)]
    maps = [("linear.fob", "linear.EXP", dict(d1=10, d2=12, d3=14, s1=-1, s2=0, s3=2, p1=8, p2=9, p3=6, msect=2),
             160, 72, ""),
            ("padless.del", "padless.exp", dict(d1=8, d2=10, d3=12, s1=0, s2=1, s3=0, p1=6, p2=11, p3=5, msect=3),
             136, 66, "\r\n")]
    gemmi_cell = gemmi.UnitCell(*gcell)
    for name, exp, hdr, record, nvalues, separator in maps:
        gsas_binary(name, hdr, record, nvalues)
        with open(os.path.join(OUT, exp), "w", newline="") as f:
            f.write("".join(r + separator for r in experiment(gcell, atoms)))
    m = gemmi_cell.orth.mat.tolist()
    expected.append("gsas matrix " + " ".join("%.7f" % m[r][c] for r in range(3) for c in range(3)))
    with open(os.path.join(OUT, "twophase.exp"), "w", newline="") as f:
        f.write("\n".join(experiment(gcell, atoms, 1001)) + "\n")

    write("atoms.m40", "3 0 0 0\n0 0.0 0.0 0.0\nheader end\nskip1\nskip2\nskip3\n"
                       "C1 1 1 1.0 0.100000 0.200000 0.300000\n second\n"
                       "Cl2 2 0 1.0 0.400000 -0.500000 0.600000\n second\n"
                       "O3 3 0 0.5 0.700000 0.800000 0.900000\n second\n")
    write("cavities.txt", "0.1\t0.2 0.3 1.5 1 void1\n0.5\t0.5 0.5 2.0 0 void2\n")
    write("expected.txt", "\n".join(expected) + "\n")


if __name__ == "__main__":
    main()
