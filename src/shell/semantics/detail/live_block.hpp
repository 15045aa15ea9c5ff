#pragma once

// The refusals of live facet commands, made alike wherever a live command
// is checked or carried out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/base.hpp"

namespace orvel::shell::detail {

// Severity error, message key "shell." and the code, the subject as given.
base::Diagnostic live_error(base::Code code, std::string subject = {});

// The refusal of a typed angle that the locked points set; it names the two
// points when exactly two hand locks are held.
base::Diagnostic angle_locked(std::uint64_t hand_locks);

// A meet number written with digits alone that fits in 64 bits.
std::optional<std::uint64_t> meet_number(std::string_view text);

}  // namespace orvel::shell::detail
