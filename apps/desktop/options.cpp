#include "options.hpp"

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
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool read_window_size(std::string_view text, shell::desktop::Options& options) {
  const auto cut = text.find('x');
  const std::string_view width_text = text.substr(0, cut);
  const std::string_view height_text =
      cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  const auto width = whole_number(width_text);
  const auto height = whole_number(height_text);
  if (!width || !height || *width < 320 || *width > 7680 || *height < 240 || *height > 4320)
    return false;
  options.window_width = *width;
  options.window_height = *height;
  return true;
}

}  // namespace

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
    if (argument == "--smoke") {
      options.smoke = true;
      continue;
    }
    if (argument == "--force-no-display") {
      options.force_no_display = true;
      continue;
    }
    if (argument == "--software-renderer") {
      options.software_renderer = true;
      continue;
    }
    if (argument == "--inject-gpu-loss-unrecoverable") {
      options.inject_gpu_loss_unrecoverable = true;
      continue;
    }

    // Every other option takes the next argument as its value, whatever it
    // looks like.
    std::string* text = nullptr;
    std::filesystem::path* path = nullptr;
    if (argument == "--preview-material") text = &options.preview_material;
    else if (argument == "--viewport-mode") text = &options.viewport_mode;
    else if (argument == "--locale") text = &options.locale;
    else if (argument == "--inject-start-failure") text = &options.inject_start_failure;
    else if (argument == "--project") path = &options.project;
    else if (argument == "--import-design") path = &options.import_design;
    else if (argument == "--layout") path = &options.layout;
    else if (argument == "--ui-script") path = &options.ui_script;
    else if (argument == "--capture-dir") path = &options.capture_dir;
    else if (argument == "--crash-note") path = &options.crash_note;
    else if (argument == "--performance-trace") path = &options.performance_trace;
    else if (argument == "--performance-bundle") path = &options.performance_bundle;
    const bool numeric =
        argument == "--frames" || argument == "--inject-gpu-loss" || argument == "--window-size";
    if ((text == nullptr && path == nullptr && !numeric) || at + 1 == arguments.size()) {
      line.error = "unknown or incomplete option: " + std::string(argument);
      return line;
    }
    const std::string_view value = arguments[++at];
    if (text != nullptr) {
      *text = std::string(value);
    } else if (path != nullptr) {
      *path = std::filesystem::path(std::string(value));
    } else if (argument == "--frames") {
      const auto frames = whole_number(value);
      if (!frames || *frames < 1 || *frames > 1000) {
        line.error = "invalid --frames value";
        return line;
      }
      options.frames = *frames;
    } else if (argument == "--inject-gpu-loss") {
      const auto frame = whole_number(value);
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
