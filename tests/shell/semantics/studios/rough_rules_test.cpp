// The Rough Studio's rules over a real workstation, without a window: the
// shape and size controls, loading a file, the pose, the material, the
// best-cut ranking through the slot and opening a ranked cut, and the
// overlay filled from the fit.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <tuple>

#include <unistd.h>

#include <gtest/gtest.h>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/studios/optics_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/hang_limit.hpp"

namespace orvel::shell {
namespace {

using shell::testing::Workstation;

// A folder of its own for each test, removed after it.
class RoughFiles {
 public:
  // Needs a running test, as it asks GoogleTest for the current test's name; an object made
  // outside a test would get a null pointer here. The process id keeps apart runs of the same test
  // at the same time.
  RoughFiles() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("orvel_rough_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  ~RoughFiles() {
    // The overload with an error code does not throw for file system errors, so a folder that
    // cannot be removed does not end the process from inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = folder_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller gets the path to load. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  std::filesystem::path folder_;
};

// A closed tetrahedron, 10 mm along each axis.
constexpr const char* tetrahedron_obj =
    "v 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 10\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

// A preset's size is its longest side, so the tests compare this value with the size in
// millimetres.
double largest(const std::array<double, 3>& extent) { return std::max({extent[0], extent[1], extent[2]}); }

// Tests act on the state directly and call refresh() where a frame would bring it up to date. With
// synchronous workers a ranking has finished by the time it is submitted, but it stays in its slot
// until take_ranking moves it into the table.
class RoughStudio : public ::testing::Test {
 protected:
  Workstation station;
  RoughStudioState state{shell::testing::synchronous_workers()};

  // Makes a rough if there is none, rebuilds the solid when the design's history has moved on, and
  // evaluates a stale fit again. Tests that read the solid or the evaluation have to call it
  // first.
  void refresh() { ensure_rough_and_solid(station.model, state); }
};

TEST_F(RoughStudio, SizeStepsClampAtFourAndFortyAndRegenerateThePreset) {
  struct Case {
    double size;
    int direction;
    double expected;
  };
  for (const Case c : {Case{40.0, +1, 40.0}, Case{4.0, -1, 4.0}, Case{12.0, +1, 13.0}, Case{12.0, -1, 11.0}}) {
    state.preset_size_mm = c.size;
    // The rough is made at the starting size, so in the two inner cases the extent can match only
    // if the step made a new one.
    state.rough = authoring::generate_rough_preset(state.preset, c.size);
    step_rough_size(state, c.direction);
    EXPECT_EQ(state.preset_size_mm, c.expected) << c.size << " " << c.direction;
    EXPECT_NEAR(largest(state.rough->extent_mm()), c.expected, 1e-9) << c.size << " " << c.direction;
  }
}

TEST_F(RoughStudio, AFileLoadDeselectsTheHabitsAndTheSizeThenChangesOnlyTheNumber) {
  const RoughFiles files;
  refresh();
  EXPECT_EQ(habit_segment(state), 0);  // the pebble
  state.pending_path = files.write("scan.obj", tetrahedron_obj);
  // Cleared so that the check after the load proves the load set it. The fit flag needs no such
  // step, as the refresh above has just evaluated the fit.
  state.ranking_stale = false;
  ASSERT_TRUE(load_pending_rough(state));
  EXPECT_FALSE(state.pending_path);
  EXPECT_TRUE(state.loaded_from_file);
  EXPECT_EQ(habit_segment(state), -1);
  EXPECT_EQ(state.message, "Loaded scan.obj (4 tris)");
  EXPECT_FALSE(state.message_failed);
  EXPECT_TRUE(state.fit_stale);
  EXPECT_TRUE(state.ranking_stale);
  EXPECT_NE(state.path_text.find("scan.obj"), std::string::npos);

  const authoring::RoughMesh loaded = *state.rough;
  // The size belongs to the presets. With a mesh from a file it moves from 12 to 13 without
  // touching the mesh, and the number is kept for the next preset, which is made at 13 below.
  step_rough_size(state, +1);
  EXPECT_EQ(state.preset_size_mm, 13.0);
  EXPECT_EQ(*state.rough, loaded);

  // Choosing a shape again makes it at the current size and clears the line.
  choose_habit(state, 3);
  EXPECT_FALSE(state.loaded_from_file);
  EXPECT_EQ(habit_segment(state), 3);
  EXPECT_EQ(state.rough->name, "Tabular Sawed Slab");
  EXPECT_NEAR(largest(state.rough->extent_mm()), 13.0, 1e-9);
  EXPECT_TRUE(state.message.empty());
}

TEST_F(RoughStudio, AFileThatCannotBeReadKeepsTheRoughAndSaysWhy) {
  const RoughFiles files;
  refresh();
  const authoring::RoughMesh before = *state.rough;
  state.pending_path = files.write("scan.ply", "ply\n");
  // True means that a pending path was dealt with, not that the load succeeded; success has to be
  // read from message_failed. The path is used up either way, so the next call finds nothing and
  // returns false.
  ASSERT_TRUE(load_pending_rough(state));
  EXPECT_TRUE(state.message_failed);
  EXPECT_EQ(state.message, "Unsupported rough file format (use .obj or .stl): .ply");
  EXPECT_EQ(*state.rough, before);
  EXPECT_FALSE(state.loaded_from_file);
  EXPECT_FALSE(load_pending_rough(state));  // nothing pending any more
}

// The path line holds at most 511 bytes and is cut before a character it
// cannot hold whole, never inside its UTF-8 sequence.
TEST_F(RoughStudio, AClippedPathNeverEndsInsideACharacter) {
  constexpr std::size_t room = 511;
  const std::string characters[] = {"\u00e9", "\u20ac", "\U0001F48E"};  // 2, 3 and 4 bytes
  for (const std::string& character : characters) {
    // Moves the character across the limit one byte at a time. With 3 bytes, start runs from 508
    // to 510: at 508 it ends exactly at 511 and stays, at 509 and 510 it would run past and is
    // dropped.
    for (std::size_t start = room - character.size(); start < room; ++start) {
      SCOPED_TRACE(::testing::Message() << character.size() << " bytes from " << start);
      // The slash and start - 1 letters put exactly start bytes before the character. The files do
      // not exist; the path line is filled even though the load fails.
      const std::string text = "/" + std::string(start - 1, 'a') + character + "/rough.obj";
      state.pending_path = std::filesystem::path(text);
      ASSERT_TRUE(load_pending_rough(state));
      // A character that ends at the limit is kept; one that runs past it goes whole.
      const std::size_t kept = start + character.size() <= room ? start + character.size() : start;
      EXPECT_EQ(state.path_text, text.substr(0, kept));
    }
  }
}

TEST_F(RoughStudio, ResetPoseKeepsWidthAndMargin) {
  // In order: the offset, three angles, the width and the margin. Only the last two, 7.25 and 0.3,
  // may survive the reset.
  state.placement = {{1.0, -2.0, 0.4}, 30.0, 45.0, -15.0, 7.25, 0.3};
  state.fit_stale = false;
  reset_pose(state);
  EXPECT_EQ(state.placement, (authoring::RoughPlacement{{}, 0.0, 0.0, 0.0, 7.25, 0.3}));
  EXPECT_TRUE(state.fit_stale);
}

// The ranking finds a pose and width of its own for each cut, but it takes the margin as an input.
// Moving, turning or resizing the current stone therefore leaves the ranking valid, while a new
// margin does not.
TEST_F(RoughStudio, OnlyAMarginChangeMarksTheRankingStale) {
  for (const RoughStepperRow& row : rough_stepper_rows()) {
    state.fit_stale = false;
    state.ranking_stale = false;
    // The row hands out a reference to its field of the placement, so this changes the state
    // itself. placement_changed comes afterwards and only sets the flags.
    row.value(state.placement) += row.step;
    placement_changed(state, row);
    EXPECT_TRUE(state.fit_stale) << row.id;
    EXPECT_EQ(state.ranking_stale, std::string_view(row.id) == "rf_m") << row.id;
  }
  // Written as a sum so that it goes through the same floating-point addition as the step above;
  // the literal 0.2 need not compare equal.
  EXPECT_EQ(state.placement.clearance_mm, 0.15 + 0.05);
  EXPECT_EQ(state.placement.width_mm, 6.25);
}

TEST_F(RoughStudio, AMaterialSwitchScalesTheCaratsByTheGravities) {
  refresh();
  const double cut = state.evaluation.stone_carats;
  const double rough = state.evaluation.rough_carats;
  state.ranking_stale = false;
  choose_rough_material(state, 7);
  EXPECT_TRUE(state.ranking_stale);
  // Choosing a material does not give new weights by itself; this refresh evaluates the fit again
  // before they are compared.
  refresh();
  EXPECT_STREQ(rough_material(state.material).label, "Diamond (RI 2.42 | SG 3.52)");
  // Volume and pose are unchanged, so the weights grow by the ratio of the specific gravities,
  // 3.52 to 3.06 or about 1.15.
  EXPECT_NEAR(state.evaluation.stone_carats / cut, 3.52 / 3.06, 1e-12);
  EXPECT_NEAR(state.evaluation.rough_carats / rough, 3.52 / 3.06, 1e-12);
}

TEST_F(RoughStudio, TwoVerticesBelowTheMarginAreMarkedInTheStonesOwnSpace) {
  refresh();
  state.placement.offset = {3.0, 0.0, 0.0};  // placed points differ from the stone's own
  state.evaluation = authoring::evaluate_rough_fit(*state.rough, *state.solid, state.placement, 3.06);
  ASSERT_GT(state.solid->vertices.size(), 8u);
  // The flags are set by hand, one for each vertex of the solid. With the fit also marked as
  // inside, the two failing vertices have to count as tight and not as protruding.
  state.evaluation.vertex_clear.assign(state.solid->vertices.size(), true);
  state.evaluation.vertex_clear[3] = false;
  state.evaluation.vertex_clear[7] = false;
  state.evaluation.vertices_below_clearance = 2;
  state.evaluation.clear = false;
  state.evaluation.inside = true;
  ASSERT_TRUE(fill_rough_overlay(state));
  EXPECT_EQ(state.overlay.tight_count, 2u);
  EXPECT_EQ(state.overlay.protruding_count, 0u);
  EXPECT_FALSE(state.overlay.safe_fit);
  const std::vector<geometry::Vec3> expected = {state.solid->vertices[3].position, state.solid->vertices[7].position};
  EXPECT_EQ(state.overlay.tight_points, expected);
}

// The stone placed inside the rough with room to spare, inside it but
// within the margin, and partly outside it: only the corners outside the
// rough count as protruding, those inside it but below the margin as tight,
// each judged as the fit judges it (checked here against the plain
// distance to the rough's skin).
TEST_F(RoughStudio, TheOverlayTellsCornersOutsideTheRoughFromTightOnes) {
  refresh();
  ASSERT_TRUE(state.solid && state.rough);
  // The largest stone that keeps a margin of 0.15 mm is the starting point for all three cases,
  // which then change only its width or the margin asked for.
  const authoring::AutoFitResult best = authoring::auto_fit_max_carat(*state.rough, *state.solid, 0.15, 3.06);
  ASSERT_TRUE(best.evaluation.clear);
  struct Case {
    const char* name;
    double width_factor;
    double margin;
    bool safe;
    bool outside;
    bool tight;
  };
  // The smallest clearance of the best fit. Asking for 0.3 mm more than this makes at least its
  // closest corner tight without moving the stone.
  const double room = best.evaluation.min_clearance_mm;
  const std::vector<Case> cases = {
      {"inside with room", 1.0, 0.15, true, false, false},
      {"inside, within the margin", 1.0, room + 0.3, false, false, true},
      {"partly outside", 1.3, 0.15, false, true, false},
  };
  for (const Case& c : cases) {
    state.placement = best.placement;
    // The best fit has no room for a stone 1.3 times as wide in the same pose, which pushes
    // corners through the skin.
    state.placement.width_mm *= c.width_factor;
    state.placement.clearance_mm = c.margin;
    state.evaluation = authoring::evaluate_rough_fit(*state.rough, *state.solid, state.placement, 3.06);
    ASSERT_TRUE(fill_rough_overlay(state)) << c.name;
    std::vector<geometry::Vec3> outside;
    std::vector<geometry::Vec3> tight;
    for (std::size_t i = 0; i < state.evaluation.placed_vertices.size(); ++i) {
      // Negative outside the rough, so a corner counts as tight from zero up to just below the
      // margin. Placed vertices keep the order of the solid's vertices, which lets one index serve
      // both lists.
      const double clearance = authoring::rough_signed_clearance_mm(*state.rough, state.evaluation.placed_vertices[i]);
      if (clearance < 0.0) outside.push_back(state.solid->vertices[i].position);
      else if (clearance < c.margin) tight.push_back(state.solid->vertices[i].position);
    }
    EXPECT_EQ(state.overlay.safe_fit, c.safe) << c.name;
    EXPECT_EQ(!outside.empty(), c.outside) << c.name;
    // Checked in one direction only: a stone that is partly outside may have tight corners too, so
    // a false value here does not promise that there are none.
    if (c.tight) {
      EXPECT_FALSE(tight.empty()) << c.name;
    }
    EXPECT_EQ(state.overlay.protruding_points, outside) << c.name;
    EXPECT_EQ(state.overlay.tight_points, tight) << c.name;
    EXPECT_EQ(state.overlay.protruding_count, outside.size()) << c.name;
    EXPECT_EQ(state.overlay.tight_count, tight.size()) << c.name;
    // A corner below the margin belongs to exactly one of the two groups, so together they make up
    // the fit's own count.
    EXPECT_EQ(state.overlay.protruding_count + state.overlay.tight_count,
              state.evaluation.vertices_below_clearance)
        << c.name;
  }
}


// ---- The ranking --------------------------------------------------------------------

// Two built-in cuts are enough to rank, and quick.
std::vector<authoring::LibraryEntry> two_cuts() {
  std::vector<authoring::LibraryEntry> entries = authoring::builtin_library_entries();
  entries.resize(2);
  return entries;
}

// Has a name and no design or fit, which is enough to recognise an old table that should have
// stayed.
authoring::RoughCutCandidate made_up_candidate(const char* name) {
  authoring::RoughCutCandidate candidate;
  candidate.entry.name = name;
  return candidate;
}

// What a row of the table shows of each candidate.
std::vector<std::tuple<std::string, double, double, double>> rows(
    const std::vector<authoring::RoughCutCandidate>& candidates) {
  std::vector<std::tuple<std::string, double, double, double>> out;
  for (const auto& c : candidates) {
    out.emplace_back(c.entry.name, c.fit.placement.width_mm, c.fit.evaluation.stone_carats, c.score);
  }
  return out;
}

std::vector<std::string> names(const std::vector<authoring::RoughCutCandidate>& candidates) {
  std::vector<std::string> out;
  for (const auto& c : candidates) out.push_back(c.entry.name);
  return out;
}

TEST_F(RoughStudio, TwoQuickPressesShowOnlyTheSecondRanking) {
  // This test's rankings run on workers of their own.
  const std::shared_ptr<StudioWorkers> workers = state.ranking.workers();
  // In the background, run_wizard returns while the work is still going, so the second press can
  // come before the first ranking is done. The rough differs in shape and size between the
  // presses, which makes the two results tell apart.
  workers->background = true;
  state.library = two_cuts();
  state.rough = authoring::generate_rough_preset(authoring::RoughPreset::alluvial_pebble, 12.0);
  run_wizard(state);
  state.rough = authoring::generate_rough_preset(authoring::RoughPreset::octahedron_crystal, 20.0);
  run_wizard(state);
  // The limit turns a ranking that never ends into a failure at the next assertion instead of a
  // test that hangs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (state.ranking.busy() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(take_ranking(state));
  const std::vector<authoring::RoughCutCandidate> second =
      authoring::rank_cuts_for_rough(*state.rough, state.library, 0.15, 1.624, 0.017, 3.06, 24);
  ASSERT_FALSE(second.empty());
  // Doubles are compared exactly, which relies on the ranking giving the same numbers for the same
  // input on a worker and on this thread.
  EXPECT_EQ(rows(state.candidates), rows(second));
  EXPECT_FALSE(take_ranking(state));  // the first never arrives later
  // The superseded ranking may still be running: it must end before the
  // process's statics go.
  EXPECT_TRUE(workers->wait(test_support::hang_limit));
}

TEST_F(RoughStudio, CancelKeepsTheOldTable) {
  state.library = two_cuts();
  state.rough = authoring::generate_rough_preset(state.preset, state.preset_size_mm);
  state.candidates = {made_up_candidate("old")};
  // These workers finish inside the submission, so the result is already waiting when the cancel
  // comes. Cancelling has to drop a finished ranking as well as stop an unfinished one.
  run_wizard(state);
  cancel_ranking(state);
  EXPECT_FALSE(state.ranking.busy());
  EXPECT_FALSE(take_ranking(state));
  EXPECT_EQ(names(state.candidates), std::vector<std::string>{"old"});
}

TEST_F(RoughStudio, TheWizardTabRanksAgainOnlyWhenStaleOrEmpty) {
  state.library = two_cuts();
  state.rough = authoring::generate_rough_preset(state.preset, state.preset_size_mm);
  state.candidates = {made_up_candidate("old")};
  state.ranking_stale = false;
  choose_rough_tab(state, 1);
  EXPECT_EQ(state.tab, 1);
  EXPECT_FALSE(take_ranking(state));  // nothing submitted
  state.ranking_stale = true;
  choose_rough_tab(state, 1);
  // The flag is cleared when the ranking is submitted and not when it is taken, so a change made
  // in between can mark it stale again.
  EXPECT_FALSE(state.ranking_stale);
  ASSERT_TRUE(take_ranking(state));
  EXPECT_NE(names(state.candidates), std::vector<std::string>{"old"});
}

// An empty table whose ranking waits in the slot, not yet taken, when the
// wizard's tab is clicked again: the waiting ranking is the one taken, not a
// new one started over it. The library shrinks between the clicks only so
// that a second ranking would show.
TEST_F(RoughStudio, ClickingTheWizardTabAgainKeepsTheRankingItStarted) {
  state.library = two_cuts();
  state.rough = authoring::generate_rough_preset(state.preset, state.preset_size_mm);
  ASSERT_TRUE(state.candidates.empty());
  choose_rough_tab(state, 1);
  // Finished but not yet taken still counts as not idle. The tab has to ask for this and not for
  // busy(), as the table is empty and would otherwise look like a reason to rank.
  ASSERT_FALSE(state.ranking.idle());
  state.library.pop_back();
  choose_rough_tab(state, 1);
  ASSERT_TRUE(take_ranking(state));
  // Two rows, although the library now holds one entry: this is the ranking from the first click.
  EXPECT_EQ(state.candidates.size(), two_cuts().size());
  // Idle and still empty, the tab ranks again.
  state.candidates.clear();
  choose_rough_tab(state, 1);
  ASSERT_TRUE(take_ranking(state));
  EXPECT_EQ(state.candidates.size(), 1u);
}

TEST_F(RoughStudio, AWizardRequestOpensTheTabAndRanks) {
  state.library = two_cuts();
  state.rough = authoring::generate_rough_preset(state.preset, state.preset_size_mm);
  state.wizard_requested = true;
  // Uses up the flag and starts a ranking, as the table is still empty at this point.
  take_wizard_request(state);
  EXPECT_FALSE(state.wizard_requested);
  EXPECT_EQ(state.tab, 1);
  EXPECT_TRUE(take_ranking(state));
}

// ---- Opening a ranked cut ------------------------------------------------------------------

class RoughOpening : public RoughStudio {
 protected:
  // The ranked cut is put together by hand from the first built-in entry, so these tests need no
  // ranking. The width of 7.25 mm and the weight of 1.5 ct reappear in the expected messages.
  void SetUp() override {
    RoughStudio::SetUp();
    authoring::RoughCutCandidate candidate;
    candidate.entry = authoring::builtin_library_entries().front();
    candidate.fit.placement = {{0.5, 0.0, 0.0}, 15.0, 0.0, 0.0, 7.25, 0.15};
    candidate.fit.evaluation.stone_carats = 1.5;
    state.candidates = {candidate};
    state.tab = 1;
  }
  std::size_t designs() const { return station.model.work().project().designs.size(); }
};

TEST_F(RoughOpening, OpeningTwiceAddsTwoDesignsAtTheRankedWidth) {
  const std::size_t before = designs();
  ASSERT_TRUE(open_candidate(station.model, state, 0, false));
  // The last argument decides whether the message names the weight; the message checked below
  // comes from this second call. Opening the same row again adds another design and does not go
  // back to the first.
  ASSERT_TRUE(open_candidate(station.model, state, 0, true));
  EXPECT_EQ(designs(), before + 2);
  const domain::Design* shown = station.model.shown_design();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->planning_size);
  EXPECT_EQ(shown->planning_size->width_mm, 7.25);
  EXPECT_EQ(state.placement, state.candidates.front().fit.placement);
  EXPECT_EQ(state.tab, 0);
  // The shown design has changed and the pose was replaced by the candidate's, so the old
  // evaluation no longer applies.
  EXPECT_TRUE(state.fit_stale);
  EXPECT_FALSE(state.message_failed);
  const std::string name = state.candidates.front().entry.name;
  EXPECT_EQ(state.message, "Opened '" + name + "' fitted to W = 7.25 mm (1.50 ct)");
}

TEST_F(RoughOpening, ATableRowSaysNoCarats) {
  ASSERT_TRUE(open_candidate(station.model, state, 0, false));
  EXPECT_EQ(state.message, "Opened '" + state.candidates.front().entry.name + "' fitted to W = 7.25 mm");
}

TEST_F(RoughOpening, ARefusedWidthIsSaidNotApplied) {
  // A planning width of zero is refused, but only after the design has been added. The call still
  // returns true with one more design, and the failure shows only in the message and its flag.
  state.candidates.front().fit.placement.width_mm = 0.0;
  const std::size_t before = designs();
  ASSERT_TRUE(open_candidate(station.model, state, 0, true));
  EXPECT_EQ(designs(), before + 1);
  EXPECT_TRUE(state.message_failed);
  EXPECT_EQ(state.message,
            "Opened '" + state.candidates.front().entry.name + "', but its width W = 0.00 mm was not applied");
}

TEST_F(RoughOpening, ACandidateWithoutADesignOpensNothing) {
  state.candidates.front().entry.design.reset();
  state.message = "kept";
  const std::size_t before = designs();
  EXPECT_FALSE(open_candidate(station.model, state, 0, true));
  // The table has a single row, so index 5 is past its end. It is refused just like a candidate
  // without a design: no message, no change of tab.
  EXPECT_FALSE(open_candidate(station.model, state, 5, true));
  EXPECT_EQ(designs(), before);
  EXPECT_EQ(state.message, "kept");
  EXPECT_EQ(state.tab, 1);
}

TEST_F(RoughStudio, ApplyingTheSameWidthTwiceStillSaysApplied) {
  state.placement.width_mm = 7.5;
  apply_width_to_design(station.model, state);
  EXPECT_EQ(state.message, "Applied planning width W = 7.50 mm (undoable)");
  // The second call sets a width the design already has. That nothing changes must not be taken
  // for a refusal, unlike the negative width below.
  apply_width_to_design(station.model, state);
  EXPECT_FALSE(state.message_failed);
  EXPECT_EQ(state.message, "Applied planning width W = 7.50 mm (undoable)");
  state.placement.width_mm = -1.0;
  apply_width_to_design(station.model, state);
  EXPECT_TRUE(state.message_failed);
  EXPECT_EQ(state.message, "Could not apply width to design.");
}

TEST_F(RoughStudio, AutoFitTakesThePoseAndSaysTheWeight) {
  refresh();
  run_auto_fit(state);
  EXPECT_TRUE(state.evaluation.evaluated);
  EXPECT_TRUE(state.evaluation.clear);
  EXPECT_EQ(state.message, "Auto-fit solved: " + rough_ct_text(state.evaluation.stone_carats) + " (" +
                               rough_pct_text(state.evaluation.yield_percent) + " yield)");
  // The fit it reports is the fit of the pose it leaves.
  EXPECT_EQ(authoring::evaluate_rough_fit(*state.rough, *state.solid, state.placement, 3.06), state.evaluation);
}

TEST_F(RoughStudio, ANewHistoryTokenRebuildsTheSolid) {
  refresh();
  const geometry::Solid before = *state.solid;
  ASSERT_TRUE(station.model.set_planning_width(9.0));
  // Cleared so that only the new history token can make the next refresh do its work.
  state.fit_stale = false;
  refresh();
  EXPECT_EQ(state.seen_history, station.model.work().history_token());
  EXPECT_FALSE(state.fit_stale);  // evaluated again in the same refresh
  EXPECT_EQ(*state.solid, before);  // the planning width does not change the shape
}

// ---- Rules without a test of their own before they left the window ------------------

TEST_F(RoughStudio, ChoicesOutsideTheTablesTakeTheNearestRowOrNothing) {
  refresh();
  const authoring::RoughMesh before = *state.rough;
  state.fit_stale = false;
  state.ranking_stale = false;
  state.message = "kept";
  // The ends are both tried: -1, the first position past the last habit, and one far beyond. None
  // is clamped to a neighbour; the call leaves rough, flags and message alone.
  for (const int segment : {-1, static_cast<int>(rough_habits().size()), 1000}) {
    choose_habit(state, segment);
    EXPECT_EQ(*state.rough, before) << segment;
    EXPECT_EQ(habit_segment(state), 0) << segment;
    EXPECT_FALSE(state.fit_stale || state.ranking_stale) << segment;
    EXPECT_EQ(state.message, "kept") << segment;
  }
  struct Row {
    std::int32_t asked;
    std::int32_t kept;
  };
  const std::int32_t last = static_cast<std::int32_t>(rough_materials().size()) - 1;
  // Materials are clamped, unlike the habits: -3 gives row 0, and both last + 1 and 99 give the
  // last row. The lookup below is given the number as asked, so it has to clamp by itself too.
  for (const Row row : {Row{-3, 0}, Row{0, 0}, Row{4, 4}, Row{last, last}, Row{last + 1, last}, Row{99, last}}) {
    choose_rough_material(state, row.asked);
    EXPECT_EQ(state.material, row.kept) << row.asked;
    EXPECT_STREQ(rough_material(row.asked).label, rough_materials()[std::size_t(row.kept)].label) << row.asked;
  }
}

TEST_F(RoughStudio, WithoutAShownDesignTheSolidGoesAndNothingIsFitted) {
  refresh();
  ASSERT_TRUE(state.solid);
  Workstation empty(shell::testing::project_with({}));
  ASSERT_EQ(empty.model.shown_design(), nullptr);
  // Removed so that the check below can show that a refresh without a design makes no rough
  // either.
  state.rough.reset();
  state.auto_fit_requested = true;
  ensure_rough_and_solid(empty.model, state);
  EXPECT_FALSE(state.solid);
  EXPECT_FALSE(state.rough);
  EXPECT_TRUE(state.auto_fit_requested) << "kept for a design to fit";

  state.rough = authoring::generate_rough_preset(state.preset, state.preset_size_mm);
  const authoring::RoughPlacement pose = state.placement;
  state.message = "kept";
  // There is a rough now but still no solid, so the auto-fit has to return before it touches the
  // pose or the message.
  run_auto_fit(state);
  EXPECT_EQ(state.placement, pose);
  EXPECT_EQ(state.message, "kept");
}

TEST_F(RoughStudio, ARequestedAutoFitRunsInTheRefreshOnce) {
  refresh();
  state.auto_fit_requested = true;
  state.message = "kept";
  refresh();
  EXPECT_FALSE(state.auto_fit_requested);
  // Solved again here from the same rough, solid and margin. The pose does not enter the solver,
  // so it makes no difference that the refresh has already replaced it.
  const authoring::AutoFitResult fit =
      authoring::auto_fit_max_carat(*state.rough, *state.solid, state.placement.clearance_mm, 3.06);
  EXPECT_EQ(state.placement, fit.placement);
  EXPECT_EQ(state.evaluation, fit.evaluation);
  EXPECT_EQ(state.message, "kept") << "only the button says what it solved";
  // A later refresh keeps the pose the user then sets.
  state.placement.yaw_degrees = 30.0;
  // Forces a new evaluation. The request was used up by the first refresh, so this one measures
  // the pose as it stands and does not solve again.
  state.fit_stale = true;
  refresh();
  EXPECT_EQ(state.placement.yaw_degrees, 30.0);
}

TEST(RoughWizardTexts, SummaryAndWinnerLines) {
  RoughStudioState state{shell::testing::synchronous_workers()};
  // Without a rough the name is empty and the weight and sides read zero, while the margin still
  // comes from the placement.
  EXPECT_EQ(wizard_summary_text(state), "  |  0.00 ct  |  0.00 x 0.00 x 0.00 mm  |  Margin 0.15 mm");
  state.rough = authoring::generate_rough_preset(authoring::RoughPreset::alluvial_pebble, 12.0);
  state.placement.clearance_mm = 0.3;
  const std::string summary = wizard_summary_text(state);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(summary.rfind("Alluvial River Pebble  |  ", 0), 0u) << summary;
  EXPECT_NE(summary.find(" ct  |  " + rough_box_text(state.rough->extent_mm()) + "  |  Margin 0.30 mm"),
            std::string::npos)
      << summary;

  authoring::RoughCutCandidate winner;
  winner.score = 0.8234;
  winner.fit.evaluation.stone_carats = 1.234;
  // The yield is already a percentage and is only rounded, 41.26 to 41.3. The score, brightness,
  // leakage and fire are fractions and are multiplied by 100 for the text.
  winner.fit.evaluation.yield_percent = 41.26;
  winner.fit.placement.width_mm = 7.25;
  winner.cos_brightness = 0.7234;
  winner.leakage = 0.12;
  winner.fire = 0.045;
  EXPECT_EQ(winner_title_text(winner), "#1 RECOMMENDED CUT  (Score 82.3%)");
  EXPECT_EQ(winner_weight_text(winner), "Cut: 1.23 ct  (41.3% yield, W = 7.25 mm)");
  EXPECT_EQ(winner_optics_text(winner), "COS: 72.3%  •  Leakage: 12.0%  •  Fire: 4.5%");
}

// The overlay is refreshed and shown only with the envelope on and a rough
// to show or the studio open; otherwise no rough is made for it.
TEST_F(RoughStudio, TheOverlayIsShownOnlyWithTheEnvelopeOnAndARoughOrAnOpenStudio) {
  struct Case {
    bool envelope;
    bool rough;
    bool open;
    bool shown;
  };
  const Case cases[] = {
      {false, false, false, false}, {false, true, true, false}, {true, false, false, false},
      {true, false, true, true},    {true, true, false, true},  {true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "envelope " << c.envelope << ", rough " << c.rough << ", open " << c.open);
    // A new state for each case, since a rough made for one would otherwise count as present in
    // the next.
    RoughStudioState fresh{shell::testing::synchronous_workers()};
    fresh.show_envelope = c.envelope;
    fresh.open = c.open;
    if (c.rough) fresh.rough = authoring::generate_rough_preset(fresh.preset, fresh.preset_size_mm);
    fresh.overlay.visible = true;  // left from an earlier frame
    EXPECT_EQ(refresh_rough_overlay(station.model, fresh), c.shown);
    EXPECT_EQ(fresh.overlay.visible, c.shown);
    // The one case that makes a rough is the envelope on with the studio open and no rough yet.
    // With the envelope off, or the studio closed and no rough, nothing is generated.
    EXPECT_EQ(fresh.rough.has_value(), c.rough || c.shown);
    EXPECT_EQ(fresh.overlay.triangles.empty(), !c.shown);
  }
}

// A ranking cancelled while its worker may still run never arrives, and
// the table shown stays.
TEST_F(RoughStudio, ACancelledRankingRunningInTheBackgroundNeverArrives) {
  const std::shared_ptr<StudioWorkers> workers = state.ranking.workers();
  workers->background = true;
  state.library = two_cuts();
  state.rough = authoring::generate_rough_preset(state.preset, state.preset_size_mm);
  state.candidates = {made_up_candidate("old")};
  run_wizard(state);
  cancel_ranking(state);
  EXPECT_FALSE(state.ranking.busy());
  // Waits for the cancelled work to end before looking for a result. Without this the next check
  // could pass merely because the worker had not got that far.
  ASSERT_TRUE(workers->wait(test_support::hang_limit));
  EXPECT_FALSE(take_ranking(state));
  EXPECT_EQ(names(state.candidates), std::vector<std::string>{"old"});
}

}  // namespace
}  // namespace orvel::shell
