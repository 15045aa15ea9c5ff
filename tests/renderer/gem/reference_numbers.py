#!/usr/bin/env python3
# Independent figures for the gem model's tests: the spectral fit, its
# normalisation, the tone map, the sRGB curve, the backdrop, the progressive
# sample pattern, the hashed lights of the random rig, and one ray traced
# through a diamond cube under the studio rig. Written from the model's
# formulas alone, in plain Python floats (IEEE doubles), so that a mistake in
# the C++ does not repeat itself here. Run it and paste the output into
# gem_model_test.cpp when the model changes.
import math
import struct


def lobe(l, mu, s1, s2):
    s = s1 if l < mu else s2
    t = (l - mu) / s
    return math.exp(-(t * t) / 2.0)


def spectral_rgb(l):
    x = 1.056 * lobe(l, 599.8, 37.9, 31.0) + 0.362 * lobe(l, 442.0, 16.0, 26.7) - 0.065 * lobe(l, 501.1, 20.4, 26.2)
    y = 0.821 * lobe(l, 568.8, 46.9, 40.5) + 0.286 * lobe(l, 530.9, 16.3, 31.1)
    z = 1.217 * lobe(l, 437.0, 11.8, 36.0) + 0.681 * lobe(l, 459.0, 26.0, 13.8)
    return (3.2406 * x - 1.5372 * y - 0.4986 * z,
            -0.9689 * x + 1.8758 * y + 0.0415 * z,
            0.0557 * x - 0.2040 * y + 1.0570 * z)


def normalization():
    rows = [spectral_rgb(400.0 + i) for i in range(301)]
    sums = []
    for c in range(3):
        s = 0.0
        for i, r in enumerate(rows):
            s += (0.5 if i in (0, 300) else 1.0) * r[c]
        sums.append(100.0 / s)
    return tuple(sums)


def tonemap(x):
    x = max(x, 0.0)
    return min(max(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0), 1.0)


def encode_srgb(x):
    x = min(max(x, 0.0), 1.0)
    return 12.92 * x if x <= 0.0031308 else 1.055 * x ** (1 / 2.4) - 0.055


def backdrop(v):
    v = min(max(v, 0.0), 1.0)
    return (0.09 - 0.062 * v, 0.10 - 0.068 * v, 0.122 - 0.082 * v)


def wavelengths(s):
    if s == 0:
        return (650.0, 510.0, 475.0)
    p = s * 0.6180339887498949
    phi = p - math.floor(p)
    return (400 + 100 * phi, 500 + 100 * phi, 600 + 100 * phi)


def radical(n, b):
    inv, scale = 0.0, 1.0 / b
    while n:
        inv += (n % b) * scale
        n //= b
        scale /= b
    return inv


def jitter(s):
    return (0.0, 0.0) if s == 0 else (radical(s, 2) - 0.5, radical(s, 3) - 0.5)


M = 0xFFFFFFFF


def h(v):
    state = (v * 747796405 + 2891336453) & M
    word = (((state >> ((state >> 28) + 4)) ^ state) * 277803737) & M
    return ((word >> 22) ^ word) & M


def rnd_light(i):
    u = lambda k: h(3 * i + k) / 2 ** 32
    z = 1 - (2 * i + 1) / 24
    az = 2.399963229728653 * i + 0.8 * u(0)
    ring = math.sqrt(max(1 - z * z, 0))
    outer = 2.5 + 2 * u(1)
    return ((ring * math.cos(az), ring * math.sin(az), z),
            math.cos(math.radians(outer)), math.cos(math.radians(outer - 1)), 1.5 + 2 * u(2))


# --- one ray through a diamond cube, studio rig ---------------------------

def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(v):
    l = math.sqrt(dot(v, v))
    return (0.0, 0.0, 0.0) if not l > 0 else (v[0] / l, v[1] / l, v[2] / l)


def index_at(nd, disp, l):
    if not disp > 0:
        return nd
    return nd + disp * (1 / l ** 2 - 1 / 589.3 ** 2) / (1 / 430.8 ** 2 - 1 / 686.7 ** 2)


def fresnel(c, n1, n2):
    c = min(max(c, 0.0), 1.0)
    s = n1 / n2 * math.sqrt(max(1 - c * c, 0))
    if s >= 1:
        return 1.0
    ct = math.sqrt(max(1 - s * s, 0))
    rs = (n1 * c - n2 * ct) / (n1 * c + n2 * ct)
    rp = (n1 * ct - n2 * c) / (n1 * ct + n2 * c)
    return (rs * rs + rp * rp) / 2


def reflect(d, n): return sub(d, mul(n, 2 * dot(d, n)))


def refract(d, n, eta):
    c = dot(d, n)
    k = 1 - eta * eta * (1 - c * c)
    if k < 0:
        return None
    return sub(mul(d, eta), mul(n, eta * c + math.sqrt(k)))


def studio_lights():
    rows = [(58, [20, 140, 260], [14, 12, 12], [12.5, 10.5, 10.5], [5, 4, 4.5]),
            (32, [80, 200, 320], [9] * 3, [7.5] * 3, [6, 5, 5.5]),
            (12, [45, 165, 285], [6] * 3, [4.5] * 3, [3, 3, 3])]
    out = []
    for e, azs, outs, ins, its in rows:
        for a, o, i, it in zip(azs, outs, ins, its):
            er, ar = math.radians(e), math.radians(a)
            out.append(((math.cos(er) * math.cos(ar), math.cos(er) * math.sin(ar), math.sin(er)),
                        math.cos(math.radians(o)), math.cos(math.radians(i)), it))
    return out


def environment_rgb(frame, lights, shadow_cos, d):
    right, up, back = frame
    local = (dot(d, right), dot(d, up), dot(d, back))
    c = local[2]
    if c > shadow_cos:
        return (0.0, 0.0, 0.0)
    g = 0.10 + 0.20 * c if c > 0 else 0.015
    r = [g, g, g]
    for ld, co, ci, it in lights:
        a = dot(local, ld)
        if a > co:
            s = min(max((a - co) / (ci - co), 0.0), 1.0)
            t = it * s * s * (3 - 2 * s)
            r = [r[0] + t, r[1] + t, r[2] + t]
    return tuple(r)


CUBE = [((1, 0, 0), 1.0), ((-1, 0, 0), 1.0), ((0, 1, 0), 1.0), ((0, -1, 0), 1.0), ((0, 0, 1), 1.0), ((0, 0, -1), 1.0)]


def enter(planes, o, d):
    near, far, entry = -math.inf, math.inf, 0
    for i, (n, off) in enumerate(planes):
        den = dot(n, d)
        gap = off - dot(n, o)
        if abs(den) < 1e-12:
            if gap < 0:
                return None
            continue
        t = gap / den
        if den < 0:
            if t > near:
                near, entry = t, i
        else:
            far = min(far, t)
    if near > far or near < 0:
        return None
    return near, entry


def exit_(planes, o, d, skip):
    best = None
    for i, (n, off) in enumerate(planes):
        if i == skip:
            continue
        den = dot(n, d)
        if den > 1e-6:
            t = max((off - dot(n, o)) / den, 0.0)
            if best is None or t < best[0]:
                best = (t, i)
    return best


def trace(planes, nd, disp, absorb, frame, lights, shadow_cos, cap, p, d, entry, l):
    n = index_at(nd, disp, l)
    N = planes[entry][0]
    R = fresnel(max(-dot(d, N), 1e-6), 1.0, n)
    env = environment_rgb(frame, lights, shadow_cos, reflect(d, N))
    rad = [R * env[0], R * env[1], R * env[2]]
    t = refract(d, N, 1 / n)
    if t is not None:
        d = t
    w = [1 - R] * 3
    pos, cur = p, entry
    for _ in range(cap):
        e = exit_(planes, pos, d, cur)
        if e is None:
            break
        w = [w[k] * math.exp(-absorb[k] * e[0]) for k in range(3)]
        pos = add(pos, mul(d, e[0]))
        Ne = planes[e[1]][0]
        Rx = fresnel(dot(d, Ne), n, 1.0)
        if Rx < 1:
            out = refract(d, mul(Ne, -1.0), n)
            if out is not None:
                env = environment_rgb(frame, lights, shadow_cos, out)
                rad = [rad[k] + w[k] * (1 - Rx) * env[k] for k in range(3)]
        w = [w[k] * Rx for k in range(3)]
        d = reflect(d, Ne)
        cur = e[1]
        if max(w) < 1e-4:
            break
    return rad


def cube_ray():
    eye, target, upv = (3.0, 3.0, 2.5), (0.0, 0.0, 0.0), (0.0, 0.0, 1.0)
    f = norm(sub(target, eye))
    right = norm(cross(f, upv))
    up = cross(right, f)
    frame = (right, up, mul(f, -1.0))
    # The pixel (40, 30) of a 96 x 96 orthographic view 3.6 high.
    width = height = 96.0
    px, py = 40.5, 30.5
    aspect = width / height
    sx = aspect * (2 * px / width - 1)
    sy = 1 - 2 * py / height
    hh = 3.6 / 2
    origin = add(add(eye, mul(up, sy * hh)), mul(right, sx * hh))
    planes = [((float(n[0]), float(n[1]), float(n[2])), o) for n, o in CUBE]
    hit = enter(planes, origin, f)
    point = add(origin, mul(f, hit[0]))
    # The emerald tint, held as single-precision floats like every colour.
    f32 = lambda v: struct.unpack("f", struct.pack("f", v))[0]
    absorb = tuple(-math.log(f32(t)) / 1.0 for t in (0.35, 0.82, 0.5))
    results = {}
    for l in (650.0, 510.0, 475.0):
        results[l] = trace(planes, 1.58, 0.014, absorb, frame, studio_lights(), 1.0, 8, point, f, hit[1], l)
    return hit, results


def show(name, values):
    print(name, ", ".join(repr(v) for v in values))


show("spectral_rgb(600)", spectral_rgb(600.0))
show("spectral_rgb(510)", spectral_rgb(510.0))
show("spectral_rgb(437)", spectral_rgb(437.0))
show("spectral_rgb(700)", spectral_rgb(700.0))
show("normalization", normalization())
show("tonemap(0, 0.18, 1, 4, 100)", [tonemap(x) for x in (0.0, 0.18, 1.0, 4.0, 100.0)])
show("encode_srgb(0.002, 0.0031308, 0.5, 1)", [encode_srgb(x) for x in (0.002, 0.0031308, 0.5, 1.0)])
show("backdrop(0.25)", backdrop(0.25))
show("wavelengths(1)", wavelengths(1))
show("wavelengths(7)", wavelengths(7))
show("jitter(1,2,3,5)", [c for s in (1, 2, 3, 5) for c in jitter(s)])
for i in (0, 1, 23):
    d, co, ci, it = rnd_light(i)
    show(f"rnd light {i}", list(d) + [co, ci, it])
hit, rays = cube_ray()
show("cube hit", hit)
for l, r in rays.items():
    show(f"cube trace {l}", r)
