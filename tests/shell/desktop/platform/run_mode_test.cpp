// Which runs count as a user at the window: only those read and write the
// preferences and run the studio's computations on background workers.
#include <gtest/gtest.h>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"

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

// A run that ends when its design import fails starts without the starter
// design; one at a desk keeps it, so a failed import leaves it to go on with.
TEST(RunMode, OnlyARunEndingOnAFailedImportStartsWithoutTheStarterDesign) {
  struct Case {
    bool smoke;
    const char* script;
    const char* design;
    bool starter_design;
  };
  const Case cases[] = {
      {false, "", "", true},
      {false, "", "oval.asc", true},
      {true, "", "oval.asc", false},
      {false, "tests/ui/starter.json", "oval.asc", false},
      {true, "", "", true},
  };
  for (const Case& one : cases) {
    Options options;
    options.smoke = one.smoke;
    options.ui_script = one.script;
    options.import_design = one.design;
    const project::Project work = detail::first_work(options);
    EXPECT_EQ(work.designs.size(), one.starter_design ? 1u : 0u) << one.smoke << " " << one.script << " " << one.design;
    EXPECT_EQ(work.title, "Plan Workspace");
  }
}

}  // namespace
}  // namespace orvel::shell::desktop
