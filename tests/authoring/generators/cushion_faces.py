# Which facets of the cushion at the typical proportions have a face: worked out
# by brute force in brute_force_faces.py, independently of the program's
# reconstruction.
from math import *
from brute_force_faces import report_faces
rad = radians
P, C, t, T, R, bevel = rad(41), rad(35), 0.03, 0.55, 1.35, 0.26
def d(a, r): return r*sin(a) + t*cos(a)
dbl = 2*min(bevel, 0.44); Q = max((R + 1 - dbl)*sqrt(0.5), 0.55)
def M(a1, d1, a2, d2, beta):
    det = cos(a1)*sin(a2) - sin(a1)*cos(a2)
    x = (d1*sin(a2) - d2*sin(a1))/det; y = (cos(a1)*d2 - cos(a2)*d1)/det
    return x*cos(beta) + y*sin(beta)
E = [0, pi]; S = [pi/2, 3*pi/2]; K = [pi/4, 3*pi/4, 5*pi/4, 7*pi/4]
ME = [pi/8, 7*pi/8, 9*pi/8, 15*pi/8]; MS = [3*pi/8, 5*pi/8, 11*pi/8, 13*pi/8]
PB = min(P + rad(6), rad(70)); KA = max(P - rad(1.5), rad(35))
CB = min(C + rad(9), rad(66)); SA = max(C - rad(11), rad(11))
rE = M(0, R, pi/4, Q, pi/8); rS = M(pi/2, 1, pi/4, Q, 3*pi/8)
zT = max(t + 0.08, (sin(C) + t*cos(C) - T*sin(C))/cos(C))
tiers = [("GirdleEnd", "g", pi/2, R, E), ("GirdleSide", "g", pi/2, 1, S), ("GirdleCorner", "g", pi/2, Q, K),
 ("PavilionBreakEnd", "p", PB, d(PB, R), E), ("PavilionBreakSide", "p", PB, d(PB, 1), S),
 ("PavilionBreakCorner", "p", PB, d(PB, Q), K), ("PavilionMainEnd", "p", P, d(P, rE), ME),
 ("PavilionMainSide", "p", P, d(P, rS), MS), ("PavilionKeelSide", "p", KA, d(KA, 1), S),
 ("PavilionKeelEnd", "p", KA, d(KA, R), E), ("CrownBreakEnd", "c", CB, d(CB, R), E),
 ("CrownBreakSide", "c", CB, d(CB, 1), S), ("CrownBreakCorner", "c", CB, d(CB, Q), K),
 ("CrownMainEnd", "c", C, d(C, rE), ME), ("CrownMainSide", "c", C, d(C, rS), MS),
 ("StarEnd", "c", SA, T*R*sin(SA) + zT*cos(SA), E), ("StarSide", "c", SA, T*sin(SA) + zT*cos(SA), S),
 ("StarCorner", "c", SA, T*Q*sin(SA) + zT*cos(SA), K), ("Table", "c", 0.0, zT, [0.0])]
report_faces(tiers)
