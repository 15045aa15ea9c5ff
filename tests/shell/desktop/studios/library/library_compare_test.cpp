// The Pattern Library & Compare window's rules over a real workstation and
// real folder scans: the first frame's pins, scans handed over and
// superseded, the filter, the grid, opening and pinning entries, and the
// compare tab's texts, tones and evaluations (counted through a stand-in
// evaluator). The window itself is drawn headless.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/desktop/frame/workspaces.hpp"
#include "shell/desktop/optics_fixture.hpp"
#include "shell/desktop/slot_gate.hpp"
#include "shell/desktop/studios/library/library_compare.hpp"
#include "shell/desktop/widgets_fixture.hpp"
#include "shell/semantics/studios/library_fixture.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::detail {
namespace {

namespace fs = std::filesystem;
using shell::testing::scan_round;
using shell::testing::scan_write;

constexpr const char* library_window = "Pattern Library & Compare###LibraryCompare";

void library_set_text(std::array<char, 128>& buffer, std::string_view text) {
  buffer.fill('\0');
  text.copy(buffer.data(), std::min(text.size(), buffer.size() - 1));
}

std::string library_folder_text(const LibraryCompareState& state) { return std::string(state.folder.data()); }

std::size_t library_local_count(const LibraryCompareState& state) {
  return std::size_t(std::count_if(state.entries.begin(), state.entries.end(),
                                   [](const authoring::LibraryEntry& e) { return !e.source_path.empty(); }));
}

// Scans `folder` as the panel does on its next frame and takes the result.
void library_scan_now(LibraryCompareState& state, const fs::path& folder) {
  state.pending_folder = folder;
  ASSERT_TRUE(start_pending_scan(state));
  ASSERT_TRUE(take_scan_result(state));
}

// A stand-in for the optical evaluation: counts calls and remembers the
// material asked for; every stone is valid with its design's name.
struct LibraryCountingEvaluator {
  int calls = 0;
  double last_ri = 0.0;
  double last_dispersion = 0.0;
  unsigned last_samples = 0;
  CompareEvaluator evaluator() {
    return [this](const domain::Design& design, double ri, double dispersion, unsigned samples) {
      ++calls;
      last_ri = ri;
      last_dispersion = dispersion;
      last_samples = samples;
      authoring::CompareSnapshot snapshot;
      snapshot.valid = true;
      snapshot.title = design.name;
      return snapshot;
    };
  }
};

class LibraryPanel : public testing::SynchronousStudio {};

TEST_F(LibraryPanel, TheFirstFrameWithNoShownDesignPinsTheFirstAndEighthBuiltIns) {
  LibraryCompareState state;
  state.compare_dirty = false;
  ASSERT_TRUE(load_library_entries(state, nullptr));
  ASSERT_EQ(state.entries.size(), 10u);
  EXPECT_EQ(state.entries[0].id, "builtin-srb-quartz");
  EXPECT_EQ(state.entries[7].id, "builtin-portuguese-12");
  ASSERT_TRUE(state.pin_a && state.pin_b);
  EXPECT_EQ(state.pin_a->id, state.entries[0].design->id);
  EXPECT_EQ(state.pin_b->id, state.entries[7].design->id);
  EXPECT_TRUE(state.compare_dirty);
  EXPECT_EQ(pinned_names_line(state), "A: " + state.entries[0].design->name + "   |   B: " +
                                          state.entries[7].design->name);

  // Once per run: a later frame loads nothing and keeps the pins.
  state.pin_b.reset();
  EXPECT_FALSE(load_library_entries(state, nullptr));
  EXPECT_FALSE(state.pin_b);
}

TEST_F(LibraryPanel, TheFirstFramePinsTheShownDesignAndKeepsEarlierPins) {
  shell::testing::Workstation station;
  const domain::Design* shown = station.model.shown_design();
  ASSERT_NE(shown, nullptr);
  LibraryCompareState state;
  load_library_entries(state, shown);
  ASSERT_TRUE(state.pin_a);
  EXPECT_EQ(state.pin_a->id, shown->id);

  LibraryCompareState pinned;
  pinned.pin_b = *shown;
  load_library_entries(pinned, nullptr);
  EXPECT_EQ(pinned.pin_b->id, shown->id);
  EXPECT_EQ(pinned.pin_a->id, pinned.entries[0].design->id);
  EXPECT_EQ(pinned_names_line(LibraryCompareState{}), "A: None   |   B: None");
}

TEST_F(LibraryPanel, ScanWithNoFolderTypedAsksForTheFolderDialog) {
  LibraryCompareState state;
  press_scan(state);
  EXPECT_TRUE(state.browse_requested);
  EXPECT_FALSE(state.pending_folder);

  // The workstation carries the request out as the folder dialog.
  PanelMemory panels;
  panels.library.browse_requested = true;
  panels.preferences.library_directory = "/designs";
  std::vector<DialogAsk> asked;
  ask_studio_dialogs(panels, [&](const DialogAsk& ask) { asked.push_back(ask); });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].command, "studio.library.scanFolder");
  EXPECT_TRUE(asked[0].folder);
  EXPECT_FALSE(panels.library.browse_requested);

  LibraryCompareState typed;
  std::string("/some/where").copy(typed.folder.data(), 11);
  press_scan(typed);
  EXPECT_FALSE(typed.browse_requested);
  ASSERT_TRUE(typed.pending_folder);
  EXPECT_EQ(*typed.pending_folder, fs::path("/some/where"));
}

TEST_F(LibraryPanel, AScanAddsLocalEntriesAndAFolderWithoutDesignsTakesThemAwayInRed) {
  test_support::TemporaryFolder designs("orvel-lib");
  scan_write(designs.path() / "a.asc", scan_round);
  scan_write(designs.path() / "b.gcs", scan_round);
  test_support::TemporaryFolder empty("orvel-lib");
  scan_write(empty.path() / "notes.txt", "nothing here");

  LibraryCompareState state;
  load_library_entries(state, nullptr);
  state.pending_folder = designs.path();
  ASSERT_TRUE(start_pending_scan(state));
  EXPECT_EQ(library_folder_text(state), designs.path().string());
  EXPECT_EQ(state.status, "Indexing " + designs.path().string() + "...");
  ASSERT_TRUE(take_scan_result(state));
  EXPECT_EQ(state.entries.size(), 12u);
  EXPECT_EQ(library_local_count(state), 2u);
  EXPECT_EQ(state.status, "Indexed 2 local design(s) from " + designs.path().string());
  EXPECT_FALSE(state.status_is_error);
  EXPECT_FALSE(take_scan_result(state)) << "a result is handed over once";

  library_scan_now(state, empty.path());
  EXPECT_TRUE(state.status_is_error);
  EXPECT_EQ(state.status, "No valid .asc/.gcs files found in " + empty.path().string());
  EXPECT_EQ(library_local_count(state), 0u);
  EXPECT_EQ(state.entries.size(), 10u) << "the built-in entries stay";
  EXPECT_EQ(state.entries[0].id, "builtin-srb-quartz");
}

TEST_F(LibraryPanel, TheLocalChipShowsOnlyScannedEntriesAndAllShowsWhatTheSearchFinds) {
  test_support::TemporaryFolder designs("orvel-lib");
  scan_write(designs.path() / "a.asc", scan_round);
  scan_write(designs.path() / "b.asc", scan_round);
  LibraryCompareState state;
  load_library_entries(state, nullptr);
  library_scan_now(state, designs.path());

  EXPECT_EQ(library_matches(state).size(), 12u);
  state.shape = "Local";
  EXPECT_EQ(library_matches(state), (std::vector<std::size_t>{10, 11}));
  state.shape = "Round";
  for (const std::size_t i : library_matches(state)) EXPECT_EQ(state.entries[i].shape, "Round");
  EXPECT_FALSE(library_matches(state).empty());

  // The search text is found in the file's name, any letter case.
  state.shape = "All";
  library_set_text(state.search, "B.ASC");
  ASSERT_EQ(library_matches(state).size(), 1u);
  EXPECT_EQ(state.entries[library_matches(state)[0]].description, "b.asc");
  library_set_text(state.search, "no such pattern");
  EXPECT_TRUE(library_matches(state).empty());
}

TEST(LibraryGrid, ThreeColumnsFromEightHundredAndSixtyPixels) {
  EXPECT_EQ(library_grid_columns(859.9f), 2);
  EXPECT_EQ(library_grid_columns(860.0f), 3);
  EXPECT_EQ(library_grid_columns(1400.0f), 3);
  EXPECT_FLOAT_EQ(library_card_width(860.0f, 3), 830.0f / 3.0f);
  EXPECT_FLOAT_EQ(library_card_width(600.0f, 2), 290.0f);
}

TEST_F(LibraryPanel, ASecondScanSupersedesTheFirst) {
  test_support::TemporaryFolder first("orvel-lib");
  test_support::TemporaryFolder second("orvel-lib");
  for (int i = 0; i < 3; ++i) scan_write(first.path() / ("f" + std::to_string(i) + ".asc"), scan_round);
  scan_write(second.path() / "s.asc", scan_round);
  LibraryCompareState state;
  // The first scan has finished but was not taken when the second starts.
  state.pending_folder = first.path();
  ASSERT_TRUE(start_pending_scan(state));
  state.pending_folder = second.path();
  ASSERT_TRUE(start_pending_scan(state));
  ASSERT_TRUE(take_scan_result(state));
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.entries[0].description, "s.asc");
  EXPECT_EQ(state.status, "Indexed 1 local design(s) from " + second.path().string());
  EXPECT_FALSE(take_scan_result(state));
}

TEST(LibraryScanInBackground, ASecondScanSupersedesAFirstStillRunning) {
  test_support::TemporaryFolder first("orvel-lib");
  test_support::TemporaryFolder second("orvel-lib");
  for (int i = 0; i < 40; ++i) scan_write(first.path() / ("f" + std::to_string(i) + ".asc"), scan_round);
  scan_write(second.path() / "s.asc", scan_round);
  const SlotModeGuard background(true);
  LibraryCompareState state;
  state.pending_folder = first.path();
  ASSERT_TRUE(start_pending_scan(state));
  state.pending_folder = second.path();
  ASSERT_TRUE(start_pending_scan(state));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (state.scan.busy() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(take_scan_result(state));
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.entries[0].description, "s.asc");
  EXPECT_FALSE(take_scan_result(state));
  // The superseded worker may still be scanning; the process's statics
  // must outlive it.
  EXPECT_TRUE(studio_workers()->wait(std::chrono::seconds(60)));
}

TEST_F(LibraryPanel, OpenInProjectTwiceAddsTwoDesigns) {
  shell::testing::Workstation station;
  LibraryCompareState state;
  load_library_entries(state, nullptr);
  const std::size_t before = station.application.project().designs.size();
  ASSERT_TRUE(open_entry_in_project(station.model, state, 0));
  EXPECT_EQ(state.status, "Opened '" + state.entries[0].name + "' in current project.");
  EXPECT_FALSE(state.status_is_error);
  ASSERT_TRUE(open_entry_in_project(station.model, state, 0));
  const auto& designs = station.application.project().designs;
  ASSERT_EQ(designs.size(), before + 2);
  EXPECT_NE(designs[before].id, designs[before + 1].id);
  EXPECT_EQ(designs[before].name, state.entries[0].name);
  EXPECT_EQ(designs[before + 1].name.rfind(state.entries[0].name, 0), 0u) << designs[before + 1].name;

  // An entry without a design does nothing and leaves the status.
  state.entries[1].design.reset();
  state.status = "kept";
  EXPECT_FALSE(open_entry_in_project(station.model, state, 1));
  EXPECT_FALSE(open_entry_in_project(station.model, state, 99));
  EXPECT_EQ(state.status, "kept");
  EXPECT_EQ(designs.size(), before + 2);
}

TEST_F(LibraryPanel, PinningAnEntryCopiesItsDesign) {
  LibraryCompareState state;
  load_library_entries(state, nullptr);
  state.compare_dirty = false;
  ASSERT_TRUE(pin_entry(state, 3, true));
  EXPECT_EQ(state.pin_b->id, state.entries[3].design->id);
  EXPECT_TRUE(state.compare_dirty);
  EXPECT_EQ(state.status, "Pinned '" + state.entries[3].name + "' to Compare B.");
  ASSERT_TRUE(pin_entry(state, 2, false));
  EXPECT_EQ(state.status, "Pinned '" + state.entries[2].name + "' to Compare A.");
  // The pin is a copy: changing the entry later leaves it.
  state.entries[2].design->name = "renamed";
  EXPECT_NE(state.pin_a->name, "renamed");
  state.entries[4].design.reset();
  EXPECT_FALSE(pin_entry(state, 4, false));
  EXPECT_EQ(state.pin_a->id, state.entries[2].design->id);
}

TEST(LibraryCards, FactsLines) {
  authoring::LibraryEntry entry;
  entry.shape = "Local";
  entry.facet_count = 57;
  entry.refractive_index = 1.544;
  entry.length_to_width = 1.3456;
  entry.gear = 96;
  EXPECT_EQ(library_card_facts(entry), "Local  |  57f  |  RI " +
                                           domain::display::shown(domain::display::Quantity::refractive_index, 1.544, '.'));
  EXPECT_EQ(library_card_ratio(entry), "L/W 1.346  |  96 idx");
}

// The box around every corner of a plan drawing.
struct LibraryPlanBox {
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
};
LibraryPlanBox library_plan_box(const PlanFaces& faces) {
  LibraryPlanBox box;
  for (const auto* group : {&faces.lower, &faces.upper}) {
    for (const PlanOutline& outline : *group) {
      for (const auto& p : outline) {
        box.min_x = std::min(box.min_x, p[0]);
        box.max_x = std::max(box.max_x, p[0]);
        box.min_y = std::min(box.min_y, p[1]);
        box.max_y = std::max(box.max_y, p[1]);
      }
    }
  }
  return box;
}

TEST(LibraryPlanDrawing, UpperAndLowerFacesOfAStoneAndNothingWithout) {
  const std::vector<authoring::LibraryEntry> entries = authoring::builtin_library_entries();
  ASSERT_TRUE(entries[0].solid);
  const geometry::Solid& solid = *entries[0].solid;
  const PlanFaces faces = plan_faces(&solid, 10.0f, 20.0f, 92.0f, false);
  EXPECT_FALSE(faces.lower.empty());
  EXPECT_FALSE(faces.upper.empty());
  EXPECT_LT(faces.lower.size() + faces.upper.size(), solid.faces.size()) << "girdle faces are left out";
  // The stone fills the square less a margin of 12 on each side (side < 130).
  const LibraryPlanBox box = library_plan_box(faces);
  EXPECT_NEAR(std::max(box.max_x - box.min_x, box.max_y - box.min_y), 92.0f - 24.0f, 0.5f);
  EXPECT_NEAR((box.min_x + box.max_x) / 2.0f, 10.0f + 46.0f, 0.5f);
  EXPECT_NEAR((box.min_y + box.max_y) / 2.0f, 20.0f + 46.0f, 0.5f);
  // A label moves the drawing 4 pixels down; a large square keeps 20 a side.
  const PlanFaces labelled = plan_faces(&solid, 10.0f, 20.0f, 92.0f, true);
  EXPECT_FLOAT_EQ(labelled.upper[0][0][1], faces.upper[0][0][1] + 4.0f);
  const LibraryPlanBox large = library_plan_box(plan_faces(&solid, 0.0f, 0.0f, 160.0f, false));
  EXPECT_NEAR(std::max(large.max_x - large.min_x, large.max_y - large.min_y), 160.0f - 40.0f, 0.5f);

  const PlanFaces none = plan_faces(nullptr, 0.0f, 0.0f, 92.0f, false);
  EXPECT_TRUE(none.lower.empty() && none.upper.empty());
}

// ---- The compare tab ------------------------------------------------------------------

TEST(CompareTexts, DeltasAndRatios) {
  struct Case {
    double x;
    const char* pct;
    const char* delta;
    const char* ratio;
  };
  const Case cases[] = {
      {0.0004, "0.0%", "0.0%", "0.000"},   {-0.015, "-1.5%", "-1.5%", "-0.015"},
      {0.015, "1.5%", "+1.5%", "+0.015"},   {-0.0004, "0.0%", "0.0%", "0.000"},
      {0.1234, "12.3%", "+12.3%", "+0.123"}, {0.0, "0.0%", "0.0%", "0.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(compare_pct(c.x), c.pct);
    EXPECT_EQ(compare_delta_pct(c.x), c.delta);
    EXPECT_EQ(compare_delta_ratio(c.x), c.ratio);
  }
}

TEST(CompareTexts, TonesFollowWhichWayIsBetter) {
  EXPECT_EQ(delta_tone(-0.015, false), DeltaTone::better);  // less leakage
  EXPECT_EQ(delta_tone(0.015, false), DeltaTone::worse);
  EXPECT_EQ(delta_tone(-0.015, true), DeltaTone::worse);  // a drop of brightness
  EXPECT_EQ(delta_tone(0.015, true), DeltaTone::better);
  EXPECT_EQ(delta_tone(1e-4, true), DeltaTone::neutral);
  EXPECT_EQ(delta_tone(-1e-4, false), DeltaTone::neutral);
}

TEST(CompareTable, RowsOfTwoStones) {
  authoring::CompareSnapshot a;
  a.valid = true;
  a.cos_brightness = 0.60;
  a.leakage = 0.12;
  a.return_beyond_45 = 0.2;
  a.volume_to_width_cubed = 0.3;
  a.length_to_width = 1.0;
  authoring::CompareSnapshot b = a;
  b.cos_brightness = 0.58;
  b.leakage = 0.105;
  b.return_beyond_45 = 0.25;
  b.length_to_width = 1.0004;
  const std::vector<CompareRow> rows = compare_rows(a, b);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].label, "COS Brightness (face-up)");
  EXPECT_EQ(rows[0].a, "60.0%");
  EXPECT_EQ(rows[0].delta_text, "-2.0%");
  EXPECT_EQ(delta_tone(rows[0].delta, rows[0].higher_is_better), DeltaTone::worse);
  EXPECT_EQ(rows[2].label, "Windowing / Leakage (lower is better)");
  EXPECT_EQ(rows[2].delta_text, "-1.5%");
  EXPECT_EQ(delta_tone(rows[2].delta, rows[2].higher_is_better), DeltaTone::better);
  EXPECT_EQ(rows[6].label, "High-Angle Return (45–75°)");
  EXPECT_EQ(rows[6].delta_text, "+5.0%");
  EXPECT_EQ(rows[7].label, "Weight Yield (Vol/W³)");
  EXPECT_EQ(rows[7].a, "0.300");
  EXPECT_EQ(rows[8].label, "L / W Ratio");
  EXPECT_EQ(rows[8].delta_text, "0.000");
  EXPECT_EQ(delta_tone(rows[8].delta, rows[8].higher_is_better), DeltaTone::better)
      << "the tone follows the difference itself, not its rounded text";

  for (const CompareRow& row : compare_rows(a, a)) {
    SCOPED_TRACE(row.label);
    EXPECT_TRUE(row.delta_text == "0.0%" || row.delta_text == "0.000");
    EXPECT_EQ(delta_tone(row.delta, row.higher_is_better), DeltaTone::neutral);
  }
}

TEST(CompareCards, OnlyStoneAPinned) {
  LibraryCompareState state;
  state.pin_a = test_support::design_of("Pinned", {});
  state.pin_a->name = "Pinned";
  LibraryCountingEvaluator counter;
  ASSERT_TRUE(refresh_compare(state, counter.evaluator()));
  EXPECT_EQ(counter.calls, 1) << "an empty pin is not evaluated";
  EXPECT_TRUE(state.snapshot_a.valid);
  EXPECT_FALSE(state.snapshot_b.valid);
  EXPECT_EQ(compare_card_title("STONE A", state.snapshot_a), "STONE A: Pinned");
  EXPECT_EQ(compare_card_title("STONE B", state.snapshot_b), "STONE B: Not Assigned");
  EXPECT_EQ(compare_card_facts(state.snapshot_b), "Pin a design from Library or click Active → A/B");
  authoring::CompareSnapshot facts;
  facts.valid = true;
  facts.facet_count = 57;
  facts.length_to_width = 1.0;
  facts.height_to_width = 0.61;
  facts.volume_to_width_cubed = 0.2345;
  EXPECT_EQ(compare_card_facts(facts), "57 facets  •  L/W 1.000  •  H/W 0.610  •  Vol/W³ 0.235");
}

TEST(CompareEvaluations, SwappingTwiceEvaluatesNothingAndRestoresTheLayout) {
  LibraryCompareState state;
  state.pin_a = test_support::design_of("a", {});
  state.pin_a->name = "first";
  state.pin_b = test_support::design_of("b", {});
  state.pin_b->name = "second";
  LibraryCountingEvaluator counter;
  ASSERT_TRUE(refresh_compare(state, counter.evaluator()));
  EXPECT_EQ(counter.calls, 2);
  EXPECT_EQ(counter.last_samples, 80u);
  EXPECT_FALSE(refresh_compare(state, counter.evaluator()));

  swap_compare_pins(state);
  EXPECT_EQ(state.pin_a->name, "second");
  EXPECT_EQ(state.snapshot_a.title, "second");
  EXPECT_FALSE(refresh_compare(state, counter.evaluator()));
  swap_compare_pins(state);
  EXPECT_FALSE(refresh_compare(state, counter.evaluator()));
  EXPECT_EQ(counter.calls, 2);
  EXPECT_EQ(state.pin_a->name, "first");
  EXPECT_EQ(state.snapshot_a.title, "first");
  EXPECT_EQ(state.snapshot_b.title, "second");
}

TEST(CompareEvaluations, AMaterialChangeEvaluatesBothInIt) {
  LibraryCompareState state;
  EXPECT_EQ(compare_materials()[std::size_t(state.material)].label, "Tourmaline (1.62)");
  state.pin_a = test_support::design_of("a", {});
  state.pin_b = test_support::design_of("b", {});
  LibraryCountingEvaluator counter;
  refresh_compare(state, counter.evaluator());
  EXPECT_DOUBLE_EQ(counter.last_ri, 1.624);
  EXPECT_DOUBLE_EQ(counter.last_dispersion, 0.017);

  choose_compare_material(state, 7);
  EXPECT_EQ(compare_materials()[7].label, "Diamond (2.417)");
  ASSERT_TRUE(refresh_compare(state, counter.evaluator()));
  EXPECT_EQ(counter.calls, 4);
  EXPECT_DOUBLE_EQ(counter.last_ri, 2.417);
  EXPECT_DOUBLE_EQ(counter.last_dispersion, 0.044);

  choose_compare_material(state, 8);  // no such row
  choose_compare_material(state, -1);
  EXPECT_EQ(state.material, 7);
  EXPECT_FALSE(refresh_compare(state, counter.evaluator()));
}

TEST(CompareEvaluations, TheShownDesignPinnedAsACopy) {
  shell::testing::Workstation station;
  LibraryCompareState state;
  state.compare_dirty = false;
  EXPECT_FALSE(pin_shown_design(state, nullptr, false));
  EXPECT_FALSE(state.compare_dirty);
  ASSERT_TRUE(pin_shown_design(state, station.model.shown_design(), true));
  EXPECT_TRUE(state.compare_dirty);
  EXPECT_EQ(state.pin_b->id, station.model.shown_design()->id);
  EXPECT_FALSE(state.pin_a);
}

TEST(CompareEvaluations, TheApplicationEvaluatesAnOpenDesignAsNotValid) {
  const authoring::CompareSnapshot open =
      application_compare_evaluator()(testing::open_design(), 1.624, 0.017, compare_samples);
  EXPECT_FALSE(open.valid);
  EXPECT_EQ(compare_card_title("STONE A", open), "STONE A: Not Assigned");
}

// ---- The window drawn headless ----------------------------------------------------------

class LibraryWindow : public testing::SynchronousStudio {
 protected:
  void SetUp() override {
    SynchronousStudio::SetUp();
    state.open = true;
    state.embedded = true;
    state.embed_size = {1280.0f, 800.0f};
  }
  void frame(WorkstationModel& model) {
    ImGui::NewFrame();
    draw_library_compare(model, state, counter.evaluator());
    ImGui::Render();
  }

  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  LibraryCompareState state;
  LibraryCountingEvaluator counter;
};

TEST_F(LibraryWindow, ClosedDrawsAndLoadsNothing) {
  shell::testing::Workstation station;
  state.open = false;
  frame(station.model);
  EXPECT_EQ(ImGui::FindWindowByName(library_window), nullptr);
  EXPECT_FALSE(state.entries_loaded);
}

TEST_F(LibraryWindow, TheLibraryTabLoadsTheEntriesAndTakesAScan) {
  test_support::TemporaryFolder designs("orvel-lib");
  scan_write(designs.path() / "a.asc", scan_round);
  shell::testing::Workstation station;
  frame(station.model);
  EXPECT_NE(ImGui::FindWindowByName(library_window), nullptr);
  EXPECT_EQ(state.entries.size(), 10u);
  EXPECT_EQ(state.pin_a->id, station.model.shown_design()->id);
  EXPECT_EQ(counter.calls, 0) << "the compare tab evaluates only when shown";

  state.pending_folder = designs.path();
  frame(station.model);  // submits; the synchronous slot has the result
  EXPECT_EQ(state.status, "Indexing " + designs.path().string() + "...");
  frame(station.model);
  EXPECT_EQ(state.entries.size(), 11u);
  EXPECT_EQ(state.status, "Indexed 1 local design(s) from " + designs.path().string());
}

TEST_F(LibraryWindow, TheCompareTabEvaluatesOncePerChange) {
  shell::testing::Workstation station;
  state.tab = 1;
  frame(station.model);
  EXPECT_EQ(counter.calls, 2);
  frame(station.model);
  EXPECT_EQ(counter.calls, 2) << "never per frame";
  choose_compare_material(state, 0);
  frame(station.model);
  EXPECT_EQ(counter.calls, 4);
  EXPECT_DOUBLE_EQ(counter.last_ri, 1.544);
}

// The workstation draws the Library in its workspace only, over the dock
// area without the Diagnostics strip.
TEST_F(LibraryPanel, TheWorkstationDrawsTheLibraryInItsWorkspace) {
  testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};
  shell::testing::Workstation station;
  PanelMemory panels;
  const auto studio_frame = [&] {
    ImGui::NewFrame();
    draw_studio_windows(station.model, panels, DockArea{9.0f, 64.0f, 1262.0f, 700.0f});
    ImGui::Render();
  };
  studio_frame();
  EXPECT_FALSE(panels.library.open);
  EXPECT_FALSE(panels.library.entries_loaded);

  panels.workspace = Workspace::library;
  studio_frame();
  EXPECT_TRUE(panels.library.open);
  EXPECT_TRUE(panels.library.entries_loaded);
  const ImGuiWindow* window = ImGui::FindWindowByName(library_window);
  ASSERT_NE(window, nullptr);
  EXPECT_FLOAT_EQ(window->Pos.x, 9.0f);
  EXPECT_FLOAT_EQ(window->Size.y, studio_height(700.0f));
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
