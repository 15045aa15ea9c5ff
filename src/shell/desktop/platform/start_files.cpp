// The words for a file named on the command line that start-up could not
// read: the message box and the "dialog_words" line say which file, why,
// and what happens next.
#include <string>

#include "shell/desktop/platform/start_files.hpp"

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {
namespace {

std::string because(std::string_view reason) {
  std::string why = terms::sentence(std::string(reason.empty() ? std::string_view("it could not be read") : reason));
  if (!why.ends_with('.')) why += '.';
  return why;
}

std::string quoted(const std::filesystem::path& file) {
  const std::u8string text = file.u8string();
  return "\"" + std::string(reinterpret_cast<const char*>(text.data()), text.size()) + "\"";
}

}  // namespace

std::string unopened_project_words(const std::filesystem::path& file, std::string_view reason) {
  return "Korvand could not open the project " + quoted(file) + ".\n\n" + because(reason) +
         "\n\nStart Korvand without this project, or choose another file.";
}

std::string unimported_design_words(const std::filesystem::path& file, std::string_view reason,
                                    bool keeps_starter) {
  std::string text = "Korvand could not import the design " + quoted(file) + ".\n\n" + because(reason);
  if (keeps_starter) text += "\n\nKorvand starts with its starter project instead.";
  return text;
}

}  // namespace orvel::shell::desktop::detail
