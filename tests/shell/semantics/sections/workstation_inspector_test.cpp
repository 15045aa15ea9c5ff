// The inspector panel: its rows for the selected tier and for the current
// design as reviewed text in both numeric locales, and the rows that follow
// the tier's kind, its construction, the selection and the last edit.

#include <fstream>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "application/lineage.hpp"
#include "authoring/kernel/kernel.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "support/design_builder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Binary mode keeps the golden file's bytes as they are, with no line-ending translation, because
// the caller compares the whole text for equality. A file that cannot be opened gives an empty
// string instead of an error here, so the mismatch then shows up in the caller's comparison, which
// prints the file name.
std::string inspector_read_data(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The id is rebuilt from its two name strings instead of being looked up in a design. It selects
// something only while the starter design derives its tier id from the same pair, and the golden
// texts describe that tier.
const base::TierId inspector_crown = base::TierId::from_stable_name("desktop-starter-tier", "tier-1");

// Sets the two inputs these tests vary, the selection on the application and the numeric locale on
// the model. Call it before taking a snapshot. The final false replaces the selection; true would
// add to it, as the tier-count test does.
void inspector_select(Workstation& work, const base::TierId& tier, NumericLocale locale) {
  work.application.set_selection(tier, application::SelectionSource::program, false);
  work.model.set_numeric_locale(locale);
}

// The inspector node of a sound frame, as text, or "" when missing.
std::string inspector_text(Workstation& work) {
  // A null snapshot gives an empty string so that the caller's comparison still runs, with the
  // failure visible in its output.
  const auto snapshot = testing::expect_sound_tree(work.model);
  if (snapshot == nullptr) return {};
  const Node* inspector = testing::find_node(snapshot->root, "inspector");
  if (inspector == nullptr) return {};
  std::string out;
  // The node and its subtree are appended to the string starting at depth 0, so the inspector
  // reads as a root of its own wherever it sits in the full tree.
  detail::normalize_node(out, *inspector, 0);
  return out;
}

TEST(InspectorTree, StarterTierReadsAsReviewedInBothLocales) {
  struct Case {
    NumericLocale locale;
    std::string_view golden;
  };
  for (const Case& c : {Case{NumericLocale::en_us, "inspector_starter_tier_en_us.txt"},
                        Case{NumericLocale::de_de, "inspector_starter_tier_de_de.txt"}}) {
    // Each locale gets its own workstation, so neither the selection nor the locale of the first
    // pass can leak into the second.
    Workstation work;
    inspector_select(work, inspector_crown, c.locale);
    const std::string text = inspector_text(work);
    EXPECT_EQ(text, inspector_read_data(c.golden)) << c.golden;
  }
}

// Returns a pointer into the snapshot's own tree, so the snapshot must outlive it. Null means no
// node has that id, and many tests rely on this to check that a row is absent.
const Node* inspector_row(const TreeSnapshot& snapshot, std::string_view id) {
  return testing::find_node(snapshot.root, id);
}

// The row with this id shows this name and value.
void inspector_expect_row(const TreeSnapshot& snapshot, std::string_view id, std::string_view name,
                          std::string_view value) {
  // A fatal assertion in a helper returns from the helper only. The calling test is marked failed
  // but carries on with its remaining rows, and the null row is never dereferenced.
  const Node* row = testing::find_node(snapshot.root, id);
  ASSERT_NE(row, nullptr) << id;
  EXPECT_EQ(row->name, name) << id;
  EXPECT_EQ(row->value, value) << id;
}

bool inspector_has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// The angle field, read-only with focus its only action.
const Node* inspector_locked_angle(const TreeSnapshot& snapshot) {
  // The function returns a value, so the fatal ASSERT macros cannot be used in it. It records the
  // failure with EXPECT and returns null, and callers must assert on the result before they read
  // the description or anything else.
  const Node* angle = testing::find_node(snapshot.root, "inspector.tier.angle");
  EXPECT_NE(angle, nullptr);
  if (angle == nullptr) return nullptr;
  EXPECT_TRUE(inspector_has(*angle, State::read_only));
  // The whole list is compared, so any second action beside focus, such as one that sets a value,
  // fails the check.
  EXPECT_EQ(angle->actions, std::vector<ActionKind>{ActionKind::focus});
  return angle;
}

// The starter design with its girdle turned into a face of the virtual blank.
domain::Design inspector_starter_with_blank_girdle() {
  domain::Design design = test_support::starter_design();
  for (domain::Tier& tier : design.tiers) {
    // Only the kind changes. Ids, names and geometry stay as the starter design has them, so the
    // tier can still be found by its side afterwards.
    if (tier.side == domain::FacetSide::girdle) tier.kind = domain::TierKind::preform;
  }
  return design;
}

// Returns the first tier on that side, in design order. When there is none, the failure is
// recorded without stopping the test, and the default id returned matches no tier the test meant
// to select.
base::TierId inspector_tier_on(const domain::Design& design, domain::FacetSide side) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.side == side) return tier.id;
  }
  ADD_FAILURE() << "no tier on that side";
  return {};
}

TEST(InspectorTree, PlaceholderFollowsDesignsAndSelection) {
  // A project with no designs at all, as opposed to the workstation below, which has a design but
  // nothing selected. Both show the same placeholder row with different words.
  Workstation none(testing::project_with({}));
  auto snapshot = testing::expect_sound_tree(none.model);
  ASSERT_NE(snapshot, nullptr);
  inspector_expect_row(*snapshot, "inspector.empty", "No design", "Open or start a design first");
  // Without a current design there is nothing to say about one.
  EXPECT_EQ(inspector_row(*snapshot, "inspector.design.lineage"), nullptr);
  EXPECT_EQ(inspector_row(*snapshot, "viewport.tiers"), nullptr);

  Workstation starter;
  snapshot = testing::expect_sound_tree(starter.model);
  ASSERT_NE(snapshot, nullptr);
  inspector_expect_row(*snapshot, "inspector.empty", "No selection", "Select a tier or facet");
  EXPECT_EQ(inspector_row(*snapshot, "inspector.tier"), nullptr);
}

// The kind is added when the label does not already say it, a blank face
// always says it, and several selected tiers are counted.
TEST(InspectorTree, TierValueAddsTheKindAndTheCount) {
  struct Case {
    std::string name;
    domain::FacetSide side;
    bool blank;
    std::size_t selected;
    std::string expected;
  };
  // The label is searched for the side's word without regard to case and also inside longer words:
  // "crowning" contains "crown", so no kind is added, while "Mains" gets "(crown tier)". When both
  // a kind and a count apply, they share one pair of brackets, separated by a semicolon. The blank
  // face keeps its full wording although its label is already "Girdle".
  const std::vector<Case> cases{
      {"Crown mains", domain::FacetSide::crown, false, 1, "Crown mains"},
      {"Mains", domain::FacetSide::crown, false, 1, "Mains (crown tier)"},
      {"crowning", domain::FacetSide::crown, false, 1, "crowning"},
      {"Girdle", domain::FacetSide::girdle, true, 1, "Girdle (blank face: temporary, not part of the design)"},
      {"Crown mains", domain::FacetSide::crown, false, 3, "Crown mains (one of 3 selected)"},
      {"Mains", domain::FacetSide::crown, false, 3, "Mains (crown tier; one of 3 selected)"},
  };
  for (const Case& c : cases) {
    domain::Design design = test_support::starter_design();
    const base::TierId chosen = inspector_tier_on(design, c.side);
    for (domain::Tier& tier : design.tiers) {
      // Only the chosen tier is renamed or made blank; the other tiers just make up the count.
      if (tier.id != chosen) continue;
      tier.name = c.name;
      if (c.blank) tier.kind = domain::TierKind::preform;
    }
    Workstation work(testing::project_with({design}));
    // The others first, so the chosen tier ends up primary.
    std::size_t added = 1;
    for (const domain::Tier& tier : design.tiers) {
      // The counter starts at 1 to stand for the chosen tier, which is added after the loop. With
      // 3 selected, the first other tier replaces the selection and the counter becomes 2, the
      // second extends it and the counter becomes 3, and the rest are skipped. With 1 selected,
      // the counter already equals the target, so no other tier is touched.
      if (tier.id == chosen || added == c.selected) continue;
      work.application.set_selection(tier.id, application::SelectionSource::program, added > 1);
      ++added;
    }
    // Extends the selection only when others were put in before it. For a single tier it replaces
    // whatever was selected.
    work.application.set_selection(chosen, application::SelectionSource::program, c.selected > 1);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* row = inspector_row(*snapshot, "inspector.tier");
    ASSERT_NE(row, nullptr) << c.expected;
    EXPECT_EQ(row->value, c.expected);
  }
}

// Selects a blank face and checks what its rows leave out as well as what they say: the angle is
// locked, one row explains the blank in place of its points, and neither a tangent ratio nor an
// instruction is offered.
TEST(InspectorTree, BlankFaceIsReadNotEdited) {
  const domain::Design design = inspector_starter_with_blank_girdle();
  Workstation work(testing::project_with({design}));
  inspector_select(work, inspector_tier_on(design, domain::FacetSide::girdle), NumericLocale::en_us);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);

  const Node* angle = inspector_locked_angle(*snapshot);
  ASSERT_NE(angle, nullptr);
  inspector_expect_row(*snapshot, "inspector.tier.points", "Blank face", "temporary, not part of the design");
  EXPECT_EQ(inspector_row(*snapshot, "inspector.tier.tangent-ratio"), nullptr);
  EXPECT_EQ(inspector_row(*snapshot, "inspector.tier.instruction"), nullptr);

  // Its faces are still on the stone: the design says so, the viewport
  // never lists a blank tier.
  inspector_expect_row(*snapshot, "inspector.design.blank", "Blank faces still on the stone", "Girdle");
  // The design has a third tier, the girdle, but its blank kind keeps it out of this list, while
  // the row above names it. The two checks together show that the tier moves from one row to the
  // other.
  inspector_expect_row(*snapshot, "viewport.tiers", "Tiers shown", "Crown mains, Pavilion mains");
}

TEST(InspectorTree, DesignOfOnlyBlankFacesHasNoBlankRow) {
  domain::Design design = test_support::starter_design();
  // With every tier blank there is no finished face to set the blanks apart from, so the design
  // row goes away, while the viewport row stays and reads "none" instead of disappearing.
  for (domain::Tier& tier : design.tiers) tier.kind = domain::TierKind::preform;
  Workstation work(testing::project_with({design}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(inspector_row(*snapshot, "inspector.design.blank"), nullptr);
  inspector_expect_row(*snapshot, "viewport.tiers", "Tiers shown", "none");
}

// Only a tier strictly between flat and upright has a tangent ratio.
TEST(InspectorTree, TangentRatioNeedsASlopedTier) {
  struct Case {
    double degrees;
    bool offered;
  };
  // The limits themselves, 0 and 90 degrees, are refused, and 89.5 shows that the upper limit is
  // not padded: half a degree short of upright still counts as sloped.
  for (const Case& c : {Case{42.0, true}, Case{0.0, false}, Case{90.0, false}, Case{89.5, true}}) {
    domain::Design design = test_support::starter_design();
    const base::TierId crown = inspector_tier_on(design, domain::FacetSide::crown);
    for (domain::Tier& tier : design.tiers) {
      // The mast angle is stored in radians, so the case's degrees are converted before they are
      // written.
      if (tier.id == crown) tier.generator.mast_angle_radians = test_support::degrees(c.degrees);
    }
    Workstation work(testing::project_with({design}));
    inspector_select(work, crown, NumericLocale::en_us);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* button = inspector_row(*snapshot, "inspector.tier.tangent-ratio");
    EXPECT_EQ(button != nullptr, c.offered) << c.degrees;
    // For flat and upright tiers the missing button is the expected result, so there is no binding
    // left to check.
    if (button == nullptr) continue;
    ASSERT_EQ(button->bindings.size(), 1u);
    EXPECT_EQ(button->bindings.front().command, "transform.tangentRatio");
    // The command receives the tier's id as its argument, so the button acts on the tier it was
    // drawn for.
    EXPECT_EQ(button->bindings.front().argument, crown.to_string());
  }
}

// The same second design is shown twice, first without a lineage and then as a copy based on the
// first. Only the lineage differs, so it alone turns the name from a status line into a text field
// that can be renamed in place.
TEST(InspectorTree, TwoDesignsNameTheCurrentOneAndACopyIsRenamedInPlace) {
  domain::Design first = test_support::starter_design();
  domain::Design second = test_support::design_of(
      "second", {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40.0), 1.0, 96, 8),
                 test_support::orbit_tier("pavilion", domain::FacetSide::pavilion, test_support::degrees(42.0), 1.0,
                                          96, 8)});
  second.name = "Second";
  {
    Workstation work(testing::project_with({first, second}));
    // The selection is a design id here, not a tier id. That makes the second design current
    // although the first one leads the project.
    work.application.set_selection(second.id, application::SelectionSource::program, false);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* name = inspector_row(*snapshot, "inspector.design.name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->role, Role::status);
    EXPECT_EQ(name->value, domain::design_title(second));
  }
  // A lineage written by hand: the relation, the source's title and a single forked stage are
  // enough for the design to count as a copy. The design is changed before the next project is
  // built from it.
  domain::Lineage lineage;
  lineage.relation = domain::LineageRelation::based_on;
  lineage.source_name = domain::design_title(first);
  domain::LineageStage forked;
  forked.kind = domain::LineageStage::Kind::forked;
  lineage.stages.push_back(forked);
  second.lineage = lineage;
  Workstation work(testing::project_with({first, second}));
  work.application.set_selection(second.id, application::SelectionSource::program, false);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* name = inspector_row(*snapshot, "inspector.design.name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->role, Role::text_field);
  ASSERT_EQ(name->bindings.size(), 1u);
  EXPECT_EQ(name->bindings.front().command, "design.rename");
  EXPECT_TRUE(name->bindings.front().typed);
}

// Builds one meet from three facets, each given by its tier key and its index on a 96 gear. The
// keys must be the ones the design's tiers are built with, because the id is derived from the key
// alone.
domain::MeetPoint inspector_meet(const char* a, std::uint32_t ia, const char* b, std::uint32_t ib, const char* c,
                                  std::uint32_t ic) {
  return {{domain::FacetReference{test_support::tier_id_for(a), ia, 96},
           domain::FacetReference{test_support::tier_id_for(b), ib, 96},
           domain::FacetReference{test_support::tier_id_for(c), ic, 96}}};
}

// Pavilion, girdle, crown and table, and eight crown breaks placed through a
// meet of two crown facets and the girdle.
domain::Design inspector_break_stone(bool held) {
  // The break tier is made like any other and then turned into a constructed one, with its own
  // name and instruction so that tests can tell those texts from the tier key.
  domain::Tier breaks =
      test_support::orbit_tier("break", domain::FacetSide::crown, test_support::degrees(30.0), 0.9, 6, 8);
  breaks.kind = domain::TierKind::float_;
  breaks.name = "Breaks";
  breaks.authored_instruction = "Cut to the crown meet";
  // The meet joins crown facets 96 and 12, neighbours on an eight-fold tier since 96 / 8 = 12, and
  // girdle facet 6, halfway between them. The held flag is the only thing that differs between the
  // two stones this helper can build.
  breaks.generator.construction = domain::Construction{
      domain::ConstructionKind::angle_index_point, held, {inspector_meet("crown", 96, "crown", 12, "girdle", 6)}, 0};
  // The breaks must stay last, because the construction test reads them through the back of the
  // tier list.
  return test_support::design_of(
      "breaks",
      {test_support::orbit_tier("pavilion", domain::FacetSide::pavilion, test_support::degrees(42.0), 1.0, 96, 8),
       test_support::orbit_tier("girdle", domain::FacetSide::girdle, test_support::degrees(90.0), 1.0, 96, 16),
       test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40.0), 1.0, 96, 8),
       test_support::listed_tier("table", domain::FacetSide::table, 0.0, 0.55, {96}), breaks});
}

// A tier built through a point says so at its angle field and in its rows;
// a following one is solved by its points, a held one offers to follow again.
TEST(InspectorTree, ConstructedTierSaysHowItIsHeld) {
  for (const bool held : {false, true}) {
    const domain::Design design = inspector_break_stone(held);
    Workstation work(testing::project_with({design}));
    inspector_select(work, test_support::tier_id_for("break"), NumericLocale::en_us);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);

    const Node* angle = inspector_row(*snapshot, "inspector.tier.angle");
    ASSERT_NE(angle, nullptr);
    const Node* point = inspector_row(*snapshot, "inspector.tier.point.1");
    ASSERT_NE(point, nullptr) << held;
    EXPECT_EQ(point->name, "Built through");
    // Only the beginning is compared, so the row may add more after the point's own words. The
    // expected text comes from the same wording function, given the same design, point, locale and
    // tier.
    EXPECT_TRUE(point->value.starts_with(terms::point_text(design, design.tiers.back().generator.construction->points[0],
                                                           NumericLocale::en_us, &design.tiers.back().id)))
        << point->value;
    // The numbered point rows take the place of the general points row, so the two must not appear
    // together.
    EXPECT_EQ(inspector_row(*snapshot, "inspector.tier.points"), nullptr);
    inspector_expect_row(*snapshot, "inspector.tier.instruction", "Designer's instruction", "Cut to the crown meet");

    // The kernel's own reading of the tier is asserted first. If the design did not come out as
    // held or following as intended, the row checks below would be testing the wrong case.
    const authoring::TierConstraint constraint = authoring::constraint(design, test_support::tier_id_for("break"));
    ASSERT_EQ(constraint.state, held ? authoring::ConstraintState::held : authoring::ConstraintState::following);
    if (held) {
      EXPECT_TRUE(angle->description.ends_with(" Held where it is: a typed angle keeps its distance."));
      const Node* row = inspector_row(*snapshot, "inspector.tier.held");
      ASSERT_NE(row, nullptr);
      // Being held is not a warning in itself. The row warns exactly when the kernel says the
      // points do not meet on the stone.
      EXPECT_EQ(row->warning, !constraint.meets_on_stone);
      const Node* again = inspector_row(*snapshot, "inspector.tier.follow-again");
      ASSERT_NE(again, nullptr);
      ASSERT_EQ(again->bindings.size(), 1u);
      EXPECT_EQ(again->bindings[0].command, "tier.followAgain");
      // The held and the following rows exclude each other: a held tier has no solved row, and in
      // the other branch a following tier has no button to follow again.
      EXPECT_EQ(inspector_row(*snapshot, "inspector.tier.solved"), nullptr);
    } else {
      EXPECT_TRUE(angle->description.ends_with(
          " The tier keeps its locked point: the center-to-facet distance follows."));
      inspector_expect_row(*snapshot, "inspector.tier.solved", "Set by locked points", "center-to-facet distance");
      EXPECT_EQ(inspector_row(*snapshot, "inspector.tier.follow-again"), nullptr);
    }
  }
}

// The crown's meets carry the breaks, so the crown names them; the design's
// notes follow every selected tier, each sentence closed before the next.
TEST(InspectorTree, FollowersAndDesignNotes) {
  domain::Design design = inspector_break_stone(false);
  // The three notes cover the joining rule. The first has no full stop and gains one because
  // another note follows, the second already has one and gets no second, and the last is left as
  // written because nothing comes after it.
  design.footnotes = {"Polish the crown first", "Then the breaks.", "Done"};
  Workstation work(testing::project_with({design}));
  inspector_select(work, test_support::tier_id_for("crown"), NumericLocale::en_us);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  inspector_expect_row(*snapshot, "inspector.tier.followers", "Tiers that follow crown", "Breaks");
  inspector_expect_row(*snapshot, "inspector.design.notes", "Design notes",
                       "Polish the crown first. Then the breaks. Done");
  // The crown carries the breaks but has no construction of its own, so it lists followers and no
  // point row.
  EXPECT_EQ(inspector_row(*snapshot, "inspector.tier.point.1"), nullptr);
}

// Two points that fix the angle leave nothing to type: the field is read and
// says what unlocks it.
TEST(InspectorTree, AngleSetByPointsIsReadOnly) {
  domain::Design design = inspector_break_stone(false);
  domain::Tier& breaks = test_support::tier_by_key(design, "break");
  // Replaces the single point with two neighbouring meets, over girdle facets 6 and 18, and a kind
  // that takes only the index as given. The tier reference points into the design, so this changes
  // the design that is passed on below.
  breaks.generator.construction = domain::Construction{
      domain::ConstructionKind::index_two_points,
      false,
      {inspector_meet("crown", 96, "crown", 12, "girdle", 6), inspector_meet("crown", 12, "crown", 24, "girdle", 18)},
      0};
  Workstation work(testing::project_with({design}));
  inspector_select(work, breaks.id, NumericLocale::en_us);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* angle = inspector_locked_angle(*snapshot);
  ASSERT_NE(angle, nullptr);
  // The key's text is asked from the model instead of being written out, so the check holds
  // whatever key the edit command is bound to.
  EXPECT_TRUE(angle->description.starts_with("Set by 2 locked points. Edit tier (" +
                                             work.model.key_for("liveFacet.edit", "") + ") to unlock them."))
      << angle->description;
}

// Eight copies on a 96 gear sit evenly; five cannot, and the tier says so.
TEST(InspectorTree, UnevenSpacingIsAWarning) {
  // On a 96 gear, 8 copies are 96 / 8 = 12 notches apart, while 5 would need 19.2, so their facets
  // have to go to the nearest whole notch.
  for (const std::uint32_t fold : {8u, 5u}) {
    const domain::Design design = test_support::design_of(
        "uneven",
        {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40.0), 1.0, 96, fold),
         test_support::orbit_tier("pavilion", domain::FacetSide::pavilion, test_support::degrees(42.0), 1.0, 96,
                                  8)});
    Workstation work(testing::project_with({design}));
    inspector_select(work, test_support::tier_id_for("crown"), NumericLocale::en_us);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* row = inspector_row(*snapshot, "inspector.tier.uneven");
    // Whether the row is expected comes from the domain's classification of the tier's indexes, so
    // the inspector must agree with it, and the warning's wording is then checked against the
    // literal text.
    const bool even = domain::classify_indexes(test_support::tier_by_key(design, "crown")).pattern !=
                      domain::IndexPattern::uneven;
    ASSERT_EQ(row == nullptr, even) << fold;
    if (row == nullptr) continue;
    EXPECT_TRUE(row->warning);
    EXPECT_EQ(row->value, "5 facets at the nearest notches; they are not evenly spaced.");
  }
}

// Where the working RI comes from, in the field and the line below it.
TEST(InspectorTree, RefractiveIndexRowsSayWhereTheWorkingRiComesFrom) {
  struct Case {
    std::optional<double> designed;
    std::optional<domain::WorkingMaterial> working;
    std::optional<domain::RiRange> range;
    std::string field;
    std::string source;
    bool outside;
  };
  // The field shows only what was entered for the working material, so it stays empty when the RI
  // comes from the default or the design. An entered index is shown with two decimals, 1.6 as
  // "1.60", and a known material by its full name. In the range cases, 1.6 lies below the lower
  // limit of 1.7 and is flagged, while a range with neither limit set excludes nothing.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, std::nullopt, "", "The design states no RI; the preview uses 1.54, a default.",
       false},
      {1.76, std::nullopt, std::nullopt, "", "Working RI: the design's, 1.76.", false},
      {std::nullopt, domain::WorkingMaterial{"", 1.6, std::nullopt}, std::nullopt, "1.60",
       "Working RI: 1.60, as entered.", false},
      {std::nullopt, domain::WorkingMaterial{"quartz", 1.548, 0.013}, std::nullopt, "Quartz (rock crystal)",
       "Working RI: Quartz (rock crystal), 1.548.", false},
      {std::nullopt, domain::WorkingMaterial{"", 1.6, std::nullopt}, domain::RiRange{1.7, std::nullopt}, "1.60",
       "Working RI: 1.60, as entered.", true},
      {std::nullopt, domain::WorkingMaterial{"", 1.6, std::nullopt}, domain::RiRange{std::nullopt, std::nullopt},
       "1.60", "Working RI: 1.60, as entered.", false},
  };
  for (const Case& c : cases) {
    domain::Design design = test_support::starter_design();
    design.designed_refractive_index = c.designed;
    design.working_material = c.working;
    design.designed_ri_range = c.range;
    Workstation work(testing::project_with({design}));
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* field = inspector_row(*snapshot, "inspector.design.ri.working");
    const Node* source = inspector_row(*snapshot, "inspector.design.ri.source");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(field->value, c.field) << c.source;
    EXPECT_EQ(source->value, c.source);
    // The row for an RI outside the range is checked in every case, so it must also be absent
    // wherever no range is stated.
    EXPECT_EQ(inspector_row(*snapshot, "inspector.design.ri.outside") != nullptr, c.outside) << c.source;
  }
}

TEST(InspectorTree, LineageSaysWhereTheDesignCameFrom) {
  {
    // This design has provenance but no lineage of its own, so the row is built from the file it
    // came from, with the file name in brackets at the end.
    domain::Design design = test_support::starter_design();
    design.provenance.format = "GemCad 5";
    design.provenance.original_filename = "reference.asc";
    Workstation work(testing::project_with({design}));
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* row = inspector_row(*snapshot, "inspector.design.lineage");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value, "opened from an ASC file, unchanged (file reference.asc)");
  }
  {
    domain::Design design = test_support::starter_design();
    design.lineage = domain::Lineage{};
    design.lineage->relation = domain::LineageRelation::original;
    for (const domain::Tier& tier : design.tiers) {
      // Each tier is recorded as its own source, so the design compares as unchanged. Without
      // these records the comparison would have nothing to match the tiers against.
      design.lineage->source_tiers.push_back(application::detail::source_tier_of(tier));
    }
    Workstation work(testing::project_with({design}));
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* row = inspector_row(*snapshot, "inspector.design.lineage");
    ASSERT_NE(row, nullptr);
    // The wording is checked only once the application reports no changes against the recorded
    // source. Otherwise the failure message quotes the row, which shows what was taken for a
    // change.
    if (work.application.lineage_changes(design.id).empty()) {
      EXPECT_EQ(row->value, "Created in Korvand, not based on another design");
    } else {
      ADD_FAILURE() << "an unchanged copy of its own source reads as changed: " << row->value;
    }
  }
}

// A planned size shows its claim and weight lines and the exact width; when
// the size cannot be set every field is disabled and says why.
TEST(InspectorTree, SizeRowsFollowThePlanningSize) {
  domain::Design design = test_support::starter_design();
  design.planning_size = domain::PlanningSize{7.0, 3.0};
  Workstation work(testing::project_with({design}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(inspector_row(*snapshot, "inspector.design.size.none"), nullptr);
  const Node* claim = inspector_row(*snapshot, "inspector.design.size.line.claim");
  ASSERT_NE(claim, nullptr);
  EXPECT_EQ(claim->name, "Size and weight");
  EXPECT_NE(inspector_row(*snapshot, "inspector.design.size.line.weight"), nullptr);
  const Node* width = inspector_row(*snapshot, "inspector.design.size.width");
  ASSERT_NE(width, nullptr);
  // The first number of the planning size, 7.0, comes back as the width. The expected text goes
  // through the shared quantity formatter, so the test fixes the value and not the number of
  // decimals.
  EXPECT_EQ(width->value, quantities::text(quantities::Quantity::width, 7.0, NumericLocale::en_us));
  EXPECT_TRUE(width->description.starts_with("W, ")) << width->description;
  for (const char* key : {"length", "width", "crown", "pavilion", "girdle", "height", "weight", "sg"}) {
    const Node* field = inspector_row(*snapshot, std::string("inspector.design.size.") + key);
    ASSERT_NE(field, nullptr) << key;
    EXPECT_EQ(field->bindings.front().command, "design.setDimensions");
    // The enabled state is compared with the command's own availability instead of with a fixed
    // answer, so the check holds both when the size can be set and when it cannot.
    EXPECT_EQ(inspector_has(*field, State::enabled),
              work.model.command_availability("design.setDimensions", "").available)
        << key;
  }
}

// A stone longer along the zero line names that line; a square one names
// none.
TEST(InspectorTree, OutlineNamesTheLineOfTheLongerExtent) {
  // The end facets at 96 and 48 lie opposite each other at distance 1.0, which makes that extent 2
  // × 1.0 = 2.0. The sides at 24 and 72 lie at 0.6 and give 2 × 0.6 = 1.2. The longer extent is L,
  // so the row names the 96–48 line.
  const domain::Design design = test_support::design_of(
      "oblong",
      {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40.0), 1.0, 96, 4),
       test_support::listed_tier("ends", domain::FacetSide::girdle, test_support::degrees(90.0), 1.0, {96, 48}),
       test_support::listed_tier("sides", domain::FacetSide::girdle, test_support::degrees(90.0), 0.6, {24, 72}),
       test_support::orbit_tier("pavilion", domain::FacetSide::pavilion, test_support::degrees(42.0), 1.0, 96, 4)});
  Workstation work(testing::project_with({design}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  inspector_expect_row(*snapshot, "inspector.design.outline", "Design outline",
                       "L 2.0000, W 1.2000 (design units; L along the 96–48 line)");
}

// A step's mark and recut words, each only when it has words; the recut's
// numbers in the locale.
TEST(InspectorTree, CuttingStepRowsCarryTheMarkAndTheRecut) {
  plan::CutPlan plan;
  plan::CutStep step;
  // A step with neither a mark nor a recut gives no rows at all, not rows with empty values. The
  // row function is called directly here, so no workstation is needed.
  EXPECT_TRUE(cutting_step_rows(plan, step, NumericLocale::en_us).empty());

  step.mark = "Written before the stretch";
  step.kind = plan::Recut{test_support::tier_id_for("crown"), "Crown", 1.25, 1.0};
  // An index of 6 with an offset of 0.5 is written as 6.5 or 6,5, which gives the recut text a
  // number whose decimal sign shows the locale.
  step.facets = {plan::StepFacet{domain::IndexPosition{6, 0.5, 96}, ""}};
  for (const NumericLocale locale : {NumericLocale::en_us, NumericLocale::de_de}) {
    const std::vector<Node> rows = cutting_step_rows(plan, step, locale);
    // The order is fixed, with the mark first and the recut second, and the checks below read the
    // rows by position.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "inspector.tier.mark");
    EXPECT_EQ(rows[0].name, "Korvand's mark");
    EXPECT_EQ(rows[0].value, "Written before the stretch");
    ASSERT_TRUE(rows[0].code.has_value());
    EXPECT_TRUE(*rows[0].code == "notice.instruction_predates");
    EXPECT_EQ(rows[1].id, "inspector.tier.recuts");
    EXPECT_EQ(rows[1].value, plan::recut_words(plan, step, locale == NumericLocale::de_de ? ',' : '.'));
    // The comparison above uses the same wording function as the row, so it could not show that
    // the locale changes anything. Searching for "6,5" proves separately that the comma appears in
    // German and not in English.
    const bool comma = rows[1].value.find("6,5") != std::string::npos;
    EXPECT_EQ(comma, locale == NumericLocale::de_de) << rows[1].value;
  }
}

}  // namespace
}  // namespace orvel::shell
