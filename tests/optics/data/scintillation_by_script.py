#!/usr/bin/env python3
"""Works out, apart from the C++ code, the scintillation of a small stone.

The stone is the octahedron |x| + |y| + |z| <= 1 with its top cut off by a
table at z = 0.5: four crown facets, four pavilion facets and the table.
Every tilted view is traced from the rules of the analysis (a picture plane
framed by the vertices, Fresnel-weighted refraction and internal
reflections, COS = returned energy times the exit direction's z), and the
scintillation index is twice the mean, over each view of the 20 and 30
degree rings and the view at the same azimuth on the ring before it, of the
root mean squared difference of the per-ray COS values on the cells both
views' rays entered. Prints the index with 17 significant digits and the
number of pairs.
"""
import math

N = 1.54
MAX_BOUNCES = 16
MIN_ENERGY = 1e-4
GRID = 8

S3 = 1.0 / math.sqrt(3.0)
PLANES = [((sx * S3, sy * S3, sz * S3), S3)
          for sz in (1, -1) for sx in (1, -1) for sy in (1, -1)]
PLANES.append(((0.0, 0.0, 1.0), 0.5))
VERTICES = [(0.5, 0, 0.5), (-0.5, 0, 0.5), (0, 0.5, 0.5), (0, -0.5, 0.5),
            (1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, -1)]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def lin(a, s, b):  # a + s b
    return (a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2])


def unit(v):
    length = math.sqrt(dot(v, v))
    return (v[0] / length, v[1] / length, v[2] / length)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def fresnel(c, n1, n2):
    c = min(max(c, 0.0), 1.0)
    s = n1 / n2 * math.sqrt(max(1 - c * c, 0.0))
    if s >= 1:
        return 1.0
    ct = math.sqrt(max(1 - s * s, 0.0))
    rs = (n1 * c - n2 * ct) / (n1 * c + n2 * ct)
    rp = (n1 * ct - n2 * c) / (n1 * ct + n2 * c)
    return (rs * rs + rp * rp) / 2


def refract(d, n, eta):
    c = dot(d, n)
    k = 1 - eta * eta * (1 - c * c)
    if k < 0:
        return None
    return unit(lin((eta * d[0], eta * d[1], eta * d[2]), -(eta * c + math.sqrt(k)), n))


def mirror(d, n):
    return unit(lin(d, -2 * dot(d, n), n))


def enter(o, d):
    near, far, which = -math.inf, math.inf, None
    for i, (n, off) in enumerate(PLANES):
        den = dot(n, d)
        t = (off - dot(n, o)) / den
        if den < 0 and t > near:
            near, which = t, i
        elif den > 0:
            far = min(far, t)
    if near > far or near < 0:
        return None
    return near, which


def leave(o, d, skip):
    best, which = math.inf, None
    for i, (n, off) in enumerate(PLANES):
        den = dot(n, d)
        if i == skip or den <= 1e-6:
            continue
        t = (off - dot(n, o)) / den
        if t < best:
            best, which = t, i
    return (max(best, 0.0), which) if which is not None else None


def cos_of_ray(o, d):
    """The ray's COS value, or None when it misses the stone."""
    hit = enter(o, d)
    if hit is None:
        return None
    cos = 0.0
    n = PLANES[hit[1]][0]
    p = lin(o, hit[0], d)
    r = fresnel(-dot(n, d), 1.0, N)
    up = mirror(d, n)
    if up[2] > 0:
        cos += r * up[2]
    energy = 1 - r
    d = refract(d, n, 1 / N)
    hit = leave(p, d, hit[1])
    bounces = 0
    while True:
        p = lin(p, hit[0], d)
        n = PLANES[hit[1]][0]
        r = fresnel(dot(n, d), N, 1.0)
        out = refract(d, (-n[0], -n[1], -n[2]), N)
        if out is not None and out[2] > 0:
            cos += energy * (1 - r) * out[2]
        energy *= r
        bounces += 1
        if energy < MIN_ENERGY or bounces >= MAX_BOUNCES:
            return cos
        d = mirror(d, (-n[0], -n[1], -n[2]))
        hit = leave(p, d, hit[1])


def view_cells(tilt, azimuth):
    t, a = math.radians(tilt), math.radians(azimuth)
    w = unit((math.sin(t) * math.cos(a), math.sin(t) * math.sin(a), math.cos(t)))
    u = unit(cross((0, 0, 1), w))
    v = cross(w, u)
    us = [dot(p, u) for p in VERTICES]
    vs = [dot(p, v) for p in VERTICES]
    e = max(max(us) - min(us), max(vs) - min(vs))
    um, vm = (min(us) + max(us)) / 2, (min(vs) + max(vs)) / 2
    start = max(dot(p, w) for p in VERTICES) + e + 1
    cells = []
    for row in range(GRID):
        for column in range(GRID):
            vv = vm + 0.54 * e + (row + 0.5) / GRID * (-1.08 * e)
            uu = um - 0.54 * e + (column + 0.5) / GRID * (1.08 * e)
            o = lin(lin(lin((0, 0, 0), uu, u), vv, v), start, w)
            cells.append(cos_of_ray(o, (-w[0], -w[1], -w[2])))
    return cells


total, pairs = 0.0, 0
rings = [[view_cells(tilt, 60 * k) for k in range(6)] for tilt in (10, 20, 30)]
for inner, outer in zip(rings, rings[1:]):
    for a, b in zip(inner, outer):
        shared = [(x - y) ** 2 for x, y in zip(a, b) if x is not None and y is not None]
        if shared:
            total += math.sqrt(sum(shared) / len(shared))
            pairs += 1
print(repr(min(max(2 * total / pairs, 0.0), 1.0)), pairs)
