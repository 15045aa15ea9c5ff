// Instruction packages built from the Work: versions and the superseded
// list, the reverse index print on another gear against a table worked by
// hand, reordering, and a new version that keeps every row.
#include <gtest/gtest.h>

#include <future>

#include "authoring/transform/transform.hpp"
#include "workflow_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;
using domain::FacetSide;
using test_support::degrees;
using test_support::listed_tier;

// A round stone whose every facet lies on a multiple of 6 on the 96 gear, so
// that it lands on a notch of the 80 gear (every 5).
domain::Design six_step_round() {
  // The girdle gets 16 facets, 6 to 96. The loop takes in 96 and leaves out 0, because the notch
  // at azimuth 0 goes by the gear's own count here.
  std::vector<std::uint32_t> girdle;
  for (std::uint32_t i = 6; i <= 96; i += 6) girdle.push_back(i);
  return test_support::design_of(
      "six", {listed_tier("six-pavilion", FacetSide::pavilion, degrees(41.0), 1.0,
                          {96, 12, 24, 36, 48, 60, 72, 84}),
              listed_tier("six-girdle", FacetSide::girdle, degrees(90.0), 1.0, girdle),
              listed_tier("six-crown", FacetSide::crown, degrees(35.0), 1.0,
                          {6, 18, 30, 42, 54, 66, 78, 90}),
              listed_tier("six-table", FacetSide::table, 0.0, 0.6, {96})});
}

// Reads the current package, so a caller must have built one first. Indexes are sorted within a
// row because the table compares values, not listing order; the rows stay in package order, so a
// misplaced row still fails.
std::vector<std::vector<std::uint32_t>> published(const Application& work) {
  std::vector<std::vector<std::uint32_t>> rows;
  for (const instruction::InstructionRow& row : work.project().instruction_packages.current->rows) {
    // A copy, so that sorting does not touch the project's own row.
    std::vector<std::uint32_t> indexes = row.published_indexes;
    std::sort(indexes.begin(), indexes.end());
    rows.push_back(std::move(indexes));
  }
  return rows;
}

// On the 80 gear the faceter dials 80 − i for a facet at i; 80 itself (the
// notch at azimuth 0) stays 80. Worked by hand from the 96 gear: i × 80 / 96.
//   pavilion 96 12 24 36 48 60 72 84  → 80 10 20 30 40 50 60 70 → 80 70 60 50 40 30 20 10
//   girdle   6 12 ... 90 96           → 5 10 ... 75 80           → 75 70 ... 5 80
//   crown    6 18 30 42 54 66 78 90   → 5 15 25 35 45 55 65 75   → 75 65 55 45 35 25 15 5
//   table    96                       → 80                       → 80
// (each row sorted)
const std::vector<std::vector<std::uint32_t>> reversed_on_80{
    {10, 20, 30, 40, 50, 60, 70, 80},
    {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80},
    {5, 15, 25, 35, 45, 55, 65, 75},
    {80},
};

// Reaches the 80 gear by two routes, a design regeared before the build and a 96 design projected,
// and holds both to one table. For the pavilion facet at 12 both must give 12 × 80 / 96 = 10, then
// 80 − 10 = 70.
TEST(InstructionCommands, ReversePrintOnADesignRegearedFrom96To80) {
  // The design itself regeared, then built with reverse print.
  authoring::TransformRequest regear = authoring::Regear{80};
  const auto regeared = authoring::transform(
      six_step_round(), regear, authoring::IndexPolicy::between, authoring::Tolerances{});
  ASSERT_TRUE(regeared);
  Application moved = work_of({regeared->design});
  // The flag has to be set before the build: a package takes its print direction when it is built,
  // and changing the flag later does not alter it.
  ASSERT_TRUE(moved.reverse_index_print({true}));
  // An empty code list means success, and on failure this comparison prints the refusal codes,
  // which a plain bool would not.
  ASSERT_EQ(codes_of(moved.build_instruction_package({})), codes({}));
  EXPECT_EQ(moved.project().instruction_packages.current->target_gear_count, 80u);
  EXPECT_EQ(published(moved), reversed_on_80);

  // The 96 design projected onto the 80 gear prints the same.
  Application projected = work_of({six_step_round()});
  ASSERT_TRUE(projected.reverse_index_print({true}));
  // No build comes first: the projection makes the current package itself.
  ASSERT_EQ(codes_of(projected.apply_gear_projection({80, false})), codes({}));
  const auto& package = *projected.project().instruction_packages.current;
  // Exact because a multiple of 6 times 80 / 96 is whole: 6 gives 5 and 78 gives 65.
  EXPECT_EQ(package.gear_remap_class, instruction::GearRemapClass::exact);
  EXPECT_TRUE(package.reverse_print);
  EXPECT_EQ(published(projected), reversed_on_80);
}

TEST(InstructionCommands, BuildingTwiceSupersedesTheFirstAndUndoBringsItBack) {
  Application work = work_of({round_named("a")});
  // Planted by hand so that there is an accepted stone for the build to drop.
  impl(work).accepted_solid = geometry::Solid{};
  ASSERT_TRUE(work.build_instruction_package({}));
  EXPECT_FALSE(work.accepted_geometry()) << "a build drops the accepted stone";
  // Copied, not referenced: the next build moves this package to the superseded list and puts
  // another in its place.
  const instruction::InstructionPackage first = *work.project().instruction_packages.current;
  ASSERT_TRUE(work.build_instruction_package({}));
  const auto& packages = work.project().instruction_packages;
  EXPECT_EQ(packages.current->version, 2u);
  EXPECT_NE(packages.current->id, first.id);
  ASSERT_EQ(packages.superseded.size(), 1u);
  EXPECT_EQ(packages.superseded[0].id, first.id);
  EXPECT_EQ(packages.superseded[0].state, instruction::PackageState::superseded);
  // One undo reverts both halves of the second build, the current package and the superseded
  // entry.
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.project().instruction_packages.current, first);
  EXPECT_TRUE(work.project().instruction_packages.superseded.empty());
  // This undo takes the first build away too, so the next one has no earlier package to count
  // from.
  ASSERT_TRUE(work.undo());
  ASSERT_TRUE(work.build_instruction_package({}));
  EXPECT_EQ(work.project().instruction_packages.current->version, 1u)
      << "versions start again once every package was undone away";
}

TEST(InstructionCommands, Refusals) {
  Application empty = work_of({});
  // Not available without a design; past the registry the handlers say why.
  EXPECT_EQ(codes_of(empty.build_instruction_package({})), codes({"command_disabled"}));
  EXPECT_EQ(codes_of(empty.reorder_instruction({0, 0})), codes({"command_disabled"}));
  EXPECT_EQ(codes_of(impl(empty).handle_instruction_build()), codes({"design_required"}));
  EXPECT_EQ(codes_of(impl(empty).handle_instruction_reorder({0, 0})), codes({"design_required"}));
  Application work = work_of({round_named("a")});
  EXPECT_EQ(codes_of(work.apply_gear_projection({0, false})), codes({"invalid_target_gear"}));
  EXPECT_EQ(codes_of(work.bump_instruction_version({})), codes({"instruction_package_absent"}));
  EXPECT_EQ(codes_of(work.apply_current_quill_projection({})),
            codes({"current_quill_projection_obsolete"}));
  // Position 4 lies outside this design's cutting sequence, so the request is refused although
  // position 0 is valid.
  EXPECT_EQ(codes_of(work.reorder_instruction({0, 4})),
            codes({"instruction_reorder_out_of_range"}));
  EXPECT_FALSE(work.can_undo());
  // The refused commands leave the starting revision of 7 alone. The successful build below takes
  // it to 8, and the refused bump adds nothing to that.
  EXPECT_EQ(work.revision(), 7u);

  // The builder's refusal passes through and leaves the Work as it was.
  ASSERT_TRUE(work.build_instruction_package({}));
  // A bump rebuilds the package with the settings it was built with, so planting this flag on the
  // package is what makes the builder refuse. The snapshot is taken afterwards, so the comparison
  // covers the bump alone.
  impl(work).project.instruction_packages.current->current_quill = true;
  const project::Project before = work.project();
  EXPECT_EQ(codes_of(work.bump_instruction_version({})),
            codes({"current_quill_formula_unspecified"}));
  EXPECT_EQ(work.project(), before);
  EXPECT_EQ(work.revision(), 8u);
}

TEST(InstructionCommands, ReorderSwapsTwoStepsAndRebuildsTheCurrentPackage) {
  Application work = work_of({round_named("a")});
  // The lambda returns the entries by value, so start keeps the original order after the swap.
  const auto entries = [&] { return work.project().designs[0].cutting_sequence.entries; };
  const auto start = entries();
  // A swap, not a move: steps [0, 1, 2] become [2, 1, 0], where moving the first step to position
  // 2 would give [1, 2, 0].
  ASSERT_TRUE(work.reorder_instruction({0, 2}));
  EXPECT_EQ(entries()[0], start[2]);
  EXPECT_EQ(entries()[1], start[1]);
  EXPECT_EQ(entries()[2], start[0]);
  EXPECT_FALSE(work.project().instruction_packages.current) << "no package to rebuild";

  ASSERT_TRUE(work.build_instruction_package({}));
  // Set after the build, because a build drops the accepted stone and the check below needs one
  // that can survive the reorder.
  impl(work).accepted_solid = geometry::Solid{};
  // Swapping a step with itself keeps the order but still rebuilds, which takes the package from
  // version 1 to 2.
  ASSERT_TRUE(work.reorder_instruction({1, 1}));
  EXPECT_EQ(work.undo_label(), "instruction.reorder") << "equal indexes still make a step";
  EXPECT_EQ(work.project().instruction_packages.current->version, 2u);
  EXPECT_TRUE(work.accepted_geometry()) << "the facets did not change";
  // The second swap of 0 and 2 cancels the first, so the rebuilt package must begin with the
  // original first step again.
  ASSERT_TRUE(work.reorder_instruction({0, 2}));
  EXPECT_EQ(work.project().instruction_packages.current->rows[0].sequence_entry_id, start[0].id);
}

TEST(InstructionCommands, AReorderWhoseRebuildIsRefusedLeavesTheStepsAsTheyWere) {
  Application work = work_of({round_named("a")});
  // This build comes before the bad hash is set, so it succeeds and gives the reorder a package to
  // rebuild.
  ASSERT_TRUE(work.build_instruction_package({}));
  // A source hash that is no text: the package builder cannot hash the
  // design, so the rebuild after the swap is refused.
  impl(work).project.designs[0].provenance.source_hash = "\xff";
  // Taken with the bad hash already in place, so that a difference can come from the reorder
  // alone.
  const project::Project before = work.project();
  const std::uint64_t revision = work.revision();
  EXPECT_EQ(codes_of(work.reorder_instruction({0, 2})), codes({"jcs_invalid_utf8"}));
  EXPECT_EQ(work.project().designs[0].cutting_sequence.entries,
            before.designs[0].cutting_sequence.entries);
  EXPECT_EQ(work.project(), before);
  EXPECT_EQ(work.revision(), revision);
  // The newest step is still the build: a refused reorder leaves no entry in the history.
  EXPECT_EQ(work.undo_label(), "instruction.build");
}

// A new version is rebuilt the way the package was built: the same rows,
// whatever remap class the builder found.
TEST(InstructionCommands, ANewVersionHasTheSameRows) {
  struct Case {
    const char* name;
    domain::Design design;
    ApplyGearProjection projection;
    instruction::GearRemapClass found;
  };
  // The class depends on the design as well as the request. {80, false} is exact when i × 80 / 96
  // is whole for the design's indexes and fractional when it is not, as an index 3 would give 2.5.
  // With true the same design is reported as rounded, and without a target gear there is no remap.
  const std::vector<Case> cases{
      {"none", round_named("a"), {std::nullopt, false}, instruction::GearRemapClass::none},
      {"exact", six_step_round(), {80, false}, instruction::GearRemapClass::exact},
      {"fractional", round_named("a"), {80, false}, instruction::GearRemapClass::fractional},
      {"rounded", round_named("a"), {80, true}, instruction::GearRemapClass::rounded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Application work = work_of({c.design});
    ASSERT_TRUE(work.reverse_index_print({true}));
    ASSERT_TRUE(work.apply_gear_projection(c.projection));
    // A copy, because the bump replaces the current package while its values are still needed for
    // comparison.
    const instruction::InstructionPackage built = *work.project().instruction_packages.current;
    EXPECT_EQ(built.gear_remap_class, c.found);
    // The flag changed since: the new version keeps the package's own choice.
    ASSERT_TRUE(work.reverse_index_print({false}));
    ASSERT_EQ(codes_of(work.bump_instruction_version({})), codes({}));
    const instruction::InstructionPackage& bumped = *work.project().instruction_packages.current;
    EXPECT_EQ(bumped.version, built.version + 1);
    EXPECT_NE(bumped.id, built.id);
    EXPECT_EQ(bumped.rows, built.rows);
    // The fingerprint stays equal although id and version differ, so it depends on neither.
    EXPECT_EQ(bumped.fingerprint, built.fingerprint);
    EXPECT_EQ(bumped.gear_remap_class, built.gear_remap_class);
    EXPECT_EQ(bumped.target_gear_count, built.target_gear_count);
    EXPECT_TRUE(bumped.reverse_print);
    EXPECT_EQ(work.undo_label(), "instruction.bumpVersion");
  }
}

TEST(InstructionCommands, TheReversePrintFlagStaysOutOfTheHistory) {
  Application work = work_of({round_named("a")});
  EXPECT_FALSE(work.reverse_print_active());
  ASSERT_TRUE(work.reverse_index_print({true}));
  EXPECT_TRUE(work.reverse_print_active());
  // Setting the flag is no edit of the project: there is nothing to undo and the revision keeps
  // its starting value.
  EXPECT_FALSE(work.can_undo());
  EXPECT_EQ(work.revision(), 7u);
  ASSERT_TRUE(work.build_instruction_package({}));
  EXPECT_TRUE(work.project().instruction_packages.current->reverse_print);
  // Takes back the build, the one step in the history; the flag was set before it and stays on.
  ASSERT_TRUE(work.undo());
  EXPECT_TRUE(work.reverse_print_active()) << "undo does not reset it";
}

}  // namespace
}  // namespace orvel::application

namespace orvel::application {
namespace {

// Whether another thread could take the document mutex now.
bool document_free(Application& work) {
  // The attempt runs on a thread of its own, because try_lock on a std::mutex that the calling
  // thread already holds is undefined behaviour. A lock that succeeds is released at once, and get
  // waits for the answer.
  std::mutex& document = impl(work).document_mutex;
  return std::async(std::launch::async, [&document] {
           if (!document.try_lock()) return false;
           document.unlock();
           return true;
         }).get();
}

TEST(InstructionCommands, EveryCommandReconstructsWithTheDocumentUnlocked) {
  Application work = work_of({round_named("a")});
  std::vector<bool> unlocked;
  // The hook records the lock state at the moment a command is about to reconstruct, which a check
  // after the command returned could not see.
  impl(work).before_reconstruction = [&] { unlocked.push_back(document_free(work)); };

  ASSERT_TRUE(work.build_instruction_package({}));
  ASSERT_TRUE(work.apply_gear_projection({std::nullopt, false}));
  ASSERT_TRUE(work.reorder_instruction({0, 1}));
  ASSERT_TRUE(work.bump_instruction_version({}));
  // Four commands, each making a package: version 4 is current and the three before it are
  // superseded.
  EXPECT_EQ(work.project().instruction_packages.current->version, 4u);
  EXPECT_EQ(work.project().instruction_packages.superseded.size(), 3u);
  // A lower bound, which leaves room for a command that reconstructs more than once. It also keeps
  // the loop below from passing on an empty list.
  ASSERT_GE(unlocked.size(), 4u) << "each command reconstructs its design";
  for (std::size_t i = 0; i < unlocked.size(); ++i) {
    EXPECT_TRUE(unlocked[i]) << "reconstruction " << i << " ran with the document locked";
  }
}

TEST(InstructionCommands, AWorkChangedWhileTheCommandPlansIsPlannedAgain) {
  // The first planning sees the Work before a change that lands while it
  // reconstructs; the package must be of the changed design.
  Application work = work_of({round_named("a")});
  bool changed = false;
  // The flag is set before the commit so that the hook makes its change once. Otherwise the second
  // planning would be overtaken as well, and so would the next.
  impl(work).before_reconstruction = [&] {
    if (changed) return;
    changed = true;
    // Waiting on get holds the planning until the commit on the other thread is done, so the
    // change lands in the middle of it by design and not by luck of timing.
    std::async(std::launch::async, [&] { commit(work, set_angle(tier_of("a-crown"), 0.5)); }).get();
  };
  ASSERT_TRUE(work.build_instruction_package({}));
  ASSERT_TRUE(changed);

  // The reference Work has the same change made before its build, so its package is planned from
  // the changed design from the start.
  Application fresh = work_of({round_named("a")});
  commit(fresh, set_angle(tier_of("a-crown"), 0.5));
  ASSERT_TRUE(fresh.build_instruction_package({}));
  const instruction::InstructionPackage& built = *work.project().instruction_packages.current;
  const instruction::InstructionPackage& expected = *fresh.project().instruction_packages.current;
  // An assert, since the loop indexes both lists by the length of one.
  ASSERT_EQ(built.rows.size(), expected.rows.size());
  for (std::size_t i = 0; i < built.rows.size(); ++i) {
    EXPECT_EQ(built.rows[i].published_indexes, expected.rows[i].published_indexes);
    // The angle is the telling field here, as the change made during planning was to the crown
    // tier's angle.
    EXPECT_EQ(built.rows[i].set_angle_radians, expected.rows[i].set_angle_radians);
  }
  EXPECT_EQ(work.project().designs, fresh.project().designs);
}

}  // namespace
}  // namespace orvel::application
