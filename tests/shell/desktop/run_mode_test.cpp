// Which runs count as a user at the window: only those read and write the
// preferences and run the studio's computations on background workers.
#include <gtest/gtest.h>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/detail/hub_palette_actions.hpp"
#include "shell/desktop/detail/run_mode.hpp"
#include "shell/desktop/detail/starter_project.hpp"
#include "shell/desktop/frame/dialog_ask.hpp"
#include "shell/desktop/frame/panel_memory.hpp"

namespace orvel::shell::desktop {
namespace {

TEST(RunMode, OnlyARunWithoutSmokeOrScriptIsInteractive) {
  struct Case {
    bool smoke;
    const char* script;
    bool interactive;
  };
  const Case cases[] = {
      {false, "", true},
      {true, "", false},
      {false, "tests/ui/starter.json", false},
      {true, "tests/ui/starter.json", false},
  };
  for (const Case& one : cases) {
    Options options;
    options.smoke = one.smoke;
    options.ui_script = one.script;
    EXPECT_EQ(detail::interactive_run(options), one.interactive) << one.smoke << " " << one.script;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop
