#pragma once

// The command surface: one constant table of every command the keyboard can
// reach (its menu, access letter, chord and the situation the chord counts
// in), the effect table that classes every command by what it does, and the
// small constant lookups over node ids that the workstation model answers
// from fixed data.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "base/base.hpp"
#include "shell/semantics/words/command_keys.hpp"

namespace orvel::shell {

// The situation of one key press, as the desktop sees it.
struct InputContext {
  std::int32_t menu_or_dialog_open = 0;
  std::int32_t typing = 0;  // 0 nothing, 1 a number, 2 text
};

// What a key press runs; every text points into static text.
struct KeyBinding {
  std::string_view key;
  std::string_view command;
  std::string_view argument;
  KeyContext context = KeyContext::global;
  bool skip_in_number = false;
  bool skip_in_text = false;
  BindingCondition when = BindingCondition::any;
};

enum class CommandEffect : std::uint32_t {
  interface = 0,
  edit = 1,
  replace_work = 2,
  history = 3,
  output = 4,
  start = 5,
  session = 6,
};

// The window's own key for a chord, as the desktop builds its label; none
// when no `window` row has that chord.
std::optional<KeyBinding> window_key(std::string_view chord);
char access_key(std::string_view menu, std::string_view command, std::string_view argument);
bool starts_live_command(std::string_view command);
std::optional<CommandEffect> command_effect(std::string_view command);

namespace detail {

// Node ids the workstation can produce: menus and their items, the fixed
// ids, and the patterns of ids that carry data. An id longer than 4096 bytes
// is never one of them.
bool known_node_id(std::string_view id);

// What a command run during meet picking does to it: 0 goes on, 1 collects
// the candidates again, 2 ends it.
int picking_role(std::string_view command);

std::string path_text(const std::filesystem::path& path);
std::string severity_name(base::Severity severity);

// The sentence for a registry availability kind (its value).
std::string enablement_reason(application::CommandEnablement kind);

// The node ids scrolled into view together with `id`.
std::vector<std::string> governed_by(std::string_view id);

}  // namespace detail
}  // namespace orvel::shell
