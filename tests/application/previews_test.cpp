// Previews of authoring steps, copies of designs and the tier commands: a
// preview leaves the Work exactly as it was and agrees with itself; a new
// tier goes where a faceter would cut it; a copy sits right after its
// source and remembers where it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring_fixture.hpp"
#include "application/detail/diagnostics.hpp"
#include "domain/topology.hpp"
#include "project/save.hpp"
#include "support/scripted_entropy.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application::testing {
namespace {

using test_support::degrees;
using test_support::tier_id_for;

// Runs requests against an Application and checks the designs, reports, undo labels and refusal
// codes that come back. A typical test builds its Work from fixture designs, previews or commits a
// request, then compares the result with the project the Work now holds; where nothing may change,
// it takes the revision, a copy of the project or a saved file beforehand and compares afterwards,
// the files byte for byte. Placement of a new tier and forks with a test's own edit are reached
// through impl(work), below the public commands.
std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy of `source` named `name`, with no change staged on it.
ForkDesign copy_request(base::DesignId source, std::string name) {
  return ForkDesign{.source = source, .name = std::move(name), .change = std::nullopt};
}

// Describes a tier by one starting index that the fold, and the mirror if set, spread round the
// stone. The angle is in radians, so callers pass degrees(...). The gear and construction keep
// TierDraft's defaults.
TierDraft orbit_draft(std::string name, domain::FacetSide side, double angle, double offset,
                      std::uint32_t index, std::uint32_t fold, bool mirror) {
  TierDraft draft;
  draft.name = std::move(name);
  draft.side = side;
  draft.indexes = {index};
  draft.representation = domain::IndexRepresentation::orbit;
  draft.radial_fold = fold;
  draft.bilateral_mirror = mirror;
  draft.mast_angle_radians = angle;
  draft.offset = offset;
  return draft;
}

// The ids come from the caller's ScriptedEntropy, so a test can read entropy.draws() afterwards
// and see whether the Work asked for new ones.
Application scripted_work(std::vector<domain::Design> designs,
                          const test_support::ScriptedEntropy& entropy) {
  return Application(project_of(std::move(designs)), instrumentation::Context{}, nullptr, {},
                     nullptr, std::make_shared<base::IdGenerator>(entropy.generator()));
}

// ---- Previews ----------------------------------------------------------------------

TEST(Previews, TwoPreviewsOfOneAdditionAgreeAndLeaveTheWorkAsItWas) {
  test_support::TemporaryFolder folder("app-preview");
  test_support::ScriptedEntropy entropy;
  Application work = scripted_work({round_named("a")}, entropy);
  ASSERT_TRUE(work.save(folder.path() / "before.korvand", detail::autosave_options()));
  // Read after the first save, so that only draws made by the previews can move the count.
  const std::size_t draws = entropy.draws();
  const std::uint64_t revision = work.revision();
  const SelectionModel selection = work.selection();
  const std::string undo = work.undo_label();

  // No place is given: add_tier would choose one by rule, but a preview puts the tier last, as
  // checked below.
  const AddTier request{design_id_of("a"), star_draft(), std::nullopt};
  const auto first = work.preview(request);
  const auto second = work.preview(request);
  ASSERT_TRUE(first) << first.error().front().code.string();
  ASSERT_TRUE(second);
  ASSERT_NE(first->tier, base::TierId{});
  EXPECT_EQ(first->tier, second->tier) << "previews draw from a generator of their own";
  // The designs hold ids too, so they are equal only if both previews drew the same ones.
  EXPECT_EQ(first->design, second->design);
  EXPECT_TRUE(first->solid);
  EXPECT_EQ(sequence_keys(first->design).back(), "stars") << "without a place it is appended";

  EXPECT_EQ(entropy.draws(), draws) << "the Work's generator is not drawn from";
  EXPECT_EQ(work.revision(), revision);
  EXPECT_EQ(work.undo_label(), undo);
  EXPECT_FALSE(work.can_undo());
  EXPECT_EQ(work.selection(), selection);
  ASSERT_TRUE(work.save(folder.path() / "after.korvand", detail::autosave_options()));
  EXPECT_EQ(bytes_of(folder.path() / "before.korvand"), bytes_of(folder.path() / "after.korvand"));

  const auto placed = work.preview(AddTier{design_id_of("a"), star_draft(), 0});
  ASSERT_TRUE(placed);
  EXPECT_EQ(sequence_keys(placed->design).front(), "stars") << "a given place is kept";
}

TEST(Previews, ReCutsThatChangeNothingAndRefusals) {
  Application work = work_of({round_named("a")});
  const domain::Design& design = work.project().designs.front();
  // Restates a-crown as it already is. The empty name keeps the tier's own name, or the design
  // compared below would differ.
  TierDraft same = orbit_draft("", domain::FacetSide::crown, degrees(35.0), 1.0, 3, 8, true);
  const auto unchanged = work.preview(EditTier{tier_of("a-crown"), same});
  ASSERT_TRUE(unchanged) << unchanged.error().front().code.string();
  EXPECT_EQ(unchanged->design, design);
  EXPECT_EQ(unchanged->report, AuthoringReport{});
  EXPECT_EQ(unchanged->tier, tier_of("a-crown"));

  EXPECT_EQ(refusal_code(work.preview(EditTier{tier_of("nowhere"), same})), "tier_not_found");
  EXPECT_EQ(refusal_code(work.preview(AddTier{design_id_of("b"), star_draft(), std::nullopt})),
            "design_not_found");
  // An offset of -2.0 sets the cut beyond the whole stone, so no stone is left to preview.
  TierDraft deep = star_draft();
  deep.offset = -2.0;
  EXPECT_EQ(refusal_code(work.preview(AddTier{design_id_of("a"), deep, std::nullopt})),
            "preview_removes_stone");
}

// Lifting the girdle off brings a temporary preform cylinder, lying just
// outside it, back onto the stone: all sixteen of its faces, one tier.
TEST(Previews, APreformBroughtBackIsListedOnce) {
  domain::Design design = round_named("a");
  domain::Tier preform =
      test_support::orbit_tier("a-preform", domain::FacetSide::girdle, degrees(90.0), 1.2, 96, 16);
  preform.kind = domain::TierKind::preform;
  design.tiers.push_back(preform);
  design.cutting_sequence.entries.insert(
      design.cutting_sequence.entries.begin(),
      domain::CuttingSequenceEntry{.id = test_support::entry_id_for("a-preform"),
                                   .tier_id = tier_id_for("a-preform"),
                                   .kind = domain::TierKind::preform,
                                   .instruction = ""});
  base::Expected<domain::Design> gated = domain::canonicalize_design(design);
  ASSERT_TRUE(gated) << gated.error().front().code.string();
  Application work = work_of({*gated});
  // The preform must be off the stone to start with, or lifting the girdle could not bring it
  // back.
  ASSERT_NE(work.stone_facts(design_id_of("a")).tiers.at(tier_id_for("a-preform")),
            StoneFacts::Presence::on_stone);

  // Past the preform's 1.2, a girdle at 1.5 no longer hides it, so the preform's faces bound the
  // stone.
  const TierDraft lifted =
      orbit_draft("", domain::FacetSide::girdle, degrees(90.0), 1.5, 96, 16, false);
  const auto previewed = work.preview(EditTier{tier_of("a-girdle"), lifted});
  ASSERT_TRUE(previewed) << previewed.error().front().code.string();
  EXPECT_EQ(previewed->report.preform_uncovered, std::vector<base::TierId>{tier_of("a-preform")});

  // At 0.95 the girdle stays inside the preform's 1.2, so nothing is uncovered.
  const TierDraft deeper =
      orbit_draft("", domain::FacetSide::girdle, degrees(90.0), 0.95, 96, 16, false);
  const auto kept = work.preview(EditTier{tier_of("a-girdle"), deeper});
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->report.preform_uncovered.empty());
}

// The upper girdle is built through the girdle's top corner at index 3. A
// near-vertical crown facet at index 3 reaching in to 1.0 cuts that corner
// (1.02 out at height 0.52: 1.09 along the facet's normal) away: the point is listed; the new tier
// itself is not examined.
// A near-vertical crown facet at `index` reaching in to `offset`.
TierDraft bezel_draft(std::string name, std::uint32_t index, double offset) {
  // Representation, fold and mirror are left at TierDraft's defaults, so only the one index is
  // named.
  TierDraft bezel;
  bezel.name = std::move(name);
  bezel.side = domain::FacetSide::crown;
  bezel.indexes = {index};
  bezel.mast_angle_radians = degrees(80.0);
  bezel.offset = offset;
  return bezel;
}

TEST(Previews, APointCutOffTheStoneIsListedWithItsPosition) {
  Application work = work_of({crown_stone()});
  // Along the facet's normal the corner lies at 1.02 sin 80° + 0.52 cos 80°, about 1.00 + 0.09 =
  // 1.09. An offset of 1.0 falls short of that and takes it off.
  TierDraft bezel = bezel_draft("Corner", 3, 1.0);
  const auto previewed =
      work.preview(AddTier{work.project().designs.front().id, bezel, std::nullopt});
  ASSERT_TRUE(previewed) << previewed.error().front().code.string();
  // The 0 is the point's place in the upper girdle's list of points, whose first point is the one
  // lost.
  const std::vector<AuthoringReport::PointCutOff> expected{{tier_id_for("upper-girdle"), 0}};
  EXPECT_EQ(previewed->report.points_cut_off, expected);

  bezel.offset = 1.2;
  const auto shallow = work.preview(AddTier{work.project().designs.front().id, bezel, {}});
  ASSERT_TRUE(shallow) << shallow.error().front().code.string();
  EXPECT_TRUE(shallow->report.points_cut_off.empty()) << "1.2 is beyond the corner";
}

TEST(Previews, APointAlreadyOffTheStoneIsNotReportedCutOffAgain) {
  Application work = work_of({crown_stone()});
  const base::DesignId id = work.project().designs.front().id;
  const TierDraft bezel = bezel_draft("Corner", 3, 1.0);
  // Previewed first to prove that this tier does take the corner; without that, the empty list at
  // the end would show nothing.
  const auto cutting = work.preview(AddTier{id, bezel, std::nullopt});
  ASSERT_TRUE(cutting) << cutting.error().front().code.string();
  ASSERT_EQ(cutting->report.points_cut_off.size(), 1u) << "this tier takes the corner off";
  // Committed, so that the next preview starts from a stone already without the corner.
  const auto added = work.add_tier(AddTier{id, bezel, std::nullopt});
  ASSERT_TRUE(added) << added.error().front().code.string();

  // Another tier that cuts nothing: the corner was off before it and stays off.
  const auto previewed = work.preview(AddTier{id, bezel_draft("Other", 51, 1.2), std::nullopt});
  ASSERT_TRUE(previewed) << previewed.error().front().code.string();
  // Only points lost through the previewed change are listed, so the upper girdle's missing point
  // does not come up again.
  EXPECT_TRUE(previewed->report.points_cut_off.empty());
}

// ---- The place of a new tier ------------------------------------------------------

// Pavilion, girdle, crown, table, second pavilion.
TEST(Previews, WholeDesignChangesShowTheChangedDesignAndLeaveTheWorkAsItWas) {
  struct Case {
    const char* what;
    PreviewRequest request;
  };
  const std::vector<Case> cases{
      {"stretch", StretchOutline{design_id_of("a"), 1.5, 0, authoring::IndexPolicy::between}},
      {"rotate",
       TransformDesign{design_id_of("a"), authoring::Rotate{1.0}, authoring::IndexPolicy::between}},
  };
  // Each case gets a folder, an entropy source and a Work of its own, so the second starts from
  // untouched counts and files.
  for (const Case& c : cases) {
    test_support::TemporaryFolder folder("app-preview-whole");
    test_support::ScriptedEntropy entropy;
    Application work = scripted_work({round_named("a")}, entropy);
    ASSERT_TRUE(work.save(folder.path() / "before.korvand", detail::autosave_options()));
    const std::size_t draws = entropy.draws();
    const std::uint64_t revision = work.revision();
    const domain::Design before = work.project().designs.front();

    const auto first = work.preview(c.request);
    const auto second = work.preview(c.request);
    ASSERT_TRUE(first) << c.what << " " << first.error().front().code.string();
    ASSERT_TRUE(second) << c.what;
    EXPECT_TRUE(first->solid) << c.what;
    EXPECT_NE(first->design, before) << c.what << ": the preview shows the change";
    EXPECT_EQ(first->design, second->design) << c.what;

    EXPECT_EQ(entropy.draws(), draws) << c.what;
    EXPECT_EQ(work.revision(), revision) << c.what;
    EXPECT_FALSE(work.can_undo()) << c.what;
    EXPECT_EQ(work.project().designs.front(), before) << c.what;
    ASSERT_TRUE(work.save(folder.path() / "after.korvand", detail::autosave_options()));
    EXPECT_EQ(bytes_of(folder.path() / "before.korvand"), bytes_of(folder.path() / "after.korvand"))
        << c.what;
  }
  Application work = work_of({round_named("a")});
  // Stretch has a place in the transform variant, yet a TransformDesign that carries it is
  // refused; StretchOutline is the request that works, as the first case shows.
  EXPECT_EQ(refusal_code(work.preview(TransformDesign{design_id_of("a"), authoring::Stretch{0, 1.2},
                                                      authoring::IndexPolicy::between})),
            "invalid_command_payload")
      << "a stretch has a request of its own";
}

// What a preview shows of a whole-design change is what committing it makes,
// whether or not the Work has the stone before the change cached.
TEST(Previews, AWholeDesignChangeShowsExactlyWhatCommittingItMakes) {
  const StretchOutline stretch{design_id_of("a"), 1.5, 0, authoring::IndexPolicy::between};
  const TransformDesign rotate{design_id_of("a"), authoring::Rotate{1.0},
                               authoring::IndexPolicy::between};
  // Four rounds: each of the two changes, with the stone before it worked out or not.
  for (const bool cached : {false, true}) {
    for (const bool stretching : {true, false}) {
      const std::string what = std::string(stretching ? "stretch" : "rotate") +
                               (cached ? ", stone cached" : ", nothing cached");
      Application shown = work_of({round_named("a")});
      // Asking for the stone facts is what fills the cache; the assertion only makes sure there is
      // a solid.
      if (cached) {
        ASSERT_TRUE(shown.stone_facts(design_id_of("a")).solid) << what;
      }
      const auto previewed = stretching ? shown.preview(stretch) : shown.preview(rotate);
      ASSERT_TRUE(previewed) << what << " " << previewed.error().front().code.string();

      // A second Work from the same design, with nothing asked of it before the commit, so the two
      // routes share no state.
      Application made = work_of({round_named("a")});
      const auto committed = stretching ? made.stretch_outline(stretch)
                                        : made.transform_design("design.rotate", rotate);
      ASSERT_TRUE(committed) << what << " " << committed.error().front().code.string();
      EXPECT_EQ(previewed->design, made.project().designs.front()) << what;
      EXPECT_EQ(previewed->report, *committed) << what;
      // Read after the commit, so this is the stone of the changed design.
      const StoneFacts after = made.stone_facts(design_id_of("a"));
      ASSERT_TRUE(after.solid && previewed->solid) << what;
      EXPECT_EQ(*previewed->solid, *after.solid) << what;
    }
  }
}

// The design with `tier` cut last.
domain::Design cut_last(domain::Design design, domain::Tier tier) {
  // The entry goes in before the tier is moved into the design, because it reads the tier's key
  // and id. The tier must keep the design valid, as the canonical result is used directly.
  design.cutting_sequence.entries.push_back({.id = test_support::entry_id_for(tier.stable_key),
                                             .tier_id = tier.id,
                                             .kind = domain::TierKind::meet,
                                             .instruction = ""});
  design.tiers.push_back(std::move(tier));
  return *domain::canonicalize_design(design);
}

// Cut in this order, counted from 0: a-pavilion, a-girdle, a-crown, a-table, a-pav2. The places
// expected below are positions in this list.
domain::Design five_entry_stone() {
  return cut_last(round_named("a"), test_support::orbit_tier("a-pav2", domain::FacetSide::pavilion,
                                                             degrees(43.0), 1.0, 6, 8));
}

// Crown, girdle, table, pavilion, without the upper girdle.
domain::Design crown_first_stone() {
  domain::Design design = crown_stone();
  // The tier is dropped here and its entry below, where the rebuilt sequence leaves it out; the
  // two lists must agree.
  std::erase_if(design.tiers,
                [](const domain::Tier& tier) { return tier.stable_key == "upper-girdle"; });
  auto& entries = design.cutting_sequence.entries;
  std::vector<domain::CuttingSequenceEntry> order;
  // The outer loop runs over the keys, so the entries come out in the order written here, whatever
  // order they had.
  for (const char* key : {"crown", "girdle", "table", "pavilion"}) {
    for (const auto& entry : entries) {
      if (entry.tier_id == tier_id_for(key)) order.push_back(entry);
    }
  }
  entries = order;
  return *domain::canonicalize_design(design);
}

TEST(Placement, WhereANewTierGoes) {
  TierDraft upper = orbit_draft("Upper", domain::FacetSide::crown, degrees(42.0), 1.0, 3, 8, true);
  // Its one point is where the crown at 96 meets the girdle at 96 and 6, so it can only be cut
  // once both tiers are there.
  upper.construction = domain::Construction{domain::ConstructionKind::angle_index_point,
                                            false,
                                            {meet_of("crown", 96, "girdle", 96, "girdle", 6)},
                                            1};
  // Below the table (0.6) everywhere, above the crown's top corners (0.52).
  TierDraft flat = orbit_draft("Flat", domain::FacetSide::crown, degrees(1.0), 0.58, 6, 8, false);
  // Gear 0 makes the draft invalid, so it has no preview to place it by.
  TierDraft invalid = star_draft();
  invalid.gear = 0;
  struct Case {
    const char* what;
    domain::Design design;
    TierDraft draft;
    std::optional<std::size_t> place;
  };
  // A new crown tier goes after a-crown at 2, so at 3; a-table does not count as its side. Deeper
  // would follow a-pav2 by side, at 5, but it cuts a-pavilion again, at 0, so it goes to 1. Flat
  // would go to 3 by side, but it takes off a-table, at 3, and goes to 4. Upper would follow crown
  // at 0 by side, but its point needs the girdle at 1 too, so it goes to 2.
  const std::vector<Case> cases{
      {"after the last entry of its side", five_entry_stone(), star_draft(), 3},
      {"after the tier it cuts again, whatever its side", five_entry_stone(),
       orbit_draft("Deeper", domain::FacetSide::pavilion, degrees(41.0), 0.95, 3, 8, true), 1},
      {"after a tier it takes off the stone", five_entry_stone(), flat, 4},
      {"after the tiers its points are built on", crown_first_stone(), upper, 2},
      {"nowhere when the preview fails", five_entry_stone(), invalid, std::nullopt},
  };
  for (const Case& c : cases) {
    Application work = work_of({c.design});
    EXPECT_EQ(impl(work).placement(AddTier{c.design.id, c.draft, std::nullopt}), c.place) << c.what;
  }
}

// Pavilion, girdle, crown, table, a second pavilion and a second crown.
domain::Design six_entry_stone() {
  return cut_last(five_entry_stone(), test_support::orbit_tier("a-crown2", domain::FacetSide::crown,
                                                               degrees(30.0), 1.0, 6, 8));
}

TEST(Placement, AfterTheLastTierOfItsOwnSideNotTheFirstNorTheEnd) {
  // A small pavilion tier that cuts no tier again and takes none off.
  const TierDraft small =
      orbit_draft("Small", domain::FacetSide::pavilion, degrees(60.0), 1.0, 2, 8, false);
  Application work = work_of({six_entry_stone()});
  ASSERT_EQ(sequence_keys(work.project().designs.front()),
            (std::vector<std::string>{"a-pavilion", "a-girdle", "a-crown", "a-table", "a-pav2",
                                      "a-crown2"}));
  // a-pav2 is at 4, so the tier goes to 5. After the first pavilion tier would be 1, and the end
  // would be 6.
  EXPECT_EQ(impl(work).placement(AddTier{design_id_of("a"), small, std::nullopt}), 5u);
}

// ---- Tier commands ---------------------------------------------------------------------

TEST(TierCommands, AnAddedTierLandsAtItsPlaceAndIsLabelledWithItsName) {
  Application work = work_of({five_entry_stone()});
  const auto added = work.add_tier(AddTier{design_id_of("a"), star_draft(), std::nullopt});
  ASSERT_TRUE(added) << added.error().front().code.string();
  // Right after a-crown at 2, as the placement rule says, and not at the end, where a preview
  // would show it.
  EXPECT_EQ(sequence_keys(work.project().designs.front())[3], "stars");
  EXPECT_EQ(work.undo_label(), "tier.add|Stars");
  ASSERT_TRUE(work.undo());

  TierDraft invalid = star_draft();
  invalid.gear = 0;
  EXPECT_EQ(refusal_code(work.add_tier(AddTier{design_id_of("a"), invalid, std::nullopt})),
            "invalid_tier_draft")
      << "the add edit refuses what the preview could not place";
}

TEST(TierCommands, AnAddedTierGoesWhereTheUserAskedWhateverTheRulesSay) {
  // By rule this tier would go to 3; none of these is 3, and 5 is the end of a five-entry
  // sequence.
  for (const std::size_t place : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
    Application work = work_of({five_entry_stone()});
    const auto added = work.add_tier(AddTier{design_id_of("a"), star_draft(), place});
    ASSERT_TRUE(added) << added.error().front().code.string();
    EXPECT_EQ(sequence_keys(work.project().designs.front())[place], "stars") << place;
  }
}

TEST(TierCommands, RenamesAreLabelledWithTheOldNameAndBlankNamesRefused) {
  Application work = work_of({round_named("a")});
  const base::TierId crown = tier_of("a-crown");
  for (const char* blank : {"", " ", "\t", " \t "}) {
    EXPECT_EQ(refusal_code(work.rename_tier({crown, blank})), "invalid_tier_name") << blank;
  }
  // Refused renames leave no step behind, so the next label comes from the first rename that
  // works.
  EXPECT_FALSE(work.can_undo());
  // The bytes C2 A0 are U+00A0 in UTF-8; the blank check does not count it as a space.
  ASSERT_TRUE(work.rename_tier({crown, "\xC2\xA0"})) << "a non-breaking space is a name";
  EXPECT_EQ(work.undo_label(), "tier.rename|a-crown");
  ASSERT_TRUE(work.rename_tier({crown, "Mains"}));
  // The label carries the name being replaced, here the non-breaking space from the step before.
  EXPECT_EQ(work.undo_label(), "tier.rename|\xC2\xA0");
}

// The commands run on one Work, and each label read is that of the newest step. The order counts:
// the upper girdle has to be there to lose its construction and be moved, and is removed last.
TEST(TierCommands, EachCommandIsOneStepOfItsOwn) {
  Application work = work_of({crown_stone()});
  const base::TierId upper = tier_id_for("upper-girdle");
  const base::TierId pavilion = tier_id_for("pavilion");
  ASSERT_TRUE(work.set_tier_indexes({pavilion, {1}, domain::IndexRepresentation::orbit, 8, false}));
  EXPECT_EQ(work.undo_label(), "tier.setIndexes|pavilion");
  ASSERT_TRUE(work.set_tier_construction({upper, std::nullopt}));
  EXPECT_EQ(work.undo_label(), "tier.setConstruction|upper-girdle");
  EXPECT_FALSE(tier_named(work, "upper-girdle").generator.construction);
  ASSERT_TRUE(work.move_tier({upper, false, false}));
  EXPECT_EQ(work.undo_label(), "tier.move|upper-girdle");
  ASSERT_TRUE(work.remove_tier({upper}));
  EXPECT_EQ(work.undo_label(), "tier.remove|upper-girdle");
  EXPECT_EQ(refusal_code(work.remove_tier({upper})), "tier_not_found");
}

// ---- Copies of designs -----------------------------------------------------------------

TEST(Copies, NamesAreTrimmedCheckedAndKeyed) {
  // b carries a heading that is not its name, to show that headings take up names too.
  domain::Design titled = round_named("b");
  titled.headings = {"Heading B"};
  const project::Project project = project_of({round_named("a"), titled});
  struct Case {
    std::string typed;
    std::string expected;  // the checked name, or the refusal's code
  };
  // The ends are trimmed before the check: the outer tab in " My Copy\t" is dropped, the inner one
  // in "a\tb" is refused. 77 characters pass and 78 do not. Control characters are refused,
  // accented letters are not, and "heading b" is free because case counts.
  const std::vector<Case> cases{
      {" My Copy\t", "My Copy"},
      {"", "fork_name_invalid"},
      {" \t ", "fork_name_invalid"},
      {std::string(77, 'x'), std::string(77, 'x')},
      {std::string(78, 'x'), "fork_name_invalid"},
      {"a\tb", "fork_name_invalid"},
      {"a\nb", "fork_name_invalid"},
      {"a\x7F", "fork_name_invalid"},
      {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
      {"a", "fork_name_taken"},
      {"Heading B", "fork_name_taken"},
      {"heading b", "heading b"},
  };
  for (const Case& c : cases) {
    const base::Expected<std::string> checked = copy_name(project, c.typed, std::nullopt);
    EXPECT_EQ(checked ? *checked : checked.error().front().code.string(), c.expected) << c.typed;
  }
  // The third argument leaves that design out of the taken names, so a keeps its own.
  EXPECT_TRUE(copy_name(project, "a", design_id_of("a"))) << "the design renamed itself";
  // The refusal names the trimmed "b", not the text as typed.
  EXPECT_EQ(copy_name(project, " b ", std::nullopt).error().front().subject, "b");

  project::Project keyed = project_of({round_named("my-copy")});
  // my-copy is in use, so the key gets the suffix 2. A run of blanks becomes one hyphen and the
  // trailing mark is dropped; a name that leaves no usable characters falls back to copy.
  EXPECT_EQ(detail::unique_design_key(keyed, "My Copy"), "my-copy-2");
  EXPECT_EQ(detail::unique_design_key(keyed, "Other  one!"), "other-one");
  EXPECT_EQ(detail::unique_design_key(keyed, "\xC3\x89?"), "copy");
}

TEST(Copies, ACopyOfACopySitsAfterItsSourceAndRemembersTheFirstDesign) {
  domain::Design first = round_named("a");
  first.headings = {"Round A", "by hand"};
  Application work = work_of({first, round_named("z")});
  // Set before the fork, so the move of the selection to the copy can be seen.
  work.set_selection(SelectionObject(tier_of("a-crown")), SelectionSource::tree, false);

  ASSERT_TRUE(work.fork_design(copy_request(design_id_of("a"), " Copy One ")));
  ASSERT_EQ(work.project().designs.size(), 3u);
  // Held by value, because the next fork inserts a design right behind this one.
  const domain::Design copy = work.project().designs[1];
  EXPECT_EQ(copy.name, "Copy One");
  EXPECT_EQ(copy.stable_key, "copy-one");
  EXPECT_EQ(copy.headings, (std::vector<std::string>{"Copy One", "Round A", "by hand"}));
  EXPECT_TRUE(is_copy(copy));
  EXPECT_EQ(source_title(copy), "Round A");
  EXPECT_EQ(work.current_design()->id, copy.id) << "the copy is entered";
  EXPECT_EQ(work.undo_label(), "design.fork|Copy One");
  // The copy's tiers have ids of their own, so the same tier is found through its stable key; an
  // id the source does not have comes back as it is.
  const base::TierId crown_copy =
      detail::tier_on_copy(work.project().designs[0], copy, tier_of("a-crown"));
  EXPECT_NE(crown_copy, tier_of("a-crown"));
  EXPECT_EQ(work.selection().primary, SelectionObject(crown_copy))
      << "the selection maps by stable key";
  EXPECT_EQ(work.selection().entries, std::vector<SelectionObject>{SelectionObject(crown_copy)});
  EXPECT_EQ(detail::tier_on_copy(work.project().designs[0], copy, tier_of("nowhere")),
            tier_of("nowhere"));

  // The copy is itself the source now: it is at 1, so Copy Two goes to 2 and z moves to 3.
  ASSERT_TRUE(work.fork_design(copy_request(copy.id, "Copy Two")));
  ASSERT_EQ(work.project().designs.size(), 4u);
  const domain::Design second = work.project().designs[2];
  EXPECT_EQ(second.name, "Copy Two");
  EXPECT_EQ(work.project().designs[3].stable_key, "z") << "right after its source, not at the end";
  EXPECT_EQ(second.headings, (std::vector<std::string>{"Copy Two", "Round A", "by hand"}))
      << "the source's own first heading is left out";
  ASSERT_TRUE(second.lineage);
  // The first design's title, not Copy One, so the origin outlasts a chain of copies.
  EXPECT_EQ(second.lineage->source_name, "Round A");
  // One forked stage for each of the two forks; the history of the first copy is carried on.
  EXPECT_EQ(std::count_if(second.lineage->stages.begin(), second.lineage->stages.end(),
                          [](const domain::LineageStage& stage) {
                            return stage.kind == domain::LineageStage::Kind::forked;
                          }),
            2);
  // The newest stage names the direct source by its key and its name.
  EXPECT_EQ(second.lineage->stages.back().names,
            (std::vector<std::string>{"copy-one", "Copy One"}));

  // Compared after three refusals: a name in use, a name of blanks only and a source not in the
  // project.
  const project::Project before = work.project();
  EXPECT_EQ(refusal_code(work.fork_design(copy_request(copy.id, "Copy Two"))), "fork_name_taken");
  EXPECT_EQ(refusal_code(work.fork_design(copy_request(copy.id, "\t"))), "fork_name_invalid");
  EXPECT_EQ(refusal_code(work.fork_design(copy_request(design_id_of("q"), "Copy Three"))),
            "design_not_found");
  EXPECT_EQ(work.project(), before);

  ASSERT_TRUE(work.undo());
  EXPECT_EQ(work.project().designs.size(), 3u) << "undoing the fork removes the copy";
}

TEST(Copies, TransformsAreRestatedOnTheCopyAndNamed) {
  const domain::Design source = crown_stone();
  // Made without an Application: forked_copy needs only the project, the source, a name and an id
  // generator.
  const domain::Design copy = *detail::forked_copy(project_of({source}), source, "Copy",
                                                   *std::make_shared<base::IdGenerator>());
  const base::TierId crown = detail::tier_on_copy(source, copy, tier_id_for("crown"));
  const base::TierId girdle = detail::tier_on_copy(source, copy, tier_id_for("girdle"));
  // If the ids were the same, the checks below would pass without any translation.
  ASSERT_NE(crown, tier_id_for("crown"));

  authoring::RoundAngles round;
  round.step = degrees(0.5);
  // One tier the source has and one it does not: the first is translated, the second passes
  // through.
  round.tiers = {tier_id_for("crown"), tier_id_for("nowhere")};
  const auto rounded =
      std::get<authoring::RoundAngles>(detail::transform_on_copy(round, source, copy));
  EXPECT_EQ(rounded.tiers, (std::vector<base::TierId>{crown, tier_id_for("nowhere")}));

  authoring::Center center;
  center.on = authoring::CenterOn::point;
  // Three facets on two tiers, so each facet has to be translated, also the second one on the same
  // tier.
  center.meet = meet_of("crown", 96, "girdle", 96, "girdle", 6);
  const auto centred = std::get<authoring::Center>(detail::transform_on_copy(center, source, copy));
  const auto& facets = std::get<domain::MeetPoint>(*centred.meet).facets;
  EXPECT_EQ(facets[0].tier_id, crown);
  EXPECT_EQ(facets[1].tier_id, girdle);
  EXPECT_EQ(facets[2].tier_id, girdle);

  // Stretch, TangentRatio and RoundAngles have request types of their own and give no command
  // here, though change_command in the next test does name them.
  EXPECT_EQ(detail::transform_command_of(authoring::Rotate{}), "design.rotate");
  EXPECT_EQ(detail::transform_command_of(authoring::Flip{}), "design.flipModel");
  EXPECT_EQ(detail::transform_command_of(authoring::Regear{}), "design.setGear");
  EXPECT_EQ(detail::transform_command_of(authoring::Stretch{}), std::nullopt);
  EXPECT_EQ(detail::transform_command_of(authoring::TangentRatio{}), std::nullopt);
  EXPECT_EQ(detail::transform_command_of(round), std::nullopt);
}

// A change is named by the command that makes it, whichever request
// carries it; a fork refuses a change it cannot make in its own name.
TEST(Copies, AChangeIsNamedByItsCommandAndAForkRefusesInItsOwnName) {
  const base::DesignId a = design_id_of("a");
  // Wraps a transform in the request type a fork can carry, to set it beside the dedicated
  // requests.
  const auto carried = [&](authoring::TransformRequest transform) {
    return CopyChange(TransformDesign{a, std::move(transform), authoring::IndexPolicy::between});
  };
  // The same change gets the same name by either route: StretchOutline and a carried Stretch are
  // both design.scaleOutline.
  const std::vector<std::pair<CopyChange, std::string_view>> names{
      {StretchOutline{a, 1.2, 0, authoring::IndexPolicy::between}, "design.scaleOutline"},
      {TangentRatioRequest{}, "design.tangentRatio"},
      {RoundAnglesRequest{}, "design.roundAngles"},
      {carried(authoring::Stretch{0, 1.2}), "design.scaleOutline"},
      {carried(authoring::TangentRatio{}), "design.tangentRatio"},
      {carried(authoring::RoundAngles{}), "design.roundAngles"},
      {carried(authoring::Rotate{1.0}), "design.rotate"},
      {carried(authoring::Center{}), "design.center"},
      {carried(authoring::Reflect{}), "design.reflect"},
      {carried(authoring::Flip{}), "design.flipModel"},
      {carried(authoring::Regear{}), "design.setGear"},
  };
  for (const auto& [change, command] : names) {
    EXPECT_EQ(detail::change_command(change), command) << command;
  }

  Application work = work_of({round_named("a")});
  const project::Project before = work.project();
  // change_command can name this change, yet it cannot be made: being nameable is not being
  // allowed.
  const CopyChange stretch = carried(authoring::Stretch{0, 1.2});
  const ForkDesign fork{a, "Longer", stretch};
  const auto forked = work.fork_design(fork);
  ASSERT_EQ(refusal_code(forked), "invalid_command_payload");
  // The code is the same in the three refusals; the subject tells who refused, design.fork for the
  // fork and its preview and design.transform for the bare request.
  EXPECT_EQ(forked.error().front().subject, "design.fork");
  const auto fork_previewed = work.preview(fork);
  ASSERT_EQ(refusal_code(fork_previewed), "invalid_command_payload");
  EXPECT_EQ(fork_previewed.error().front().subject, "design.fork");
  const auto direct = work.preview(std::get<TransformDesign>(stretch));
  ASSERT_EQ(refusal_code(direct), "invalid_command_payload");
  EXPECT_EQ(direct.error().front().subject, "design.transform");
  EXPECT_EQ(work.project(), before);
}

TEST(Copies, AnImportedDesignsCopyIsReangledFromIt) {
  domain::Design imported = round_named("a");
  // A source hash is what marks the design as imported here, and the copy's relation becomes
  // reangled.
  imported.provenance.source_hash = "sha256:abc";
  Application work = work_of({imported});
  ASSERT_TRUE(work.fork_design(copy_request(design_id_of("a"), "Mine")));
  const domain::Design& copy = work.project().designs[1];
  ASSERT_TRUE(copy.lineage);
  EXPECT_EQ(copy.lineage->relation, domain::LineageRelation::reangled);
  EXPECT_EQ(copy.lineage->source_hash, "sha256:abc");
  EXPECT_EQ(copy.lineage->source_design_key, "a");
  EXPECT_EQ(copy.lineage->source_topology_hash, domain::topology_hash(work.project().designs[0]));
  EXPECT_EQ(copy.lineage->source_name, "a");
}

// A change on the copy (as a whole-design transform plugs in): staged on the
// copy only, named in the label; a change that leaves the copy as it is
// makes no copy at all.
TEST(Copies, AChangeIsStagedOnTheCopyOnly) {
  Application work = work_of({round_named("a")});
  // Two stages: the outer function sees source and copy and finds the tier's id on the copy, the
  // inner one makes the edit later. The inner one captures the id by value, since the designs it
  // came from are only passed by reference.
  const Impl::CopyEdit deeper_crown = [](const domain::Design& source, const domain::Design& copy) {
    const base::TierId crown = detail::tier_on_copy(source, copy, tier_of("a-crown"));
    return base::Expected<EditFunction>(
        [crown](domain::Design& design, AuthoringReport&, std::vector<base::TierId>& changed) {
          for (domain::Tier& tier : design.tiers) {
            if (tier.id == crown) tier.generator.offset = 0.98;
          }
          changed.push_back(crown);
          return base::Expected<void>();
        });
  };
  ASSERT_TRUE(
      impl(work).fork_with(copy_request(design_id_of("a"), "Deeper"), "design.test", deeper_crown));
  ASSERT_EQ(work.project().designs.size(), 2u);
  EXPECT_EQ(tier_named(work, "a-crown").generator.offset, 1.0) << "the source is left alone";
  EXPECT_EQ(test_support::tier_by_key(work.project().designs[1], "a-crown").generator.offset, 0.98);
  // The label joins the fork, the change's command and the copy's name.
  EXPECT_EQ(work.undo_label(), "design.fork:design.test|Deeper");

  const Impl::CopyEdit nothing = [](const domain::Design&, const domain::Design&) {
    return base::Expected<EditFunction>(
        [](domain::Design&, AuthoringReport&, std::vector<base::TierId>&) {
          // This error is the way an edit says that it changed nothing; fork_with turns it into
          // success with an empty report and no copy.
          return base::failure<void>(detail::error("authoring_no_change", ""));
        });
  };
  const std::uint64_t revision = work.revision();
  const auto unchanged =
      impl(work).fork_with(copy_request(design_id_of("a"), "Same"), "design.test", nothing);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(*unchanged, AuthoringReport{});
  EXPECT_EQ(work.project().designs.size(), 2u);
  EXPECT_EQ(work.revision(), revision);
}

TEST(Copies, AForkPreviewShowsTheCopyWithoutMakingIt) {
  Application work = work_of({round_named("a")});
  const auto first = work.preview(copy_request(design_id_of("a"), "Copy"));
  const auto second = work.preview(copy_request(design_id_of("a"), "Copy"));
  ASSERT_TRUE(first) << first.error().front().code.string();
  ASSERT_TRUE(second);
  // A copy has new ids, so the two are equal only if both previews gave out the same ones.
  EXPECT_EQ(first->design, second->design);
  EXPECT_EQ(first->design.name, "Copy");
  EXPECT_TRUE(is_copy(first->design));
  // A fork is about no single tier, so the field keeps its default.
  EXPECT_EQ(first->tier, base::TierId{});
  EXPECT_EQ(work.project().designs.size(), 1u);
  EXPECT_EQ(refusal_code(work.preview(copy_request(design_id_of("a"), "a"))), "fork_name_taken");
}

TEST(Copies, AForkWithARotateGivesARotatedCopyAndLeavesTheSource) {
  const TransformDesign rotate{design_id_of("a"), authoring::Rotate{1.0},
                               authoring::IndexPolicy::between};
  // Rotating the same design directly gives the listings that the copy and its preview must show.
  Application rotated = work_of({round_named("a")});
  ASSERT_TRUE(rotated.dispatch({"design.rotate", rotate}));
  const domain::Design& expected = rotated.project().designs.front();

  Application work = work_of({round_named("a")});
  const domain::Design source = work.project().designs.front();
  const ForkDesign request{design_id_of("a"), "Turned", rotate};
  const auto previewed = work.preview(request);
  ASSERT_TRUE(previewed) << previewed.error().front().code.string();
  EXPECT_EQ(work.project().designs.size(), 1u) << "a preview makes no copy";

  const auto forked = work.fork_design(request);
  ASSERT_TRUE(forked) << forked.error().front().code.string();
  ASSERT_TRUE(forked->transform) << "the report carries the rotation";
  ASSERT_EQ(work.project().designs.size(), 2u);
  EXPECT_EQ(work.project().designs[0], source) << "the source is left alone";
  EXPECT_EQ(work.undo_label(), "design.fork:design.rotate|Turned");
  const domain::Design& copy = work.project().designs[1];
  EXPECT_EQ(copy.tiers.size(), previewed->design.tiers.size());
  ASSERT_EQ(copy.tiers.size(), expected.tiers.size());
  // Guards against an empty success: if the rotation changed no listing, the comparisons in the
  // loop would pass without a turned copy.
  bool turned = false;
  // Copy and preview are matched by position, while the rotated design and the source are searched
  // by stable key, because a copy's tiers have other ids.
  for (std::size_t t = 0; t < copy.tiers.size(); ++t) {
    const domain::FacetGenerator& on_copy = copy.tiers[t].generator;
    const domain::FacetGenerator& wanted =
        test_support::tier_by_key(expected, copy.tiers[t].stable_key).generator;
    const domain::FacetGenerator& shown = previewed->design.tiers[t].generator;
    EXPECT_EQ(on_copy.listing, wanted.listing) << copy.tiers[t].stable_key;
    EXPECT_EQ(shown.listing, wanted.listing) << "the preview shows the copy as it is made";
    const domain::FacetGenerator& was =
        test_support::tier_by_key(source, copy.tiers[t].stable_key).generator;
    turned = turned || on_copy.listing != was.listing;
  }
  EXPECT_TRUE(turned) << "the copy is rotated";
}

}  // namespace
}  // namespace orvel::application::testing
