#pragma once

// The per-user record kept between interactive runs: the window's place, the
// welcome flag, the bench theme, the remembered folders, the default
// material, the bench's machine profile and the ten recent files, with the
// reader and writer of "preferences.json" and the rule that keeps a restored
// window on a visible display.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

inline constexpr std::string_view user_preferences_schema = "orvel-user-preferences-v1";
inline constexpr std::size_t recent_file_limit = 10;

struct RecentFileEntry {
  std::string path;
  std::string title;
  std::string kind;  // "project", "design" or "rough" as the callers record it

  friend bool operator==(const RecentFileEntry&, const RecentFileEntry&) = default;
};

struct UserPreferences {
  std::int32_t window_x = -1;  // -1: not placed yet
  std::int32_t window_y = -1;
  std::int32_t window_width = 1280;
  std::int32_t window_height = 800;
  bool window_maximized = false;
  bool show_welcome_on_startup = true;
  bool bench_daylight_theme = false;
  std::string open_directory;
  std::string export_directory;
  std::string rough_directory;
  std::string library_directory;
  std::int32_t default_material_index = 2;
  MachinePreferences machine;
  std::vector<RecentFileEntry> recent_files;  // newest first, at most ten

  friend bool operator==(const UserPreferences&, const UserPreferences&) = default;
};

// The record a file's text describes; anything unreadable yields the
// defaults, a member of the wrong type its field's default, and numbers
// outside their ranges are clamped. Never throws.
UserPreferences parse_user_preferences(std::string_view text);
// The same read from a file; a path that is empty or names no regular file
// gives the defaults.
UserPreferences load_user_preferences(const std::filesystem::path& file);

// The file's text: two-space indent, keys in byte order, no final line end.
// Values are written as held; nothing is clamped.
std::string user_preferences_text(const UserPreferences& prefs);
// Replaces the file whole (temporary beside it, flushed, renamed); false
// when it could not, and the old file is then untouched.
bool save_user_preferences(const std::filesystem::path& file, const UserPreferences& prefs);

// Puts the file at the front of the recent files, once, under its lexically
// normal form; an empty title becomes the file name of that form, as the
// reader takes it for an entry without a title.
void record_recent_file(UserPreferences& prefs, const std::filesystem::path& file,
                        std::string_view title, std::string_view kind);

// The usable area of one display (less menu bar and dock).
struct DisplayArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Keeps a restored window on a display: the size clamped to what a window
// may be and to the first display, a position that shows less than 160 by
// 120 pixels of it on every display re-centred on the first one. `usable`
// lists the displays whose bounds could be read, in the system's order.
void clamp_window_to_displays(std::int32_t& x, std::int32_t& y, std::int32_t& width,
                              std::int32_t& height, std::span<const DisplayArea> usable);
// The same over the displays SDL reports now.
void clamp_window_to_displays(std::int32_t& x, std::int32_t& y, std::int32_t& width,
                              std::int32_t& height);

}  // namespace orvel::shell::desktop::detail
