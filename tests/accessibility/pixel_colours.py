# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Prints the colour of screen pixels from a binary PPM (P6, 8 bits a
channel) screenshot, one "#RRGGBB" line for each "X,Y" argument.
Usage: pixel_colours.py SHOT.ppm X,Y [X,Y ...]"""

import sys


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    # The header is four blank-separated words; comments do not occur in
    # ImageMagick's output.
    words, at = [], 0
    while len(words) < 4:
        while data[at : at + 1].isspace():
            at += 1
        start = at
        while not data[at : at + 1].isspace():
            at += 1
        words.append(data[start:at])
    if words[0] != b"P6" or words[3] != b"255":
        raise ValueError(f"{path} is not an 8-bit binary PPM")
    return int(words[1]), int(words[2]), data[at + 1 :]


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    for point in sys.argv[2:]:
        x, y = (int(part) for part in point.split(","))
        if not (0 <= x < width and 0 <= y < height):
            print(f"{point} lies outside the {width}x{height} screenshot", file=sys.stderr)
            return 1
        at = 3 * (y * width + x)
        print("#{:02X}{:02X}{:02X}".format(*pixels[at : at + 3]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
