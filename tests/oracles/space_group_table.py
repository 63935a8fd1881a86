#!/usr/bin/python3
"""Checks the viewer's table of 530 space-group settings and the operators
it builds from every row against cctbx and gemmi.

usage: space_group_table.py <path of dvz_sgdump>
Exit status 0 when all rows agree; the disagreements are printed otherwise.
"""
import subprocess
import sys

import gemmi
from cctbx import sgtbx


def read_dump(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    rows, problems = [], []
    for line in out.splitlines():
        if line.startswith("LOOKUP-MISMATCH"):
            problems.append("number:code finds another row: " + line)
        elif line.startswith("ROW "):
            _, index, number, code, hall = line.split(" ", 4)
            rows.append({"index": int(index), "number": int(number),
                         "code": "" if code == "-" else code, "hall": hall, "ops": []})
        elif line.startswith("OP "):
            v = [int(x) for x in line.split()[1:]]
            rot = tuple(v[0:3] + v[4:7] + v[8:11])
            tr = tuple(x % 12 for x in (v[3], v[7], v[11]))
            rows[-1]["ops"].append((rot, tr))
    return rows, problems


def cctbx_ops(hall):
    result = set()
    for op in sgtbx.space_group(hall).all_ops():
        rt = op.as_rational()
        rot = tuple(int(x) for x in rt.r.elems)
        tr = tuple(int(x * 12) % 12 for x in rt.t.elems)
        result.add((rot, tr))
    return result


def gemmi_ops(hall):
    result = set()
    for op in gemmi.symops_from_hall(hall):
        rot = tuple(x // gemmi.Op.DEN for row in op.rot for x in row)
        tr = tuple((x * 12 // gemmi.Op.DEN) % 12 for x in op.tran)
        result.add((rot, tr))
    return result


def code_of(symbols):
    ext = symbols.extension()
    return ("" if ext == "\x00" else ext) + symbols.qualifier()


def main():
    rows, problems = read_dump(sys.argv[1])
    reference = list(sgtbx.space_group_symbol_iterator())
    if len(rows) != 530:
        problems.append(f"{len(rows)} rows, not 530")
    gemmi_halls = {}
    for entry in gemmi.spacegroup_table():
        ext = "" if entry.ext == "\x00" else entry.ext
        gemmi_halls.setdefault((entry.number, ext + entry.qualifier), entry.hall)

    for row, ref in zip(rows, reference):
        tag = f"row {row['index']} ({row['number']}:{row['code']})"
        if (row["number"], row["code"]) != (ref.number(), code_of(ref)):
            problems.append(f"{tag}: cctbx has {ref.number()}:{code_of(ref)}")
        if row["hall"].strip() != ref.hall().strip() and \
                sgtbx.space_group(row["hall"]) != sgtbx.space_group(ref.hall()):
            problems.append(f"{tag}: Hall symbol {row['hall']!r}, cctbx {ref.hall()!r}")
        ours = set(row["ops"])
        if len(ours) != len(row["ops"]):
            problems.append(f"{tag}: operators repeat")
        if ours != cctbx_ops(row["hall"]):
            problems.append(f"{tag}: operators differ from cctbx's")
        if ours != gemmi_ops(row["hall"]):
            problems.append(f"{tag}: operators differ from gemmi's")
        key = (row["number"], row["code"])
        if key not in gemmi_halls:
            problems.append(f"{tag}: not in gemmi's table")
        elif ours != gemmi_ops(gemmi_halls[key]):
            problems.append(f"{tag}: gemmi's row of this setting has other operators")

    for p in problems:
        print(p)
    print(f"{len(rows)} rows compared, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
