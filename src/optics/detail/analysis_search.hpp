#pragma once

// The analysis with its search chosen, and counts of the search's work: the
// tests compare the walking searches with the plain scan over whole
// reports, and the benchmarks report the facet tests per ray.

#include <cstdint>
#include <span>

#include "optics/analysis.hpp"
#include "optics/detail/stone_walk.hpp"

namespace orvel::optics::detail {

struct SearchCounts {
  std::uint64_t searches = 0;     // entry and exit searches
  std::uint64_t plane_tests = 0;  // planes whose distance along a ray was worked out
  std::uint64_t steps = 0;        // moves of a walk from one face to a neighbour
  std::uint64_t scans = 0;        // searches left to the plain scan
  std::uint64_t guessed_planes = 0;  // planes looked at roughly for where a search starts
};

// How an analysis searches: the plain scan or the walk, and with the walk,
// whether the rays inside are traced side by side where the processor
// allows it, and how their searches start.
struct SearchChoice {
  StoneWalk::Method method = StoneWalk::Method::walk;
  bool side_by_side = true;
  StoneWalk::Guess guess = StoneWalk::Guess::best;

  SearchChoice() = default;
  SearchChoice(StoneWalk::Method m, bool beside = true, StoneWalk::Guess g = StoneWalk::Guess::best)
      : method(m), side_by_side(beside), guess(g) {}
};

// As `analyze_stone`; `counts` (may be null) receives the search's work.
OpticalReport analyze_stone(std::span<const Plane> planes, std::span<const Vec3> vertices,
                            const AnalysisConfig& config, SearchChoice choice,
                            SearchCounts* counts);

}  // namespace orvel::optics::detail
