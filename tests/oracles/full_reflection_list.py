#!/usr/bin/python3
"""Checks a full reflection list of phased structure factors against numpy's
transform of the density it came from.

usage: full_reflection_list.py density.ccp4 list.hkl [complete]

The CCP4 map is read with gemmi; its density times the voxel volume gives
F(h) = sum rho(x) V/N exp(+2 pi i h.x/n) on the absolute scale, the
conjugate of numpy's forward transform.
Each line of the list: k indices (I4), A, B (F14.7), amplitude (F14.4),
phase in degrees (F14.1). Checked: no h appears twice, A and B are F(h),
the amplitude and phase agree with them, and after F(000) the lines come
in pairs h, -h; with "complete", every h with |h_i| <= (n_i - 1)/2 is
there.
"""
import sys

import numpy as np

import gemmi

infile, listfile = sys.argv[1], sys.argv[2]
ccp4 = gemmi.read_ccp4_map(infile)
rho = np.array(ccp4.grid.array, dtype=np.float64)  # indexed [x1, x2, x3]
n = list(rho.shape)
k = len(n)
rho *= ccp4.grid.unit_cell.volume / rho.size
F = np.conj(np.fft.fftn(rho))

rows = []
with open(listfile) as f:
    for line in f:
        line = line.rstrip("\n")
        h = tuple(int(line[4 * i:4 * i + 4]) for i in range(k))
        rest = line[4 * k:]
        a, b, amp, phase = (float(rest[14 * j:14 * j + 14]) for j in range(4))
        rows.append((h, a, b, amp, phase))

fail = []
scale = np.abs(F).max()
seen = set()
for h, a, b, amp, phase in rows:
    if h in seen:
        fail.append("twice: %s" % (h,))
    seen.add(h)
    f = F[tuple(hi % ni for hi, ni in zip(h, n))]
    if abs(f.real - a) > 1e-5 * scale + 1e-6 or abs(f.imag - b) > 1e-5 * scale + 1e-6:
        fail.append("%s: list %g %g, numpy %g %g" % (h, a, b, f.real, f.imag))
    if abs(amp - abs(f)) > 1e-4 + 1e-5 * scale:
        fail.append("%s: amplitude %g, numpy %g" % (h, amp, abs(f)))
    if abs(f) > 1e-3 * scale:
        d = (phase - np.degrees(np.angle(f)) + 180.0) % 360.0 - 180.0
        if abs(d) > 0.06:
            fail.append("%s: phase %g, numpy %g" % (h, phase, np.degrees(np.angle(f))))

complete = len(sys.argv) > 3 and sys.argv[3] == "complete"
want = set()
for idx in np.ndindex(*[2 * ((ni - 1) // 2) + 1 for ni in n]):
    want.add(tuple(i - (ni - 1) // 2 for i, ni in zip(idx, n)))
if complete and seen != want:
    fail.append("missing %s, extra %s" % (sorted(want - seen)[:5], sorted(seen - want)[:5]))
if rows[0][0] != (0,) * k:
    fail.append("first line is not F(000)")
for j in range(1, len(rows) - 1, 2):
    if rows[j + 1][0] != tuple(-x for x in rows[j][0]):
        fail.append("line %d is not the mate of line %d" % (j + 2, j + 1))

for line in fail[:20]:
    print(line)
sys.exit(1 if fail else 0)
