#pragma once

// The command surface's rows: every command the keyboard can reach, with its
// menu, access letter, chord and the situation the chord counts in. The
// table lies with the words because sentences name its keys: a refusal that
// says which chord starts a tier reads the chord from here, so a changed key
// changes the words with it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvel::shell {

// The situation a row or a binding belongs to. A `window` row is a key the
// window answers itself when no chord of the model took the press: the
// model's own lookups pass over it, and the desktop asks `window_key`.
enum class KeyContext : std::uint32_t { global = 0, session = 1, menu = 2, window = 3 };

// A further condition on a chord.
enum class BindingCondition : std::uint32_t {
  any = 0,
  live_facet = 1,
  transform = 2,
  plain_transform = 3,
  adaptation = 4,
  presentation = 5,
  enabled = 6,  // only while the application enables the command
};

struct CommandSurfaceRow {
  std::string_view command;
  std::string_view argument;
  std::string_view menu;  // "menu" for the bar's menus, empty when on no menu
  char access_key = 0;
  std::string_view key;  // chord label such as "Ctrl+Shift+D", or empty
  KeyContext context = KeyContext::global;
  bool skip_in_number = false;
  bool skip_in_text = false;
  BindingCondition when = BindingCondition::any;
};

std::span<const CommandSurfaceRow> command_surface();

// The chord of the first row outside the menu context that has one and runs
// the command with the argument, empty when none; "liveFacet.cancel" is
// looked up as the session's "liveFacet.escape". Reads only the table, not
// what the workstation is doing (the model's `key_for` asks that too).
std::string key_label(std::string_view command, std::string_view argument);

}  // namespace orvel::shell
