// The preform generator: round, oval, emerald, cushion and triangular
// starting blocks.

#include "authoring/generators/detail/preform.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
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

// Builds simple starting blocks in which a closed outline is cut three times: upright as the
// girdle, at one pavilion angle and at one crown angle, then topped by a table. generate_preform
// checks the gear and picks a shape; the shape works out a distance for each outline direction and
// passes it to the same depth helpers. Because girdle, pavilion and crown use the same distance
// and azimuths, their planes meet along level girdle edges at −t and t.
constexpr double pi = std::numbers::pi;

// Limited proportions in working units: angles in radians, t and T as fractions. The girdle
// reaches t above and t below the middle.
struct Common {
  double P;  // pavilion angle
  double C;  // crown angle
  double t;  // girdle height
  double T;  // table size
  // Depth of the plane that passes through distance r at the girdle's lower edge; dC does the same
  // at the upper edge. Passing the girdle distance as r is what makes the tiers meet on the girdle
  // line.
  double dP(double r) const { return r * std::sin(P) + t * std::cos(P); }
  double dC(double r) const { return r * std::sin(C) + t * std::cos(C); }
};

Common common(const PreformSpec& spec, double table_high) {
  // The values fill Common in the order its members are declared, so reordering those members
  // would silently swap proportions. Just the table's upper limit differs by shape.
  return {radians(clamped(spec.pavilion_angle_degrees, 20.0, 20.0, 68.0)),
          radians(clamped(spec.crown_angle_degrees, 12.0, 12.0, 62.0)),
          clamped(spec.girdle_percent, 1.0, 1.0, 12.0) / 100.0,
          clamped(spec.table_percent, 25.0, 25.0, table_high) / 100.0};
}

void add_table(DesignBuilder& builder, double depth) {
  // A table lies at angle 0, so depth is its height above the middle of the girdle.
  builder.add_tier("Table", FacetSide::table, 0.0, depth, {0.0}, "Cut preform table");
}

base::Expected<domain::Design> round_preform(const PreformSpec& spec, base::IdGenerator& ids) {
  const Common k = common(spec, 80.0);
  const std::uint32_t fold =
      spec.radial_fold == 12 || spec.radial_fold == 16 ? spec.radial_fold : 8;
  // Twice as many flats as the fold, the first half a step from zero, so that a girdle corner
  // falls on azimuth 0. Eight-fold gives 16 flats starting at 11.25°.
  const std::vector<double> a = regular_azimuths(2 * fold, pi / (2.0 * fold));
  DesignBuilder builder(chosen(spec.stable_key, "preform-round"),
                        chosen(spec.name, "Round Preform"), spec.gear, fold, spec.refractive_index,
                        ids);
  builder.add_tier("Girdle", FacetSide::girdle, pi / 2, 1.0, a, "Establish round preform girdle");
  builder.add_tier("PavilionPreform", FacetSide::pavilion, k.P, k.dP(1.0), a,
                   "Preform pavilion to centerpoint");
  builder.add_tier("CrownPreform", FacetSide::crown, k.C, k.dC(1.0), a,
                   "Preform crown setting girdle thickness");
  // Height at which the crown has risen from radius 1 to radius T, which reduces to t + (1 −
  // T)·tan C. For C = 40°, T = 0.6 and t = 0.02 it is 0.356. The lower bound keeps the table above
  // the girdle edge with very shallow crowns.
  add_table(builder, std::max((k.dC(1.0) - k.T * std::sin(k.C)) / std::cos(k.C), k.t + 0.04));
  return builder.finish();
}

base::Expected<domain::Design> oval_preform(const PreformSpec& spec, base::IdGenerator& ids) {
  const Common k = common(spec, 80.0);
  double m = clamped(spec.length_to_width, 1.05, 1.05, 1.9);
  // Correct the ratio so that the 16-sided girdle, not the ellipse, has it.
  const double s = std::sin(pi / 16);
  const double c = std::cos(pi / 16);
  const double w = c * c - m * m * s * s;
  // The flats touch the ellipse, so the polygon's corners on the two axes stand slightly outside
  // it and by different amounts. This inverts that relation: a wanted ratio of 1.5 needs an
  // ellipse of about 1.558. The test on w keeps the quotient and its root from a zero or negative
  // divisor.
  if (w > 0.05) m = std::sqrt((m * m * c * c - s * s) / w);
  DesignBuilder builder(chosen(spec.stable_key, "preform-oval"), chosen(spec.name, "Oval Preform"),
                        spec.gear, 2, spec.refractive_index, ids);
  // Starts above any height so that the first group replaces it.
  double table = INFINITY;
  for (int j = 1; j <= 4; ++j) {
    const double a = (2.0 * j - 1.0) * pi / 16.0;
    // One azimuth mirrored across both axes; the four groups, at 11.25°, 33.75°, 56.25° and
    // 78.75°, make up the 16 sides.
    const std::vector<double> azimuths{a, pi - a, pi + a, 2 * pi - a};
    // Distance from the centre to the tangent of an ellipse with half-axes m and 1, for a tangent
    // facing azimuth a. It is not the radius of the ellipse in that direction.
    const double r = std::hypot(m * std::cos(a), std::sin(a));
    const std::string n = std::to_string(j);
    builder.add_tier("Girdle" + n, FacetSide::girdle, pi / 2, r, azimuths,
                     "Establish oval girdle outline");
    builder.add_tier("Pavilion" + n, FacetSide::pavilion, k.P, k.dP(r), azimuths,
                     "Preform oval pavilion");
    builder.add_tier("Crown" + n, FacetSide::crown, k.C, k.dC(r), azimuths, "Preform oval crown");
    // Each group reaches T times its own distance at height t + r·(1 − T)·tan C. The lowest is
    // kept, which comes from the group nearest the short axis, so the table is at least as large
    // as asked in each direction unless the floor below raises it.
    table = std::min(table, (k.dC(r) - k.T * r * std::sin(k.C)) / std::cos(k.C));
  }
  add_table(builder, std::max(table, k.t + 0.05));
  return builder.finish();
}

base::Expected<domain::Design> emerald_preform(const PreformSpec& spec, base::IdGenerator& ids) {
  const Common k = common(spec, 80.0);
  const double R = clamped(spec.length_to_width, 1.0, 1.0, 2.0);
  const double Q = detail::corner_radius(R, spec.corner_bevel);
  // Equal length and width make ends and sides interchangeable, hence four-fold symmetry.
  const std::uint32_t fold = std::fabs(R - 1.0) < 1e-4 ? 4 : 2;
  DesignBuilder builder(chosen(spec.stable_key, "preform-emerald"),
                        chosen(spec.name, "Emerald Preform"), spec.gear, fold,
                        spec.refractive_index, ids);
  builder.add_tier("GirdleEnd", FacetSide::girdle, pi / 2, R, outline_ends, "Cut girdle ends");
  builder.add_tier("GirdleSide", FacetSide::girdle, pi / 2, 1.0, outline_sides, "Cut girdle sides");
  builder.add_tier("GirdleCorner", FacetSide::girdle, pi / 2, Q, outline_corners,
                   "Bevel girdle corners");
  builder.add_tier("PavilionEnd", FacetSide::pavilion, k.P, k.dP(R), outline_ends,
                   "Preform pavilion ends");
  builder.add_tier("PavilionSide", FacetSide::pavilion, k.P, k.dP(1.0), outline_sides,
                   "Preform pavilion sides");
  builder.add_tier("PavilionCorner", FacetSide::pavilion, k.P, k.dP(Q), outline_corners,
                   "Preform pavilion corners");
  builder.add_tier("CrownEnd", FacetSide::crown, k.C, k.dC(R), outline_ends, "Preform crown ends");
  builder.add_tier("CrownSide", FacetSide::crown, k.C, k.dC(1.0), outline_sides,
                   "Preform crown sides");
  builder.add_tier("CrownCorner", FacetSide::crown, k.C, k.dC(Q), outline_corners,
                   "Preform crown corners");
  // Taken from the sides at distance 1; ends and corners at a greater distance are cut off by the
  // same plane, so T describes the width.
  add_table(builder, std::max((k.dC(1.0) - k.T * std::sin(k.C)) / std::cos(k.C), k.t + 0.05));
  return builder.finish();
}

base::Expected<domain::Design> build_cushion_preform(const PreformSpec& spec,
                                                     base::IdGenerator& ids) {
  const Common k = common(spec, 80.0);
  const double R = clamped(spec.length_to_width, 1.0, 1.0, 1.7);
  const std::uint32_t fold = std::fabs(R - 1.0) < 1e-4 ? 4 : 2;
  // Exponent of the superellipse |x / R|^p + |y|^p = 1 that shapes the outline. More bow lowers p
  // and rounds the corners: a bow of 0.1 gives 3.5 and 0.22 gives 2.42. The value 4.22 for tiny
  // bows equals the formula at 0.02, so the outline does not jump there.
  double p = spec.outline_bow < 0.02 ? 4.22 : 4.4 - 9.0 * std::min(spec.outline_bow, 0.22);
  p = std::clamp(p, 2.4, 4.4);
  // The conjugate exponent, with 1/p + 1/q = 1. It needs p above 1, which the clamp guarantees.
  const double q = p / (p - 1.0);
  // Distance to the superellipse's tangent facing theta, found with q in place of p. It gives R at
  // 0° and 1 at 90°. At 45° with R = 1 it is 1.2 for p = 4.22 and about 1.06 for p = 2.42.
  const auto radius = [&](double theta) {
    return std::pow(
        std::pow(std::fabs(std::sin(theta)), q) + std::pow(R * std::fabs(std::cos(theta)), q),
        1.0 / q);
  };
  // Azimuths that share one distance. The radius is taken from the first entry, so the others must
  // be its mirror images across the axes.
  struct Group {
    const char* suffix;
    std::vector<double> azimuths;
  };
  const Group groups[] = {
      {"End", outline_ends},
      {"Side", outline_sides},
      {"ShoulderE", {pi / 8, 7 * pi / 8, 9 * pi / 8, 15 * pi / 8}},
      {"ShoulderS", {3 * pi / 8, 5 * pi / 8, 11 * pi / 8, 13 * pi / 8}},
      {"Corner", outline_corners},
  };
  DesignBuilder builder(chosen(spec.stable_key, "preform-cushion"),
                        chosen(spec.name, "Cushion Preform"), spec.gear, fold,
                        spec.refractive_index, ids);
  for (const Group& group : groups) {
    const double r = radius(group.azimuths.front());
    const std::string suffix = group.suffix;
    builder.add_tier("Girdle" + suffix, FacetSide::girdle, pi / 2, r, group.azimuths,
                     "Establish cushion girdle outline");
    builder.add_tier("Pavilion" + suffix, FacetSide::pavilion, k.P, k.dP(r), group.azimuths,
                     "Preform cushion pavilion");
    builder.add_tier("Crown" + suffix, FacetSide::crown, k.C, k.dC(r), group.azimuths,
                     "Preform cushion crown");
  }
  add_table(builder, std::max((k.dC(1.0) - k.T * std::sin(k.C)) / std::cos(k.C), k.t + 0.05));
  return builder.finish();
}

base::Expected<domain::Design> triangular_preform(const PreformSpec& spec, base::IdGenerator& ids) {
  const Common k = common(spec, 75.0);
  const double s = clamped(spec.outline_bow, 0.0, 0.0, 0.24);
  const std::vector<double> side_azimuths = regular_azimuths(3, 0.0);
  const std::vector<double> corner_azimuths = regular_azimuths(3, pi / 3);
  const double side = 0.72;
  // Bow moves the shoulders out and the corners in: s = 0.1 gives 0.739 and 1.091, with shoulders
  // 17.4° off the sides. The corner distance stays under 1.44, where the bare sides would meet, so
  // the corners are cut.
  const double shoulder = (1.0 + 0.26 * s) * 0.72;
  const double corner = (1.55 - 0.35 * s) * 0.72;
  const bool shoulders = s > 0.015;
  const double delta = radians(16.0 + 14.0 * s);
  const std::vector<double> shoulder_azimuths = flanking(side_azimuths, delta);
  DesignBuilder builder(chosen(spec.stable_key, "preform-triangular"),
                        chosen(spec.name, "Triangular Preform"), spec.gear, 3,
                        spec.refractive_index, ids);
  builder.add_tier("GirdleSide", FacetSide::girdle, pi / 2, side, side_azimuths,
                   "Cut primary triangular girdle sides");
  // The three shoulder tiers share one condition, so girdle, pavilion and crown keep the same
  // outline.
  if (shoulders) {
    builder.add_tier("GirdleShoulder", FacetSide::girdle, pi / 2, shoulder, shoulder_azimuths,
                     "Curve triangular girdle shoulders");
    builder.add_tier("PavilionShoulder", FacetSide::pavilion, k.P, k.dP(shoulder),
                     shoulder_azimuths, "Preform pavilion shoulders");
    builder.add_tier("CrownShoulder", FacetSide::crown, k.C, k.dC(shoulder), shoulder_azimuths,
                     "Preform crown shoulders");
  }
  builder.add_tier("GirdleCorner", FacetSide::girdle, pi / 2, corner, corner_azimuths,
                   "Soften triangular corners");
  builder.add_tier("PavilionSide", FacetSide::pavilion, k.P, k.dP(side), side_azimuths,
                   "Preform triangular pavilion");
  builder.add_tier("PavilionCorner", FacetSide::pavilion, k.P, k.dP(corner), corner_azimuths,
                   "Preform pavilion corners");
  builder.add_tier("CrownSide", FacetSide::crown, k.C, k.dC(side), side_azimuths,
                   "Preform triangular crown");
  builder.add_tier("CrownCorner", FacetSide::crown, k.C, k.dC(corner), corner_azimuths,
                   "Preform crown corners");
  // T scales the side distance of 0.72, not 1, so the height is t + 0.72·(1 − T)·tan C before the
  // lower bound.
  add_table(builder,
            std::max((k.dC(side) - side * k.T * std::sin(k.C)) / std::cos(k.C), k.t + 0.05));
  return builder.finish();
}

}  // namespace

// Returns views of string literals, which outlive any caller; the last line answers for a value
// outside the enumerators.
std::string_view preform_label(PreformKind kind) noexcept {
  switch (kind) {
    case PreformKind::round:
      return "Round Preform";
    case PreformKind::oval:
      return "Oval Preform";
    case PreformKind::emerald:
      return "Emerald / Octagon Preform";
    case PreformKind::cushion:
      return "Cushion Preform";
    case PreformKind::triangular:
      return "Triangular Preform";
  }
  return "Preform";
}

// A refused gear ends the call before any shape is built, and a kind outside the enumerators falls
// through the switch to an error instead of a default shape.
base::Expected<domain::Design> generate_preform(const PreformSpec& spec, base::IdGenerator& ids) {
  if (const auto refusal = detail::gear_refusal(spec.gear)) {
    return base::failure<domain::Design>(*refusal);
  }
  switch (spec.kind) {
    case PreformKind::round:
      return round_preform(spec, ids);
    case PreformKind::oval:
      return oval_preform(spec, ids);
    case PreformKind::emerald:
      return emerald_preform(spec, ids);
    case PreformKind::cushion:
      return build_cushion_preform(spec, ids);
    case PreformKind::triangular:
      return triangular_preform(spec, ids);
  }
  return base::failure<domain::Design>(detail::gen_error("invalid_starting_block", ""));
}

}  // namespace orvel::authoring
