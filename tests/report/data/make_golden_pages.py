#!/usr/bin/python3
"""Writes the golden SVG pages of the report the SVG tests build by hand.

Usage: make_golden_pages.py INTER_REGULAR_TTF OUTPUT_DIR

Independent of the C++ code: widths come from the font file through
fontTools, and the wrapping, the layout (text elements, one figure on its
own, the calibration path, the feet) and the SVG text follow the written
rules of the report format step by step. The report is the one
`golden_report()` in svg_test.cpp builds; change both together.
"""
import os
import sys

from fontTools.ttLib import TTFont


def advances(path):
    font = TTFont(path)
    metrics = font["hmtx"]
    return {cp: metrics[g][0] for cp, g in font.getBestCmap().items() if cp < 0x10000}


ADV = {}


def width(text):  # every golden text is well-formed UTF-8
    return sum(ADV.get(ord(c), 1344) for c in text) * 3.5 / 2048


def wrapped(text, page_width):
    limit = page_width - 24 - 1e-9
    space = ADV[32] * 3.5 / 2048
    words = []
    at = 0
    while at < len(text):
        end = text.find(" ", at)
        end = len(text) if end < 0 else end
        words.append(text[at:end])
        at = end + 1
    lines, current, cw = [], "", 0.0
    for word in words:
        ww = width(word)
        assert ww <= limit, "golden words fit a line"
        if current and space + cw + ww > limit:
            lines.append(current)
            current, cw = "", 0.0
        if current:
            current += " "
            cw += space
        current += word
        cw += ww
    if current or not lines:
        lines.append(current)
    return lines


def F(v):
    return "%.12g" % v


def E(s):
    return s.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;")


def golden_report():
    """(elements, paths, title) as svg_test.cpp builds them."""
    note = " ".join("meet%d" % i for i in range(900))
    figure = {
        "height": 22.0,
        "paths": [("golden.outline", [(10, 2), (30, 2), (30, 20), (10, 20)], True, 0.25),
                  ("golden.axis", [(5, 11), (35, 11)], False, 0.0)],
        "labels": [("golden.C1", "C1", 40.0, 12.0)],
        "dots": [("golden.dot", 20.0, 11.0, 1.2)],
        "key": "Not labelled in this view: P1 & \"G\".",
    }
    elements = [
        ("report.title", "Cutting instructions", None, False),
        ("report.identity", "Golden Cut <test>", None, False),
        ("report.heading.2", "A second heading \u2014 with a dash", None, False),
        ("report.view.golden", "A figure on its own", figure, False),
        ("report.note.1", note, None, False),
        ("report.calibration", "Calibration line: 10.00 mm.", None, False),
    ]
    paths = [("calibration_line_10mm", [(20.0, 100.0), (30.0, 100.0)])]
    return elements, paths, "Golden Cut <test>"


def lay_out(W, H):
    elements, paths, title = golden_report()
    foot_lines = len(wrapped("%s \u2014 page 9999 of 9999" % title, W))
    bottom = H - 12 - 5 * foot_lines - 1.5
    h = min(p[1] for _, pts in paths for p in pts)
    g = max(p[1] for _, pts in paths for p in pts)
    pages = [{"elements": [], "paths": [], "dots": []}]
    y = 15.5

    def new_page():
        nonlocal y
        pages.append({"elements": [], "paths": [], "dots": []})
        y = 15.5

    for i, (key, text, figure, keep) in enumerate(elements):
        last = i == len(elements) - 1
        if figure is not None:  # a figure on its own (no group)
            caption = wrapped(text, W)
            n = len(caption)
            keys = wrapped(figure["key"], (W - 24) + 24) if figure["key"] else []
            k = len(keys)
            if i != 0:
                need = y + (n - 1) * 5 + 1.5 + figure["height"] + 5 * k
                if need > bottom or (last and g + max(need + 3.5 + 1.5 + 5 - h, 0) > bottom):
                    new_page()
            page = pages[-1]
            page["elements"].append((key, 12, y, caption))
            ty = y + (n - 1) * 5 + 1.5
            for pid, pts, closed, w in figure["paths"]:
                page["paths"].append((pid, [(12 + px, ty + py) for px, py in pts], closed, w))
            for lid, ltext, lx, ly in figure["labels"]:
                page["elements"].append((lid, 12 + lx, ty + ly, [ltext]))
            for did, dx, dy, dd in figure["dots"]:
                page["dots"].append((did, 12 + dx, ty + dy, dd))
            if keys:
                page["elements"].append((key + ".key", 12, ty + figure["height"] + 3.5, keys))
            y = ty + figure["height"] + 3.5 + 5 * k + 1.5
            continue
        lines = wrapped(text, W)
        n = len(lines)
        w = y + (n - 1) * 5 + 1.5
        if i != 0:
            if w > bottom:
                new_page()
            elif last and g + max(y + 5 * n + 1.5 + 5 - h, 0) > bottom:
                new_page()
        current = [key, 12, y, []]
        for line in lines:
            if current[3] and y + 1.5 > bottom:
                pages[-1]["elements"].append(tuple(current))
                new_page()
                current = [key + ".continued", 12, 15.5, []]
            current[3].append(line)
            y += 5
        pages[-1]["elements"].append(tuple(current))
        y += 1.5
    if g + max(y + 5 - h, 0) > bottom:
        new_page()
    o = max(y + 5 - h, 0)
    for pid, pts in paths:
        pages[-1]["paths"].append((pid, [(px, py + o) for px, py in pts], False, 0.0))
    for p, page in enumerate(pages, start=1):
        foot = wrapped("%s \u2014 page %d of %d" % (title, p, len(pages)), W)
        page["elements"].append(("report.foot", 12, H - 13.5 - (len(foot) - 1) * 5, foot))
    return pages


def svg(page, W, H):
    out = ['<svg xmlns="http://www.w3.org/2000/svg" role="document" width="%smm" height="%smm"'
           ' viewBox="0 0 %s %s">\n' % (F(W), F(H), F(W), F(H)),
           '  <g font-family="Inter, sans-serif" font-size="%s">\n' % F(3.5)]
    for key, x, y, lines in page["elements"]:
        text = '    <text id="%s" x="%s" y="%s">' % (E(key), F(x), F(y))
        for k, line in enumerate(lines):
            text += '<tspan x="%s" dy="%s"' % (F(x), F(0 if k == 0 else 5))
            if line:
                text += ' textLength="%s"' % F(width(line))
            text += ">%s</tspan>" % E(line)
        out.append(text + "</text>\n")
    out.append("  </g>\n")
    for pid, pts, closed, w in page["paths"]:
        d = "M %s %s" % (F(pts[0][0]), F(pts[0][1]))
        d += "".join(" L %s %s" % (F(px), F(py)) for px, py in pts[1:])
        d += " Z" if closed else ""
        stroke = ' stroke-width="%s"' % F(w) if w > 0 else ""
        out.append('  <path id="%s" d="%s" fill="none" stroke="#000"%s/>\n' % (E(pid), d, stroke))
    for did, dx, dy, dd in page["dots"]:
        out.append('  <circle id="%s" cx="%s" cy="%s" r="%s" fill="#000"/>\n'
                   % (E(did), F(dx), F(dy), F(dd * 0.5)))
    out.append("</svg>\n")
    return "".join(out)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    ADV.update(advances(argv[1]))
    W, H = 210.0, 297.0
    for number, page in enumerate(lay_out(W, H), start=1):
        with open(os.path.join(argv[2], "golden-a4-page-%d.svg" % number), "w",
                  encoding="utf-8", newline="\n") as handle:
            handle.write(svg(page, W, H))


if __name__ == "__main__":
    main(sys.argv)
