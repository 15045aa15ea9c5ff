#pragma once

// What start-up builds before the window opens, and the state the frame
// keeps between frames: the starter Work, the dock layout's state and the
// panels' memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "project/project.hpp"
#include "shell/desktop/detail/command_palette.hpp"
#include "shell/desktop/detail/studio_states.hpp"
#include "shell/desktop/detail/user_prefs.hpp"
#include "shell/desktop/detail/welcome_hub.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop {
struct Options;
}  // namespace orvel::shell::desktop

namespace orvel::shell::desktop::detail {

// The Work every start begins with: project "Plan Workspace" holding the
// design "Reference Cut" (crown mains at 42°, a girdle at 90°, pavilion
// mains at 43°), every identifier fixed. Without the design when a design
// import is to supply the first one.
project::Project starter_project(bool with_design = true);

// The Work a run starts from: the starter Work, without its design only for
// a design import in a run that ends when the import fails (a smoke or a
// scripted one); at a desk a failed import leaves the starter design to go
// on with, and a successful one takes its place.
project::Project first_work(const Options& options);

// What the user is told when a file asked for on the command line cannot be
// read: the file, the reason in words, and what Korvand does instead (it
// ends without a project; it goes on with the starter Work when
// `keeps_starter`).
std::string unopened_project_words(const std::filesystem::path& file, std::string_view reason);
std::string unimported_design_words(const std::filesystem::path& file, std::string_view reason,
                                    bool keeps_starter);

// Whether a user is at the window: neither a smoke run nor a scripted one.
// Only such a run reads and writes the preferences and lets the studio's
// computations run on background workers.
bool interactive_run(const Options& options);

// The dock layout between frames: the layout preset the dock tree was last
// built for, whether it was built at all, whether every pane had usable
// bounds on the last workstation frame, and whether that was announced
// since the last build.
struct DesktopLayoutState {
  std::int32_t preset = 0;
  bool built = false;
  bool ready = false;
  bool announced = false;
};

// The facet table's memory between frames: the row it keeps in view and
// the model's scroll requests it served.
struct TableState {
  std::string anchor_id;           // the anchor row on the previous frame
  std::uint64_t anchor_index = 0;  // its position among the rows then
  std::string scroll_target;       // the row being brought to the top; empty when none
  std::int32_t settle_frames = 0;  // frames the target has already stood in place
  std::uint64_t reveal_served = 0;
};

// The panels' state between frames; the frame saves the preferences copy
// at shutdown.
struct PanelMemory {
  // 0 Design, 1 Cut Studio, 2 Optical Lab, 3 Rough, 4 Library, 5 Bench.
  std::int32_t workspace = 0;
  TableState table;
  // The studios, each with what it asks for and what comes back to it.
  OpticsPanelState optics;
  CutStudioState cut_studio;
  BenchPanelState bench;
  RoughStudioState rough;
  LibraryCompareState library;
  UserPreferences preferences;
  WelcomeHubState welcome;
  CommandPaletteState palette;
  // Files are dragged over the window.
  bool drop_hover = false;
  // A short notice shown at the bottom of the window for its seconds.
  std::string notice_text;
  float notice_seconds = 0.0f;
  // The last scroll request the live facet panel's body carried out.
  std::uint64_t live_facet_body = 0;
};

// Where the system's text composition (input method) window goes, in window
// pixels: near the upper right, clear of the viewport's middle.
struct TextInputPixels {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 36;

  friend bool operator==(const TextInputPixels&, const TextInputPixels&) = default;
};
TextInputPixels text_input_pixels(int window_width, int window_height);
// The same area as the model keeps it: in points, with both scales.
TextInputArea text_input_area(const TextInputPixels& pixels, double display_scale,
                              double user_scale);

// Whether the welcome hub greets a start: always when ORVEL_OPEN_WELCOME
// is set and not empty, otherwise only an interactive start without a
// project or import to open, when the preferences ask for it.
struct WelcomeStart {
  const char* open_welcome = nullptr;  // the variable's value, null when unset
  bool interactive = false;
  bool project_given = false;
  bool import_given = false;
  bool show_on_startup = true;
};
bool welcome_opens_at_start(const WelcomeStart& start);

// A native file dialog the workstation asks for: the command the chosen
// path goes to, open or save, the folder it starts in (empty: none), and
// whether a folder rather than a file is chosen.
struct DialogAsk {
  std::string command;
  bool save = false;
  std::string start_folder;
  bool folder = false;

  friend bool operator==(const DialogAsk&, const DialogAsk&) = default;
};
using AskDialog = std::function<void(const DialogAsk&)>;

// Carries out what the palette or the hub chose. Refusals are the model's
// to show; nothing is reported back.
void carry_out_palette_command(std::string_view command, WorkstationModel& model, PanelMemory& panels,
                               const AskDialog& ask);
void carry_out_hub_action(const WelcomeHubAction& action, WorkstationModel& model, PanelMemory& panels,
                          const AskDialog& ask);

// One frame of the workstation is drawn by `build_imgui_workstation`
// (workstation_frame.hpp).

}  // namespace orvel::shell::desktop::detail
