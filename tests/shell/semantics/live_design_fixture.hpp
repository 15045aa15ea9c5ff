#pragma once

// The richer design every live facet test shares, beside the starter
// project: named meets all round the stone, a blank (temporary) face of the
// virtual blank, crown breaks built through a meet of the crown and the
// girdle that follow the crown, and a girdle that a new, deeper girdle tier
// cuts away.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "domain/domain.hpp"
#include "support/design_builder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell::testing {

inline domain::MeetPoint live_design_meet(const char* a, std::uint32_t ia, const char* b, std::uint32_t ib,
                                          const char* c, std::uint32_t ic) {
  return {{domain::FacetReference{test_support::tier_id_for(a), ia, 96},
           domain::FacetReference{test_support::tier_id_for(b), ib, 96},
           domain::FacetReference{test_support::tier_id_for(c), ic, 96}}};
}

// Tiers, in cutting order: "pavilion" (8 at 42°), "girdle" (16 at 90°,
// 1.0 from the centre), "crown" (8 at 40°), "table" (0.55), "break" (8 crown
// facets at 30° through the meet of crown 96, crown 12 and girdle 6,
// following the crown) and "blank" (one temporary face at 90°, 1.5 out, so
// it never touches the stone). Each authored tier has a name of its own.
inline domain::Design live_design() {
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::orbit_tier;
  domain::Tier pavilion = orbit_tier("pavilion", FacetSide::pavilion, degrees(42.0), 1.0, 96, 8);
  pavilion.name = "Pavilion mains";
  domain::Tier girdle = orbit_tier("girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 16);
  girdle.name = "Girdle";
  domain::Tier crown = orbit_tier("crown", FacetSide::crown, degrees(40.0), 1.0, 96, 8);
  crown.name = "Crown mains";
  domain::Tier table = test_support::listed_tier("table", FacetSide::table, 0.0, 0.55, {96});
  table.name = "Table";
  domain::Tier breaks = orbit_tier("break", FacetSide::crown, degrees(30.0), 0.9, 6, 8);
  breaks.kind = domain::TierKind::float_;
  breaks.name = "Breaks";
  breaks.generator.construction = domain::Construction{
      domain::ConstructionKind::angle_index_point, false, {live_design_meet("crown", 96, "crown", 12, "girdle", 6)}, 0};
  domain::Tier blank = test_support::listed_tier("blank", FacetSide::temporary, degrees(90.0), 1.5, {24});
  blank.kind = domain::TierKind::preform;
  domain::Design design = test_support::design_of("live-design", {pavilion, girdle, crown, table, breaks, blank});
  design.cutting_sequence.entries.back().kind = domain::TierKind::preform;
  return design;
}

using LiveSteps = std::vector<std::pair<std::string, std::string>>;

// The code of a refusal, or "" for a success.
inline std::string live_code(const base::Expected<void>& result) {
  if (result) return {};
  if (result.error().empty()) return "(no diagnostic)";
  return result.error().front().code.string();
}

// Dispatches the commands in turn; each must be taken.
inline void live_run(Workstation& w, const LiveSteps& steps) {
  for (const auto& [command, value] : steps) {
    const base::Expected<void> done = w.model.dispatch(command, value);
    ASSERT_TRUE(done) << command << " " << value << ": " << live_code(done);
  }
}

}  // namespace orvel::shell::testing
