#pragma once

// What the building of a walk and its searches share: the answer of a
// search that cannot decide, and the vector types of the lanes the
// searches are built for.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "optics/detail/stone_walk.hpp"

namespace orvel::optics::detail {

inline constexpr double infinity = std::numeric_limits<double>::infinity();
// What a search answers where it finds no plane, or a walk cannot decide.
inline constexpr PlaneHit undecided{0.0, StoneWalk::no_hit};

using Two = double __attribute__((vector_size(2 * sizeof(double))));
using TwoMask = std::int64_t __attribute__((vector_size(2 * sizeof(double))));

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVEL_OPTICS_WIDE_WALK 1
using Four = double __attribute__((vector_size(4 * sizeof(double))));
using FourMask = std::int64_t __attribute__((vector_size(4 * sizeof(double))));
#endif

}  // namespace orvel::optics::detail
