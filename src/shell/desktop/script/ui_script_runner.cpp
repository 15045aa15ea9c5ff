// Playing a UI script: one step at a time, one ready frame at a time. Each
// step sends its input over a fixed number of frames, lets the settle frames
// pass, waits (boundedly) for the viewport and then asks for a capture,
// which closes it (ui_script_capture.cpp).
#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/script/ui_script.hpp"
#include "shell/desktop/script/ui_script_expect.hpp"

namespace orvel::shell::desktop::detail {
namespace {

namespace fs = std::filesystem;

// Frames a step waits past its due frame for the viewport to settle. After that begin_frame
// captures what is there and marks it with still_refining.
constexpr std::uint32_t viewport_patience = 600;

// Tells which steps renew the texts held in "before". A wait counts as input here; expect and file
// steps only judge, so they must leave those texts alone.
bool is_input(UiStepKind kind) { return kind != UiStepKind::expect && kind != UiStepKind::file; }

// "NN-….png" and "NN-….semantics.txt": what an earlier run of this folder
// captured. Manifests, hand-off logs and exports do not match.
bool stale_capture(const std::string& name) {
  // The size test comes first so that the indexed reads stay inside the name. "07-a.png" passes;
  // "7-a.png" fails because its second character is not a digit.
  if (name.size() < 4 || name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9' ||
      name[2] != '-') {
    return false;
  }
  return name.ends_with(".png") || (name.size() >= 14 && name.ends_with(".semantics.txt"));
}

// Walks parents before children and assigns by id, so of several nodes with one id the last in
// tree order stays. That is the same node last_with_id picks.
void record_shown(const Node& node, std::map<std::string, std::string>& into) {
  into[node.id] = shown_text(node);
  for (const Node& child : node.children) record_shown(child, into);
}

// A command counts as bound when a node's own id encodes it, as a command item or a strip entry,
// or when one of its bindings names it. The search ends at the first match and covers the node
// itself as well as its descendants.
bool binds(const Node& node, std::string_view command) {
  if (ids::parse_command_item(node.id) == command || ids::parse_strip_command(node.id) == command) return true;
  for (const Binding& binding : node.bindings) {
    if (binding.command == command) return true;
  }
  for (const Node& child : node.children) {
    if (binds(child, command)) return true;
  }
  return false;
}

// Goes on through the whole tree after a match, because a later node with the same id replaces an
// earlier one. The result points into the tree, so the caller must keep the snapshot alive while
// using it; null means no match.
const Node* last_with_id(const Node& node, std::string_view id) {
  const Node* found = node.id == id ? &node : nullptr;
  for (const Node& child : node.children) {
    if (const Node* later = last_with_id(child, id)) found = later;
  }
  return found;
}

bool has_state(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// A failure may carry no diagnostics at all; the fallback keeps the step's error from being empty
// then.
std::string first_code(const base::Diagnostics& diagnostics, std::string_view fallback) {
  return diagnostics.empty() ? std::string(fallback) : diagnostics.front().code.string();
}

// Script numbers differ from SDL's, where middle is 2 and right is 3, so they cannot be passed
// through. Any value other than 1 or 2 gives the left button.
std::uint8_t sdl_button(std::int32_t button) {
  if (button == 1) return SDL_BUTTON_RIGHT;
  if (button == 2) return SDL_BUTTON_MIDDLE;
  return SDL_BUTTON_LEFT;
}

}  // namespace

// start_time is taken in the initialiser list, before the folder is touched, and later goes to
// file_outcome as the start of this run.
UiScriptRunner::UiScriptRunner(UiScript script_in, fs::path capture_dir_in, std::string presenter_in,
                               std::string tree_in, fs::path script_dir_in)
    : script(std::move(script_in)),
      capture_dir(std::move(capture_dir_in)),
      script_dir(std::move(script_dir_in)),
      presenter(std::move(presenter_in)),
      tree(std::move(tree_in)),
      start_time(fs::file_time_type::clock::now()) {
  // The error code overloads keep file system failures from throwing out of the constructor; a
  // folder that cannot be made or listed simply yields nothing to remove.
  std::error_code ignored;
  fs::create_directories(capture_dir, ignored);
  // Paths are gathered first and removed afterwards, since it is unspecified whether a directory
  // iterator notices entries that vanish while it runs.
  std::vector<fs::path> stale;
  for (fs::directory_iterator entry(capture_dir, ignored), end; !ignored && entry != end;
       entry.increment(ignored)) {
    if (stale_capture(entry->path().filename().string())) stale.push_back(entry->path());
  }
  for (const fs::path& path : stale) fs::remove(path, ignored);
}

void UiScriptRunner::add_error(std::string_view text) {
  // The runner keeps the first of its own findings for a step.
  if (step_error.empty()) step_error = text;
}

// Expands the placeholders of a script text. With the capture folder /tmp/run, "{capture}/a.txt"
// becomes "/tmp/run/a.txt"; the two handoff words are replaced by the texts
// recording_refusal_words gives for them.
std::string UiScriptRunner::in_capture(std::string_view text) const {
  std::string expanded = replace_all(std::string(text), "{capture}", capture_dir.string());
  for (const std::string_view word : {"unavailable", "failed"}) {
    expanded = replace_all(std::move(expanded), "{handoff:" + std::string(word) + "}",
                           recording_refusal_words(word));
  }
  return expanded;
}

// An empty result means the command may go ahead. Commands without file access and empty values
// pass at once. The capture folder is open to reading and writing, the script folder to reading
// alone. The error quotes the value as the script wrote it, not the expanded path.
std::string UiScriptRunner::confinement_error(const UiStep& current, const std::string& expanded) const {
  const FileAccess access = file_access(current.command);
  if (access == FileAccess::none || expanded.empty()) return {};
  if (path_within(expanded, capture_dir)) return {};
  if (access == FileAccess::reads && !script_dir.empty() && path_within(expanded, script_dir)) return {};
  return "ui_script_path_outside:" + current.value;
}

// Empty means the step runs here. The presenter is tested first, so a step that fits neither the
// presenter nor the platform reports the presenter. The views refer to string literals and stay
// valid after the call.
std::string_view UiScriptRunner::skipped_here(const UiStep& current) const {
  if (!current.presenter.empty() && current.presenter != presenter) return "not_on_this_presenter";
  if (!current.platform.empty() && current.platform != "linux") return "not_on_this_platform";
  return {};
}

// Must run before run_step on the step's first frame: the journal mark and the shown texts have to
// be those from before the step changes anything.
void UiScriptRunner::start_step(const UiStep& current, WorkstationModel& model) {
  input_failed = false;
  journal_mark = model.journal_sequence();
  // A step that sends nothing here is not the input "unchanged" looks back
  // past: the texts before the last input that did run stay.
  if (is_input(current.kind) && skipped_here(current).empty()) {
    // Cleared even when there is no snapshot, so texts from an older step cannot pass for the
    // state before this one.
    before.clear();
    if (const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot()) {
      record_shown(snapshot->root, before);
    }
  }
  step_label = live_label(current, model);
}

// Returns the events to feed into this frame. The flags are reset before the early return, so a
// frame that is not ready, or one after the last step, reports neither input nor a capture.
std::vector<SDL_Event> UiScriptRunner::begin_frame(std::uint32_t window, WorkstationModel& model,
                                                   bool ready, bool viewport_settled) {
  capture_wanted = false;
  awaiting_viewport = false;
  step_input_sent = false;
  window_id = window;
  std::vector<SDL_Event> events;
  if (!ready || done()) return events;
  // Counted only after the ready test, so frames that are not ready use up none of the step's
  // input, settle or waiting time.
  const std::uint32_t n = step_frames++;
  const UiStep& current = script.steps[step];
  if (n == 0) start_step(current, model);
  // Read once, so all events of one frame carry the same timestamp.
  event_time = SDL_GetTicksNS();

  // A skipped step keeps this length of one frame: it sends nothing, but still settles and gets
  // its capture, with the reason as its note.
  std::uint32_t length = 1;
  if (const std::string_view skipped = skipped_here(current); !skipped.empty()) {
    if (n == 0) step_note = skipped;
  } else {
    length = run_step(current, n, model, events);
  }

  // True from the last input frame onwards: with a length of 4 that is n = 3 and later.
  step_input_sent = n + 1 >= length;
  // A negative settle in the step means the script's default; zero is a real value and asks for no
  // settle frames.
  const std::int32_t settle = current.settle >= 0 ? current.settle : script.settle;
  // Widened to 64 bits so the sum cannot wrap. A click (4 frames) with settle 2 is due at n = 6:
  // frames 0 to 3 are input, 4 and 5 settle. If the viewport never settles, the capture comes at n
  // = 606.
  const std::uint64_t due = std::uint64_t{length} + static_cast<std::uint64_t>(settle);
  const bool timed_out = n >= due + viewport_patience;
  still_refining = timed_out && !viewport_settled;
  // From the due frame on exactly one of the two flags is set: either the capture is wanted or the
  // viewport is still awaited.
  if (n >= due) {
    capture_wanted = viewport_settled || timed_out;
    awaiting_viewport = !capture_wanted;
  }
  return events;
}

// Returns how many frames the step's input takes, whatever n is. begin_frame keeps calling it
// through the settle and waiting frames, so each case must do nothing once n has reached that
// length.
std::uint32_t UiScriptRunner::run_step(const UiStep& current, std::uint32_t n, WorkstationModel& model,
                                       std::vector<SDL_Event>& events) {
  switch (current.kind) {
    case UiStepKind::command:
      if (n == 0) run_command(current, model);
      return 1;
    case UiStepKind::action:
      if (n == 0) run_action(current, model);
      return 1;
    case UiStepKind::key:
      run_keys(current, n, events);
      // Each press takes one frame down and one frame up, so a repeat of 3 needs 6 frames.
      return 2 * static_cast<std::uint32_t>(current.repeat);
    case UiStepKind::text:
      if (n == 0) {
        SDL_Event event{};
        event.text.type = SDL_EVENT_TEXT_INPUT;
        event.text.timestamp = event_time;
        event.text.windowID = window_id;
        // The event holds a bare pointer into the script's own string, so the script must stay
        // unchanged until the event has been handled.
        event.text.text = current.text.c_str();
        events.push_back(event);
      }
      return 1;
    case UiStepKind::drag:
      run_drag(current, n, events);
      // One frame to move to the start, one to press, "frames" moves and one to release: 4 moves
      // make 7 frames.
      return static_cast<std::uint32_t>(current.frames) + 3;
    case UiStepKind::click:
      run_click(current, n, model, events);
      return 4;
    case UiStepKind::scroll:
      // The pointer moves one frame ahead of the wheel, so the wheel arrives when the frame in
      // between has already seen the new position.
      if (n == 0) move_to_point(current, events);
      if (n == 1 && !input_failed) {
        SDL_Event event{};
        event.wheel.type = SDL_EVENT_MOUSE_WHEEL;
        event.wheel.timestamp = event_time;
        event.wheel.windowID = window_id;
        event.wheel.y = current.wheel;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouse_x = pointer.x;
        event.wheel.mouse_y = pointer.y;
        events.push_back(event);
      }
      return 2;
    case UiStepKind::expect:
    case UiStepKind::file:
      if (n == 0) run_checks(current, model);
      return 1;
    case UiStepKind::wait:
      return 1;
  }
  return 1;
}

void UiScriptRunner::run_checks(const UiStep& current, WorkstationModel& model) {
  // Judged on the step's first frame: the ledger still holds the frame drawn
  // last, which is what the user sees now.
  const ExpandText expand = [this](std::string_view text) { return in_capture(text); };
  std::string found;
  if (current.kind == UiStepKind::expect) {
    const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
    ExpectOutcome outcome = expect_outcome(current, snapshot.get(), frame_ledger(), before, expand);
    if (!outcome.note.empty()) step_note = std::move(outcome.note);
    found = std::move(outcome.error);
  } else {
    found = file_outcome(current, capture_dir, start_time, model, expand);
  }
  if (found.empty()) return;
  // Findings are joined here instead of going through add_error, which would drop a check's result
  // if the step already had an error.
  if (!step_error.empty()) step_error += "; ";
  step_error += found;
}

// The gates run in order: the command must be bound, its path must be allowed, and a dialog answer
// is tried before the command is dispatched. Each failed gate ends the step with nothing
// dispatched.
void UiScriptRunner::run_command(const UiStep& current, WorkstationModel& model) {
  const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
  // window.close needs no binding in the tree, but like the others it needs a snapshot.
  if (snapshot == nullptr ||
      (current.command != "window.close" && !binds(snapshot->root, current.command))) {
    add_error("ui_script_command_unbound:" + current.command);
    return;
  }
  const std::string expanded = in_capture(current.value);
  if (const std::string outside = confinement_error(current, expanded); !outside.empty()) {
    add_error(outside);
    return;
  }
  // A dialog answer is a path too: one outside the capture and script
  // folders is never given, whatever the command.
  if (dialog_answerer && !current.value.empty() &&
      (path_within(expanded, capture_dir) || (!script_dir.empty() && path_within(expanded, script_dir))) &&
      dialog_answerer(current.command, fs::path(expanded))) {
    return;
  }
  if (const base::Expected<void> done = model.dispatch(current.command, expanded);
      !done && !current.expect_refusal) {
    add_error(first_code(done.error(), "command failed"));
  }
}

// The work is done through the model with no SDL events, so the node need not be drawn or within
// reach of the pointer.
void UiScriptRunner::run_action(const UiStep& current, WorkstationModel& model) {
  const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
  // A conditional step whose node or action is absent ends with a note instead of an error, so one
  // script can serve states that offer different actions.
  if (current.when_offered && snapshot != nullptr) {
    const Node* offered = last_with_id(snapshot->root, current.node);
    if (offered == nullptr || std::find(offered->actions.begin(), offered->actions.end(),
                                        current.action) == offered->actions.end()) {
      step_note = "not_offered_here";
      return;
    }
  }
  // A "name:" selector is turned into the id of the node it finds. Without a match the text goes
  // on as written and dispatch_action decides.
  std::string target = current.node;
  if (snapshot != nullptr && current.node.starts_with("name:")) {
    if (const Node* named = select_node(snapshot->root, current.node)) target = named->id;
  }
  ActionRequest request;
  // Ties the request to the snapshot in which the target was looked up; zero stands for no
  // snapshot.
  request.generation = snapshot != nullptr ? snapshot->generation : 0;
  request.node_id = std::move(target);
  request.kind = current.action;
  request.value = current.value;
  if (const base::Expected<void> done = model.dispatch_action(request);
      !done && !current.expect_refusal) {
    add_error(first_code(done.error(), "action failed"));
  }
}

// Even frames press the key and odd frames release it, while the modifiers stay down over all
// repeats. Ctrl+Shift with repeat 2: frame 0 sends Ctrl, Shift and key down, frame 1 key up, frame
// 2 key down, frame 3 key up and then both modifiers up.
void UiScriptRunner::run_keys(const UiStep& current, std::uint32_t n, std::vector<SDL_Event>& events) {
  const auto key_event = [&](SDL_Keycode key, bool down, std::uint16_t mods) {
    SDL_Event event{};
    event.key.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.timestamp = event_time;
    event.key.windowID = window_id;
    event.key.which = 0;
    event.key.scancode = SDL_GetScancodeFromKey(key, nullptr);
    event.key.key = key;
    event.key.mod = mods;
    event.key.raw = 0;
    event.key.down = down;
    event.key.repeat = false;
    events.push_back(event);
  };
  struct Modifier {
    std::uint16_t bit;
    SDL_Keycode key;
  };
  constexpr std::array<Modifier, 3> order{{{ui_ctrl, SDLK_LCTRL}, {ui_shift, SDLK_LSHIFT}, {ui_alt, SDLK_LALT}}};
  const std::uint16_t all = current.modifiers;
  if (n == 0) {
    // Grows with each modifier, so a down event carries its own bit and those pressed before it:
    // Ctrl first, then Ctrl and Shift.
    std::uint16_t held = 0;
    for (const Modifier& modifier : order) {
      if ((all & modifier.bit) == 0) continue;
      held |= modifier.bit;
      key_event(modifier.key, true, held);
    }
  }
  const std::uint32_t presses = 2 * static_cast<std::uint32_t>(current.repeat);
  if (n >= presses) return;
  key_event(SDL_GetKeyFromName(current.key.c_str()), n % 2 == 0, all);
  if (n + 1 == presses) {
    std::uint16_t held = all;
    for (const Modifier& modifier : order) {
      if ((all & modifier.bit) == 0) continue;
      // The bit goes before the event is built, so an up event no longer claims its own modifier.
      held &= static_cast<std::uint16_t>(~modifier.bit);
      key_event(modifier.key, false, held);
    }
  }
}

// With 4 frames from x = 0 to x = 100, n = 2 moves to 25, n = 5 to 100 and n = 6 releases. With no
// frames n = 1 presses and n = 2 releases, so the division below is never reached with zero.
void UiScriptRunner::run_drag(const UiStep& current, std::uint32_t n, std::vector<SDL_Event>& events) {
  const auto frames = static_cast<std::uint32_t>(current.frames);
  if (n == 0) {
    // Both ends are fixed before the button goes down. A window that moves under the drag
    // therefore does not bend the path.
    drag_from = resolve(current, current.from);
    drag_to = resolve(current, current.to);
    if (!input_failed) move_pointer(current, drag_from, events);
    return;
  }
  if (input_failed) return;
  if (n == 1) {
    press_button(current, true, events);
  } else if (n <= frames + 1) {
    const float part = static_cast<float>(n - 1) / static_cast<float>(frames);
    move_pointer(current,
                 {drag_from.x + (drag_to.x - drag_from.x) * part, drag_from.y + (drag_to.y - drag_from.y) * part},
                 events);
  } else if (n == frames + 2) {
    press_button(current, false, events);
  }
}

// Four frames: move, press, release, leave. Separate frames let the interface see the hover before
// the press and the press before the release.
void UiScriptRunner::run_click(const UiStep& current, std::uint32_t n, WorkstationModel& model,
                               std::vector<SDL_Event>& events) {
  if (n == 0) {
    if (current.node.empty()) {
      move_to_point(current, events);
      return;
    }
    const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
    const Node* node = snapshot != nullptr ? select_node(snapshot->root, current.node) : nullptr;
    // An absent or disabled node is no error for a conditional step. input_failed still has to be
    // set, or the later frames would press wherever the pointer happens to be.
    if (current.when_offered && (node == nullptr || has_state(*node, State::disabled))) {
      input_failed = true;
      step_note = "not_offered_here";
      return;
    }
    if (node == nullptr || node->bounds.w <= 0.0 || node->bounds.h <= 0.0) {
      input_failed = true;
      add_error("ui_script_node_not_drawn:" + current.node);
      return;
    }
    // The id is kept because current.node may be a selector, while click_landing is asked about
    // the node itself two frames later.
    clicked_node = node->id;
    // Aims near the left edge: a quarter of the width, at most 40. A width of 100 gives 25 and 400
    // gives 40; live-facet candidates are hit in the middle.
    const double across = current.node.starts_with("live-facet.candidate.")
                              ? node->bounds.w / 2.0
                              : std::min(node->bounds.w / 4.0, 40.0);
    move_pointer(current,
                 {static_cast<float>(node->bounds.x + across),
                  static_cast<float>(node->bounds.y + node->bounds.h / 2.0)},
                 events);
    return;
  }
  if (input_failed) return;
  if (n == 1) {
    press_button(current, true, events);
  } else if (n == 2) {
    if (!current.node.empty()) {
      // Asked while the button is still down. A miss is recorded, but the release follows all the
      // same, so the button does not stay held into the next step.
      if (const std::string missed = click_landing(clicked_node); !missed.empty()) {
        add_error(missed + ":" + current.node);
      }
    }
    press_button(current, false, events);
  } else if (n == 3) {
    // Moves the pointer outside the window so that no hover effect of this click shows in the
    // capture.
    move_pointer(current, {-100.0f, -100.0f}, events);
  }
}

// Adds the offset to the anchor point of the named window, or of the main viewport if none is
// named. A window at (200, 100) of size 400 by 300 with anchor (0.5, 1) and offset (0, -20) gives
// (400, 380).
UiPoint UiScriptRunner::resolve(const UiStep& current, UiPoint offset) {
  UiPoint origin;
  UiPoint size;
  if (current.in.empty()) {
    if (ImGui::GetCurrentContext() != nullptr) {
      const ImVec2 whole = ImGui::GetMainViewport()->Size;
      size = {whole.x, whole.y};
    }
  } else {
    // A window counts when it was drawn in the last frame: before the next
    // frame starts, its active flag still says so.
    ImGuiWindow* window =
        ImGui::GetCurrentContext() != nullptr ? ImGui::FindWindowByName(current.in.c_str()) : nullptr;
    if (window == nullptr || !window->Active) {
      if (!input_failed) {
        input_failed = true;
        add_error("ui_script_panel_missing:" + current.in);
      }
      // Only fills the return value; callers must test input_failed before they use the point.
      return pointer;
    }
    origin = {window->Pos.x, window->Pos.y};
    size = {window->Size.x, window->Size.y};
  }
  return {offset.x + origin.x + size.x * current.anchor.x, offset.y + origin.y + size.y * current.anchor.y};
}

void UiScriptRunner::move_to_point(const UiStep& current, std::vector<SDL_Event>& events) {
  // A point in a window that is not there sends nothing: the step has
  // failed and its input stops.
  const UiPoint at = resolve(current, current.from);
  if (!input_failed) move_pointer(current, at, events);
}

// The one place that changes "pointer". Buttons, the wheel and hold_pointer all take their
// position from it, so a move has to come before them.
void UiScriptRunner::move_pointer(const UiStep& current, UiPoint to, std::vector<SDL_Event>& events) {
  SDL_Event event{};
  event.motion.type = SDL_EVENT_MOUSE_MOTION;
  event.motion.timestamp = event_time;
  event.motion.windowID = window_id;
  event.motion.which = 0;
  // Motion between press and release names the held button, as a real drag does.
  event.motion.state = button_held != 0 ? SDL_BUTTON_MASK(sdl_button(current.button)) : 0;
  event.motion.x = to.x;
  event.motion.y = to.y;
  // A coordinate at or below -1e30 means there is no position yet; the first move then reports no
  // relative motion instead of a huge jump.
  const bool had_pointer = pointer.x > -1e30f;
  event.motion.xrel = had_pointer ? to.x - pointer.x : 0.0f;
  event.motion.yrel = had_pointer ? to.y - pointer.y : 0.0f;
  pointer = to;
  events.push_back(event);
}

// Takes no position of its own: the button acts where the last move_pointer left the pointer.
// button_held, set here, feeds the motion state of the moves that follow.
void UiScriptRunner::press_button(const UiStep& current, bool down, std::vector<SDL_Event>& events) {
  SDL_Event event{};
  event.button.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
  event.button.timestamp = event_time;
  event.button.windowID = window_id;
  event.button.which = 0;
  event.button.button = sdl_button(current.button);
  event.button.down = down;
  event.button.clicks = 1;
  event.button.x = pointer.x;
  event.button.y = pointer.y;
  button_held = down ? 1 : 0;
  events.push_back(event);
}

// Gives ImGui the last scripted position again without an SDL event and without changing the
// runner.
void UiScriptRunner::hold_pointer(ImGuiIO& io) const { io.AddMousePosEvent(pointer.x, pointer.y); }

}  // namespace orvel::shell::desktop::detail
