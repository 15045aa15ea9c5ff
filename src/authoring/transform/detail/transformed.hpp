#pragma once

// The values a whole-design transform works with and hands back: the affine
// map of space that moves a tier, one facet after the map, the record of
// where each facet went, and the transformed design with its account of
// which tiers split, dropped, lost or kept their locked points, were solved
// again or lost their rounding step.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// How a moved facet is listed on the gear again.
enum class IndexPolicy : std::uint32_t {
  between = 0,  // the facet keeps its exact place, also between two notches
  nearest = 1,  // the facet goes to its nearest notch
};

// Which tiers a transform concerns. Girdle and temporary tiers belong to
// neither half; a value outside the three selects no tier.
enum class DesignHalf : std::uint32_t {
  whole = 0,
  crown = 1,     // crown and table tiers
  pavilion = 2,  // pavilion and culet tiers
};

// True when the tier belongs to the half.
bool in_half(const domain::Tier& tier, DesignHalf half) noexcept;

// An affine map of space: a point p goes to linear·p + translation.
struct DesignMap {
  geometry::Mat3 linear;
  geometry::Vec3 translation{};

  friend bool operator==(const DesignMap&, const DesignMap&) = default;
};

// One laid facet after a map.
struct MappedFacet {
  base::TierId tier;        // the tier it came from
  domain::LaidFacet facet;  // as laid before the map
  domain::FacetSide side = domain::FacetSide::crown;
  double mast_angle = 0.0;  // radians
  double azimuth = 0.0;     // radians
  double offset = 0.0;      // centre-to-facet distance
  std::string name;         // the design file's name for it, or ""
  // The notch position on the new gear the transform fixes for the facet;
  // empty lists it again from its azimuth.
  std::optional<double> position;

  friend bool operator==(const MappedFacet&, const MappedFacet&) = default;
};

// Where one facet went.
struct FacetMove {
  domain::FacetReference from;  // source tier, its index there, the source gear
  domain::FacetReference to;    // the tier it now belongs to, its listed index, the new gear
  double position = 0.0;        // the continuous notch position it was listed from
  domain::ListedIndex listed;
  bool merged = false;  // an earlier facet of its group took the same place

  friend bool operator==(const FacetMove&, const FacetMove&) = default;
};

// A source tier that became several, with the new tiers in group order.
struct TierSplitIds {
  base::TierId from;
  std::vector<base::TierId> to;

  friend bool operator==(const TierSplitIds&, const TierSplitIds&) = default;
};

// What became of one tier whose mast angle was rounded.
struct AngleRounding {
  enum class Outcome : std::uint32_t {
    re_solved = 0,  // its construction was solved again after rounding
    rounded = 1,    // rounded; keeps its construction as it was after rounding, or has none
    released = 2,   // its construction was removed
  };

  base::TierId tier;
  double from = 0.0;  // radians
  double to = 0.0;    // radians
  Outcome outcome = Outcome::rounded;
  // The first point of the construction before rounding, while the
  // construction still has points.
  std::optional<domain::ConstructionPoint> first_point;
  std::vector<domain::ConstructionPoint> released_points;

  friend bool operator==(const AngleRounding&, const AngleRounding&) = default;
};

// The account of rounding mast angles to a step.
struct Rounding {
  double step = 0.0;                     // radians
  std::vector<AngleRounding> roundings;  // one per rounded tier, in tier order
  std::optional<std::uint64_t> largest;  // place in `roundings` of the largest change
  // A facet of the tier with the largest change, to show the user.
  std::optional<domain::FacetReference> largest_facet;

  friend bool operator==(const Rounding&, const Rounding&) = default;
};

// The result of a whole-design transform.
struct Transformed {
  domain::Design design;
  std::vector<FacetMove> moves;  // tier by tier
  // The name of the first tier whose facets could not each take a notch of
  // their own; the transform refuses when it is set.
  std::optional<std::string> overfull_tier;
  std::vector<TierSplitIds> splits;
  std::vector<base::TierId> detached;  // lost their construction, kept their facets
  std::vector<base::TierId> carried;   // construction carried through the change
  std::vector<base::TierId> dropped_tiers;
  std::vector<base::TierId> resolved;   // construction solved again
  std::vector<base::TierId> unrounded;  // lost their angle rounding step
  std::optional<Rounding> rounding;

  friend bool operator==(const Transformed&, const Transformed&) = default;
};

}  // namespace orvel::authoring
