#pragma once

// Turning a construction into numbers: each construction point evaluated on
// the stone (a meet of three facets, a point between two meets, a fixed
// point), the tier's mast angle, azimuth and depth solved for the
// construction's kind, and the warnings about the points and the solution.
// Writing a solution into its tier is `apply`; re-solving a design is
// `resolve`.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "authoring/kernel/detail/facet_planes.hpp"
#include "authoring/kernel/detail/tolerances.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// An evaluated construction point. The condition is at least 1: 1 for a
// fixed point, 1/|det| for a meet, the larger of its two meets' for a point
// between meets.
struct Meet {
  geometry::Vec3 position{};
  double condition = 1.0;

  friend bool operator==(const Meet&, const Meet&) = default;
};

// An azimuth named by its nearest notch.
struct AzimuthSplit {
  std::uint32_t index = 0;  // 1..gear; 0 when there is none
  double remainder = 0.0;   // radians off that notch
  double fraction = 0.0;    // the same in notches, in [−0.5, 0.5]

  friend bool operator==(const AzimuthSplit&, const AzimuthSplit&) = default;
};

// Where a constructed tier's first facet must lie.
struct Solution {
  double angle = 0.0;    // mast angle of the solved plane
  double azimuth = 0.0;  // azimuth of the tier's first facet in it
  double depth = 0.0;    // offset of the solved plane
  geometry::Vec3 normal{};
  bool angle_solved = false;
  bool azimuth_solved = false;
  std::int8_t branch = 0;  // the angle_two_points branch taken, else 0
  // Part of a notch a solved azimuth stands off its notch when it was not
  // moved onto it; else 0.
  double fraction = 0.0;
  std::vector<geometry::Vec3> points;  // the construction points as evaluated
  std::vector<double> residuals;       // each working point's distance from the plane
  std::vector<std::uint32_t> indexes;  // the gear index of the copy each point was read on
  double condition = 1.0;              // the largest condition met
  base::Diagnostics warnings;          // warnings and notes, canonical

  friend bool operator==(const Solution&, const Solution&) = default;
};

// The position of a construction point on the planes, under the default
// tolerances; failures carry an empty subject and ordinal 0.
base::Expected<geometry::Vec3> evaluate_point(const FacetPlanes& planes,
                                              const domain::ConstructionPoint& point);
base::Expected<geometry::Vec3> evaluate_point(const domain::Design& design,
                                              const domain::ConstructionPoint& point);

// A construction point evaluated, its failures naming `subject` and the
// point's `ordinal`.
base::Expected<Meet> evaluate(const FacetPlanes& planes, const domain::ConstructionPoint& point,
                              const Tolerances& tolerances, const std::string& subject,
                              std::uint64_t ordinal);

// Where three facets meet (Cramer's rule), refused when a reference names no
// plane or the normals are too near dependent.
base::Expected<Meet> meet_of(const FacetPlanes& planes, const domain::MeetPoint& meet,
                             const Tolerances& tolerances, const std::string& subject,
                             std::uint64_t ordinal);

// The plane of the tier's first facet through the construction's points.
// Errors end the solve; warnings and notes travel in the solution.
base::Expected<Solution> solve(const FacetPlanes& planes, const domain::Tier& tier,
                               const domain::Construction& construction,
                               const Tolerances& tolerances);
base::Expected<Solution> solve(const domain::Design& design, const domain::Tier& tier,
                               const domain::Construction& construction,
                               const Tolerances& tolerances);

// Appends "meet_not_on_stone" for each evaluated meet or between point
// outside the stone formed by the other tiers, and "point_not_on_surface"
// for a between point inside it. Fixed points are never measured.
void contact_warnings(const FacetPlanes& planes, const domain::Tier& tier,
                      const domain::Construction& construction,
                      const std::vector<geometry::Vec3>& points, const Tolerances& tolerances,
                      base::Diagnostics& warnings);

// Whether every meet and between point that evaluates lies within the
// contact tolerance of the stone formed by the other tiers, leaving out also
// the tiers in `left_out`. True without such points.
bool meets_on_stone(const FacetPlanes& planes, const domain::Tier& tier,
                    const domain::Construction& construction, const Tolerances& tolerances,
                    const std::set<base::TierId>& left_out);

// The azimuth wrapped and named by its nearest notch on a gear of `gear`
// (halves away from zero; the notch at azimuth 0 is index `gear`).
// {0, 0, 0} for a gear of 0 or an azimuth that is not finite.
AzimuthSplit split_azimuth(double azimuth, std::uint32_t gear);

}  // namespace orvel::authoring
