#pragma once

// Tier keys and the paths that name a tier or a facet in findings and notes.
// The reader and the import both name tiers, and must name them alike, so a
// warning of the reader and a note of the import point at the same facet.

#include <cstddef>
#include <set>
#include <string>

#include "base/base.hpp"
#include "compatibility/common/common.hpp"

namespace orvel::compatibility::gcs::detail {

// The key of the tier kept at `position` (1 for the first): the slug of its
// name, or of "tier-" and the position when unnamed, made unique among
// `taken` by appending "-" and the position until no earlier tier has it.
inline std::string tier_key(const std::string& name, std::size_t position,
                            std::set<std::string>& taken) {
  return unique_key(name.empty() ? "tier-" + base::decimal(position) : name, position, taken);
}

inline std::string tier_path(const std::string& key) { return "tier." + key; }

// `place` counts the tier's facets from 1, in file order.
inline std::string facet_path(const std::string& key, std::size_t place) {
  return "tier." + key + ".facet." + base::decimal(place);
}

}  // namespace orvel::compatibility::gcs::detail
