#pragma once

// The meets of a reconstructed stone: every corner of the solid seen as a
// meeting of facets, with the tiers that meet there, the three facets that
// fix the point most firmly, and the symmetry class the corner belongs to
// under a tier's symmetry. Nothing here fails and nothing is kept between
// calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// One corner of a solid as a meet of facets.
struct StoneMeet {
  std::uint64_t vertex = 0;  // its place in the solid's vertex list
  geometry::Vec3 position{};
  std::vector<std::string> facets;  // plane id texts through it, as the solid lists them
  // The tier of every facet of the design among `facets`, ascending; a tier
  // appears once per facet of it at the meet.
  std::vector<base::TierId> tiers;
  // The three indexed facets whose normals fix the point best; none when no
  // three of them meet at a point.
  std::optional<domain::MeetPoint> defining;
  // The `vertex` of the first meet of its class; its own without symmetry.
  std::uint64_t symmetry_class = 0;

  friend bool operator==(const StoneMeet&, const StoneMeet&) = default;
};

// The point carried by the operation: y mirrored first when it reflects,
// then turned about the stone's axis. The height never changes.
geometry::Vec3 image(const domain::SymmetryOp& operation, const geometry::Vec3& point);

// The symmetry group of one tier: one operation per laid facet, and for a
// bilaterally mirrored tier whose layout holds no mirrored facet, the mirror
// image of each of them about the line through its first facet.
std::vector<domain::SymmetryOp> tier_symmetry(const domain::Tier& tier);

// One meet per vertex of the solid, in vertex order, classed under the
// operations with `tolerance` as the distance within which an image matches.
std::vector<StoneMeet> stone_meets(const domain::Design& design, const geometry::Solid& solid,
                                   const std::vector<domain::SymmetryOp>& operations,
                                   double tolerance);

// The same meets with `symmetry_class` recomputed: meets carried onto each
// other by an operation of a closed list (every meet finding an image with
// the same tiers) share the class of the lowest-placed one.
std::vector<StoneMeet> classed(std::vector<StoneMeet> meets,
                               const std::vector<domain::SymmetryOp>& operations, double tolerance);

}  // namespace orvel::authoring
