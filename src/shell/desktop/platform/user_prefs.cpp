/*
 * Reads and writes the user's preferences as JSON, maintains the recent-file list and fits a saved
 * window onto the connected displays. Loading passes the file's text to the parser, which starts
 * from default preferences and fills them section by section, so a missing or mistyped value costs
 * only itself. Saving builds the whole document from the preferences and hands its text to the
 * archive's atomic write. The functions keep no state between calls; the caller owns the
 * preferences and the window numbers they change.
 */
#include <SDL3/SDL.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "archive/archive.hpp"
#include "shell/desktop/platform/user_prefs.hpp"

namespace orvel::shell::desktop::detail {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// These limits hold both when the file is read and when the window is fitted to a display, so the
// two agree on what sizes are possible.
constexpr std::int32_t min_width = 960;
constexpr std::int32_t max_width = 7680;
constexpr std::int32_t min_height = 600;
constexpr std::int32_t max_height = 4320;

// The result points into `value` and is good only as long as that document lives unchanged. A null
// result covers both a missing key and a value that is no object, which lets the readers below
// treat the two alike.
const json* member(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// Only integers count: 96.0 is a floating-point number and keeps the
// fallback. A whole number beyond 32 bits is saturated before any clamp,
// so a huge x cannot wrap round to a small one.
std::int32_t json_int(const json& value, std::string_view key, std::int32_t fallback) {
  const json* found = member(value, key);
  if (found == nullptr) return fallback;
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  // This test has to come first: the library also reports unsigned numbers as integers, and one
  // above the signed 64-bit range would turn negative in the branch below. 5000000000 becomes
  // 2147483647 here.
  if (found->is_number_unsigned()) {
    const auto number = found->get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(high) ? high : static_cast<std::int32_t>(number);
  }
  // From parsed text only negative numbers get this far; -5000000000 becomes -2147483648.
  if (found->is_number_integer()) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(found->get<std::int64_t>(), low, high));
  }
  return fallback;
}

bool json_bool(const json& value, std::string_view key, bool fallback) {
  const json* found = member(value, key);
  return found != nullptr && found->is_boolean() ? found->get<bool>() : fallback;
}

std::string json_string(const json& value, std::string_view key, std::string_view fallback) {
  const json* found = member(value, key);
  return found != nullptr && found->is_string() ? found->get<std::string>() : std::string(fallback);
}

double json_double(const json& value, std::string_view key, double fallback) {
  const json* found = member(value, key);
  // Unlike json_int, this takes either kind of number, so 6 and 6.0 read the same.
  return found != nullptr && found->is_number() ? found->get<double>() : fallback;
}

// Written so that an infinity read from "1e999" lands on a bound too.
double bounded(double value, double low, double high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// The title of a recent file recorded without one: the file name of its
// normalised path. Recording and reading both take it from there, so "./"
// or "x/../" reads back with the title it was recorded with.
std::string recent_title(std::string_view path) { return fs::path(path).lexically_normal().filename().string(); }

void read_window(const json& window, UserPreferences& prefs) {
  if (!window.is_object()) return;
  // A missing coordinate becomes -1. With both missing, clamp_window_to_displays leaves the
  // position to the system; with only one missing, it centres the window on the first display.
  prefs.window_x = json_int(window, "x", -1);
  prefs.window_y = json_int(window, "y", -1);
  // A stored width of 500 becomes 960 and one of 99999 becomes 7680; a missing one becomes 1280.
  prefs.window_width = std::clamp(json_int(window, "width", 1280), min_width, max_width);
  prefs.window_height = std::clamp(json_int(window, "height", 800), min_height, max_height);
  prefs.window_maximized = json_bool(window, "maximized", false);
}

void read_directories(const json& directories, UserPreferences& prefs) {
  // A section of the wrong type leaves all four folders as they were, while a single folder that
  // is missing or not a string becomes empty.
  if (!directories.is_object()) return;
  prefs.open_directory = json_string(directories, "open", "");
  prefs.export_directory = json_string(directories, "export", "");
  prefs.rough_directory = json_string(directories, "rough", "");
  prefs.library_directory = json_string(directories, "library", "");
}

void read_machine(const json& machine, MachinePreferences& out) {
  if (!machine.is_object()) return;
  // The clamp runs on the signed value before the cast, so -5 becomes 16 and not a huge unsigned
  // number.
  out.index_gear =
      static_cast<std::uint32_t>(std::clamp(json_int(machine, "index_gear", 96), 16, 192));
  out.clockwise_index = json_bool(machine, "clockwise_index", true);
  out.min_quill_angle_deg = bounded(json_double(machine, "min_quill_angle_deg", 6.0), 0.0, 25.0);
  out.has_45_table_adapter = json_bool(machine, "has_45_table_adapter", true);
  out.min_safe_girdle_mm = bounded(json_double(machine, "min_safe_girdle_mm", 0.2), 0.05, 2.0);
  out.critical_angle_margin_deg =
      bounded(json_double(machine, "critical_angle_margin_deg", 2.0), 0.0, 10.0);
}

void read_recent_files(const json& list, std::vector<RecentFileEntry>& out) {
  if (!list.is_array()) return;
  for (const json& element : list) {
    // Only accepted entries count towards the limit, so skipped elements do not push out good ones
    // further down. The order of the file is kept.
    if (out.size() == recent_file_limit) break;
    if (!element.is_object()) continue;
    RecentFileEntry entry{json_string(element, "path", ""), json_string(element, "title", ""),
                          json_string(element, "kind", "project")};
    // The path is what identifies an entry, so one without it is dropped, whereas a missing title
    // or kind is filled in.
    if (entry.path.empty()) continue;
    if (entry.title.empty()) entry.title = recent_title(entry.path);
    out.push_back(std::move(entry));
  }
}

// The keys written here must match those the read functions look up; a key renamed on one side
// only makes that setting fall back to its default at the next load.
json document_of(const UserPreferences& prefs) {
  json recent = json::array();
  for (const RecentFileEntry& entry : prefs.recent_files) {
    // A braced list of pairs that each begin with a string becomes a JSON object, not an array of
    // arrays.
    recent.push_back({{"path", entry.path}, {"title", entry.title}, {"kind", entry.kind}});
  }
  const MachinePreferences& machine = prefs.machine;
  json document = json::object();
  document["schema"] = std::string(user_preferences_schema);
  document["window"] = {{"x", prefs.window_x},
                        {"y", prefs.window_y},
                        {"width", prefs.window_width},
                        {"height", prefs.window_height},
                        {"maximized", prefs.window_maximized}};
  document["show_welcome_on_startup"] = prefs.show_welcome_on_startup;
  document["bench_daylight_theme"] = prefs.bench_daylight_theme;
  document["default_material_index"] = prefs.default_material_index;
  document["directories"] = {{"open", prefs.open_directory},
                             {"export", prefs.export_directory},
                             {"rough", prefs.rough_directory},
                             {"library", prefs.library_directory}};
  document["machine"] = {{"index_gear", machine.index_gear},
                         {"clockwise_index", machine.clockwise_index},
                         {"min_quill_angle_deg", machine.min_quill_angle_deg},
                         {"has_45_table_adapter", machine.has_45_table_adapter},
                         {"min_safe_girdle_mm", machine.min_safe_girdle_mm},
                         {"critical_angle_margin_deg", machine.critical_angle_margin_deg}};
  document["recent_files"] = std::move(recent);
  return document;
}

// Whether the window shows enough of itself on the display to be grabbed.
// 64-bit sums: a position read from the file may lie near the 32-bit edge.
bool visible_on(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                const DisplayArea& area) {
  if (x < 0 || y < 0) return false;
  // Negative when window and display lie apart, so the size test below covers that case too.
  const std::int64_t overlap_width =
      std::min(x + width, std::int64_t{area.x} + area.width) - std::max(x, std::int64_t{area.x});
  const std::int64_t overlap_height =
      std::min(y + height, std::int64_t{area.y} + area.height) - std::max(y, std::int64_t{area.y});
  // A window at x 1800 on a display spanning 0 to 1920 shows only 120 columns and fails, however
  // tall the visible strip is.
  return overlap_width >= 160 && overlap_height >= 120;
}

}  // namespace

UserPreferences parse_user_preferences(std::string_view text) {
  UserPreferences prefs;
  try {
    // With exceptions switched off, malformed text yields a discarded value; that is no object, so
    // the next line returns the defaults.
    const json top = json::parse(text, nullptr, false, false);
    if (!top.is_object()) return prefs;
    if (const json* window = member(top, "window")) read_window(*window, prefs);
    prefs.show_welcome_on_startup = json_bool(top, "show_welcome_on_startup", true);
    prefs.bench_daylight_theme = json_bool(top, "bench_daylight_theme", false);
    // An index outside 0 to 7 moves to the nearer end; a missing one becomes 2.
    prefs.default_material_index = std::clamp(json_int(top, "default_material_index", 2), 0, 7);
    if (const json* directories = member(top, "directories")) read_directories(*directories, prefs);
    if (const json* machine = member(top, "machine")) read_machine(*machine, prefs.machine);
    if (const json* recent = member(top, "recent_files"))
      read_recent_files(*recent, prefs.recent_files);
    return prefs;
  } catch (...) {
    // Out of memory half-way: the defaults, as for any unreadable file.
    return UserPreferences{};
  }
}

UserPreferences load_user_preferences(const fs::path& file) {
  std::error_code error;
  // The error_code form reports trouble without throwing, which matters because this line stands
  // outside the try block. A missing file, as on a first run, simply gives the defaults.
  if (file.empty() || !fs::is_regular_file(file, error) || error) return {};
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return {};
  try {
    const std::string text{std::istreambuf_iterator<char>(stream),
                           std::istreambuf_iterator<char>()};
    // A read that broke off half-way is not parsed, since its text would be incomplete.
    if (stream.bad()) return {};
    return parse_user_preferences(text);
  } catch (...) {
    return {};
  }
}

// The default json object sorts its keys, so equal preferences give identical text whatever the
// order of assignment in document_of. Letters beyond ASCII are written as they are, not as
// escapes.
std::string user_preferences_text(const UserPreferences& prefs) {
  // Text that is not UTF-8 (a folder name from an odd file system) must not
  // cost the whole save: bad sequences become U+FFFD.
  return document_of(prefs).dump(2, ' ', false, json::error_handler_t::replace);
}

bool save_user_preferences(const fs::path& file, const UserPreferences& prefs) {
  if (file.empty()) return false;
  try {
    if (file.has_parent_path()) {
      std::error_code ignored;
      // The error can be ignored because a folder that could not be made shows up as a failed
      // write below, and that decides the result.
      fs::create_directories(file.parent_path(), ignored);
    }
    const archive::DiagnosticContext context{"desktop", ""};
    return archive::write_atomic_exact(file, user_preferences_text(prefs), context).has_value();
  } catch (...) {
    return false;
  }
}

void record_recent_file(UserPreferences& prefs, const fs::path& file, std::string_view title,
                        std::string_view kind) {
  if (file.empty()) return;
  // The normalised path is the key, so "a/./b" and "a/b" share one entry. This works on the text
  // alone: links are not resolved and a relative path stays relative.
  std::string key = file.lexically_normal().string();
  std::erase_if(prefs.recent_files,
                [&](const RecentFileEntry& entry) { return entry.path == key; });
  // Must run before the next line, which moves `key` away.
  std::string named = title.empty() ? recent_title(key) : std::string(title);
  RecentFileEntry entry{std::move(key), std::move(named), std::string(kind)};
  // The newest entry goes to the front after its older twin was erased, so reopening a file moves
  // it up without a duplicate, and the trim below drops the oldest.
  prefs.recent_files.insert(prefs.recent_files.begin(), std::move(entry));
  if (prefs.recent_files.size() > recent_file_limit) prefs.recent_files.resize(recent_file_limit);
}

void clamp_window_to_displays(std::int32_t& x, std::int32_t& y, std::int32_t& width,
                              std::int32_t& height, std::span<const DisplayArea> usable) {
  width = std::clamp(width, min_width, max_width);
  height = std::clamp(height, min_height, max_height);
  // With no known display only the size limits apply and the position stays as given.
  if (usable.empty()) return;

  // Judged with the size before it is cut to the first display, so the cut below cannot change the
  // answer.
  const bool visible = std::ranges::any_of(
      usable, [&](const DisplayArea& area) { return visible_on(x, y, width, height, area); });
  const DisplayArea& reference = usable.front();
  // The size is limited by the first display even if the window sits on another. The minimum
  // outranks a small display: on one 800 wide, a width of 1280 becomes 960, not 800.
  width = std::min(width, std::max(reference.width, min_width));
  height = std::min(height, std::max(reference.height, min_height));
  // Both coordinates negative means "never placed": the system chooses. A
  // window saved on a display left of or above the first one has negative
  // coordinates too and is brought back onto the first display.
  if (visible || (x < 0 && y < 0)) return;
  // Centres the window: a width of 1280 on a display of 1920 starting at 0 gives x 320. A window
  // wider than the display starts at its left edge, as the offset never drops below zero.
  x = static_cast<std::int32_t>(
      std::int64_t{reference.x} +
      std::max<std::int64_t>(0, (std::int64_t{reference.width} - width) / 2));
  y = static_cast<std::int32_t>(
      std::int64_t{reference.y} +
      std::max<std::int64_t>(0, (std::int64_t{reference.height} - height) / 2));
}

void clamp_window_to_displays(std::int32_t& x, std::int32_t& y, std::int32_t& width,
                              std::int32_t& height) {
  std::vector<DisplayArea> usable;
  int count = 0;
  if (SDL_DisplayID* displays = SDL_GetDisplays(&count); displays != nullptr) {
    for (int i = 0; i < count; ++i) {
      SDL_Rect bounds{};
      // A display whose bounds cannot be read is left out; if none remains, the call below only
      // applies the size limits.
      if (SDL_GetDisplayUsableBounds(displays[i], &bounds)) {
        usable.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
      }
    }
    // SDL hands the array over to the caller, who must free it.
    SDL_free(displays);
  }
  clamp_window_to_displays(x, y, width, height, usable);
}

}  // namespace orvel::shell::desktop::detail
