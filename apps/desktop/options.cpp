/*
 * Walks the arguments once from the left, trying each as an immediate request, then as a flag,
 * then as an option that consumes the argument after it. Flags, texts and paths are table rows
 * that pair a spelling with a pointer to the Options member it sets, so the loop stores through
 * the row it found. The three numeric options are handled by name because each has its own range.
 * An error or an immediate request returns at once with the options stored so far still in the
 * result, so a caller must look at those two before using the options.
 */
#include "options.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

namespace orvel::desktop_app {
namespace {

// A signed 32-bit decimal that fills the whole text: an optional "-", then
// digits; no blanks, no "+", no base prefix.
std::optional<std::int32_t> whole_number(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars reports an error for empty text and for a number beyond 32 bits, but accepts "12a"
  // and stops at the "a"; comparing stop with the end refuses that too.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool read_window_size(std::string_view text, shell::desktop::Options& options) {
  // "800x600" is cut at 3 into "800" and "600". Without an "x" the height is empty, and in
  // "800x600x2" it is "600x2"; whole_number refuses both.
  const auto cut = text.find('x');
  const std::string_view width_text = text.substr(0, cut);
  const std::string_view height_text =
      cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  const auto width = whole_number(width_text);
  const auto height = whole_number(height_text);
  // Both sides are checked before either is stored, so a refused size leaves the options as they
  // were. The bounds themselves are accepted: 320x240 passes, 319x240 does not.
  if (!width || !height || *width < 320 || *width > 7680 || *height < 240 || *height > 4320)
    return false;
  options.window_width = *width;
  options.window_height = *height;
  return true;
}

using shell::desktop::Options;

struct Flag {
  std::string_view name;
  // A pointer to a member, not to an object: it is applied to the Options being filled, which lets
  // the tables be constexpr.
  bool Options::* field;
};
struct Text {
  std::string_view name;
  std::string Options::* field;
};
struct Path {
  std::string_view name;
  std::filesystem::path Options::* field;
};

// A new row is enough for the reader to accept another flag; the usage text is kept separately and
// does not follow.
constexpr std::array flags{
    Flag{"--smoke", &Options::smoke},
    Flag{"--force-no-display", &Options::force_no_display},
    Flag{"--software-renderer", &Options::software_renderer},
    Flag{"--inject-gpu-loss-unrecoverable", &Options::inject_gpu_loss_unrecoverable},
};
constexpr std::array texts{
    Text{"--preview-material", &Options::preview_material},
    Text{"--viewport-mode", &Options::viewport_mode},
    Text{"--locale", &Options::locale},
    Text{"--inject-start-failure", &Options::inject_start_failure},
};
// Stored as given: not made absolute, not looked for.
constexpr std::array paths{
    Path{"--project", &Options::project},
    Path{"--import-design", &Options::import_design},
    Path{"--layout", &Options::layout},
    Path{"--ui-script", &Options::ui_script},
    Path{"--capture-dir", &Options::capture_dir},
    Path{"--crash-note", &Options::crash_note},
    Path{"--performance-trace", &Options::performance_trace},
    Path{"--performance-bundle", &Options::performance_bundle},
};

}  // namespace

// An option given twice keeps its last value, since each store overwrites the one before.
CommandLine read_command_line(std::span<const std::string_view> arguments) {
  CommandLine line;
  shell::desktop::Options& options = line.options;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    if (argument == "--help") {
      line.immediate = Immediate::help;
      return line;
    }
    if (argument == "--stamp") {
      line.immediate = Immediate::stamp;
      return line;
    }
    if (argument == "--list-terms") {
      line.immediate = Immediate::list_terms;
      return line;
    }
    // Flags go first because they take no value: the continue skips the check below, so a flag may
    // stand last.
    if (const auto flag = std::ranges::find(flags, argument, &Flag::name); flag != flags.end()) {
      options.*(flag->field) = true;
      continue;
    }

    // Every other option takes the next argument as its value, whatever it
    // looks like.
    const auto text = std::ranges::find(texts, argument, &Text::name);
    const auto path = std::ranges::find(paths, argument, &Path::name);
    const bool numeric =
        argument == "--frames" || argument == "--inject-gpu-loss" || argument == "--window-size";
    // The second half guards the ++at below: "--locale" as the last argument is refused here
    // instead of reading past the end.
    if ((text == texts.end() && path == paths.end() && !numeric) || at + 1 == arguments.size()) {
      line.error = "unknown or incomplete option: " + std::string(argument);
      return line;
    }
    // Advancing the index consumes the value, so in "--project --help" the second word becomes the
    // path and is never seen as a request.
    const std::string_view value = arguments[++at];
    if (text != texts.end()) {
      options.*(text->field) = std::string(value);
    } else if (path != paths.end()) {
      options.*(path->field) = std::filesystem::path(std::string(value));
    } else if (argument == "--frames") {
      const auto frames = whole_number(value);
      if (!frames || *frames < 1 || *frames > 1000) {
        line.error = "invalid --frames value";
        return line;
      }
      options.frames = *frames;
    } else if (argument == "--inject-gpu-loss") {
      const auto frame = whole_number(value);
      // Zero is allowed here, unlike for --frames, which starts at 1.
      if (!frame || *frame < 0) {
        line.error = "invalid --inject-gpu-loss value";
        return line;
      }
      options.inject_gpu_loss = *frame;
    } else if (!read_window_size(value, options)) {
      line.error = "invalid --window-size value (use WIDTHxHEIGHT)";
      return line;
    }
  }
  return line;
}

}  // namespace orvel::desktop_app
