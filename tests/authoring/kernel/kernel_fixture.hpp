#pragma once

// A small crown-and-pavilion stone for the kernel's tests, with one tier
// placed through a meet of other tiers, and the corners of a stone found by
// brute force over its facet planes (independent of the reconstruction).

#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include "authoring/kernel/kernel.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring::fixture {

// One notch of a 96-tooth index gear, in radians.
inline constexpr double kNotch = 2 * std::numbers::pi / 96;

// The codes of a list of diagnostics, in order.
std::vector<std::string> codes(const base::Diagnostics& list);

// Tiers, in design order:
//   "girdle"        16 vertical facets from index 96, offset 1
//   "pavilion"      8 mains from 96 at 41°, offset 1
//   "crown"         8 mains from 96 at 35°, offset 1
//   "table"         index 96, flat, offset 0.55
//   "upper-girdle"  16 crown facets from 3 with mirror at 42°, placed through
//                   the girdle's top corner at azimuth 11.25° (the meet of
//                   crown 96, girdle 96 and girdle 6); its offset is a guess
//                   until the design is re-solved
domain::Design crown_stone();

// The crown stone with its upper-girdle tier solved through its meet.
domain::Design solved_stone();

// The upper-girdle construction's meet.
domain::MeetPoint upper_girdle_meet();

// The meet of three facets of named tiers (reference index as given).
domain::MeetPoint meet(const char* a, std::uint32_t ia, const char* b, std::uint32_t ib,
                       const char* c, std::uint32_t ic);

geometry::Vec3 plus(const geometry::Vec3& a, const geometry::Vec3& b);
geometry::Vec3 times(const geometry::Vec3& a, double factor);

struct Corner {
  geometry::Vec3 position{};
  std::vector<std::size_t> entries;  // the plane entries through it
};

// Every point where three planes meet and which lies inside all of them,
// once each.
std::vector<Corner> stone_corners(const FacetPlanes& planes);

// A meet naming the corner: the best-conditioned triple of its planes,
// taken from tiers other than `avoid` when that is well conditioned.
domain::MeetPoint naming_meet(const FacetPlanes& planes, const Corner& corner,
                              const base::TierId& avoid);

}  // namespace orvel::authoring::fixture
