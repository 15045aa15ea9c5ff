#pragma once

// What each design's stone looked like when last measured. Measuring a
// stone rebuilds its solid, so each design's is kept for one state of the
// Work; another Work may hold a design of the same id at the same revision,
// so the Work counts too.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "geometry/geometry.hpp"

namespace orvel::shell {

struct StoneSeen {
  std::uint64_t work_generation = 0;
  std::uint64_t revision = 0;
  std::set<std::string> faces;  // facet id texts with a face on the stone
  std::optional<geometry::Outline> outline;
};

// The stone of a design of the Work as it is now.
StoneSeen measure_stone(const application::Application& application, std::uint64_t work_generation,
                        const base::DesignId& design);

class StonesSeen {
 public:
  // The kept stone of the design when it was measured for this Work at its
  // revision now, or null.
  const StoneSeen* kept(const application::Application& application, std::uint64_t work_generation,
                        const base::DesignId& design) const;
  // The kept stone, measured and kept first when it is not.
  const StoneSeen& see(const application::Application& application, std::uint64_t work_generation,
                       const base::DesignId& design);

 private:
  std::map<base::DesignId, StoneSeen> seen_;
};

namespace detail {

// The tiers with at least one facet on the stone; none while no face is
// known.
std::set<base::TierId> tiers_on_stone(const std::vector<domain::FacetInstance>& facets,
                                      const std::set<std::string>& faces);

}  // namespace detail

}  // namespace orvel::shell
