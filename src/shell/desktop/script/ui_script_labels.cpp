// The names of steps: made from the step alone when the script is read, and
// again at a step's first frame with the live tree, so that a label reads
// the way the user sees the window ("Click Add tier", "Press Ctrl+Z (Undo)").
// The capture files are named after these labels.
#include <array>
#include <charconv>
#include <string>
#include <utility>

#include "shell/desktop/script/ui_script.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// A node reference as words: "inspector.tier.angle" reads "tier angle".
std::string node_words(std::string_view reference) {
  // A name reference already holds the text the user sees, so its dots and dashes stay:
  // "name:P1.a" reads "P1.a".
  if (reference.starts_with("name:")) return std::string(reference.substr(5));
  // At most one prefix is dropped, because the loop stops at its first match: "modal.command.ok"
  // reads "command ok".
  for (const std::string_view prefix : {"live-facet.", "viewport.", "inspector.", "modal.", "command."}) {
    if (reference.starts_with(prefix)) {
      reference.remove_prefix(prefix.size());
      break;
    }
  }
  std::string words(reference);
  for (char& c : words) {
    if (c == '.') c = ' ';
  }
  for (char& c : words) {
    if (c == '-') c = ' ';
  }
  return words;
}

// Joins verb, words and, for set_value alone, the value: "tier angle" with "42" gives "Set tier
// angle to 42". The words come from the reference when the script is read and from the node's own
// name once the tree is live.
std::string action_phrase(ActionKind action, const std::string& words, const std::string& value) {
  switch (action) {
    case ActionKind::focus: return "Focus " + words;
    case ActionKind::invoke: return "Press " + words;
    case ActionKind::select: return "Select " + words;
    case ActionKind::set_value: return "Set " + words + " to " + value;
    case ActionKind::increment: return "Step up " + words;
    case ActionKind::decrement: return "Step down " + words;
    case ActionKind::cancel: return "Cancel " + words;
    case ActionKind::dismiss: return "Dismiss " + words;
  }
  return "Press " + words;
}

// A command without a label falls back to its id, so a step's label never loses its command part.
std::string command_words(std::string_view command) {
  const std::string_view label = terms::command_label(command);
  return std::string(label.empty() ? command : label);
}

// Empty parts are kept: "a;;b" gives three parts and an empty text gives one empty part. The part
// count is therefore the number of separators plus one, which the callers rely on to recognise a
// value's shape.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Depth first, parent before children: of several tree items with the same name the first in tree
// order wins. A node of another role that carries the name is passed over, but its children are
// still searched.
const Node* tree_item_named(const Node& node, std::string_view name) {
  if (node.role == Role::tree_item && node.name == name) return &node;
  for (const Node& child : node.children) {
    if (const Node* found = tree_item_named(child, name)) return found;
  }
  return nullptr;
}

std::string repeat_words(std::int32_t repeat) {
  if (repeat <= 1) return "";
  if (repeat == 2) return " twice";
  if (repeat == 3) return " three times";
  return " " + std::to_string(repeat) + " times";
}

}  // namespace

// The search resumes behind the inserted text. Turning ";" into "; " would otherwise find its own
// replacement again and never end. `from` must not be empty.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// "name:Crown" looks for a tree item by its name, anything else for a node by its id. The result
// points into `root`, so it lives no longer than that tree does.
const Node* select_node(const Node& root, std::string_view reference) {
  if (reference.starts_with("name:")) return tree_item_named(root, reference.substr(5));
  return shell::detail::find_node(root, reference);
}

// The label made without a tree. The reader stores it as the name of an input step, and live_label
// falls back to it when the tree adds nothing.
std::string input_label(const UiStep& step) {
  switch (step.kind) {
    case UiStepKind::wait: return "Wait";
    case UiStepKind::command: {
      std::string label = command_words(step.command);
      if (!step.value.empty()) label += " " + step.value;
      return label;
    }
    case UiStepKind::action: return action_phrase(step.action, node_words(step.node), step.value);
    case UiStepKind::key: {
      std::string label;
      if ((step.modifiers & ui_ctrl) != 0) label += "Ctrl+";
      if ((step.modifiers & ui_shift) != 0) label += "Shift+";
      if ((step.modifiers & ui_alt) != 0) label += "Alt+";
      // The script names keys as SDL does, while the label uses the short forms. live_label looks
      // up key bindings with this same text, so a changed spelling here also changes which binding
      // is found.
      if (step.key == "Return") label += "Enter";
      else if (step.key == "Escape") label += "Esc";
      else label += step.key;
      // live_label cuts this " x3" off again by searching for " x", so the two places must agree
      // on the form.
      if (step.repeat > 1) label += " x" + std::to_string(step.repeat);
      return label;
    }
    case UiStepKind::text: return "Type " + step.text;
    case UiStepKind::drag: return "Drag in " + step.in;
    case UiStepKind::click:
      return step.node.empty() ? "Click in " + step.in : "Click " + node_words(step.node);
    case UiStepKind::scroll: return (step.wheel > 0.0f ? "Scroll up in " : "Scroll down in ") + step.in;
    case UiStepKind::file: return "Read " + step.file;
    case UiStepKind::expect: return step.name;
  }
  return "Wait";
}

// Made from the live tree where it can be. A missing snapshot, an unknown node or a node with an
// empty name leads back to input_label.
std::string live_label(const UiStep& step, WorkstationModel& model) {
  if (step.kind == UiStepKind::expect) return step.name;
  // The shared pointer stays in this scope because `node` points into the snapshot's tree.
  const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
  const Node* node = snapshot != nullptr && !step.node.empty() ? select_node(snapshot->root, step.node)
                                                               : nullptr;
  const std::string name = node != nullptr ? node->name : std::string();
  switch (step.kind) {
    case UiStepKind::command: {
      if (step.command == "design.new") {
        const std::vector<std::string> parts = split(step.value, ';');
        // Only four parts fit the sentence: "20;18;12;96" reads "New design: block 20 x 18 x 12,
        // gear 96". Any other count takes the plain label.
        if (parts.size() == 4) {
          return "New design: block " + parts[0] + " x " + parts[1] + " x " + parts[2] + ", gear " +
                 parts[3];
        }
      }
      if (step.command == "liveFacet.new" && !step.value.empty()) return "New " + step.value + " tier";
      return input_label(step);
    }
    case UiStepKind::action: {
      if (name.empty()) return input_label(step);
      if (step.action != ActionKind::set_value) return action_phrase(step.action, name, step.value);
      std::string value = step.value;
      // `node` can't be null here, since a name that isn't empty came from it. A point such as
      // "1;2;3" is shown as "1, 2, 3", or as "1; 2; 3" in the German locale, where the comma is
      // the decimal sign.
      if (node->id.ends_with("point") && split(value, ';').size() == 3) {
        value = replace_all(value, ";", model.numeric_locale() == NumericLocale::de_de ? "; " : ", ");
      }
      return "Enter " + value + " in " + name;
    }
    case UiStepKind::key: {
      std::string chord = input_label(step);
      // The binding is looked up by the bare chord, so "Ctrl+Z x3" becomes "Ctrl+Z" first and the
      // repeat comes back as words: "Press Ctrl+Z three times (Undo)".
      if (const std::size_t at = chord.find(" x"); step.repeat > 1 && at != std::string::npos) {
        chord.resize(at);
      }
      const std::string press = "Press " + chord + repeat_words(step.repeat);
      if (const std::optional<KeyBinding> binding = model.binding_for(chord, InputContext{})) {
        const std::string_view command = terms::command_label(binding->command);
        if (!command.empty() && command != chord) return press + " (" + std::string(command) + ")";
      }
      return press;
    }
    case UiStepKind::click: return name.empty() ? input_label(step) : "Click " + name;
    default: return input_label(step);
  }
}

// Each run of other bytes becomes a single dash, and none can lead: "Press Ctrl+Z (Undo)" gives
// "press-ctrl-z-undo". Bytes outside ASCII count as separators too.
std::string step_slug(std::string_view label) {
  std::string slug;
  for (const char c : label) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
      slug.push_back(c);
    } else if (byte >= 'A' && byte <= 'Z') {
      slug.push_back(static_cast<char>(byte - 'A' + 'a'));
    } else if (!slug.empty() && slug.back() != '-') {
      slug.push_back('-');
    }
  }
  if (slug.size() > 96) {
    // The cut falls on the last dash at or before index 96, so no word is split; a single longer
    // word is cut hard at 96.
    const std::size_t cut = slug.rfind('-', 96);
    slug.resize(cut != std::string::npos && cut >= 1 ? cut : 96);
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? std::string("step") : slug;
}

// At least two digits, so that names sort in step order up to 99: 7 gives "07-" before the slug,
// 100 gives "100-".
std::string capture_base_name(std::size_t number, std::string_view label) {
  std::array<char, 24> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  std::string base(digits.data(), written.ptr);
  if (base.size() < 2) base.insert(0, 1, '0');
  return base + "-" + step_slug(label);
}

// The slug holds no path separator, so the script's name can add only one folder level.
std::filesystem::path default_capture_dir(std::string_view script_name) {
  return std::filesystem::path("ui-capture") / step_slug(script_name);
}

// Matches whole command ids. A new command that reads or writes a file has to be added to one of
// these lists, or it is reported as touching none.
FileAccess file_access(std::string_view command) {
  static constexpr std::array<std::string_view, 4> reads{
      "project.open", "project.importDesign", "studio.rough.openMesh", "studio.library.scanFolder"};
  static constexpr std::array<std::string_view, 8> writes{
      "project.save",          "report.exportSvg",        "report.exportPdf",
      "report.exportAsc",      "report.print",            "project.exportArtifact",
      "studio.optics.exportObj", "studio.optics.exportStl"};
  for (const std::string_view id : reads) {
    if (id == command) return FileAccess::reads;
  }
  for (const std::string_view id : writes) {
    if (id == command) return FileAccess::writes;
  }
  return FileAccess::none;
}

// Compares whole parts, not text, so "/a/bc" is not within "/a/b". A folder counts as within
// itself.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Both made absolute against the working folder first, so "." and
  // "a/../b" spellings compare by what they name, without touching the disk.
  std::error_code ignored;
  const std::filesystem::path inner = std::filesystem::absolute(path, ignored).lexically_normal();
  const std::filesystem::path outer = std::filesystem::absolute(folder, ignored).lexically_normal();
  // A path that could not be made absolute comes back empty and counts as outside.
  if (inner.empty() || outer.empty()) return false;
  auto in = inner.begin();
  for (auto part = outer.begin(); part != outer.end(); ++part) {
    // A folder written with a final "/" ends in an empty part.
    if (part->empty() && std::next(part) == outer.end()) break;
    if (in == inner.end() || *in != *part) return false;
    ++in;
  }
  for (; in != inner.end(); ++in) {
    if (*in == "..") return false;
  }
  return true;
}

}  // namespace orvel::shell::desktop::detail
