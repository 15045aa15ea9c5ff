#pragma once

// Designs and helpers for the tests of authoring steps: a crown stone with
// one tier built through a meet of two other tiers, and small readers of the
// Work's tiers.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "application/detail/impl.hpp"
#include "authoring/kernel/kernel.hpp"
#include "domain/validation.hpp"
#include "support/design_builder.hpp"
#include "work_fixture.hpp"

namespace orvel::application::testing {

inline domain::MeetPoint meet_of(const char* a, std::uint32_t ia, const char* b, std::uint32_t ib,
                                 const char* c, std::uint32_t ic) {
  using test_support::tier_id_for;
  return domain::MeetPoint{{domain::FacetReference{tier_id_for(a), ia, 96},
                            domain::FacetReference{tier_id_for(b), ib, 96},
                            domain::FacetReference{tier_id_for(c), ic, 96}}};
}

// Girdle, pavilion, crown and table, then "upper-girdle": 16 crown facets
// at 42° placed through the meet of crown 96, girdle 96 and girdle 6 (the
// girdle's top corner), solved once and through the gate. `extra` tiers
// are added before solving, with entries at the end of the sequence.
inline domain::Design crown_stone(std::vector<domain::Tier> extra = {}) {
  using domain::FacetSide;
  using test_support::degrees;
  using test_support::listed_tier;
  using test_support::orbit_tier;
  domain::Tier upper = orbit_tier("upper-girdle", FacetSide::crown, degrees(42.0), 1.0, 3, 8, true);
  upper.generator.construction =
      domain::Construction{domain::ConstructionKind::angle_index_point,
                           false,
                           {meet_of("crown", 96, "girdle", 96, "girdle", 6)},
                           0};
  std::vector<domain::Tier> tiers{
      orbit_tier("girdle", FacetSide::girdle, degrees(90.0), 1.0, 96, 16),
      orbit_tier("pavilion", FacetSide::pavilion, degrees(41.0), 1.0, 96, 8),
      orbit_tier("crown", FacetSide::crown, degrees(35.0), 1.0, 96, 8),
      listed_tier("table", FacetSide::table, 0.0, 0.55, {96}), std::move(upper)};
  for (domain::Tier& tier : extra) tiers.push_back(std::move(tier));
  domain::Design design = test_support::design_of("crown-stone", std::move(tiers));
  design = authoring::resolve(std::move(design), {}, authoring::Tolerances{}).design;
  base::Expected<domain::Design> gated = domain::canonicalize_design(std::move(design));
  if (!gated) throw std::runtime_error("the crown stone does not pass the gate");
  return std::move(*gated);
}

inline const domain::Tier& tier_named(const Application& application, const std::string& key) {
  for (const domain::Design& design : application.project().designs) {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.stable_key == key) return tier;
    }
  }
  throw std::runtime_error("no tier " + key);
}

inline std::vector<std::string> sequence_keys(const domain::Design& design) {
  std::vector<std::string> keys;
  for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == entry.tier_id) keys.push_back(tier.stable_key);
    }
  }
  return keys;
}

// The code of a single refusal, or "" when the result is not one refusal.
template <class T>
std::string refusal_code(const base::Expected<T>& result) {
  if (result || result.error().size() != 1) return "";
  return result.error().front().code.string();
}

// Eight star facets on the crown at 20°, index 6 of the 96 gear.
inline TierDraft star_draft() {
  TierDraft draft;
  draft.name = "Stars";
  draft.side = domain::FacetSide::crown;
  draft.gear = 96;
  draft.indexes = {6};
  draft.representation = domain::IndexRepresentation::orbit;
  draft.radial_fold = 8;
  draft.mast_angle_radians = test_support::degrees(20.0);
  draft.offset = 0.6;
  return draft;
}

inline const base::DiagnosticParameter* find_parameter(const base::Diagnostic& diagnostic,
                                                  const std::string& name) {
  for (const base::DiagnosticParameter& p : diagnostic.parameters) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace orvel::application::testing
