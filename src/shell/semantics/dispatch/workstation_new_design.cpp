// A new design made from the new-design dialog's sizes and gear: a virtual
// blank of temporary faces on a gear whose notches divide by four, which the
// design's tiers then cut away.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "shell/semantics/dispatch/command_routes.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

constexpr std::string_view dialog_prefix = "dialog.newDesign.";
constexpr std::uint32_t default_gear = 96;
// The largest gear of whole quarter turns a 32-bit count holds; stepping up
// stops here rather than wrapping round to a tiny gear.
constexpr std::uint32_t largest_gear = std::numeric_limits<std::uint32_t>::max() / 4 * 4;

template <class T>
base::Expected<T> refuse(base::Code code, std::string subject) {
  return detail::shell_failure<T>(code, std::move(subject));
}

// The text cut at every separator, empty pieces kept.
std::vector<std::string_view> fields(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator)) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  pieces.push_back(text);
  return pieces;
}

// A whole number of notches: digits only, the whole text, 32 bits.
std::optional<std::uint32_t> parse_count(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool valid_gear(std::optional<std::uint32_t> gear) { return gear && *gear > 3 && *gear % 4 == 0; }

// A side of the blank: a number its field can show, held to the bounds the
// application holds a planning size to.
std::optional<double> blank_side(std::string_view text, NumericLocale locale) {
  const std::optional<double> size = quantities::read(quantities::Quantity::depth, text, locale);
  if (!size || !application::planning_width_in_bounds(*size)) return std::nullopt;
  return size;
}

bool key_taken(const project::Project& project, std::string_view key) {
  return std::any_of(project.designs.begin(), project.designs.end(),
                     [&](const domain::Design& design) { return design.stable_key == key; });
}

}  // namespace

base::Expected<void> CommandRoutes::new_design(std::string sizes_and_gear) {
  std::string key = "new-design";
  std::string name = "New design";
  for (std::uint64_t n = 2; key_taken(model.application.project(), key); ++n) {
    key = "new-design-" + base::decimal(n);
    name = "New design " + base::decimal(n);
  }
  std::array<double, 3> block{2.0, 2.0, 2.0};
  std::uint32_t gear = default_gear;
  if (!sizes_and_gear.empty()) {
    // ";" in every locale, so a decimal comma cannot clash with it.
    const std::vector<std::string_view> parts = fields(sizes_and_gear, ';');
    if (parts.size() != 4) return refuse<void>("invalid_new_design_value", sizes_and_gear);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::optional<double> size = blank_side(parts[i], model.locale);
      if (!size) return refuse<void>("invalid_new_design_value", sizes_and_gear);
      block[i] = *size;
    }
    const std::optional<std::uint32_t> typed_gear = parse_count(parts[3]);
    if (!valid_gear(typed_gear)) return refuse<void>("invalid_new_design_value", sizes_and_gear);
    gear = *typed_gear;
  }
  base::Expected<application::AuthoringReport> made =
      model.application.create_design(application::NewDesign{key, name, gear, block, std::nullopt});
  if (!made) return std::unexpected(std::move(made.error()));
  model.rebuild_focus_graph();
  return {};
}

base::Expected<void> CommandRoutes::new_design_dialog_command(std::string_view command,
                                                                 std::string argument) {
  if (!model.dialogs.new_design_dialog) return refuse<void>("unknown_shell_command", std::string(command));
  const std::string_view field = command.substr(dialog_prefix.size());
  NewDesignDialog& dialog = *model.dialogs.new_design_dialog;
  if (field == "gear") {
    const std::optional<std::uint32_t> gear = parse_count(argument);
    if (!valid_gear(gear)) return refuse<void>("invalid_new_design_value", std::move(argument));
    dialog.gear = base::decimal(*gear);
    return {};
  }
  if (field == "gearUp" || field == "gearDown") {
    const std::optional<std::uint32_t> read = parse_count(dialog.gear);
    // Wide enough that a step up from the top of 32 bits cannot wrap.
    std::uint64_t gear = read ? *read : default_gear;
    if (field == "gearUp") {
      gear = std::min<std::uint64_t>(gear + 4, largest_gear);
    } else if (gear >= 5) {
      gear -= 4;
    }
    dialog.gear = base::decimal(gear / 4 * 4);
    return {};
  }
  constexpr std::array<std::string_view, 3> sizes{"length", "width", "height"};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (field != sizes[i]) continue;
    const std::optional<double> size = blank_side(argument, model.locale);
    if (!size) return refuse<void>("invalid_new_design_value", std::move(argument));
    dialog.sizes[i] = quantities::text(quantities::Quantity::depth, *size, model.locale);
    return {};
  }
  return refuse<void>("unknown_shell_command", std::string(command));
}

}  // namespace orvel::shell
