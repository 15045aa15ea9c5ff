// A refused file operation in words: which of its diagnostics stopped it,
// and the sentence the Diagnostics pane keeps about it (the file, the line,
// the reason), so a refusal on screen always has its details somewhere.

#include "base/base.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell::terms {

const base::Diagnostic* first_error(std::span<const base::Diagnostic> diagnostics) noexcept {
  for (const base::Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.severity == base::Severity::error) return &diagnostic;
  }
  return diagnostics.empty() ? nullptr : &diagnostics.front();
}

std::string file_refusal_detail(std::string_view file, const base::Diagnostic& diagnostic) {
  std::string out(file.empty() ? std::string_view("The file") : file);
  if (diagnostic.source_line > 0) out += ", line " + base::decimal(diagnostic.source_line);
  // The subject names the part of the file concerned (a member, a tier, a
  // field); a subject that only repeats the file is left out.
  if (!diagnostic.subject.empty() && diagnostic.subject != file) out += " (" + diagnostic.subject + ")";
  std::string words = refusal(diagnostic);
  if (!words.ends_with('.')) words += '.';
  return out + ": " + words;
}

}  // namespace orvel::shell::terms
