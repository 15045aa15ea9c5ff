// The Bench's rules: the cached plan and walk over a real workstation, the
// texts the faceter reads, what the keys and clicks do, and which view and
// face looks the stone diagram shows.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/studios/bench_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"

namespace orvel::shell {
namespace {

using testing::bench_diagram_state;
using testing::bench_step;
using testing::bench_walk;

// Asks the model anew at each call. Tests that edit the design call it again before the next
// refresh rather than holding on to an earlier reference.
const domain::Design& bench_shown(testing::Workstation& station) {
  const domain::Design* design = station.model.shown_design();
  EXPECT_NE(design, nullptr);
  return *design;
}

// The refresh tests compare this count before and after a refresh: an unchanged number means the
// walk was kept, zero means it was started over.
std::uint64_t bench_done(const BenchPanelState& state) { return bench_cut_notches(state.assistant); }

// ---- The cache ----------------------------------------------------------

TEST(BenchCache, BuildsThePlanIndexAndWalkOnceForADesignAndToken) {
  testing::Workstation station;
  const domain::Design& design = bench_shown(station);
  BenchPanelState state;
  // True reports a rebuild. A fresh state has nothing cached, so the first call must build; the
  // second call below, with the same design and no edit between, must report false.
  EXPECT_TRUE(refresh_bench_cache(station.application, design, state));
  // An empty plan would let the loop below pass without checking a single step, so the test stops
  // here.
  ASSERT_FALSE(state.plan.steps.empty());
  EXPECT_EQ(state.cached_design, design.id);
  // The loop reads both vectors with one index, so unequal sizes have to end the test first.
  ASSERT_EQ(state.assistant.steps.size(), state.plan.steps.size());
  for (std::size_t i = 0; i < state.plan.steps.size(); ++i) {
    const plan::CutStep& step = state.plan.steps[i];
    // The key joins design id and tier id, so progress belongs to one tier of one design, and
    // equal tiers in two designs stay apart.
    EXPECT_EQ(state.assistant.steps[i].key, design.id.to_string() + ":" + step.tier_id.to_string());
    EXPECT_EQ(state.assistant.steps[i].notch_count, step.facets.size());
    // Halves are coded 1 for the crown and 0 for the rest, the same coding that bench_walk takes
    // as its second argument.
    EXPECT_EQ(state.assistant.steps[i].half, crown_half(step.side) ? 1 : 0);
  }
  EXPECT_EQ(state.facet_index.size(), domain::expand_facets(design).facets.size());
  // One notch is marked before the second refresh, so a walk rebuilt by mistake would show as 0
  // done instead of 1.
  state.assistant.mark_active_and_advance();
  EXPECT_FALSE(refresh_bench_cache(station.application, design, state));
  EXPECT_EQ(bench_done(state), 1u);
}

TEST(BenchCache, AnotherDesignRebuildsAndStartsItsOwnWalk) {
  // Both designs come from the same brilliant, so it is the design's identity, not a different
  // cut, that must trigger the rebuild.
  testing::Workstation station(
      shell::testing::project_with({test_support::brilliant_193(), test_support::brilliant_193("second")}));
  const project::Project& project = station.application.project();
  ASSERT_EQ(project.designs.size(), 2u);
  BenchPanelState state;
  refresh_bench_cache(station.application, project.designs[0], state);
  // Gives the first design some progress, so that the 0 expected later proves none of it was
  // carried over.
  state.assistant.mark_active_and_advance();
  EXPECT_TRUE(refresh_bench_cache(station.application, project.designs[1], state));
  EXPECT_EQ(state.cached_design, project.designs[1].id);
  EXPECT_EQ(bench_done(state), 0u);
  // The id's text takes the first 32 characters of the key, ahead of the colon, which shows the
  // walk was keyed to the second design.
  EXPECT_EQ(state.assistant.steps.front().key.substr(0, 32), project.designs[1].id.to_string());
}

TEST(BenchCache, AnEditAndItsUndoThatKeepTheTiersKeepTheProgress) {
  testing::Workstation station;
  BenchPanelState state;
  refresh_bench_cache(station.application, bench_shown(station), state);
  for (int i = 0; i < 3; ++i) state.assistant.mark_active_and_advance();
  // Copied out of the plan, because the refresh after the edit rebuilds the steps it came from.
  const base::TierId tier = state.plan.steps.front().tier_id;
  ASSERT_TRUE(station.application.set_tier_angle(tier, 0.7, std::nullopt, true));
  // A changed angle makes the cached plan stale, so it is rebuilt, but the tiers and with them the
  // step keys are the same, and the three marks survive.
  EXPECT_TRUE(refresh_bench_cache(station.application, bench_shown(station), state));
  EXPECT_EQ(bench_done(state), 3u);
  ASSERT_TRUE(station.application.undo());
  // Undo counts as a further change: the refresh rebuilds again instead of taking the cache for
  // current, and the marks survive this too.
  EXPECT_TRUE(refresh_bench_cache(station.application, bench_shown(station), state));
  EXPECT_EQ(bench_done(state), 3u);
}

TEST(BenchCache, RemovingATierStartsTheWalkAfresh) {
  testing::Workstation station;
  BenchPanelState state;
  refresh_bench_cache(station.application, bench_shown(station), state);
  for (int i = 0; i < 3; ++i) state.assistant.mark_active_and_advance();
  // Taking away one tier changes the list of step keys. The walk then drops its progress as a
  // whole, including marks on steps that remain.
  ASSERT_TRUE(station.application.remove_tier({state.plan.steps.back().tier_id}));
  EXPECT_TRUE(refresh_bench_cache(station.application, bench_shown(station), state));
  EXPECT_EQ(bench_done(state), 0u);
  EXPECT_EQ(state.assistant.steps.size(), state.plan.steps.size());
}

TEST(BenchCache, PendingAdvancesAreSpentOnceByTheRefresh) {
  testing::Workstation station(shell::testing::project_with({test_support::brilliant_193()}));
  BenchPanelState state;
  // Advances can be requested before any walk exists. The refresh first builds the steps, then
  // plays the 43 advances on them and sets the request back to 0.
  state.pending_advances = 43;
  refresh_bench_cache(station.application, bench_shown(station), state);
  EXPECT_EQ(state.pending_advances, 0);
  EXPECT_EQ(bench_done(state), 43u);
  // Forces a rebuild with the design unchanged. The count must stay at 43: the marks are kept by
  // key, and the spent advances are not played a second time.
  state.cache_valid = false;
  refresh_bench_cache(station.application, bench_shown(station), state);
  EXPECT_EQ(bench_done(state), 43u);
}

// ---- Texts, keys and clicks ---------------------------------------------

TEST(BenchTexts, ProgressAndPassLabels) {
  // With no notches there is nothing to divide by, and the share reads 0.0%.
  EXPECT_EQ(bench_progress_label(bench::CuttingAssistant{}), "0 / 0 cut (0.0%)");
  bench::CuttingAssistant assistant = bench_walk({2, 1});
  assistant.mark_active_and_advance();
  EXPECT_EQ(bench_progress_label(assistant), "1 / 3 cut (33.3%)");
  // Each pass keeps its own marks. Two of three notches here give Pre-Polish 66.7%, while Cut
  // stays at its earlier 1 of 3 and Polish at zero.
  assistant.set_active_pass(bench::BenchPass::pre_polish);
  assistant.mark_active_and_advance();
  assistant.mark_active_and_advance();
  EXPECT_EQ(bench_pass_labels(assistant),
            (std::vector<std::string>{"1. Cut (33.3%)", "2. Pre-Polish (66.7%)", "3. Polish (0.0%)"}));
  EXPECT_EQ(bench_pass_labels(bench::CuttingAssistant{}),
            (std::vector<std::string>{"1. Cut (0.0%)", "2. Pre-Polish (0.0%)", "3. Polish (0.0%)"}));
}

TEST(BenchTexts, TheCheaterClampsAtFourEitherWay) {
  EXPECT_EQ(bench_cheater_text(0.0), "0");
  double cheater = bench_cheater_moved(0.0, -0.25);
  EXPECT_EQ(bench_cheater_text(cheater), "-0.25");
  // From -0.25 the limit of -4 is reached after 15 moves; the other 25 must leave it there. On the
  // way back 32 moves reach +4 and the last 8 change nothing.
  for (int i = 0; i < 40; ++i) cheater = bench_cheater_moved(cheater, -0.25);
  EXPECT_DOUBLE_EQ(cheater, -4.0);
  EXPECT_EQ(bench_cheater_text(cheater), "-4");
  for (int i = 0; i < 40; ++i) cheater = bench_cheater_moved(cheater, 0.25);
  EXPECT_DOUBLE_EQ(cheater, 4.0);
  // Positive values carry a plus sign, zero carries none, and trailing zeros are dropped, so -4.0
  // reads "-4".
  EXPECT_EQ(bench_cheater_text(1.5), "+1.5");
}

TEST(BenchTexts, ThePassChoosesItsLapAndALapLeavesThePass) {
  BenchPanelState state;
  state.assistant = bench_walk({2});
  // Indexed by pass number: pass 0 takes lap 1, pass 1 lap 3, pass 2 lap 4.
  const std::int32_t laps[] = {1, 3, 4};
  for (int pass : {2, 1, 0}) {
    choose_bench_pass(state, pass);
    EXPECT_EQ(static_cast<int>(state.assistant.active_pass), pass);
    EXPECT_EQ(state.lap, laps[pass]);
  }
  choose_bench_pass(state, 2);
  state.lap = 0;  // the lap control writes the lap alone
  // There is no pass 7, so the call must change nothing. The lap of 0 written just before shows
  // this: choosing polish again would have put it back to 4.
  choose_bench_pass(state, 7);
  EXPECT_EQ(state.assistant.active_pass, bench::BenchPass::polish);
  EXPECT_EQ(state.lap, 0);
}

TEST(BenchKeys, OneActAtMostAndNoneWhileTypingOrUnfocused) {
  struct Case {
    bool focused, typing, mark, right, left;
    BenchKey expected;
  };
  // When several keys arrive together, mark wins over right and right over left. Typing or lost
  // focus silences all three.
  const Case cases[] = {
      {true, false, true, true, true, BenchKey::mark},       {true, false, false, true, true, BenchKey::next},
      {true, false, false, false, true, BenchKey::previous}, {true, false, false, false, false, BenchKey::none},
      {true, true, true, true, true, BenchKey::none},        {false, false, true, true, true, BenchKey::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bench_key(c.focused, c.typing, c.mark, c.right, c.left), c.expected)
        << c.focused << c.typing << c.mark << c.right << c.left;
  }
  bench::CuttingAssistant assistant = bench_walk({3});
  // Mark finishes notch 0 and moves to 1, next moves to 2 without marking, previous returns to 1,
  // and none stays. Only one notch ends up cut.
  apply_bench_key(assistant, BenchKey::mark);
  apply_bench_key(assistant, BenchKey::next);
  EXPECT_EQ(assistant.current_notch, 2u);
  apply_bench_key(assistant, BenchKey::previous);
  apply_bench_key(assistant, BenchKey::none);
  EXPECT_EQ(assistant.current_notch, 1u);
  EXPECT_EQ(bench_cut_notches(assistant), 1u);
}

TEST(BenchClicks, TheDopFlipAndTheSequenceJump) {
  // Step 0 belongs to half 0, the pavilion, and step 1 to half 1, the crown. A transfer is pending
  // whenever the active step's half is not the one on the dop.
  bench::CuttingAssistant assistant = bench_walk({2, 3}, {0, 1});
  EXPECT_EQ(assistant.half_on_dop, bench::HalfOnDop::pavilion);
  flip_bench_dop(assistant);
  EXPECT_EQ(assistant.half_on_dop, bench::HalfOnDop::crown);
  EXPECT_TRUE(assistant.transfer_pending);
  flip_bench_dop(assistant);
  EXPECT_FALSE(assistant.transfer_pending);

  // A fully done step is entered at notch 0; a partly done one at its first
  // undone notch; a row past the end is the last step.
  assistant.toggle_notch(1, 0);
  assistant.toggle_notch(1, 1);
  assistant.toggle_notch(1, 2);
  jump_to_bench_step(assistant, 1);
  EXPECT_EQ(assistant.current_notch, 0u);
  // Step 1 is a crown step while the pavilion is still on the dop, so the jump itself raises the
  // pending transfer; jumping back to step 0 clears it.
  EXPECT_TRUE(assistant.transfer_pending);
  assistant.toggle_notch(0, 0);
  jump_to_bench_step(assistant, 0);
  EXPECT_EQ(assistant.current_notch, 1u);
  EXPECT_FALSE(assistant.transfer_pending);
  jump_to_bench_step(assistant, 9);
  EXPECT_EQ(assistant.current_step, 1u);
}

// ---- The step card ------------------------------------------------------

TEST(BenchCard, IndexReadoutOfAStepWithAndWithoutFacets) {
  // Without facets the notch falls back to the first place, which gives the counter "1 / 0" even
  // though notch 3 was asked for.
  const BenchIndexReadout empty = bench_index_readout(bench_step(domain::FacetSide::crown, {}), 3);
  EXPECT_EQ(empty.setting, "--");
  EXPECT_EQ(empty.counter, "1 / 0");
  const plan::CutStep step = bench_step(domain::FacetSide::crown, {0, 24, 48});
  // Index 0 is shown as the gear's own number, 96 here, since both name the same tooth.
  const BenchIndexReadout first = bench_index_readout(step, 0);
  EXPECT_EQ(first.setting, "96");
  EXPECT_EQ(first.counter, "1 / 3");
  // A notch past the end is held at the last facet: 7 becomes the third of three, index 48.
  const BenchIndexReadout beyond = bench_index_readout(step, 7);
  EXPECT_EQ(beyond.setting, "48");
  EXPECT_EQ(beyond.counter, "3 / 3");
}

TEST(BenchCard, InstructionLines) {
  plan::CutStep recut = bench_step(domain::FacetSide::pavilion, {3}, "Cut deeper");
  recut.kind = plan::Recut{{}, "P1", 0.0, 0.0};
  plan::CutStep bare_recut = bench_step(domain::FacetSide::pavilion, {3});
  bare_recut.kind = plan::Recut{{}, "P2", 0.0, 0.0};
  struct Case {
    plan::CutStep step;
    std::string expected;
  };
  // A step's own instruction comes first, with the recut note joined behind it. A recut without
  // instruction shows the note alone, and only a step with neither falls back to the text for its
  // side.
  const Case cases[] = {
      {bench_step(domain::FacetSide::crown, {1}, "Meet the table"), "Meet the table"},
      {recut, "Cut deeper  |  Recut of P1"},
      {bare_recut, "Recut of P2"},
      {bench_step(domain::FacetSide::girdle, {1}), "Set girdle outline at 90.00 deg."},
      {bench_step(domain::FacetSide::table, {1}), "Cut table flat to meet crown breaks."},
      {bench_step(domain::FacetSide::pavilion, {1}), "Cut cleanly to meetpoint."},
      {bench_step(domain::FacetSide::culet, {1}), "Cut cleanly to meetpoint."},
  };
  for (const Case& c : cases) EXPECT_EQ(bench_instruction_line(c.step), c.expected);
}

TEST(BenchCard, NotesAgainstTheMachineAndTheMaterial) {
  const std::string adapter = "45° Table Adapter Active — Set mast to 45.00° for true 0.00° table";
  const std::string quill = "Quill Clearance Risk: tier angle is below machine minimum (6.00°)";
  const std::string critical = "Critical Angle Risk: pavilion angle near critical (40.49° for RI 1.54) — tilt-windowing possible";
  const std::string chirality = "CW Gear Chirality Check: Asymmetric cut — verify mirror direction before cutting";
  // The defaults matter to the cases below: a clockwise 96 gear, a 6° minimum and the 45° adapter
  // present. Each variant changes one of them.
  const MachinePreferences machine;
  MachinePreferences counter_clockwise;
  counter_clockwise.clockwise_index = false;
  MachinePreferences gear_72;
  gear_72.index_gear = 72;
  MachinePreferences no_adapter;
  no_adapter.has_45_table_adapter = false;
  using Side = domain::FacetSide;
  struct Case {
    const char* name;
    BenchNoteFacts facts;
    MachinePreferences machine;
    std::vector<BenchNote> expected;
  };
  // The critical angle is asin(1 / 1.54), about 40.49°. A pavilion at 42° lies 1.51° above it and
  // is warned about, one at 43° lies 2.51° above and is not. The flag in a note is true for the
  // risks and the gear mismatch, false for the adapter and chirality notes. A table gets no quill
  // note even at 0°.
  const std::vector<Case> cases = {
      {"table at 0° with the adapter", {Side::table, 0.0, 1.54, 96, true}, machine, {{false, adapter}}},
      {"table at 0.5° with the adapter", {Side::table, 0.5, 1.54, 96, true}, machine, {{false, adapter}}},
      {"table at 0° without the adapter", {Side::table, 0.0, 1.54, 96, true}, no_adapter, {}},
      {"1° under a 6° minimum", {Side::crown, 1.0, 1.54, 96, true}, machine, {{true, quill}}},
      {"a 42° pavilion at RI 1.54", {Side::pavilion, 42.0, 1.54, 96, true}, machine, {{true, critical}}},
      {"a 43° pavilion is past the margin", {Side::pavilion, 43.0, 1.54, 96, true}, machine, {}},
      {"a 42° culet", {Side::culet, 42.0, 1.54, 96, true}, machine, {}},
      {"no critical angle at RI 1", {Side::pavilion, 42.0, 1.0, 96, true}, machine, {}},
      {"gear mismatch", {Side::crown, 40.0, 1.54, 96, true}, gear_72,
       {{true, "Gear Mismatch: Design uses 96-index, Machine Profile is 72-index"}}},
      {"a plan gear of 0 reads 96", {Side::crown, 40.0, 1.54, 0, true}, machine, {}},
      {"an asymmetric design", {Side::crown, 40.0, 1.54, 96, false}, machine, {{false, chirality}}},
      {"an asymmetric design, counter-clockwise gear", {Side::crown, 40.0, 1.54, 96, false}, counter_clockwise, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bench_notes(c.facts, c.machine), c.expected) << c.name;
}

// ---- The stone diagram --------------------------------------------------

TEST(BenchDiagram, DialLabelsFor96And120) {
  const auto texts = [](std::uint32_t gear) {
    std::vector<std::string> out;
    for (const BenchDialLabel& label : bench_dial_labels(gear)) out.push_back(label.text);
    return out;
  };
  // Eight labels stand an eighth of the gear apart, 12 for 96 and 15 for 120, and the first shows
  // the gear number instead of 0.
  EXPECT_EQ(texts(96), (std::vector<std::string>{"96", "12", "24", "36", "48", "60", "72", "84"}));
  EXPECT_EQ(texts(120), (std::vector<std::string>{"120", "15", "30", "45", "60", "75", "90", "105"}));
  const std::vector<BenchDialLabel> labels = bench_dial_labels(96);
  // Every second label is major, as checked on the first three.
  EXPECT_TRUE(labels[0].major && labels[2].major && !labels[1].major);
}

TEST(BenchDiagram, TheViewFollowsTheChoiceAndTheStepsSide) {
  plan::CutPlan plan;
  plan.views.resize(2);
  plan.views[0].kind = geometry::ViewKind::crown;
  plan.views[1].kind = geometry::ViewKind::pavilion;
  using Side = domain::FacetSide;
  // Choice 0 follows the step's side, 1 asks for the pavilion and 2 for the crown. The result
  // points into plan.views, so addresses are compared, and it holds only while that vector is left
  // alone.
  EXPECT_EQ(bench_diagram_view(plan, 0, Side::crown), &plan.views[0]);
  EXPECT_EQ(bench_diagram_view(plan, 0, Side::table), &plan.views[0]);
  EXPECT_EQ(bench_diagram_view(plan, 0, Side::girdle), &plan.views[1]);
  EXPECT_EQ(bench_diagram_view(plan, 0, Side::culet), &plan.views[1]);
  EXPECT_EQ(bench_diagram_view(plan, 1, Side::crown), &plan.views[1]);
  EXPECT_EQ(bench_diagram_view(plan, 2, Side::pavilion), &plan.views[0]);
  EXPECT_TRUE(bench_view_mirrored(bench_diagram_view(plan, 0, Side::girdle)));
  EXPECT_FALSE(bench_view_mirrored(nullptr));
  // The pavilion view moves into slot 0 and is now the only one, so asking for the crown has to
  // return it.
  plan.views.erase(plan.views.begin());
  EXPECT_EQ(bench_diagram_view(plan, 2, Side::crown), &plan.views[0]);  // the other kind stands in
  plan.views[0].kind = geometry::ViewKind::side;
  // A side view never stands in for crown or pavilion, which leaves nothing to show.
  EXPECT_EQ(bench_diagram_view(plan, 0, Side::crown), nullptr);
}

TEST(BenchDiagram, FaceLooksFollowTheWalkAndThePass) {
  BenchPanelState state = bench_diagram_state();
  using Look = BenchFaceLook;
  const plan::DiagramView& view = state.plan.views[0];
  // A one-facet step is lit whatever the notch.
  state.assistant.current_notch = 3;
  // The girdle faces belong to a later step and the stray face to a tier outside the plan; both
  // read as upcoming.
  EXPECT_EQ(bench_face_looks(state, view), (std::vector<Look>{Look::active, Look::upcoming, Look::upcoming, Look::upcoming}));
  state.assistant.current_notch = 0;
  state.assistant.mark_active_and_advance();  // the table done, girdle notch 0
  state.assistant.toggle_notch(1, 1);        // 30 cut, current
  state.assistant.next_notch();              // notch 2: 54
  // In the current step a cut face and the one at the active notch look different, while a
  // finished earlier step is simply done.
  EXPECT_EQ(bench_face_looks(state, view), (std::vector<Look>{Look::done, Look::current_cut, Look::active, Look::upcoming}));
  // Another pass shows nothing cut.
  state.assistant.set_active_pass(bench::BenchPass::pre_polish);
  // The notch is 0, index 6, which has no face in this view. So no face is active, and both girdle
  // faces show as uncut parts of the current step.
  state.assistant.current_step = 1;
  state.assistant.current_notch = 0;
  EXPECT_EQ(bench_face_looks(state, view),
            (std::vector<Look>{Look::upcoming, Look::current_uncut, Look::current_uncut, Look::upcoming}));
}

}  // namespace
}  // namespace orvel::shell
