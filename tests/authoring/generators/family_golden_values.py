# Independent transcription of the cut-family constructions for the typical
# proportions: gear 96, fold 8, L/W 1.35, bevel 0.26, bow 0.1, 3 pavilion and 2 crown
# steps, pavilion 41, crown 35, girdle 3 %, table 55 %.
from math import *
rad = radians
P, C, t, T = rad(41), rad(35), 0.03, 0.55
R, bevel, s = 1.35, 0.26, 0.1
def d(a, r): return r*sin(a) + t*cos(a)
def Qof(R, b):
    dbl = 0.16 if b < 0.08 else 2*min(b, 0.44)
    return max((R + 1 - dbl)*sqrt(0.5), 0.55)
def M(a1, d1, a2, d2, beta):
    det = cos(a1)*sin(a2) - sin(a1)*cos(a2)
    x = (d1*sin(a2) - d2*sin(a1))/det
    y = (cos(a1)*d2 - cos(a2)*d1)/det
    return x*cos(beta) + y*sin(beta)
def brk(m, k):
    h = hypot(cos(m), k*sin(m))
    if h <= 1e-12: return rad(15.4)
    return acos(min(max(cos(m)/h, 1e-4), 0.999999)) + rad(0.4)
def star(X, Z, p, zT):
    u, w = X - p, zT - Z
    h = hypot(u, w)
    if h <= 1e-12: return rad(15)
    return acos(min(max(u/h, 1e-4), 0.999999))
rows = []
# step
Q = Qof(R, bevel)
Np, Nc = 3, 2
wp = 0.92/Np; radii = [R, 1, Q]; h = -t
for i in range(1, Np+1):
    a = min(P + (Np - i)*rad(5.5), rad(74))
    for j, w in enumerate(["End", "Side", "Corner"]):
        rows.append(("step", "P%d%s" % (i, w), a, radii[j]*sin(a) - h*cos(a)))
    radii = [max(r - wp, 0.05) for r in radii]; h -= wp*tan(a)
wc = (1 - T)/Nc; radii = [R, 1, Q]; g = t
for i in range(1, Nc+1):
    c = min(C + (Nc - i)*rad(7.5), rad(66))
    for j, w in enumerate(["End", "Side", "Corner"]):
        rows.append(("step", "C%d%s" % (i, w), c, radii[j]*sin(c) + g*cos(c)))
    radii = [max(r - wc, 0.15) for r in radii]; g += wc*tan(c)
rows.append(("step", "Table", 0.0, max(t + 0.06, g)))
# portuguese, n = 8
n = 8; hh = pi/(2*n); c1 = cos(hh); c2 = cos(2*hh); k = 1/c1
P2 = min(P + rad(2.8), rad(64)); PB = min(max(brk(P2, k), P2 + rad(2.2)), rad(82))
C2 = min(C + rad(6), rad(58)); CB = min(C2 + rad(6.5), rad(70))
dPB = d(PB, 1); dP2 = k*sin(P2) + t*cos(P2); dCB = d(CB, 1); dC2 = k*sin(C2) + t*cos(C2)
Dp = c2*sin(P2)*cos(PB) - cos(P2)*c1*sin(PB)
Xp = (cos(PB)*dP2 - cos(P2)*dPB)/Dp; Zp = (c1*sin(PB)*dP2 - c2*sin(P2)*dPB)/Dp
Dc = cos(C2)*c1*sin(CB) - c2*sin(C2)*cos(CB)
Xc = (cos(C2)*dCB - dC2*cos(CB))/Dc; Zc = (dC2*c1*sin(CB) - c2*sin(C2)*dCB)/Dc
dCm = Xc*sin(C) + Zc*cos(C)
Ds = c2*sin(C)*cos(C2) - cos(C)*sin(C2)
Xs = (cos(C2)*dCm - cos(C)*dC2)/Ds; Zs = (c2*sin(C)*dC2 - sin(C2)*dCm)/Ds
a_ = 0.9*Xs/c2; b_ = (dCm - cos(C)*(Zs + 0.025))/sin(C); m = min(a_, b_)
r = min(k*T, m) if m > 0.22 else k*T
zT = (dCm - r*sin(C))/cos(C)
assert Xs - c2*r > 1e-4 and zT - Zs > 1e-4
S = star(Xs, Zs, c2*r, zT)
rows += [("portuguese", "PavilionBreak", PB, dPB), ("portuguese", "PavilionTier2", P2, dP2),
         ("portuguese", "PavilionMain", P, Xp*sin(P) - Zp*cos(P)),
         ("portuguese", "CrownBreak", CB, dCB), ("portuguese", "CrownTier2", C2, dC2),
         ("portuguese", "CrownMain", C, dCm), ("portuguese", "Star", S, Xs*sin(S) + Zs*cos(S)),
         ("portuguese", "Table", 0.0, max(t + 0.08, zT))]
# cut-corner cushion
PB = min(P + rad(6), rad(70)); KA = max(P - rad(1.5), rad(35))
CB = min(C + rad(9), rad(66)); SA = max(C - rad(11), rad(11))
rE = M(0, R, pi/4, Q, pi/8); rS = M(pi/2, 1, pi/4, Q, 3*pi/8)
zT = max(t + 0.08, (sin(C) + t*cos(C) - T*sin(C))/cos(C))
rows += [("cushion", "GirdleCorner", pi/2, Q),
         ("cushion", "PavilionBreakEnd", PB, d(PB, R)), ("cushion", "PavilionBreakCorner", PB, d(PB, Q)),
         ("cushion", "PavilionMainEnd", P, d(P, rE)), ("cushion", "PavilionMainSide", P, d(P, rS)),
         ("cushion", "PavilionKeelSide", KA, d(KA, 1)), ("cushion", "PavilionKeelEnd", KA, d(KA, R)),
         ("cushion", "CrownBreakEnd", CB, d(CB, R)), ("cushion", "CrownMainSide", C, d(C, rS)),
         ("cushion", "StarEnd", SA, T*R*sin(SA) + zT*cos(SA)),
         ("cushion", "StarSide", SA, T*sin(SA) + zT*cos(SA)),
         ("cushion", "StarCorner", SA, T*Q*sin(SA) + zT*cos(SA)), ("cushion", "Table", 0.0, zT)]
# triangular brilliant
Rs = (1 + 0.24*s)*0.72; Rc = (1.52 - 0.3*s)*0.72; delta = rad(18 + 10*s)
PB = min(P + rad(6.5), rad(70)); CB = min(C + rad(9), rad(66)); SA = max(C - rad(10.5), rad(11))
rM = M(0, 0.72, delta, Rs, rad(36))
zT = max(t + 0.07, (0.72*sin(C) + t*cos(C) - 0.72*T*sin(C))/cos(C))
rows += [("triangular", "GirdleShoulder", pi/2, Rs), ("triangular", "GirdleCorner", pi/2, Rc),
         ("triangular", "PavilionBreakShoulder", PB, d(PB, Rs)),
         ("triangular", "PavilionMain", P, d(P, rM)), ("triangular", "PavilionCulet", P, d(P, 0.7416)),
         ("triangular", "CrownBreakCorner", CB, d(CB, Rc)), ("triangular", "CrownMain", C, d(C, rM)),
         ("triangular", "StarSide", SA, 0.72*T*sin(SA) + zT*cos(SA)),
         ("triangular", "StarCorner", SA, Rc*T*sin(SA) + zT*cos(SA)), ("triangular", "Table", 0.0, zT)]
kinds = {"step": "step", "portuguese": "portuguese", "cushion": "cut_corner_cushion",
         "triangular": "triangular_brilliant"}
for f, name, a, dd in rows:
    print('      {FamilyKind::%s, "%s", %.17g, %.17g},' % (kinds[f], name, a, dd))
