// The application's diagnostic builder.
#include "application/detail/diagnostics.hpp"

#include <utility>

namespace orvel::application::detail {

// The message key is the code behind a fixed prefix, so `unknown_command` becomes
// `application.unknown_command`.
base::Diagnostic error(base::Code code, std::string subject) {
  base::Diagnostic diagnostic{code};
  diagnostic.severity = base::Severity::error;
  diagnostic.message_key = "application." + code;
  diagnostic.subject = std::move(subject);
  diagnostic.component_version = std::string(component_version);
  diagnostic.source_line = 0;
  return diagnostic;
}

// `u8string` yields `char8_t` text, which does not convert to `std::string`, so its bytes are
// copied unchanged by pointer and length.
std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace orvel::application::detail
