// orvel_desktop: answers --help, --stamp and --list-terms at once, refuses
// a malformed command line with 64, and otherwise runs the desktop.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "options.hpp"
#include "shell/semantics/semantics.hpp"

namespace {

// The newline is added to a copy so that text and line end go out in one write; a string_view need
// not end in a null, so the length is passed.
void print_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using orvel::desktop_app::Immediate;
  std::vector<std::string_view> arguments;
  // With argc 0 the subtraction would give -1, which turns into a huge size and makes reserve
  // throw.
  arguments.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  const orvel::desktop_app::CommandLine line = orvel::desktop_app::read_command_line(arguments);
  // The error is looked at before the immediate request. "--frames x --help" ends here with 64,
  // while "--help --frames x" prints the usage, because reading stopped at --help.
  if (!line.error.empty()) {
    const std::string error = line.error + "\n";
    std::fwrite(error.data(), 1, error.size(), stderr);
    return 64;
  }
  switch (line.immediate) {
    case Immediate::help:
      print_line(orvel::desktop_app::usage_text);
      return 0;
    case Immediate::stamp:
      print_line(orvel::shell::desktop::build_stamp());
      return 0;
    case Immediate::list_terms: {
      const std::string listing = orvel::shell::terms::list_terms();
      // Written as it comes: no newline is added here, unlike in print_line.
      std::fwrite(listing.data(), 1, listing.size(), stdout);
      std::fflush(stdout);
      return 0;
    }
    case Immediate::none:
      break;
  }
  return orvel::shell::desktop::run(line.options);
}
