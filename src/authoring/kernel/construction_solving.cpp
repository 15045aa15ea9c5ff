// Solving a tier's plane from its construction points.
#include "authoring/kernel/detail/construction_solving.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "authoring/kernel/detail/facet_copies.hpp"
#include "authoring/kernel/detail/kernel_diagnostics.hpp"
#include "authoring/kernel/detail/vector_math.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

using domain::ConstructionKind;
using domain::FacetSide;
using geometry::Vec3;

// Ordinals are the zero-based positions of points in the construction, as the loops below pass
// them.
base::DiagnosticParameter point_parameter(std::uint64_t ordinal) {
  return {"point", ordinal_text(ordinal)};
}

// The angle solved from two points read at a fixed azimuth, and how much the
// solve magnifies an error in the points.
struct TwoPointAngle {
  double angle = 0.0;
  // A ratio of 1 means the points differ entirely within the vertical plane of the azimuth, so
  // nothing is magnified.
  double ratio = 1.0;
};

// Supplies the sign sigma used by the solve: the normal's vertical part is sigma times the cosine
// of the mast angle, so the same formulas serve both halves of the stone.
bool faces_down(FacetSide side) { return side == FacetSide::pavilion || side == FacetSide::culet; }

// Solves the mast angle of a plane at azimuth `azimuth` through q0 and q1.
base::Expected<TwoPointAngle> two_point_angle(const Vec3& q0, const Vec3& q1, double azimuth,
                                              double sigma, double degenerate_length,
                                              const Tolerances& tolerances,
                                              const std::string& subject) {
  // Reduces the problem to the vertical plane of the azimuth: h is the separation along it, v the
  // separation in height. Both points lie on the plane when sin(angle) * h + cos(angle) * v = 0,
  // so (h, -v) / r gives the cosine and sine. With h = 1, a height difference of -1 and sigma = 1,
  // both come to 0.707 and the angle is 45 degrees.
  const double h = std::cos(azimuth) * (q0.x - q1.x) + std::sin(azimuth) * (q0.y - q1.y);
  const double v = sigma * (q0.z - q1.z);
  const double r = std::hypot(h, v);
  // Points separated only sideways along the facet fit every mast angle. The negated test also
  // refuses a NaN distance.
  if (!(r > degenerate_length)) {
    return base::failure<TwoPointAngle>(error("construction_underdetermined", subject));
  }
  double c = h / r;
  double t = -v / r;
  // (c, t) and its opposite satisfy the same equation; taking the one with the non-negative sum
  // makes the result independent of the order of the two points.
  if (c + t < 0.0) {
    c = -c;
    t = -t;
  }
  // No mast angle between flat and upright passes through both points.
  if (std::min(c, t) < -1e-9) {
    // For example, h = 1 and v = 1 give c = 0.707 and t = -0.707; flipping the signs only swaps
    // which one is negative.
    return base::failure<TwoPointAngle>(error("construction_inconsistent", subject));
  }
  TwoPointAngle solved;
  // Rounding may leave either value up to 1e-9 below zero; clamping keeps the angle between 0 and
  // a quarter turn.
  solved.angle = std::atan2(std::max(t, 0.0), std::max(c, 0.0));
  if (solved.angle <= tolerances.flat_angle) solved.angle = 0.0;
  // The sideways separation adds length but says nothing about the angle. Points 5 apart with r =
  // 3 give 5/3: the solve rests on a shorter baseline than the points suggest.
  solved.ratio = length(subtract(q0, q1)) / r;
  return solved;
}

}  // namespace

base::Expected<Meet> meet_of(const FacetPlanes& planes, const domain::MeetPoint& meet,
                             const Tolerances& tolerances, const std::string& subject,
                             std::uint64_t ordinal) {
  // The normals below are references into these entries, so the array must outlive them.
  std::optional<FacetPlaneEntry> found[3];
  for (std::size_t i = 0; i < 3; ++i) {
    found[i] = planes.find(meet.facets[i]);
    if (!found[i]) {
      return base::failure<Meet>(
          error("construction_reference_unresolved", subject, {point_parameter(ordinal)}));
    }
  }
  const Vec3& n1 = found[0]->normal;
  const Vec3& n2 = found[1]->normal;
  const Vec3& n3 = found[2]->normal;
  // Each cross product serves twice: dotted with its normal it gives the determinant, and weighted
  // by its plane's offset it builds the position. Planes x = 1, y = 2 and z = 3 give the three
  // unit axes, det = 1 and the position (1, 2, 3).
  const Vec3 c23 = cross(n2, n3);
  const Vec3 c31 = cross(n3, n1);
  const Vec3 c12 = cross(n1, n2);
  const double det = dot(n1, c23);
  // Guards the divisions by det below. Writing the comparison negated makes a NaN determinant fail
  // as well.
  if (!(std::abs(det) >= tolerances.meet_determinant)) {
    return base::failure<Meet>(error("meet_ill_conditioned", subject, {point_parameter(ordinal)}));
  }
  const double d1 = found[0]->offset;
  const double d2 = found[1]->offset;
  const double d3 = found[2]->offset;
  Meet result;
  result.position = {(d1 * c23.x + d2 * c31.x + d3 * c12.x) / det,
                     (d1 * c23.y + d2 * c31.y + d3 * c12.y) / det,
                     (d1 * c23.z + d2 * c31.z + d3 * c12.z) / det};
  result.condition = 1.0 / std::abs(det);
  return result;
}

base::Expected<Meet> evaluate(const FacetPlanes& planes, const domain::ConstructionPoint& point,
                              const Tolerances& tolerances, const std::string& subject,
                              std::uint64_t ordinal) {
  if (const auto* fixed = std::get_if<domain::FixedPoint>(&point)) {
    if (!std::isfinite(fixed->x) || !std::isfinite(fixed->y) || !std::isfinite(fixed->z)) {
      return base::failure<Meet>(
          error("non_finite_construction_value", subject, {point_parameter(ordinal)}));
    }
    // A fixed point is given directly, so it adds no magnification and takes the smallest
    // condition.
    return Meet{{fixed->x, fixed->y, fixed->z}, 1.0};
  }
  if (const auto* meet = std::get_if<domain::MeetPoint>(&point)) {
    return meet_of(planes, *meet, tolerances, subject, ordinal);
  }
  const auto& between = std::get<domain::BetweenPoint>(point);
  // The ends are evaluated in order, so when both fail the error of the first is reported. Both
  // carry the ordinal of the between point itself.
  base::Expected<Meet> from = meet_of(planes, between.from, tolerances, subject, ordinal);
  if (!from) return from;
  base::Expected<Meet> to = meet_of(planes, between.to, tolerances, subject, ordinal);
  if (!to) return to;
  // A ratio that is not a number would carry NaN into the tier's offset.
  if (!std::isfinite(between.ratio)) {
    return base::failure<Meet>(
        error("non_finite_construction_value", subject, {point_parameter(ordinal)}));
  }
  const Vec3& a = from->position;
  const Vec3& b = to->position;
  const double ratio = between.ratio;
  // The ratio is not clamped: 0 gives the first meet, 1 the second, and values beyond that range
  // extrapolate along the line. Heights 2 and 6 with ratio 0.25 give 3.
  return Meet{{a.x + (b.x - a.x) * ratio, a.y + (b.y - a.y) * ratio, a.z + (b.z - a.z) * ratio},
              std::max(from->condition, to->condition)};
}

base::Expected<Vec3> evaluate_point(const FacetPlanes& planes,
                                    const domain::ConstructionPoint& point) {
  base::Expected<Meet> meet = evaluate(planes, point, Tolerances{}, std::string(), 0);
  if (!meet) return std::unexpected(std::move(meet.error()));
  return meet->position;
}

base::Expected<Vec3> evaluate_point(const domain::Design& design,
                                    const domain::ConstructionPoint& point) {
  // The planes are built anew on each call; to evaluate several points, build them once and use
  // the overload above.
  return evaluate_point(FacetPlanes(design), point);
}

AzimuthSplit split_azimuth(double azimuth, std::uint32_t gear) {
  // Must come before the conversion to an integer below, which is undefined for NaN or infinity.
  if (gear == 0 || !std::isfinite(azimuth)) return {};
  const double notches = wrap_angle(azimuth) / two_pi * gear;  // in (−g/2, g/2]
  const double nearest = std::round(notches);                  // halves away from zero
  const auto count = static_cast<std::int64_t>(gear);
  // The remainder keeps the sign of the notch count, so zero and negative results are lifted by
  // one full gear into 1..gear. On a gear of 96, an azimuth of minus a quarter turn is -24 notches
  // and becomes index 72, while azimuth 0 becomes 96.
  std::int64_t index = static_cast<std::int64_t>(nearest) % count;
  if (index <= 0) index += count;
  AzimuthSplit split;
  split.index = static_cast<std::uint32_t>(index);
  // Measured from the rounded count before wrapping, so it stays correct across the notch at
  // azimuth 0. At 10.25 notches on a gear of 96 the index is 10, the fraction 0.25 and the
  // remainder about 0.0164 radians.
  split.fraction = notches - nearest;
  split.remainder = split.fraction * two_pi / gear;
  return split;
}

void contact_warnings(const FacetPlanes& planes, const domain::Tier& tier,
                      const domain::Construction& construction, const std::vector<Vec3>& points,
                      const Tolerances& tolerances, base::Diagnostics& warnings) {
  // The tolerance is relative: it grows with the scale of the stone.
  const double reach = tolerances.contact * planes.scale();
  // Taking the shorter length keeps both lookups in range if the two lists differ in size.
  const std::size_t count = std::min(points.size(), construction.points.size());
  for (std::size_t i = 0; i < count; ++i) {
    const domain::ConstructionPoint& point = construction.points[i];
    if (std::holds_alternative<domain::FixedPoint>(point)) continue;
    // The tier's own planes are left out, since the points are there to place them. Positive
    // values lie outside the stone, negative ones inside.
    const double outside = planes.outside_distance(points[i], tier.id);
    // With no other tier to measure against there is no stone to be on.
    if (!std::isfinite(outside)) continue;
    if (outside > reach) {
      warnings.push_back(diagnostic("meet_not_on_stone", base::Severity::warning, tier.stable_key,
                                    {point_parameter(i), {"distance", number_text(outside)}}));
    } else if (std::holds_alternative<domain::BetweenPoint>(point) && outside < -reach) {
      // The straight line between two meets can pass through the inside of the stone, so a between
      // point may be too deep as well as too far out.
      warnings.push_back(diagnostic("point_not_on_surface", base::Severity::warning,
                                    tier.stable_key,
                                    {point_parameter(i), {"depth", number_text(-outside)}}));
    }
  }
}

bool meets_on_stone(const FacetPlanes& planes, const domain::Tier& tier,
                    const domain::Construction& construction, const Tolerances& tolerances,
                    const std::set<base::TierId>& left_out) {
  const double reach = tolerances.contact * planes.scale();
  for (std::size_t i = 0; i < construction.points.size(); ++i) {
    const domain::ConstructionPoint& point = construction.points[i];
    if (std::holds_alternative<domain::FixedPoint>(point)) continue;
    const base::Expected<Meet> meet = evaluate(planes, point, tolerances, tier.stable_key, i);
    // A point that cannot be evaluated does not count against the tier here; solve reports such a
    // failure as an error.
    if (!meet) continue;
    if (planes.outside_distance(meet->position, tier.id, left_out) > reach) return false;
  }
  return true;
}

// Evaluates the points, solves what the kind leaves open, snaps a solved azimuth to a close notch,
// and only then takes normal, depth and residuals, which must describe the final plane. Values the
// kind does not solve keep the tier's present ones.
base::Expected<Solution> solve(const FacetPlanes& planes, const domain::Tier& tier,
                               const domain::Construction& construction,
                               const Tolerances& tolerances) {
  const std::string& subject = tier.stable_key;
  const std::uint32_t required = domain::required_points(construction.kind);
  // An unknown kind needs no points and solves nothing: refuse it before any
  // point is read.
  if (required == 0 || construction.points.size() != required) {
    return base::failure<Solution>(error("construction_point_count", subject));
  }

  Solution solution;
  for (std::size_t i = 0; i < construction.points.size(); ++i) {
    base::Expected<Meet> meet = evaluate(planes, construction.points[i], tolerances, subject, i);
    if (!meet) return std::unexpected(std::move(meet.error()));
    solution.points.push_back(meet->position);
    // The condition is a running maximum: the worst of the points here, later also that of the
    // kind's own solve.
    solution.condition = std::max(solution.condition, meet->condition);
  }
  // Two lists are kept: working holds the points as carried onto the first facet and fixes the
  // plane, while solution.points stays where the construction put them, for the index and contact
  // checks.
  std::vector<Vec3> working = solution.points;

  const double scale = planes.scale();
  const double degenerate_length = scale * tolerances.degenerate;
  const double sigma = faces_down(tier.side) ? -1.0 : 1.0;
  const double angle = tier.generator.mast_angle_radians;
  const double first_azimuth = first_facet_azimuth(tier);
  // Defaults for the kinds that leave the angle or azimuth alone; the solved flags tell apply
  // which values are new.
  solution.angle = angle;
  solution.azimuth = first_azimuth;

  // These kinds keep the azimuth, so a point may belong to whichever facet of the tier is nearest.
  // The other kinds solve the azimuth and read every point on the first facet.
  const bool reads_on_nearest = construction.kind == ConstructionKind::angle_index_point ||
                                construction.kind == ConstructionKind::index_two_points;

  switch (construction.kind) {
    case ConstructionKind::angle_index_point: {
      const std::vector<FacetCopy> copies =
          copies_from(copy_layout(tier), tier.side, angle, first_azimuth);
      // Angle and azimuth are both known, so the point need only be carried onto the first facet;
      // the depth follows at the end.
      working[0] = into_first_copy(copies, nearest_copy(copies, working[0]), working[0]);
      break;
    }
    case ConstructionKind::index_two_points: {
      const std::vector<FacetCopy> copies =
          copies_from(copy_layout(tier), tier.side, angle, first_azimuth);
      const std::size_t k0 = nearest_copy(copies, working[0]);
      const std::size_t k1 = nearest_copy(copies, working[1]);
      const Vec3 q0 = into_first_copy(copies, k0, working[0]);
      const Vec3 q1 = into_first_copy(copies, k1, working[1]);
      // Two images of one point under the tier's symmetry set only a depth.
      if (k0 != k1 && length(subtract(q0, q1)) <= scale * tolerances.contact) {
        // Points read on different copies that coincide once carried to the first facet hold one
        // piece of information, not two. Testing k0 != k1 leaves two equal points on one copy to
        // the underdetermined check in two_point_angle.
        return base::failure<Solution>(error("construction_points_symmetric", subject));
      }
      base::Expected<TwoPointAngle> solved =
          two_point_angle(q0, q1, first_azimuth, sigma, degenerate_length, tolerances, subject);
      if (!solved) return std::unexpected(std::move(solved.error()));
      solution.angle = solved->angle;
      solution.angle_solved = true;
      solution.condition = std::max(solution.condition, solved->ratio);
      // The plane's depth and residuals must use the carried points, because the angle was solved
      // from them.
      working[0] = q0;
      working[1] = q1;
      break;
    }
    case ConstructionKind::angle_two_points: {
      const Vec3& p0 = working[0];
      const Vec3& p1 = working[1];
      const double dz = p0.z - p1.z;
      const double level = scale * 1e-9;
      // Handled first because the formula below divides by sin(angle). When the heights agree, the
      // tier's angle and azimuth stand and only the depth is found.
      if (angle <= tolerances.flat_angle) {
        // A flat tier keeps its azimuth; it can pass only through points at
        // one height.
        if (std::abs(dz) <= level) break;
        return base::failure<Solution>(error("construction_inconsistent", subject));
      }
      // Both points lie on the plane when spread * cos(azimuth - lambda) = w, where lambda is the
      // direction from the second point to the first. That gives azimuth = lambda ± acos(w /
      // spread). For a difference of (2, 0, -1), a 45 degree angle and sigma = 1, w is 1, the
      // spread 2, and the azimuths are ±60 degrees.
      double w = -sigma * std::cos(angle) * dz / std::sin(angle);
      const double spread = std::hypot(p0.x - p1.x, p0.y - p1.y);
      // One point above the other gives no horizontal direction. If w is also near zero every
      // azimuth fits; otherwise none does.
      if (!(spread > degenerate_length)) {
        if (std::abs(w) <= level) {
          return base::failure<Solution>(error("construction_underdetermined", subject));
        }
        return base::failure<Solution>(error("construction_inconsistent", subject));
      }
      w = w / spread;
      // A ratio beyond 1 means the points are steeper than the mast angle allows. The tiny
      // allowance absorbs rounding and is clamped away before acos; NaN is refused.
      if (!(std::abs(w) <= 1.000000000001)) {
        return base::failure<Solution>(error("construction_inconsistent", subject));
      }
      const double lambda = std::atan2(p0.y - p1.y, p0.x - p1.x);
      const double mu = std::acos(std::clamp(w, -1.0, 1.0));
      int e = 0;
      if (construction.branch != 0) {
        // A stored branch wins over nearness, so a repeated solve does not jump to the other
        // solution when the tier's azimuth has moved.
        e = construction.branch > 0 ? 1 : -1;
      } else {
        // The solution nearer the tier's present azimuth (+1 on a tie),
        // unless only the other one has the first point on its outer side.
        e = std::abs(wrap_angle(lambda + mu - first_azimuth)) <=
                    std::abs(wrap_angle(lambda - mu - first_azimuth))
                ? 1
                : -1;
        // These are the depths the two candidate planes would have. A depth that is not positive
        // is refused at the end of the solve, so the choice flips only when that rescues it.
        const double along = dot(geometry::facet_normal(tier.side, angle, lambda + e * mu), p0);
        const double other = dot(geometry::facet_normal(tier.side, angle, lambda - e * mu), p0);
        if (along <= 0.0 && other > 0.0) e = -e;
      }
      solution.azimuth = lambda + e * mu;
      solution.azimuth_solved = true;
      // Recorded even when chosen by nearness, so that apply can store it in the construction.
      solution.branch = static_cast<std::int8_t>(e);
      // Near mu = 0 or half a turn the two solutions merge and a small error in w swings the
      // azimuth widely. At 60 degrees the factor is about 1.15, at 0.1 radians about 10; the floor
      // prevents division by zero.
      solution.condition =
          std::max(solution.condition, 1.0 / std::max(std::sin(mu), tolerances.degenerate));
      break;
    }
    case ConstructionKind::three_points: {
      const Vec3 d1 = subtract(working[1], working[0]);
      const Vec3 d2 = subtract(working[2], working[0]);
      const Vec3 c = cross(d1, d2);
      const double spread = length(d1) * length(d2);
      const double area = length(c);
      // The first test refuses points nearly in line whatever their distance, the second a
      // triangle too small for the stone. The negated forms also catch NaN.
      if (!(area > 1e-9 * spread) || !(area > scale * scale * tolerances.degenerate)) {
        return base::failure<Solution>(error("construction_underdetermined", subject));
      }
      Vec3 u{c.x / area, c.y / area, c.z / area};
      // The cross product's direction depends on the order of the points; the flip turns the
      // normal away from the origin, as a positive depth needs.
      if (dot(working[0], u) < 0.0) u = {-u.x, -u.y, -u.z};
      // The outward normal must face the tier's own side: a pavilion tier has sigma = -1, so u.z =
      // 0.5 is refused.
      if (sigma * u.z < -1e-9) {
        return base::failure<Solution>(error("plane_side_mismatch", subject));
      }
      // The angle is measured from the stone's axis: a crown normal of (0.6, 0, 0.8) gives about
      // 36.9 degrees.
      solution.angle = std::atan2(std::hypot(u.x, u.y), std::max(sigma * u.z, 0.0));
      solution.angle_solved = true;
      // Near flat, the horizontal part of the normal is too small to give a meaningful direction.
      if (solution.angle <= tolerances.flat_angle) {
        solution.angle = 0.0;  // flat: the azimuth stays the tier's own
      } else {
        solution.azimuth = std::atan2(u.y, u.x);
        solution.azimuth_solved = true;
      }
      // This is 1 / sin of the angle between the two edges at the first point: 1 for a right
      // angle, 2 for 30 degrees.
      solution.condition = std::max(solution.condition, spread / area);
      break;
    }
  }

  const std::uint32_t gear = tier.gear.count;
  if (solution.azimuth_solved && gear != 0) {
    const AzimuthSplit split = split_azimuth(solution.azimuth, gear);
    if (std::abs(split.fraction) <= tolerances.notch_fraction) {
      // An azimuth this close is moved exactly onto the notch, and fraction stays 0. This must
      // precede the normal and depth, so that the plane is the one the notch gives.
      solution.azimuth -= split.remainder;
    } else {
      solution.fraction = split.fraction;
      const std::string index =
          domain::index_text({split.index, 0.0, gear}, domain::IndexForm::plain, '.');
      solution.warnings.push_back(
          diagnostic("fractional_machine_index", base::Severity::note, subject,
                     {{"index", index}, {"fraction", number_text(split.fraction)}}));
    }
  }

  // Applies only to a solved angle; an angle the construction keeps is not judged here. The flat
  // test also catches angles that the cases above set to exactly 0.
  if (solution.angle_solved &&
      (tier.side == FacetSide::crown || tier.side == FacetSide::pavilion)) {
    if (solution.angle >= pi / 2 - 1e-6) {  // within a millionth of a radian of upright
      return base::failure<Solution>(error("construction_vertical", subject));
    }
    if (solution.angle <= tolerances.flat_angle) {
      return base::failure<Solution>(error("construction_flat", subject));
    }
  }

  solution.normal = geometry::facet_normal(tier.side, solution.angle, solution.azimuth);
  // The first working point alone fixes the depth, so the plane passes through it even after the
  // azimuth was snapped; any misfit shows in the residuals of the others.
  solution.depth = dot(solution.normal, working[0]);
  // Written so that a depth that is not a number is refused too.
  if (!(solution.depth > scale * 1e-9)) {
    return base::failure<Solution>(error("plane_excludes_origin", subject));
  }

  for (const Vec3& point : working) {
    solution.residuals.push_back(std::abs(dot(solution.normal, point) - solution.depth));
  }

  // Laid out again at the solved angle and azimuth, so the reported indexes belong to the final
  // position of the tier.
  const std::vector<FacetCopy> solved_copies =
      copies_from(copy_layout(tier), tier.side, solution.angle, solution.azimuth);
  for (const Vec3& point : solution.points) {
    const std::size_t k = reads_on_nearest ? nearest_copy(solved_copies, point) : 0;
    solution.indexes.push_back(solved_copies[k].index);
  }

  if (solution.condition > tolerances.condition_limit) {
    solution.warnings.push_back(diagnostic("construction_ill_conditioned", base::Severity::warning,
                                           subject,
                                           {{"condition", number_text(solution.condition)}}));
  }
  // As with the errors above, a kept angle raises no note here, even if it is unusual for the
  // side.
  if (solution.angle_solved) {
    const bool flat_side = tier.side == FacetSide::table || tier.side == FacetSide::culet;
    if (flat_side && solution.angle > tolerances.flat_angle) {
      solution.warnings.push_back(diagnostic("flat_tier_tilted", base::Severity::warning, subject,
                                             {{"angle", number_text(solution.angle)}}));
    } else if (tier.side == FacetSide::girdle && std::abs(solution.angle - pi / 2.0) > 1e-6) {
      solution.warnings.push_back(diagnostic("girdle_not_vertical", base::Severity::warning,
                                             subject, {{"angle", number_text(solution.angle)}}));
    }
  }

  // Uses the points as evaluated: a point carried onto the first facet is no longer at the place
  // the construction names.
  contact_warnings(planes, tier, construction, solution.points, tolerances, solution.warnings);
  base::canonicalize(solution.warnings);
  return solution;
}

base::Expected<Solution> solve(const domain::Design& design, const domain::Tier& tier,
                               const domain::Construction& construction,
                               const Tolerances& tolerances) {
  return solve(FacetPlanes(design), tier, construction, tolerances);
}

}  // namespace orvel::authoring
