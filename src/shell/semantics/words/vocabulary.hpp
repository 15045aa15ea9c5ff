#pragma once

// The words of the semantic tree: what kind of element a node is, the states
// it is in, how it links to other nodes, what can be done to it and how its
// text fits its space. The numbers are stored and compared; the names are
// what the text form writes, so both stay fixed.

#include <cstdint>
#include <string_view>

namespace orvel::shell {

enum class Role : std::uint32_t {
  application = 0,
  window = 1,
  menu_bar = 2,
  menu = 3,
  menu_item = 4,
  command_strip = 5,
  panel = 6,
  tree = 7,
  tree_item = 8,
  table = 9,
  column_header = 10,
  row = 11,
  inspector = 12,
  viewport = 13,
  numeric_field = 14,
  text_field = 15,
  choice_group = 16,
  button = 17,
  dialog = 18,
  progress_bar = 19,
  diagnostic = 20,
  status = 21,
  technical = 22,
};

enum class State : std::uint32_t {
  enabled = 0,
  disabled = 1,
  focused = 2,
  focusable = 3,
  selected = 4,
  expanded = 5,
  collapsed = 6,
  invalid = 7,
  busy = 8,
  modal = 9,
  read_only = 10,
  degraded = 11,
  dirty = 12,
  mixed = 13,
  offscreen = 14,
  replay_step = 15,
};

enum class RelationKind : std::uint32_t {
  labelled_by = 0,
  described_by = 1,
  controls = 2,
  controlled_by = 3,
  member_of = 4,
  active_descendant = 5,
};

enum class ActionKind : std::uint32_t {
  focus = 0,
  invoke = 1,
  select = 2,
  set_value = 3,
  increment = 4,
  decrement = 5,
  cancel = 6,
  dismiss = 7,
};

// How a node's text fits the space it is drawn in; `by_role` leaves the
// choice to the node's role (see text_fit.hpp).
enum class TextFit : std::uint8_t {
  by_role = 0,
  wrap = 1,
  ellipsis = 2,
  whole = 3,
};

// The text name of each value; "unknown" for a value outside its list.
std::string_view name(Role role) noexcept;
std::string_view name(State state) noexcept;
std::string_view name(RelationKind kind) noexcept;
std::string_view name(ActionKind kind) noexcept;

}  // namespace orvel::shell
