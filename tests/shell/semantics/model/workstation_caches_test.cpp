// What the model keeps between frames never outlives the state it was
// worked out for: the menus' answers after edits, undo, redo, another
// selection and a replaced Work, and the inspector's focus stops after an
// edit, a save, an undo and in the presentation view.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

base::TierId caches_tier(const char* key) { return base::TierId::from_stable_name("desktop-starter-tier", key); }

struct Asked {
  std::string_view command;
  std::string_view argument;
};

constexpr Asked asked[] = {
    {"tier.move", "earlier"},      {"tier.move", "later"},  {"tier.move", "earlier-keep"},
    {"tier.move", "later-keep"},   {"tier.remove", ""},     {"tier.followAgain", ""},
    {"design.setDimensions", ""},  {"liveFacet.new", ""},   {"liveFacet.edit", ""},
    {"bench.start", ""},
};

// Every answer of `model` is the one a model that never kept anything
// gives in the same state; returns them, joined, to tell states apart.
std::string expect_fresh_answers(const WorkstationModel& model, application::Application& work,
                                 std::string_view state) {
  WorkstationModel fresh(work, instrumentation::Context{});
  std::string joined;
  for (const Asked& ask : asked) {
    const CommandAvailability kept = model.command_availability(ask.command, ask.argument);
    const CommandAvailability made = fresh.command_availability(ask.command, ask.argument);
    EXPECT_EQ(kept.available, made.available) << state << ": " << ask.command << " " << ask.argument;
    EXPECT_EQ(kept.reason, made.reason) << state << ": " << ask.command << " " << ask.argument;
    EXPECT_EQ(kept.code, made.code) << state << ": " << ask.command << " " << ask.argument;
    joined += std::string(kept.available ? "+" : "-") + kept.reason + "|";
  }
  return joined;
}

class CachesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("korvand-caches-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(CachesFolder, TheMenusAnswerForTheWorkAsItIsNow) {
  Workstation work;
  std::vector<std::string> seen;
  const auto step = [&](std::string_view state) {
    // Asked twice: the second answer is the kept one.
    (void)expect_fresh_answers(work.model, work.application, state);
    seen.push_back(expect_fresh_answers(work.model, work.application, state));
  };
  step("nothing selected");
  work.model.select_tier(caches_tier("tier-1"), application::SelectionSource::tree);
  step("the first tier");
  ASSERT_TRUE(work.model.dispatch("tier.move", "later"));
  step("moved later");
  ASSERT_TRUE(work.model.dispatch("edit.undo", ""));
  step("undone");
  ASSERT_TRUE(work.model.dispatch("edit.redo", ""));
  step("redone");
  work.model.select_tier(caches_tier("tier-3"), application::SelectionSource::tree);
  step("another tier");
  const std::filesystem::path file = folder / "moved.korvand";
  ASSERT_TRUE(work.model.dispatch("project.save", file.string()));
  ASSERT_TRUE(work.model.dispatch("edit.undo", ""));
  step("undone again");
  ASSERT_TRUE(work.model.dispatch("project.open", file.string()));
  work.model.select_tier(caches_tier("tier-3"), application::SelectionSource::tree);
  step("the saved Work opened");
  ASSERT_TRUE(work.model.dispatch("project.new", ""));
  step("a new Work");
  // The steps did change the answers, so a kept one could have been stale.
  EXPECT_NE(seen[1], seen[2]);
  EXPECT_EQ(seen[1], seen[3]);
  EXPECT_NE(seen[5], seen[6]);
  EXPECT_NE(seen[6], seen[7]);
}

// Two Works, each one edit away from the starter, saved and opened in
// turn: both open in the same history state and revision with the same
// design and tier selected, so only the Work itself tells them apart, and
// the answers kept for the first must not stand for the second.
TEST_F(CachesFolder, AnotherWorkInTheSameStateIsAskedAfresh) {
  const std::filesystem::path moved = folder / "moved.korvand";
  const std::filesystem::path removed = folder / "removed.korvand";
  {
    Workstation edited;
    edited.model.select_tier(caches_tier("tier-1"), application::SelectionSource::tree);
    ASSERT_TRUE(edited.model.dispatch("tier.move", "later"));
    ASSERT_TRUE(edited.model.dispatch("project.save", moved.string()));
  }
  {
    Workstation edited;
    edited.model.select_tier(caches_tier("tier-3"), application::SelectionSource::tree);
    ASSERT_TRUE(edited.model.dispatch("tier.remove", ""));
    ASSERT_TRUE(edited.model.dispatch("project.save", removed.string()));
  }

  Workstation work;
  std::vector<std::string> seen;
  std::vector<std::uint64_t> revisions;
  for (const std::filesystem::path& file : {moved, removed}) {
    ASSERT_TRUE(work.model.dispatch("project.open", file.string()));
    work.model.select_tier(caches_tier("tier-1"), application::SelectionSource::tree);
    revisions.push_back(work.application.revision());
    (void)expect_fresh_answers(work.model, work.application, file.filename().string());
    seen.push_back(expect_fresh_answers(work.model, work.application, file.filename().string()));
  }
  EXPECT_EQ(revisions[0], revisions[1]);
  // The first tier moves earlier only where it is no longer first.
  EXPECT_NE(seen[0], seen[1]);
}

bool caches_focusable(const Node& node) {
  return std::find(node.states.begin(), node.states.end(), State::focusable) != node.states.end();
}

// The inspector's stops as the whole window's tree shows them: the buttons
// of an export notice or a refusal and every typed field but the angle.
void caches_stops(const Node& node, std::vector<std::string>& out) {
  if (caches_focusable(node) && node.id != "inspector.tier.angle") {
    const bool button = node.role == Role::button &&
                        (node.id.starts_with("inspector.export.") || node.id.starts_with("inspector.refusal."));
    const bool typed = std::any_of(node.bindings.begin(), node.bindings.end(), [](const Binding& binding) {
      return binding.kind == ActionKind::set_value && binding.typed;
    });
    if (button || typed) out.push_back(node.id);
  }
  for (const Node& child : node.children) caches_stops(child, out);
}

const Node* caches_find(const Node& node, std::string_view id) {
  if (node.id == id) return &node;
  for (const Node& child : node.children) {
    if (const Node* found = caches_find(child, id)) return found;
  }
  return nullptr;
}

// The panels' walk from the inspector to the work status: the stops the
// focus lists hold right after the inspector.
std::vector<std::string> caches_walked(WorkstationModel& model) {
  FocusGraph& focus = model.focus();
  std::vector<std::string> walked;
  if (!focus.settle(FocusDomain::panels, "inspector")) return walked;
  for (int guard = 0; guard < 500 && focus.next(false); ++guard) {
    const std::string id(focus.focused());
    if (id == "work.status") break;
    walked.push_back(id);
  }
  return walked;
}

std::vector<std::string> caches_shown_stops(WorkstationModel& model) {
  std::vector<std::string> stops;
  const std::shared_ptr<const TreeSnapshot> snapshot = model.snapshot();
  if (snapshot == nullptr) {
    ADD_FAILURE() << "no snapshot";
    return stops;
  }
  if (const Node* inspector = caches_find(snapshot->root, "inspector")) caches_stops(*inspector, stops);
  return stops;
}

// The stops an edit puts off are the inspector's as shown, whether the keys
// read them before the next window is built or after it.
TEST_F(CachesFolder, PutOffStopsAreTheInspectorsWhoeverReadsThemFirst) {
  struct Step {
    const char* what;
    const char* command;
    std::string argument;
  };
  const std::vector<Step> steps{
      {"an edit", "tier.setAngle", "41"},
      {"a save", "project.save", (folder / "stops.korvand").string()},
      {"an undo", "edit.undo", ""},
      {"a redo", "edit.redo", ""},
  };
  for (const bool window_first : {false, true}) {
    Workstation work;
    work.model.select_tier(caches_tier("tier-1"), application::SelectionSource::tree);
    for (const Step& step : steps) {
      ASSERT_TRUE(work.model.dispatch(step.command, step.argument)) << step.what;
      std::vector<std::string> shown;
      std::vector<std::string> walked;
      if (window_first) {
        shown = caches_shown_stops(work.model);
        walked = caches_walked(work.model);
      } else {
        walked = caches_walked(work.model);
        shown = caches_shown_stops(work.model);
      }
      EXPECT_FALSE(shown.empty()) << step.what;
      EXPECT_EQ(walked, shown) << step.what << (window_first ? ", the window built first" : ", walked first");
    }
  }
}

TEST_F(CachesFolder, TheFocusStopsAreTheInspectorsAsShown) {
  Workstation work;
  work.model.select_tier(caches_tier("tier-1"), application::SelectionSource::tree);
  ASSERT_TRUE(work.model.dispatch("tier.setAngle", "41"));
  const std::vector<std::string> edited = caches_shown_stops(work.model);
  EXPECT_FALSE(edited.empty());
  EXPECT_EQ(caches_walked(work.model), edited);

  // The notice of the saved file adds its own buttons.
  ASSERT_TRUE(work.model.dispatch("project.save", (folder / "saved.korvand").string()));
  const std::vector<std::string> saved = caches_shown_stops(work.model);
  EXPECT_GT(saved.size(), edited.size());
  EXPECT_EQ(caches_walked(work.model), saved);

  ASSERT_TRUE(work.model.dispatch("edit.undo", ""));
  EXPECT_EQ(caches_walked(work.model), caches_shown_stops(work.model));

  // The presentation view shows no inspector, so it has no stops.
  ASSERT_TRUE(work.model.dispatch("view.presentation", "on"));
  work.model.rebuild_focus_graph();
  EXPECT_EQ(caches_walked(work.model), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvel::shell
