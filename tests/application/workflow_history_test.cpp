// Which commands at the machine are steps of the Work: each row runs one
// command on a Work bound to a stored machine, with a package, a started
// bench and an accepted stone, and reads whether it recorded a history step,
// raised the revision and dropped the accepted stone.
#include <gtest/gtest.h>

#include <functional>

#include "workflow_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

// The order of the members matters. The folder is made first and destroyed last because the store
// lies inside it, and the store must exist before the Work that receives it.
struct Workshop {
  test_support::TemporaryFolder folder{"orvel-app-matrix"};
  std::shared_ptr<machine::MachineStore> store =
      std::make_shared<machine::MachineStore>(folder.path() / "store");
  Application work = work_with_store({round_named("a")}, store);
  SavedMachineIds other;
  SavedMachineIds first;
  base::MachineConfigurationRevisionId newer{};

  // Leaves two machines in the store. "First" is bound at its gear 96 revision and then saved
  // again with gear 120, which gives the newer revision that the adoption row needs. "Other" is
  // the target for rebinding.
  Workshop() {
    other = save_new_machine(work, "Other", 80);
    first = save_new_machine(work, "First", 96);
    EXPECT_TRUE(work.bind_machine({first.machine, first.revision}));
    EXPECT_TRUE(work.set_machine_gear({120}));
    EXPECT_TRUE(work.save_machine_snapshot({std::nullopt, "2026-12-14T04:05:00Z"}));
    // This must be read after the second save. Before it, the store would still name the gear 96
    // revision.
    newer = current_revision(*store, first.machine);
    EXPECT_TRUE(work.build_instruction_package({}));
    EXPECT_TRUE(work.start_bench({}));
  }
  // Looks into the current package on each call, so the id stays right after a rebuild. A package
  // must exist, which the constructor sees to, and an index past its rows throws.
  base::SequenceEntryId row(std::size_t i) const {
    return work.project().instruction_packages.current->rows.at(i).sequence_entry_id;
  }
};

// The three flags are the changes expected from run alone. Whatever before does to the history or
// the revision is not counted, because the starting values are read after it.
struct Row {
  const char* command;
  std::function<void(Workshop&)> before;  // brings the Work where the command applies
  std::function<base::Expected<void>(Workshop&)> run;
  bool step;
  bool revision;
  bool drops_stone;
};

TEST(WorkflowHistory, WhichCommandsAreStepsOfTheWork) {
  const auto nothing = [](Workshop&) {};
  // Unbinding drops the accepted stone, while binding, adopting, rebinding and linking keep it.
  // Work in the preparation session, exports, the reversed print and replays leave the history and
  // the revision as they were.
  const std::vector<Row> rows{
      // command                  before                                      run
      {"machine.unbind", nothing, [](Workshop& w) { return w.work.unbind_machine(); }, true, true,
       true},
      {"machine.bind", [](Workshop& w) { impl(w.work).project.machine_profiles.active.reset(); },
       [](Workshop& w) {
         // The pin was cleared straight in the project and not by the unbind command, so this bind
         // starts without a machine and without an extra history step.
         return w.work.bind_machine({w.first.machine, w.first.revision});
       },
       true, true, false},
      {"machine.adoptRevision", nothing,
       [](Workshop& w) { return w.work.adopt_machine_revision({w.newer}); }, true, true, false},
      {"machine.rebind", nothing,
       [](Workshop& w) {
         return w.work.rebind_machine({w.other.machine, w.other.revision});
       },
       true, true, false},
      {"machine.linkDetached",
       [](Workshop& w) { impl(w.work).project.machine_profiles.active->machine_id.reset(); },
       [](Workshop& w) {
         // The pin has lost its machine id but still has its configuration hash. The link hands
         // that hash back as the reviewed one, next to the machine and the revision to link to.
         LinkDetachedMachine link;
         link.machine_id = w.first.machine;
         link.configuration_revision_id = w.first.revision;
         link.reviewed_configuration_hash =
             w.work.project().machine_profiles.active->configuration_hash;
         return w.work.link_detached_machine(link);
       },
       true, true, false},
      {"machine.setGear", nothing, [](Workshop& w) { return w.work.set_machine_gear({72}); }, false,
       false, false},
      {"machine.saveSnapshot", nothing,
       [](Workshop& w) {
         return w.work.save_machine_snapshot({"Renamed", "2026-12-14T04:06:00Z"});
       },
       false, false, false},
      {"machine.export", nothing,
       [](Workshop& w) {
         return w.work.export_machine(
             {w.first.machine, w.folder.path() / "copy.kormachine", false});
       },
       false, false, false},
      {"instruction.build", nothing,
       [](Workshop& w) { return w.work.build_instruction_package({}); }, true, true, true},
      {"instruction.applyGearProjection", nothing,
       [](Workshop& w) { return w.work.apply_gear_projection({}); }, true, true, true},
      {"instruction.reverseIndexPrint", nothing,
       [](Workshop& w) { return w.work.reverse_index_print({true}); }, false, false, false},
      {"instruction.reorder", nothing,
       [](Workshop& w) {
         // Among the instruction commands that record a step, this is the one that keeps the
         // accepted stone.
         return w.work.reorder_instruction({0, 1});
       },
       true, true, false},
      {"instruction.bumpVersion", nothing,
       [](Workshop& w) { return w.work.bump_instruction_version({}); }, true, true, true},
      {"bench.start", nothing, [](Workshop& w) { return w.work.start_bench({}); }, true, true,
       true},
      {"bench.setCurrent", nothing,
       [](Workshop& w) { return w.work.set_current_bench_row({w.row(2)}); }, true, true, true},
      {"bench.next", nothing, [](Workshop& w) { return w.work.next_bench_row(); }, true, true,
       true},
      {"bench.previous", [](Workshop& w) { EXPECT_TRUE(w.work.next_bench_row()); },
       [](Workshop& w) { return w.work.previous_bench_row(); }, true, true, true},
      {"bench.recordCheater", nothing,
       [](Workshop& w) { return w.work.record_bench_cheater({"+0.1"}); }, true, true, true},
      {"bench.recordGrit", nothing, [](Workshop& w) { return w.work.record_bench_grit({"3000"}); },
       true, true, true},
      {"bench.recordTransfer", nothing,
       [](Workshop& w) { return w.work.record_bench_transfer({bench::HalfOnDop::crown}); }, true,
       true, true},
      {"bench.checkoff", nothing, [](Workshop& w) { return w.work.checkoff_bench({}); }, true, true,
       true},
      {"bench.setPaperChannel", nothing,
       [](Workshop& w) {
         return w.work.set_paper_channel({"sheet", w.row(1)});
       },
       true, true, true},
      {"replay.step", nothing, [](Workshop& w) { return w.work.replay_step({}); }, false, false,
       false},
      {"replay.jump", nothing, [](Workshop& w) { return w.work.replay_jump({3}); }, false, false,
       false},
      {"replay.rewind", nothing, [](Workshop& w) { return w.work.replay_rewind({}); }, false, false,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // Each row gets its own store and Work, so no command sees what an earlier row left behind.
    Workshop w;
    row.before(w);
    // The stone is placed after the setup, since building a package or starting the bench would
    // drop it again. An empty solid will do, because only its presence is read.
    impl(w.work).accepted_solid = geometry::Solid{};
    const std::size_t steps = impl(w.work).undo_stack.size();
    const std::uint64_t revision = w.work.revision();
    // Comparing codes makes a refusal show its reason. A failed assertion ends the whole test, so
    // the rows after it do not run.
    ASSERT_EQ(codes_of(row.run(w)), codes({}));
    // For a row that is no step, this says only that the stack did not grow by exactly one. The
    // else branch below narrows that to no change at all.
    EXPECT_EQ(impl(w.work).undo_stack.size() == steps + 1, row.step);
    EXPECT_EQ(w.work.revision() == revision + 1, row.revision);
    EXPECT_EQ(!w.work.accepted_geometry().has_value(), row.drops_stone);
    if (row.step) {
      // The undo label is the command's own name, so the first column of the table is checked here
      // and does not serve as a trace alone.
      EXPECT_EQ(w.work.undo_label(), row.command);
    } else {
      EXPECT_EQ(impl(w.work).undo_stack.size(), steps);
    }
    if (!row.revision) {
      EXPECT_EQ(w.work.revision(), revision);
    }
  }
}

}  // namespace
}  // namespace orvel::application
