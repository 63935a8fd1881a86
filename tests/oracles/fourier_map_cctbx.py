"""Fourier map of a small P2(1)2(1)2(1) model by cctbx, for the Fourier
synthesis test.

Usage: fourier_map_cctbx.py OUTDIR N1 N2 N3
Writes into OUTDIR:
  atoms.txt        the model's atoms, fractional x y z, one a line;
  reflections.txt  the unique reflections to 1.1 A: h k l |F| phase (degrees);
  map.txt          cctbx's map of these reflections (e/A^3, no F000) on the
                   grid N1 x N2 x N3, first axis fastest.
"""
import sys

from cctbx import crystal, maptbx, miller, xray
from cctbx.array_family import flex


def main():
    out = sys.argv[1]
    n = tuple(int(v) for v in sys.argv[2:5])
    symmetry = crystal.symmetry(unit_cell=(7.1, 9.3, 11.7, 90, 90, 90), space_group_symbol="P 21 21 21")
    sites = [("S1", "S", (0.112, 0.231, 0.071)), ("O1", "O", (0.314, 0.052, 0.413)),
             ("N1", "N", (0.721, 0.643, 0.187)), ("C1", "C", (0.452, 0.377, 0.268))]
    scatterers = flex.xray_scatterer(
        [xray.scatterer(label=l, site=s, u=0.02, scattering_type=t) for l, t, s in sites])
    structure = xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)
    f = structure.structure_factors(d_min=1.1, anomalous_flag=False, algorithm="direct").f_calc()
    gridding = maptbx.crystal_gridding(unit_cell=symmetry.unit_cell(), space_group_info=symmetry.space_group_info(),
                                       pre_determined_n_real=n)
    fmap = f.fft_map(crystal_gridding=gridding)
    fmap.apply_volume_scaling()
    rho = fmap.real_map_unpadded()
    with open(out + "/atoms.txt", "w") as a:
        for _, _, s in sites:
            a.write("%.6f %.6f %.6f\n" % s)
    with open(out + "/reflections.txt", "w") as r:
        for h, v, p in zip(f.indices(), flex.abs(f.data()), f.phases(deg=True).data()):
            r.write("%d %d %d %.7g %.7g\n" % (h[0], h[1], h[2], v, p))
    with open(out + "/map.txt", "w") as m:
        for z in range(n[2]):
            for y in range(n[1]):
                for x in range(n[0]):
                    m.write("%.8g\n" % rho[(x, y, z)])


if __name__ == "__main__":
    main()
