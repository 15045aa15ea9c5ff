# Which facets of the triangular brilliant at the typical proportions have a face: worked
# out by brute force in brute_force_faces.py, independently of the program's
# reconstruction.
from math import *
from brute_force_faces import report_faces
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
report_faces(tiers)
