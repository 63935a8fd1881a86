"""A job of mode "symmetry" on a CIF model, without reflections: the list of
reflections comes from the grid, and the full reflection list written at
the end holds the model's structure factors.

Writes a CIF of a few atoms in the group of a Hall symbol (every operation,
centering included, from gemmi), runs the job with "fullreflections", and
compares each amplitude of the list with gemmi's structure factor of the
same CIF: within 0.5 % of the amplitude (and 1e-4 of F(000) for the weak
ones). Also checks that the list holds reflections of every axis, so that
it is not empty by accident.

usage: model_without_data.py QUENLORIX WORKDIR HALL CELL
CELL is six numbers joined by commas.
Exits 0 when every check passes, 1 otherwise, 77 without gemmi.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from quenlorix_job import run_job  # noqa: E402

try:
    import gemmi
except ImportError:
    sys.exit(77)

# general positions, away from the special ones of the groups tried
ATOMS = [("C1", "C", (0.1312, 0.2471, 0.0893), 0.015),
         ("O1", "O", (0.3821, 0.1190, 0.2735), 0.022),
         ("N1", "N", (0.2207, 0.4163, 0.4118), 0.018),
         ("S1", "S", (0.0614, 0.3342, 0.3127), 0.012)]


def write_cif(path, hall, cell):
    lines = ["data_model"]
    for name, value in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"),
                           cell):
        lines.append("_cell_%s %s" % (name, value))
    # gemmi takes the group from its symbol, the program from the job
    ops = gemmi.symops_from_hall(hall)
    lines.append("_symmetry_space_group_name_H-M '%s'" % gemmi.find_spacegroup_by_ops(ops).xhm())
    lines += ["loop_", "_space_group_symop_operation_xyz"]
    lines += [op.triplet() for op in ops]
    lines += ["", "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
              "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
              "_atom_site_adp_type", "_atom_site_occupancy"]
    lines += ["%s %s %.4f %.4f %.4f %.4f Uiso 1" % (label, el, x[0], x[1], x[2], u) for label, el, x, u in ATOMS]
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def main(argv):
    exe, work, hall, cell = argv[1:5]
    exe = os.path.abspath(exe)
    cell = cell.split(",")
    os.makedirs(work, exist_ok=True)
    write_cif(os.path.join(work, "model.cif"), hall, cell)
    lines = ['title "model without data"', "perform symmetry", "cell " + " ".join(cell),
             "symmetry hall: " + hall, "modelfile model.cif", "outputfile model.xplor",
             "fullreflections full.hkl"]
    if not run_job(exe, work, lines):
        return 1

    small = gemmi.read_small_structure(os.path.join(work, "model.cif"))
    calc = gemmi.StructureFactorCalculatorX(small.cell)
    f000 = abs(calc.calculate_sf_from_small_structure(small, [0, 0, 0]))
    worst = 0.0
    reached = [0, 0, 0]
    n = 0
    ok = True
    for line in open(os.path.join(work, "full.hkl")):
        h = [int(line[4 * i:4 * i + 4]) for i in range(3)]
        got = float(line[40:54])
        expected = abs(calc.calculate_sf_from_small_structure(small, h))
        error = abs(got - expected)
        if error > 0.005 * expected + 1e-4 * f000:
            if ok:
                print("first disagreement:", h, got, expected)
            ok = False
        worst = max(worst, error / max(expected, 1e-4 * f000))
        reached = [max(r, abs(x)) for r, x in zip(reached, h)]
        n += 1
    print("%d reflections, largest indices %s, worst relative error %.2e" % (n, reached, worst))
    if n < 100 or min(reached) < 3:
        print("the list is too short")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
