// The Pattern Library & Compare window's rules over a real workstation and
// real folder scans, without a window: the first frame's pins, scans handed
// over through the slot and superseded, the filter, opening and pinning
// entries, and the compare tab's texts, tones and evaluations (counted
// through a stand-in evaluator).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/studios/library_fixture.hpp"
#include "shell/semantics/studios/optics_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/design_builder.hpp"
#include "support/temporary_folder.hpp"
#include "support/hang_limit.hpp"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;
using shell::testing::LibraryCountingEvaluator;
using shell::testing::scan_round;
using shell::testing::scan_write;
using shell::testing::synchronous_workers;

// Drives a LibraryCompareState frame by frame by calling the panel's free functions directly and
// checking the fields they leave behind. Designs come into entries from load_library_entries and
// from folder scans; library_matches picks indices out of them, and pin_entry or
// open_entry_in_project take a design onward. A scan needs pending_folder set, then
// start_pending_scan, then take_scan_result, because entries change only at the take. Pins pass
// through refresh_compare into two snapshots, which the card and table functions turn into text.
// Tests on synchronous workers find the result ready right after the submission, while the two on
// background workers wait for it up to a hang limit.
void library_set_text(std::array<char, 128>& buffer, std::string_view text) {
  // text.copy writes no terminator, so without this fill a shorter text would keep the tail of a
  // longer one set before it.
  buffer.fill('\0');
  // At most 127 characters are copied, so the last byte keeps its zero and the buffer still reads
  // as a C string. Longer text is cut without notice.
  text.copy(buffer.data(), std::min(text.size(), buffer.size() - 1));
}

// Reads the fixed buffer as a C string, so bytes after the first zero do not count.
std::string library_folder_text(const LibraryCompareState& state) { return std::string(state.folder.data()); }

// A scanned entry is told from a built-in one by its non-empty source_path. With just the ten
// built-ins loaded this gives 0.
std::size_t library_local_count(const LibraryCompareState& state) {
  return std::size_t(std::count_if(state.entries.begin(), state.entries.end(),
                                   [](const authoring::LibraryEntry& e) { return !e.source_path.empty(); }));
}

// Scans `folder` as the panel does on its next frame and takes the result.
void library_scan_now(LibraryCompareState& state, const fs::path& folder) {
  state.pending_folder = folder;
  // A failed ASSERT returns from this helper alone, not from the test that called it, which is
  // also why the helper must return void.
  ASSERT_TRUE(start_pending_scan(state));
  // Taking the result at once works because the states passed in here run on synchronous workers.
  // On background workers the scan might not have ended yet, and the caller would have to poll.
  ASSERT_TRUE(take_scan_result(state));
}

// Holds nothing: each test builds its own state, so no entries or pins carry over from one test to
// the next.
class LibraryPanel : public ::testing::Test {};

TEST_F(LibraryPanel, TheFirstFrameWithNoShownDesignPinsTheFirstAndEighthBuiltIns) {
  LibraryCompareState state{synchronous_workers()};
  // Cleared first, so that finding it true further down proves the load itself asked for a new
  // comparison.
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
  // The emptied pin is the probe: a second load that did its work again would put the eighth
  // built-in back into it.
  EXPECT_FALSE(load_library_entries(state, nullptr));
  EXPECT_FALSE(state.pin_b);
}

TEST_F(LibraryPanel, TheFirstFramePinsTheShownDesignAndKeepsEarlierPins) {
  shell::testing::Workstation station;
  const domain::Design* shown = station.model.shown_design();
  ASSERT_NE(shown, nullptr);
  LibraryCompareState state{synchronous_workers()};
  load_library_entries(state, shown);
  ASSERT_TRUE(state.pin_a);
  // A shown design goes into pin A ahead of the first built-in entry, which is used only when
  // nothing is shown.
  EXPECT_EQ(state.pin_a->id, shown->id);

  LibraryCompareState pinned{synchronous_workers()};
  // Pinned before the first load. The load may fill only what is empty, so B must keep this design
  // while A gets the first built-in.
  pinned.pin_b = *shown;
  load_library_entries(pinned, nullptr);
  EXPECT_EQ(pinned.pin_b->id, shown->id);
  EXPECT_EQ(pinned.pin_a->id, pinned.entries[0].design->id);
  EXPECT_EQ(pinned_names_line(LibraryCompareState{synchronous_workers()}), "A: None   |   B: None");
}


TEST_F(LibraryPanel, AScanAddsLocalEntriesAndAFolderWithoutDesignsTakesThemAwayInRed) {
  test_support::TemporaryFolder designs("orvel-lib");
  scan_write(designs.path() / "a.asc", scan_round);
  scan_write(designs.path() / "b.gcs", scan_round);
  test_support::TemporaryFolder empty("orvel-lib");
  // The folder is not empty on disk, but its one file has neither of the two pattern extensions,
  // so the scan has nothing to index.
  scan_write(empty.path() / "notes.txt", "nothing here");

  LibraryCompareState state{synchronous_workers()};
  load_library_entries(state, nullptr);
  state.pending_folder = designs.path();
  ASSERT_TRUE(start_pending_scan(state));
  // The start writes the folder text and the "Indexing" status before any result is taken, so
  // these two checks have to stand between the start and the take.
  EXPECT_EQ(library_folder_text(state), designs.path().string());
  EXPECT_EQ(state.status, "Indexing " + designs.path().string() + "...");
  ASSERT_TRUE(take_scan_result(state));
  // Ten built-in entries plus the two scanned ones.
  EXPECT_EQ(state.entries.size(), 12u);
  EXPECT_EQ(library_local_count(state), 2u);
  EXPECT_EQ(state.status, "Indexed 2 local design(s) from " + designs.path().string());
  EXPECT_FALSE(state.status_is_error);
  EXPECT_FALSE(take_scan_result(state)) << "a result is handed over once";

  // A scan that finds nothing still hands over a result, and that result replaces the earlier
  // local entries: 12 entries go back to 10.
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
  LibraryCompareState state{synchronous_workers()};
  load_library_entries(state, nullptr);
  library_scan_now(state, designs.path());

  EXPECT_EQ(library_matches(state).size(), 12u);
  state.shape = "Local";
  // The matches are indices into entries, not entries. The built-ins hold 0 to 9 and the scanned
  // ones follow, so the two files are 10 and 11.
  EXPECT_EQ(library_matches(state), (std::vector<std::size_t>{10, 11}));
  state.shape = "Round";
  for (const std::size_t i : library_matches(state)) EXPECT_EQ(state.entries[i].shape, "Round");
  // The loop above would also pass on an empty list, so this check is what gives it meaning.
  EXPECT_FALSE(library_matches(state).empty());

  // The search text is found in the file's name, any letter case.
  state.shape = "All";
  // Both files were written with the same content, so just the file name can single one out. The
  // shape is back at "All" by now, so that the chip drops nothing before the search applies.
  library_set_text(state.search, "B.ASC");
  ASSERT_EQ(library_matches(state).size(), 1u);
  EXPECT_EQ(state.entries[library_matches(state)[0]].description, "b.asc");
  library_set_text(state.search, "no such pattern");
  EXPECT_TRUE(library_matches(state).empty());
}


TEST_F(LibraryPanel, ASecondScanSupersedesTheFirst) {
  test_support::TemporaryFolder first("orvel-lib");
  test_support::TemporaryFolder second("orvel-lib");
  // Three files here against one in the second folder, so a result from the wrong scan would show
  // in both the count and the name.
  for (int i = 0; i < 3; ++i) scan_write(first.path() / ("f" + std::to_string(i) + ".asc"), scan_round);
  scan_write(second.path() / "s.asc", scan_round);
  LibraryCompareState state{synchronous_workers()};
  // The first scan has finished but was not taken when the second starts.
  state.pending_folder = first.path();
  // With synchronous workers the scan has already run when this returns, and its result waits in
  // the slot. The next start must discard it.
  ASSERT_TRUE(start_pending_scan(state));
  state.pending_folder = second.path();
  ASSERT_TRUE(start_pending_scan(state));
  ASSERT_TRUE(take_scan_result(state));
  // load_library_entries is not called in this test, so there are no built-ins and the single
  // scanned entry stands alone.
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.entries[0].description, "s.asc");
  EXPECT_EQ(state.status, "Indexed 1 local design(s) from " + second.path().string());
  // The first scan's result was dropped, not queued behind the second, so nothing is left to take.
  EXPECT_FALSE(take_scan_result(state));
}

TEST(LibraryScanInBackground, ASecondScanSupersedesAFirstStillRunning) {
  test_support::TemporaryFolder first("orvel-lib");
  test_support::TemporaryFolder second("orvel-lib");
  // Forty files give the first scan enough work to be probably still running when the second is
  // submitted. The checks hold either way, since a finished but untaken result is dropped too.
  for (int i = 0; i < 40; ++i) scan_write(first.path() / ("f" + std::to_string(i) + ".asc"), scan_round);
  scan_write(second.path() / "s.asc", scan_round);
  // Workers of the test's own, in the background.
  const auto workers = std::make_shared<StudioWorkers>();
  LibraryCompareState state{workers};
  state.pending_folder = first.path();
  ASSERT_TRUE(start_pending_scan(state));
  state.pending_folder = second.path();
  ASSERT_TRUE(start_pending_scan(state));
  const auto end = std::chrono::steady_clock::now() + test_support::hang_limit;
  // The deadline keeps a stuck worker from hanging the run. If it passes, the loop ends and the
  // take below fails the test.
  while (state.scan.busy() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(take_scan_result(state));
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.entries[0].description, "s.asc");
  EXPECT_FALSE(take_scan_result(state));
  // The superseded worker may still be scanning; the process's statics
  // must outlive it.
  EXPECT_TRUE(workers->wait(test_support::hang_limit));
}

TEST_F(LibraryPanel, OpenInProjectTwiceAddsTwoDesigns) {
  shell::testing::Workstation station;
  LibraryCompareState state{synchronous_workers()};
  load_library_entries(state, nullptr);
  const std::size_t before = station.application.project().designs.size();
  ASSERT_TRUE(open_entry_in_project(station.model, state, 0));
  EXPECT_EQ(state.status, "Opened '" + state.entries[0].name + "' in current project.");
  EXPECT_FALSE(state.status_is_error);
  ASSERT_TRUE(open_entry_in_project(station.model, state, 0));
  const auto& designs = station.application.project().designs;
  ASSERT_EQ(designs.size(), before + 2);
  // Both designs come from the same entry, yet each needs its own id, or the project could not
  // tell them apart.
  EXPECT_NE(designs[before].id, designs[before + 1].id);
  EXPECT_EQ(designs[before].name, state.entries[0].name);
  // rfind with position 0 tests whether the name begins with the entry's name. The first copy must
  // keep the name exactly, while the second may have something added after it.
  EXPECT_EQ(designs[before + 1].name.rfind(state.entries[0].name, 0), 0u) << designs[before + 1].name;

  // An entry without a design does nothing and leaves the status.
  state.entries[1].design.reset();
  state.status = "kept";
  EXPECT_FALSE(open_entry_in_project(station.model, state, 1));
  // Index 99 lies past the ten entries and must be refused like an entry without a design, without
  // being read.
  EXPECT_FALSE(open_entry_in_project(station.model, state, 99));
  EXPECT_EQ(state.status, "kept");
  EXPECT_EQ(designs.size(), before + 2);
}

TEST_F(LibraryPanel, PinningAnEntryCopiesItsDesign) {
  LibraryCompareState state{synchronous_workers()};
  load_library_entries(state, nullptr);
  state.compare_dirty = false;
  // The last argument chooses the side: true pins to B, false to A.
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
  // A refused pin must leave the earlier one in place, so A still holds the design of entry 2
  // afterwards.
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
  // The index part is built with the domain's own formatter instead of being written out, so this
  // check does not fix how many digits it shows.
  EXPECT_EQ(library_card_facts(entry), "Local  |  57f  |  RI " +
                                           domain::display::shown(domain::display::Quantity::refractive_index, 1.544, '.'));
  // The ratio is rounded to three decimals, so 1.3456 becomes 1.346. The gear is printed as it is.
  EXPECT_EQ(library_card_ratio(entry), "L/W 1.346  |  96 idx");
}

// The box around every corner of a plan drawing.

// ---- The compare tab ------------------------------------------------------------------

TEST(CompareTexts, DeltasAndRatios) {
  // One amount as a fraction, with the plain percentage, the signed percentage and the signed
  // ratio expected for it.
  struct Case {
    double x;
    const char* pct;
    const char* delta;
    const char* ratio;
  };
  // An amount that rounds to zero loses its sign: -0.0004 is -0.04 percent and must read 0.0%, not
  // -0.0%. Only the two delta forms put a plus before a gain, so 0.015 is 1.5% as a value but
  // +1.5% as a difference.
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

// The second argument says whether higher is better. It turns the meaning of the sign round, so
// the same -0.015 is better for leakage and worse for brightness.
TEST(CompareTexts, TonesFollowWhichWayIsBetter) {
  EXPECT_EQ(delta_tone(-0.015, false), DeltaTone::better);  // less leakage
  EXPECT_EQ(delta_tone(0.015, false), DeltaTone::worse);
  EXPECT_EQ(delta_tone(-0.015, true), DeltaTone::worse);  // a drop of brightness
  EXPECT_EQ(delta_tone(0.015, true), DeltaTone::better);
  // A difference of 0.0001 either way counts as no change, whichever direction is the better one.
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
  // B starts as a copy of A, so the measures not set below stay equal and have no difference.
  authoring::CompareSnapshot b = a;
  b.cos_brightness = 0.58;
  b.leakage = 0.105;
  b.return_beyond_45 = 0.25;
  b.length_to_width = 1.0004;
  const std::vector<CompareRow> rows = compare_rows(a, b);
  // The rows are read by index from here on, so their order in the table is part of what is
  // checked.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].label, "COS Brightness (face-up)");
  EXPECT_EQ(rows[0].a, "60.0%");
  // The difference is B minus A: 0.58 - 0.60 = -0.02, shown as -2.0%. Higher is better in this
  // row, so the drop is worse.
  EXPECT_EQ(rows[0].delta_text, "-2.0%");
  EXPECT_EQ(delta_tone(rows[0].delta, rows[0].higher_is_better), DeltaTone::worse);
  EXPECT_EQ(rows[2].label, "Windowing / Leakage (lower is better)");
  // 0.105 - 0.12 = -0.015. This row prefers lower values, so a negative difference counts as
  // better.
  EXPECT_EQ(rows[2].delta_text, "-1.5%");
  EXPECT_EQ(delta_tone(rows[2].delta, rows[2].higher_is_better), DeltaTone::better);
  EXPECT_EQ(rows[6].label, "High-Angle Return (45–75°)");
  EXPECT_EQ(rows[6].delta_text, "+5.0%");
  EXPECT_EQ(rows[7].label, "Weight Yield (Vol/W³)");
  EXPECT_EQ(rows[7].a, "0.300");
  EXPECT_EQ(rows[8].label, "L / W Ratio");
  EXPECT_EQ(rows[8].delta_text, "0.000");
  // 1.0004 - 1.0 = 0.0004 prints as 0.000, but it is larger than the 0.0001 that still counts as
  // neutral, so the row keeps a tone.
  EXPECT_EQ(delta_tone(rows[8].delta, rows[8].higher_is_better), DeltaTone::better)
      << "the tone follows the difference itself, not its rounded text";

  // A stone against itself must be neutral in each row. Two texts are accepted because some rows
  // show percentages and others plain ratios.
  for (const CompareRow& row : compare_rows(a, a)) {
    SCOPED_TRACE(row.label);
    EXPECT_TRUE(row.delta_text == "0.0%" || row.delta_text == "0.000");
    EXPECT_EQ(delta_tone(row.delta, row.higher_is_better), DeltaTone::neutral);
  }
}

TEST(CompareCards, OnlyStoneAPinned) {
  LibraryCompareState state{synchronous_workers()};
  state.pin_a = test_support::design_of("Pinned", {});
  state.pin_a->name = "Pinned";
  LibraryCountingEvaluator counter;
  ASSERT_TRUE(refresh_compare(state, counter.evaluator()));
  EXPECT_EQ(counter.calls, 1) << "an empty pin is not evaluated";
  EXPECT_TRUE(state.snapshot_a.valid);
  EXPECT_FALSE(state.snapshot_b.valid);
  EXPECT_EQ(compare_card_title("STONE A", state.snapshot_a), "STONE A: Pinned");
  EXPECT_EQ(compare_card_title("STONE B", state.snapshot_b), "STONE B: Not Assigned");
  // Without a valid snapshot the facts line gives a hint on how to fill the pin instead of a row
  // of zeros.
  EXPECT_EQ(compare_card_facts(state.snapshot_b), "Pin a design from Library or click Active → A/B");
  // Filled by hand, so the wording is checked without any evaluation. Ratios get three decimals:
  // 0.61 is padded to 0.610 and 0.2345 is rounded to 0.235.
  authoring::CompareSnapshot facts;
  facts.valid = true;
  facts.facet_count = 57;
  facts.length_to_width = 1.0;
  facts.height_to_width = 0.61;
  facts.volume_to_width_cubed = 0.2345;
  EXPECT_EQ(compare_card_facts(facts), "57 facets  •  L/W 1.000  •  H/W 0.610  •  Vol/W³ 0.235");
}

TEST(CompareEvaluations, SwappingTwiceEvaluatesNothingAndRestoresTheLayout) {
  LibraryCompareState state{synchronous_workers()};
  state.pin_a = test_support::design_of("a", {});
  state.pin_a->name = "first";
  state.pin_b = test_support::design_of("b", {});
  state.pin_b->name = "second";
  LibraryCountingEvaluator counter;
  ASSERT_TRUE(refresh_compare(state, counter.evaluator()));
  // One call for each of the two pins. The refresh after it finds nothing changed, returns false
  // and must not add to the count.
  EXPECT_EQ(counter.calls, 2);
  EXPECT_EQ(counter.last_samples, 80u);
  EXPECT_FALSE(refresh_compare(state, counter.evaluator()));

  swap_compare_pins(state);
  EXPECT_EQ(state.pin_a->name, "second");
  // Checked before the next refresh, so the snapshot can only have moved with its pin in the swap
  // itself. If the swap left the snapshots behind, the cards would name the wrong stones until
  // they were evaluated again.
  EXPECT_EQ(state.snapshot_a.title, "second");
  EXPECT_FALSE(refresh_compare(state, counter.evaluator()));
  swap_compare_pins(state);
  EXPECT_FALSE(refresh_compare(state, counter.evaluator()));
  // Still the two calls of the first refresh, after two swaps with a refresh following each.
  EXPECT_EQ(counter.calls, 2);
  EXPECT_EQ(state.pin_a->name, "first");
  EXPECT_EQ(state.snapshot_a.title, "first");
  EXPECT_EQ(state.snapshot_b.title, "second");
}

TEST(CompareEvaluations, AMaterialChangeEvaluatesBothInIt) {
  LibraryCompareState state{synchronous_workers()};
  // The label shows a shortened index. The evaluator must get the table's full value, 1.624, as
  // checked below.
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
  // Two calls from the first refresh and two more now: the material applies to both stones, so
  // neither snapshot can be kept.
  EXPECT_EQ(counter.calls, 4);
  EXPECT_DOUBLE_EQ(counter.last_ri, 2.417);
  EXPECT_DOUBLE_EQ(counter.last_dispersion, 0.044);

  // Valid rows end at 7. A choice outside them is ignored, so it neither changes the material nor
  // makes the next refresh evaluate anything.
  choose_compare_material(state, 8);  // no such row
  choose_compare_material(state, -1);
  EXPECT_EQ(state.material, 7);
  EXPECT_FALSE(refresh_compare(state, counter.evaluator()));
}

TEST(CompareEvaluations, TheShownDesignPinnedAsACopy) {
  shell::testing::Workstation station;
  LibraryCompareState state{synchronous_workers()};
  state.compare_dirty = false;
  // With no design shown the pin is refused and compare_dirty stays false, so no needless
  // evaluation follows.
  EXPECT_FALSE(pin_shown_design(state, nullptr, false));
  EXPECT_FALSE(state.compare_dirty);
  ASSERT_TRUE(pin_shown_design(state, station.model.shown_design(), true));
  EXPECT_TRUE(state.compare_dirty);
  EXPECT_EQ(state.pin_b->id, station.model.shown_design()->id);
  EXPECT_FALSE(state.pin_a);
}

TEST(CompareEvaluations, TheApplicationEvaluatesAnOpenDesignAsNotValid) {
  // This goes through the application's real evaluator, not the counting one. The design does not
  // close into a solid, so its snapshot is not valid, and the card then words it just like an
  // empty pin.
  const authoring::CompareSnapshot open =
      application_compare_evaluator()(shell::testing::open_design(), 1.624, 0.017, compare_samples);
  EXPECT_FALSE(open.valid);
  EXPECT_EQ(compare_card_title("STONE A", open), "STONE A: Not Assigned");
}

// ---- Answers through the slot and rows outside the table ---------------------------------

// A scan on a background worker: while it runs the status says the folder
// is being indexed and the entries stay; its result arrives once, on a
// later poll.
TEST(LibraryScanInBackground, AScanArrivesOnceOnALaterPoll) {
  test_support::TemporaryFolder designs("orvel-lib");
  for (int i = 0; i < 3; ++i) scan_write(designs.path() / ("d" + std::to_string(i) + ".asc"), scan_round);
  const auto workers = std::make_shared<StudioWorkers>();
  LibraryCompareState state{workers};
  // The built-ins are loaded first, so there are ten entries that must stay unchanged while the
  // scan is on its way.
  load_library_entries(state, nullptr);
  state.pending_folder = designs.path();
  ASSERT_TRUE(start_pending_scan(state));
  EXPECT_EQ(state.status, "Indexing " + designs.path().string() + "...");
  EXPECT_EQ(state.entries.size(), 10u) << "nothing arrives inside the submission";
  const auto end = std::chrono::steady_clock::now() + test_support::hang_limit;
  bool arrived = false;
  // Each pass polls once, as a frame would, and sleeps only when nothing has come. The deadline
  // turns a scan that never arrives into a failure instead of a hang.
  while (!arrived && std::chrono::steady_clock::now() < end) {
    arrived = take_scan_result(state);
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(arrived);
  EXPECT_EQ(library_local_count(state), 3u);
  // The ten built-ins and the three scanned files: the arriving result is added to the built-ins
  // and does not replace them.
  EXPECT_EQ(state.entries.size(), 13u);
  EXPECT_EQ(state.status, "Indexed 3 local design(s) from " + designs.path().string());
  EXPECT_FALSE(take_scan_result(state));
  EXPECT_FALSE(state.scan.busy());
  EXPECT_TRUE(workers->wait(test_support::hang_limit));
}

TEST(CompareEvaluations, AMaterialRowOutsideTheTableEvaluatesInTheNearestRow) {
  struct Case {
    std::int32_t row;
    double ri;
    double dispersion;
  };
  // Rows below the table use its first row and rows past its end use its last: -5 and -1 give
  // 1.544, 8 and 1000 give 2.417.
  const Case cases[] = {{-5, 1.544, 0.013}, {-1, 1.544, 0.013}, {8, 2.417, 0.044}, {1000, 2.417, 0.044}};
  for (const Case& c : cases) {
    LibraryCompareState state{synchronous_workers()};
    state.pin_a = test_support::design_of("a", {});
    // Set directly, since choose_compare_material ignores such a row. refresh_compare must
    // therefore bring the row into range itself before it reads the table.
    state.material = c.row;  // a row the chooser never gives
    LibraryCountingEvaluator counter;
    ASSERT_TRUE(refresh_compare(state, counter.evaluator())) << c.row;
    // Only A is pinned, so a single call is expected.
    EXPECT_EQ(counter.calls, 1) << c.row;
    EXPECT_DOUBLE_EQ(counter.last_ri, c.ri) << c.row;
    EXPECT_DOUBLE_EQ(counter.last_dispersion, c.dispersion) << c.row;
  }
}

}  // namespace
}  // namespace orvel::shell
