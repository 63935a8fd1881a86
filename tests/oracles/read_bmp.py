"""Decodes a BMP picture with PIL and prints its format, mode and size, then
for each "x,y" argument (x from the left, y from the top, as PIL counts) the
red, green and blue of that pixel, one line each. Exits with 77 when PIL is
missing."""
import sys

try:
    from PIL import Image
except ImportError:
    sys.exit(77)

with Image.open(sys.argv[1]) as image:
    print(image.format, image.mode, image.size[0], image.size[1])
    rgb = image.convert("RGB")
    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(","))
        print(*rgb.getpixel((x, y)))
