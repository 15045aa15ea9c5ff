#pragma once

// How the workstation writes a user's file (the layout file, the semantic
// artifact): never in place. The new content goes to a temporary beside the
// target, is flushed and read back, and only then renamed over the target,
// so a failed or refused write leaves the old file as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::shell::detail {

// True when `target` now holds exactly `bytes`; on false it holds what it
// held before (or still does not exist) and no temporary is left behind.
bool replace_file(const std::filesystem::path& target, std::string_view bytes);

// What is at a path, not following a link as its last component.
enum class FileAt { nothing, regular, folder, other, unreadable };
FileAt file_at(const std::filesystem::path& path);

// Up to `size` leading bytes of the regular file at `path`, read without
// following a link; nothing when it cannot be read as one.
std::optional<std::string> leading_bytes(const std::filesystem::path& path, std::size_t size);

}  // namespace orvel::shell::detail
