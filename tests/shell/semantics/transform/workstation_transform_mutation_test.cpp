// Typed and scripted values reach the transform commands as outside text:
// damaged values must never crash, change the Work or leave a session half
// changed.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/mutation.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Feeds damaged copies of typed values to the commands of seven transform sessions, a fresh
// Workstation for each. Every mutation goes to the next verb in the row through dispatch, which
// may take or refuse it. Either way the session must stay open with its kind, and the Work's
// revision must stand still; a refused value must also leave the settings equal to a copy taken
// before the call.
struct XmutKind {
  const char* starter;
  std::vector<const char*> verbs;
};

TEST(TransformCommandMutation, DamagedValuesNeverCrashChangeTheWorkOrHalfChangeASession) {
  // The list is shared by all kinds, so a value written for one verb also reaches verbs that
  // expect something else.
  const std::vector<std::string> fixtures{
      "1.5", "80", "-3.25", "1,0.5,0", "1;0,5;0", "0.5", "Crown mains, Pavilion mains", "material",
      "1.76", "zero", "quarter", "on", "mirror", "axis", "positive", testing::starter_tier("tier-3").to_string(), "Reference Cut, copy 2"};
  const XmutKind kinds[] = {
      {"transform.stretch", {"setRatio", "setLine", "setPolicy", "useGear", "setCopyName"}},
      {"transform.gear", {"setGear", "setPolicy"}},
      {"transform.rotate", {"setNotches", "setHalf", "keepOutline"}},
      {"transform.center", {"centerX", "setCenterOn", "setPoint", "centerOnMeet", "nextMeet"}},
      {"transform.reflect", {"setMirror", "setImage", "keepHalf"}},
      {"transform.tangentRatio",
       {"setReason", "setTargetRi", "setCrownReference", "setCrownAngle", "setPavilionAngle", "useIndexRatio"}},
      {"transform.roundAngles", {"setStep", "setHalf", "setRoundTiers"}},
  };
  std::uint64_t seed = 7401;
  for (const XmutKind& kind : kinds) {
    SCOPED_TRACE(kind.starter);
    Workstation w;
    ASSERT_TRUE(w.model.dispatch(kind.starter, ""));
    const std::uint64_t revision = w.application.revision();
    const TransformKind opened = w.model.transform_session()->kind();
    std::size_t turn = 0;
    std::size_t taken = 0;
    const std::size_t runs = test_support::mutation_runs(300);
    const std::size_t seen = test_support::run_mutations(fixtures, ++seed, runs, [&](std::string_view typed) {
      // The verbs take turns: with three verbs, runs 0, 1, 2, 3 use verbs 0, 1, 2, 0.
      const std::string verb = kind.verbs[turn++ % kind.verbs.size()];
      const TransformSession* open = w.model.transform_session();
      ASSERT_NE(open, nullptr);
      const TransformSettings before = open->settings();
      const base::Expected<void> result = w.model.dispatch("transform." + verb, std::string(typed));
      // Fetched again because the dispatch could have closed or replaced the session behind the
      // old pointer.
      open = w.model.transform_session();
      ASSERT_NE(open, nullptr) << verb << " closed the session on " << typed;
      EXPECT_EQ(open->kind(), opened);
      if (result) ++taken;
      if (!result) EXPECT_EQ(open->settings(), before) << verb << " failed but changed settings on " << typed;
      EXPECT_EQ(w.application.revision(), revision) << verb << " changed the Work on " << typed;
      // turn has already moved on, so 300 runs check the tree seven times, at 40, 80 and so on to
      // 280.
      if (turn % 40 == 0) testing::expect_sound_tree(w.model);
    });
    EXPECT_EQ(seen, runs);
    EXPECT_GT(taken, 0u) << "no damaged value was ever read, so nothing was staged";
  }
}

}  // namespace
}  // namespace orvel::shell
