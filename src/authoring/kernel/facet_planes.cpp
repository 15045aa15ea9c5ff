// The half-space of every laid facet of a design.
#include "authoring/kernel/detail/facet_planes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "authoring/kernel/detail/facet_copies.hpp"
#include "authoring/kernel/detail/vector_math.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

// The gear is compared as well as the index, because the same index on another gear is another
// azimuth.
bool matches(const FacetPlaneEntry& entry, const domain::FacetReference& reference) {
  if (entry.tier != reference.tier_id || entry.gear != reference.gear) return false;
  // The notch at the gear count and the notch 0 are the same notch.
  const std::uint32_t index = reference.index == 0 ? reference.gear : reference.index;
  return entry.index == index;
}

// For unit normals the cross product's length is the sine of the angle between them, which is also
// near 0 for opposite normals; the positive dot product rules those out.
bool facing_parallel(const geometry::Vec3& a, const geometry::Vec3& b, double tolerance) {
  return dot(a, b) > 0.0 && length(cross(a, b)) <= tolerance;
}

}  // namespace

// Adds the tiers in design order, then fixes the scale from their offsets: 0.4, -1.2 and 0.9 give
// 1.2.
FacetPlanes::FacetPlanes(const domain::Design& design) {
  for (const domain::Tier& tier : design.tiers) add(tier);
  double largest = 0.0;
  for (const FacetPlaneEntry& entry : entries_) {
    const double size = std::abs(entry.offset);
    // A non-finite offset would make every tolerance meaningless; it never
    // passes the gate, so it is simply not counted.
    if (std::isfinite(size) && size > largest) largest = size;
  }
  scale_ = largest > 0.0 ? largest : 1.0;
}

// Stores a snapshot of the tier: later changes to its angle, turn or offset stay unseen here until
// update is called.
void FacetPlanes::add(const domain::Tier& tier) {
  const std::uint32_t gear = tier.gear.count;
  if (tier.generator.representation == domain::IndexRepresentation::orbit) {
    const std::uint32_t fold = tier.radial_fold;
    // The zero test on the fold must come before the remainder, which is undefined for a divisor
    // of 0. A gear of 96 with fold 7 leaves 5, so nothing is added.
    if (fold == 0 || gear == 0 || gear % fold != 0) return;
  }
  const double angle = tier.generator.mast_angle_radians;
  for (const domain::LaidFacet& facet : domain::facet_layout(tier)) {
    const base::Expected<double> index_azimuth = tier.gear.azimuth_radians(facet.index);
    if (!index_azimuth) continue;
    const double turn = domain::listed_turn(facet.fraction, gear);
    const double azimuth = *index_azimuth + turn;
    entries_.push_back({tier.id, facet.index, gear,
                        geometry::facet_normal(tier.side, angle, azimuth), tier.generator.offset,
                        angle, azimuth, turn});
  }
}

// The new entries go to the end, so a tier's place among the entries can change; find, parallel_to
// and snap_parallel take the first match and depend on that order. A tier not yet present is
// simply added.
void FacetPlanes::update(const domain::Tier& tier) {
  std::erase_if(entries_, [&](const FacetPlaneEntry& entry) { return entry.tier == tier.id; });
  add(tier);
}

// Returns a copy of the entry, which stays valid when a later update rearranges the vector.
std::optional<FacetPlaneEntry> FacetPlanes::find(const domain::FacetReference& reference) const {
  for (const FacetPlaneEntry& entry : entries_) {
    if (matches(entry, reference)) return entry;
  }
  return std::nullopt;
}

double FacetPlanes::outside_distance(const geometry::Vec3& point, const base::TierId& tier) const {
  return outside_distance(point, tier, {});
}

// Positive means outside at least one measured plane, 0 on the surface, negative inside all of
// them. A point 0.2 inside one plane and 0.05 outside another gives 0.05.
double FacetPlanes::outside_distance(const geometry::Vec3& point, const base::TierId& tier,
                                     const std::set<base::TierId>& left_out) const {
  double largest = -std::numeric_limits<double>::infinity();
  for (const FacetPlaneEntry& entry : entries_) {
    if (entry.tier == tier || left_out.contains(entry.tier)) continue;
    largest = std::max(largest, dot(entry.normal, point) - entry.offset);
  }
  return largest;
}

// The tier's own entries are skipped, since a tier would otherwise be found parallel to itself.
// Entries facing the opposite way do not count.
std::optional<FacetPlaneEntry> FacetPlanes::parallel_to(const geometry::Vec3& normal,
                                                        const base::TierId& tier,
                                                        double tolerance) const {
  for (const FacetPlaneEntry& entry : entries_) {
    if (entry.tier == tier) continue;
    if (facing_parallel(entry.normal, normal, tolerance)) return entry;
  }
  return std::nullopt;
}

// Builds the planes of the whole design for one lookup; for several references, keep one
// FacetPlanes and call find.
std::optional<FacetPlaneEntry> facet_plane(const domain::Design& design,
                                           const domain::FacetReference& reference) {
  return FacetPlanes(design).find(reference);
}

std::vector<domain::FacetReference> coincidence(const domain::Design& design,
                                                const base::TierId& tier_id) {
  const FacetPlanes planes(design);
  // The offset slack grows with the stone, whereas the parallel test below compares unit normals
  // and needs no scaling.
  const double slack = geometry::TolerancePolicy::version_1().halfspace_slack * planes.scale();

  const auto tier_it = std::find_if(design.tiers.begin(), design.tiers.end(),
                                    [&](const domain::Tier& tier) { return tier.id == tier_id; });
  if (tier_it == design.tiers.end()) return {};

  const auto plane_at = [&](const domain::Tier& tier, std::uint32_t index) {
    return planes.find({tier.id, index, tier.gear.count});
  };

  // Indexes without a plane are dropped; if none is left, nothing can coincide and the result is
  // empty.
  std::vector<FacetPlaneEntry> own;
  for (const std::uint32_t index : domain::tier_indexes(*tier_it)) {
    if (auto entry = plane_at(*tier_it, index)) own.push_back(*entry);
  }

  std::vector<domain::FacetReference> found;
  for (const domain::Tier& other : design.tiers) {
    if (other.id == tier_id || other.kind == domain::TierKind::preform) continue;
    for (const std::uint32_t index : domain::tier_indexes(other)) {
      const std::optional<FacetPlaneEntry> entry = plane_at(other, index);
      if (!entry) continue;
      const bool lies_on_own =
          std::any_of(own.begin(), own.end(), [&](const FacetPlaneEntry& mine) {
            // Parallel facets at different depths are different planes, so the offsets must agree
            // too.
            return facing_parallel(mine.normal, entry->normal, 1e-9) &&
                   std::abs(mine.offset - entry->offset) <= slack;
          });
      const domain::FacetReference reference{other.id, index, other.gear.count};
      // A facet the tier lists twice is still one facet.
      if (lies_on_own && std::find(found.begin(), found.end(), reference) == found.end()) {
        found.push_back(reference);
      }
    }
  }
  return found;
}

// Only angle and turn are changed; the offset stays, and `planes` keeps the tier's old entries
// until the caller updates them.
bool snap_parallel(const FacetPlanes& planes, domain::Tier& tier, const Tolerances& tolerances) {
  if (tier.generator.mast_angle_radians <= tolerances.flat_angle) return false;
  // Both lists are taken before the tier changes and share one order, so `copy` indexes either.
  const std::vector<CopySlot> slots = copy_layout(tier);
  const std::vector<FacetCopy> copies = facet_copies(tier);
  if (copies.empty()) return false;

  // The first copy, in order, that some facet of another tier faces.
  std::size_t copy = 0;
  std::optional<FacetPlaneEntry> partner;
  for (std::size_t i = 0; i < copies.size() && !partner; ++i) {
    for (const FacetPlaneEntry& entry : planes.entries()) {
      if (entry.tier == tier.id) continue;
      if (facing_parallel(entry.normal, copies[i].normal, tolerances.parallel)) {
        partner = entry;
        copy = i;
        break;
      }
    }
  }
  if (!partner) return false;

  // Kept so that a refused turn can put the angle back.
  const double old_angle = tier.generator.mast_angle_radians;
  tier.generator.mast_angle_radians = partner->angle;

  bool turned = false;
  const FacetCopy& chosen = copies[copy];
  if (partner->index == chosen.index) {
    // Same notch: only the fractions differ. The copy's own fraction is that
    // of the laid facet it stands for (same index, same reflection); the
    // copies are not in layout order, so the copy's position does not name it.
    const std::vector<domain::LaidFacet> layout = domain::facet_layout(tier);
    double own_turn = 0.0;
    bool named = false;
    for (const domain::LaidFacet& laid : layout) {
      if (laid.index == chosen.index && laid.mirrored == chosen.mirrored) {
        own_turn = domain::listed_turn(laid.fraction, tier.gear.count);
        named = true;
        break;
      }
    }
    // When no laid facet matches both index and reflection, the one at the copy's position
    // supplies the fraction.
    if (!named && copy < layout.size()) {
      own_turn = domain::listed_turn(layout[copy].fraction, tier.gear.count);
    }
    // A mirrored copy moves against the first facet, so the correction changes sign. With a
    // partner turn of 0.003 and an own turn of 0.001, the generator turns by 0.002 for a rotated
    // copy and by -0.002 for a mirrored one.
    double delta = partner->turn - own_turn;
    if (chosen.mirrored) delta = -delta;
    turned = domain::set_generator_turn(tier, domain::generator_turn(tier) + delta);
  } else {
    // Another notch: put the first facet where that copy must point.
    double wanted = partner->azimuth;
    // Inverts the formula of copies_from to get the first facet's azimuth. With phase 0.5 and the
    // partner at 0.7, a rotated copy wants 0.2 and a mirrored one -0.2; copy 0 takes the partner's
    // azimuth itself.
    if (copy > 0) {
      wanted = slots[copy].mirrored ? slots[copy].phase - partner->azimuth
                                    : partner->azimuth - slots[copy].phase;
    }
    // The turn counts from the first facet's notch, so the notch azimuth is taken off and the rest
    // wrapped to the short way round.
    turned = domain::set_generator_turn(tier, wrap_angle(wanted - nominal_azimuth(tier)));
  }

  if (!turned) {
    tier.generator.mast_angle_radians = old_angle;
    return false;
  }
  return true;
}

}  // namespace orvel::authoring
