"""Independent readers and writers of our density maps: gemmi and cctbx.

usage: density_maps.py input output; the input holds the words of the
request, one a line, the output receives the result:
  check-ccp4 FILE n1 n2 n3 a b c alpha beta gamma
      reads a CCP4 map of ours with gemmi and with cctbx and compares cell,
      grid, axis order, the header statistics and every value with the test
      density computed here.
  check-xplor FILE n1 n2 n3 a b c alpha beta gamma
      the same for an XPLOR map, read with cctbx.
  write-ccp4 FILE SPACEGROUP n1 n2 n3 a b c alpha beta gamma
      writes the test density as a CCP4 map with gemmi (SPACEGROUP "none":
      no symmetry block).
  write-xplor FILE n1 n2 n3 a b c alpha beta gamma
      writes the test density as an XPLOR map with cctbx.
Prints "ok" when every comparison holds, otherwise what differs; exits
with 77 when the libraries are missing.
"""
import math
import sys

import numpy as np


def test_density(n):
    """The density of the C++ fixture: value at grid point x of grid n."""
    axes = np.meshgrid(*[np.arange(k) for k in n], indexing="ij")
    v = np.full(tuple(n), 0.1)
    for i, x in enumerate(axes):
        f = x / n[i]
        v = v + np.sin(2 * math.pi * (f + 0.1 * i)) / (i + 1) + 0.05 * (i + 1) * f
    return v.astype(np.float32)


def close(what, got, want, tol=1e-5):
    got = np.asarray(got, dtype=np.float64)
    want = np.asarray(want, dtype=np.float64)
    if got.shape != want.shape:
        print(f"{what}: shape {got.shape} != {want.shape}")
        return False
    dev = float(np.max(np.abs(got - want))) if got.size else 0.0
    if dev > tol:
        print(f"{what}: deviation {dev} > {tol}")
        return False
    return True


def check_ccp4(path, n, cell):
    import gemmi
    import iotbx.ccp4_map

    want = test_density(n)
    ok = True
    m = gemmi.read_ccp4_map(path)
    ok &= close("gemmi cell", m.grid.unit_cell.parameters, cell)
    ok &= close("gemmi grid", [m.grid.nu, m.grid.nv, m.grid.nw], n, 0)
    ok &= close("gemmi axis order", m.axis_positions(), [0, 1, 2], 0)
    ok &= close("gemmi mode", m.header_i32(4), 2, 0)
    ok &= close("gemmi values", m.grid.array, want)
    stats = [float(want.min()), float(want.max()), float(want.astype(np.float64).mean()),
             float(want.astype(np.float64).std())]
    ok &= close("gemmi header statistics",
                [m.header_float(20), m.header_float(21), m.header_float(22), m.header_float(55)], stats)

    r = iotbx.ccp4_map.map_reader(file_name=path)
    ok &= close("cctbx cell", r.unit_cell_parameters, cell)
    ok &= close("cctbx grid", r.unit_cell_grid, n, 0)
    ok &= close("cctbx values", r.map_data().as_numpy_array(), want)
    ok &= close("cctbx header statistics", [r.header_min, r.header_max, r.header_mean, r.header_rms], stats)
    return ok


def check_xplor(path, n, cell):
    import iotbx.xplor.map

    want = test_density(n)
    r = iotbx.xplor.map.reader(file_name=path)
    ok = close("cctbx cell", r.unit_cell.parameters(), cell, 1e-4)
    ok &= close("cctbx grid", [r.gridding.n, r.gridding.first, r.gridding.last],
                [n, [0, 0, 0], [k - 1 for k in n]], 0)
    # The file holds a mantissa of five decimals (0.12345E+01): compare
    # the mantissas.
    def mantissa_error(got, want):
        got = np.asarray(got, dtype=np.float64)
        want = np.asarray(want, dtype=np.float64)
        decade = 10.0 ** (np.floor(np.log10(np.maximum(np.abs(want), 1e-30))) + 1)
        return (got - want) / decade

    data = r.data.as_numpy_array()
    ok &= close("cctbx values (mantissa)", mantissa_error(data, want), np.zeros(want.shape))
    mean = float(want.astype(np.float64).mean())
    sigma = float(want.astype(np.float64).std())
    ok &= close("cctbx statistics line (mantissa)",
                mantissa_error([r.average, r.standard_deviation], [mean, sigma]), [0.0, 0.0])
    return ok


def write_ccp4(path, spacegroup, n, cell):
    import gemmi

    grid = gemmi.FloatGrid(test_density(n))
    grid.unit_cell = gemmi.UnitCell(*cell)
    if spacegroup != "none":
        grid.spacegroup = gemmi.find_spacegroup_by_name(spacegroup)
    m = gemmi.Ccp4Map()
    m.grid = grid
    m.update_ccp4_header(2, True)
    m.write_ccp4_map(path)
    nsymbt = gemmi.read_ccp4_map(path).header_i32(24)
    want_block = spacegroup != "none"
    if (nsymbt > 0) != want_block:
        print(f"gemmi wrote NSYMBT {nsymbt}")
        return False
    return True


def write_xplor(path, n, cell):
    import iotbx.xplor.map
    from cctbx import uctbx
    from scitbx.array_family import flex

    data = flex.double(test_density(n).astype(np.float64))
    gridding = iotbx.xplor.map.gridding(n=n, first=(0, 0, 0), last=[k - 1 for k in n])
    stats = test_density(n).astype(np.float64)
    iotbx.xplor.map.writer(file_name=path, title_lines=["written by cctbx"], unit_cell=uctbx.unit_cell(cell),
                           gridding=gridding, data=data, is_p1_cell=True, average=float(stats.mean()),
                           standard_deviation=float(stats.std()))
    return True


def main(argv):
    try:
        import gemmi  # noqa: F401
        import iotbx.ccp4_map  # noqa: F401
        import iotbx.xplor.map  # noqa: F401
    except ImportError:
        return 77
    mode, path = argv[0], argv[1]
    rest = argv[2:]
    if mode == "write-ccp4":
        spacegroup, rest = rest[0], rest[1:]
    n = [int(x) for x in rest[:3]]
    cell = [float(x) for x in rest[3:9]]
    if mode == "check-ccp4":
        ok = check_ccp4(path, n, cell)
    elif mode == "check-xplor":
        ok = check_xplor(path, n, cell)
    elif mode == "write-ccp4":
        ok = write_ccp4(path, spacegroup, n, cell)
    elif mode == "write-xplor":
        ok = write_xplor(path, n, cell)
    else:
        print("unknown mode", mode)
        ok = False
    if ok:
        print("ok")
    return 0


if __name__ == "__main__":
    with open(sys.argv[1]) as request:
        words = [line.rstrip("\n") for line in request if line.strip()]
    with open(sys.argv[2], "w") as sys.stdout:
        status = main(words)
    sys.exit(status)
