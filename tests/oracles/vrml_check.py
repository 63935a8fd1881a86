"""A small checker of VRML 1.0 files: the header line, braces that balance
and never close more than was opened, and every USE after a DEF of its name.

Usage: vrml_check.py FILE
Prints "ok <braces> <defs> <uses>" and exits 0, or prints the first problem
and exits 1.
"""
import re
import sys

TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|#[^\n]*|[{}\[\]]|[^\s{}\[\]"#]+')


def check(text):
    lines = text.split("\n")
    if not lines[0].startswith("#VRML V1.0 ascii"):
        return "no VRML 1.0 header"
    depth = braces = 0
    defined = set()
    uses = 0
    tokens = [t for t in TOKEN.findall(text) if not t.startswith("#")]
    for i, token in enumerate(tokens):
        if token == "{":
            depth += 1
            braces += 1
        elif token == "}":
            depth -= 1
            if depth < 0:
                return "a brace closes more than was opened"
        elif token in ("DEF", "USE"):
            if i + 1 >= len(tokens):
                return token + " without a name"
            name = tokens[i + 1]
            if not re.fullmatch(r"[^\d+\-'\"\\{}\s.][^'\"\\{}\s.]*", name):
                return "bad name " + repr(name)
            if token == "DEF":
                defined.add(name)
            else:
                uses += 1
                if name not in defined:
                    return "USE " + name + " before its DEF"
    if depth != 0:
        return "%d braces left open" % depth
    return "ok %d %d %d" % (braces, len(defined), uses)


def main():
    with open(sys.argv[1], encoding="latin-1") as f:
        result = check(f.read())
    print(result)
    return 0 if result.startswith("ok") else 1


if __name__ == "__main__":
    sys.exit(main())
