# Which facets of the triangular brilliant at the typical proportions have a face:
# intersect the half-spaces by brute force (every triple of planes),
# independently of the program's reconstruction.
from math import *
from itertools import combinations
rad = radians
P, C, t, T, s = rad(41), rad(35), 0.03, 0.55, 0.1
def d(a, r): return r*sin(a) + t*cos(a)
def M(a1, d1, a2, d2, beta):
    det = cos(a1)*sin(a2) - sin(a1)*cos(a2)
    x = (d1*sin(a2) - d2*sin(a1))/det; y = (cos(a1)*d2 - cos(a2)*d1)/det
    return x*cos(beta) + y*sin(beta)
S3 = [0, 2*pi/3, 4*pi/3]; K3 = [pi/3, pi, 5*pi/3]
M6 = [a + e for a in S3 for e in (-rad(36), rad(36))]
Rs = (1 + 0.24*s)*0.72; Rc = (1.52 - 0.3*s)*0.72; delta = rad(18 + 10*s)
H6 = [a + e for a in S3 for e in (-delta, delta)]
PB = min(P + rad(6.5), rad(70)); CB = min(C + rad(9), rad(66)); SA = max(C - rad(10.5), rad(11))
rM = M(0, 0.72, delta, Rs, rad(36))
zT = max(t + 0.07, (0.72*sin(C) + t*cos(C) - 0.72*T*sin(C))/cos(C))
tiers = [("GirdleSide", "g", pi/2, 0.72, S3), ("GirdleShoulder", "g", pi/2, Rs, H6),
 ("GirdleCorner", "g", pi/2, Rc, K3), ("PavilionBreakSide", "p", PB, d(PB, 0.72), S3),
 ("PavilionBreakShoulder", "p", PB, d(PB, Rs), H6), ("PavilionBreakCorner", "p", PB, d(PB, Rc), K3),
 ("PavilionMain", "p", P, d(P, rM), M6), ("PavilionCulet", "p", P, d(P, 0.7416), S3),
 ("CrownBreakSide", "c", CB, d(CB, 0.72), S3), ("CrownBreakShoulder", "c", CB, d(CB, Rs), H6),
 ("CrownBreakCorner", "c", CB, d(CB, Rc), K3), ("CrownMain", "c", C, d(C, rM), M6),
 ("StarSide", "c", SA, 0.72*T*sin(SA) + zT*cos(SA), S3), ("StarCorner", "c", SA, Rc*T*sin(SA) + zT*cos(SA), K3),
 ("Table", "c", 0.0, zT, [0.0])]
planes = []
for name, side, a, dep, azs in tiers:
    for phi in azs:
        z = cos(a) if side == "c" else (-cos(a) if side == "p" else 0.0)
        planes.append(((sin(a)*cos(phi), sin(a)*sin(phi), z), dep, name))
def solve(p, q, r):
    (a, da, _), (b, db, _), (c, dc, _) = p, q, r
    det = lambda x, y, z: x[0]*(y[1]*z[2]-y[2]*z[1]) - x[1]*(y[0]*z[2]-y[2]*z[0]) + x[2]*(y[0]*z[1]-y[1]*z[0])
    D = det(a, b, c)
    if abs(D) < 1e-12: return None
    return (det((da, a[1], a[2]), (db, b[1], b[2]), (dc, c[1], c[2]))/D,
            det((a[0], da, a[2]), (b[0], db, b[2]), (c[0], dc, c[2]))/D,
            det((a[0], a[1], da), (b[0], b[1], db), (c[0], c[1], dc))/D)
verts = []
for p, q, r in combinations(planes, 3):
    v = solve(p, q, r)
    if v is None: continue
    if all(n[0]*v[0] + n[1]*v[1] + n[2]*v[2] <= dd + 1e-9 for n, dd, _ in planes):
        if not any(max(abs(v[i] - w[i]) for i in range(3)) < 1e-9 for w in verts): verts.append(v)
faces = 0; hidden = []
for n, dd, name in planes:
    on = [v for v in verts if abs(n[0]*v[0] + n[1]*v[1] + n[2]*v[2] - dd) < 1e-9]
    if len(on) >= 3: faces += 1
    else: hidden.append(name)
print(len(planes), "planes,", faces, "faces; hidden:", sorted(set(hidden)), len(hidden))
