#pragma once

// The window arrangement kept between runs: a small line-per-setting text
// file (first line "orvel-layout-v1") holding the layout preset, the user's
// interface scale, whether terms are explained, the workspace and the docked
// panels with their regions and shares. Read strictly: the whole file is
// refused at its first fault, so nothing of a damaged file reaches the
// window.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/base.hpp"
#include "shell/semantics/commands/menus.hpp"

namespace orvel::shell {

// Writes the layout through a temporary renamed into place: a refused or
// failed save leaves the file that was there. Refused with
// "invalid_layout_panel" when a panel's id or region holds "|", with
// "layout_write_failed" (subject: the file's name) when it cannot be
// written.
base::Expected<void> save_layout(const std::filesystem::path& path, const WorkstationLayout& layout);

// Reads a layout file; refused with "layout_read_failed" (subject: the
// file's name) when it cannot be opened, else with the code of its first
// faulty line or "incomplete_layout".
base::Expected<WorkstationLayout> load_layout(const std::filesystem::path& path);

namespace detail {

// The file's content for a layout, or "invalid_layout_panel".
base::Expected<std::string> layout_text(const WorkstationLayout& layout);

// A layout file's content read as `load_layout` reads it.
base::Expected<WorkstationLayout> read_layout(std::string_view text);

}  // namespace detail

}  // namespace orvel::shell
