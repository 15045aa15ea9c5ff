// The Optical Lab's computations over a real workstation, with the studio
// slot synchronous as in scripted runs: when the analysis, the sweep and the
// matrix start, what a cancel and an apply leave, and the mesh exports.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/studios/optics_fixture.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"
#include "support/hang_limit.hpp"
#include "support/starter_project.hpp"

namespace orvel::shell {
namespace {

using testing::open_design;

double tier_degrees(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return tier.generator.mast_angle_radians * 180.0 / std::numbers::pi;
  }
  ADD_FAILURE() << "no such tier";
  return 0.0;
}

class OpticsComputations : public ::testing::Test {
 protected:
  const std::shared_ptr<StudioWorkers> workers = testing::synchronous_workers();
  // One frame of the matrix tab: what the slot hands out, then the rule.
  // Synchronous, so a submission's rows are handed out on the next frame.
  static bool matrix_frame(const LabView& view, OpticsPanelState& state) {
    take_matrix(state);
    return refresh_material_matrix(view, state);
  }
};

TEST_F(OpticsComputations, AnOpenDesignSubmitsTheMatrixOnceNotEveryFrame) {
  testing::Workstation station(testing::project_with({open_design()}));
  OpticsPanelState state{workers};
  const LabView view = lab_view(station.model);
  ASSERT_NE(view.design, nullptr);
  int submitted = 0;
  for (int frame = 0; frame < 6; ++frame) submitted += matrix_frame(view, state) ? 1 : 0;
  EXPECT_EQ(submitted, 1);
  EXPECT_TRUE(state.matrix_rows.empty());
  // A new key (the head shadow, with no rows shown) or the user showing the
  // tab again tries once more, and once only.
  state.head_shadow_deg = 12.0;
  submitted = 0;
  for (int frame = 0; frame < 4; ++frame) submitted += matrix_frame(view, state) ? 1 : 0;
  EXPECT_EQ(submitted, 1);
  ask_matrix_again(state);
  submitted = 0;
  for (int frame = 0; frame < 4; ++frame) submitted += matrix_frame(view, state) ? 1 : 0;
  EXPECT_EQ(submitted, 1);
}

TEST_F(OpticsComputations, ACancelledMatrixDoesNotRestartByItself) {
  testing::Workstation station(testing::project_with({open_design()}));
  OpticsPanelState state{workers};
  const LabView view = lab_view(station.model);
  ASSERT_TRUE(matrix_frame(view, state));
  cancel_matrix(state);
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_FALSE(take_matrix(state)) << frame;
    EXPECT_FALSE(refresh_material_matrix(view, state)) << frame;
  }
}

TEST_F(OpticsComputations, TheMatrixFollowsTheWorkNotTheHeadShadow) {
  testing::Workstation station;
  OpticsPanelState state{workers};
  LabView view = lab_view(station.model);
  ASSERT_NE(view.design, nullptr);
  ASSERT_TRUE(matrix_frame(view, state));
  EXPECT_FALSE(matrix_frame(view, state));
  ASSERT_EQ(state.matrix_rows.size(), 8u);
  for (const MaterialMatrixRow& row : state.matrix_rows) {
    EXPECT_GT(row.cos, 0.0) << row.name;
    EXPECT_GT(row.critical_deg, 0.0) << row.name;
  }
  EXPECT_EQ(state.matrix_rows.front().name, "Iolite (cordierite)");
  EXPECT_EQ(state.matrix_rows.back().name, "Diamond");
  // Each row is the design in its own material: its critical angle, and
  // judges that differ from the first row's.
  for (const MaterialMatrixRow& row : state.matrix_rows) {
    EXPECT_NEAR(row.critical_deg, std::asin(1.0 / row.ri) * 180.0 / std::numbers::pi, 1e-9) << row.name;
  }
  EXPECT_NE(state.matrix_rows.back().cos, state.matrix_rows.front().cos);

  state.head_shadow_deg = 15.0;
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(matrix_frame(view, state)) << frame;

  // An edit of the Work does.
  const std::uint64_t before = view.history;
  auto sweep_state = OpticsPanelState{workers};
  sweep_state.grid_choice = 0;
  run_sweep(*view.design, sweep_state);
  ASSERT_TRUE(take_sweep(sweep_state));
  ASSERT_TRUE(sweep_state.sweep);
  apply_chosen(station.model, sweep_state, false);
  ASSERT_FALSE(sweep_state.apply_failed) << sweep_state.apply_message;
  view = lab_view(station.model);
  ASSERT_NE(view.history, before);
  EXPECT_TRUE(matrix_frame(view, state));
}

TEST_F(OpticsComputations, ACancelledSweepWaitsForANewInputOrRunSweep) {
  testing::Workstation station(testing::project_with({open_design()}));
  OpticsPanelState state{workers};
  const LabView view = lab_view(station.model);
  ASSERT_TRUE(auto_start_sweep(view, state));
  cancel_sweep(view, state);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(take_sweep(state)) << frame;
    EXPECT_FALSE(auto_start_sweep(view, state)) << frame;
  }
  EXPECT_TRUE(state.sweep_error.empty());
  // A changed input starts it again by itself.
  step_ri(state, +1);
  EXPECT_TRUE(auto_start_sweep(view, state));
  cancel_sweep(view, state);
  EXPECT_FALSE(auto_start_sweep(view, state));
  // So does "Run Sweep", and after it the automatic start is free again.
  run_sweep(*view.design, state);
  ASSERT_TRUE(take_sweep(state));
  EXPECT_EQ(state.sweep_error, "Optimizer requires a closed design with crown and pavilion tiers.");
  // A failed sweep does not restart by itself either.
  EXPECT_FALSE(auto_start_sweep(view, state));
}

TEST_F(OpticsComputations, OptimizeSwitchesToTheSweepOfThatMaterial) {
  testing::Workstation station;
  OpticsPanelState state{workers};
  state.grid_choice = 0;
  state.right_tab = 1;
  const LabView view = lab_view(station.model);
  MaterialMatrixRow row;
  row.material = 19;
  row.ri = 2.417;
  row.dispersion = 0.044;
  optimize_for(view, row, state);
  EXPECT_EQ(state.right_tab, 0);
  EXPECT_EQ(state.material_index, 19);
  ASSERT_TRUE(take_sweep(state));
  ASSERT_TRUE(state.sweep);
  EXPECT_EQ(state.sweep->refractive_index, 2.417);
  EXPECT_EQ(state.sweep->candidates.size(), 49u);
  EXPECT_EQ(state.selected_candidate, state.sweep->best);
}

TEST_F(OpticsComputations, ApplyingChangesTheDesignAsOneStepAndKeepsTheMap) {
  testing::Workstation station;
  OpticsPanelState state{workers};
  state.grid_choice = 0;
  const LabView view = lab_view(station.model);
  ASSERT_TRUE(auto_start_sweep(view, state));
  ASSERT_TRUE(take_sweep(state));
  ASSERT_TRUE(state.sweep && state.selected_candidate);
  // Choose a cell away from the design's own angles, so the apply changes it.
  const std::size_t corner = state.sweep->candidates.size() - 1;
  ASSERT_TRUE(state.sweep->candidates[corner].valid);
  state.selected_candidate = corner;
  state.analysed_design = view.design_id;
  state.analysed_history = view.history;
  const std::string design_before = view.design_id;
  const double crown_before = tier_degrees(*view.design, state.sweep->crown_tier_id);
  ASSERT_GT(std::fabs(crown_before - state.sweep->candidates[corner].crown_degrees), 0.5);

  apply_chosen(station.model, state, false);
  EXPECT_EQ(state.apply_message, "Applied angles (undoable)");
  EXPECT_FALSE(state.apply_failed);
  EXPECT_EQ(state.analysed_history, 0u);
  ASSERT_TRUE(state.sweep);
  EXPECT_EQ(state.selected_candidate, corner);
  const LabView after = lab_view(station.model);
  EXPECT_EQ(after.design_id, design_before);
  EXPECT_NE(after.history, view.history);
  const authoring::AngleMeritCandidate& chosen = state.sweep->candidates[corner];
  EXPECT_NEAR(tier_degrees(*after.design, state.sweep->crown_tier_id), chosen.crown_degrees, 1e-6);
  EXPECT_NEAR(tier_degrees(*after.design, state.sweep->pavilion_tier_id), chosen.pavilion_degrees, 1e-6);
  // Still the same design: the sweep is not cleared, and the tab does not
  // sweep again by itself.
  follow_design(after, state);
  EXPECT_TRUE(state.sweep);
  EXPECT_FALSE(auto_start_sweep(after, state));
  // One undo step brings the design's angles back.
  ASSERT_TRUE(station.application.undo());
  EXPECT_EQ(tier_degrees(*lab_view(station.model).design, state.sweep->crown_tier_id), crown_before);
  EXPECT_EQ(lab_view(station.model).history, view.history);

  apply_chosen(station.model, state, true);
  EXPECT_EQ(state.apply_message, "Applied to a new copy (undoable)");
  EXPECT_NE(lab_view(station.model).design_id, design_before);
}

TEST_F(OpticsComputations, ARefusedApplySaysSo) {
  testing::Workstation station;
  OpticsPanelState state{workers};
  state.sweep = authoring::AngleMeritResult{};  // tier ids of no tier
  state.sweep->candidates.resize(1);
  state.sweep->candidates[0].valid = true;
  state.sweep->candidates[0].crown_degrees = 34.0;
  state.sweep->candidates[0].pavilion_degrees = 41.0;
  state.selected_candidate = 0;
  state.analysed_history = 7;
  apply_chosen(station.model, state, false);
  EXPECT_EQ(state.apply_message, "Could not apply angles to current design");
  EXPECT_TRUE(state.apply_failed);
  EXPECT_EQ(state.analysed_history, 7u);
}

TEST_F(OpticsComputations, ANewDesignBringsItsMaterialAndClearsTheSweep) {
  testing::Workstation station;
  OpticsPanelState state{workers};
  state.sweep = authoring::AngleMeritResult{};
  state.selected_candidate = 0;
  state.apply_message = "Applied angles (undoable)";
  state.sweep_error = "kept";
  state.dispersion = 0.2;
  const LabView view = lab_view(station.model);
  follow_design(view, state);
  EXPECT_FALSE(state.sweep);
  EXPECT_FALSE(state.selected_candidate);
  EXPECT_TRUE(state.apply_message.empty());
  EXPECT_EQ(state.sweep_error, "kept");
  EXPECT_GE(state.material_index, 0);
  // The design is marked only when its analysis starts.
  EXPECT_TRUE(state.analysed_design.empty());
}

TEST_F(OpticsComputations, AnAnalysisStartsOnlyWhenItsInputsChange) {
  testing::Workstation station(testing::project_with({open_design()}));
  OpticsPanelState state{workers};
  const LabView view = lab_view(station.model);
  ASSERT_TRUE(refresh_analysis(view, state));
  ASSERT_TRUE(take_analysis(state));
  EXPECT_EQ(state.analysis_error, "Current design does not form a closed solid.");
  EXPECT_EQ(state.analysed_design, view.design_id);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(take_analysis(state));
    EXPECT_FALSE(refresh_analysis(view, state)) << frame;
  }
  state.head_shadow_deg = head_for_segment(1);
  EXPECT_TRUE(refresh_analysis(view, state));
  EXPECT_EQ(state.analysed_head, 12.0);
}

class OpticsExports : public OpticsComputations {
 protected:
  void SetUp() override {
    OpticsComputations::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("orvel-optics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    OpticsComputations::TearDown();
  }
  std::filesystem::path folder;
};

TEST_F(OpticsExports, BothPendingPathsAreWrittenObjFirst) {
  testing::Workstation station;
  OpticsPanelState state{workers};
  state.pending_obj_path = folder / "stone.obj";
  state.pending_stl_path = folder / "stone";
  ASSERT_TRUE(write_pending_exports(station.model, state));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "stone.obj"));
  // No extension: the kind's own is added.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "stone.stl"));
  EXPECT_EQ(state.export_message, "Saved stone.obj; Saved stone.stl");
  EXPECT_FALSE(state.export_failed);
  EXPECT_FALSE(state.pending_obj_path);
  EXPECT_FALSE(state.pending_stl_path);
  EXPECT_FALSE(write_pending_exports(station.model, state));
}

TEST_F(OpticsExports, AnOtherExtensionIsKeptAndAFailureIsSaid) {
  testing::Workstation station;
  OpticsPanelState state{workers};
  state.pending_stl_path = folder / "stone.mesh";
  ASSERT_TRUE(write_pending_exports(station.model, state));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "stone.mesh"));
  EXPECT_EQ(state.export_message, "Saved stone.mesh");

  // A folder that is a file cannot take the OBJ; the STL is still written.
  std::ofstream(folder / "taken") << "a file";
  state.pending_obj_path = folder / "taken" / "stone.obj";
  state.pending_stl_path = folder / "second.stl";
  ASSERT_TRUE(write_pending_exports(station.model, state));
  EXPECT_EQ(state.export_message, "Export failed; Saved second.stl");
  EXPECT_TRUE(state.export_failed);
  EXPECT_FALSE(state.pending_obj_path);
}

}  // namespace
}  // namespace orvel::shell

namespace orvel::shell {
namespace {

// With real workers, as in interactive runs: a cancel while the first sweep
// runs is not undone by the automatic start of the same frame or a later one.
TEST(OpticsInteractive, CancelStopsTheFirstSweepForGood) {
  const auto workers = std::make_shared<StudioWorkers>();
  {
    testing::Workstation station;
    OpticsPanelState state{workers};
    state.grid_choice = 0;
    const LabView view = lab_view(station.model);
    ASSERT_TRUE(auto_start_sweep(view, state));
    cancel_sweep(view, state);
    EXPECT_FALSE(state.sweep_slot.busy());
    EXPECT_FALSE(auto_start_sweep(view, state));
    ASSERT_TRUE(workers->wait(test_support::hang_limit));
    EXPECT_FALSE(take_sweep(state));
    EXPECT_FALSE(auto_start_sweep(view, state));
    EXPECT_FALSE(state.sweep);
    EXPECT_TRUE(state.sweep_error.empty());
  }
}


// A worker that ends after the frame's poll leaves its result waiting in the
// slot, neither busy nor taken. The rules of the same frame must not start
// the same work again over it: that dropped the result and, on a slow
// machine whose frames are long, never let the sweep arrive at all.
TEST(OpticsInteractive, AResultWaitingInTheSlotIsTakenNotComputedAgain) {
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "on workers" : "inside the submission");
    const auto workers = std::make_shared<StudioWorkers>();
    workers->background = background;
    testing::Workstation station(testing::project_with({open_design()}));
    OpticsPanelState state{workers};
    const LabView view = lab_view(station.model);

    ASSERT_TRUE(refresh_analysis(view, state));
    ASSERT_TRUE(auto_start_sweep(view, state));
    ASSERT_TRUE(workers->wait(test_support::hang_limit));
    ASSERT_FALSE(state.analysis_slot.idle());
    ASSERT_FALSE(state.sweep_slot.idle());
    EXPECT_FALSE(refresh_analysis(view, state));
    EXPECT_FALSE(auto_start_sweep(view, state));

    ASSERT_TRUE(take_analysis(state));
    EXPECT_EQ(state.analysis_error, "Current design does not form a closed solid.");
    ASSERT_TRUE(take_sweep(state));
    EXPECT_EQ(state.sweep_error, "Optimizer requires a closed design with crown and pavilion tiers.");
    EXPECT_FALSE(refresh_analysis(view, state));
    EXPECT_FALSE(auto_start_sweep(view, state));
  }
}

// A sweep of one design that ends after the lab turned to another design is
// never shown over the other one, whether it ended before that frame's
// poll or still runs: the new design sweeps afresh.
TEST(OpticsInteractive, ASweepOfTheDesignLeftIsNotShownOverTheNextOne) {
  for (const bool background : {true, false}) {
    SCOPED_TRACE(background ? "on workers" : "inside the submission");
    const auto workers = std::make_shared<StudioWorkers>();
    workers->background = background;
    testing::Workstation station(testing::project_with({test_support::starter_design(), open_design()}));
    OpticsPanelState state{workers};
    state.grid_choice = 0;
    station.model.select_design(test_support::starter_design_id, application::SelectionSource::tree);
    const LabView first = lab_view(station.model);
    follow_design(first, state);
    ASSERT_TRUE(refresh_analysis(first, state));
    ASSERT_TRUE(auto_start_sweep(first, state));

    station.model.select_design(station.application.project().designs[1].id, application::SelectionSource::tree);
    const LabView next = lab_view(station.model);
    ASSERT_NE(next.design_id, first.design_id);
    follow_design(next, state);
    ASSERT_TRUE(workers->wait(test_support::hang_limit));
    EXPECT_FALSE(take_sweep(state));
    EXPECT_FALSE(state.sweep);
    ASSERT_TRUE(auto_start_sweep(next, state));
    ASSERT_TRUE(workers->wait(test_support::hang_limit));
    ASSERT_TRUE(take_sweep(state));
    EXPECT_FALSE(state.sweep);
    EXPECT_EQ(state.sweep_error, "Optimizer requires a closed design with crown and pavilion tiers.");
  }
}

}  // namespace
}  // namespace orvel::shell
