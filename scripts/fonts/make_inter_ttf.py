#!/usr/bin/python3
"""Makes the static Inter TrueType fonts the desktop and the PDF report load.

Usage: make_inter_ttf.py VARIABLE_TTF OUTPUT_DIR

Inter is distributed as a variable font (axes opsz and wght); libharu only
embeds static TrueType ("glyf") fonts, and it merges two fonts that share a
PostScript name. Each instance is therefore cut at text size (opsz 14) and
given names of its own: PostScript name "Inter-<Style>", a family per weight
for older readers, and the typographic family "Inter" with the weight as
subfamily. The STAT table is dropped since it describes the variable font.
"""
import os
import sys
import tempfile

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

# file style, weight class
STYLES = [("Regular", 400), ("Medium", 500), ("SemiBold", 600)]
TEXT_OPTICAL_SIZE = 14
# Names that only make sense for the variable font (25: variations
# PostScript name prefix; 21/22: WWS family) or that are rewritten below.
DROPPED_NAME_IDS = {1, 2, 3, 4, 6, 16, 17, 21, 22, 25}
PLATFORMS = [(3, 1, 0x409), (1, 0, 0)]  # Windows Unicode English, Macintosh Roman


def fail(message):
    sys.exit(f"make_inter_ttf: error: {message}")


def make_instance(variable_path, style, weight):
    # The head table keeps the source font's dates: fontTools would stamp the
    # time of the run, and every report that embeds the fonts would then
    # differ from one machine's setup to the next.
    font = TTFont(variable_path, recalcTimestamp=False)
    axes = {axis.axisTag: axis for axis in font["fvar"].axes}
    for tag, value in (("wght", weight), ("opsz", TEXT_OPTICAL_SIZE)):
        if tag not in axes:
            fail(f"{variable_path} has no {tag} axis")
        if not axes[tag].minValue <= value <= axes[tag].maxValue:
            fail(f"{variable_path}: {tag} {value} is outside its axis")
    location = {tag: axis.defaultValue for tag, axis in axes.items()}
    location.update(wght=weight, opsz=TEXT_OPTICAL_SIZE)
    font = instancer.instantiateVariableFont(font, location)
    if "fvar" in font or "glyf" not in font:
        fail(f"instancing {variable_path} did not give a static TrueType font")
    if "STAT" in font:
        del font["STAT"]

    version = font["name"].getDebugName(5) or "Version 4.1"
    version_number = version.split(";")[0].replace("Version ", "")
    postscript = f"Inter-{style}"
    legacy_family = "Inter" if style == "Regular" else f"Inter {style}"
    names = {
        1: legacy_family,
        2: "Regular",
        3: f"{version_number};{postscript}",
        4: f"Inter {style}",
        6: postscript,
        16: "Inter",
        17: style,
    }
    table = font["name"]
    table.names = [n for n in table.names if n.nameID not in DROPPED_NAME_IDS]
    for name_id, text in names.items():
        for platform, encoding, language in PLATFORMS:
            table.setName(text, name_id, platform, encoding, language)

    os2 = font["OS/2"]
    os2.usWeightClass = weight
    # Each weight is the "Regular" of its own legacy family: not bold, not italic.
    os2.fsSelection = (os2.fsSelection & ~0b100001) | 0b1000000
    font["head"].macStyle = 0
    font.recalcTimestamp = False
    return font


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    variable_path, out_dir = argv[1], argv[2]
    if not os.path.isfile(variable_path):
        fail(f"{variable_path} does not exist")
    os.makedirs(out_dir, exist_ok=True)
    for style, weight in STYLES:
        font = make_instance(variable_path, style, weight)
        target = os.path.join(out_dir, f"Inter-{style}.ttf")
        # Written beside the target and renamed, so a stopped run never
        # leaves a truncated font behind.
        fd, temporary = tempfile.mkstemp(dir=out_dir, suffix=".ttf.part")
        os.close(fd)
        try:
            font.save(temporary)
            os.chmod(temporary, 0o644)
            os.replace(temporary, target)
        except BaseException:
            os.unlink(temporary)
            raise
        print(f"make_inter_ttf: wrote {target}")


if __name__ == "__main__":
    main(sys.argv)
