// Reading a UI script: the file becomes a `UiScript` or is refused at the
// first problem with exactly one diagnostic. Nothing is repaired; the few
// clamps are part of the format (a settle below 1, a repeat below 1, …).
#include <SDL3/SDL_keyboard.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/desktop/script/ui_script.hpp"

namespace orvel::shell::desktop::detail {
namespace {

using Json = nlohmann::json;

// A script must carry exactly this word, and each refusal carries it as well.
constexpr std::string_view schema = "orvel-ui-script-v1";

// A member of the wrong JSON type: refuses the whole script.
struct WrongType : std::runtime_error {
  WrongType() : std::runtime_error("wrong JSON type") {}
};

// The code appears twice, bare and as a message key: "ui_script_invalid" also gives
// "desktop.ui_script_invalid". The subject names what was refused, such as the file, the step or
// the unknown word.
base::Diagnostic refusal(base::Code code, std::string subject) {
  return base::Diagnostic{code, base::Severity::error, "desktop." + code, {}, {},
                          std::move(subject), std::string(schema), 0};
}

// Not derived from std::exception, so parse_ui_script_text can tell a refusal with its own
// diagnostic from all other errors.
struct Refused {
  base::Diagnostic diagnostic;
};

// Throws out of any depth of the reading, which is what makes the first problem the only one
// reported. As it never returns, callers may use a checked optional right after it.
[[noreturn]] void refuse(base::Code code, std::string subject) {
  throw Refused{refusal(code, std::move(subject))};
}

// Null means the key is missing. A member written as JSON null is still found, and the typed
// readers refuse it as a wrong type.
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A missing key leaves `into` as it was, so the defaults are whatever the caller or the step's
// type set before. The other readers below keep to this too.
void read_text(const Json& object, const char* key, std::string& into) {
  const Json* found = member(object, key);
  if (found == nullptr) return;
  if (!found->is_string()) throw WrongType();
  into = found->get<std::string>();
}

// Strict in one direction: 1 or 0 is refused as a flag, though number_of takes true and false as
// numbers.
void read_flag(const Json& object, const char* key, bool& into) {
  const Json* found = member(object, key);
  if (found == nullptr) return;
  if (!found->is_boolean()) throw WrongType();
  into = found->get<bool>();
}

// Any number, its fraction dropped, or a boolean as 1 or 0. Numbers beyond
// the 32-bit range stand at its ends, so range checks still see them as out
// of range.
double number_of(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (!value.is_number()) throw WrongType();
  return value.get<double>();
}

void read_whole(const Json& object, const char* key, std::int32_t& into) {
  const Json* found = member(object, key);
  if (found == nullptr) return;
  // 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647. The clamp must come before the cast,
  // because casting a double outside the target's range is undefined, as it is for NaN.
  const double number = std::trunc(number_of(*found));
  if (std::isnan(number)) return;
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  into = static_cast<std::int32_t>(std::clamp(number, low, high));
}

// Drops the fraction as read_whole does, so 1.5 reads as 1; only the range differs. The
// coordinates in read_point keep theirs.
void read_real(const Json& object, const char* key, float& into) {
  const Json* found = member(object, key);
  if (found == nullptr) return;
  const double number = std::trunc(number_of(*found));
  constexpr double limit = std::numeric_limits<float>::max();
  into = static_cast<float>(std::clamp(number, -limit, limit));
}

// Only an array is read, and only its strings count.
void read_texts(const Json& object, const char* key, std::vector<std::string>& into) {
  const Json* found = member(object, key);
  if (found == nullptr || !found->is_array()) return;
  for (const Json& element : *found) {
    if (element.is_string()) into.push_back(element.get<std::string>());
  }
}

// Answers false instead of throwing, so that read_step can refuse with a code of its own and the
// step's name. A missing point is fine and keeps its default. Both coordinates are checked before
// either is stored, and unlike in number_of a boolean is no number here.
bool read_point(const Json& object, const char* key, UiPoint& into) {
  const Json* found = member(object, key);
  if (found == nullptr) return true;
  if (!found->is_array() || found->size() != 2) return false;
  const Json& x = (*found)[0];
  const Json& y = (*found)[1];
  if (!x.is_number() || !y.is_number()) return false;
  constexpr double limit = std::numeric_limits<float>::max();
  into.x = static_cast<float>(std::clamp(x.get<double>(), -limit, limit));
  into.y = static_cast<float>(std::clamp(y.get<double>(), -limit, limit));
  return true;
}

// The order must be that of UiStepKind: read_step casts a word's index to the enum and
// step_kind_word goes the other way. A kind added in one place only would shift the meaning of the
// words after it.
constexpr std::array<std::string_view, 10> kind_words{
    "wait", "command", "action", "key", "text", "drag", "click", "scroll", "expect", "file"};

// Cast by index to ActionKind, so the order is bound to that enum in the same way.
constexpr std::array<std::string_view, 8> action_words{
    "focus", "invoke", "select", "set_value", "increment", "decrement", "cancel", "dismiss"};

// Only looked up for being there, so the order carries no meaning here.
constexpr std::array<std::string_view, 14> state_words{
    "enabled", "disabled", "focused", "focusable", "selected", "expanded", "collapsed",
    "invalid", "busy", "modal", "read_only", "degraded", "dirty", "mixed"};

// The index of the first equal word, with case and spacing compared exactly. An empty word is not
// found unless the list holds one.
template <std::size_t N>
std::optional<std::size_t> position(const std::array<std::string_view, N>& words,
                                    std::string_view word) {
  const auto found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) return std::nullopt;
  return static_cast<std::size_t>(found - words.begin());
}

// Takes one word or an array of words: "ctrl" and ["ctrl"] mean the same, and null means none. The
// bits are joined by "or", so a word given twice does no harm.
void read_modifiers(const Json& object, UiStep& step) {
  const Json* found = member(object, "modifiers");
  if (found == nullptr || found->is_null()) return;
  const auto one = [&](const Json& element) {
    // Refused under the modifier code rather than as a wrong type; the subject stays empty because
    // there is no word to name.
    if (!element.is_string()) refuse("ui_script_unknown_modifier", "");
    const std::string word = element.get<std::string>();
    if (word == "shift") step.modifiers |= ui_shift;
    else if (word == "ctrl") step.modifiers |= ui_ctrl;
    else if (word == "alt") step.modifiers |= ui_alt;
    else refuse("ui_script_unknown_modifier", word);
  };
  if (found->is_array()) {
    for (const Json& element : *found) one(element);
  } else {
    one(*found);
  }
}

// The names are SDL's own, such as "Return" and "Escape", not the short forms that input_label
// shows.
bool key_known(const std::string& name) {
  return !name.empty() && SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

// A wait counts as input too: it gets a generated name and can't end a script.
bool is_input(UiStepKind kind) { return kind != UiStepKind::expect && kind != UiStepKind::file; }

// Reads the members for each kind alike and judges the kind's own rules afterwards. A wrong type
// or an unknown action word therefore refuses the script even on a step that would not use it.
// `number` counts from 1.
UiStep read_step(const Json& element, std::size_t number) {
  if (!element.is_object()) refuse("ui_script_invalid_step", "");
  UiStep step;
  // Set before anything is read, so that a refusal further down has a name to show. Expect and
  // file steps keep it when the script gives none; input steps get a generated one at the end.
  step.name = "step " + std::to_string(number);
  read_text(element, "name", step.name);
  std::string kind = "wait";
  read_text(element, "kind", kind);
  const std::optional<std::size_t> kind_at = position(kind_words, kind);
  if (!kind_at) refuse("ui_script_unknown_step_kind", kind);
  step.kind = static_cast<UiStepKind>(*kind_at);

  read_text(element, "command", step.command);
  read_text(element, "value", step.value);
  read_text(element, "node", step.node);
  read_flag(element, "when_offered", step.when_offered);
  read_text(element, "platform", step.platform);
  if (!step.platform.empty() && step.platform != "linux" && step.platform != "windows") {
    refuse("ui_script_invalid_step", step.platform);
  }
  read_text(element, "presenter", step.presenter);
  if (!step.presenter.empty() && step.presenter != "gpu" && step.presenter != "software") {
    refuse("ui_script_invalid_step", step.presenter);
  }

  read_text(element, "state", step.state);
  read_flag(element, "expect_refusal", step.expect_refusal);
  read_flag(element, "absent", step.absent);
  read_flag(element, "region", step.region);
  read_real(element, "inset", step.inset);
  read_text(element, "shows", step.shows);
  read_text(element, "after", step.after);
  read_text(element, "drawn", step.drawn);
  read_text(element, "semantic", step.semantic);
  read_texts(element, "unchanged", step.unchanged);
  read_text(element, "file", step.file);
  read_texts(element, "contains", step.contains);
  read_texts(element, "lacks", step.lacks);
  read_flag(element, "reimports", step.reimports);
  read_flag(element, "steps_follow_tree", step.steps_follow_tree);
  // A file step needs a file and at least one of the four checks, or it could pass without having
  // looked at anything.
  if (step.kind == UiStepKind::file &&
      (step.file.empty() || (step.contains.empty() && step.lacks.empty() && !step.reimports &&
                             !step.steps_follow_tree))) {
    refuse("ui_script_file_checks_nothing", step.name);
  }
  // A file step reads what the run wrote: a name that reaches past the
  // capture folder would let a script read, and re-import, any file.
  if (step.kind == UiStepKind::file && leaves_folder(step.file)) refuse("ui_script_invalid_step", step.file);

  // The default is a known word, so steps of other kinds pass the lookup below without naming an
  // action.
  std::string action = "invoke";
  read_text(element, "action", action);
  const std::optional<std::size_t> action_at = position(action_words, action);
  if (!action_at) refuse("ui_script_unknown_action", action);
  step.action = static_cast<ActionKind>(*action_at);

  read_text(element, "key", step.key);
  read_whole(element, "repeat", step.repeat);
  step.repeat = std::max(step.repeat, 1);
  read_text(element, "text", step.text);
  read_modifiers(element, step);

  read_text(element, "in", step.in);
  if (!read_point(element, "anchor", step.anchor) || !read_point(element, "from", step.from) ||
      !read_point(element, "to", step.to)) {
    refuse("ui_script_invalid_point", step.name);
  }
  read_whole(element, "frames", step.frames);
  // A drag or other step asking for 0 or 1 frames gets 2, and a button outside 0 to 2 moves to the
  // nearer end. Neither is refused.
  step.frames = std::max(step.frames, 2);
  read_whole(element, "button", step.button);
  step.button = std::clamp(step.button, 0, 2);
  read_real(element, "wheel", step.wheel);
  read_whole(element, "settle", step.settle);

  if (step.kind == UiStepKind::key && !key_known(step.key)) refuse("ui_script_unknown_key", step.key);
  // The label is what names the step and its capture, so a command without one is refused.
  // "design.new" is let through because live_label builds its own sentence for it.
  if (step.kind == UiStepKind::command && step.command != "design.new" &&
      terms::command_label(step.command).empty()) {
    refuse("ui_script_command_unlabelled", step.command);
  }
  // File and expect steps return before the naming below, so the name the script gave them stands.
  if (step.kind == UiStepKind::file) return step;
  if (step.kind == UiStepKind::expect) {
    if (!step.state.empty()) {
      // A leading "!" is set aside for the lookup only: "!busy" is checked as "busy" while
      // step.state keeps the sign. A lone "!" leaves an empty word and is refused.
      const std::string_view bare =
          step.state.front() == '!' ? std::string_view(step.state).substr(1) : step.state;
      if (!position(state_words, bare)) refuse("ui_script_unknown_state", step.state);
    }
    if (step.value.empty() && step.state.empty() && step.shows.empty() && step.after.empty() &&
        step.drawn.empty() && !step.absent && step.unchanged.empty() && !step.semantic.empty()) {
      refuse("ui_script_expect_checks_nothing", step.name);
    }
    // An absent node can't be told from a mistyped one by looking at the tree, so the step must
    // give an id the model knows. A "name:" reference offers no such check.
    if (step.absent) {
      if (step.node.starts_with("name:")) refuse("ui_script_absent_by_name", step.node);
      if (!WorkstationModel::known_node_id(step.node)) refuse("ui_script_absent_unknown_id", step.node);
    }
    return step;
  }
  // Asks the JSON and not step.name, which already holds the default. Even a name equal to the
  // generated one is refused.
  if (member(element, "name") != nullptr) {
    refuse("ui_script_step_name_not_input",
           "\"" + step.name + "\": an input step's name is generated");
  }
  // Must stay last, because the label is built from the members read above.
  step.name = input_label(step);
  return step;
}

// Rules that need a step's neighbours, so it runs once all steps are read. The first pass looks at
// the end of the script and at repeats, the second follows each command to its check.
void check_sequence(const std::vector<UiStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const UiStep& step = steps[i];
    if (i + 1 == steps.size() && is_input(step.kind)) {
      refuse("ui_script_ends_without_expect", step.name);
    }
    // A repeated step needs an expect directly after it; a wait or a file step in between is not
    // enough. Testing for the last step first keeps steps[i + 1] within the list.
    if (step.repeat > 1 && (i + 1 == steps.size() || steps[i + 1].kind != UiStepKind::expect)) {
      refuse("ui_script_repeat_without_expect", step.name);
    }
  }
  // The index of the last command that no expect or file step has followed yet. Keys, clicks and
  // waits leave it standing: command, wait, command is refused for the first one, as "(step 1)".
  std::optional<std::size_t> pending;
  const auto unchecked = [&](std::size_t at) {
    refuse("ui_script_command_unchecked",
           steps[at].command + " (step " + std::to_string(at + 1) + ")");
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const UiStep& step = steps[i];
    if (step.kind == UiStepKind::command) {
      if (pending) unchecked(*pending);
      pending = i;
    } else if (!is_input(step.kind)) {
      pending.reset();
    }
    if (step.kind == UiStepKind::expect) {
      // On the two viewport nodes a state or an unchanged list alone does not count as a check.
      // The step must ask for shown text, absence or a region; the viewport itself may also be
      // asked for a value.
      const bool shows_or_place = !step.shows.empty() || step.absent || step.region;
      if ((step.node == ids::viewport_preview && !shows_or_place) ||
          (step.node == ids::viewport && !shows_or_place && step.value.empty())) {
        refuse("ui_script_expect_vacuous", step.name);
      }
    }
  }
  if (pending) unchecked(*pending);
}

UiScript parse(std::string_view bytes, const std::filesystem::path& path) {
  const std::string subject = path.string();
  // The last argument turns the library's exceptions off: broken JSON, or an empty file, comes
  // back as a discarded value and is refused on the next line.
  Json document = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) refuse("ui_script_invalid", subject);
  const Json* schema_member = member(document, "schema");
  if (schema_member == nullptr || !schema_member->is_string() ||
      schema_member->get<std::string>() != schema) {
    refuse("ui_script_invalid", subject);
  }
  const Json* steps = member(document, "steps");
  if (steps == nullptr || !steps->is_array()) refuse("ui_script_invalid", subject);

  UiScript script;
  // The file's stem is the default name: "scripts/undo.json" is called "undo" unless the script
  // says otherwise.
  script.name = path.stem().string();
  read_text(document, "name", script.name);
  read_whole(document, "width", script.width);
  read_whole(document, "height", script.height);
  read_whole(document, "settle", script.settle);
  script.settle = std::max(script.settle, 1);
  read_text(document, "import_design", script.import_design);
  read_text(document, "locale", script.locale);
  read_text(document, "handoff", script.handoff);
  if (!script.handoff.empty() && script.handoff != "failed" && script.handoff != "unavailable") {
    refuse("ui_script_invalid", subject);
  }
  // Out of range is refused, not clamped. A width of 1e12 arrives here as the largest 32-bit
  // number and still fails.
  if (script.width < 320 || script.width > 7680 || script.height < 240 || script.height > 4320) {
    refuse("ui_script_invalid_window_size", subject);
  }
  std::size_t number = 0;
  for (const Json& element : *steps) script.steps.push_back(read_step(element, ++number));
  check_sequence(script.steps);
  return script;
}

}  // namespace

// A value outside the list reads as "wait", so the index never runs past the array.
std::string_view step_kind_word(UiStepKind kind) noexcept {
  const auto index = static_cast<std::size_t>(kind);
  return index < kind_words.size() ? kind_words[index] : kind_words[0];
}

// Turns what the reading throws into a failed result. `path` only supplies the default name and
// the subject of refusals; nothing is read from disk here.
base::Expected<UiScript> parse_ui_script_text(std::string_view bytes,
                                              const std::filesystem::path& path) {
  try {
    return parse(bytes, path);
  } catch (const Refused& refused) {
    return base::failure<UiScript>(refused.diagnostic);
  } catch (const std::exception&) {
    // A member of the wrong JSON type, however the library noticed it.
    return base::failure<UiScript>(refusal("ui_script_invalid", path.string()));
  }
}

// Opened in binary so the parser gets the bytes as they are on disk. A file that can't be opened
// is "ui_script_unreadable"; one that opens but holds no valid script is "ui_script_invalid".
base::Expected<UiScript> load_ui_script(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::failure<UiScript>(refusal("ui_script_unreadable", path.string()));
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad()) return base::failure<UiScript>(refusal("ui_script_unreadable", path.string()));
  return parse_ui_script_text(bytes, path);
}

}  // namespace orvel::shell::desktop::detail
