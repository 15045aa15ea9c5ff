#pragma once

// Scripted runs: a UI script read from a JSON file, the runner that plays it
// against the live workstation one step per settled frame, the captures it
// leaves per step and the manifest that sums the run up. The runner feeds
// the same SDL events a user's keyboard and mouse would, so the workstation
// cannot tell the two apart.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "shell/semantics/semantics.hpp"

union SDL_Event;
struct ImGuiIO;

namespace orvel::shell::desktop::detail {

enum class UiStepKind : std::int32_t {
  wait = 0,
  command = 1,
  action = 2,
  key = 3,
  text = 4,
  drag = 5,
  click = 6,
  scroll = 7,
  expect = 8,
  file = 9,
};

// "wait" … "file"; any value outside the list reads "wait".
std::string_view step_kind_word(UiStepKind kind) noexcept;

struct UiPoint {
  float x = 0.0f;
  float y = 0.0f;

  friend bool operator==(const UiPoint&, const UiPoint&) = default;
};

// SDL's left shift, left control and left alt modifier bits.
inline constexpr std::uint16_t ui_shift = 0x0001;
inline constexpr std::uint16_t ui_ctrl = 0x0040;
inline constexpr std::uint16_t ui_alt = 0x0100;

struct UiStep {
  std::string name;
  UiStepKind kind = UiStepKind::wait;
  std::string command;
  std::string value;
  std::string node;
  ActionKind action = ActionKind::invoke;
  bool when_offered = false;
  std::string platform;
  std::string presenter;
  std::string state;
  bool expect_refusal = false;
  bool absent = false;
  bool region = false;
  float inset = 0.0f;
  std::string shows;
  std::string after;
  std::string drawn;
  std::string semantic;
  std::vector<std::string> unchanged;
  std::string file;
  std::vector<std::string> contains;
  std::vector<std::string> lacks;
  bool reimports = false;
  bool steps_follow_tree = false;
  std::string key;
  std::uint16_t modifiers = 0;
  std::int32_t repeat = 1;
  std::string text;
  std::string in;
  UiPoint anchor;
  UiPoint from;
  UiPoint to;
  std::int32_t frames = 12;
  std::int32_t button = 0;
  float wheel = 0.0f;
  std::int32_t settle = -1;  // negative: the script's
};

struct UiScript {
  std::string name;
  std::int32_t width = 1280;
  std::int32_t height = 800;
  std::int32_t settle = 8;
  std::string import_design;
  std::string locale;
  std::string handoff;
  std::vector<UiStep> steps;
};

// The script, or exactly one diagnostic: the first problem met.
base::Expected<UiScript> load_ui_script(const std::filesystem::path& path);
// The same over bytes already read; `path` names the script in subjects and
// gives the default name.
base::Expected<UiScript> parse_ui_script_text(std::string_view bytes,
                                              const std::filesystem::path& path);

// ---- Labels and capture names ------------------------------------------------

// The name of a step made from the step alone.
std::string input_label(const UiStep& step);
// The label at a step's first frame, with the live tree at hand: a node's
// visible name, a key chord's command.
std::string live_label(const UiStep& step, WorkstationModel& model);
// ASCII letters and digits in lower case, runs of anything else as one "-",
// at most 96 characters cut at a "-", "step" when nothing is left.
std::string step_slug(std::string_view label);
// "NN-slug": the step number from 1, at least two digits.
std::string capture_base_name(std::size_t number, std::string_view label);
// The capture folder of a script without --capture-dir: "ui-capture" and the
// slug of its name, so no name can lead the stale-file clean-up elsewhere.
std::filesystem::path default_capture_dir(std::string_view script_name);

// A node reference: "name:" and a tree item's name, else a node id; the
// first match depth first, or null.
const Node* select_node(const Node& root, std::string_view reference);

// Every `from` in `text` replaced by `to`, left to right.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// ---- Confinement of file commands ------------------------------------------------

enum class FileAccess : std::uint8_t { none = 0, reads = 1, writes = 2 };
// Whether the command's value names a file it reads or writes.
FileAccess file_access(std::string_view command);
// Lexically, after normalisation: `path` is `folder` or lies below it.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);
// A file name, taken relative to some folder, that is absolute or leads out
// of that folder after lexical normalisation; judged on the name alone.
bool leaves_folder(std::string_view file);

// ---- The runner ------------------------------------------------------------------

class UiScriptRunner {
 public:
  // One closed step.
  struct Record {
    std::string name;
    std::string kind;
    std::string error;
    std::string note;
    std::string presenter;
    std::string image;
    std::string semantics;

    friend bool operator==(const Record&, const Record&) = default;
  };
  using DialogAnswerer = std::function<bool(std::string_view, const std::filesystem::path&)>;

  UiScriptRunner(UiScript script, std::filesystem::path capture_dir, std::string presenter,
                 std::string tree, std::filesystem::path script_dir = {});

  void answer_dialogs_with(DialogAnswerer answerer) { dialog_answerer = std::move(answerer); }
  // The presenter the steps from now on are drawn by ("gpu" or "software"),
  // as the manifest and each later step's record name it.
  void set_presenter(std::string name) { presenter = std::move(name); }

  std::vector<SDL_Event> begin_frame(std::uint32_t window, WorkstationModel& model, bool ready,
                                     bool viewport_settled);
  bool done() const { return step >= script.steps.size(); }
  void hold_pointer(ImGuiIO& io) const;
  bool wants_capture() const { return capture_wanted; }
  bool awaits_viewport() const { return awaiting_viewport; }
  // This frame sends the step's last input, or the step has no more to send.
  bool input_sent() const { return step_input_sent; }
  std::string in_capture(std::string_view text) const;

  void captured(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                WorkstationModel& model, std::string capture_error);
  bool succeeded() const { return done() && !failed; }
  std::string failures() const;
  bool write_manifest(std::string_view renderer, std::string_view adapter_type) const;
  // The manifest's bytes.
  std::string manifest_text(std::string_view renderer, std::string_view adapter_type) const;

  const std::vector<Record>& closed_steps() const { return records; }
  const std::filesystem::path& capture_folder() const { return capture_dir; }

 private:
  void start_step(const UiStep& current, WorkstationModel& model);
  // Why `current` does not run here ("not_on_this_presenter" or
  // "not_on_this_platform"), or empty when it does.
  std::string_view skipped_here(const UiStep& current) const;
  std::uint32_t run_step(const UiStep& kind_of, std::uint32_t n, WorkstationModel& model,
                         std::vector<SDL_Event>& events);
  // The expectations of an "expect" or "file" step.
  void run_checks(const UiStep& current, WorkstationModel& model);
  void run_command(const UiStep& current, WorkstationModel& model);
  void run_action(const UiStep& current, WorkstationModel& model);
  void run_keys(const UiStep& current, std::uint32_t n, std::vector<SDL_Event>& events);
  void run_drag(const UiStep& current, std::uint32_t n, std::vector<SDL_Event>& events);
  void run_click(const UiStep& current, std::uint32_t n, WorkstationModel& model,
                 std::vector<SDL_Event>& events);
  UiPoint resolve(const UiStep& current, UiPoint offset);
  void move_pointer(const UiStep& current, UiPoint to, std::vector<SDL_Event>& events);
  void move_to_point(const UiStep& current, std::vector<SDL_Event>& events);
  void press_button(const UiStep& current, bool down, std::vector<SDL_Event>& events);
  void add_error(std::string_view text);
  // The failure word of a file command whose path leaves its folders, or
  // empty.
  std::string confinement_error(const UiStep& current, const std::string& expanded) const;

  UiScript script;
  std::filesystem::path capture_dir;
  std::filesystem::path script_dir;
  std::string presenter;
  std::string tree;
  std::size_t step = 0;
  std::uint32_t step_frames = 0;
  bool capture_wanted = false;
  bool awaiting_viewport = false;
  bool step_input_sent = false;
  // The most negative float: what the UI reads as "no mouse".
  UiPoint pointer{-3.4028235e38f, -3.4028235e38f};
  std::int32_t button_held = 0;
  UiPoint drag_from;
  UiPoint drag_to;
  bool still_refining = false;
  bool input_failed = false;
  std::string clicked_node;
  std::string step_error;
  std::uint64_t journal_mark = 0;
  std::map<std::string, std::string> before;
  std::string step_label;
  std::string step_note;
  DialogAnswerer dialog_answerer;
  std::vector<Record> records;
  bool failed = false;
  std::uint32_t window_id = 0;
  std::uint64_t event_time = 0;
  std::filesystem::file_time_type start_time;
};

// ---- Hooks on the drawing ----------------------------------------------------------
// What the runner needs of the drawn frame, read from the node widgets.

// The text a node shows on screen.
std::string shown_text(const Node& node);
// The clicked node's drawn item, checked against the item that took the
// press: empty when it is fine, else the failure word's code part
// ("ui_script_click_not_drawn" or "ui_script_click_missed").
std::string click_landing(std::string_view node_id);
// The first disagreement between the drawn screen and the tree, or empty.
std::string screen_differs(const TreeSnapshot& snapshot, std::string_view window_title);

}  // namespace orvel::shell::desktop::detail
