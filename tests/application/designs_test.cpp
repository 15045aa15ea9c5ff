// Designs made from a starting block, added from elsewhere and removed, each
// one undoable step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "application/detail/impl.hpp"
#include "work_fixture.hpp"
#include "workflow_fixture.hpp"

namespace orvel::application::testing {
namespace {

// Joins the code and subject of each diagnostic as "code:subject", in the order reported. A
// success gives an empty list, so comparing with a one-entry list also checks that the call
// failed.
std::vector<std::string> codes_and_subjects(const base::Expected<AuthoringReport>& result) {
  std::vector<std::string> found;
  if (!result) {
    for (const base::Diagnostic& d : result.error()) found.push_back(d.code.string() + ":" + d.subject);
  }
  return found;
}

// The defaults form a request that is accepted: gear 96 divides by four and the sides are finite
// and positive. A case below therefore spoils one value and knows which check refused it.
NewDesign block(std::string key, std::uint32_t gear = 96, std::array<double, 3> extents = {2, 2, 2}) {
  return NewDesign{std::move(key), "Block", gear, extents, std::nullopt};
}

TEST(CreateDesign, RefusesBadRequestsAndChangesNothing) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    NewDesign request;
    // Code and subject joined by a colon, as codes_and_subjects gives them; nothing after the
    // colon means an empty subject. The gear refusals carry the gear itself, so 98 ends in ":98".
    std::string expected;
  };
  const std::vector<Case> cases{
      {block(""), "missing_design_key:"},
      {block("k", 98), "starting_block_needs_gear_divisible_by_four:98"},
      {block("k", 0), "starting_block_needs_gear_divisible_by_four:0"},
      {block("k", 96, {0, 2, 2}), "invalid_starting_block:"},
      {block("k", 96, {2, -1, 2}), "invalid_starting_block:"},
      {block("k", 96, {2, 2, inf}), "invalid_starting_block:"},
      {block("k", 96, {nan, 2, 2}), "invalid_starting_block:"},
      // A blank no real stone comes near: its sides are held to the widest planning size.
      {block("k", 96, {2, 1e308, 2}), "invalid_starting_block:"},
      {block("k", 96, {2, 2, std::nextafter(widest_planning_width_mm, 2000.0)}), "invalid_starting_block:"},
      {block("a"), "duplicate_design_key:a"},
  };
  // A fresh Work for each case keeps the count of one design and the revision independent of the
  // cases before it.
  for (const Case& c : cases) {
    // The Work already holds the key "a", which is what makes the otherwise valid block("a") a
    // duplicate.
    Application work = work_of({round_named("a")});
    const std::uint64_t revision = work.revision();
    EXPECT_EQ(codes_and_subjects(work.create_design(c.request)),
              std::vector<std::string>{c.expected});
    EXPECT_EQ(work.project().designs.size(), 1u);
    EXPECT_EQ(work.revision(), revision);
  }
  Application work = work_of({round_named("a")});
  // The limit is inclusive: a side of exactly the widest size is accepted, while the neighbouring
  // double in the cases above is refused.
  EXPECT_TRUE(work.create_design(block("widest", 96, {widest_planning_width_mm, 2, 2})));
}

TEST(CreateDesign, MakesFourPreformTiersAndEntersTheDesign) {
  Application work = work_of({});
  ASSERT_TRUE(work.create_design(block("blank")));
  ASSERT_EQ(work.project().designs.size(), 1u);
  const domain::Design& design = work.project().designs[0];
  EXPECT_EQ(design.tiers.size(), 4u);
  EXPECT_EQ(design.cutting_sequence.entries.size(), 4u);
  for (const domain::Tier& tier : design.tiers) EXPECT_EQ(tier.kind, domain::TierKind::preform);
  EXPECT_EQ(design.provenance.format, "Korvand native");
  ASSERT_TRUE(design.lineage);
  // Creating a design also selects it. The pointer is null when no design is current, so it must
  // be checked before the id is read.
  ASSERT_NE(work.current_design(), nullptr);
  EXPECT_EQ(work.current_design()->id, design.id);
  EXPECT_FALSE(work.can_undo()) << "the first design of an empty Work starts its history";

  // The second design is added to a Work that already has one, so it becomes a step, and undo
  // takes away just that design.
  ASSERT_TRUE(work.create_design(block("second")));
  EXPECT_TRUE(work.can_undo());
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.project().designs.size(), 1u);
}

// The blank's side faces stand a quarter and three quarters round the gear,
// also on gears so large that three times the gear no longer fits 32 bits.
TEST(CreateDesign, SideFacesStandAtTheQuartersOfAnyGear) {
  // For gear 1431655768, three times the gear is 4294967304, which is 2^32 + 8. Kept in 32 bits it
  // would wrap to 8 and give index 2 instead of 1073741826.
  for (const std::uint32_t gear : {96u, 120u, 1'431'655'768u, 4'294'967'292u}) {
    Application work = work_of({});
    ASSERT_TRUE(work.create_design(block("blank", gear))) << gear;
    const std::uint64_t quarter = gear / 4;
    // The 64-bit 3 comes first so that the product is widened before it can wrap; dividing first
    // would need no widening but would hide what is being tested.
    const std::uint64_t three_quarters = std::uint64_t{3} * gear / 4;
    // Without this flag the loop would pass without checking anything if no tier had the expected
    // pair of side indexes.
    bool seen = false;
    for (const domain::Tier& tier : work.project().designs[0].tiers) {
      const std::vector<domain::ListedIndex>& listing = tier.generator.listing;
      // The size is tested first, because the indexes of a shorter listing must not be read. Tiers
      // that are not the quarter pair are passed over, so their order does not matter.
      if (listing.size() != 2 || listing[0].index != quarter) continue;
      seen = true;
      EXPECT_EQ(listing[1].index, three_quarters) << gear;
    }
    EXPECT_TRUE(seen) << gear;
  }
}

TEST(CreateDesign, ThroughDispatchItIsAnUndoableStep) {
  Application work = work_of({round_named("a")});
  const base::Expected<void> made = work.dispatch({"design.new", block("blank")});
  ASSERT_TRUE(made);
  EXPECT_EQ(work.project().designs.size(), 2u);
  EXPECT_TRUE(work.can_undo());
  // Dispatch returns only success or refusals, so the step's report is read from the Work
  // afterwards; here it has nothing to tell.
  EXPECT_EQ(work.last_authoring_report(), AuthoringReport{});
}

TEST(AddGeneratedDesign, MakesKeysAndNamesUnique) {
  Application work = work_of({round_named("a")});
  // The id made from "g1" stays when key and name are cleared. That keeps the two blank designs
  // distinct, as a repeated id would be refused instead of renamed.
  domain::Design nameless = round_named("g1");
  nameless.stable_key.clear();
  nameless.name.clear();
  domain::Design second = round_named("g2");
  second.stable_key.clear();
  second.name.clear();
  ASSERT_TRUE(work.add_generated_design(nameless));
  ASSERT_TRUE(work.add_generated_design(second));
  const auto& designs = work.project().designs;
  ASSERT_EQ(designs.size(), 3u);
  EXPECT_EQ(designs[1].stable_key, "generated-design");
  EXPECT_EQ(designs[1].name, "Generated Design");
  EXPECT_EQ(designs[2].stable_key, "generated-design-2");
  EXPECT_EQ(designs[2].name, "Generated Design 2");

  domain::Design same_name = round_named("g3");
  same_name.name = designs[0].name;
  ASSERT_TRUE(work.add_generated_design(same_name));
  // The Work does not hold the key "g3", yet it comes out as "g3-2": the number needed to make the
  // name unique goes on the key as well.
  EXPECT_EQ(work.project().designs[3].stable_key, "g3-2");
  EXPECT_EQ(work.project().designs[3].name, designs[0].name + " 2");
  EXPECT_EQ(work.current_design()->id, design_id_of("g3"));
}

TEST(AddGeneratedDesign, RefusesADesignWhoseIdTheWorkHolds) {
  Application work = work_of({round_named("a")});
  ASSERT_TRUE(work.add_generated_design(round_named("g")));
  const std::uint64_t revision = work.revision();
  const std::size_t entries = impl(work).undo_stack.size();
  // Same id as the design just added, but another key and name, so the id alone can cause the
  // refusal.
  domain::Design again = round_named("g");
  again.stable_key = "other";
  again.name = "Other";
  const auto added = work.add_generated_design(again);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().front().code.string(), "duplicate_design_identity");
  EXPECT_EQ(work.project().designs.size(), 2u);
  EXPECT_EQ(work.revision(), revision);
  // The undo stack is compared too, since a refused design must not leave an empty step for the
  // user to undo.
  EXPECT_EQ(impl(work).undo_stack.size(), entries);
}

TEST(RemoveDesign, SelectsTheNeighbour) {
  struct Case {
    std::string removed;
    std::vector<std::string> left;
    std::optional<std::string> selected;
  };
  // The design that moves into the removed place is selected: taking "b" from a, b, c selects "c".
  // With nothing after it, as for "c", the one before is selected.
  const std::vector<Case> cases{
      {"b", {"a", "c"}, "c"},
      {"c", {"a", "b"}, "b"},
  };
  for (const Case& c : cases) {
    Application work = work_of({round_named("a"), round_named("b"), round_named("c")});
    ASSERT_TRUE(work.remove_design({design_id_of(c.removed)}));
    std::vector<std::string> left;
    for (const domain::Design& d : work.project().designs) left.push_back(d.stable_key);
    EXPECT_EQ(left, c.left);
    ASSERT_NE(work.current_design(), nullptr);
    EXPECT_EQ(work.current_design()->id, design_id_of(*c.selected));
    ASSERT_TRUE(work.undo());
    EXPECT_EQ(work.project().designs.size(), 3u) << "undo brings the design back";
  }
  Application only = work_of({round_named("a")});
  ASSERT_TRUE(only.remove_design({design_id_of("a")}));
  EXPECT_EQ(only.current_design(), nullptr);
  // With the last design gone, nothing may stay selected, or the selection would name a design the
  // Work no longer holds.
  EXPECT_TRUE(only.selection().entries.empty());
}

TEST(RemoveDesign, MakesTheProjectionsStaleOnlyWhenThePackagesDesignGoes) {
  struct Case {
    std::string removed;
    bool stale;
  };
  // The package belongs to the second design: removing the first leaves its
  // projections describing the Work, removing its own design does not.
  const std::vector<Case> cases{{"a", false}, {"b", true}, {"c", false}};
  const WorkProjectionStates fresh{};
  // Only the last two states go stale; the first stays fresh even when the package's design is
  // removed.
  const WorkProjectionStates stale{machine::ProjectionState::fresh, machine::ProjectionState::stale,
                                   machine::ProjectionState::stale};
  for (const Case& c : cases) {
    // The project is put together by hand because the package has to be in it before the Work is
    // constructed.
    project::Project start = project_of({round_named("a"), round_named("b"), round_named("c")});
    start.instruction_packages.current = instruction::InstructionPackage{};
    start.instruction_packages.current->design_id = design_id_of("b");
    Application work(start, instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
    ASSERT_TRUE(work.remove_design({design_id_of(c.removed)})) << c.removed;
    EXPECT_EQ(work.work_projection_states(), c.stale ? stale : fresh) << c.removed;
    ASSERT_TRUE(work.undo());
    // Undo must also take the stale marks back, which matters for "b"; for "a" and "c" the states
    // were fresh throughout.
    EXPECT_EQ(work.work_projection_states(), fresh) << c.removed;
  }
}

}  // namespace
}  // namespace orvel::application::testing
