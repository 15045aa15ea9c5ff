// The autosave found beside the project at start, as the window shows it
// over a real application: the notice above the panels with its button, the
// File menu's item while a recovery is offered, and both gone once the
// recovery is taken, the work is saved or another Work replaces it.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "project/project.hpp"
#include "shell/semantics/sections/panel_steps.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "support/damaged_autosave.hpp"
#include "support/temporary_folder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// A project file beside an autosave: the starter saved with its first tier
// at 0.7 rad, the autosave holding the newer 0.9 rad, and the Work open at
// the saved 0.7.
struct RecoveryStart {
  // Declared first because the initializer of file calls folder.path() and members are built in
  // declaration order; for the same reason it is destroyed last, after the Workstation.
  test_support::TemporaryFolder folder{"korvand-recovery-notice"};
  Workstation work;
  std::filesystem::path file = folder.path() / "plan.korvand";
  static constexpr double saved_angle = 0.7;
  static constexpr double newer_angle = 0.9;

  // Edits the first tier only, the same one angle() reads. A failed ASSERT here leaves just this
  // function, so the caller carries on with the test marked as failed.
  void set_angle(double angle) {
    const domain::Tier& tier = work.application.current_design()->tiers.front();
    ASSERT_TRUE(work.application.set_tier_angle(tier.id, angle, std::nullopt, true));
  }
  // The order makes the offer: 0.7 is saved to the project file, 0.9 goes into the autosave only,
  // and then the open work returns to 0.7 to match the saved file. The model gets the path last,
  // when both files are in place.
  void offer() {
    set_angle(saved_angle);
    ASSERT_TRUE(work.application.save(file, {}));
    set_angle(newer_angle);
    ASSERT_TRUE(work.application.autosave(file, {}));
    set_angle(saved_angle);
    work.model.set_project_path(file);
  }
  // Saves a good project file and puts an unreadable autosave beside it. The wrapper around the
  // helper is needed because a fatal failure inside it would otherwise end only the helper, and
  // the path would be set without the damaged file.
  void damage() {
    set_angle(saved_angle);
    ASSERT_TRUE(work.application.save(file, {}));
    ASSERT_NO_FATAL_FAILURE(test_support::write_damaged_autosave(file));
    work.model.set_project_path(file);
  }
  double angle() const { return work.application.current_design()->tiers.front().generator.mast_angle_radians; }

  // Each call takes a new snapshot, so call it again after a command. The node pointers found in a
  // snapshot are used only while its shared pointer is held.
  std::shared_ptr<const TreeSnapshot> tree() { return testing::expect_sound_tree(work.model); }
  // Null when the tree has no notice, which is how the tests see that an offer has ended.
  const Node* notice(const TreeSnapshot& snapshot) const { return testing::find_node(snapshot.root, ids::recovery_notice); }
  // The ids of the File menu's items, in order.
  std::vector<std::string> file_menu(const TreeSnapshot& snapshot) const {
    std::vector<std::string> items;
    // A tree without a File menu gives an empty list, the same as a menu without items.
    if (const Node* menu = testing::find_node(snapshot.root, "menu.file")) {
      for (const Node& item : menu->children) items.push_back(item.id);
    }
    return items;
  }
  // The diagnostics are a second place where an offer shows, apart from the tree, so the tests
  // check that it leaves both.
  bool offers_in_diagnostics() const {
    const std::vector<ShellDiagnostic>& rows = work.model.diagnostics();
    return std::any_of(rows.begin(), rows.end(),
                       [](const ShellDiagnostic& row) { return row.code == "recovery.available"; });
  }
};

bool offers(const Node& node, ActionKind kind) {
  return std::find(node.actions.begin(), node.actions.end(), kind) != node.actions.end();
}

TEST(RecoveryNotice, AnOfferIsANoticeAboveThePanelsAndAnItemOfTheFileMenu) {
  RecoveryStart start;
  start.offer();
  const std::shared_ptr<const TreeSnapshot> snapshot = start.tree();
  ASSERT_NE(snapshot, nullptr);

  // The notice stands first in the Inspector, where a person reads the
  // outcome of what they do, and its button is one of the pane's stops.
  const Node* inspector = testing::find_node(snapshot->root, ids::inspector);
  ASSERT_NE(inspector, nullptr);
  ASSERT_FALSE(inspector->children.empty());
  EXPECT_EQ(inspector->children.front().id, ids::recovery_notice);
  // The stops are computed from the Inspector node itself, so finding the button here shows that
  // the keyboard can reach it and not merely that it is drawn.
  const std::vector<std::string> stops = PanelSteps::inspector_stops(*inspector);
  EXPECT_NE(std::find(stops.begin(), stops.end(), std::string(ids::recovery_notice_accept)), stops.end());
  const Node* notice = start.notice(*snapshot);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->name, "Recovery available");
  EXPECT_EQ(notice->description,
            "The autosave “plan.korvand.autosave” holds newer work than “plan.korvand”. Accept recovery opens that "
            "work and saves it over “plan.korvand”; saving the work open now keeps it instead.");
  ASSERT_EQ(notice->children.size(), 1u);
  const Node& accept = notice->children.front();
  EXPECT_EQ(accept.id, ids::recovery_notice_accept);
  EXPECT_EQ(accept.name, "Accept recovery");
  EXPECT_TRUE(offers(accept, ActionKind::invoke));
  ASSERT_FALSE(accept.bindings.empty());
  EXPECT_EQ(accept.bindings.front().command, "recovery.accept");

  // The File menu holds the recovery right after Save, ready to run.
  const std::vector<std::string> items = start.file_menu(*snapshot);
  const auto save = std::find(items.begin(), items.end(), "command.project.save");
  ASSERT_NE(save, items.end());
  // Guards the read of the next item, since Save could be the last one in the menu.
  ASSERT_NE(save + 1, items.end());
  EXPECT_EQ(*(save + 1), "command.recovery.accept");
  const Node* item = testing::find_node(snapshot->root, "command.recovery.accept");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->name, "Accept recovery");
  EXPECT_TRUE(offers(*item, ActionKind::invoke));

  // The keyboard walks onto it as onto any item of the menu.
  ASSERT_TRUE(start.work.model.dispatch("menu.open", "command.project.save"));
  ASSERT_TRUE(start.work.model.dispatch("menu.move", "down"));
  EXPECT_EQ(start.work.model.focus().focused(), "command.recovery.accept");
  EXPECT_EQ(start.work.model.menu_keys_open(), std::vector<std::string>{"menu.file"});
}

TEST(RecoveryNotice, TakingTheRecoveryEndsTheOfferWhereverItWasTaken) {
  struct Case {
    const char* how;
    bool by_keys;
    // The notice's button and the menu item are separate nodes; the tests expect the same outcome
    // from both.
    const char* node;
  };
  const Case cases[] = {
      {"the notice's button", false, "notice.recovery.accept"},
      {"the File menu's item", false, "command.recovery.accept"},
      {"the keyboard in the File menu", true, "command.recovery.accept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Taking a recovery uses up its autosave, so every case starts from a new folder and a new
    // Workstation.
    RecoveryStart start;
    start.offer();
    std::shared_ptr<const TreeSnapshot> snapshot = start.tree();
    ASSERT_NE(snapshot, nullptr);
    if (c.by_keys) {
      // The menu opens directly on the recovery item, and choosing with an empty value takes the
      // item the keys are on.
      ASSERT_TRUE(start.work.model.dispatch("menu.open", c.node));
      ASSERT_TRUE(start.work.model.dispatch("menu.choose", ""));
    } else {
      // The action names the generation of the snapshot its node was found in, so it must be built
      // from the tree just read.
      ASSERT_TRUE(start.work.model.dispatch_action({snapshot->generation, c.node, ActionKind::invoke, ""}));
    }
    // The work has moved from 0.7 to the autosave's 0.9, and the autosave is gone from the disk,
    // so it cannot be offered again.
    EXPECT_DOUBLE_EQ(start.angle(), RecoveryStart::newer_angle);
    EXPECT_FALSE(std::filesystem::exists(project::autosave_path(start.file)));

    // The earlier snapshot still describes the offer; only a new one can show that it has ended.
    snapshot = start.tree();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(start.notice(*snapshot), nullptr);
    const std::vector<std::string> items = start.file_menu(*snapshot);
    EXPECT_EQ(std::count(items.begin(), items.end(), "command.recovery.accept"), 0);
    EXPECT_FALSE(start.offers_in_diagnostics());
    // Accepting also saves the recovered work over the project file, so no unsaved change is left
    // to report.
    EXPECT_EQ(testing::find_node(snapshot->root, ids::window_project)->description, "Every change is saved.");
  }
}

TEST(RecoveryNotice, SavingOrReplacingTheWorkEndsTheOfferAndKeepsTheOpenWork) {
  struct Case {
    const char* command;
    // Save needs the project file's path as its value, while a new project is dispatched with an
    // empty one; the flag also picks the case whose angle is checked.
    bool to_the_file;
  };
  const Case cases[] = {{"project.save", true}, {"project.new", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    RecoveryStart start;
    start.offer();
    // Building the tree while the offer stands makes the next one a real change from offered to
    // ended.
    ASSERT_NE(start.tree(), nullptr);
    ASSERT_TRUE(start.work.model.dispatch(c.command, c.to_the_file ? start.file.string() : std::string()));
    const std::shared_ptr<const TreeSnapshot> snapshot = start.tree();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(start.notice(*snapshot), nullptr);
    const std::vector<std::string> items = start.file_menu(*snapshot);
    EXPECT_EQ(std::count(items.begin(), items.end(), "command.recovery.accept"), 0);
    EXPECT_FALSE(start.offers_in_diagnostics());
    // Checked only after the save: the open work must still hold 0.7, not the autosave's 0.9. A
    // new project replaces that work, so its angle says nothing here.
    if (c.to_the_file) EXPECT_DOUBLE_EQ(start.angle(), RecoveryStart::saved_angle);
    // The autosave is not the window's to remove: only a recovery takes it.
    EXPECT_TRUE(std::filesystem::exists(project::autosave_path(start.file)));
  }
}

TEST(RecoveryNotice, ADamagedAutosaveIsNamedAndOffersNothing) {
  RecoveryStart start;
  start.damage();
  std::shared_ptr<const TreeSnapshot> snapshot = start.tree();
  ASSERT_NE(snapshot, nullptr);
  const Node* notice = start.notice(*snapshot);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->name, "Damaged autosave");
  EXPECT_EQ(notice->value, "damaged");
  // The text includes the autosave's full path, which depends on the temporary folder, so the
  // expected string is put together at run time.
  EXPECT_EQ(notice->description, "The autosave of “plan.korvand” cannot be read, so nothing can be recovered from it: " +
                                     project::autosave_path(start.file).string() +
                                     ". “plan.korvand” is open as it was last saved.");
  // No children means no accept button: the notice only informs.
  EXPECT_TRUE(notice->children.empty());
  const std::vector<std::string> items = start.file_menu(*snapshot);
  EXPECT_EQ(std::count(items.begin(), items.end(), "command.recovery.accept"), 0);
  // The row is expected last in the list, both here and after the save below.
  EXPECT_EQ(start.work.model.diagnostics().back().code, "recovery.corrupt");

  // Saving settles it; the file is still damaged, and its row says so.
  ASSERT_TRUE(start.work.model.dispatch("project.save", start.file.string()));
  snapshot = start.tree();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(start.notice(*snapshot), nullptr);
  EXPECT_EQ(start.work.model.diagnostics().back().code, "recovery.corrupt");
}

// The counterpart to the tests above: a saved project with its path set but no autosave, showing
// that the path alone brings up neither the notice nor the menu item.
TEST(RecoveryNotice, NothingBesideTheProjectShowsNothing) {
  RecoveryStart start;
  start.set_angle(RecoveryStart::saved_angle);
  ASSERT_TRUE(start.work.application.save(start.file, {}));
  start.work.model.set_project_path(start.file);
  const std::shared_ptr<const TreeSnapshot> snapshot = start.tree();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(start.notice(*snapshot), nullptr);
  const std::vector<std::string> items = start.file_menu(*snapshot);
  EXPECT_EQ(std::count(items.begin(), items.end(), "command.recovery.accept"), 0);
}

}  // namespace
}  // namespace orvel::shell
