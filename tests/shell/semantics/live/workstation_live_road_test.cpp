// The live facet panel and its commands together: acts on the panel's nodes
// reach the commands they are bound to, and what the commands leave behind
// (focus, notices, the folded meet list, what Cut would do) shows in the
// panel the user reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "live_design_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::find_node;
using testing::Workstation;

// Leaves a new crown tier at 35 degrees, moved by a jump. The tier counts as changed, which the
// escape test needs to get its warning.
void liveroad_open(Workstation& w) {
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setAngle", "35"}, {"liveFacet.jump", ""}});
}

// The pointer leads into the panel passed in, so callers keep that panel in a local variable for
// as long as they read the node.
const Node* liveroad_child(const Node& panel, std::string_view id) { return find_node(panel, id); }

TEST(LiveRoad, ThreeHandLocksTakeTheFocusToTheThirdUnlock) {
  Workstation w(testing::project_with({testing::live_design()}));
  liveroad_open(w);
  // Starts the count from no locks, whatever the jump left on the mast, so that three rounds give
  // exactly three hand locks.
  testing::live_run(w, {{"liveFacet.clearLocks", ""}});
  // An empty value for lockMeet takes the current meet instead of a numbered one. Each round opens
  // picking first, and the new lock leaves other meets to be offered in the next round.
  for (int held = 0; held < 3; ++held) testing::live_run(w, {{"liveFacet.pick", ""}, {"liveFacet.lockMeet", ""}});
  ASSERT_EQ(authoring::hand_locks(w.model.live_facet()->mast()), 3u);
  const auto shot = testing::expect_sound_tree(w.model);
  EXPECT_EQ(shot->focus, "live-facet.unlock.3");
  EXPECT_NE(find_node(shot->root, "live-facet.unlock.3"), nullptr);
}

TEST(LiveRoad, StepsAndTypedIndexesGoThroughTheNodesInTheUsersLocale) {
  Workstation w(testing::project_with({testing::live_design()}));
  w.model.set_numeric_locale(NumericLocale::de_de);
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setAngle", "35"}});
  const double before = w.model.live_facet()->mast().angle;
  ASSERT_TRUE(w.model.dispatch_action({0, "live-facet.angle", ActionKind::increment, ""}));
  // The mast keeps its angle in radians and one step is 0.1 degree, which is about 0.0017453. The
  // tight tolerance would show a step taken from the rounded text of the field instead of the
  // stored angle.
  EXPECT_NEAR(w.model.live_facet()->mast().angle - before, 0.1 * 0.017453292519943295, 1e-12);

  // "3; 27" is a list in German numbers: the index field hands it on as
  // indexes, not as one index.
  ASSERT_TRUE(w.model.dispatch_action({0, "live-facet.index", ActionKind::set_value, "3; 27"}));
  const std::vector<std::uint32_t> indexes = w.model.live_facet()->mast().indexes;
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{3, 27}));
}

TEST(LiveRoad, TypedIndexesInEnglishAlsoBecomeAList) {
  Workstation w(testing::project_with({testing::live_design()}));
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setAngle", "35"}});
  // English numbers use the comma between list entries, while in German it is the decimal sign.
  // The same two indexes must come out under either locale.
  ASSERT_TRUE(w.model.dispatch_action({0, "live-facet.index", ActionKind::set_value, "3, 27"}));
  EXPECT_EQ(w.model.live_facet()->mast().indexes, (std::vector<std::uint32_t>{3, 27}));
}

TEST(LiveRoad, EscapeOnAChangedTierWarnsInThePanelFirst) {
  Workstation w(testing::project_with({testing::live_design()}));
  liveroad_open(w);
  testing::live_run(w, {{"liveFacet.escape", ""}});
  ASSERT_NE(w.model.live_facet(), nullptr) << "one escape must not drop a changed tier";
  const Node panel = w.model.live_facet_node();
  const Node* notice = liveroad_child(panel, "live-facet.notice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->warning);
  // The second escape in a row, with nothing done in between, drops the tier that the first one
  // only warned about.
  testing::live_run(w, {{"liveFacet.escape", ""}});
  EXPECT_EQ(w.model.live_facet(), nullptr);
}

TEST(LiveRoad, TheMeetListUnfoldsAndFoldsThroughItsButton) {
  Workstation w(testing::project_with({testing::live_design()}));
  liveroad_open(w);
  const std::size_t targets = w.model.live_facet()->live()->assessment.touched.size();
  if (targets < 4) GTEST_SKIP() << "the jump landed on fewer than four meets";
  // Builds the panel anew on every call, so the name reflects the latest command. It returns a
  // string because the panel and its nodes end with the call, and an empty string when there is no
  // button.
  const auto all_button = [&] {
    const Node panel = w.model.live_facet_node();
    const Node* button = liveroad_child(panel, "live-facet.targets.all");
    return button == nullptr ? std::string() : button->name;
  };
  EXPECT_EQ(all_button(), "Show all " + std::to_string(targets) + " meets");
  ASSERT_TRUE(w.model.dispatch_action({0, "live-facet.targets.all", ActionKind::invoke, ""}));
  EXPECT_EQ(all_button(), "Show three meets");
}

TEST(LiveRoad, ADeeperGirdleSaysItCutsTheOldOneAwayAndNeedsTwoCuts) {
  Workstation w(testing::project_with({testing::live_design()}));
  testing::live_run(w, {{"liveFacet.new", "girdle"}, {"liveFacet.setFold", "16"}, {"liveFacet.setDepth", "0.97"}});
  const Node panel = w.model.live_facet_node();
  const Node* away = liveroad_child(panel, "live-facet.cut-away");
  ASSERT_NE(away, nullptr);
  EXPECT_TRUE(away->warning);
  EXPECT_NE(away->value.find("Girdle"), std::string::npos) << away->value;

  // The revision shows whether the design was really changed. The first Cut must leave it alone
  // and keep the session open. The second must raise it by exactly one and close the session.
  const std::uint64_t revision = w.application.revision();
  ASSERT_TRUE(w.model.dispatch_action({0, "live-facet.commit", ActionKind::invoke, ""}));
  EXPECT_EQ(w.application.revision(), revision) << "the first Cut only arms";
  ASSERT_NE(w.model.live_facet(), nullptr);
  ASSERT_TRUE(w.model.dispatch_action({0, "live-facet.commit", ActionKind::invoke, ""}));
  EXPECT_EQ(w.application.revision(), revision + 1);
  EXPECT_EQ(w.model.live_facet(), nullptr);
}

}  // namespace
}  // namespace orvel::shell
