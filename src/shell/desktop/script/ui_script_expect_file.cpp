// A "file" step: a file the run wrote into its capture folder, checked for
// being there and new, for texts it holds or must not hold, for importing
// back to the plan it was written from, and for cutting its tiers in the
// order the project tree lists them.
#include <chrono>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "application/application.hpp"
#include "plan/plan.hpp"
#include "shell/desktop/script/ui_script_expect.hpp"

namespace orvel::shell::desktop::detail {
namespace {

namespace fs = std::filesystem;

// A check that passed answers with the empty text and adds nothing.
void append(std::string& error, std::string_view text) {
  if (text.empty()) return;
  if (!error.empty()) error += "; ";
  error += text;
}

std::optional<std::string> read_bytes(const fs::path& path) {
  std::error_code failed;
  if (!fs::is_regular_file(path, failed)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// A facet index as an "a" line writes it; any fraction is dropped. A word
// that is no number, or none an index can be, ends the line's indexes.
std::optional<std::uint32_t> index_word(std::string_view word) {
  double value = 0.0;
  const auto [end, failed] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (failed != std::errc{} || end != word.data() + word.size() || !std::isfinite(value) || value < 0.0 ||
      value > 4294967295.0) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The tier names of the file's "a" lines, in file order.
std::vector<std::string> file_tiers(std::string_view text) {
  std::vector<std::string> tiers;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("a ")) continue;
    const std::vector<std::string_view> words = words_of(line);
    std::vector<std::uint32_t> indexes;
    std::vector<std::string> names;
    for (std::size_t i = 3; i < words.size(); ++i) {
      if (words[i] == "G") break;
      if (words[i] == "n" && i + 1 < words.size()) {
        if (!names.empty()) names.back() = std::string(words[i + 1]);
        ++i;
        continue;
      }
      const std::optional<std::uint32_t> index = index_word(words[i]);
      if (!index) break;
      indexes.push_back(*index);
      names.emplace_back();
    }
    tiers.push_back(plan::tier_name_from_file(names, indexes, static_cast<unsigned>(tiers.size())));
  }
  return tiers;
}

void tree_tiers(const Node& node, const std::vector<std::string>& in_file, std::vector<std::string>& into) {
  if (node.id.starts_with("tier.")) {
    std::string written = plan::written_name(node.name);
    if (std::find(in_file.begin(), in_file.end(), written) != in_file.end()) into.push_back(std::move(written));
  }
  for (const Node& child : node.children) tree_tiers(child, in_file, into);
}

const Node* node_with_id(const Node& node, std::string_view id) {
  if (node.id == id) return &node;
  for (const Node& child : node.children) {
    if (const Node* found = node_with_id(child, id)) return found;
  }
  return nullptr;
}

}  // namespace

std::string searched_text(std::string_view file_name, std::string_view content) {
  std::string text(content);
  if (!file_name.ends_with(".svg")) return text;
  // A text drawn in several spans reads as one line of words.
  constexpr std::string_view seam = "</tspan><tspan";
  std::size_t at = 0;
  while ((at = text.find(seam, at)) != std::string::npos) {
    const std::size_t close = text.find('>', at + seam.size());
    if (close == std::string::npos) break;
    text.replace(at, close + 1 - at, " ");
    at += 1;
  }
  return text;
}

std::string reimport_differs(const WorkstationModel& model, std::string_view file_name, std::string_view bytes) {
  const application::Application& live = model.work();
  const domain::Design* design = live.current_design();
  if (design == nullptr) return "ui_script_reimport_no_design";
  // A Work of its own, so the check can never touch the user's.
  application::Application scratch(project::Project{}, instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
  application::ImportDesignBytes request;
  request.bytes.assign(bytes.begin(), bytes.end());
  request.file_name = std::string(file_name);
  request.design_key = "reimport";
  request.title = "Reimport";
  request.declared_rights = "";
  if (!scratch.import_design(request) || scratch.project().designs.empty()) {
    return "ui_script_reimport_refused:" + std::string(file_name);
  }
  const std::vector<std::string> lines =
      plan::differences(live.cut_plan(design->id), scratch.cut_plan(scratch.project().designs.front().id));
  if (lines.empty()) return {};
  std::string text = "ui_script_reimport_differs: ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "; ";
    text += lines[i];
  }
  return text;
}

std::string steps_differ_from_tree(const TreeSnapshot& tree, std::string_view file_text) {
  const std::vector<std::string> in_file = file_tiers(file_text);
  if (in_file.empty()) return "ui_script_file_order_compared_nothing";
  std::vector<std::string> in_tree;
  if (const Node* project = node_with_id(tree.root, ids::project_tree)) tree_tiers(*project, in_file, in_tree);
  for (std::size_t i = 0; i < in_file.size(); ++i) {
    if (i < in_tree.size() && in_tree[i] == in_file[i]) continue;
    return "ui_script_file_order:" + in_file[i] + " is step " + std::to_string(i + 1) +
           " in the file, not in the tree";
  }
  return {};
}

std::string file_outcome(const UiStep& step, const fs::path& folder, fs::file_time_type start_time,
                         WorkstationModel& model, const ExpandText& expand) {
  const std::optional<std::string> content = read_bytes(folder / step.file);
  if (!content) return "ui_script_file_missing:" + step.file;
  std::error_code failed;
  const fs::file_time_type written = fs::last_write_time(folder / step.file, failed);
  // A file's time comes from the kernel's coarse clock, which can lag the
  // clock the start was read from by a tick: a file written just after the
  // start may carry a time just before it. Only a file older than that
  // margin was left by an earlier run.
  constexpr std::chrono::milliseconds clock_margin{50};
  if (failed || written + clock_margin < start_time) return "ui_script_file_stale:" + step.file;

  std::string error;
  if (step.reimports) append(error, reimport_differs(model, step.file, *content));
  if (step.steps_follow_tree) {
    if (const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot()) {
      append(error, steps_differ_from_tree(*snapshot, *content));
    } else {
      append(error, "ui_script_snapshot_failed");
    }
  }
  const std::string searched = searched_text(step.file, *content);
  for (const std::string& wanted : step.contains) {
    const std::string expanded = expand(wanted);
    if (!expanded.empty() && searched.find(expanded) == std::string::npos) {
      append(error, "ui_script_file_lacks:" + wanted);
    }
  }
  for (const std::string& unwanted : step.lacks) {
    if (searched.find(unwanted) != std::string::npos) append(error, "ui_script_file_contains:" + unwanted);
  }
  return error;
}

bool leaves_folder(std::string_view file) {
  const fs::path path(file);
  if (path.has_root_name() || path.has_root_directory()) return true;
  const fs::path normal = path.lexically_normal();
  return !normal.empty() && *normal.begin() == "..";
}

}  // namespace orvel::shell::desktop::detail
