#pragma once

// Whether a command can run now, the host's ports some commands need, and
// the shell's own diagnostics: the words a disabled menu item, a refusal and
// the diagnostics panel share.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "base/base.hpp"
#include "report/report.hpp"

namespace orvel::shell {

// Whether a command can run now, and why not: the same words on a disabled
// menu item, in a refusal and in the journal.
struct CommandAvailability {
  bool available = true;
  std::string reason;               // empty when available
  std::optional<base::Code> code;   // none when available
};

// Hands written files and folders to the operating system, and where
// printable files are written.
struct HostPorts {
  std::shared_ptr<report::OpenExternalPort> open_external;
  std::filesystem::path print_directory;
};

// A diagnostic of the shell itself, shown in the diagnostics panel.
struct ShellDiagnostic {
  base::Code code;
  std::string severity;  // "note", "warning" or "error"
  std::string message;   // the sentence, or a taken-over diagnostic's message key
  std::string action;    // a command that acts on it, or empty
};

namespace detail {

void append_application_diagnostics(const application::Application& application,
                                    std::vector<ShellDiagnostic>& out);

}  // namespace detail

}  // namespace orvel::shell
