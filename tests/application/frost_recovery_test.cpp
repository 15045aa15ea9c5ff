// The design's frost intent as one undoable step, and recovery from the
// autosave: a fresh history whose revision still rises past every earlier
// one, so nothing keyed by a revision can mistake the recovered Work for
// another state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "application/detail/diagnostics.hpp"
#include "file_fixture.hpp"
#include "project/save.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application {
namespace {

using namespace testing;
namespace fs = std::filesystem;

bool every_entry_frosted(const Application& work, bool frosted) {
  for (const auto& entry : work.project().designs.front().cutting_sequence.entries) {
    if (entry.frosted != frosted) return false;
  }
  return true;
}

TEST(Frost, MarksTheWholeSequenceAsOneUndoableStep) {
  Application work = starter_work();
  impl(work).accepted_solid = geometry::Solid{};
  ASSERT_TRUE(work.set_design_frost(SetDesignFrost{true}));
  EXPECT_TRUE(every_entry_frosted(work, true));
  EXPECT_EQ(work.revision(), 8u);
  EXPECT_EQ(work.undo_label(), "design.setFrost");
  EXPECT_FALSE(work.accepted_geometry().has_value()) << "the accepted stone is dropped";

  // The same value again is still a step.
  ASSERT_TRUE(work.set_design_frost(SetDesignFrost{true}));
  EXPECT_EQ(work.revision(), 9u);
  ASSERT_TRUE(work.undo());
  ASSERT_TRUE(work.undo());
  EXPECT_TRUE(every_entry_frosted(work, false));
  EXPECT_TRUE(work.accepted_geometry().has_value());

  Application empty = work_of({});
  const auto refused = empty.set_design_frost(SetDesignFrost{true});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            base::Diagnostics{detail::error("command_disabled", "design.setFrost")});
  const auto handled = impl(empty).set_frost(SetDesignFrost{true});
  ASSERT_FALSE(handled.has_value());
  EXPECT_EQ(handled.error(), base::Diagnostics{detail::error("design_required", "")});
  EXPECT_EQ(empty.revision(), 7u);
}

TEST(Frost, ClearingTakesTheMarksOffEveryEntry) {
  Application work = starter_work();
  ASSERT_TRUE(work.dispatch({"design.setFrost", SetDesignFrost{true}}));
  ASSERT_TRUE(every_entry_frosted(work, true));
  ASSERT_TRUE(work.dispatch({"design.setFrost", SetDesignFrost{false}}));
  EXPECT_TRUE(every_entry_frosted(work, false));
  EXPECT_EQ(work.undo_label(), "design.setFrost");
}

TEST(Frost, AFailedAutosaveLeavesTheWorkAsItWas) {
  test_support::TemporaryFolder folder("application-frost");
  put_file(folder.path() / "file", "a file, not a folder");
  Application work = starter_work();
  impl(work).accepted_solid = geometry::Solid{};
  work.set_autosave_path(folder.path() / "file" / "work.korvand");
  const project::Project before = work.project();
  EXPECT_FALSE(work.set_design_frost(SetDesignFrost{true}));
  EXPECT_EQ(work.project(), before);
  EXPECT_EQ(work.revision(), 7u);
  EXPECT_TRUE(work.accepted_geometry().has_value());
  EXPECT_FALSE(work.can_undo());
}

// Sets the starter design's title; the plan carries it.
void retitle(Application& work, const std::string& title) {
  commit(work, [title](project::Project& project) { project.designs.front().headings = {title}; });
}

TEST(Recovery, TheRevisionRisesPastEveryEarlierOneAndCachesFollowTheRecoveredWork) {
  test_support::TemporaryFolder folder("application-recovery");
  const fs::path path = folder.path() / "work.korvand";
  Application work = starter_work();
  ASSERT_TRUE(work.save(path, project::SaveOptions{}));

  // The autosave holds revision 8, titled "Recovered"; later steps that
  // were never autosaved take the Work to revision 10.
  work.set_autosave_path(path);
  retitle(work, "Recovered");
  ASSERT_TRUE(impl(work).write_autosave(work.project()));
  ASSERT_EQ(work.revision(), 8u);
  work.set_autosave_path({});
  retitle(work, "Lost");
  const base::DesignId id = starter_design().id;
  EXPECT_EQ(work.cut_plan(id).title, "Lost");
  retitle(work, "Lost again");
  EXPECT_EQ(work.cut_plan(id).title, "Lost again");
  // The lost state cuts its tiers in the other order, and the replay
  // shows the whole of it.
  commit(work, [](project::Project& project) {
    auto& entries = project.designs.front().cutting_sequence.entries;
    std::reverse(entries.begin(), entries.end());
  });
  ASSERT_TRUE(work.replay_jump(ReplayJump{3}));
  work.set_selection(SelectionObject(starter_design().tiers.front().id), SelectionSource::program,
                     false);
  const std::uint64_t highest = work.revision();
  ASSERT_EQ(highest, 11u);

  ASSERT_TRUE(work.accept_recovery(AcceptRecovery{path}));
  EXPECT_GT(work.revision(), highest);
  EXPECT_EQ(work.project().revision, work.revision());
  EXPECT_FALSE(work.can_undo());
  EXPECT_FALSE(work.can_redo());
  EXPECT_EQ(work.cut_plan(id).title, "Recovered");
  EXPECT_NE(work.stone_facts(id).solid, nullptr);
  ASSERT_NE(work.current_design(), nullptr);
  EXPECT_EQ(work.current_design()->id, id);
  EXPECT_FALSE(fs::exists(project::autosave_path(path)));
  // The replay now shows the recovered design, as a Work opened from the
  // recovered file shows it.
  auto opened = Application::open(path, archive::Limits{}, instrumentation::Context{}, nullptr,
                                  nullptr, nullptr);
  ASSERT_TRUE(opened.has_value());
  ASSERT_TRUE(opened->replay_jump(ReplayJump{3}));
  ReplaySnapshot expected = opened->replay_snapshot();
  ReplaySnapshot recovered = work.replay_snapshot();
  EXPECT_EQ(recovered.cut_entries, expected.cut_entries);
  EXPECT_EQ(recovered.cut_facets, expected.cut_facets);
  EXPECT_EQ(recovered.cursor, 3u);

  // One more step: never a revision the cache has seen for other content.
  ASSERT_TRUE(work.set_design_frost(SetDesignFrost{true}));
  EXPECT_EQ(work.cut_plan(id).title, "Recovered");
  EXPECT_GT(work.revision(), highest + 1);
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.cut_plan(id).title, "Recovered");
  EXPECT_FALSE(work.can_undo());

  // The project file now holds the recovered Work.
  const auto reopened = project::load(path, archive::Limits{});
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(reopened->project.designs.front().headings.front(), "Recovered");
}

TEST(Recovery, ARecoveryThatFailsKeepsTheWorkAndItsHistory) {
  test_support::TemporaryFolder folder("application-recovery");
  const fs::path path = folder.path() / "work.korvand";
  Application work = starter_work();
  ASSERT_TRUE(work.save(path, project::SaveOptions{}));
  retitle(work, "Edited");
  const project::Project before = work.project();
  EXPECT_FALSE(work.accept_recovery(AcceptRecovery{path})) << "there is no autosave";
  EXPECT_EQ(work.project(), before);
  EXPECT_TRUE(work.can_undo());
}

}  // namespace
}  // namespace orvel::application
