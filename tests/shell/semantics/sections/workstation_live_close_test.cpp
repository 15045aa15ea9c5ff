// Closing the window with a tier on the mast: the question, its buttons and
// the window commands that answer it.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_bytes.hpp"
#include "live_design_fixture.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// The question as this frame's tree shows it, or none.
std::optional<Node> liveclose_question(WorkstationModel& model) {
  const std::shared_ptr<const TreeSnapshot> snapshot = testing::expect_sound_tree(model);
  if (snapshot == nullptr) return std::nullopt;
  const Node* question = testing::find_node(snapshot->root, "modal.close");
  if (question == nullptr) return std::nullopt;
  return *question;
}

const Node* liveclose_child(const Node& question, std::string_view id) {
  for (const Node& child : question.children) {
    if (child.id == id) return &child;
  }
  return nullptr;
}

bool liveclose_enabled(const Node& node) {
  return std::find(node.states.begin(), node.states.end(), State::enabled) != node.states.end();
}

// The shared design with a new girdle set inside the old one, whose Cut
// would cut the old girdle away.
void liveclose_girdle_inside(Workstation& w) {
  testing::live_run(w, {{"liveFacet.new", "girdle"}, {"liveFacet.setFold", "16"}, {"liveFacet.setDepth", "0.97"}});
}

TEST(LiveClose, WithoutATierTheWindowClosesAtOnce) {
  Workstation plain;
  testing::live_run(plain, {{"window.close", ""}});
  EXPECT_TRUE(plain.model.close_ready());

  // A staged transform goes with the window, without a question.
  Workstation staged;
  staged.model.open_session(testing::begun(staged.application, TransformKind::rotate, 0));
  testing::live_run(staged, {{"window.close", ""}});
  EXPECT_TRUE(staged.model.close_ready());
  EXPECT_EQ(liveclose_question(staged.model), std::nullopt);
}

TEST(LiveClose, TheQuestionIsRaisedOnceAndKeepEditingLeavesAllAsItWas) {
  Workstation w(testing::project_with({testing::live_design()}));
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setName", "Stars"}});
  const authoring::Mast mast = w.model.live_facet()->mast();
  testing::live_run(w, {{"window.close", ""}, {"window.close", ""}});
  EXPECT_FALSE(w.model.close_ready());
  EXPECT_EQ(w.model.focus().domain(), FocusDomain::modal);
  EXPECT_EQ(w.model.focus().focused(), "modal.close.keep");

  const std::optional<Node> question = liveclose_question(w.model);
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->name, "A tier is on the mast");
  EXPECT_EQ(question->description, "Stars is not cut yet. Closing the window now would lose it.");
  std::vector<std::string> order;
  for (const Node& child : question->children) order.push_back(child.id);
  EXPECT_EQ(order, (std::vector<std::string>{"modal.close.cut", "modal.close.discard", "modal.close.keep"}));
  const Node* discard = liveclose_child(*question, "modal.close.discard");
  ASSERT_NE(discard, nullptr);
  EXPECT_EQ(discard->name, "Discard it and close");
  ASSERT_EQ(discard->bindings.size(), 1u);
  EXPECT_EQ(discard->bindings.front().command, "window.discardAndClose");

  // One answer leaves the modal domain entered once.
  testing::live_run(w, {{"window.keepEditing", ""}});
  EXPECT_NE(w.model.focus().domain(), FocusDomain::modal);
  EXPECT_EQ(liveclose_question(w.model), std::nullopt);
  ASSERT_NE(w.model.live_facet(), nullptr);
  EXPECT_EQ(w.model.live_facet()->mast(), mast);
  EXPECT_FALSE(w.model.close_ready());
}

// Answering the question is the second press: a tier that cuts another
// away is cut at once, and the window closes.
TEST(LiveClose, CutAndCloseCutsATierAwayInOnePress) {
  Workstation w(testing::project_with({testing::live_design()}));
  liveclose_girdle_inside(w);
  testing::live_run(w, {{"window.close", ""}});
  const std::optional<Node> question = liveclose_question(w.model);
  ASSERT_TRUE(question.has_value());
  const Node* cut = liveclose_child(*question, "modal.close.cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->name, "Cut it, cutting away Girdle, and close");
  EXPECT_TRUE(liveclose_enabled(*cut));

  const std::uint64_t revision = w.application.revision();
  testing::live_run(w, {{"window.cutAndClose", ""}});
  EXPECT_EQ(w.application.revision(), revision + 1);
  EXPECT_EQ(w.model.live_facet(), nullptr);
  EXPECT_TRUE(w.model.close_ready());
  EXPECT_NE(w.model.focus().domain(), FocusDomain::modal);
}

TEST(LiveClose, AnUnchangedEditCannotBeCutAndTheQuestionStays) {
  Workstation w(testing::project_with({testing::live_design()}));
  ASSERT_TRUE(w.model.dispatch_live("liveFacet.edit", test_support::tier_id_for("crown").to_string()));
  testing::live_run(w, {{"window.close", ""}});
  const std::optional<Node> question = liveclose_question(w.model);
  ASSERT_TRUE(question.has_value());
  const Node* cut = liveclose_child(*question, "modal.close.cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->name, "Cut it and close");
  EXPECT_FALSE(liveclose_enabled(*cut));
  const std::string reason = w.model.commit_outcome().reason();
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(cut->description, "Cuts the tier as one undoable step, then closes. Unavailable: " + reason + ".");

  const std::uint64_t revision = w.application.revision();
  EXPECT_EQ(testing::live_code(w.model.window_command("window.cutAndClose")), "live_facet_no_changes");
  // Through dispatch the gate refuses it first.
  EXPECT_FALSE(w.model.dispatch("window.cutAndClose", ""));
  EXPECT_EQ(w.application.revision(), revision);
  EXPECT_NE(w.model.live_facet(), nullptr);
  EXPECT_FALSE(w.model.close_ready());
  EXPECT_TRUE(liveclose_question(w.model).has_value());
  EXPECT_EQ(w.model.focus().domain(), FocusDomain::modal);
}

TEST(LiveClose, DiscardAndCloseTurnsTheViewBackAndCloses) {
  Workstation w;
  ViewportState state;
  state.view = "Top";
  w.model.set_viewport_state(state);
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setAngle", "30"}, {"window.close", ""}});
  // The camera stands where the session turned it.
  const std::vector<ViewportRequest> opened = w.model.take_viewport_requests();
  ASSERT_FALSE(opened.empty());
  state.view = opened.back().argument;
  w.model.set_viewport_state(state);
  const std::uint64_t revision = w.application.revision();
  testing::live_run(w, {{"window.discardAndClose", ""}});
  EXPECT_EQ(w.model.live_facet(), nullptr);
  EXPECT_TRUE(w.model.close_ready());
  EXPECT_EQ(w.application.revision(), revision);
  const std::vector<ViewportRequest> requests = w.model.take_viewport_requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(), ViewportRequest{"view", "Top"}), requests.end());
}

// An unknown window id must not throw the tier away and close the window.
// With a tier on the mast the dispatcher's gate already stops it; the
// window commands refuse it themselves too, and so does dispatch without
// a session.
TEST(LiveClose, AnUnknownWindowCommandIsRefusedAndChangesNothing) {
  for (const char* id : {"window.foo", "window.discardandclose", "window."}) {
    SCOPED_TRACE(id);
    Workstation w;
    testing::live_run(w, {{"liveFacet.new", "crown"}, {"liveFacet.setAngle", "30"}, {"window.close", ""}});
    EXPECT_FALSE(w.model.dispatch(id, ""));
    const base::Expected<void> refused = w.model.window_command(id);
    ASSERT_EQ(testing::live_code(refused), "unknown_shell_command");
    EXPECT_EQ(refused.error().front().subject, id);
    EXPECT_NE(w.model.live_facet(), nullptr);
    EXPECT_FALSE(w.model.close_ready());
    EXPECT_TRUE(liveclose_question(w.model).has_value());

    Workstation plain;
    const base::Expected<void> alone = plain.model.dispatch(id, "");
    EXPECT_EQ(testing::live_code(alone), "unknown_shell_command");
    EXPECT_FALSE(plain.model.close_ready());
  }
}

TEST(LiveClose, ASessionEndingAnotherWayTakesTheQuestionAway) {
  Workstation w;
  testing::live_run(w, {{"liveFacet.new", "crown"}, {"window.close", ""}});
  ASSERT_TRUE(liveclose_question(w.model).has_value());
  w.model.end_live(false);
  EXPECT_EQ(liveclose_question(w.model), std::nullopt);
  EXPECT_NE(w.model.focus().domain(), FocusDomain::modal);
  EXPECT_FALSE(w.model.close_ready());
}

// The question as the text form shows it: with a Cut that would cut the
// girdle away, and on an unchanged edit whose Cut is refused.
std::string liveclose_text(Workstation& w) {
  const std::optional<Node> question = liveclose_question(w.model);
  if (!question) return "(no question)\n";
  TreeSnapshot alone;
  alone.root = *question;
  alone.focus = std::string(w.model.focus().focused());
  const base::Expected<std::shared_ptr<const TreeSnapshot>> frozen = freeze(std::move(alone));
  if (!frozen) return "(does not freeze)\n";
  return normalize(**frozen);
}

TEST(LiveClose, TheQuestionAsReviewed) {
  std::string out = "# a new girdle that cuts the old one away\n";
  {
    Workstation w(testing::project_with({testing::live_design()}));
    liveclose_girdle_inside(w);
    testing::live_run(w, {{"window.close", ""}});
    out += liveclose_text(w);
  }
  out += "# an unchanged edit of the crown\n";
  {
    Workstation w(testing::project_with({testing::live_design()}));
    ASSERT_TRUE(w.model.dispatch_live("liveFacet.edit", test_support::tier_id_for("crown").to_string()));
    testing::live_run(w, {{"window.close", ""}});
    out += liveclose_text(w);
  }
  const std::string path = std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/close_question.txt";
  EXPECT_EQ(out, testing::file_bytes(path));
}

}  // namespace
}  // namespace orvel::shell
