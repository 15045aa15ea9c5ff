// The panels about the program itself: what draws the stone and the shell's
// diagnostics, the work status with Replay and, at the bench, the rough,
// machine and instruction lines, and the background job.

#include <numbers>

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Throws instead of returning null, so a test can read a field of the result in one expression,
// and GoogleTest reports the exception as a failure of that test. The reference points into the
// snapshot, which must outlive it.
const Node& status_panel_node(const TreeSnapshot& snapshot, std::string_view id) {
  const Node* node = testing::find_node(snapshot.root, id);
  if (node == nullptr) throw std::out_of_range("no node " + std::string(id));
  return *node;
}

// Flattens the panel's direct children into id and value pairs, in tree order. Comparing the whole
// list with EXPECT_EQ then catches a missing row, an extra row and a changed order at once.
// Grandchildren are not visited.
std::vector<std::pair<std::string, std::string>> status_rows_of(const Node& panel) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Node& child : panel.children) rows.emplace_back(child.id, child.value);
  return rows;
}

// Changes the workspace on a copy of the current layout and hands the whole layout back, so the
// other layout settings stay as the model had them.
void status_use_bench(WorkstationModel& model) {
  WorkstationLayout layout = model.layout();
  layout.workspace = Workspace::bench;
  model.set_layout(layout);
}

// Builds a ready, available Vulkan status. The software variant differs from the hardware one by a
// single diagnostic field, so the tests show that the panel reads the adapter type from there and
// not from the backend or the state.
renderer::RenderStatus status_gpu(bool software) {
  renderer::RenderStatus status;
  status.state = renderer::DeviceState::ready;
  status.backend = renderer::BackendKind::vulkan;
  status.adapter = "Test adapter";
  status.available = true;
  if (software) {
    renderer::Diagnostic adapter;
    adapter.fields.push_back({"adapter_type", "cpu"});
    status.diagnostics.push_back(adapter);
  }
  return status;
}

TEST(WorkstationStatusPanels, TheRendererLineSaysWhatDrawsTheStone) {
  struct Case {
    // When this is empty, set_renderer_status is not called at all, so the case covers a model
    // that has not been told about any renderer.
    std::optional<renderer::RenderStatus> status;  // none: the model's start
    std::string value;
    // Whether the line needs an explanation. The plain GPU case expects an empty description,
    // while the other two must say more than their value does.
    bool described;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "Reference view (no GPU)", true},
      {status_gpu(false), "Drawn with the GPU", false},
      {status_gpu(true), "On a software adapter", true},
  };
  for (const Case& c : cases) {
    // A fresh workstation for each case keeps the renderer status of one case from reaching the
    // next, which matters for the case that sets none.
    Workstation work;
    if (c.status) work.model.set_renderer_status(*c.status);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node& renderer = status_panel_node(*snapshot, "diagnostics.renderer");
    EXPECT_EQ(renderer.value, c.value);
    EXPECT_EQ(renderer.description.empty(), !c.described) << c.value;
    const Node& details = status_panel_node(*snapshot, "diagnostics.details");
    EXPECT_EQ(details.value, "");
    // The size is asserted before bindings[0] is read, because indexing an empty vector is
    // undefined. ASSERT leaves the whole test, so the cases after a failing one do not run.
    ASSERT_EQ(details.bindings.size(), 1u);
    EXPECT_EQ(details.bindings[0].command, "diagnostics.details");
    // Closed details show no presenter or adapter lines.
    EXPECT_EQ(testing::find_node(snapshot->root, "diagnostics.presenter"), nullptr);
    EXPECT_EQ(testing::find_node(snapshot->root, "diagnostics.adapter"), nullptr);
  }
}

TEST(WorkstationStatusPanels, DiagnosticRowsAreNumberedInOrderAndLinkedOnlyToItemsInPlainSight) {
  Workstation work;
  // The starting model already reports two diagnostics, the renderer fallback and the update
  // service, so this one lands at index 2.
  work.model.add_diagnostic(
      {"job.failed", "error", "Background rebuild failed.", "geometry.rebuild"});
  auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  // A row's id is the diagnostic's code followed by its zero-based position in the list:
  // "job.failed" in third place becomes "diagnostic.job.failed.2". The position is part of the id,
  // so it shifts when an earlier diagnostic goes away.
  const Node& first = status_panel_node(*snapshot, "diagnostic.renderer.fallback_active.0");
  EXPECT_EQ(first.name, "Renderer");
  EXPECT_EQ(first.value, "warning");
  EXPECT_EQ(first.actions, (std::vector<ActionKind>{ActionKind::invoke}));
  EXPECT_TRUE(first.relations.empty()) << "the design workspace holds the evidence item in no menu";
  const Node& second = status_panel_node(*snapshot, "diagnostic.update.service_unavailable.1");
  EXPECT_EQ(second.name, "Updates");
  EXPECT_EQ(second.value, "note");
  // Not each row can be invoked: this note offers no action, while the rows before and after it
  // do.
  EXPECT_TRUE(second.actions.empty());
  const Node& third = status_panel_node(*snapshot, "diagnostic.job.failed.2");
  EXPECT_EQ(third.value, "error");
  EXPECT_EQ(third.description, "Background rebuild failed.");
  EXPECT_EQ(third.actions, (std::vector<ActionKind>{ActionKind::invoke}));

  // The same diagnostics are read again in the bench, where the first row gains a link to the
  // evidence command. The rows are looked up anew, because the earlier references belong to the
  // tree built for the design workspace.
  status_use_bench(work.model);
  snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node& linked = status_panel_node(*snapshot, "diagnostic.renderer.fallback_active.0");
  ASSERT_EQ(linked.relations.size(), 1u);
  EXPECT_EQ(linked.relations[0].kind, RelationKind::controls);
  EXPECT_EQ(linked.relations[0].target, "command.diagnostics.showRendererEvidence");

  // Removing the fallback renumbers the rows after it.
  work.model.set_renderer_status(status_gpu(false));
  snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  // With row 0 gone, the update note moves from 1 to 0 and the failed job from 2 to 1. Code that
  // keeps a row's id across a renderer change would therefore miss its row.
  EXPECT_NE(testing::find_node(snapshot->root, "diagnostic.update.service_unavailable.0"), nullptr);
  EXPECT_NE(testing::find_node(snapshot->root, "diagnostic.job.failed.1"), nullptr);
}

TEST(WorkstationStatusPanels, TheDesignWorkspaceShowsLossesAndReplayOnly) {
  struct Case {
    domain::Design design;
    // Zero leaves replay untouched. From the start, the number given is also the step reached, so
    // 3 reads "step 3 of 4".
    std::int32_t replay_steps;
    std::vector<std::pair<std::string, std::string>> rows;
  };
  // The lists are complete, so a case without the left-out row also proves that no such row
  // appears. Where there is one, it comes before replay. The sixteen indexes run from 3 to 93 in
  // steps of 6, since 3 + 15 * 6 = 93.
  const std::vector<Case> cases = {
      {test_support::round_design(), 0, {{"work.replay", "not started (4 steps)"}}},
      {test_support::round_design(),
       1,
       {{"work.replay",
         "step 1 of 4: pavilion-mains at 41.00°, indexes 3, 9, 15, 21, 27, 33, 39, 45, 51, 57, 63, 69, 75, 81, 87, "
         "93"}}},
      // The blank is never named among the tiers left out.
      {testing::design_with_losses(),
       0,
       {{"work.instructions.left-out", "lost (cut away)"},
        {"work.replay", "not started (4 steps)"}}},
      {testing::design_with_losses(),
       3,
       {{"work.instructions.left-out", "lost (cut away)"},
        {"work.replay",
         "step 3 of 4: crown-mains at 35.00°, indexes 3, 9, 15, 21, 27, 33, 39, 45, 51, 57, 63, 69, "
         "75, 81, 87, 93; every blank face is cut away"}}},
  };
  for (const Case& c : cases) {
    // Each case gets its own project and application, so replay starts from the beginning and does
    // not continue from the step the previous case reached.
    Workstation work(testing::project_with({c.design}));
    if (c.replay_steps != 0) {
      ASSERT_TRUE(work.application.replay_step({c.replay_steps}).has_value());
    }
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(status_rows_of(status_panel_node(*snapshot, "work.status")), c.rows);
    EXPECT_EQ(testing::find_node(snapshot->root, "job"), nullptr)
        << "the job panel belongs to the bench";
  }

  // A project with no design still gets its status panel and replay row. The row says so in words
  // and does not vanish.
  Workstation empty(testing::project_with({}));
  const auto snapshot = testing::expect_sound_tree(empty.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(status_rows_of(status_panel_node(*snapshot, "work.status")),
            (std::vector<std::pair<std::string, std::string>>{{"work.replay", "no design"}}));
}

TEST(WorkstationStatusPanels, TheBenchShowsRoughMachineInstructionsAndTheJob) {
  Workstation work;
  status_use_bench(work.model);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  // This is the bench's full list in display order, so a row added, dropped or moved there must be
  // changed here too. The starter design has three replay steps, where the designs of the test
  // above have four.
  EXPECT_EQ(status_rows_of(status_panel_node(*snapshot, "work.status")),
            (std::vector<std::pair<std::string, std::string>>{
                {"work.envelope", "none"},
                {"work.machine.pin", "none pinned"},
                {"work.machine.link", "none"},
                {"work.instruction.exact_angle", "none"},
                {"work.instruction.set_angle", "none"},
                {"work.instruction.sequence", "not started"},
                {"work.instruction.package", "none (build the cutting instructions to see them)"},
                {"work.replay", "not started (3 steps)"},
                {"work.bench.session_cheater", "none"},
                {"work.bench.session_grit", "none"},
                {"work.bench.half_on_dop", "not recorded"},
            }));
  const Node& progress = status_panel_node(*snapshot, "job.progress");
  EXPECT_EQ(progress.role, Role::progress_bar);
  // The expected name comes from the application's own job status and not from a fixed word, so
  // the check does not depend on the phase the job happens to be in.
  EXPECT_EQ(progress.name, detail::phase_name(work.application.job_status().phase));
  // Queued and reconstructing both count as work in progress and make the bar busy. In any other
  // phase it must be plain read-only.
  const bool running = work.application.job_status().phase == application::JobPhase::queued ||
                       work.application.job_status().phase == application::JobPhase::reconstructing;
  EXPECT_EQ(progress.states, (std::vector<State>{running ? State::busy : State::read_only}));
  const Node& cancel = status_panel_node(*snapshot, "job.cancel");
  EXPECT_EQ(cancel.states,
            (std::vector<State>{
                work.application.command_enabled("job.cancel") ? State::enabled : State::disabled,
                State::focusable}));
  // The list of actions is the same whether the command is enabled or not. Availability shows in
  // the states alone, so a reader of this node must look there before invoking.
  EXPECT_EQ(cancel.actions,
            (std::vector<ActionKind>{ActionKind::focus, ActionKind::invoke, ActionKind::cancel}));
}

TEST(WorkstationStatusPanels, ABenchWithAPackageButNoSessionShowsItsFirstRow) {
  // The project is completed before the workstation is built, because it is moved into it below
  // and is not to be read afterwards.
  project::Project project = test_support::starter_project();
  instruction::InstructionPackage package;
  package.id = base::InstructionPackageId::parse("0123456789abcdef0123456789abcdef").value();
  package.version = 3;
  package.fingerprint = "sha256:abc";
  instruction::InstructionRow row;
  row.sequence_entry_id = base::SequenceEntryId::parse("fedcba9876543210fedcba9876543210").value();
  // Angles are stored in radians and shown in degrees: 0.7853981633974483 is pi / 4 and must read
  // "45", and pi / 2 on the next line must read "90", both without trailing decimals.
  row.exact_angle_radians = 0.7853981633974483;
  row.set_angle_radians = std::numbers::pi / 2;
  package.rows.push_back(row);
  project.instruction_packages.current = package;
  // A default-made pin is enough to count as a pin. The row then reads "detached" instead of the
  // "none pinned" that a project without an active pin shows.
  project.machine_profiles.active = machine::FrozenPin{};
  project.bench.session_grit = "1200";
  project.bench.half_on_dop = bench::HalfOnDop::crown;
  Workstation work(std::move(project));
  status_use_bench(work.model);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  // The lambda returns a copy of the text, so the values do not depend on the node reference. An
  // id that is not in the tree throws and fails the test.
  const auto value = [&](std::string_view id) { return status_panel_node(*snapshot, id).value; };
  EXPECT_EQ(value("work.machine.pin"), "detached");
  EXPECT_EQ(value("work.instruction.exact_angle"), "45");
  EXPECT_EQ(value("work.instruction.set_angle"), "90");
  EXPECT_EQ(value("work.instruction.sequence"), "fedcba9876543210fedcba9876543210");
  // The value joins id, version and fingerprint with colons. The fingerprint holds a colon itself,
  // so splitting this text at each colon gives four pieces, not three.
  EXPECT_EQ(value("work.instruction.package"), "0123456789abcdef0123456789abcdef:3:sha256:abc");
  EXPECT_EQ(value("work.bench.session_grit"), "1200");
  EXPECT_EQ(value("work.bench.half_on_dop"), std::string(bench::token(bench::HalfOnDop::crown)));
}

}  // namespace
}  // namespace orvel::shell
