// What kind of run this is decides what it may touch beyond its own output.
#include "shell/desktop/desktop.hpp"
#include "shell/desktop/platform/run_mode.hpp"

namespace orvel::shell::desktop::detail {

bool interactive_run(const Options& options) { return !options.smoke && options.ui_script.empty(); }

}  // namespace orvel::shell::desktop::detail
