#pragma once

// A file replaced whole or not at all: the content goes into a temporary
// beside the target, is flushed, and is renamed over it.

#include <filesystem>
#include <functional>
#include <string_view>

namespace orvel::shell::desktop::detail {

// The folder a file is written into; "." for a bare file name.
std::filesystem::path folder_written_into(const std::filesystem::path& target);
// "<name>.tmp.<n>" beside the target; every call a new number.
std::filesystem::path unique_temporary_path(const std::filesystem::path& target);
// True when the target now holds exactly the content; no temporary is left
// behind on any failure.
bool write_atomic(const std::filesystem::path& target, std::string_view content);
// The same with the temporaries named by `temporary_for`, one call per
// attempt (the tests name them to take a name away first).
bool write_atomic(const std::filesystem::path& target, std::string_view content,
                  const std::function<std::filesystem::path(const std::filesystem::path&)>&
                      temporary_for);

}  // namespace orvel::shell::desktop::detail
