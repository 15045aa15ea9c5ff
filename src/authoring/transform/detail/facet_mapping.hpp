#pragma once

// Carrying the laid facets of a design through an affine map of space: each
// facet's side, mast angle, azimuth and depth after the map.

#include <optional>
#include <string>
#include <vector>

#include "authoring/transform/detail/transformed.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// One laid facet of `tier` through `map`; `normals` is the inverse
// transpose of the map's linear part. Fails with
// "transform_moves_origin_outside" (subject the tier's key) when the map
// turns a positive depth to 0 or less: the centre would leave the stone.
base::Expected<MappedFacet> map_one(const domain::Tier& tier, const domain::LaidFacet& facet,
                                    const std::string& name, const DesignMap& map,
                                    const geometry::Mat3& normals, std::optional<double> position);

// Every laid facet of every tier through one map, in tier and layout order;
// the first failure ends the call. The map's linear part must be invertible.
base::Expected<std::vector<MappedFacet>> map_facets(const domain::Design& design,
                                                    const DesignMap& map);

}  // namespace orvel::authoring
