// The images of a tier's first facet under its index symmetry.
#include "authoring/kernel/detail/facet_copies.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "authoring/kernel/detail/tolerances.hpp"
#include "authoring/kernel/detail/vector_math.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// Azimuth of the notch listed first, leaving out the turn of the tier's fraction. A tier without
// indexes, or whose first index the gear refuses, reads 0.0, so the result cannot tell those cases
// from a first facet at azimuth 0.
double nominal_azimuth(const domain::Tier& tier) {
  const std::vector<std::uint32_t> indexes = domain::tier_indexes(tier);
  if (indexes.empty()) return 0.0;
  const base::Expected<double> azimuth = tier.gear.azimuth_radians(indexes.front());
  return azimuth ? *azimuth : 0.0;
}

// Adds the fraction's turn to the notch azimuth. The sum is not wrapped, so differences taken from
// it go through wrap_angle.
double first_facet_azimuth(const domain::Tier& tier) {
  return nominal_azimuth(tier) + domain::generator_turn(tier);
}

// Records how each copy's azimuth hangs on the first facet's, so that copies_from can place the
// whole tier at a trial azimuth without expanding it again. A rotated copy stands at phase +
// azimuth, a mirrored one at phase - azimuth. With the first facet at 0.1 and a mirrored copy at
// -0.1 the phase is 0, and moving the first facet to 0.2 puts that copy at -0.2.
std::vector<CopySlot> copy_layout(const domain::Tier& tier) {
  // The facets of the tier alone, as the expansion lays them: a design of
  // default values holding only this tier, without its construction.
  domain::Design alone;
  alone.gear = tier.gear;
  domain::Tier bare = tier;
  bare.generator.construction.reset();
  alone.tiers.push_back(std::move(bare));

  const std::vector<domain::LaidFacet> layout = domain::facet_layout(tier);
  const double first_azimuth = first_facet_azimuth(tier);
  std::vector<CopySlot> slots;
  // Slot 0 is pushed even for an empty layout, so slots.front() below is valid and copies built
  // from these slots are not empty.
  slots.push_back({layout.empty() ? 0u : layout.front().index, 0.0, false});

  for (const domain::FacetInstance& instance : domain::expand_facets(alone).facets) {
    const double azimuth = instance.azimuth_radians;
    const double phase = wrap_angle(azimuth - first_azimuth);
    const std::uint32_t index = instance.index.value_or(0);
    // Index and phase must both agree: a facet on the same notch with another fraction is a copy
    // of its own.
    if (std::abs(phase) < 1e-9 && index == slots.front().index) continue;  // the first facet itself

    bool mirrored = false;
    // The first laid facet with this index decides the reflection; an index the layout lacks
    // counts as rotated.
    for (const domain::LaidFacet& laid : layout) {
      if (laid.index == index) {
        mirrored = laid.mirrored;
        break;
      }
    }
    if (mirrored) {
      slots.push_back({index, first_azimuth + azimuth, true});
    } else {
      slots.push_back({index, phase, false});
    }
  }
  return slots;
}

// Keeps the order of the slots, so one position names the same facet in both lists. Slot 0 takes
// the azimuth as given and its phase is not read.
std::vector<FacetCopy> copies_from(const std::vector<CopySlot>& slots, domain::FacetSide side,
                                   double angle, double azimuth) {
  std::vector<FacetCopy> copies;
  copies.reserve(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const CopySlot& slot = slots[i];
    double copy_azimuth = azimuth;
    if (i > 0) copy_azimuth = slot.mirrored ? slot.phase - azimuth : slot.phase + azimuth;
    copies.push_back({slot.index, copy_azimuth, slot.mirrored,
                      geometry::facet_normal(side, angle, copy_azimuth)});
  }
  return copies;
}

std::vector<FacetCopy> facet_copies(const domain::Tier& tier) {
  return facet_copies(tier, tier.generator.mast_angle_radians, first_facet_azimuth(tier));
}

std::vector<FacetCopy> facet_copies(const domain::Tier& tier, double angle, double azimuth) {
  return copies_from(copy_layout(tier), tier.side, angle, azimuth);
}

// Chooses by azimuth alone, ignoring height. A point on the vertical axis has no bearing and goes
// to copy 0.
std::size_t nearest_copy(const std::vector<FacetCopy>& copies, const geometry::Vec3& point) {
  if (copies.size() <= 1 || std::hypot(point.x, point.y) < 1e-12) return 0;
  const double bearing = std::atan2(point.y, point.x);
  std::size_t best = 0;
  double best_distance = std::abs(wrap_angle(copies.front().azimuth - bearing));
  for (std::size_t k = 1; k < copies.size(); ++k) {
    // Wrapping measures the short way round: 3.1 and -3.1 are about 0.08 apart, not 6.2.
    const double distance = std::abs(wrap_angle(copies[k].azimuth - bearing));
    // Ties keep the earlier copy.
    if (distance < best_distance - 1e-12) {
      best = k;
      best_distance = distance;
    }
  }
  return best;
}

// Carries a point from the given copy back to where it would lie on the first facet; z is kept.
// With the first facet at 0 and a rotated copy at π/2, theta is -π/2 and (0, 1, z) becomes (1, 0,
// z). A copy number out of range returns the point unchanged.
geometry::Vec3 into_first_copy(const std::vector<FacetCopy>& copies, std::size_t copy,
                               const geometry::Vec3& point) {
  if (copy >= copies.size()) return point;
  const double first = copies.front().azimuth;
  const double azimuth = copies[copy].azimuth;
  if (copies[copy].mirrored) {
    // Reflection in the vertical plane at azimuth θ/2.
    const double theta = first + azimuth;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return {point.x * c + point.y * s, point.x * s - point.y * c, point.z};
  }
  const double theta = first - azimuth;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  return {point.x * c - point.y * s, point.x * s + point.y * c, point.z};
}

std::vector<PointReading> reading(const domain::Tier& tier, domain::ConstructionKind kind,
                                  const std::vector<geometry::Vec3>& points) {
  const std::vector<FacetCopy> copies = facet_copies(tier);
  const bool keeps_index = kind == domain::ConstructionKind::angle_index_point ||
                           kind == domain::ConstructionKind::index_two_points;
  std::vector<PointReading> readings;
  readings.reserve(points.size());
  for (const geometry::Vec3& point : points) {
    if (copies.empty()) {
      readings.push_back({0, point, 0.0});
      continue;
    }
    // Only the two kinds that keep the index read a point at its nearest copy; for the others copy
    // 0 is used, which leaves the point where it is.
    const std::size_t k = keeps_index ? nearest_copy(copies, point) : 0;
    readings.push_back({k, into_first_copy(copies, k, point), dot(copies[k].normal, point)});
  }
  return readings;
}

// Picks the copy whose normal reaches furthest along the point. A later copy wins only by more
// than the tolerance, so near ties stay with the earlier one: at tolerance 0.01, heights 1.0,
// 1.005 and 1.02 choose the third, while the first two alone choose the first.
PointReading read_point(const std::vector<FacetCopy>& copies, const geometry::Vec3& point,
                        double tolerance) {
  if (copies.empty()) return {0, point, 0.0};
  std::size_t best = 0;
  double height = dot(copies.front().normal, point);
  for (std::size_t k = 1; k < copies.size(); ++k) {
    const double value = dot(copies[k].normal, point);
    if (value - height > tolerance) {
      best = k;
      height = value;
    }
  }
  return {best, into_first_copy(copies, best, point), height};
}

// One image per copy, in copy order and with repeats kept: a point on the vertical axis comes back
// once for each copy.
std::vector<geometry::Vec3> orbit(const std::vector<FacetCopy>& copies,
                                  const geometry::Vec3& point) {
  if (copies.empty()) return {point};
  std::vector<geometry::Vec3> images;
  images.reserve(copies.size());
  for (std::size_t k = 0; k < copies.size(); ++k)
    images.push_back(into_first_copy(copies, k, point));
  return images;
}

}  // namespace orvel::authoring
