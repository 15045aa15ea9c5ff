#pragma once

// Saying again, in the terms a faceter cuts by, which tiers a design has
// once its facets have moved: mapped facets are grouped into tiers on a
// gear, listed as indexes and fractions, a tier whose facets are no longer
// alike is split into lettered tiers with derived identifiers, and every
// facet's move from its old place to its new one is recorded.

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/detail/transformed.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

// The bijective base-26 numeral of k in "a" to "z": 1 "a", 26 "z", 27 "aa".
std::string letters(std::uint64_t k);

// The identifiers a transform derives from a text, the same on every run.
base::TierId derived_tier_id(std::string_view text);
base::FacetGeneratorId derived_generator_id(std::string_view text);
base::SequenceEntryId derived_entry_id(std::string_view text);

// The mapped facets regrouped into tiers of `source` on `gear` (0 and 1
// read as a gear of one notch). Fills `design`, `moves`, `overfull_tier`
// and `splits`; never fails. Only the angle tolerance of `tolerances` is
// read.
Transformed retier(const domain::Design& source, const std::vector<MappedFacet>& mapped,
                   IndexPolicy policy, std::uint32_t gear, const Tolerances& tolerances);

}  // namespace orvel::authoring
