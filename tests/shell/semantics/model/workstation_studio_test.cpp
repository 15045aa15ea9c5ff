// The studio panels' results entering the Work: optimized angles in place or
// on a named copy, a generated design, a planning width.

#include <functional>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "support/brilliant.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Degrees to radians: 40.0 * studio_degree is about 0.698, the unit in which the tiers hold their
// mast angles.
constexpr double studio_degree = std::numbers::pi / 180.0;

// Gives an empty string on success, so comparing a result that should have been refused with its
// code fails plainly instead of reading an error that is not there. A failed result must carry at
// least one diagnostic, since the first is read unchecked.
std::string studio_code(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

// Takes the first tier on the side, in the design's own order. The reference points into the
// design, which must outlive it. A miss marks the test failed but does not stop it, so some tier
// still has to be returned; a design without tiers would break that fallback.
const domain::Tier& studio_tier(const domain::Design& design, domain::FacetSide side) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.side == side) return tier;
  }
  ADD_FAILURE() << "no tier on that side";
  return design.tiers.front();
}

// Looks the design up by id instead of reading the current one, so a test can check the source
// while its copy is the design shown.
double studio_angle(const application::Application& application, const base::DesignId& design,
                    domain::FacetSide side) {
  for (const domain::Design& candidate : application.project().designs) {
    if (candidate.id == design) return studio_tier(candidate, side).generator.mast_angle_radians;
  }
  ADD_FAILURE() << "no such design";
  return 0.0;
}

// Ids, not references: they stay usable after the Work's designs have changed.
struct StudioAsk {
  base::TierId crown;
  base::TierId pavilion;
};

StudioAsk studio_ask(const domain::Design& design) {
  return {studio_tier(design, domain::FacetSide::crown).id,
          studio_tier(design, domain::FacetSide::pavilion).id};
}

TEST(WorkstationStudio, OptimizedAnglesInPlaceAreOneUndoStep) {
  Workstation work;
  // A copy, because the Work's own design is about to change and the source's id is needed
  // afterwards.
  const domain::Design source = *work.application.current_design();
  const StudioAsk ask = studio_ask(source);
  const double crown_before = studio_angle(work.application, source.id, domain::FacetSide::crown);
  // The last argument chooses between changing the shown design (false) and making a copy (true).
  ASSERT_TRUE(work.model.apply_angle_optimization(ask.crown, 40.0 * studio_degree, ask.pavilion,
                                                  41.0 * studio_degree, false));
  EXPECT_EQ(work.application.project().designs.size(), 1u);
  EXPECT_NEAR(studio_angle(work.application, source.id, domain::FacetSide::crown),
              40.0 * studio_degree, 1e-9);
  EXPECT_NEAR(studio_angle(work.application, source.id, domain::FacetSide::pavilion),
              41.0 * studio_degree, 1e-9);
  // One undo has to take back both angles. The crown must return exactly, without a tolerance, and
  // nothing may be left to undo, which would be the case if crown and pavilion had been recorded
  // as two steps.
  ASSERT_TRUE(work.model.dispatch("edit.undo", ""));
  EXPECT_EQ(studio_angle(work.application, source.id, domain::FacetSide::crown), crown_before);
  EXPECT_FALSE(work.application.can_undo());
}

TEST(WorkstationStudio, OptimizedCopiesAreNamedOnAndLeaveTheSource) {
  Workstation work;
  const domain::Design source = *work.application.current_design();
  const StudioAsk ask = studio_ask(source);
  const double crown_before = studio_angle(work.application, source.id, domain::FacetSide::crown);
  // The first copy gets the bare suffix; the second finds that name taken and gets the number 2.
  for (const std::string expected : {"Reference Cut (Optimized)", "Reference Cut (Optimized) 2"}) {
    // The panel optimizes the source each time, not the copy just made.
    work.application.set_selection(source.id, application::SelectionSource::tree, false);
    ASSERT_TRUE(work.model.apply_angle_optimization(ask.crown, 40.0 * studio_degree, ask.pavilion,
                                                    41.0 * studio_degree, true));
    // The new copy becomes the current design, which is why the loop has to select the source
    // again before the next round.
    const domain::Design* copy = work.application.current_design();
    ASSERT_NE(copy, nullptr);
    // Without this stop, a call that changed the source in place would go on to be judged as if
    // the source were the copy.
    ASSERT_NE(copy->id, source.id);
    EXPECT_EQ(copy->name, expected);
    EXPECT_NEAR(studio_angle(work.application, copy->id, domain::FacetSide::crown),
                40.0 * studio_degree, 1e-9);
    // Compared exactly: the source's angle must be untouched, not merely close.
    EXPECT_EQ(studio_angle(work.application, source.id, domain::FacetSide::crown), crown_before);
  }
  // The source and its two copies.
  EXPECT_EQ(work.application.project().designs.size(), 3u);
}

TEST(WorkstationStudio, NamesAreTriedUpTo98AndThe99thIsLeftToTheFork) {
  Workstation work;
  const domain::Design source = *work.application.current_design();
  const StudioAsk ask = studio_ask(source);
  // Take "Reference Cut (Optimized)" and its numbers 2 to 99.
  for (int n = 1; n <= 99; ++n) {
    domain::Design taken = source;
    // A separate id for each round, because a design whose id is already in the Work is refused.
    // Key and name stay the same in all 99 rounds.
    taken.id = base::DesignId::from_stable_name("design", "studio-taken-" + std::to_string(n));
    taken.stable_key = "studio-taken";
    taken.name = "Reference Cut (Optimized)";
    ASSERT_TRUE(work.model.add_generated_design(taken));
  }
  // Shows that adding numbers the names by itself: round 1 keeps the plain name, round 2 gets the
  // number 2, and round 99 gets 99. The refusal below rests on this.
  ASSERT_EQ(work.application.project().designs.back().name, "Reference Cut (Optimized) 99");
  // Adding a design also selects it, so the source has to be chosen again before its tiers are
  // optimized.
  work.application.set_selection(source.id, application::SelectionSource::tree, false);
  const std::size_t designs = work.application.project().designs.size();
  // The plain name and the numbers 2 to 98 are found taken, so 99 is handed to the fork untested.
  // The fork refuses it, and its diagnostic names the 99th name as the subject.
  const base::Expected<void> refused = work.model.apply_angle_optimization(
      ask.crown, 40.0 * studio_degree, ask.pavilion, 41.0 * studio_degree, true);
  EXPECT_EQ(studio_code(refused), "fork_name_taken");
  EXPECT_EQ(refused.error().front().subject, "Reference Cut (Optimized) 99");
  EXPECT_EQ(work.application.project().designs.size(), designs);
}

TEST(WorkstationStudio, NothingShownRefusesAndChangesNothing) {
  // A project without designs, so there is no current design. The empty tier ids do not matter:
  // the expected refusal is about the design, not the tiers.
  Workstation work(testing::project_with({}));
  // Taken before both refused calls, so the comparison at the end covers the optimization and the
  // width together.
  const std::uint64_t history = work.application.history_token();
  const base::Expected<void> refused =
      work.model.apply_angle_optimization(base::TierId{}, 0.7, base::TierId{}, 0.7, true);
  EXPECT_EQ(studio_code(refused), "design_required");
  // The panel shows the diagnostics itself: no refusal is journaled.
  for (const JournalEntry& entry : work.model.journal_since(0)) {
    EXPECT_NE(entry.kind, JournalEntry::Kind::refusal);
  }
  // The application judges a width for no design.
  EXPECT_FALSE(work.model.set_planning_width(7.5));
  EXPECT_EQ(work.application.history_token(), history);
}

TEST(WorkstationStudio, AGeneratedDesignIsAddedOnceAndSelected) {
  Workstation work;
  domain::Design generated = test_support::starter_design();
  generated.id = base::DesignId::from_stable_name("design", "studio-generated");
  generated.stable_key = "studio-generated";
  generated.name = "Generated";
  const base::Expected<base::DesignId> added = work.model.add_generated_design(generated);
  ASSERT_TRUE(added);
  // The design keeps the id it came with; adding does not make a new one.
  EXPECT_EQ(*added, generated.id);
  ASSERT_NE(work.application.current_design(), nullptr);
  EXPECT_EQ(work.application.current_design()->id, generated.id);
  // The same design again is refused, and the Work stays as it was.
  const std::size_t designs = work.application.project().designs.size();
  const base::Expected<base::DesignId> again = work.model.add_generated_design(generated);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().front().code, "duplicate_design_identity");
  EXPECT_EQ(work.application.project().designs.size(), designs);
}

TEST(WorkstationStudio, APlanningWidthOfTheShownDesign) {
  Workstation work;
  ASSERT_TRUE(work.model.set_planning_width(7.5));
  ASSERT_TRUE(work.application.current_design()->planning_size);
  EXPECT_EQ(work.application.current_design()->planning_size->width_mm, 7.5);
  // A refused width must leave the earlier 7.5 in place, neither cleared nor overwritten.
  EXPECT_FALSE(work.model.set_planning_width(-1.0));
  EXPECT_EQ(work.application.current_design()->planning_size->width_mm, 7.5);
}

// A change a studio makes is named in the window as the latest change, in
// the words the strip's Undo button gives it: on a fresh Work, and after an
// Undo had been the latest.
TEST(WorkstationStudio, AStudioChangeIsNamedAsTheLatestChange) {
  // The changes return different result types, a design id or nothing, so each is reduced to
  // whether it succeeded and one loop can run them.
  struct Case {
    const char* what;
    std::function<bool(Workstation&)> change;
  };
  const Case cases[] = {
      {"a generated design",
       [](Workstation& work) {
         // Tiers of their own, as a studio's design has, so the tree names each once.
         return work.model.add_generated_design(test_support::brilliant_design()).has_value();
       }},
      {"optimized angles in place",
       [](Workstation& work) {
         const StudioAsk ask = studio_ask(*work.application.current_design());
         return work.model
             .apply_angle_optimization(ask.crown, 40.0 * studio_degree, ask.pavilion, 41.0 * studio_degree, false)
             .has_value();
       }},
      {"an optimized copy",
       [](Workstation& work) {
         const StudioAsk ask = studio_ask(*work.application.current_design());
         return work.model
             .apply_angle_optimization(ask.crown, 40.0 * studio_degree, ask.pavilion, 41.0 * studio_degree, true)
             .has_value();
       }},
      {"a planning width", [](Workstation& work) { return work.model.set_planning_width(7.5).has_value(); }},
  };
  for (const Case& c : cases) {
    for (const bool after_undo : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (after_undo ? ", after an Undo" : ""));
      Workstation work;
      if (after_undo) {
        const domain::Tier& tier = work.application.current_design()->tiers.front();
        // Makes a change and takes it back, so an Undo is the latest event when the studio's
        // change arrives. The tier reference is not used after this call.
        ASSERT_TRUE(work.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
        ASSERT_TRUE(work.model.dispatch("edit.undo", ""));
      }
      ASSERT_TRUE(c.change(work));
      const auto snapshot = testing::expect_sound_tree(work.model);
      ASSERT_NE(snapshot, nullptr);
      const Node* strip_undo = testing::find_node(snapshot->root, "strip.command.edit.undo");
      const Node* window = testing::find_node(snapshot->root, "window.project");
      ASSERT_NE(strip_undo, nullptr);
      ASSERT_NE(window, nullptr);
      // Must hold before the next line: it proves the five characters that substr(5) drops are
      // "Undo ", and that the name is long enough for substr not to throw.
      ASSERT_TRUE(strip_undo->name.starts_with("Undo ")) << strip_undo->name;
      // The window repeats what follows "Undo " on the button, so both must draw on the same
      // wording of the change.
      EXPECT_EQ(window->description, "Changes not saved yet; the latest: " + strip_undo->name.substr(5) + ".");
    }
  }
}

}  // namespace
}  // namespace orvel::shell
