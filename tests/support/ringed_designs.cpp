// The ringed designs of the report's benchmark and the print tests.
#include "support/ringed_designs.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "support/design_builder.hpp"

namespace orvel::test_support {
namespace {

using domain::FacetSide;

// One ring of facets on a stone of revolution: `count` facets spread evenly
// on the gear, the ring turned by `phase` notches.
std::vector<std::uint32_t> ring(std::uint32_t gear, std::uint32_t count, std::uint32_t phase) {
  std::vector<std::uint32_t> indexes;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t index = (phase + k * (gear / count)) % gear;
    indexes.push_back(index == 0 ? gear : index);
  }
  return indexes;
}

struct RingSpec {
  double degrees;
  std::uint32_t count;
  std::uint32_t phase;
};

// Every facet touches a body of revolution made of two half ellipsoids of
// radius 1 (pavilion depth `pavilion`, crown height `crown`), so each tier
// shows on the stone; rings of different counts and phases cut one another
// into faces of many sides.
domain::Design ringed_design(const std::string& key, std::uint32_t gear,
                             const std::vector<RingSpec>& pavilion,
                             const std::vector<RingSpec>& crown, double pavilion_depth,
                             double crown_height) {
  const auto offset = [](double angle, double height) {
    return std::sqrt(std::sin(angle) * std::sin(angle) +
                     height * height * std::cos(angle) * std::cos(angle));
  };
  std::vector<domain::Tier> tiers;
  int n = 0;
  for (const RingSpec& r : pavilion) {
    const double a = degrees(r.degrees);
    tiers.push_back(listed_tier("P" + std::to_string(++n), FacetSide::pavilion, a,
                                offset(a, pavilion_depth), ring(gear, r.count, r.phase), gear));
  }
  tiers.push_back(
      listed_tier("G", FacetSide::girdle, std::numbers::pi / 2, 1.0, ring(gear, 16, 0), gear));
  n = 0;
  for (const RingSpec& r : crown) {
    const double a = degrees(r.degrees);
    tiers.push_back(listed_tier("C" + std::to_string(++n), FacetSide::crown, a,
                                offset(a, crown_height), ring(gear, r.count, r.phase), gear));
  }
  tiers.push_back(listed_tier("T", FacetSide::table, 0.0, crown_height, {gear}, gear));
  domain::Design design = design_of(key, std::move(tiers));
  design.gear.count = gear;
  return design;
}

// Ring k at first + step·k degrees, turned by k·turn notches modulo
// `period`; `reversed` takes the counts from the last.
std::vector<RingSpec> rings(const std::vector<std::uint32_t>& counts, double first, double step,
                            std::uint32_t turn, std::uint32_t period, bool reversed) {
  std::vector<RingSpec> out;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    out.push_back({first + step * static_cast<int>(k), counts[reversed ? counts.size() - 1 - k : k],
                   static_cast<std::uint32_t>((k * turn) % period)});
  }
  return out;
}

}  // namespace

domain::Design banded_round() {
  const std::vector<std::uint32_t> counts{8, 16, 12, 8, 16, 12, 8, 16, 12, 16, 8};
  return ringed_design("banded-round", 96, rings(counts, 42.0, 4.0, 5, 12, false),
                       rings(counts, 22.0, 5.0, 7, 12, true), 0.9, 0.45);
}

domain::Design crowded_round() {
  const std::vector<std::uint32_t> counts{10, 5,  5, 15, 5,  10, 5,  5, 10,
                                          5,  15, 5, 5,  10, 5,  10, 5, 5};
  return ringed_design("crowded-round", 120, rings(counts, 40.0, 2.6, 7, 24, false),
                       rings(counts, 18.0, 3.4, 11, 24, true), 0.85, 0.5);
}

}  // namespace orvel::test_support
