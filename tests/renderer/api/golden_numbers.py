#!/usr/bin/env python3
# Independent figures for the scene-type tests: the semantic colours of a few
# facet ids (32-bit FNV-1a, then single-precision arithmetic, emulated by
# rounding every operation's result to a 32-bit float) and their RGBA8 bytes.
# Paste the output into renderer_api_test.cpp when the colours change.
import struct


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def fnv32(text):
    h = 2166136261
    for b in text.encode():
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def color(facet, selected, hovered):
    h = fnv32(facet)
    if selected:
        x = f32(f32((h >> 4) & 0xFF) / f32(255.0))
        return (f32(f32(1.0) - f32(f32(0.22) * x)),
                f32(f32(0.6) + f32(f32(0.18) * f32(f32(1.0) - x))),
                f32(f32(0.1) + f32(f32(0.12) * x)), 1.0)
    if hovered:
        return (f32(0.18), f32(0.88), 1.0, 1.0)

    def ch(shift):
        return f32(f32(f32(f32((h >> shift) & 0xFF) * f32(0.55)) / f32(255.0)) + f32(0.25))
    return (ch(0), ch(8), ch(16), 1.0)


def byte(c):
    c = min(max(c, 0.0), 1.0)
    v = f32(c * f32(255.0))
    return int(v + 0.5)  # halves away from zero, for non-negative values


for facet, sel, hov in [("facet.table", False, False), ("facet.table", True, False),
                        ("facet.north", False, True), ("facet.north", True, True),
                        ("", False, False), ("facet.pavilion", False, False)]:
    c = color(facet, sel, hov)
    print(f'{{"{facet}", {str(sel).lower()}, {str(hov).lower()}, 0x{fnv32(facet):08x}u, '
          f'{{{", ".join(repr(v) + "f" for v in c)}}}, {{{", ".join(str(byte(v)) for v in c)}}}}},')
