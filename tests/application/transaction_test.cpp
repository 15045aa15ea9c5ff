// The authoring transaction: a drag as one undo entry and one autosave, a
// refused autosave leaving everything as before, staleness of the
// instruction package's design only, coinciding facets, constructions whose
// points vanish, and the generic transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "authoring_fixture.hpp"
#include "application/detail/diagnostics.hpp"
#include "domain/expansion.hpp"
#include "geometry/reconstruction.hpp"
#include "project/save.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application {
namespace {

using namespace testing;
using test_support::degrees;
using test_support::tier_id_for;

// Drives an Application built from small in-memory designs and checks what steps leave in the
// Project, the undo and redo stacks, the report and the accepted solid. Steps enter through the
// public setters, through Impl::author with a design finder and an edit, or through Impl::mutate
// with a change to the whole Project; Impl::stage runs an edit on a design without committing it.
// Many tests copy the Project first and compare whole values after a refusal or an undo.
// Consecutive steps that share a key merge into one undo entry until a step flagged final seals
// the run.
TEST(Transaction, ADragIsOneUndoEntryAndOneAutosaveAtItsFinalStep) {
  test_support::TemporaryFolder folder("app-drag");
  const std::filesystem::path path = folder.path() / "work.korvand";
  const std::filesystem::path autosave = project::autosave_path(path);
  Application work = work_of({round_named("a")});
  // A copy taken before the drag; both the revision count and the undo check at the end are
  // measured against it.
  const project::Project first = work.project();
  work.set_autosave_path(path);
  const base::TierId crown = tier_of("a-crown");

  // The loop sets 35.2, 35.4 and so on up to 36.0 degrees, all under the key "drag" and none of
  // them final, so the steps join one run and no file may appear yet.
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(work.set_tier_angle(crown, degrees(35.0 + 0.2 * i), "drag", false));
    EXPECT_FALSE(std::filesystem::exists(autosave)) << "no autosave before the final step";
  }
  // The last argument marks the final step, which seals the run and writes the autosave.
  ASSERT_TRUE(work.set_tier_angle(crown, degrees(36.5), "drag", true));
  // Merging affects the undo stack, not the revision: five loop steps plus the final one advance
  // it by 6.
  EXPECT_EQ(work.revision(), first.revision + 6);
  ASSERT_EQ(impl(work).undo_stack.size(), 1u);
  EXPECT_EQ(work.undo_label(), "tier.setAngle|a-crown");
  EXPECT_TRUE(impl(work).undo_stack.back().sealed);

  // The autosave reads back as the final state does after its own save
  // (a save gives a design made here its provenance record).
  base::Expected<project::LoadResult> saved = project::load(autosave, archive::Limits{});
  ASSERT_TRUE(saved);
  // Saved with the autosave's own options, so that the two loaded Projects can be compared whole
  // without differences that stem from the options.
  ASSERT_TRUE(work.save(folder.path() / "final.korvand", detail::autosave_options()));
  base::Expected<project::LoadResult> final_state =
      project::load(folder.path() / "final.korvand", archive::Limits{});
  ASSERT_TRUE(final_state);
  EXPECT_EQ(saved->project, final_state->project) << "the autosave holds the final state";

  ASSERT_TRUE(work.undo());
  project::Project undone = work.project();
  // Undo need not bring back the old revision number, so the old one is copied over and the
  // comparison covers the other fields.
  undone.revision = first.revision;
  EXPECT_EQ(undone, first) << "one undo restores the state before the drag";
}

// A final step whose value equals the present one still ends a drag: it adds no revision and no
// entry, but seals the entry that is open. Otherwise a drag released where it last stood would
// stay open and absorb the next one.
TEST(Transaction, AValueThatChangesNothingIsAnEmptySuccessThatSealsItsRun) {
  Application work = work_of({round_named("a")});
  const base::TierId crown = tier_of("a-crown");
  ASSERT_TRUE(work.set_tier_angle(crown, degrees(36.0), "drag", false));
  const std::uint64_t revision = work.revision();
  ASSERT_TRUE(work.set_tier_angle(crown, degrees(36.0), "drag", true));
  EXPECT_EQ(work.revision(), revision);
  ASSERT_EQ(impl(work).undo_stack.size(), 1u);
  EXPECT_TRUE(impl(work).undo_stack.back().sealed);
  // The key is the same as before, yet the entry is sealed, so 36.5 degrees opens a second entry.
  ASSERT_TRUE(work.set_tier_angle(crown, degrees(36.5), "drag", false));
  EXPECT_EQ(impl(work).undo_stack.size(), 2u) << "a sealed run takes no further step";
}

// The edit itself is valid here and only the write fails, so whatever the step had prepared must
// be taken back or never put in place.
TEST(Transaction, ARefusedAutosaveLeavesTheWorkAndTheLastReportAsBefore) {
  test_support::TemporaryFolder folder("app-autosave");
  // A parent that is a regular file refuses the write even to root.
  std::ofstream(folder.path() / "plain") << "not a folder";
  Application work = work_of({crown_stone()});

  // A history with both stacks filled and a report that names a dropped
  // construction.
  ASSERT_TRUE(work.set_tier_angle(tier_id_for("table"), degrees(0.5), std::nullopt, true));
  // Setting the offset directly drops the upper girdle's construction. Once this step is undone,
  // the table's step stays on the undo stack and this one sits on the redo stack.
  ASSERT_TRUE(work.set_tier_offset(tier_id_for("upper-girdle"), 0.95, std::nullopt, false));
  ASSERT_EQ(work.last_authoring_report().constructions_dropped.size(), 1u);
  ASSERT_TRUE(work.undo());
  Impl& state = impl(work);
  // Set by hand and after the edits, since a step that moves planes drops the solid. An empty one
  // could not show whether the refused step had cleared it.
  state.accepted_solid =
      geometry::reconstruct_design(work.project().designs.front()).reconstruction.solid;
  ASSERT_TRUE(state.accepted_solid);
  // A step on the package's design leaves the first state fresh, so a stale first state is a
  // pattern that neither a reset to fresh nor the usual marking would produce.
  state.projection_states[0] = machine::ProjectionState::stale;

  const project::Project project = work.project();
  // These are copies, while state refers to the live Impl, so the checks after the refusal compare
  // old values with current ones.
  const std::optional<geometry::Solid> solid = state.accepted_solid;
  const WorkProjectionStates projection = state.projection_states;
  const std::uint64_t revision = work.revision();
  const std::uint64_t counter = state.revision_counter;
  const std::uint64_t token = work.history_token();
  const AuthoringReport report = work.last_authoring_report();
  const std::string undo_label = work.undo_label();
  const std::size_t undo_size = state.undo_stack.size();
  const std::size_t redo_size = state.redo_stack.size();
  // With an empty redo stack, the size check below would hold even if the refused step had cleared
  // it.
  ASSERT_GT(redo_size, 0u);

  // Set only now, because the table's step above was final too and would have been refused with
  // this path.
  work.set_autosave_path(folder.path() / "plain" / "work.korvand");
  // The crown's step re-solves the upper girdle and drops no construction:
  // a report unlike the last.
  const auto refused = work.set_tier_angle(tier_id_for("crown"), degrees(36.0), std::nullopt, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(work.project(), project);
  EXPECT_EQ(state.accepted_solid, solid);
  EXPECT_EQ(state.projection_states, projection);
  EXPECT_EQ(work.revision(), revision);
  EXPECT_EQ(state.revision_counter, counter);
  EXPECT_EQ(work.history_token(), token);
  EXPECT_EQ(state.undo_stack.size(), undo_size);
  EXPECT_EQ(state.redo_stack.size(), redo_size);
  EXPECT_EQ(work.undo_label(), undo_label);
  EXPECT_EQ(work.last_authoring_report(), report) << "the refused step's report is not kept";
}

// Dropped constructions are gathered per run. The first run is sealed after dropping one, so the
// next step must start with an empty list even under the same key; without the seal the list would
// carry over, as the merged run further down shows.
TEST(Transaction, ASealedRunsDroppedConstructionsAreNotReportedAgain) {
  Application work = work_of({crown_stone()});
  ASSERT_TRUE(work.set_tier_offset(tier_id_for("upper-girdle"), 0.95, "drag", true));
  ASSERT_EQ(work.last_authoring_report().constructions_dropped.size(), 1u);
  // The same key after the seal starts a new run: its report is its own.
  ASSERT_TRUE(work.set_tier_angle(tier_id_for("table"), degrees(0.5), "drag", false));
  EXPECT_EQ(impl(work).undo_stack.size(), 2u);
  EXPECT_TRUE(work.last_authoring_report().constructions_dropped.empty());
}

// There are two designs, but the package names only "b". A step on "a" must leave the projection
// states fresh, while a step on "b" must turn two of the three stale.
TEST(Transaction, OnlyTheInstructionPackagesDesignGoesStale) {
  project::Project start = project_of({round_named("a"), round_named("b")});
  start.instruction_packages.current = instruction::InstructionPackage{};
  start.instruction_packages.current->design_id = design_id_of("b");
  Application work(start, instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
  const WorkProjectionStates fresh{};

  ASSERT_TRUE(work.set_tier_angle(tier_of("a-crown"), degrees(36.0), std::nullopt, true));
  EXPECT_EQ(work.work_projection_states(), fresh) << "the first design is not the package's";

  ASSERT_TRUE(work.set_tier_angle(tier_of("b-crown"), degrees(36.0), std::nullopt, true));
  // The first state stays fresh even for an edit of the package's own design; the second and third
  // follow it.
  const WorkProjectionStates stale{machine::ProjectionState::fresh, machine::ProjectionState::stale,
                                   machine::ProjectionState::stale};
  EXPECT_EQ(work.work_projection_states(), stale);
  // Undo puts the states back together with the design instead of marking them stale once more.
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.work_projection_states(), fresh);

  // A new cutting order alone makes the package stale too.
  ASSERT_TRUE(impl(work).author(
      {"tier.move", "", tier_of("b-crown")}, Impl::design_holding(tier_of("b-crown")),
      Impl::move_edit({tier_of("b-crown"), true, false}), false, std::nullopt, true));
  EXPECT_EQ(work.work_projection_states(), stale);
}

// design_holding looks a design up by a tier it contains, design_named by its own id, and the two
// refuse with different codes. Both name the id that was looked for as the subject and leave the
// Project as it was.
TEST(Transaction, DesignFindersRefuseWhatTheWorkDoesNotHold) {
  Application work = work_of({round_named("a")});
  const project::Project before = work.project();
  const base::TierId stranger = tier_of("nowhere");
  const auto angle = work.set_tier_angle(stranger, 0.5, std::nullopt, true);
  ASSERT_EQ(refusal_code(angle), "tier_not_found");
  EXPECT_EQ(angle.error().front().subject, stranger.to_string());
  const auto named =
      impl(work).author({"test", "", std::nullopt}, Impl::design_named(design_id_of("x")),
                        Impl::rename_edit({stranger, "x"}), false, std::nullopt, true);
  // The edit names an absent tier as well, yet the code is about the design: the finder's refusal
  // takes precedence over the edit's.
  ASSERT_EQ(refusal_code(named), "design_not_found");
  EXPECT_EQ(named.error().front().subject, design_id_of("x").to_string());
  EXPECT_EQ(work.project(), before);
}

// The upper girdle's depth after the crown is re-angled to 36°.
double upper_depth_after_crown_at_36() {
  const domain::Design stone = crown_stone();
  // Staging commits nothing, so the depth comes from the same solving that the tests exercise and
  // not from a hard-coded number that could drift away from it.
  auto staged = Impl::stage(
      stone,
      [](domain::Design& design, AuthoringReport&, std::vector<base::TierId>& changed) {
        test_support::tier_by_key(design, "crown").generator.mast_angle_radians = degrees(36.0);
        // Only the crown is listed as changed. The upper girdle's construction refers to a facet
        // of the crown, so staging re-solves its offset for the new angle.
        changed.push_back(tier_id_for("crown"));
        return base::Expected<void>{};
      },
      false);
  // Thrown because GoogleTest's ASSERT macros need a function that returns void, and this one
  // returns a number.
  if (!staged) throw std::runtime_error("the crown cannot be re-angled");
  return test_support::tier_by_key(staged->design, "upper-girdle").generator.offset;
}

// Two tiers may not share a facet in a committed design, so the committed step is refused and
// names both. A preview of a directly edited tier succeeds instead and lists the clash in its
// report.
TEST(Transaction, CoincidingFacetsAreRefusedCommittedAndListedInPreview) {
  // "upper" lies at 40° on index 3; set to 42° its facet lands on the upper
  // girdle's plane through index 3.
  const double upper_depth =
      test_support::tier_by_key(crown_stone(), "upper-girdle").generator.offset;
  // Depth and index match the upper girdle's, so the angle alone, 40 against 42 degrees, keeps the
  // two facets apart at the start.
  Application work = work_of({crown_stone({test_support::listed_tier(
      "upper", domain::FacetSide::crown, degrees(40.0), upper_depth, {3})})});
  const project::Project before = work.project();

  const auto committed =
      work.set_tier_angle(tier_id_for("upper"), degrees(42.0), std::nullopt, true);
  ASSERT_EQ(refusal_code(committed), "tier_same_facet");
  const base::Diagnostic& refusal = committed.error().front();
  EXPECT_EQ(refusal.subject, "upper");
  ASSERT_TRUE(find_parameter(refusal, "tier_name") && find_parameter(refusal, "other_name") &&
              find_parameter(refusal, "count"));
  EXPECT_EQ(find_parameter(refusal, "tier_name")->value, "upper");
  EXPECT_EQ(find_parameter(refusal, "other_name")->value, "upper-girdle");
  // The count is of coinciding facets: "upper" is listed at index 3 only, which gives 1.
  EXPECT_EQ(find_parameter(refusal, "count")->value, "1");
  EXPECT_EQ(work.project(), before);

  const auto to_42 = [](domain::Design& design, AuthoringReport&,
                        std::vector<base::TierId>& changed) {
    test_support::tier_by_key(design, "upper").generator.mast_angle_radians = degrees(42.0);
    changed.push_back(tier_id_for("upper"));
    return base::Expected<void>{};
  };
  // The last argument selects a preview. With false, as in the helper above, the design is staged
  // as it would be for a commit.
  const auto previewed = Impl::stage(work.project().designs.front(), to_42, true);
  ASSERT_TRUE(previewed);
  ASSERT_EQ(previewed->report.coincident_facets.size(), 1u);
  // The list names the tier that was landed on, whereas the subject of the refusal above is the
  // tier that moved.
  EXPECT_EQ(previewed->report.coincident_facets.front().tier_id, tier_id_for("upper-girdle"));

  // A whole-design transform is shown as it would land, never placed on:
  // its preview refuses the same facets.
  const auto transformed_to_42 = [&](domain::Design& design, AuthoringReport& report,
                                     std::vector<base::TierId>& changed) {
    // A transform in the report is what tells staging that the edit covers the whole design; the
    // change to the tier is the same as in to_42.
    report.transform = TransformReport{};
    return to_42(design, report, changed);
  };
  const auto transform_previewed =
      Impl::stage(work.project().designs.front(), transformed_to_42, true);
  ASSERT_EQ(refusal_code(transform_previewed), "tier_same_facet");
  EXPECT_EQ(transform_previewed.error().front().subject, "upper");
}

// The edit moves the crown, but the clash comes from the upper girdle following it onto "twin". A
// preview tolerates coincidence for the tier being edited, not for one that is re-solved as a
// consequence.
TEST(Transaction, AReSolvedTierLandingOnAnotherFacetIsRefusedInPreviewToo) {
  // "twin" waits at the depth the upper girdle is re-solved to when the
  // crown moves to 36°.
  Application work = work_of({crown_stone({test_support::listed_tier(
      "twin", domain::FacetSide::crown, degrees(42.0), upper_depth_after_crown_at_36(), {3})})});
  const project::Project before = work.project();
  const auto committed =
      work.set_tier_angle(tier_id_for("crown"), degrees(36.0), std::nullopt, true);
  ASSERT_EQ(refusal_code(committed), "tier_same_facet");
  // The subject is the tier that landed on the other facet, not the crown that the caller edited.
  EXPECT_EQ(committed.error().front().subject, "upper-girdle");
  EXPECT_EQ(work.project(), before);

  const auto crown_to_36 = [](domain::Design& design, AuthoringReport&,
                              std::vector<base::TierId>& changed) {
    test_support::tier_by_key(design, "crown").generator.mast_angle_radians = degrees(36.0);
    changed.push_back(tier_id_for("crown"));
    return base::Expected<void>{};
  };
  EXPECT_EQ(refusal_code(Impl::stage(before.designs.front(), crown_to_36, true)),
            "tier_same_facet");
}

// When a step takes away a facet that a construction refers to, a tier the step did not list as
// changed loses the construction, keeps its plane and is named in the report. A tier that is
// listed as changed is not detached quietly: the whole step is refused.
TEST(Transaction, AConstructionWhosePointsVanishIsDetachedUnlessItsTierChanged) {
  Application work = work_of({crown_stone()});
  // A copy, so that the offset from before the removal is still at hand for the check that the
  // plane is kept.
  const domain::Tier upper = tier_named(work, "upper-girdle");
  ASSERT_TRUE(upper.generator.construction);

  // Removing the crown takes away one facet of the upper girdle's meet.
  const auto removed = impl(work).author(
      {"tier.remove", "", tier_id_for("crown")}, Impl::design_holding(tier_id_for("crown")),
      Impl::remove_edit({tier_id_for("crown")}), true, std::nullopt, true);
  ASSERT_TRUE(removed) << removed.error().front().code.string();
  EXPECT_EQ(removed->constructions_dropped, std::vector<base::TierId>{upper.id});
  // The crown is gone from the design by now, so the report is where its key can still be read.
  ASSERT_TRUE(removed->removed_tier);
  EXPECT_EQ(removed->removed_tier->stable_key, "crown");
  const domain::Tier& detached = tier_named(work, "upper-girdle");
  EXPECT_FALSE(detached.generator.construction);
  EXPECT_EQ(detached.generator.offset, upper.generator.offset) << "the plane is kept";
  // The cutting sequence has to lose the crown's entry together with the tier, or it would refer
  // to a tier that no longer exists.
  EXPECT_EQ(sequence_keys(work.project().designs.front()),
            (std::vector<std::string>{"girdle", "pavilion", "table", "upper-girdle"}));
  ASSERT_TRUE(work.undo());

  // The same tier among the changed ones is refused instead.
  const project::Project before = work.project();
  const auto refused = impl(work).author(
      {"test", "", std::nullopt}, Impl::design_holding(upper.id),
      [&](domain::Design& design, AuthoringReport&, std::vector<base::TierId>& changed) {
        // The edit takes the crown out of both the tiers and the cutting sequence by hand, as
        // remove_edit did above, so the difference that decides the outcome is the list of changed
        // tiers.
        std::erase_if(design.tiers, [](const domain::Tier& t) { return t.stable_key == "crown"; });
        std::erase_if(design.cutting_sequence.entries, [](const domain::CuttingSequenceEntry& e) {
          return e.tier_id == tier_id_for("crown");
        });
        changed.push_back(upper.id);
        return base::Expected<void>{};
      },
      true, std::nullopt, true);
  ASSERT_EQ(refusal_code(refused), "construction_reference_unresolved");
  EXPECT_EQ(refused.error().front().subject, "upper-girdle");
  EXPECT_EQ(work.project(), before);
}

// The accepted solid is derived from the design's planes, so it may outlive only steps that leave
// them alone. A rename, a refused angle and an accepted angle are tried in turn, followed by
// mutate, which does not go through a design edit.
TEST(Transaction, TheAcceptedSolidSurvivesOnlyStepsThatKeepTheStone) {
  Application work = work_of({crown_stone()});
  Impl& state = impl(work);
  const auto accept = [&] {
    // Rebuilt from the current design, so it can be called again once a step has dropped the
    // solid.
    state.accepted_solid =
        geometry::reconstruct_design(work.project().designs.front()).reconstruction.solid;
  };
  accept();
  ASSERT_TRUE(state.author(
      {"tier.rename", "", tier_id_for("table")}, Impl::design_holding(tier_id_for("table")),
      Impl::rename_edit({tier_id_for("table"), "Top"}), false, std::nullopt, true));
  EXPECT_TRUE(state.accepted_solid) << "a rename keeps the stone";
  // Angles are in radians: 2.0 is about 114.6 degrees, past a right angle, and is refused.
  ASSERT_FALSE(work.set_tier_angle(tier_id_for("crown"), 2.0, std::nullopt, true));
  EXPECT_TRUE(state.accepted_solid) << "a refusal keeps it";
  ASSERT_TRUE(work.set_tier_angle(tier_id_for("crown"), degrees(36.0), std::nullopt, true));
  EXPECT_FALSE(state.accepted_solid);

  // The generic transaction: design creation and the fork drop it, the
  // machine commands keep it; a refused change leaves the Project alone.
  accept();
  // The last argument says whether the solid is dropped. It is false here and true for the fork
  // below, although both changes touch nothing but the title.
  ASSERT_TRUE(state.mutate(
      {"machine.bind", "", std::nullopt},
      [](project::Project& p) {
        p.title = "bound";
        return base::Expected<void>{};
      },
      std::nullopt, false));
  EXPECT_TRUE(state.accepted_solid);
  ASSERT_TRUE(state.mutate(
      {"design.fork", "copy", std::nullopt},
      [](project::Project& p) {
        p.title = "forked";
        return base::Expected<void>{};
      },
      std::nullopt, true));
  EXPECT_FALSE(state.accepted_solid);
  EXPECT_EQ(work.undo_label(), "design.fork|copy");
  const std::uint64_t revision = work.revision();
  // The change reports a failure, so nothing is committed and the revision stays where it was.
  EXPECT_FALSE(state.mutate(
      {"design.new", "", std::nullopt},
      [](project::Project&) { return base::failure<void>(detail::error("design_required", "")); },
      std::nullopt, true));
  EXPECT_EQ(work.revision(), revision);
}

// The change itself overwrites the last report before the autosave is refused. Putting the report
// back therefore needs a copy from before the change ran; one taken afterwards would already be
// empty.
TEST(Transaction, ARefusedAutosaveOfTheGenericTransactionPutsBackTheLastReport) {
  test_support::TemporaryFolder folder("app-mutate");
  std::ofstream(folder.path() / "plain") << "not a folder";
  Application work = work_of({crown_stone()});
  // Leaves a report that names a dropped construction, so it differs from the empty one assigned
  // below. No autosave path is set yet, which lets this final step succeed.
  ASSERT_TRUE(work.set_tier_offset(tier_id_for("upper-girdle"), 0.95, std::nullopt, true));
  const AuthoringReport report = work.last_authoring_report();
  const project::Project before = work.project();
  work.set_autosave_path(folder.path() / "plain" / "work.korvand");
  Impl& state = impl(work);
  EXPECT_FALSE(state.mutate(
      {"design.fork", "copy", std::nullopt},
      [&](project::Project& p) {
        p.title = "forked";
        state.last_authoring_report = AuthoringReport{};
        return base::Expected<void>{};
      },
      std::nullopt, true));
  EXPECT_EQ(work.project(), before);
  EXPECT_EQ(work.last_authoring_report(), report);
}

// The offset 0.97 drops the construction, and at 0.96 there is none left to drop. Both steps
// belong to the run "depth", so the report must still name the tier after the second.
TEST(Transaction, AMergedRunKeepsTheConstructionsItsEarlierStepsDropped) {
  Application work = work_of({crown_stone()});
  const base::TierId upper = tier_id_for("upper-girdle");
  ASSERT_TRUE(work.set_tier_offset(upper, 0.97, "depth", false));
  ASSERT_EQ(work.last_authoring_report().constructions_dropped, std::vector<base::TierId>{upper});
  ASSERT_TRUE(work.set_tier_offset(upper, 0.96, "depth", true));
  EXPECT_EQ(work.last_authoring_report().constructions_dropped, std::vector<base::TierId>{upper});
}

TEST(Transaction, SamePlanesIgnoresOrderAndTinyOffsetsButNotCounts) {
  const domain::Design a = crown_stone();
  domain::Design b = a;
  std::reverse(b.tiers.begin(), b.tiers.end());
  // The factor is relative: an offset of 0.95 would grow by about 9.5e-13, far more than the
  // spacing of doubles there, so the values really differ and a tolerance has to absorb it.
  b.tiers.front().generator.offset *= 1.0 + 1e-12;
  EXPECT_TRUE(detail::same_planes(a, b));
  // The same pair counts as moved here, so planes_moved is the stricter of the two and cannot be
  // swapped for a negated same_planes.
  EXPECT_TRUE(detail::planes_moved(a, b));
  // With one tier fewer the remaining planes still have partners in the other design, so the
  // difference in number must decide.
  b.tiers.pop_back();
  EXPECT_FALSE(detail::same_planes(a, b));
}

// The tiers stay in the design and only their kind changes, so the empty result comes from the
// filter on the kind.
TEST(Transaction, SourceTiersLeaveOutPreformTiers) {
  domain::Design design = crown_stone();
  EXPECT_EQ(detail::source_tiers(design).size(), design.tiers.size());
  for (domain::Tier& tier : design.tiers) tier.kind = domain::TierKind::preform;
  EXPECT_TRUE(detail::source_tiers(design).empty());
}

// not_solid turns a failed reconstruction into a refusal about the edited tier. Three causes are
// covered: nothing is left, the stone is open, or a facet nearly repeats another.
TEST(Transaction, APreviewThatLeavesNoSolidIsWordedByTheReconstruction) {
  const auto refusal_of = [](const domain::Design& design, const char* tier) {
    return detail::not_solid(design, geometry::reconstruct_design(design).reconstruction,
                             tier_id_for(tier));
  };
  domain::Design empty = crown_stone();
  // An offset of -5 puts the table's plane far beyond the other side of the centre, so no material
  // is left.
  test_support::tier_by_key(empty, "table").generator.offset = -5.0;
  EXPECT_EQ(refusal_of(empty, "table").code, "preview_removes_stone");

  domain::Design open = crown_stone();
  // Without the pavilion nothing bounds the stone from below, so the planes enclose no finite
  // solid.
  std::erase_if(open.tiers, [](const domain::Tier& t) { return t.stable_key == "pavilion"; });
  std::erase_if(open.cutting_sequence.entries, [](const domain::CuttingSequenceEntry& e) {
    return e.tier_id == tier_id_for("pavilion");
  });
  EXPECT_EQ(refusal_of(open, "girdle").code, "preview_not_closed");

  // A near-parallel rejection names the tier whose facet "near" repeats.
  const domain::Tier upper = test_support::tier_by_key(crown_stone(), "upper-girdle");
  // Angle and index are the upper girdle's and the depth is 0.1 % smaller, so the planes are
  // parallel but not identical.
  const domain::Design repeated = crown_stone({test_support::listed_tier(
      "near", domain::FacetSide::crown, upper.generator.mast_angle_radians,
      upper.generator.offset * 0.999, {3})});
  // The rejected reconstruction is put together by hand, which fixes its status and related ids
  // instead of depending on the reconstruction's own tolerance.
  geometry::Reconstruction rejected;
  rejected.status = geometry::ReconstructionStatus::near_parallel_planes;
  base::Diagnostic near_parallel = detail::error("design_required", "");
  near_parallel.code = *base::Code::listed("near_parallel");
  // The ids come from the real expansion, so their text has the form that not_solid must read back
  // into a tier and an index. Both tiers' facets at index 3 are collected.
  for (const domain::FacetInstance& facet : domain::expand_facets(repeated).facets) {
    if (facet.index == 3u &&
        (facet.semantic_id.tier_key == "near" || facet.semantic_id.tier_key == "upper-girdle")) {
      near_parallel.related_semantic_ids.push_back(facet.semantic_id.to_string());
    }
  }
  // Both facets must be present; with only one id there would be no second tier to name.
  ASSERT_EQ(near_parallel.related_semantic_ids.size(), 2u);
  rejected.diagnostics.push_back(near_parallel);
  const base::Diagnostic repeats = detail::not_solid(repeated, rejected, tier_id_for("near"));
  ASSERT_EQ(repeats.code, "preview_repeats_facet");
  // "near" was passed as the edited tier, so the other facet's tier becomes the subject, whichever
  // order the ids came in.
  EXPECT_EQ(repeats.subject, "upper-girdle");
  ASSERT_TRUE(find_parameter(repeats, "tier_name") && find_parameter(repeats, "index"));
  EXPECT_EQ(find_parameter(repeats, "tier_name")->value, "upper-girdle");
  EXPECT_EQ(find_parameter(repeats, "index")->value, "3");
}

// Lineage is created when an imported design is first edited, not when it is loaded. It holds the
// source's hash and tiers, and its relation moves from reangled to based_on once a tier is added.
TEST(Transaction, AnImportedDesignStartsItsLineageAtItsFirstEdit) {
  domain::Design imported = round_named("a");
  // The source hash is what sets this design apart from one made here; the one built from
  // round_named("b") at the end gets no lineage.
  imported.provenance.source_hash = "sha256:00";
  // Taken before the first edit, since the lineage must hold the crown's old angle and not the 36
  // degrees set below.
  const std::vector<domain::SourceTier> source = detail::source_tiers(imported);
  Application work = work_of({imported});

  ASSERT_TRUE(work.set_tier_angle(tier_of("a-crown"), degrees(36.0), std::nullopt, true));
  const std::optional<domain::Lineage>& lineage = work.project().designs.front().lineage;
  ASSERT_TRUE(lineage);
  EXPECT_EQ(lineage->relation, domain::LineageRelation::reangled);
  EXPECT_EQ(lineage->source_hash, "sha256:00");
  EXPECT_EQ(lineage->source_tiers, source) << "the tiers as imported";

  // A new tier changes the topology: the design is now based on its source.
  base::IdGenerator ids;
  TierDraft draft;
  draft.name = "Stars";
  draft.indexes = {6};
  draft.representation = domain::IndexRepresentation::orbit;
  draft.radial_fold = 8;
  draft.mast_angle_radians = degrees(20.0);
  draft.offset = 0.6;
  ASSERT_TRUE(impl(work).author({"tier.add", "Stars", std::nullopt},
                                Impl::design_named(design_id_of("a")),
                                *Impl::add_tier_edit({design_id_of("a"), draft, std::nullopt}, ids),
                                true, std::nullopt, true));
  // The earlier relation is replaced, not kept: re-angling alone gave reangled, and the added tier
  // now outweighs it.
  EXPECT_EQ(work.project().designs.front().lineage->relation, domain::LineageRelation::based_on);

  // A design made here keeps no lineage.
  Application own = work_of({round_named("b")});
  ASSERT_TRUE(own.set_tier_angle(tier_of("b-crown"), degrees(36.0), std::nullopt, true));
  EXPECT_FALSE(own.project().designs.front().lineage);
}

TEST(Transaction, AStageTheEditRecordsJoinsTheLineageWithItsTiersBeforeAndAfter) {
  domain::Design design = crown_stone();
  // An empty lineage is given up front, so there is something for the stage to join; the design
  // was not imported and would not get one from the edit.
  design.lineage = domain::Lineage{};
  std::vector<domain::CuttingSequenceEntry> order;
  // The outer loop runs over the keys, so they set the new order, and whole entries are copied to
  // keep their other fields. A key left out of the list would lose its entry.
  for (const char* key : {"girdle", "pavilion", "table", "crown", "upper-girdle"}) {
    for (const auto& entry : design.cutting_sequence.entries) {
      if (entry.tier_id == tier_id_for(key)) order.push_back(entry);
    }
  }
  design.cutting_sequence.entries = order;
  Application work = work_of({design});
  const auto moved = impl(work).author(
      {"tier.move", "", tier_id_for("crown")}, Impl::design_holding(tier_id_for("crown")),
      Impl::move_edit({tier_id_for("crown"), true, true}), false, std::nullopt, true);
  ASSERT_TRUE(moved);
  const domain::Lineage& lineage = *work.project().designs.front().lineage;
  ASSERT_EQ(lineage.stages.size(), 1u);
  EXPECT_EQ(lineage.stages.front().kind, domain::LineageStage::Kind::depth_kept);
  // The local design is untouched by the step, since the Application works on its own copy, and so
  // still shows the tiers from before.
  EXPECT_EQ(lineage.stages.front().tiers_before, detail::source_tiers(design));
  EXPECT_EQ(lineage.stages.front().tiers_after,
            detail::source_tiers(work.project().designs.front()));
}

// The mark is the index of a stage, and it is cleared only for the tier whose angle changes. The
// table's mark must survive both the crown's edit and its own rename.
TEST(Transaction, ATierWhoseCutChangesNoLongerFollowsAnOlderInstruction) {
  domain::Design design = round_named("a");
  design.lineage = domain::Lineage{};
  design.lineage->stages.push_back(domain::LineageStage{});
  // Zero is the index of the single stage added above, not an absent mark. The later checks ask
  // whether the optional holds a value, so a mark of 0 counts as present.
  for (domain::Tier& tier : design.tiers) tier.instruction_predates_stage = 0;
  Application work = work_of({design});
  const auto angled = work.set_tier_angle(tier_of("a-crown"), degrees(36.0), std::nullopt, true);
  ASSERT_TRUE(angled) << angled.error().front().code.string();
  EXPECT_FALSE(tier_named(work, "a-crown").instruction_predates_stage);
  EXPECT_TRUE(tier_named(work, "a-table").instruction_predates_stage);
  ASSERT_TRUE(impl(work).author(
      {"tier.rename", "", tier_of("a-table")}, Impl::design_holding(tier_of("a-table")),
      Impl::rename_edit({tier_of("a-table"), "Top"}), false, std::nullopt, true));
  EXPECT_TRUE(tier_named(work, "a-table").instruction_predates_stage) << "a rename cuts nothing";
}

// A whole-design transform re-cuts tiers whose file words were written for
// the cut before it: those words are marked as read before the stage it
// takes. The marks of tiers without words are neither set nor cleared.
TEST(Transaction, AWholeDesignTransformMarksTheWordsItOutdates) {
  domain::Design design = round_named("a");
  // The four tiers cover the cases: the crown is re-cut and has words, the table is re-cut without
  // words, and the pavilion and girdle have words but are not re-cut. The girdle also starts
  // without a mark.
  design.lineage = domain::Lineage{};
  design.lineage->stages.push_back(domain::LineageStage{});
  for (domain::Tier& tier : design.tiers) tier.instruction_predates_stage = 0;
  test_support::tier_by_key(design, "a-crown").original_instruction = "Cut to the girdle";
  test_support::tier_by_key(design, "a-pavilion").continuation_instructions = {"Then polish"};
  test_support::tier_by_key(design, "a-girdle").instruction_predates_stage.reset();
  test_support::tier_by_key(design, "a-girdle").original_instruction = "Even all round";

  // Returns the edit to stage. The flag is captured by value because the returned lambda outlives
  // this call's parameter.
  const auto transformed = [](bool whole_design) {
    return [whole_design](domain::Design& d, AuthoringReport& report,
                          std::vector<base::TierId>& changed) {
      if (whole_design) report.transform = TransformReport{};
      test_support::tier_by_key(d, "a-crown").generator.mast_angle_radians = degrees(36.0);
      test_support::tier_by_key(d, "a-table").generator.offset = 0.58;
      changed = {tier_of("a-crown"), tier_of("a-table")};
      return base::Expected<void>{};
    };
  };
  // Hands back the optional itself, so that an empty mark and a mark of 0 stay distinguishable.
  const auto mark = [](const domain::Design& d, const std::string& key) {
    return test_support::tier_by_key(d, key).instruction_predates_stage;
  };

  const auto staged = Impl::stage(design, transformed(true), false);
  ASSERT_TRUE(staged) << staged.error().front().code.string();
  const domain::Design& after = staged->design;
  // Stage 0 was there before and the transform adds stage 1, which is why the crown's mark becomes
  // 1 below.
  ASSERT_EQ(after.lineage->stages.size(), 2u);
  EXPECT_EQ(mark(after, "a-crown"), 1u) << "re-cut, with words: the stage just taken";
  EXPECT_EQ(mark(after, "a-table"), 0u) << "re-cut, no words: the mark stays as it was";
  EXPECT_EQ(mark(after, "a-pavilion"), 0u) << "words, but not re-cut";
  EXPECT_FALSE(mark(after, "a-girdle")) << "words, but not re-cut";

  // The same re-cut as a tier edit clears the marks of the tiers it changed.
  const auto edited = Impl::stage(design, transformed(false), false);
  // Both calls start from the same design, which staging does not alter, so the transform flag
  // alone accounts for the different marks.
  ASSERT_TRUE(edited) << edited.error().front().code.string();
  EXPECT_FALSE(mark(edited->design, "a-crown"));
  EXPECT_FALSE(mark(edited->design, "a-table"));
  EXPECT_EQ(mark(edited->design, "a-pavilion"), 0u);
}

// A selection may not point at a tier that a step has removed, so it falls back to nothing
// selected. Undo brings back the selection along with the tier.
TEST(Transaction, TheSelectionIsSettledAfterAStep) {
  Application work = work_of({crown_stone()});
  work.set_selection(SelectionObject(tier_id_for("table")), SelectionSource::tree, false);
  ASSERT_TRUE(impl(work).author(
      {"tier.remove", "", tier_id_for("table")}, Impl::design_holding(tier_id_for("table")),
      Impl::remove_edit({tier_id_for("table")}), true, std::nullopt, true));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(work.selection().primary))
      << "a removed tier leaves the selection";
  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.selection().primary, SelectionObject(tier_id_for("table")));
}

}  // namespace
}  // namespace orvel::application
