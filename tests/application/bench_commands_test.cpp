// The bench session over the Work's instruction package: starting and
// resuming, moving row by row, the paper place keeper, transfers, notes and
// check-offs, and what a rebuilt package or a refused autosave does to them.
#include <gtest/gtest.h>

#include <fstream>

#include "workflow_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

// A Work with one round design whose instruction package is already built, so a test can go
// straight to the bench commands. Row ids are looked up in the current package on every call, so
// after a rebuild row(i) names a row of the new package.
struct BenchWork {
  Application work = work_of({round_named("a")});
  BenchWork() { EXPECT_TRUE(work.build_instruction_package({})); }
  const instruction::InstructionPackage& package() const {
    // Dereferenced without a check: a package must be current, which the constructor's build
    // provides.
    return *work.project().instruction_packages.current;
  }
  base::SequenceEntryId row(std::size_t i) const { return package().rows.at(i).sequence_entry_id; }
};

TEST(BenchCommands, NothingBeforeAPackageOrAStart) {
  Application bare = work_of({round_named("a")});
  EXPECT_EQ(codes_of(bare.start_bench({})), codes({"instruction_package_required"}));
  EXPECT_EQ(bare.bench_current_row().error()[0].code.string(), "instruction_package_required");
  BenchWork bench;
  // With a package in place the refusal moves on to the next condition, a started bench.
  EXPECT_EQ(codes_of(bench.work.next_bench_row()), codes({"bench_not_started"}));
  EXPECT_EQ(codes_of(bench.work.record_bench_grit({"600"})), codes({"bench_not_started"}));
  EXPECT_EQ(codes_of(bench.work.checkoff_bench({})), codes({"bench_not_started"}));
  // A transfer is not offered before the bench starts; its handler, past
  // the registry, asks for the half.
  EXPECT_EQ(codes_of(bench.work.record_bench_transfer({bench::HalfOnDop::none})),
            codes({"command_disabled"}));
  EXPECT_EQ(codes_of(impl(bench.work).handle_bench_record_transfer({bench::HalfOnDop::none})),
            codes({"bench_transfer_attachment_required"}));

  // Emptied directly in the Project, past the commands: a package that exists but has no rows is
  // refused with a code of its own, not as a missing package.
  impl(bench.work).project.instruction_packages.current->rows.clear();
  EXPECT_EQ(codes_of(bench.work.start_bench({})), codes({"instruction_row_required"}));
}

TEST(BenchCommands, StartingResumingAndMoving) {
  BenchWork bench;
  Application& work = bench.work;
  // Starting at row 1 leaves row 0 to step back to and row 2 for the paper.
  ASSERT_TRUE(work.start_bench({bench.row(1), bench::HalfOnDop::pavilion}));
  EXPECT_TRUE(work.bench().started);
  EXPECT_EQ(work.bench().current->row_id, bench.row(1));
  EXPECT_EQ(work.bench().place_keeper.row_id, bench.row(1));
  EXPECT_EQ(work.bench().half_on_dop, bench::HalfOnDop::pavilion);

  // Resuming: nothing changes, but it is still a step and a revision.
  const bench::BenchDocument started = work.bench();
  const std::uint64_t revision = work.revision();
  ASSERT_TRUE(work.start_bench({}));
  EXPECT_EQ(work.bench(), started);
  EXPECT_EQ(work.revision(), revision + 1);
  // The bench stands at row 1, so naming row 0 asks for a move, which a resume refuses.
  EXPECT_EQ(codes_of(work.start_bench({bench.row(0), std::nullopt})),
            codes({"bench_resume_use_set_current"}));
  // Here the row matches and only the half differs from the pavilion set at the start, so the code
  // is the one for transfers.
  EXPECT_EQ(codes_of(work.start_bench({bench.row(1), bench::HalfOnDop::crown})),
            codes({"bench_resume_use_record_transfer"}));

  ASSERT_TRUE(work.previous_bench_row());
  EXPECT_EQ(codes_of(work.previous_bench_row()), codes({"bench_at_first_row"}));
  // The bench is at row 0 and the paper goes to row 2; the next step takes the bench to row 1, so
  // the two places cannot be equal by chance.
  ASSERT_TRUE(work.set_paper_channel({"sheet-1", bench.row(2)}));
  ASSERT_TRUE(work.next_bench_row());
  EXPECT_EQ(work.bench().current->row_id, bench.row(1));
  EXPECT_EQ(work.bench().place_keeper.row_id, bench.row(2)) << "the paper keeps its own place";
  EXPECT_EQ(work.bench().place_keeper.artifact_id, "sheet-1");

  ASSERT_TRUE(work.checkoff_bench({}));
  ASSERT_TRUE(work.checkoff_bench({}));
  EXPECT_EQ(work.bench().checkoffs.size(), 2u) << "a row checked off twice appears twice";
  // The stone is already on the pavilion half; a transfer to the same half is still recorded, with
  // equal ends.
  ASSERT_TRUE(work.record_bench_transfer({bench::HalfOnDop::pavilion}));
  ASSERT_EQ(work.bench().transfers.size(), 1u);
  EXPECT_EQ(work.bench().transfers[0].from_half_on_dop, bench::HalfOnDop::pavilion);
  EXPECT_EQ(work.bench().transfers[0].to_half_on_dop, bench::HalfOnDop::pavilion);
  const auto facts = work.bench_current_row();
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->package_version, 1u);
  EXPECT_EQ(work.undo_label(), "bench.recordTransfer");

  // A rebuilt package is another package: the bench does not guess its place.
  ASSERT_TRUE(work.build_instruction_package({}));
  const auto mismatch = codes({"package_mismatch_refuse_without_ordinal_guess"});
  // Commands that depend on the bench's row are refused, even when given a valid row of the new
  // package; the cheater, grit and transfer records below need no row and still succeed.
  EXPECT_EQ(codes_of(work.next_bench_row()), mismatch);
  EXPECT_EQ(codes_of(work.checkoff_bench({})), mismatch);
  EXPECT_EQ(codes_of(work.set_current_bench_row({bench.row(0)})), mismatch);
  EXPECT_TRUE(work.record_bench_cheater({"+0.2"}));
  EXPECT_TRUE(work.record_bench_grit({"1200"}));
  EXPECT_TRUE(work.record_bench_transfer({bench::HalfOnDop::crown}));
}

TEST(BenchCommands, ARefusedAutosaveLeavesTheBenchAsItWas) {
  test_support::TemporaryFolder folder("orvel-app-bench");
  BenchWork bench;
  Application& work = bench.work;
  ASSERT_TRUE(work.start_bench({}));
  // An empty solid is enough, since only its presence is checked at the end.
  impl(work).accepted_solid = geometry::Solid{};
  { std::ofstream(folder.path() / "blocker") << "a file, not a folder"; }
  // A path beneath a regular file cannot be created, so the save fails. It is set after the start,
  // which has to commit first.
  work.set_autosave_path(folder.path() / "blocker" / "project.korvand");
  const project::Project before = work.project();
  const std::size_t steps = impl(work).undo_stack.size();
  EXPECT_FALSE(work.next_bench_row());
  EXPECT_EQ(work.project(), before);
  // The undo stack is held outside the Project, so the comparison above would not notice a
  // leftover step.
  EXPECT_EQ(impl(work).undo_stack.size(), steps);
  EXPECT_TRUE(work.accepted_geometry()) << "the accepted stone comes back with the rest";
}

}  // namespace
}  // namespace orvel::application
