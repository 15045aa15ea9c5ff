#pragma once

// Pieces shared by the word builders of this module. Private to it.

#include <cstdint>
#include <string>
#include <vector>

#include "domain/domain.hpp"

namespace orvel::shell::terms::detail {

// "a", "a and b", "a, b and c".
std::string joined_with_and(const std::vector<std::string>& items);
const domain::Tier* find_tier(const domain::Design& design, const base::TierId& id) noexcept;
// The index at its place on the tier's gear, with "." whatever the locale.
std::string plain_index(const domain::Tier& tier, std::uint32_t index, const domain::Design& design);

}  // namespace orvel::shell::terms::detail
