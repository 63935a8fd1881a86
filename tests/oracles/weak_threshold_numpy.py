#!/usr/bin/env python3
"""The amplitude threshold of weak reflections by numpy: the k-th smallest
of the amplitudes, k = nearest integer of count * ratio (0 gives 0).
Input file: the ratio on the first line, then one amplitude per line.
Output file: the threshold. Exit 77 when numpy is missing."""
import math
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

with open(sys.argv[1]) as f:
    ratio = float(f.readline())
    amp = np.array([float(x) for x in f.read().split()], dtype=np.float32)
k = int(math.floor(len(amp) * np.float32(ratio) + 0.5))
with open(sys.argv[2], "w") as out:
    out.write(repr(float(np.partition(amp, k - 1)[k - 1])) if k > 0 else "0.0")
