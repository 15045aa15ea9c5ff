#pragma once

// The refusals of live facet commands, made alike wherever a live command
// is checked or carried out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "authoring/live_facet/live_facet.hpp"
#include "base/base.hpp"
#include "shell/semantics/sessions/live_facet_session.hpp"

namespace orvel::shell::detail {

// Severity error, message key "shell." and the code, the subject as given.
base::Diagnostic live_error(base::Code code, std::string subject = {});

// A refused live command: the failure with that one diagnostic, and with
// the variant carrying one parameter.
base::Expected<void> refuse(base::Code code, std::string subject = {});
base::Expected<void> refuse(base::Code code, std::string subject, std::string parameter, std::string value);

// The refusal of a typed angle that the locked points set; it names the two
// points when exactly two hand locks are held.
base::Diagnostic angle_locked(std::uint64_t hand_locks);

// A meet number written with digits alone that fits in 64 bits.
std::optional<std::uint64_t> meet_number(std::string_view text);

// A typed count: spaces around it are ignored, then decimal digits alone,
// at most 4294967295.
std::optional<std::uint32_t> parse_count(std::string_view text);

// The text cut at every separator; empty fields are kept, so an empty text
// is one empty field.
std::vector<std::string_view> fields(std::string_view text, char separator);

// Removes every hand lock after the first, keeping the landing locks and
// the order of the rest; how many it removed.
std::size_t discard_solving_points(authoring::Mast& mast);

// The words for the mast's symmetry: "8-fold", "6-fold, mirrored",
// "5-fold, mirrored, uneven" or "arbitrary".
std::string fold_text(const authoring::Mast& mast);

// The labels of the authored tiers the placed tier would remove entirely,
// joined by ", "; the temporary blank is never named.
std::string authored_cut_away(const LiveFacetSession& live);

}  // namespace orvel::shell::detail
