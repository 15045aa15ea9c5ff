// Angle and offset edits, tier drafts and the narrower tier edits, each run
// through the authoring transaction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "authoring_fixture.hpp"
#include "domain/gear.hpp"
#include "domain/layout.hpp"

namespace orvel::application {
namespace {

using namespace testing;
using test_support::degrees;
using test_support::tier_id_for;

// One committed step of an edit on the design holding `tier`.
base::Expected<AuthoringReport> run(Application& work, const base::TierId& tier, EditFunction edit,
                                    bool changes_the_stone = true) {
  // The middle field of the request is left empty, and the undo label then takes the tier's name,
  // as in "test.edit|a-crown" in the rename test below.
  return impl(work).author({"test.edit", "", tier}, Impl::design_holding(tier), std::move(edit),
                           changes_the_stone, std::nullopt, true);
}

// An angle is accepted from zero to a right angle, both included, and an offset whenever it is
// finite, even if negative. A refused value names the tier as its subject and leaves the project
// and the undo history as they were.
TEST(AngleAndOffset, TheBoundariesOfATypedValue) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double right = std::numbers::pi / 2;
  struct Case {
    const char* what;
    // Chooses the setter under test: the angle when true, the offset when false.
    bool angle;
    double value;
    const char* refusal;  // "" when accepted
  };
  // The angle limits are probed with neighbouring doubles. nextafter towards 4 gives the first
  // value above a right angle, and the negated denorm_min is the negative number closest to zero.
  // Negative zero compares equal to zero, so it passes.
  const Case cases[] = {
      {"a right angle", true, right, ""},
      {"the next double above it", true, std::nextafter(right, 4.0), "invalid_tier_angle"},
      {"negative zero", true, -0.0, ""},
      {"the least negative angle", true, -std::numeric_limits<double>::denorm_min(),
       "invalid_tier_angle"},
      {"not a number", true, std::nan(""), "invalid_tier_angle"},
      {"infinity", true, inf, "invalid_tier_angle"},
      {"minus infinity", true, -inf, "invalid_tier_angle"},
      {"a negative depth", false, -0.25, ""},
      {"a depth not a number", false, std::nan(""), "invalid_tier_offset"},
      {"an infinite depth", false, inf, "invalid_tier_offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table keeps clear of every other facet at any angle or depth.
    Application work = work_of({round_named("a")});
    const base::TierId table = tier_of("a-table");
    const project::Project before = work.project();
    const auto done = c.angle ? work.set_tier_angle(table, c.value, std::nullopt, true)
                              : work.set_tier_offset(table, c.value, std::nullopt, true);
    if (std::string(c.refusal).empty()) {
      ASSERT_TRUE(done) << done.error().front().code.string();
    } else {
      // Asserted before the next line, which reads the error that an accepted edit does not have.
      ASSERT_EQ(refusal_code(done), c.refusal);
      EXPECT_EQ(done.error().front().subject, table.to_string());
      EXPECT_EQ(work.project(), before);
      EXPECT_FALSE(work.can_undo());
    }
  }
}

// The two setters release different things. A typed angle clears the rounding step of the angle
// but leaves this construction in place; a typed depth drops the construction, which would
// otherwise decide the depth, and leaves the rounding step alone.
TEST(AngleAndOffset, TypedValuesReleaseConstructionsAndRoundingSteps) {
  Application work = work_of({crown_stone()});
  const base::TierId upper = tier_id_for("upper-girdle");
  // An angle-and-index construction survives a typed angle...
  for (domain::Tier& tier : impl(work).project.designs.front().tiers) {
    // Written straight into the project, past the transaction, so the edit below is the only step
    // that can clear it.
    if (tier.id == upper) tier.generator.angle_rounding_step_radians = degrees(0.5);
  }
  ASSERT_TRUE(work.set_tier_angle(upper, degrees(43.0), std::nullopt, true));
  EXPECT_TRUE(tier_named(work, "upper-girdle").generator.construction);
  EXPECT_FALSE(tier_named(work, "upper-girdle").generator.angle_rounding_step_radians);
  EXPECT_TRUE(work.last_authoring_report().constructions_dropped.empty());

  // ...a typed depth releases any, and keeps the rounding step.
  for (domain::Tier& tier : impl(work).project.designs.front().tiers) {
    // The typed angle has just cleared the step, so it is set again; otherwise the depth edit
    // would have nothing to keep.
    if (tier.id == upper) tier.generator.angle_rounding_step_radians = degrees(0.5);
  }
  ASSERT_TRUE(work.set_tier_offset(upper, 0.97, std::nullopt, true));
  EXPECT_FALSE(tier_named(work, "upper-girdle").generator.construction);
  EXPECT_TRUE(tier_named(work, "upper-girdle").generator.angle_rounding_step_radians);
  EXPECT_EQ(work.last_authoring_report().constructions_dropped, std::vector<base::TierId>{upper});
}

// The upper girdle is built through the crown, so a new crown angle moves the point it has to pass
// through. The edit names the crown alone, yet the same step solves the upper girdle again and
// reports it.
TEST(AngleAndOffset, MovingATierReSolvesTheTiersBuiltThroughIt) {
  Application work = work_of({crown_stone()});
  // Taken before the edit, so that the last check can show that the solved offset was stored and
  // not just reported.
  const double depth = tier_named(work, "upper-girdle").generator.offset;
  ASSERT_TRUE(work.set_tier_angle(tier_id_for("crown"), degrees(36.0), std::nullopt, true));
  const AuthoringReport report = work.last_authoring_report();
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_EQ(report.outcomes.front().tier, tier_id_for("upper-girdle"));
  EXPECT_EQ(report.outcomes.front().status, authoring::OutcomeStatus::solved);
  EXPECT_NE(tier_named(work, "upper-girdle").generator.offset, depth);
}

// Letters are lowered, each run of other characters becomes one dash, and dashes at either end are
// dropped: "  --Star  facets 2" gives "star-facets-2". A name with nothing usable left falls back
// to "tier".
TEST(TierKeys, SlugsOfNamesCountUpWithinTheDesign) {
  domain::Design design = round_named("a");
  EXPECT_EQ(detail::unique_tier_key(design, "Crown Mains!"), "crown-mains");
  EXPECT_EQ(detail::unique_tier_key(design, "  --Star  facets 2"), "star-facets-2");
  EXPECT_EQ(detail::unique_tier_key(design, "?!"), "tier");
  EXPECT_EQ(detail::unique_tier_key(design, "\xC3\x89\xC3\xA9"), "tier") << "letters outside ASCII";
  // Each round stores the key it was given, so the next call finds it taken and counts on,
  // starting from 2. The copied tiers share an id, which does not matter because uniqueness is
  // judged by key.
  for (const char* expected : {"crown-mains", "crown-mains-2", "crown-mains-3"}) {
    domain::Tier tier = design.tiers.front();
    tier.stable_key = detail::unique_tier_key(design, "Crown Mains!");
    EXPECT_EQ(tier.stable_key, expected);
    design.tiers.push_back(tier);
  }
  // The fallback key is subject to the same counting as a slug made from a name.
  design.tiers.front().stable_key = "tier";
  EXPECT_EQ(detail::unique_tier_key(design, "..."), "tier-2");
}

// A place is a zero-based position in the cutting sequence. The design has four entries, so 4 puts
// the new tier at the end, 5 is out of range and 0 puts it in front.
TEST(TierDrafts, AnAddedTierGoesWhereItsPlaceSaysOrAtTheEnd) {
  Application work = work_of({round_named("a")});
  base::IdGenerator ids;
  // The factory's result is dereferenced, so it has to succeed even for a bad place. The range is
  // checked later, when the transaction runs the edit on the design it found.
  const auto add = [&](std::optional<std::size_t> place) {
    return impl(work).author({"tier.add", "Stars", std::nullopt},
                             Impl::design_named(design_id_of("a")),
                             *Impl::add_tier_edit({design_id_of("a"), star_draft(), place}, ids),
                             true, std::nullopt, true);
  };
  const project::Project before = work.project();
  EXPECT_EQ(refusal_code(add(5)), "sequence_position_out_of_range");
  EXPECT_EQ(work.project(), before);

  const auto appended = add(4);
  ASSERT_TRUE(appended) << appended.error().front().code.string();
  ASSERT_TRUE(appended->tier);
  const domain::Tier& stars = tier_named(work, "stars");
  EXPECT_EQ(stars.id, *appended->tier);
  EXPECT_EQ(stars.name, "Stars");
  EXPECT_EQ(work.undo_label(), "tier.add|Stars");
  EXPECT_EQ(sequence_keys(work.project().designs.front()).back(), "stars");

  TierDraft second = star_draft();
  second.mast_angle_radians = degrees(22.0);
  ASSERT_TRUE(impl(work).author(
      {"tier.add", "Stars", std::nullopt}, Impl::design_named(design_id_of("a")),
      *Impl::add_tier_edit({design_id_of("a"), second, 0}, ids), true, std::nullopt, true));
  // The second draft has the same name, so its key counts up to "stars-2" while the first tier
  // keeps its own.
  EXPECT_EQ(sequence_keys(work.project().designs.front()).front(), "stars-2");
}

// One notch of a 96 gear is 2 pi / 96. A turn of one and a half notches would carry the facets
// past their listed indexes and is refused, whereas a quarter of a notch is stored as the tier's
// turn.
TEST(TierDrafts, ATurnTheIndexesCannotTakeIsRefusedWhenAddingAndReCutting) {
  Application work = work_of({round_named("a")});
  TierDraft draft = star_draft();
  draft.representation = domain::IndexRepresentation::listed;
  draft.indexes = {6, 18};
  draft.turn = 1.5 * 2 * std::numbers::pi / 96;  // a notch and a half
  base::IdGenerator ids;
  const project::Project before = work.project();
  const auto added =
      impl(work).author({"tier.add", "Stars", std::nullopt}, Impl::design_named(design_id_of("a")),
                        *Impl::add_tier_edit({design_id_of("a"), draft, std::nullopt}, ids), true,
                        std::nullopt, true);
  ASSERT_EQ(refusal_code(added), "construction_changes_index");
  // A tier being added is not in the design yet, so the refusal names the key it would have had.
  // The re-cut below is refused under the key of the tier that exists.
  EXPECT_EQ(added.error().front().subject, "stars");
  const auto recut =
      run(work, tier_of("a-crown"), *Impl::edit_tier_edit({tier_of("a-crown"), draft}));
  ASSERT_EQ(refusal_code(recut), "construction_changes_index");
  EXPECT_EQ(recut.error().front().subject, "a-crown");
  EXPECT_EQ(work.project(), before);

  draft.turn = 0.25 * 2 * std::numbers::pi / 96;
  ASSERT_TRUE(impl(work).author({"tier.add", "Stars", std::nullopt},
                                Impl::design_named(design_id_of("a")),
                                *Impl::add_tier_edit({design_id_of("a"), draft, std::nullopt}, ids),
                                true, std::nullopt, true));
  EXPECT_NEAR(domain::generator_turn(tier_named(work, "stars")), draft.turn, 1e-15);
}

// A draft is checked for validity first and then compared with the tier it would replace. The
// second half of the test walks from no difference, through a name alone, to a new angle, and each
// step builds on the one before.
TEST(TierDrafts, InvalidDraftsAndReCutsThatChangeNothing) {
  Application work = work_of({round_named("a")});
  base::IdGenerator ids;
  TierDraft nameless = star_draft();
  nameless.name.clear();
  TierDraft geared = star_draft();
  geared.gear = 0;
  TierDraft listed_empty = star_draft();
  listed_empty.representation = domain::IndexRepresentation::listed;
  listed_empty.indexes.clear();
  // Each draft has a single fault: no name, a gear without teeth, or a listing without indexes.
  // The shared refusal code can thus be traced to that fault.
  for (const TierDraft& draft : {nameless, geared, listed_empty}) {
    EXPECT_EQ(refusal_code(impl(work).author(
                  {"tier.add", "", std::nullopt}, Impl::design_named(design_id_of("a")),
                  *Impl::add_tier_edit({design_id_of("a"), draft, std::nullopt}, ids), true,
                  std::nullopt, true)),
              "invalid_tier_draft");
  }

  // The crown as it stands, with another kind and instruction, is no change.
  const domain::Tier crown = tier_named(work, "a-crown");
  // The draft repeats the crown's geometry field by field. Its kind and instruction differ on
  // purpose, to show that a re-cut does not count them as a change, and the revision therefore
  // stays where it was.
  TierDraft same;
  same.side = crown.side;
  same.kind = domain::TierKind::float_;
  same.gear = crown.gear.count;
  same.indexes = domain::notches(crown.generator.listing);
  same.representation = crown.generator.representation;
  same.radial_fold = crown.radial_fold;
  same.bilateral_mirror = crown.bilateral_mirror;
  same.mast_angle_radians = crown.generator.mast_angle_radians;
  same.turn = domain::generator_turn(crown);
  same.offset = crown.generator.offset;
  same.instruction = "anything";
  const std::uint64_t revision = work.revision();
  ASSERT_TRUE(run(work, crown.id, *Impl::edit_tier_edit({crown.id, same})));
  EXPECT_EQ(work.revision(), revision);

  // A new name alone renames without re-solving.
  same.name = "Crown Mains";
  const auto renamed = run(work, crown.id, *Impl::edit_tier_edit({crown.id, same}));
  ASSERT_TRUE(renamed);
  // The tier is still found under "a-crown", so a rename leaves the stable key alone, and
  // references by key stay good.
  EXPECT_EQ(tier_named(work, "a-crown").name, "Crown Mains");
  EXPECT_EQ(work.revision(), revision + 1);

  // A new angle clears the rounding step.
  for (domain::Tier& tier : impl(work).project.designs.front().tiers) {
    if (tier.id == crown.id) tier.generator.angle_rounding_step_radians = 0.01;
  }
  // The draft already carries the new name, so the angle is the only difference left between it
  // and the tier.
  same.mast_angle_radians = degrees(36.0);
  ASSERT_TRUE(run(work, crown.id, *Impl::edit_tier_edit({crown.id, same})));
  EXPECT_FALSE(tier_named(work, "a-crown").generator.angle_rounding_step_radians);
  EXPECT_EQ(tier_named(work, "a-crown").generator.mast_angle_radians, degrees(36.0));
}

// The draft matches the upper girdle's geometry but has no construction. Unlike the identical
// crown draft above, this counts as a change: the tier becomes a plain one and the report lists
// the dropped construction.
TEST(TierDrafts, ReCuttingAConstructedTierWithoutOneDropsIt) {
  Application work = work_of({crown_stone()});
  const domain::Tier upper = tier_named(work, "upper-girdle");
  TierDraft draft;
  draft.side = upper.side;
  draft.gear = 96;
  draft.indexes = domain::notches(upper.generator.listing);
  draft.representation = upper.generator.representation;
  draft.radial_fold = upper.radial_fold;
  draft.bilateral_mirror = upper.bilateral_mirror;
  draft.mast_angle_radians = upper.generator.mast_angle_radians;
  draft.turn = domain::generator_turn(upper);
  draft.offset = upper.generator.offset;
  const auto recut = run(work, upper.id, *Impl::edit_tier_edit({upper.id, draft}));
  ASSERT_TRUE(recut) << recut.error().front().code.string();
  EXPECT_EQ(recut->constructions_dropped, std::vector<base::TierId>{tier_id_for("upper-girdle")});
  EXPECT_FALSE(tier_named(work, "upper-girdle").generator.construction);
}

// A tier may stand a fraction of a notch off its listed indexes. That turn is tied to the first
// index: it stays while the first index stays, and starts again from zero when the first index
// changes.
TEST(TierEdits, SettingIndexesKeepsOrRefusesTheContinuousAzimuth) {
  domain::Tier turned = test_support::listed_tier("turned", domain::FacetSide::crown, degrees(30.0),
                                                  0.9, {3, 27, 51, 75});
  // This is 0.35 of a notch, small enough to leave the listed indexes as they are.
  ASSERT_TRUE(domain::set_generator_turn(turned, 0.35 * 2 * std::numbers::pi / 96));
  Application work = work_of({crown_stone({turned})});
  const base::TierId id = tier_id_for("turned");
  // Read back from the tier in the project, so that the later comparison is with what the design
  // holds and not with the number typed above.
  const double turn = domain::generator_turn(tier_named(work, "turned"));

  const auto same = run(work, id, Impl::set_indexes_edit({id, {3, 27, 51, 75}}));
  ASSERT_TRUE(same);
  EXPECT_FALSE(work.can_undo()) << "the same indexes are no change";

  // Two of the four indexes go, but the first is still 3, so the turn is carried over.
  ASSERT_TRUE(run(work, id, Impl::set_indexes_edit({id, {3, 51}})));
  EXPECT_DOUBLE_EQ(domain::generator_turn(tier_named(work, "turned")), turn)
      << "the same first index keeps the azimuth";

  // An index the gear has no notch for lays no facet: the turn cannot be
  // carried over, and the edit is refused rather than losing it.
  const project::Project before = work.project();
  const auto lost = run(work, id, Impl::set_indexes_edit({id, {3, 51, 200}}));
  ASSERT_EQ(refusal_code(lost), "construction_changes_index");
  EXPECT_EQ(lost.error().front().subject, "turned");
  EXPECT_EQ(work.project(), before);

  // The first index moves from 3 to 9, and the old turn has nothing left to refer to.
  ASSERT_TRUE(run(work, id, Impl::set_indexes_edit({id, {9, 57}})));
  EXPECT_EQ(domain::generator_turn(tier_named(work, "turned")), 0.0) << "a new first index";
}

// The upper girdle's construction is set again, cleared, put back as held and then released. The
// order matters, as each step starts from the state the last one left.
TEST(TierEdits, ConstructionsAreSetClearedAndFollowedAgain) {
  Application work = work_of({crown_stone()});
  const base::TierId upper = tier_id_for("upper-girdle");
  const base::TierId table = tier_id_for("table");
  // Clearing what is not there changes nothing: an empty success, no step.
  ASSERT_TRUE(run(work, table, Impl::set_construction_edit({table, std::nullopt})));
  EXPECT_FALSE(work.can_undo());
  EXPECT_EQ(refusal_code(run(work, upper, Impl::follow_again_edit(upper))), "tier_not_held");

  // Setting the present construction again solves it again.
  const domain::Construction present = *tier_named(work, "upper-girdle").generator.construction;
  const auto again = run(work, upper, Impl::set_construction_edit({upper, present}));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->outcomes.size(), 1u);

  // Passed as an edit that does not change the stone: the tier loses its rule, not its plane.
  ASSERT_TRUE(run(work, upper, Impl::set_construction_edit({upper, std::nullopt}), false));
  EXPECT_FALSE(tier_named(work, "upper-girdle").generator.construction);

  domain::Construction held = present;
  held.held = true;
  for (domain::Tier& tier : impl(work).project.designs.front().tiers) {
    // The construction was cleared above, so a held one is written in directly. Following again is
    // refused with "tier_not_held" for a tier whose construction is not held.
    if (tier.id == upper) tier.generator.construction = held;
  }
  // Makes sure the loop found the tier; without a held construction the next edit would not test
  // the release.
  ASSERT_EQ(tier_named(work, "upper-girdle").generator.construction, held);
  ASSERT_TRUE(run(work, upper, Impl::follow_again_edit(upper)));
  EXPECT_FALSE(tier_named(work, "upper-girdle").generator.construction->held);
}

// Neither the capitals nor the trailing space are tidied away, and the stable key does not follow
// the name.
TEST(TierEdits, RenamesStoreTheNameAsGiven) {
  Application work = work_of({round_named("a")});
  const base::TierId crown = tier_of("a-crown");
  ASSERT_TRUE(run(work, crown, Impl::rename_edit({crown, "a-crown"})));
  EXPECT_FALSE(work.can_undo()) << "the same name is no change";
  ASSERT_TRUE(run(work, crown, Impl::rename_edit({crown, "A-Crown "}), false));
  EXPECT_EQ(tier_named(work, "a-crown").name, "A-Crown ");
  EXPECT_EQ(work.undo_label(), "test.edit|a-crown") << "labelled with the name before";
}

// Girdle, pavilion, table, crown, upper girdle (built through crown and girdle).
domain::Design crown_stone_crown_late() {
  domain::Design design = crown_stone();
  auto& entries = design.cutting_sequence.entries;
  std::vector<domain::CuttingSequenceEntry> order;
  // Entries are collected in the order of this list. An entry whose tier is not named here would
  // be lost, so a tier added to crown_stone must be added here too.
  for (const char* key : {"girdle", "pavilion", "table", "crown", "upper-girdle"}) {
    for (const auto& entry : entries) {
      if (entry.tier_id == tier_id_for(key)) order.push_back(entry);
    }
  }
  entries = order;
  return design;
}

// A move exchanges a tier with its neighbour in the cutting order. It may not put a tier ahead of
// one it is built through, unless the caller asks for the built tier to keep its present depth and
// give up its construction.
TEST(TierEdits, TheMoveTable) {
  struct Case {
    const char* tier;
    bool later;
    bool keep_depth;
    const char* refusal;  // "" when the move is made
    // The tier that gives up its construction to keep its depth, or "" when none does.
    const char* depth_kept;
    std::vector<std::string> order;
  };
  // The starting order is girdle, pavilion, table, crown, upper girdle. Moving the crown later or
  // the upper girdle earlier swaps the same pair and breaks the same construction. The table
  // passes the crown freely, so asking it to keep a depth is refused: no construction is at stake.
  const std::vector<Case> cases = {
      {"girdle", false, false, "tier_move_at_end", "", {}},
      {"upper-girdle", true, false, "tier_move_at_end", "", {}},
      {"crown", true, false, "tier_move_breaks_construction", "", {}},
      {"upper-girdle", false, false, "tier_move_breaks_construction", "", {}},
      {"table", true, true, "tier_move_keeps_no_depth", "", {}},
      {"table", true, false, "", "", {"girdle", "pavilion", "crown", "table", "upper-girdle"}},
      {"crown",
       true,
       true,
       "",
       "upper-girdle",
       {"girdle", "pavilion", "table", "upper-girdle", "crown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tier) + (c.later ? " later" : " earlier") +
                 (c.keep_depth ? " keeping depth" : ""));
    Application work = work_of({crown_stone_crown_late()});
    const project::Project before = work.project();
    // Read before the move, for the last check that the plane has not shifted.
    const double upper_depth = tier_named(work, "upper-girdle").generator.offset;
    const base::TierId id = tier_id_for(c.tier);
    const auto moved = run(work, id, Impl::move_edit({id, c.later, c.keep_depth}), false);
    if (std::string(c.refusal).empty()) {
      ASSERT_TRUE(moved) << moved.error().front().code.string();
      EXPECT_EQ(sequence_keys(work.project().designs.front()), c.order);
    } else {
      ASSERT_EQ(refusal_code(moved), c.refusal);
      EXPECT_EQ(work.project(), before);
      if (std::string(c.refusal) == "tier_move_breaks_construction") {
        const base::Diagnostic& refusal = moved.error().front();
        // Both parameters are asserted first because the next two lines dereference them. Either
        // tier may be the one moved, but the built one is the upper girdle and the one it is built
        // through is the crown.
        ASSERT_TRUE(find_parameter(refusal, "built") && find_parameter(refusal, "through"));
        EXPECT_EQ(find_parameter(refusal, "built")->value, "upper-girdle");
        EXPECT_EQ(find_parameter(refusal, "through")->value, "crown");
      }
      continue;
    }
    if (std::string(c.depth_kept).empty()) {
      EXPECT_TRUE(moved->constructions_dropped.empty());
      EXPECT_FALSE(moved->lineage_stage);
      continue;
    }
    EXPECT_EQ(moved->constructions_dropped, std::vector<base::TierId>{tier_id_for(c.depth_kept)});
    ASSERT_TRUE(moved->lineage_stage);
    EXPECT_EQ(moved->lineage_stage->kind, domain::LineageStage::Kind::depth_kept);
    // The upper girdle appears twice, as it is both the tier that the crown passes and the tier
    // that keeps its depth.
    EXPECT_EQ(moved->lineage_stage->names,
              (std::vector<std::string>{"crown", "upper-girdle", "upper-girdle"}));
    const domain::Tier& kept = tier_named(work, c.depth_kept);
    EXPECT_FALSE(kept.generator.construction);
    EXPECT_EQ(kept.generator.offset, upper_depth) << "the plane stays where it is";
  }
}

// Assessing tells what a move would do without making it. A missing design has its own refusal,
// but a tier that the design does not cut gets the same code as a tier already at the end.
TEST(TierEdits, AssessingAMoveNeedsACurrentDesignThatCutsTheTier) {
  Application empty = work_of({});
  EXPECT_EQ(refusal_code(empty.assess_move({tier_id_for("crown"), true, false})),
            "design_required");
  Application work = work_of({crown_stone_crown_late()});
  const auto place = work.assess_move({tier_id_for("table"), true, false});
  ASSERT_TRUE(place);
  // The table stands just before the crown and nothing is built through it, so the crown is the
  // neighbour and no depth has to be kept.
  EXPECT_EQ(place->neighbour, tier_id_for("crown"));
  EXPECT_FALSE(place->depth_kept);
  EXPECT_EQ(refusal_code(work.assess_move({tier_of("elsewhere"), true, false})),
            "tier_move_at_end");
}

// A preform entry is not a step of the cutting order. The table's next step is therefore the
// crown, although the block stands between them, and the block itself cannot be moved.
TEST(TierEdits, AMovePassesPreformEntriesWhichKeepTheirPlaces) {
  domain::Tier block =
      test_support::listed_tier("block", domain::FacetSide::temporary, 0.0, 3.0, {96});
  block.kind = domain::TierKind::preform;
  domain::Design design = crown_stone({block});
  auto& entries = design.cutting_sequence.entries;
  for (auto& entry : entries) {
    // The tier and its entry each carry a kind, so the block is marked as a preform on both.
    if (entry.tier_id == tier_id_for("block")) entry.kind = domain::TierKind::preform;
  }
  std::vector<domain::CuttingSequenceEntry> order;
  for (const char* key : {"girdle", "pavilion", "table", "block", "crown", "upper-girdle"}) {
    for (const auto& entry : entries) {
      if (entry.tier_id == tier_id_for(key)) order.push_back(entry);
    }
  }
  entries = order;
  Application work = work_of({design});
  EXPECT_EQ(refusal_code(run(work, tier_id_for("block"),
                             Impl::move_edit({tier_id_for("block"), true, false}), false)),
            "tier_move_at_end")
      << "a preform tier has no step";
  ASSERT_TRUE(
      run(work, tier_id_for("table"), Impl::move_edit({tier_id_for("table"), true, false}), false));
  // The table is put right behind the crown instead of trading places with it. The block and the
  // crown keep their order and each moves up by one.
  EXPECT_EQ(
      sequence_keys(work.project().designs.front()),
      (std::vector<std::string>{"girdle", "pavilion", "block", "crown", "table", "upper-girdle"}));
}

// A tier can be cut in more than one entry. Removing it has to take them all, or the sequence
// would be left pointing at a tier that is gone.
TEST(TierEdits, ARemovalTakesEveryEntryOfTheTier) {
  Application work = work_of({round_named("a")});
  // The added entry has an id of its own but the crown's tier id, so the crown now appears twice
  // in the sequence.
  impl(work).project.designs.front().cutting_sequence.entries.push_back(
      {base::SequenceEntryId::from_stable_name("test-entry", "again"), tier_of("a-crown"),
       domain::TierKind::meet, false, "again"});
  const auto removed = run(work, tier_of("a-crown"), Impl::remove_edit({tier_of("a-crown")}));
  ASSERT_TRUE(removed) << removed.error().front().code.string();
  // The report hands back the removed tier itself, which can no longer be looked up in the design.
  ASSERT_TRUE(removed->removed_tier);
  EXPECT_EQ(removed->removed_tier->stable_key, "a-crown");
  EXPECT_EQ(sequence_keys(work.project().designs.front()),
            (std::vector<std::string>{"a-pavilion", "a-girdle", "a-table"}));
}

}  // namespace
}  // namespace orvel::application
