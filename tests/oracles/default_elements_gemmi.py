"""Checks the shipped element file viewer/share/DefaultAtomar2.txt against
gemmi's element data: symbols in the order of atomic numbers 1 to 103, the
standard atomic weights, and the covalent radii of elements 1 to 96.

Usage: default_elements_gemmi.py <path of DefaultAtomar2.txt>
Prints one line per disagreement and exits with status 1 when there is any.
"""
import sys

import gemmi


def main():
    lines = open(sys.argv[1]).read().split("\n")[1:]
    bad = 0
    for z in range(1, 104):
        fields = lines[z - 1].split("\t")
        number, covr, symbol, weight = int(fields[0]), float(fields[1]), fields[5], float(fields[6])
        el = gemmi.Element(z)
        if number != z or symbol != el.name:
            print("line %d: %d %s, expected %d %s" % (z + 1, number, symbol, z, el.name))
            bad += 1
            continue
        if abs(weight - el.weight) > 0.005 * el.weight + 0.01:
            print("%s: weight %g, gemmi %g" % (symbol, weight, el.weight))
            bad += 1
        if z <= 96 and abs(covr / 100 - el.covalent_r) > 0.13:
            print("%s: covalent radius %g, gemmi %g" % (symbol, covr / 100, el.covalent_r))
            bad += 1
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
