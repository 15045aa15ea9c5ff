# Independent transcription of the preform constructions for the typical
# proportions: gear 96, fold 8, L/W 1.4, bevel 0.2, bow 0.1, pavilion 42, crown 35,
# girdle 3 %, table 55 %; and the triangular preform's table at 100 %,
# which is held at 75 %.
from math import *
rad = radians
P, C, t, T = rad(42), rad(35), 0.03, 0.55
def dP(r): return r*sin(P) + t*cos(P)
def dC(r, C=C): return r*sin(C) + t*cos(C)
rows = []
# round: table
rows.append(("round", "Table", 0.0, max((dC(1) - T*sin(C))/cos(C), t + 0.04)))
# oval
m = 1.4
sn, cs = sin(pi/16), cos(pi/16)
w = cs*cs - m*m*sn*sn
if w > 0.05: m = sqrt((m*m*cs*cs - sn*sn)/w)
table = inf
for j in range(1, 5):
    a = (2*j - 1)*pi/16
    r = hypot(m*cos(a), sin(a))
    rows += [("oval", "Girdle%d" % j, pi/2, r), ("oval", "Pavilion%d" % j, P, dP(r))]
    table = min(table, (dC(r) - T*r*sin(C))/cos(C))
rows.append(("oval", "Table", 0.0, max(table, t + 0.05)))
# emerald
R = 1.4; dbl = 2*min(0.2, 0.44); Q = max((R + 1 - dbl)*sqrt(0.5), 0.55)
rows += [("emerald", "GirdleCorner", pi/2, Q), ("emerald", "PavilionCorner", P, dP(Q)),
         ("emerald", "CrownEnd", C, dC(R))]
# cushion
p = 4.4 - 9*min(0.1, 0.22); p = min(max(p, 2.4), 4.4); q = p/(p - 1)
def rc(th): return (abs(sin(th))**q + (R*abs(cos(th)))**q)**(1/q)
rows += [("cushion", "GirdleShoulderE", pi/2, rc(pi/8)), ("cushion", "CrownCorner", C, dC(rc(pi/4))),
         ("cushion", "GirdleEnd", pi/2, rc(0.0))]
# triangular
s = 0.1; sh = (1 + 0.26*s)*0.72; co = (1.55 - 0.35*s)*0.72
rows += [("triangular", "GirdleShoulder", pi/2, sh), ("triangular", "GirdleCorner", pi/2, co),
         ("triangular", "PavilionCorner", P, dP(co)),
         ("triangular", "Table", 0.0, max((dC(0.72) - 0.72*T*sin(C))/cos(C), t + 0.05))]
for kind, name, a, d in rows:
    print('      {PreformKind::%s, 55, "%s", %.17g, %.17g},' % (kind, name, a, d))
T = 0.75
print('      {PreformKind::triangular, 100, "Table", 0, %.17g},' %
      max((dC(0.72) - 0.72*T*sin(C))/cos(C), t + 0.05))
