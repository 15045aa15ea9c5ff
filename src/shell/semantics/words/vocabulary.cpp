// The text names of the semantic tree's words.
#include <array>
#include <cstddef>
#include <string_view>

#include "shell/semantics/words/vocabulary.hpp"

namespace orvel::shell {

namespace {

// Turns the semantic tree's enum values into their text names. Each name overload passes its own
// table to listed, which uses the enum's number as the index, so a table's order must follow the
// enum's numbering. The returned views point at string literals and stay valid for the whole run.
template <std::size_t N, class E>
std::string_view listed(const std::array<std::string_view, N>& names, E value) noexcept {
  const auto position = static_cast<std::size_t>(value);
  // State::replay_step is 15 and finds the last of 16 names; a value of 16 gives "unknown" instead
  // of reading past the table.
  return position < N ? names[position] : std::string_view{"unknown"};
}

// Role::table is 9, so "table" must stay at index 9. Inserting a name earlier shifts all the later
// ones.
constexpr std::array<std::string_view, 23> role_names{
    "application", "window",  "menu_bar",     "menu",      "menu_item", "command_strip",
    "panel",       "tree",    "tree_item",    "table",     "column_header", "row",
    "inspector",   "viewport", "numeric_field", "text_field", "choice_group", "button",
    "dialog",      "progress_bar", "diagnostic", "status",  "technical"};

constexpr std::array<std::string_view, 16> state_names{
    "enabled",  "disabled", "focused",   "focusable", "selected", "expanded",
    "collapsed", "invalid", "busy",      "modal",     "read_only", "degraded",
    "dirty",    "mixed",    "offscreen", "replay_step"};

constexpr std::array<std::string_view, 6> relation_names{
    "labelled_by", "described_by", "controls", "controlled_by", "member_of", "active_descendant"};

constexpr std::array<std::string_view, 8> action_names{
    "focus", "invoke", "select", "set_value", "increment", "decrement", "cancel", "dismiss"};

}  // namespace

std::string_view name(Role role) noexcept { return listed(role_names, role); }
std::string_view name(State state) noexcept { return listed(state_names, state); }
std::string_view name(RelationKind kind) noexcept { return listed(relation_names, kind); }
std::string_view name(ActionKind kind) noexcept { return listed(action_names, kind); }

}  // namespace orvel::shell
