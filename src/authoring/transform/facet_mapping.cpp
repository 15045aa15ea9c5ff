// Mapping laid facets through an affine map of space.

#include "authoring/transform/detail/facet_mapping.hpp"

#include <algorithm>
#include <cmath>

#include "authoring/transform/detail/transform_error.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

// Carries each laid facet as a plane through an affine map and reads its side, mast angle, azimuth
// and offset back from the moved normal. `map_facets` works out the inverse transpose once and
// hands it to `map_one` for every facet, and the first failure discards what was mapped so far. A
// normal with z of exactly 0 counts as upward, which decides the side in `side_after`.
bool upward(double z) { return z >= 0.0; }

domain::FacetSide side_after(domain::FacetSide side, double before_z, double after_z) {
  using domain::FacetSide;
  if (side == FacetSide::girdle) return side;
  if (upward(before_z) == upward(after_z)) return side;
  switch (side) {
    case FacetSide::crown:
      return FacetSide::pavilion;
    case FacetSide::pavilion:
      return FacetSide::crown;
    case FacetSide::table:
      return FacetSide::culet;
    case FacetSide::culet:
      return FacetSide::table;
    default:
      return side;
  }
}

}  // namespace

base::Expected<MappedFacet> map_one(const domain::Tier& tier, const domain::LaidFacet& facet,
                                    const std::string& name, const DesignMap& map,
                                    const geometry::Mat3& normals, std::optional<double> position) {
  const auto nominal = tier.gear.azimuth_radians(facet.index);
  const double azimuth_before =
      (nominal ? *nominal : 0.0) + domain::listed_turn(facet.fraction, tier.gear.count);
  const double angle = tier.generator.mast_angle_radians;
  const geometry::Vec3 n = geometry::facet_normal(tier.side, angle, azimuth_before);
  const double f = tier.generator.offset;

  // With the plane written n·p = f, the moved normal m gives m·p = f + m·translation, and dividing
  // by the length of m makes that a distance. Scaling by 2 with f = 1 gives m of length 0.5 and so
  // d = 2.
  const geometry::Vec3 moved = geometry::apply(normals, n);
  const double h = geometry::length(moved);
  const double d = (f + geometry::dot(moved, map.translation)) / h;
  // Written as a negated comparison so that a NaN depth is refused too; a facet whose depth was
  // already 0 or less is not tested.
  if (f > 0.0 && !(d > 0.0)) {
    return base::failure<MappedFacet>(
        detail::transform_error("transform_moves_origin_outside", tier.stable_key));
  }

  const geometry::Vec3 u = geometry::divided(moved, h);
  const double across = std::hypot(u.x, u.y);
  double mast_angle = std::atan2(across, std::fabs(u.z));
  if (std::fabs(mast_angle - angle) < 1e-12) mast_angle = angle;

  MappedFacet mapped;
  mapped.tier = tier.id;
  mapped.facet = facet;
  mapped.side = side_after(tier.side, n.z, u.z);
  mapped.mast_angle = mast_angle;
  // A nearly flat facet has no usable direction, as `atan2` would only read rounding noise, so it
  // keeps the azimuth it had.
  mapped.azimuth = across >= 1e-12 ? std::atan2(u.y, u.x) : azimuth_before;
  mapped.offset = std::fabs(d - f) <= std::max(f, 1.0) * 1e-15 ? f : d;
  mapped.name = name;
  mapped.position = position;
  return mapped;
}

base::Expected<std::vector<MappedFacet>> map_facets(const domain::Design& design,
                                                    const DesignMap& map) {
  const geometry::Mat3 normals = geometry::inverse_transpose(map.linear);
  std::vector<MappedFacet> mapped;
  for (const domain::Tier& tier : design.tiers) {
    const std::vector<domain::LaidFacet> layout = domain::facet_layout(tier);
    const std::vector<std::string> names = domain::facet_file_names(tier);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      const std::string name = i < names.size() ? names[i] : std::string();
      auto one = map_one(tier, layout[i], name, map, normals, std::nullopt);
      if (!one) return std::unexpected(std::move(one.error()));
      mapped.push_back(std::move(*one));
    }
  }
  return mapped;
}

}  // namespace orvel::authoring
