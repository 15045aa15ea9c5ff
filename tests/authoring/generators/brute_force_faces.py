# Which planes of a tier list bound a face of the stone: intersect the
# half-spaces by brute force (every triple of planes), independently of the
# program's reconstruction. Shared by the face-count scripts beside this file.
from itertools import combinations
from math import cos, sin


# Each tier is (name, side, mast angle, depth, azimuths) with side "c" crown,
# "p" pavilion or "g" girdle; prints the planes, the faces and what is hidden.
def report_faces(tiers):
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
