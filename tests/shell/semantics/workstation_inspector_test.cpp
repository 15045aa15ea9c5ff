// The inspector panel: its rows for the selected tier and for the current
// design as reviewed text in both numeric locales, and the rows that follow
// the tier's kind, its construction, the selection and the last edit.

#include <fstream>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "support/design_builder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Builds a workstation over a small design, selects something in it, takes a snapshot of the tree
// and looks up inspector rows by id. One test compares the panel's whole text with a stored file
// for two locales; the others check single rows, or that a row is missing. The order matters
// throughout: the design is changed before the workstation is built from it, and selection and
// locale are set before the snapshot, because a snapshot shows the state at the moment it is
// taken.
std::string inspector_read_data(std::string_view name) {
  // Binary mode keeps the file's line endings as stored, so the comparison is byte for byte on
  // platforms that would otherwise translate them.
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Rebuilt from its two names instead of being looked up, so it selects a tier only as long as the
// starter project derives that tier's id from the same strings.
const base::TierId inspector_crown = base::TierId::from_stable_name("desktop-starter-tier", "tier-1");

// The false replaces the selection instead of adding to it, which leaves the given tier as the
// single one selected. Call this before taking the snapshot that is to show it.
void inspector_select(Workstation& work, const base::TierId& tier, NumericLocale locale) {
  work.application.set_selection(tier, application::SelectionSource::program, false);
  work.model.set_numeric_locale(locale);
}

// The inspector node of a sound frame, as text, or "" when missing.
std::string inspector_text(const Workstation& work) {
  const auto snapshot = testing::expect_sound_tree(work.model);
  if (snapshot == nullptr) return {};
  const Node* inspector = testing::find_node(snapshot->root, "inspector");
  if (inspector == nullptr) return {};
  std::string out;
  // Starting at depth 0 makes the inspector the root of the text, so the stored files don't depend
  // on how deep the panel sits in the tree.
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
    // A new workstation for each locale, so the second reading can't inherit selection or locale
    // from the first.
    Workstation work;
    inspector_select(work, inspector_crown, c.locale);
    const std::string text = inspector_text(work);
    EXPECT_EQ(text, inspector_read_data(c.golden)) << c.golden;
  }
}

// The result points into the snapshot, so the caller has to keep the snapshot alive while using
// it. Null means no node has that id, which several tests expect.
const Node* inspector_row(const TreeSnapshot& snapshot, std::string_view id) {
  return testing::find_node(snapshot.root, id);
}

bool inspector_has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// The starter design with its girdle turned into a face of the virtual blank.
domain::Design inspector_starter_with_blank_girdle() {
  domain::Design design = test_support::starter_design();
  for (domain::Tier& tier : design.tiers) {
    if (tier.side == domain::FacetSide::girdle) tier.kind = domain::TierKind::preform;
  }
  return design;
}

// Gives the first tier on the side. A missing one is recorded with ADD_FAILURE because the ASSERT
// macros can't be used in a function that returns a value; the test then goes on with a default
// id.
base::TierId inspector_tier_on(const domain::Design& design, domain::FacetSide side) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.side == side) return tier.id;
  }
  ADD_FAILURE() << "no tier on that side";
  return {};
}

TEST(InspectorTree, PlaceholderFollowsDesignsAndSelection) {
  Workstation none(testing::project_with({}));
  auto snapshot = testing::expect_sound_tree(none.model);
  ASSERT_NE(snapshot, nullptr);
  const Node* empty = inspector_row(*snapshot, "inspector.empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->name, "No design");
  EXPECT_EQ(empty->value, "Open or start a design first");
  // Without a current design there is nothing to say about one.
  EXPECT_EQ(inspector_row(*snapshot, "inspector.design.lineage"), nullptr);
  EXPECT_EQ(inspector_row(*snapshot, "viewport.tiers"), nullptr);

  Workstation starter;
  // This assignment drops the test's hold on the first tree, so the pointer found there must not
  // be used again; the row is looked up anew below.
  snapshot = testing::expect_sound_tree(starter.model);
  ASSERT_NE(snapshot, nullptr);
  empty = inspector_row(*snapshot, "inspector.empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->name, "No selection");
  EXPECT_EQ(empty->value, "Select a tier or facet");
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
  // "crowning" gets no kind although it merely contains the letters of "crown", so the label is
  // searched for the letters, not for a whole word, and "Crown mains" shows that case doesn't
  // matter. The blank girdle gets its kind in spite of its label. With both kind and count, one
  // pair of brackets holds them, parted by a semicolon.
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
    // Taken before the renaming below. The loop then finds the tier by id, so the new name can't
    // change which one is meant.
    const base::TierId chosen = inspector_tier_on(design, c.side);
    for (domain::Tier& tier : design.tiers) {
      if (tier.id != chosen) continue;
      tier.name = c.name;
      if (c.blank) tier.kind = domain::TierKind::preform;
    }
    Workstation work(testing::project_with({design}));
    // The others first, so the chosen tier ends up primary.
    std::size_t added = 1;
    // The count starts at 1 for the chosen tier, which is added last. With 3 selected, the first
    // other tier replaces the selection (added is 1), the second extends it (added is 2), and the
    // rest are skipped once added reaches 3. With 1 selected, the loop selects nothing.
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == chosen || added == c.selected) continue;
      work.application.set_selection(tier.id, application::SelectionSource::program, added > 1);
      ++added;
    }
    // With a single tier this call replaces the selection; with more it must extend it, or the
    // tiers selected in the loop would be lost from the count.
    work.application.set_selection(chosen, application::SelectionSource::program, c.selected > 1);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* row = inspector_row(*snapshot, "inspector.tier");
    ASSERT_NE(row, nullptr) << c.expected;
    EXPECT_EQ(row->value, c.expected);
  }
}

TEST(InspectorTree, BlankFaceIsReadNotEdited) {
  const domain::Design design = inspector_starter_with_blank_girdle();
  Workstation work(testing::project_with({design}));
  inspector_select(work, inspector_tier_on(design, domain::FacetSide::girdle), NumericLocale::en_us);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);

  const Node* angle = inspector_row(*snapshot, "inspector.tier.angle");
  ASSERT_NE(angle, nullptr);
  EXPECT_TRUE(inspector_has(*angle, State::read_only));
  // The whole list is compared, so an editing action offered beside focus would fail here too.
  EXPECT_EQ(angle->actions, std::vector<ActionKind>{ActionKind::focus});
  const Node* points = inspector_row(*snapshot, "inspector.tier.points");
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->name, "Blank face");
  EXPECT_EQ(points->value, "temporary, not part of the design");
  // For a blank face these two rows are left out of the tree altogether, unlike the angle, which
  // stays as a read-only row.
  EXPECT_EQ(inspector_row(*snapshot, "inspector.tier.tangent-ratio"), nullptr);
  EXPECT_EQ(inspector_row(*snapshot, "inspector.tier.instruction"), nullptr);

  // Its faces are still on the stone: the design says so, the viewport
  // never lists a blank tier.
  const Node* blank = inspector_row(*snapshot, "inspector.design.blank");
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->value, "Girdle");
  const Node* tiers = inspector_row(*snapshot, "viewport.tiers");
  ASSERT_NE(tiers, nullptr);
  EXPECT_EQ(tiers->value, "Crown mains, Pavilion mains");
}

TEST(InspectorTree, DesignOfOnlyBlankFacesHasNoBlankRow) {
  domain::Design design = test_support::starter_design();
  for (domain::Tier& tier : design.tiers) tier.kind = domain::TierKind::preform;
  Workstation work(testing::project_with({design}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(inspector_row(*snapshot, "inspector.design.blank"), nullptr);
  const Node* tiers = inspector_row(*snapshot, "viewport.tiers");
  ASSERT_NE(tiers, nullptr);
  // With a design open the tier list stays in the tree and reads "none"; without a design the node
  // itself is missing, as the placeholder test shows.
  EXPECT_EQ(tiers->value, "none");
}

// Only a tier strictly between flat and upright has a tangent ratio.
TEST(InspectorTree, TangentRatioNeedsASlopedTier) {
  struct Case {
    double degrees;
    bool offered;
  };
  // The values at 0 and 90 are the excluded ends, and 89.5 shows that a steep tier close to
  // upright still counts as sloped.
  for (const Case& c : {Case{42.0, true}, Case{0.0, false}, Case{90.0, false}, Case{89.5, true}}) {
    domain::Design design = test_support::starter_design();
    const base::TierId crown = inspector_tier_on(design, domain::FacetSide::crown);
    for (domain::Tier& tier : design.tiers) {
      if (tier.id == crown) tier.generator.mast_angle_radians = test_support::degrees(c.degrees);
    }
    Workstation work(testing::project_with({design}));
    inspector_select(work, crown, NumericLocale::en_us);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* button = inspector_row(*snapshot, "inspector.tier.tangent-ratio");
    EXPECT_EQ(button != nullptr, c.offered) << c.degrees;
    // Without a button there is no binding to check, and the lines below would dereference null.
    if (button == nullptr) continue;
    ASSERT_EQ(button->bindings.size(), 1u);
    EXPECT_EQ(button->bindings.front().command, "transform.tangentRatio");
    // The command carries the tier's id as its argument, so it names its target itself.
    EXPECT_EQ(button->bindings.front().argument, crown.to_string());
  }
}

TEST(InspectorTree, TwoDesignsNameTheCurrentOneAndACopyIsRenamedInPlace) {
  domain::Design first = test_support::starter_design();
  domain::Design second = test_support::design_of(
      "second", {test_support::orbit_tier("crown", domain::FacetSide::crown, test_support::degrees(40.0), 1.0, 96, 8),
                 test_support::orbit_tier("pavilion", domain::FacetSide::pavilion, test_support::degrees(42.0), 1.0,
                                          96, 8)});
  second.name = "Second";
  {
    Workstation work(testing::project_with({first, second}));
    // Selecting a design's id makes that design the current one, so the name row speaks of the
    // second design, not the first.
    work.application.set_selection(second.id, application::SelectionSource::program, false);
    const auto snapshot = testing::expect_sound_tree(work.model);
    ASSERT_NE(snapshot, nullptr);
    const Node* name = inspector_row(*snapshot, "inspector.design.name");
    ASSERT_NE(name, nullptr);
    // Two designs are open but the second has no lineage yet, so its name is shown as status and
    // can't be edited here.
    EXPECT_EQ(name->role, Role::status);
    EXPECT_EQ(name->value, domain::design_title(second));
  }
  domain::Lineage lineage;
  lineage.relation = domain::LineageRelation::based_on;
  lineage.source_name = domain::design_title(first);
  lineage.stages.push_back(domain::LineageStage{.kind = domain::LineageStage::Kind::forked});
  second.lineage = lineage;
  // The earlier workstation was built from a copy of the design, so the lineage set above can
  // reach the model only through a new one.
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

}  // namespace
}  // namespace orvel::shell
