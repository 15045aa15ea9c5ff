// Two steps the live facet commands share: handing a mast to the session,
// and the direction toward the viewer that decides what lies behind the
// stone.

#include <gtest/gtest.h>

#include "live_tree_fixture.hpp"
#include "shell/semantics/live/live_commands.hpp"

namespace orvel::shell {
namespace {

using namespace live_tree_support;

// Any mast is handed over: one that cuts nothing is still the session's
// mast, and says so in its evaluation rather than as a refusal.
TEST(LiveSteps, ApplyingAMastAlwaysHandsItToTheSession) {
  Workstation w;
  ltree_open_new(w);
  const std::uint64_t before = ltree_live(w).evaluation();
  for (const double scale : {0.97, 50.0}) {
    authoring::Mast mast = ltree_live(w).mast();
    mast.depth *= scale;
    EXPECT_TRUE(LiveCommands{w.model}.apply_mast(mast)) << scale;
    EXPECT_EQ(ltree_live(w).mast(), mast) << scale;
  }
  EXPECT_GT(ltree_live(w).evaluation(), before);
  ASSERT_TRUE(ltree_live(w).live().has_value());
  EXPECT_FALSE(ltree_live(w).live()->assessment.cuts) << "far outside the stone the tier cuts nothing";
}

TEST(LiveSteps, TowardTheViewerFollowsTheReportedCamera) {
  struct Case {
    bool perspective;
    geometry::Vec3 point;
    geometry::Vec3 toward;
  };
  const geometry::Vec3 eye{1.0, 2.0, 10.0};
  const geometry::Vec3 target{1.0, 0.0, 0.0};
  const Case cases[] = {
      // In perspective each point looks toward the eye itself.
      {true, {0.0, 0.0, 0.0}, {1.0, 2.0, 10.0}},
      {true, {1.0, 2.0, 3.0}, {0.0, 0.0, 7.0}},
      // Otherwise every point looks along the view, wherever it is.
      {false, {0.0, 0.0, 0.0}, {0.0, 2.0, 10.0}},
      {false, {5.0, -4.0, 3.0}, {0.0, 2.0, 10.0}},
  };
  Workstation w;
  for (const Case& c : cases) {
    w.model.view_observed(eye, target, c.perspective);
    const geometry::Vec3 toward = w.model.toward_viewer(c.point);
    EXPECT_DOUBLE_EQ(toward.x, c.toward.x);
    EXPECT_DOUBLE_EQ(toward.y, c.toward.y);
    EXPECT_DOUBLE_EQ(toward.z, c.toward.z);
  }
}

}  // namespace
}  // namespace orvel::shell
