#pragma once

// Designs for tests, built from a few numbers per tier. Identifiers are
// derived from the stable keys, so two builds of the same design are equal
// and a test can name a tier's id without holding the design.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::test_support {

// Degrees as radians, for readable angles in tests.
double degrees(double value);

// The ids the builder gives a tier, its generator and its sequence entry.
base::TierId tier_id_for(std::string_view tier_key);
base::FacetGeneratorId generator_id_for(std::string_view tier_key);
base::SequenceEntryId entry_id_for(std::string_view tier_key);

// A listed tier: one facet per index, every fraction 0.
domain::Tier listed_tier(std::string key, domain::FacetSide side, double angle_radians,
                         double offset, std::vector<std::uint32_t> indexes,
                         std::uint32_t gear = 96);

// An orbit tier: `first_index` turned `fold` times around the gear, with
// mirror images when `mirror` is set.
domain::Tier orbit_tier(std::string key, domain::FacetSide side, double angle_radians,
                        double offset, std::uint32_t first_index, std::uint32_t fold,
                        bool mirror = false, std::uint32_t gear = 96);

// A design of these tiers in this order, on a 96 gear, with one cutting
// sequence entry per tier in the same order.
domain::Design design_of(std::string key, std::vector<domain::Tier> tiers);

// A small round stone that passes the gate: an 8-fold mirrored pavilion and
// crown, a 16-facet girdle and a table.
domain::Design round_design();

// The tier with this stable key; the test fails loudly (throws) when absent.
domain::Tier& tier_by_key(domain::Design& design, std::string_view key);
const domain::Tier& tier_by_key(const domain::Design& design, std::string_view key);

}  // namespace orvel::test_support
