#!/usr/bin/env python3
"""Writes the input files of the example model examples/truss/.

The model is a plane Pratt truss of 12 m span and 3 m height in four panels
of 3 m. Node coordinates (x, y) in m:

  top chord:     4 (3, 3)   5 (6, 3)   6 (9, 3)
  bottom chord:  7 (0, 0)   1 (3, 0)   2 (6, 0)   3 (9, 0)   8 (12, 0)

Free nodes 1 to 6; the supports 7 (pinned) and 8 (roller) are numbered after
them, so they appear in nei.unf but not among the free nodes (NN = 6).
Elements, in two groups of the same steel (RO = 7.85 t/m3, G = -9.81 m/s2):
  group 1, chords (A0 = 40 cm2): 7-1, 1-2, 2-3, 3-8, 4-5, 5-6
  group 2, web (A0 = 25 cm2):    1-4, 2-5, 3-6, 7-4, 4-2, 2-6, 6-8

Files written (all text records end with CR LF):
  COMKOR.DAT  the model's common data, as the modules before ZARK leave it
  truss.inc   the loading file: three cases, the third with a wrong group
  truss.lst   the listing, empty
  nei.unf     topology: a header record, the first and the second end nodes,
              the support codes
  x0.unf      geometry: the node coordinates, the areas A0, the direction
              cosines, the lengths S0

Usage: python3 examples/make_truss_files.py [directory]   (default: examples/truss)
"""

import math
import os
import struct
import sys

NN = 6
COORDS = {1: (3, 0), 2: (6, 0), 3: (9, 0), 4: (3, 3), 5: (6, 3), 6: (9, 3), 7: (0, 0), 8: (12, 0)}
ELEMENTS = [
    (7, 1), (1, 2), (2, 3), (3, 8), (4, 5), (5, 6),            # group 1: chords
    (1, 4), (2, 5), (3, 6), (7, 4), (4, 2), (2, 6), (6, 8),    # group 2: web
]
LGR = (6, 13, 0, 0, 0)
AREA = {1: 0.0040, 2: 0.0025}  # m2

# Support codes per node 7 and 8, direction X and Y (1 = restrained).
SUPPORTS = [7, 1, 1, 8, 0, 1]


def group_of(e):
    return next(k for k, last in enumerate(LGR, start=1) if e <= last)


def unf_record(data):
    """One unformatted sequential record: length, data, length."""
    n = struct.pack("<i", len(data))
    return n + data + n


def ints(values):
    return struct.pack("<%di" % len(values), *values)


def floats(values):
    return struct.pack("<%df" % len(values), *values)


def lines(*records):
    return "".join(r + "\r\n" for r in records)


def comkor():
    zeros = "  0.0000000E+00" * 5
    return lines(
        "           6           0           0          13           2           0",
        "           0",
        "           0           0           0           0           0",
        "  2.1000000E+08  2.1000000E+08  0.0000000E+00  0.0000000E+00  0.0000000E+00",
        zeros,
        zeros,
        "   7.850000       7.850000      0.0000000E+00  0.0000000E+00  0.0000000E+00",
        zeros,
        zeros,
        "           6          13           0           0           0",
        "          20  1.0000000E-03           0           1           0  0.0000000E+00",
        "           0",
        "           0           0           0           0  0.0000000E+00  0.0000000E+00",
        "           0",
        "truss.mod".ljust(255),
        "truss.lst".ljust(255),
        "truss.inc".ljust(255),
        "m".ljust(20),
        "s".ljust(20),
        "kN".ljust(20),
        "English".ljust(20),
    )


def loading_file():
    return lines(
        "// Pratt truss T1: span 12 m, height 3 m, four panels of 3 m",
        "// free nodes 1-6, supports 7 (pinned) and 8 (roller); units m, kN",
        "PRATT TRUSS T1 - LOADS",
        "3 0 -9.81",
        "NCASES  PRETENS  G",
        "20 0.001 0",
        "LNIT  EPS  KOD  /  CASE 1: SELF-WEIGHT ONLY",
        "1 0 1 0",
        "END OF CASE 1  /  CASE 2: SNOW ON THE TOP CHORD, WITH SELF-WEIGHT",
        "0 1 1 30",
        "4 6 0. -12.5",
        "5 0 0. -25.",
        "END OF CASE 2  /  CASE 3: WIND FROM THE LEFT",
        "0 0 0 0",
        "4 0 3.2 0.",
        "7 0 3.2 0.",
        "END OF CASE 3",
    )


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "truss")
    os.makedirs(out, exist_ok=True)
    ne = len(ELEMENTS)
    ni = [a for a, _ in ELEMENTS]
    nf = [b for _, b in ELEMENTS]
    a0 = [AREA[group_of(e)] for e in range(1, ne + 1)]
    s0, cosines = [], []
    for a, b in ELEMENTS:
        dx = COORDS[b][0] - COORDS[a][0]
        dy = COORDS[b][1] - COORDS[a][1]
        length = math.hypot(dx, dy)
        s0.append(length)
        cosines += [dx / length, dy / length]
    coords = [c for node in sorted(COORDS) for c in COORDS[node]]

    files = {
        "COMKOR.DAT": comkor().encode("ascii"),
        "truss.inc": loading_file().encode("ascii"),
        "truss.lst": b"",
        "nei.unf": unf_record(ints([NN, ne, 2])) + unf_record(ints(ni)) + unf_record(ints(nf))
        + unf_record(ints(SUPPORTS)),
        "x0.unf": unf_record(floats(coords)) + unf_record(floats(a0)) + unf_record(floats(cosines))
        + unf_record(floats(s0)),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print("make_truss_files: wrote %s in %s" % (", ".join(files), out))


if __name__ == "__main__":
    main()
