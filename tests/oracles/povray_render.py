"""Renders a POV-Ray scene with Debian's povray into a tiny PPM image and
describes what is in it: the number of pixels that are not black, their
centre (column, row from the top left) and the colour at that centre.

Usage: povray_render.py SCENE.pov [WIDTH HEIGHT]
Prints "pixels N centre X Y colour R G B"; exits 77 when povray is not
installed and 1 when the render fails.
"""
import os
import shutil
import subprocess
import sys

import time_limit


def readppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6":
        raise ValueError("not a binary PPM")
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    size = 2 if maxval > 255 else 1
    values = []
    for i in range(width * height * 3):
        chunk = data[pos + i * size:pos + (i + 1) * size]
        values.append(int.from_bytes(chunk, "big") / maxval)
    return width, height, [values[i:i + 3] for i in range(0, len(values), 3)]


def main():
    povray = shutil.which("povray")
    if povray is None:
        print("povray is not installed")
        return 77
    scene = os.path.abspath(sys.argv[1])
    width, height = (sys.argv[2], sys.argv[3]) if len(sys.argv) > 3 else ("32", "24")
    folder = os.path.dirname(scene)
    image = os.path.join(folder, "render.ppm")
    # povray reads and writes only below its working folder by default.
    run = subprocess.run([povray, "-D", "-V", "+FP", "+A0.1", "+W" + width, "+H" + height,
                          "+I" + os.path.basename(scene), "+O" + os.path.basename(image)],
                         cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         timeout=time_limit.seconds(60))
    if run.returncode != 0 or not os.path.exists(image):
        sys.stdout.write(run.stdout.decode("latin-1")[-2000:])
        print("render failed")
        return 1
    w, h, pixels = readppm(image)
    lit = [(i % w, i // w) for i, p in enumerate(pixels) if sum(p) > 0.05]
    if not lit:
        print("pixels 0 centre 0 0 colour 0 0 0")
        return 0
    cx = sum(x for x, _ in lit) / len(lit)
    cy = sum(y for _, y in lit) / len(lit)
    r, g, b = pixels[int(round(cy)) * w + int(round(cx))]
    print("pixels %d centre %.2f %.2f colour %.3f %.3f %.3f" % (len(lit), cx, cy, r, g, b))
    return 0


if __name__ == "__main__":
    sys.exit(main())
