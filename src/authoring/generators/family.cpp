// The cut-family generators.

#include "authoring/generators/detail/family.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "authoring/generators/detail/design_builder.hpp"
#include "authoring/generators/detail/proportions.hpp"

namespace orvel::authoring {

namespace {

using detail::chosen;
using detail::clamped;
using detail::DesignBuilder;
using detail::flanking;
using detail::outline_corners;
using detail::outline_ends;
using detail::outline_sides;
using detail::radians;
using detail::regular_azimuths;
using domain::FacetSide;

// Turns a handful of proportions into the facet tiers of a cut design. generate_family checks the
// gear, then picks one generator by kind; that generator limits the proportions, solves for the
// points where facets meet and hands tiers to a DesignBuilder, whose finish() gives the result. A
// tier is a set of planes sharing one angle from the horizontal and one distance from the origin.
// A facet through radius r and height z has depth r·sin a + z·cos a on the crown and r·sin a −
// z·cos a on the pavilion. Heights are measured from the middle of the girdle, whose band runs
// from −t to t.
constexpr double pi = std::numbers::pi;

// Depth of a crown or pavilion tier at angle a standing over girdle radius r.
struct Depth {
  // Half the girdle height, as a fraction of the unit radius. The crown starts at +t and the
  // pavilion at −t, so one formula serves both sides. For a = 40°, r = 1 and t = 0.02 the depth is
  // 0.643 + 0.015 = 0.658.
  double t;
  double operator()(double a, double r) const { return r * std::sin(a) + t * std::cos(a); }
};

// Keeps the later acos between about 0.08° and 89.99°, so a computed facet can come out neither
// flat like the table nor upright like the girdle, and a quotient rounded past 1 cannot give NaN.
double clamped_cosine(double x) { return std::clamp(x, 1e-4, 0.999999); }

// The break angle that goes with a main angle m on a fold whose girdle
// corners lie at k times the girdle radius.
double break_angle(double m, double k) {
  // cos(m) / length is the cosine of atan(k·tan m), so the result is that angle plus 0.4°. For m =
  // 40° and k = 1.0196 (eight-fold) it is 40.55° + 0.4° = 40.95°.
  const double length = std::hypot(std::cos(m), k * std::sin(m));
  if (length <= 1e-12) return radians(15.4);
  return std::acos(clamped_cosine(std::cos(m) / length)) + radians(0.4);
}

// The angle of a star through a tip (X, Z) and a table corner at
// horizontal distance p and height zT.
double star_angle(double X, double Z, double p, double zT) {
  // u is the horizontal run from the table edge out to the tip and w the rise between them, so the
  // angle is atan(w / u): 0.1 across and 0.05 up gives 26.6°. The sign of w is lost in the
  // hypotenuse, so callers first test that both u and w are positive.
  const double u = X - p;
  const double w = zT - Z;
  const double length = std::hypot(u, w);
  if (length <= 1e-12) return radians(15.0);
  return std::acos(clamped_cosine(u / length));
}

// The distance along azimuth β of the point where the vertical girdle
// planes x·cos α1 + y·sin α1 = d1 and x·cos α2 + y·sin α2 = d2 cross: the
// radius at which a main through that girdle meet must stand.
double meet_projection(double a1, double d1, double a2, double d2, double beta) {
  // Cramer's rule, with det = sin(a2 − a1). The two azimuths must be neither equal nor opposite,
  // or the planes are parallel and the division is by zero. Planes at 0° and 90°, both at distance
  // 1, cross at (1, 1), which along 45° lies 1.414 out.
  const double det = std::cos(a1) * std::sin(a2) - std::sin(a1) * std::cos(a2);
  const double x = (d1 * std::sin(a2) - d2 * std::sin(a1)) / det;
  const double y = (std::cos(a1) * d2 - std::cos(a2) * d1) / det;
  return x * std::cos(beta) + y * std::sin(beta);
}

// The angles and azimuths that an n-fold round outline shares between its generators. The girdle
// has 2n flats at distance 1, and its corners fall midway between them.
struct Fold {
  std::uint32_t n;
  // h is half the step between neighbouring girdle flats, which is also the angle from a corner to
  // the nearest flat. c1 is the cosine across h, c2 the cosine across 2h (from a main to the
  // azimuth midway between mains), and k = 1 / c1 the radius of a girdle corner. For n = 8: h =
  // 11.25°, c1 = 0.981, c2 = 0.924, k = 1.0196.
  double h, c1, c2, k;
  std::vector<double> a2n, an, an_turned;
};

Fold fold_of(std::uint32_t n) {
  Fold f;
  f.n = n;
  f.h = pi / (2.0 * n);
  f.c1 = std::cos(f.h);
  f.c2 = std::cos(2.0 * f.h);
  f.k = 1.0 / f.c1;
  // Starting the 2n flats at h puts girdle corners at 0, 2h, 4h and so on. The tiers in an then
  // stand on every second corner and those in an_turned on the corners between. Changing a start
  // angle here without c1, c2 and k would break the meets solved from them.
  f.a2n = regular_azimuths(2 * n, f.h);
  f.an = regular_azimuths(n, 0.0);
  f.an_turned = regular_azimuths(n, pi / n);
  return f;
}

base::Expected<domain::Design> round_brilliant(const FamilySpec& spec, base::IdGenerator& ids) {
  const double P = radians(clamped(spec.pavilion_angle_degrees, 24, 24, 62));
  const double C = radians(clamped(spec.crown_angle_degrees, 16, 16, 52));
  const double t = clamped(spec.girdle_percent, 1, 1, 10) / 100.0;
  const double T = clamped(spec.table_percent, 38, 38, 72) / 100.0;
  // A fold other than 6, 10 or 12 becomes 8, so an odd or zero fold never reaches the division in
  // fold_of.
  const std::uint32_t n = spec.radial_fold == 6 || spec.radial_fold == 10 || spec.radial_fold == 12
                              ? spec.radial_fold
                              : 8;
  const Fold f = fold_of(n);
  const Depth d{t};

  // Breaks are steeper than mains, so they hold the girdle edge and give way to the mains further
  // in. At P = 41° and eight-fold, break_angle gives about 41.95°, so the floor of P + 1.6° =
  // 42.6° decides.
  const double B = std::min(std::max(break_angle(P, f.k), P + radians(1.6)), radians(82));
  const double CB = std::min(C + radians(6), radians(68));
  // Mains pass through girdle corners at radius k, not through flats at radius 1. With radius 1
  // they would slice the corners off and the girdle edge would no longer be level.
  const double dPM = f.k * std::sin(P) + t * std::cos(P);
  const double dC = f.k * std::sin(C) + t * std::cos(C);
  const double dCB = d(CB, 1.0);

  double zT = 0.0;
  bool star = false;
  double S = 0.0, star_depth = 0.0;
  // Determinant for the tip (X, Z) where two crown breaks and two mains meet, on the azimuth
  // midway between mains. There the main plane reads X·c2·sin C + Z·cos C = dC and the break plane
  // X·c1·sin CB + Z·cos CB = dCB. For eight-fold, C = 35° and t = 0.02 the tip is about (0.755,
  // 0.245).
  const double D = std::cos(C) * f.c1 * std::sin(CB) - f.c2 * std::sin(C) * std::cos(CB);
  if (std::fabs(D) >= 1e-12) {
    const double X = (std::cos(C) * dCB - dC * std::cos(CB)) / D;
    const double Z = (dC * f.c1 * std::sin(CB) - f.c2 * std::sin(C) * dCB) / D;
    // Two upper limits on r, the radius of the table corners, which lie on the mains. a keeps the
    // table edge, at c2·r, within 92% of the tip's radius; b keeps the table at least 0.03 above
    // the tip. Together they leave room for a star facet.
    const double a = 0.92 * X / f.c2;
    const double b = (dC - std::cos(C) * (Z + 0.03)) / std::sin(C);
    const double m = std::min(a, b);
    // A limit of 0.25 or less would shrink the table too far, so the requested size is used
    // instead and the test below decides whether a star still fits. In the 35° example with T =
    // 0.56, a = 0.752 and b = 0.655 both exceed k·T = 0.571, so the request stands.
    const double r = m > 0.25 ? std::min(f.k * T, m) : f.k * T;
    // Height at which the main plane reaches radius r, so that table and mains meet in the table
    // corners. Here 0.571 gives zT = 0.334.
    zT = (dC - r * std::sin(C)) / std::cos(C);
    // Star facets face midway between mains, so the table corner at radius r counts as c2·r in
    // their direction.
    const double u = X - f.c2 * r;
    const double w = zT - Z;
    if (u > 1e-4 && w > 1e-4) {
      star = true;
      S = star_angle(X, Z, f.c2 * r, zT);
      // The plane passes through the break tip at angle S and, because S was taken from both
      // points, through the table edge as well. The example gives S of about 21.3°.
      star_depth = X * std::sin(S) + Z * std::cos(S);
    }
  } else {
    // With main and break planes nearly parallel in this section there is no tip to solve for; the
    // table takes its requested size and no star is cut.
    zT = (dC - f.k * T * std::sin(C)) / std::cos(C);
  }

  const std::string fold_text = std::to_string(n);
  DesignBuilder builder(chosen(spec.stable_key, "family-round-brilliant"),
                        chosen(spec.name, "Round Brilliant (" + fold_text + "-fold)"), spec.gear, n,
                        spec.refractive_index, ids);
  builder.add_tier("Girdle", FacetSide::girdle, pi / 2, 1.0, f.a2n, "Cut level girdle outline");
  builder.add_tier("PavilionBreak", FacetSide::pavilion, B, d(B, 1.0), f.a2n,
                   "Cut pavilion breaks to the girdle line");
  builder.add_tier("PavilionMain", FacetSide::pavilion, P, dPM, f.an,
                   "Cut pavilion mains to girdle corners and culet centerpoint");
  builder.add_tier("CrownBreak", FacetSide::crown, CB, dCB, f.a2n,
                   "Cut crown breaks setting level girdle thickness");
  builder.add_tier("CrownMain", FacetSide::crown, C, dC, f.an, "Cut crown mains to girdle corners");
  if (star) {
    builder.add_tier("Star", FacetSide::crown, S, star_depth, f.an_turned,
                     "Cut star facets meeting crown break tips and table corners");
  }
  // At angle 0 the depth is simply the table's height. It stays at least 0.06 above the girdle's
  // upper edge even when the mains would put it lower.
  builder.add_tier("Table", FacetSide::table, 0.0, std::max(t + 0.06, zT), {0.0},
                   "Cut table to star and crown main tips");
  return builder.finish();
}

base::Expected<domain::Design> step_cut(const FamilySpec& spec, base::IdGenerator& ids) {
  const double P = radians(clamped(spec.pavilion_angle_degrees, 34, 34, 56));
  const double C = radians(clamped(spec.crown_angle_degrees, 18, 18, 44));
  const double t = clamped(spec.girdle_percent, 1, 1, 10) / 100.0;
  const double T = clamped(spec.table_percent, 42, 42, 74) / 100.0;
  const double R = clamped(spec.length_to_width, 1, 1, 2);
  // Step counts are forced to 2 to 4 on the pavilion and 2 or 3 on the crown, so the divisions by
  // Np and Nc below are never by zero.
  const std::uint32_t Np = spec.pavilion_steps < 3 ? 2 : spec.pavilion_steps == 3 ? 3 : 4;
  const std::uint32_t Nc = spec.crown_steps > 2 ? 3 : 2;
  const double Q = detail::corner_radius(R, spec.corner_bevel);
  // At equal length and width the ends and sides lie at the same distance, so the design has
  // four-fold symmetry; otherwise two-fold. The default name follows the same test.
  const bool square = std::fabs(R - 1.0) < 1e-4;

  DesignBuilder builder(chosen(spec.stable_key, "family-emerald-step"),
                        chosen(spec.name, square ? "Square Step Cut" : "Emerald Step Cut"),
                        spec.gear, square ? 4 : 2, spec.refractive_index, ids);
  builder.add_tier("GirdleEnd", FacetSide::girdle, pi / 2, R, outline_ends, "Cut girdle ends");
  builder.add_tier("GirdleSide", FacetSide::girdle, pi / 2, 1.0, outline_sides, "Cut girdle sides");
  builder.add_tier("GirdleCorner", FacetSide::girdle, pi / 2, Q, outline_corners,
                   "Cut 45-degree corner girdles");

  struct Part {
    const char* word;
    const char* plural;
    const std::vector<double>* azimuths;
  };
  // The order must match that of radii and crown_radii, because index j pairs a direction with its
  // distance.
  const Part parts[] = {{"End", " ends", &outline_ends},
                        {"Side", " sides", &outline_sides},
                        {"Corner", " corners", &outline_corners}};

  // The steps together cover 0.92 of the half-width, so the side radius runs from 1 down to 0.08.
  // With two steps it goes 1, 0.54, 0.08.
  const double wp = 0.92 / Np;
  double radii[3] = {R, 1.0, Q};
  double h = -t;
  for (std::uint32_t i = 1; i <= Np; ++i) {
    // The last step has the main angle and each one before it is 5.5° steeper: three steps at P =
    // 40° are cut at 51°, 45.5° and 40°. Np − i is unsigned and cannot wrap because i stops at Np.
    const double a = std::min(P + (Np - i) * radians(5.5), radians(74));
    const std::string step = std::to_string(i);
    for (int j = 0; j < 3; ++j) {
      builder.add_tier("P" + step + parts[j].word, FacetSide::pavilion, a,
                       radii[j] * std::sin(a) - h * std::cos(a), *parts[j].azimuths,
                       "Cut pavilion step " + step + parts[j].plural);
    }
    // Moves to the lower edge of the step just cut, where the next one begins. Radii and h must
    // change after all three directions are added, since ends, sides and corners of one step share
    // the same upper level.
    for (double& r : radii) r = std::max(r - wp, 0.05);
    h -= wp * std::tan(a);
  }

  // The crown steps share the width outside the table, so the side radius ends at T. With T = 0.6
  // and three steps each is 0.133 wide.
  const double wc = (1.0 - T) / Nc;
  double crown_radii[3] = {R, 1.0, Q};
  double g = t;
  for (std::uint32_t i = 1; i <= Nc; ++i) {
    // As on the pavilion, the steepest step lies at the girdle: C = 30° with three steps gives
    // 45°, 37.5° and 30°.
    const double c = std::min(C + (Nc - i) * radians(7.5), radians(66));
    const std::string step = std::to_string(i);
    for (int j = 0; j < 3; ++j) {
      builder.add_tier("C" + step + parts[j].word, FacetSide::crown, c,
                       crown_radii[j] * std::sin(c) + g * std::cos(c), *parts[j].azimuths,
                       "Cut crown step " + step + parts[j].plural);
    }
    for (double& r : crown_radii) r = std::max(r - wc, 0.15);
    // After the last step g is the height where the crown ends and becomes the table height. The
    // 30° example with t = 0.02 reaches about 0.333.
    g += wc * std::tan(c);
  }
  builder.add_tier("Table", FacetSide::table, 0.0, std::max(t + 0.06, g), {0.0},
                   "Cut octagonal table to top crown step");
  return builder.finish();
}

base::Expected<domain::Design> portuguese(const FamilySpec& spec, base::IdGenerator& ids) {
  const double P = radians(clamped(spec.pavilion_angle_degrees, 26, 26, 56));
  const double C = radians(clamped(spec.crown_angle_degrees, 18, 18, 44));
  const double t = clamped(spec.girdle_percent, 1, 1, 10) / 100.0;
  const double T = clamped(spec.table_percent, 34, 34, 62) / 100.0;
  const std::uint32_t n = spec.radial_fold == 12 || spec.radial_fold == 16 ? spec.radial_fold : 8;
  const Fold f = fold_of(n);
  const Depth d{t};

  // Each side has three slopes, steepest at the girdle: breaks, a middle tier on the girdle
  // corners, then mains. The mains are not tied to the girdle; their depth follows from where the
  // two outer tiers meet.
  const double P2 = std::min(P + radians(2.8), radians(64));
  const double PB = std::min(std::max(break_angle(P2, f.k), P2 + radians(2.2)), radians(82));
  const double C2 = std::min(C + radians(6), radians(58));
  const double CB = std::min(C2 + radians(6.5), radians(70));
  const double dPB = d(PB, 1.0);
  const double dP2 = f.k * std::sin(P2) + t * std::cos(P2);
  const double dCB = d(CB, 1.0);
  const double dC2 = f.k * std::sin(C2) + t * std::cos(C2);

  std::optional<double> pavilion_main;
  // Solves for the tip where breaks and middle tier meet, midway between the middle-tier facets.
  // Zp is negative below the girdle, hence the minus sign when the main's depth is taken through
  // that tip. Without a solution the optional stays empty and the tier is left out.
  const double Dp = f.c2 * std::sin(P2) * std::cos(PB) - std::cos(P2) * f.c1 * std::sin(PB);
  if (std::fabs(Dp) >= 1e-12) {
    const double Xp = (std::cos(PB) * dP2 - std::cos(P2) * dPB) / Dp;
    const double Zp = (f.c1 * std::sin(PB) * dP2 - f.c2 * std::sin(P2) * dPB) / Dp;
    pavilion_main = Xp * std::sin(P) - Zp * std::cos(P);
  }

  bool crown_main = false;
  // Fallback depth through radius 0.72·k at 0.14 above the girdle edge. If the tip below cannot be
  // solved, no crown main is added and this value still feeds the star and table heights.
  double dCm = 0.72 * f.k * std::sin(C) + (t + 0.14) * std::cos(C);
  const double Dc = std::cos(C2) * f.c1 * std::sin(CB) - f.c2 * std::sin(C2) * std::cos(CB);
  if (std::fabs(Dc) >= 1e-12) {
    const double Xc = (std::cos(C2) * dCB - dC2 * std::cos(CB)) / Dc;
    const double Zc = (dC2 * f.c1 * std::sin(CB) - f.c2 * std::sin(C2) * dCB) / Dc;
    dCm = Xc * std::sin(C) + Zc * std::cos(C);
    crown_main = true;
  }

  bool star = false;
  double S = 0.0, star_depth = 0.0, zT = 0.0;
  // The star tip here is where the mains meet the middle tier, on the middle tier's own azimuth.
  // So c2 belongs to the main's term alone, and the stars use an while the table corners lie on
  // an_turned, the reverse of round_brilliant.
  const double Ds = f.c2 * std::sin(C) * std::cos(C2) - std::cos(C) * std::sin(C2);
  if (std::fabs(Ds) >= 1e-12) {
    const double Xs = (std::cos(C2) * dCm - std::cos(C) * dC2) / Ds;
    const double Zs = (f.c2 * std::sin(C) * dC2 - std::sin(C2) * dCm) / Ds;
    // The same two limits as in round_brilliant with looser margins: the table edge within 90% of
    // the tip radius and at least 0.025 above it.
    const double a = 0.9 * Xs / f.c2;
    const double b = (dCm - std::cos(C) * (Zs + 0.025)) / std::sin(C);
    const double m = std::min(a, b);
    const double r = m > 0.22 ? std::min(f.k * T, m) : f.k * T;
    zT = (dCm - r * std::sin(C)) / std::cos(C);
    if (Xs - f.c2 * r > 1e-4 && zT - Zs > 1e-4) {
      star = true;
      S = star_angle(Xs, Zs, f.c2 * r, zT);
      star_depth = Xs * std::sin(S) + Zs * std::cos(S);
    }
  } else {
    zT = (dCm - f.k * T * std::sin(C)) / std::cos(C);
  }

  const std::string fold_text = std::to_string(n);
  DesignBuilder builder(chosen(spec.stable_key, "family-portuguese"),
                        chosen(spec.name, "Portuguese Brilliant (" + fold_text + "-fold)"),
                        spec.gear, n, spec.refractive_index, ids);
  builder.add_tier("Girdle", FacetSide::girdle, pi / 2, 1.0, f.a2n,
                   "Cut multi-fold girdle outline");
  builder.add_tier("PavilionBreak", FacetSide::pavilion, PB, dPB, f.a2n,
                   "Cut steep pavilion breaks to girdle");
  builder.add_tier("PavilionTier2", FacetSide::pavilion, P2, dP2, f.an,
                   "Cut mid-pavilion tier to girdle corners");
  if (pavilion_main) {
    builder.add_tier("PavilionMain", FacetSide::pavilion, P, *pavilion_main, f.an_turned,
                     "Cut lower pavilion mains to culet centerpoint");
  }
  builder.add_tier("CrownBreak", FacetSide::crown, CB, dCB, f.a2n,
                   "Cut lower crown breaks setting girdle");
  builder.add_tier("CrownTier2", FacetSide::crown, C2, dC2, f.an,
                   "Cut mid-crown tier to girdle corners");
  if (crown_main) {
    builder.add_tier("CrownMain", FacetSide::crown, C, dCm, f.an_turned,
                     "Cut upper crown mains through mid-crown tips");
  }
  if (star) {
    builder.add_tier("Star", FacetSide::crown, S, star_depth, f.an,
                     "Cut upper star facets to table corners");
  }
  builder.add_tier("Table", FacetSide::table, 0.0, std::max(t + 0.08, zT), {0.0}, "Cut table");
  return builder.finish();
}

base::Expected<domain::Design> cut_corner_cushion(const FamilySpec& spec, base::IdGenerator& ids) {
  const double P = radians(clamped(spec.pavilion_angle_degrees, 34, 34, 56));
  const double C = radians(clamped(spec.crown_angle_degrees, 20, 20, 44));
  const double t = clamped(spec.girdle_percent, 1, 1, 10) / 100.0;
  const double T = clamped(spec.table_percent, 42, 42, 68) / 100.0;
  const double R = clamped(spec.length_to_width, 1, 1, 2);
  const double Q = detail::corner_radius(R, spec.corner_bevel);
  const bool square = std::fabs(R - 1.0) < 1e-4;
  const Depth d{t};

  const double PB = std::min(P + radians(6), radians(70));
  // The keel tier is 1.5° flatter than the mains, but not below 35°; the floor decides when P is
  // under 36.5°.
  const double KA = std::max(P - radians(1.5), radians(35));
  const double CB = std::min(C + radians(9), radians(66));
  const double SA = std::max(C - radians(11), radians(11));
  // Split mains face midway between a corner and an end or side, so their radius is taken from the
  // girdle corner those two flats form. With R = 1 and Q = 1.1 the meet is (1, 0.556) and rE about
  // 1.137.
  const double rE = meet_projection(0.0, R, pi / 4, Q, pi / 8);
  const double rS = meet_projection(pi / 2, 1.0, pi / 4, Q, 3 * pi / 8);
  // Mirror images of one azimuth across both axes, so a single depth fits the four facets.
  const std::vector<double> main_ends{pi / 8, 7 * pi / 8, 9 * pi / 8, 15 * pi / 8};
  const std::vector<double> main_sides{3 * pi / 8, 5 * pi / 8, 11 * pi / 8, 13 * pi / 8};
  const double zT =
      std::max(t + 0.08, (std::sin(C) + t * std::cos(C) - T * std::sin(C)) / std::cos(C));
  // Depth of a star that reaches the table height exactly at radius r. Passing T times each girdle
  // distance makes the table a scaled copy of the girdle outline.
  const auto star = [&](double r) { return r * std::sin(SA) + zT * std::cos(SA); };

  DesignBuilder builder(
      chosen(spec.stable_key, "family-cut-corner-cushion"),
      chosen(spec.name, square ? "Square Cut-Corner Brilliant" : "Cut-Corner Cushion Brilliant"),
      spec.gear, square ? 4 : 2, spec.refractive_index, ids);
  builder.add_tier("GirdleEnd", FacetSide::girdle, pi / 2, R, outline_ends, "Cut girdle ends");
  builder.add_tier("GirdleSide", FacetSide::girdle, pi / 2, 1.0, outline_sides, "Cut girdle sides");
  builder.add_tier("GirdleCorner", FacetSide::girdle, pi / 2, Q, outline_corners,
                   "Cut corner girdles");
  builder.add_tier("PavilionBreakEnd", FacetSide::pavilion, PB, d(PB, R), outline_ends,
                   "Cut pavilion break ends");
  builder.add_tier("PavilionBreakSide", FacetSide::pavilion, PB, d(PB, 1.0), outline_sides,
                   "Cut pavilion break sides");
  builder.add_tier("PavilionBreakCorner", FacetSide::pavilion, PB, d(PB, Q), outline_corners,
                   "Cut pavilion break corners");
  builder.add_tier("PavilionMainEnd", FacetSide::pavilion, P, d(P, rE), main_ends,
                   "Cut split pavilion mains through end-corner meets");
  builder.add_tier("PavilionMainSide", FacetSide::pavilion, P, d(P, rS), main_sides,
                   "Cut split pavilion mains through side-corner meets");
  builder.add_tier("PavilionKeelSide", FacetSide::pavilion, KA, d(KA, 1.0), outline_sides,
                   "Cut lower pavilion side mains to keel");
  builder.add_tier("PavilionKeelEnd", FacetSide::pavilion, KA, d(KA, R), outline_ends,
                   "Cut lower pavilion end mains to keel");
  builder.add_tier("CrownBreakEnd", FacetSide::crown, CB, d(CB, R), outline_ends,
                   "Cut crown break ends setting girdle");
  builder.add_tier("CrownBreakSide", FacetSide::crown, CB, d(CB, 1.0), outline_sides,
                   "Cut crown break sides setting girdle");
  builder.add_tier("CrownBreakCorner", FacetSide::crown, CB, d(CB, Q), outline_corners,
                   "Cut crown break corners");
  builder.add_tier("CrownMainEnd", FacetSide::crown, C, d(C, rE), main_ends,
                   "Cut crown mains through end-corner meets");
  builder.add_tier("CrownMainSide", FacetSide::crown, C, d(C, rS), main_sides,
                   "Cut crown mains through side-corner meets");
  builder.add_tier("StarEnd", FacetSide::crown, SA, star(T * R), outline_ends,
                   "Cut end star facets to table");
  builder.add_tier("StarSide", FacetSide::crown, SA, star(T), outline_sides,
                   "Cut side star facets to table");
  builder.add_tier("StarCorner", FacetSide::crown, SA, star(T * Q), outline_corners,
                   "Cut corner star facets to table");
  builder.add_tier("Table", FacetSide::table, 0.0, zT, {0.0}, "Cut table");
  return builder.finish();
}

base::Expected<domain::Design> triangular_brilliant(const FamilySpec& spec,
                                                    base::IdGenerator& ids) {
  const double P = radians(clamped(spec.pavilion_angle_degrees, 32, 32, 56));
  const double C = radians(clamped(spec.crown_angle_degrees, 18, 18, 44));
  const double t = clamped(spec.girdle_percent, 1, 1, 10) / 100.0;
  const double T = clamped(spec.table_percent, 40, 40, 68) / 100.0;
  const double s = clamped(spec.outline_bow, 0, 0, 0.22);
  const Depth d{t};

  const std::vector<double> side_azimuths = regular_azimuths(3, 0.0);
  const std::vector<double> corner_azimuths = regular_azimuths(3, pi / 3);
  const std::vector<double> mains = flanking(side_azimuths, radians(36));
  const double side = 0.72;
  // As the bow s grows, shoulders move out and corners move in, which rounds the sides. The bare
  // triangle would have corners at 1.44; Rc cuts them at 1.094 for s = 0 and about 1.047 for s =
  // 0.22.
  const double Rs = (1.0 + 0.24 * s) * 0.72;
  const double Rc = (1.52 - 0.3 * s) * 0.72;
  // Below this bow the shoulder tiers are left out of girdle, pavilion and crown alike. The choice
  // of rM must follow the same flag, since it depends on which flats meet next to a side.
  const bool shoulders = s > 0.015;
  const double delta = radians(18.0 + 10.0 * s);
  const std::vector<double> shoulder_azimuths = flanking(side_azimuths, delta);

  const double PB = std::min(P + radians(6.5), radians(70));
  const double CB = std::min(C + radians(9), radians(66));
  const double SA = std::max(C - radians(10.5), radians(11));
  double rM = 0.0;
  if (shoulders) {
    // Side and shoulder planes are sin(delta) away from parallel, and meet_projection divides by
    // that, so the guard must come first. For s = 0.1 the meet is (0.72, 0.174) and rM about
    // 0.685.
    rM = std::fabs(std::sin(delta)) < 1e-12
             ? 0.72 * std::cos(radians(36)) + 0.4 * std::sin(radians(36))
             : meet_projection(0.0, side, delta, Rs, radians(36));
  } else {
    // Without shoulders the side runs on to the corner flat at 60°. For s = 0 they meet at (0.72,
    // 0.848), giving rM of about 1.081.
    rM = meet_projection(0.0, side, radians(60), Rc, radians(36));
  }
  const double zT = std::max(
      t + 0.07, (0.72 * std::sin(C) + t * std::cos(C) - 0.72 * T * std::sin(C)) / std::cos(C));
  const auto star = [&](double r) { return r * std::sin(SA) + zT * std::cos(SA); };

  DesignBuilder builder(chosen(spec.stable_key, "family-triangular-brilliant"),
                        chosen(spec.name, "Triangular Brilliant"), spec.gear, 3,
                        spec.refractive_index, ids);
  builder.add_tier("GirdleSide", FacetSide::girdle, pi / 2, side, side_azimuths,
                   "Cut primary triangular girdle sides");
  if (shoulders) {
    builder.add_tier("GirdleShoulder", FacetSide::girdle, pi / 2, Rs, shoulder_azimuths,
                     "Cut curved triangular shoulders");
  }
  builder.add_tier("GirdleCorner", FacetSide::girdle, pi / 2, Rc, corner_azimuths,
                   "Bevel triangular corners");
  builder.add_tier("PavilionBreakSide", FacetSide::pavilion, PB, d(PB, side), side_azimuths,
                   "Cut pavilion side breaks to girdle");
  if (shoulders) {
    builder.add_tier("PavilionBreakShoulder", FacetSide::pavilion, PB, d(PB, Rs), shoulder_azimuths,
                     "Cut pavilion shoulder breaks");
  }
  builder.add_tier("PavilionBreakCorner", FacetSide::pavilion, PB, d(PB, Rc), corner_azimuths,
                   "Cut pavilion corner breaks");
  builder.add_tier("PavilionMain", FacetSide::pavilion, P, d(P, rM), mains,
                   "Cut triangular pavilion mains to centerpoint");
  // Radius 0.7416 lies just outside the side at 0.72, so this tier leaves the girdle edge to the
  // steeper breaks and takes over further in: at P = 40°, inside a radius of about 0.636.
  builder.add_tier("PavilionCulet", FacetSide::pavilion, P, d(P, 0.7416), side_azimuths,
                   "Cut pavilion keel mains to culet");
  builder.add_tier("CrownBreakSide", FacetSide::crown, CB, d(CB, side), side_azimuths,
                   "Cut crown side breaks setting girdle");
  if (shoulders) {
    builder.add_tier("CrownBreakShoulder", FacetSide::crown, CB, d(CB, Rs), shoulder_azimuths,
                     "Cut crown shoulder breaks");
  }
  builder.add_tier("CrownBreakCorner", FacetSide::crown, CB, d(CB, Rc), corner_azimuths,
                   "Cut crown corner breaks");
  builder.add_tier("CrownMain", FacetSide::crown, C, d(C, rM), mains, "Cut triangular crown mains");
  builder.add_tier("StarSide", FacetSide::crown, SA, star(0.72 * T), side_azimuths,
                   "Cut triangular star facets");
  builder.add_tier("StarCorner", FacetSide::crown, SA, star(Rc * T), corner_azimuths,
                   "Cut corner star facets");
  builder.add_tier("Table", FacetSide::table, 0.0, zT, {0.0}, "Cut triangular table");
  return builder.finish();
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run. The final return
// serves a kind value outside the enumerators.
std::string_view family_label(FamilyKind kind) noexcept {
  switch (kind) {
    case FamilyKind::round_brilliant:
      return "Standard Round Brilliant";
    case FamilyKind::step:
      return "Emerald / Square Step";
    case FamilyKind::portuguese:
      return "Portuguese Brilliant";
    case FamilyKind::cut_corner_cushion:
      return "Cut-Corner Cushion Brilliant";
    case FamilyKind::triangular_brilliant:
      return "Triangular Brilliant";
  }
  return "Parametric Cut";
}

base::Expected<domain::Design> generate_family(const FamilySpec& spec, base::IdGenerator& ids) {
  // Comes before any generator runs, so an unsuitable gear yields an error and no builder is
  // created.
  if (const auto refusal = detail::gear_refusal(spec.gear)) {
    return base::failure<domain::Design>(*refusal);
  }
  switch (spec.kind) {
    case FamilyKind::round_brilliant:
      return round_brilliant(spec, ids);
    case FamilyKind::step:
      return step_cut(spec, ids);
    case FamilyKind::portuguese:
      return portuguese(spec, ids);
    case FamilyKind::cut_corner_cushion:
      return cut_corner_cushion(spec, ids);
    case FamilyKind::triangular_brilliant:
      return triangular_brilliant(spec, ids);
  }
  // Reached when kind holds a value that is none of the enumerators, for example one cast from an
  // integer.
  return base::failure<domain::Design>(detail::gen_error("invalid_starting_block", ""));
}

}  // namespace orvel::authoring
