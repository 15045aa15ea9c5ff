#pragma once

// What the user is told when a file asked for on the command line cannot be
// read.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvel::shell::desktop::detail {

// The file, the reason in words, and what Korvand does instead (it ends
// without a project; it goes on with the starter Work when `keeps_starter`).
std::string unopened_project_words(const std::filesystem::path& file, std::string_view reason);
std::string unimported_design_words(const std::filesystem::path& file, std::string_view reason,
                                    bool keeps_starter);

}  // namespace orvel::shell::desktop::detail
