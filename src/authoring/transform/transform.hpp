#pragma once

// One whole-design transform applied to a design: stretch the outline along
// a gear line, turn the design or one half of it, centre it, replace one
// half by the image of the other, turn it over, move it to another gear,
// change a half's angles by a tangent ratio or round the mast angles to a
// step. Pure: the design passed in is never changed, and the same input
// gives the same result, identifiers included, on every run.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/detail/facet_mapping.hpp"
#include "authoring/transform/detail/retier.hpp"
#include "authoring/transform/detail/tangent_ratio.hpp"
#include "authoring/transform/detail/transformed.hpp"
#include "authoring/transform/detail/whole_carry.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

// Scales the outline along the zero line (line 0: the x axis) or the
// quarter line (any other value: the y axis). The factor must be above 0
// and finite.
struct Stretch {
  std::uint32_t line = 0;
  double factor = 1.0;

  friend bool operator==(const Stretch&, const Stretch&) = default;
};

// Turns by a number of notches of the design's gear (x towards y), taken
// modulo the gear; may be fractional. With a half and `keep_outline`, only
// turns at which that half's outline repeats are allowed.
struct Rotate {
  double notches = 0.0;
  DesignHalf half = DesignHalf::whole;
  bool keep_outline = false;

  friend bool operator==(const Rotate&, const Rotate&) = default;
};

// What a centring brings to the axis; any value but 0 and 2 counts as
// `volume`.
enum class CenterOn : std::uint32_t {
  bounds = 0,  // the middle of the stone's bounding box
  volume = 1,  // the centroid of its volume
  point = 2,   // the typed point, or the meet
};

struct CenterAxes {
  bool x = false;
  bool y = false;
  bool z = false;

  friend bool operator==(const CenterAxes&, const CenterAxes&) = default;
};

// Moves the design so that the chosen centre's flagged coordinates become 0.
struct Center {
  CenterAxes axes;
  CenterOn on = CenterOn::bounds;
  geometry::Vec3 point{};
  std::optional<domain::ConstructionPoint> meet;  // only with `on` = point

  friend bool operator==(const Center&, const Center&) = default;
};

// Replaces one half of the stone, across the zero line (mirror 0: y to -y)
// or the quarter line (x to -x), by the image of the kept half: its mirror
// image, or with `through_axis` the kept half turned 180° about the axis.
struct Reflect {
  std::uint32_t mirror = 0;
  bool keep_positive = true;
  bool through_axis = false;

  friend bool operator==(const Reflect&, const Reflect&) = default;
};

// Turns the design over: z to -z.
struct Flip {
  friend bool operator==(const Flip&, const Flip&) = default;
};

// Moves the design to another index gear; must not be 0.
struct Regear {
  std::uint32_t gear = 96;

  friend bool operator==(const Regear&, const Regear&) = default;
};

// Multiplies tan(mast angle) of the crown half by `crown` and of the
// pavilion half by `pavilion`, each about the level where that half meets
// the girdle. A present ratio must be above 0 and finite.
struct TangentRatio {
  std::optional<double> crown;
  std::optional<double> pavilion;

  friend bool operator==(const TangentRatio&, const TangentRatio&) = default;
};

// Rounds the mast angles of a half (of the listed tiers when any are listed)
// to a multiple of `step` radians, which must be above 0 and finite.
struct RoundAngles {
  double step = 0.0;
  DesignHalf half = DesignHalf::whole;
  std::vector<base::TierId> tiers;

  friend bool operator==(const RoundAngles&, const RoundAngles&) = default;
};

using TransformRequest =
    std::variant<Stretch, Rotate, Center, Reflect, Flip, Regear, TangentRatio, RoundAngles>;

// The transformed design and its account, or the one diagnostic that
// refused the request. Refuses a listing that crowds two facets of a tier
// onto one notch ("tier_facets_exceed_gear").
base::Expected<Transformed> transform(const domain::Design& design, const TransformRequest& request,
                                      IndexPolicy policy, const Tolerances& tolerances);

// The turns, in notches of the design's gear and ascending, that carry the
// outline of the half onto itself; empty without a solid or a gear.
std::vector<std::uint32_t> outline_keeping_turns(const domain::Design& design, DesignHalf half);

}  // namespace orvel::authoring
