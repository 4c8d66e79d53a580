#!/usr/bin/env python3
"""Writes a large valid ZARK model for the scale benchmark.

    gen_model.py DIR --size small|medium|large|selfweight [--seed N] [--lang en|ro]
    gen_model.py DIR --nodes NN --elements NE --cases NCASES [--ndim 2] [--self-weight-everywhere]

Layout written (DIR is created when missing):

    DIR/start/work_dir.dat   one line: the absolute path of DIR/work
    DIR/work/COMKOR.DAT      NN free nodes, NDIM = 3 (or 2), code rows for every 4th
                             node, value rows for every 8th node, 3 element groups
    DIR/work/nei.unf         header, NI, NF, element groups (4 records)
    DIR/work/x0.unf          header, A0, node coordinates, S0 (4 records)
    DIR/work/model.inc       the loading file: G = -9.81, NCASES cases, each a
                             few load groups that together cover every node
    DIR/work/model.lst       the listing file, empty

Elements: element e (1-based) runs from node i = (e-1) * NN // NE + 1 to i + 1
(odd e) or i + a grid stride (even e); an end past NN is a support, numbered
above NN. Areas and lengths vary from element to element, so every node's
self-weight, and with it the Z load of a case with IM = 1, has its own digits.

The size selfweight is the large model with every node's self-weight its own
over a wider spread (areas from 0.0005 to 0.05, lengths from 0.5 to 12) and
the self-weight in every case (IM = 1), so that no Z load of any case repeats
the one before it (--self-weight-everywhere, for any size).

The same arguments and seed always give the same bytes.
"""

import argparse
import array
import os
import random
import struct
import sys

SIZES = {
    "small": (20_000, 40_000, 5),
    "medium": (300_000, 600_000, 10),
    "large": (1_000_000, 2_000_000, 20),
    "selfweight": (1_000_000, 2_000_000, 20),
}

CRLF = "\r\n"


class ListWriter:
    """List-directed records: integers in 12 columns, floats in 15, records of
    at most 80 columns, every write on a new record."""

    def __init__(self, out):
        self.out = out

    def write(self, items):
        line = []
        room = 80
        for v in items:
            if isinstance(v, int):
                field = "%12d" % v
            else:
                field = "%15.7E" % v
            if room < len(field):
                self.out.append("".join(line) + CRLF)
                line = []
                room = 80
            line.append(field)
            room -= len(field)
        self.out.append("".join(line) + CRLF)


def write_comkor(path, nn, ne, ndim, ncases, lang):
    out = []
    w = ListWriter(out)
    code_nodes = range(1, nn + 1, 4)
    value_nodes = range(1, nn + 1, 8)
    w.write([nn, len(code_nodes), len(value_nodes), ne, ndim, 0, 0])
    for k, i in enumerate(code_nodes):
        codes = [(1, 1, 1), (0, 0, 1), (1, 0, 1), (0, 1, 0)][k % 4]
        w.write([i, *codes[3 - ndim:]])
    for k, i in enumerate(value_nodes):
        w.write([i, *[0.001 * (k % 97), -0.5 * (k % 13), 12.5 + k % 7][3 - ndim:]])
    w.write([0, 0, 0, 0, 0])
    pg = [0.0] * 5
    ro = [7.85, 2.5, 0.8, 0.0, 0.0]
    lgr = [ne // 3, 2 * ne // 3, ne, ne, ne]
    w.write(pg + pg + pg + ro + pg + pg + lgr)
    w.write([30, 0.001, 0, ncases, 0, 0.0])
    w.write([0])
    w.write([0, 0, 0, 0, 0.0, 0.0, 0])
    for name, width in (("model.mod", 255), ("model.lst", 255), ("model.inc", 255),
                        ("m", 20), ("kg", 20), ("kN", 20),
                        ("ROMANA" if lang == "ro" else "ENGLISH", 20)):
        out.append(name.ljust(width) + CRLF)
    with open(path, "w", newline="") as f:
        f.write("".join(out))


def record(values):
    """One unformatted sequential record: 4-byte length, data, length."""
    if sys.byteorder != "little":
        values.byteswap()
    data = values.tobytes()
    head = struct.pack("<i", len(data))
    return head + data + head


def write_unformatted(work, nn, ne, rng, wide):
    stride = max(2, int(nn ** 0.5))
    ni = array.array("i", bytes(4 * ne))
    nf = array.array("i", bytes(4 * ne))
    group = array.array("i", bytes(4 * ne))
    for e in range(ne):
        i = e * nn // ne + 1
        ni[e] = i
        nf[e] = i + 1 if e % 2 == 0 else i + stride  # past NN: a support
        group[e] = 1 + 3 * e // ne
    header = array.array("i", [nn, ne, 3])
    with open(os.path.join(work, "nei.unf"), "wb") as f:
        f.write(record(header))
        f.write(record(ni))
        f.write(record(nf))
        f.write(record(group))
    uniform = rng.uniform
    a_range, s_range = ((0.0005, 0.05), (0.5, 12.0)) if wide else ((0.002, 0.02), (1.0, 6.0))
    a0 = array.array("f", [uniform(*a_range) for _ in range(ne)])
    s0 = array.array("f", [uniform(*s_range) for _ in range(ne)])
    coords = array.array("f", bytes(4 * 3 * nn))
    for i in range(nn):
        coords[3 * i] = float(i % stride)
        coords[3 * i + 1] = float(i // stride)
    with open(os.path.join(work, "x0.unf"), "wb") as f:
        f.write(record(header))
        f.write(record(a0))
        f.write(record(coords))
        f.write(record(s0))


def load_value(rng):
    # Mostly loads as engineers type them; a few so small or so large that
    # the listing shows them in E form.
    return rng.choice([0.0, 1.5, -2.25, 10.0, -12.5, 100.0, 0.75, -0.125,
                       round(rng.uniform(-500.0, 500.0), 3),
                       round(rng.uniform(-500.0, 500.0), 3),
                       2.5e-5, -3.75e-3, 1.25e8, -12345678.0])


def write_loading_file(path, nn, ndim, ncases, rng, every_case):
    lines = [
        "// scale benchmark model",
        "// generated by bench/gen_model.py",
        "Scale model: %d free nodes, %d loading cases" % (nn, ncases),
        " %d  0  -9.81" % ncases,
        " LNIT      EPS    KOD",
        " 30   0.001   0",
        " cases follow",
    ]
    for c in range(1, ncases + 1):
        ktip = c % 3 - 1
        icor = c % 2
        im = 1 if every_case or c % 4 != 0 else 0  # most cases carry the self-weight
        lnip = 20 if c % 5 == 0 else 0
        lines.append(" %d %d %d %d" % (ktip, icor, im, lnip))
        # Three to five consecutive runs of nodes that together cover 1..NN,
        # then one single node (K2 = 0) that overrides its run.
        ngroups = min(nn, rng.randint(3, 5))
        cuts = sorted(rng.sample(range(2, nn + 1), ngroups - 1)) if ngroups > 1 else []
        starts = [1] + cuts
        ends = [s - 1 for s in cuts] + [nn]
        for k1, k2 in zip(starts, ends):
            x, y = load_value(rng), load_value(rng)
            z = load_value(rng) or -1.0  # never a group of all zeros
            values = [x, y, z][3 - ndim:]
            lines.append(" %d %d  %s" % (k1, k2, " ".join("%r" % v for v in values)))
        lines.append(" %d 0  %s" % (rng.randint(1, nn), " ".join("%r" % v for v in [1.25, -3.5, -7.75][3 - ndim:])))
        lines.append("END")
    with open(path, "w", newline="") as f:
        f.write(CRLF.join(lines) + CRLF)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("dir")
    ap.add_argument("--size", choices=sorted(SIZES))
    ap.add_argument("--nodes", type=int)
    ap.add_argument("--elements", type=int)
    ap.add_argument("--cases", type=int)
    ap.add_argument("--ndim", type=int, choices=[2, 3], default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--lang", choices=["en", "ro"], default="en")
    ap.add_argument("--self-weight-everywhere", action="store_true")
    a = ap.parse_args()
    nn, ne, ncases = SIZES[a.size] if a.size else (None, None, None)
    nn = a.nodes or nn
    ne = a.elements or ne
    ncases = a.cases or ncases
    if not (nn and ne and ncases) or nn < 2 or ncases > 99:
        ap.error("give --size, or --nodes (>= 2), --elements and --cases (<= 99)")

    root = os.path.abspath(a.dir)
    start = os.path.join(root, "start")
    work = os.path.join(root, "work")
    os.makedirs(start, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    rng = random.Random(a.seed)
    with open(os.path.join(start, "work_dir.dat"), "w", newline="") as f:
        f.write(work + CRLF)
    write_comkor(os.path.join(work, "COMKOR.DAT"), nn, ne, a.ndim, ncases, a.lang)
    everywhere = a.self_weight_everywhere or a.size == "selfweight"
    write_unformatted(work, nn, ne, rng, everywhere)
    write_loading_file(os.path.join(work, "model.inc"), nn, a.ndim, ncases, rng, everywhere)
    open(os.path.join(work, "model.lst"), "w").close()


if __name__ == "__main__":
    main()
