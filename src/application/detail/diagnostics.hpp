#pragma once

// The application's one way of making a refusal.

#include <filesystem>
#include <string>

#include "base/diagnostic.hpp"

namespace orvel::application::detail {

inline constexpr std::string_view component_version = "orvel-application-v1";

// Severity error, message key "application." and the code, this subject,
// nothing else.
base::Diagnostic error(base::Code code, std::string subject);

// The path's native text as UTF-8 bytes, for subjects that name files.
std::string path_utf8(const std::filesystem::path& path);

}  // namespace orvel::application::detail
