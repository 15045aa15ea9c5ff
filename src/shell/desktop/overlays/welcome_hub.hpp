#pragma once

// The welcome hub: the start window over the dimmed workstation with four
// action cards, the newest recent files, one-click starter cuts from the
// built-in library and the show-at-start preference. Drawing only reports
// what the user chose; the workstation frame carries it out.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/library/library.hpp"
#include "shell/desktop/platform/user_prefs.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// How often the hub asks the file system whether its recent files still
// exist: once when it opens, then at most once a second, so that a slow
// (network) path cannot stall every frame.
inline constexpr double recent_status_interval_seconds = 1.0;

struct WelcomeHubState {
  bool open = false;
  bool starters_loaded = false;
  // Copies of built-in library entries, in card order; chosen on the first
  // open frame and kept for the run.
  std::vector<authoring::LibraryEntry> starters;
  // Which shown recent files were found missing, for `checked_paths`, and
  // when (UI time in seconds; negative: never, or the hub was closed since).
  std::vector<std::string> checked_paths;
  std::vector<bool> missing;
  double checked_at = -1.0;
};

// What one frame of the hub asks for. Kinds 2 (open a project) and 8 (the
// library) are not offered by the hub but carried out like the others for
// the workstation's other callers.
namespace hub_action {
inline constexpr std::int32_t none = 0;
inline constexpr std::int32_t dismissed = 1;
inline constexpr std::int32_t open_project = 2;
inline constexpr std::int32_t import_design = 3;
inline constexpr std::int32_t recent_file = 4;
inline constexpr std::int32_t starter_cut = 5;
inline constexpr std::int32_t new_parametric_cut = 6;
inline constexpr std::int32_t best_cut_for_rough = 7;
inline constexpr std::int32_t library = 8;
inline constexpr std::int32_t bench_mode = 9;
}  // namespace hub_action

struct WelcomeHubAction {
  std::int32_t kind = hub_action::none;
  std::string path;       // a recent file's path
  std::string file_kind;  // a recent file's kind as recorded
  std::size_t starter = 0;

  friend bool operator==(const WelcomeHubAction&, const WelcomeHubAction&) = default;
};

enum class ActionGlyph : std::uint8_t { new_cut = 0, folder = 1, rough_crystal = 2, bench_dial = 3 };

inline constexpr std::size_t hub_recent_rows = 5;

// The starter cards from a library in its order: the first "Round",
// "Emerald", "Portuguese" and "Cushion" entries (family words exact); when
// none of them is there, the first four entries.
std::vector<authoring::LibraryEntry> choose_starter_cuts(const std::vector<authoring::LibraryEntry>& library);

// The hub window's size in a display of `display`: 40 less each way, at
// most 940 by 600.
ImVec2 welcome_hub_size(ImVec2 display);

// One action card at the layout cursor; true when clicked.
bool draw_action_card(const char* id, std::string_view title, std::string_view description, ActionGlyph glyph,
                      float width);

// Draws the hub while open and returns this frame's choice; any choice also
// closes it. The model is not read; the starters come from the built-in
// library on the first open frame. Needs a UI frame.
WelcomeHubAction draw_welcome_hub(WorkstationModel& model, WelcomeHubState& state, UserPreferences& preferences);

}  // namespace orvel::shell::desktop::detail
