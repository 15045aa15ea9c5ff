#pragma once

// The half-space of every laid facet of a design, with the tier, index and
// gear it came from: what turns a facet reference into a plane and measures
// a point against the stone formed by the other tiers.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "authoring/kernel/detail/tolerances.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// One laid facet: the half-space normal·x <= offset with an outward unit
// normal.
struct FacetPlaneEntry {
  base::TierId tier;
  std::uint32_t index = 0;  // as the tier's layout gives it, 1..gear
  std::uint32_t gear = 0;   // the tier's gear count
  geometry::Vec3 normal{};
  double offset = 0.0;   // the tier's depth
  double angle = 0.0;    // the tier's mast angle
  double azimuth = 0.0;  // the index's azimuth plus the turn of its fraction
  double turn = 0.0;     // the turn of the facet's fraction alone

  friend bool operator==(const FacetPlaneEntry&, const FacetPlaneEntry&) = default;
};

// The facet planes of a design, in the order they were added, and the scale
// every relative tolerance is multiplied by. The scale is fixed when the
// planes are built from a design: the largest absolute offset, or 1 when
// that is not above 0. Adding or updating tiers later leaves it alone, so a
// whole re-solve measures with one yardstick.
class FacetPlanes {
 public:
  // No planes, scale 1.
  FacetPlanes() = default;
  explicit FacetPlanes(const domain::Design& design);

  // Appends the tier's entries. An orbit whose fold does not divide its gear
  // adds nothing; a facet whose index the gear refuses is left out.
  void add(const domain::Tier& tier);
  // Replaces the entries of the tier's id (the others keep their order).
  void update(const domain::Tier& tier);

  // The first entry the reference names: same tier and gear, and its index,
  // a reference index of 0 standing for the gear count.
  std::optional<FacetPlaneEntry> find(const domain::FacetReference& reference) const;

  // Largest signed distance of the point outside the planes of every other
  // tier (and of none in `left_out`); −∞ when no plane is measured.
  double outside_distance(const geometry::Vec3& point, const base::TierId& tier) const;
  double outside_distance(const geometry::Vec3& point, const base::TierId& tier,
                          const std::set<base::TierId>& left_out) const;

  double scale() const noexcept { return scale_; }

  // The first entry of another tier facing the same way as `normal` within
  // `tolerance` (length of the cross product of the two unit normals).
  std::optional<FacetPlaneEntry> parallel_to(const geometry::Vec3& normal, const base::TierId& tier,
                                             double tolerance) const;

  const std::vector<FacetPlaneEntry>& entries() const noexcept { return entries_; }

 private:
  std::vector<FacetPlaneEntry> entries_;
  double scale_ = 1.0;
};

// The plane a reference names on the design's planes.
std::optional<FacetPlaneEntry> facet_plane(const domain::Design& design,
                                           const domain::FacetReference& reference);

// The facets of other tiers (preform tiers aside) that lie on one of the
// tier's own facet planes, each once, in design and index order.
std::vector<domain::FacetReference> coincidence(const domain::Design& design,
                                                const base::TierId& tier);

// Makes a tier that is parallel to a facet of another tier, within
// `tolerances.parallel`, exactly parallel to it: takes that facet's mast
// angle and turns the tier onto it. A flat tier is left alone. Returns true
// when the tier was snapped; when the turn is refused the tier keeps its
// angle and turn and the answer is false.
bool snap_parallel(const FacetPlanes& planes, domain::Tier& tier, const Tolerances& tolerances);

}  // namespace orvel::authoring
