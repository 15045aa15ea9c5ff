// The run: from the parsed options to the exit code. Start-up builds the
// Work and the workstation model, then opens the window with the UI and the
// GPU presenter, or the software presenter when there is none; each frame
// feeds the input to the workstation, draws it and presents it until the
// run kind says stop (falling back to the software presenter for good when
// the GPU device is lost beyond recovery); the finish takes the last
// snapshot and settles the code.
#include <memory>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/run_state.hpp"

namespace orvel::shell::desktop {

int run(const Options& given) {
  const std::unique_ptr<detail::RunState> state = detail::start_run(given);
  while (state->running) detail::run_frame(*state);
  return detail::finish_run(*state);
}

}  // namespace orvel::shell::desktop
