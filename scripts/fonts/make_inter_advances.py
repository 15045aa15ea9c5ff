#!/usr/bin/python3
"""Writes the report's in-program advance table from Inter Regular.

Usage:
  make_inter_advances.py FONT_TTF OUTPUT_CPP          write the table
  make_inter_advances.py --check FONT_TTF TABLE_CPP   exit 1 unless TABLE_CPP
                                                      is what FONT_TTF makes

The report measures text without a font engine, so the widths it lays out
must be the widths of the font the PDF embeds. The table holds, for every
code point of the Basic Multilingual Plane that the font maps, its advance in
font units (2048 per em), sorted by code point.
"""
import sys

from fontTools.ttLib import TTFont

UNITS_PER_EM = 2048


def rows_of(font_path):
    font = TTFont(font_path)
    if font["head"].unitsPerEm != UNITS_PER_EM:
        sys.exit(f"make_inter_advances: {font_path} has {font['head'].unitsPerEm} units per em")
    metrics = font["hmtx"]
    cmap = font.getBestCmap()
    return sorted((cp, metrics[glyph][0]) for cp, glyph in cmap.items() if cp < 0x10000)


def source_of(rows):
    lines = [
        "// Inter Regular's advance widths at 2048 units per em, one row per code point of",
        "// the Basic Multilingual Plane that the font maps. Written by",
        "// scripts/fonts/make_inter_advances.py from the installed Inter-Regular.ttf; do not",
        "// edit by hand.",
        "",
        '#include "report/detail/inter_advances.hpp"',
        "",
        "namespace orvel::report::detail {",
        "",
        f"const std::array<Advance, {len(rows)}> inter_advances = {{{{",
    ]
    per_line = 6
    for start in range(0, len(rows), per_line):
        chunk = rows[start:start + per_line]
        lines.append("    " + " ".join(f"{{{cp}, {adv}}}," for cp, adv in chunk))
    lines += ["}};", "", "}  // namespace orvel::report::detail", ""]
    return "\n".join(lines)


def main(argv):
    if len(argv) == 4 and argv[1] == "--check":
        expected = source_of(rows_of(argv[2]))
        with open(argv[3], encoding="utf-8") as handle:
            actual = handle.read()
        if actual != expected:
            sys.exit(f"make_inter_advances: {argv[3]} is not the table of {argv[2]}")
        return
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[2], "w", encoding="utf-8") as handle:
        handle.write(source_of(rows_of(argv[1])))


if __name__ == "__main__":
    main(sys.argv)
