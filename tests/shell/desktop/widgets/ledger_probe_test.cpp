// The drawing probe asked by its word: true only while ORVEL_UI_LEDGER_PROBE
// holds exactly that word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::ProbeGuard;

struct LedgerProbeCase {
  const char* variable;  // null: unset
  const char* word;
  bool asked;
};

TEST(LedgerProbe, TrueOnlyForTheExactWordTheVariableHolds) {
  const std::vector<LedgerProbeCase> table{
      {nullptr, "ring", false},         {"", "ring", false},
      {"ring", "ring", true},           {"ring", "rin", false},
      {"ring", "ring ", false},         {"ring", "cut", false},
      {"Ring", "ring", false},          {"kept-old-id", "kept-old-id", true},
      {"kept-old-id", "kept", false},   {"header-reordered", "header-reordered", true},
      {"no-such-probe", "no-such-probe", false},
  };
  for (const LedgerProbeCase& c : table) {
    const ProbeGuard probe(c.variable);
    EXPECT_EQ(detail::ledger_probe(c.word), c.asked)
        << (c.variable != nullptr ? c.variable : "(unset)") << " asked for " << c.word;
  }
}

// Inside a frame the word is the one read as the frame began, as every
// other probe of the drawing is.
TEST(LedgerProbe, AFrameAnswersWithTheWordItBeganWith) {
  testing::WidgetsHarness ui;
  bool asked = false;
  {
    const ProbeGuard probe("strip");
    ui.frame([&] {
      ::unsetenv("ORVEL_UI_LEDGER_PROBE");
      asked = detail::ledger_probe("strip");
    });
  }
  EXPECT_TRUE(asked);
  ui.frame([&] { asked = detail::ledger_probe("strip"); });
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace orvel::shell::desktop
