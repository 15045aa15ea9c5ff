// The layout file: written whole through a temporary, read line by line
// with every value checked.

#include "shell/semantics/commands/layout_file.hpp"

#include <fstream>
#include <iterator>
#include <set>

#include "shell/semantics/commands/command_surface.hpp"
#include "shell/semantics/commands/file_replace.hpp"
#include "shell/semantics/words/number_text.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

// Converts the window arrangement to and from its line-based text. Saving builds the complete text
// first and then replaces the file in one step. Loading checks the format tag, passes each further
// line to one reader that collects values in a shared Reading, and checks the whole once the lines
// are used up. The first fault ends the reading with its code, and the partly filled layout is
// dropped.
constexpr std::string_view format_tag = "orvel-layout-v1";

base::Expected<WorkstationLayout> refused(base::Code code) { return detail::shell_failure<WorkstationLayout>(code, ""); }

// The rest of the line after `key`, when the line starts with it.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  return line.substr(key.size());
}

std::optional<double> number(std::string_view text) {
  double value = 0.0;
  if (!detail::parse_ascii_double(text, value)) return std::nullopt;
  return value;
}

// One "panel=" value: id, "|", region, "|", fraction strictly between 0 and 1.
base::Expected<PanelPlacement> placement(std::string_view rest) {
  // For "tools|left|0.25" the bars are at 5 and 10, which gives id "tools", region "left" and
  // fraction 0.25. An empty id or region passes here and is refused once all lines are read.
  const std::size_t first = rest.find('|');
  if (first == std::string_view::npos || first + 1 == rest.size()) {
    return detail::shell_failure<PanelPlacement>("invalid_layout_panel", "");
  }
  const std::size_t second = rest.find('|', first + 1);
  if (second == std::string_view::npos) return detail::shell_failure<PanelPlacement>("invalid_layout_panel", "");
  const std::optional<double> fraction = number(rest.substr(second + 1));
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
  if (!fraction || !(*fraction > 0.0 && *fraction < 1.0)) {
    return detail::shell_failure<PanelPlacement>("invalid_layout_panel_fraction", "");
  }
  return PanelPlacement{std::string(rest.substr(0, first)), std::string(rest.substr(first + 1, second - first - 1)),
                        *fraction};
}

// What the lines read so far have set.
struct Reading {
  WorkstationLayout layout;
  // The layout has a value for these settings from the start, so only the flags show whether the
  // file really set them.
  bool preset_seen = false;
  bool scale_seen = false;
};

// One line after the format tag; nothing when it was taken.
std::optional<base::Code> read_line(std::string_view line, Reading& reading) {
  WorkstationLayout& layout = reading.layout;
  // Blank lines are skipped anywhere after the tag.
  if (line.empty()) return std::nullopt;
  if (const auto value = value_of(line, "preset=")) {
    const std::optional<LayoutPreset> preset = detail::parse_layout(*value);
    if (!preset) return base::Code("invalid_layout_preset");
    layout.preset = *preset;
    // A repeated setting is no fault; the later line overwrites the earlier one. Only panel lines
    // add up.
    reading.preset_seen = true;
    return std::nullopt;
  }
  if (const auto value = value_of(line, "user_scale=")) {
    const std::optional<double> scale = number(*value);
    if (!scale || *scale < 0.75 || *scale > 3.0) return base::Code("invalid_layout_scale");
    layout.user_scale = *scale;
    reading.scale_seen = true;
    return std::nullopt;
  }
  if (const auto value = value_of(line, "explain_terms=")) {
    if (*value != "0" && *value != "1") return base::Code("invalid_layout_explain_terms");
    layout.explain_terms = *value == "1";
    return std::nullopt;
  }
  if (const auto value = value_of(line, "workspace=")) {
    if (*value != "bench" && *value != "design") return base::Code("invalid_layout_workspace");
    // The bench workspace is read as the design one while it is not offered.
    const bool bench = *value == "bench" && workspace_spec(Workspace::bench).offered;
    layout.workspace = bench ? Workspace::bench : Workspace::design;
    return std::nullopt;
  }
  if (const auto value = value_of(line, "panel=")) {
    base::Expected<PanelPlacement> read = placement(*value);
    if (!read) return read.error().front().code;
    layout.placements.push_back(std::move(*read));
    return std::nullopt;
  }
  // An unknown key refuses the whole file, so a new setting written by layout_text needs its
  // branch here as well.
  return base::Code("unknown_layout_field");
}

}  // namespace

namespace detail {

base::Expected<std::string> layout_text(const WorkstationLayout& layout) {
  std::string out;
  out += format_tag;
  out += "\npreset=";
  out += layout_name(layout.preset);
  out += "\nuser_scale=" + base::stable_double(layout.user_scale);
  out += "\nexplain_terms=";
  out += layout.explain_terms ? "1" : "0";
  out += "\nworkspace=";
  out += layout.workspace == Workspace::bench ? "bench" : "design";
  out += '\n';
  for (const PanelPlacement& panel : layout.placements) {
    // A bar inside an id or region would move the field borders when the line is read back, so the
    // layout is refused before anything is written.
    if (panel.id.find('|') != std::string::npos || panel.region.find('|') != std::string::npos) {
      return shell_failure<std::string>("invalid_layout_panel", "");
    }
    out += "panel=" + panel.id + "|" + panel.region + "|" + base::stable_double(panel.fraction) + "\n";
  }
  return out;
}

base::Expected<WorkstationLayout> read_layout(std::string_view text) {
  // Lines end at a line feed; a last line without one counts, an empty
  // remainder after the last line feed is no line.
  std::size_t start = 0;
  const auto next_line = [&]() -> std::optional<std::string_view> {
    if (start >= text.size()) return std::nullopt;
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    const std::string_view line = text.substr(start, stop - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    return line;
  };

  const std::optional<std::string_view> tag = next_line();
  // The tag must match exactly. A carriage return before the line feed stays part of the line, so
  // a file with such line ends is refused here.
  if (!tag || *tag != format_tag) return refused("unsupported_layout_format");
  Reading reading;
  while (const std::optional<std::string_view> line = next_line()) {
    if (const std::optional<base::Code> fault = read_line(*line, reading)) return refused(*fault);
  }
  // The preset, the scale and at least one panel are required. The workspace and explain_terms
  // lines may be missing, and the layout then keeps its defaults.
  if (!reading.preset_seen || !reading.scale_seen || reading.layout.placements.empty()) {
    return refused("incomplete_layout");
  }
  // The views point into the ids held by the placements, which no longer change at this point.
  std::set<std::string_view> ids;
  for (const PanelPlacement& panel : reading.layout.placements) {
    // The insertion comes last and reports false for an id already seen, so two panels can't share
    // one.
    if (panel.id.empty() || panel.region.empty() || !ids.insert(panel.id).second) {
      return refused("invalid_layout_panel");
    }
  }
  // A member of a local isn't moved implicitly on return, so without std::move the layout would be
  // copied.
  return std::move(reading.layout);
}

}  // namespace detail

base::Expected<void> save_layout(const std::filesystem::path& path, const WorkstationLayout& layout) {
  const base::Expected<std::string> text = detail::layout_text(layout);
  // A layout that can't be put into text returns here, before the existing file is touched.
  if (!text) return std::unexpected(text.error());
  if (!detail::replace_file(path, *text)) {
    return detail::shell_failure<void>("layout_write_failed", detail::path_text(path.filename()));
  }
  return {};
}

base::Expected<WorkstationLayout> load_layout(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return detail::shell_failure<WorkstationLayout>("layout_read_failed", detail::path_text(path.filename()));
  // A read that fails part way ends the file there, as the end of the file
  // would.
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return detail::read_layout(text);
}

}  // namespace orvel::shell
