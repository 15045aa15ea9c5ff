// The project tree and the tier and facet table: designs and tiers in
// cutting order, facet rows in plan order with their step, and what the
// stone says about a tier once it has been measured.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/brilliant.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

bool data_has_state(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// Lists the direct children in their order on the node, without going deeper, so a comparison
// checks the order as well as the members.
std::vector<std::string> data_child_ids(const Node& node) {
  std::vector<std::string> ids;
  for (const Node& child : node.children) ids.push_back(child.id);
  return ids;
}

// Throws for an id that is not there, which GoogleTest reports as a failure of that test, so
// callers can chain on the result without a null check. The reference points into the snapshot,
// which must be kept alive while it is used.
const Node& data_node(const TreeSnapshot& snapshot, std::string_view id) {
  const Node* node = testing::find_node(snapshot.root, id);
  if (node == nullptr) throw std::out_of_range("no node " + std::string(id));
  return *node;
}

// The tree names a tier by its id, not its key, so a key such as "crown-mains" is first turned
// into the id the test designs give it.
std::string tier_node_id(std::string_view key) {
  return "tier." + test_support::tier_id_for(key).to_string();
}

TEST(WorkstationDataPanels, OnlyTheCurrentOfSeveralDesignsIsSelectedAndDescribed) {
  Workstation work(
      testing::project_with({test_support::round_design(), test_support::brilliant_193()}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node& tree = data_node(*snapshot, "project.tree");
  ASSERT_EQ(tree.children.size(), 2u);
  const domain::Design* current = work.application.current_design();
  ASSERT_NE(current, nullptr);
  for (const Node& item : tree.children) {
    // Worked out from the current design's id, so the test does not depend on which of the two
    // designs is shown first.
    const bool is_current = item.id == "design." + current->id.to_string();
    EXPECT_EQ(data_has_state(item, State::selected), is_current) << item.id;
    EXPECT_EQ(item.description,
              is_current ? "The current design: the table, the Inspector, the viewport, Export and "
                           "Print read it."
                         : "")
        << item.id;
    EXPECT_TRUE(data_has_state(item, State::expanded));
  }
}

// A chosen tier is marked in the tree and so are its facets' rows in the
// table, and nothing else: the table's tint and the screen audit read them.
TEST(WorkstationDataPanels, TheChosenTierAndItsFacetRowsAreSelected) {
  Workstation work(testing::project_with({test_support::brilliant_193()}));
  const domain::Design* design = work.application.current_design();
  ASSERT_NE(design, nullptr);
  ASSERT_GE(design->tiers.size(), 2u);
  // The second tier rather than the first, so a mark that merely fell on the first tier would not
  // pass. The size check above makes the access valid.
  const std::string chosen = "tier." + design->tiers[1].id.to_string();
  ASSERT_TRUE(work.model.dispatch_action(ActionRequest{0, chosen, ActionKind::select, ""}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  std::size_t selected_tiers = 0;
  // The project holds one design, so the tree's first child is that design and its children are
  // the tiers.
  for (const Node& tier : data_node(*snapshot, "project.tree").children.front().children) {
    if (!data_has_state(tier, State::selected)) continue;
    ++selected_tiers;
    EXPECT_EQ(tier.id, chosen);
  }
  EXPECT_EQ(selected_tiers, 1u);
  std::size_t selected_rows = 0;
  for (const Node& row : data_node(*snapshot, "facet.table").children) {
    // The table's children also include the column headers, which belong to no tier.
    if (row.role != Role::row) continue;
    // A row points to its tier by a controlled_by relation. The expected state is derived from
    // that, so a row of another tier that is marked fails just as a row of this tier that is not.
    const bool of_chosen = std::any_of(row.relations.begin(), row.relations.end(), [&](const Relation& relation) {
      return relation.kind == RelationKind::controlled_by && relation.target == chosen;
    });
    EXPECT_EQ(data_has_state(row, State::selected), of_chosen) << row.id;
    selected_rows += of_chosen ? 1 : 0;
  }
  // Needed because the comparison in the loop would also pass if no row pointed to the chosen tier
  // and none were marked.
  EXPECT_GT(selected_rows, 0u);
}

// A click on a facet row runs the row's own click binding: the table
// selects the facet as the table, where an act on the row selects it as
// assistive technology.
TEST(WorkstationDataPanels, AFacetRowsClickSelectsItsFacetAsTheTable) {
  Workstation work(testing::project_with({test_support::brilliant_193()}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  std::size_t rows = 0;
  for (const Node& row : data_node(*snapshot, "facet.table").children) {
    if (row.role != Role::row) continue;
    ++rows;
    // The facet's own name is what the row's id holds besides its prefix. The click's argument is
    // that name after "table:", which tells the selection where it came from.
    const std::optional<std::string_view> facet = ids::parse_facet_row(row.id);
    ASSERT_TRUE(facet.has_value()) << row.id;
    const Binding* click = detail::route_binding(row, BindingRoute::row_click);
    ASSERT_NE(click, nullptr) << row.id;
    EXPECT_EQ(click->command, "selection.facet") << row.id;
    EXPECT_EQ(click->argument, "table:" + std::string(*facet)) << row.id;
  }
  // Also ensures that the search below finds a row, so the pointer is not null when it is used.
  ASSERT_GT(rows, 0u);
  const Node* first = nullptr;
  for (const Node& row : data_node(*snapshot, "facet.table").children) {
    if (row.role == Role::row && first == nullptr) first = &row;
  }
  const Binding* click = detail::route_binding(*first, BindingRoute::row_click);
  // Sends the command exactly as the row carries it and expects the table as the source. The
  // action on the same row afterwards must replace that source with accessibility.
  ASSERT_TRUE(work.model.dispatch(click->command, click->argument));
  EXPECT_EQ(work.application.selection().source, application::SelectionSource::table);
  ASSERT_TRUE(work.model.dispatch_action(ActionRequest{0, first->id, ActionKind::select, ""}));
  EXPECT_EQ(work.application.selection().source, application::SelectionSource::accessibility);
}

TEST(WorkstationDataPanels, TiersOffTheStoneAreNamedSoOnceMeasured) {
  // One design with three outcomes: "lost" is a tier with no facet left, "blank" is a temporary
  // face that is gone, and "crown-mains" is still on the stone and gets no added remark.
  Workstation work(testing::project_with({testing::design_with_losses()}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(data_node(*snapshot, tier_node_id("lost")).value,
            "crown tier, cut away (no facets on the stone)");
  EXPECT_EQ(data_node(*snapshot, tier_node_id("blank")).value,
            "blank face: temporary, not part of the design, gone from the stone");
  EXPECT_EQ(data_node(*snapshot, tier_node_id("crown-mains")).value, "crown tier");
  // A tier's first relation leads to the design it belongs to.
  EXPECT_EQ(data_node(*snapshot, tier_node_id("crown-mains")).relations.front().target,
            "design." + work.application.current_design()->id.to_string());
}

TEST(WorkstationDataPanels, AHeldConstructionIsNamedInTheTreeAndEveryRow) {
  domain::Design design = test_support::round_design();
  domain::Construction held;
  held.held = true;
  // The tier is changed inside the local design, so this has to happen before the design is handed
  // to the Work.
  test_support::tier_by_key(design, "crown-mains").generator.construction = held;
  Workstation work(testing::project_with({design}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(data_node(*snapshot, tier_node_id("crown-mains")).value,
            "crown tier, held (its meet is off the stone)");
  std::size_t held_rows = 0;
  for (const Node& row : data_node(*snapshot, "facet.table").children) {
    if (row.role != Role::row) continue;
    // A row's id holds the tier's key between slashes, so the rows of the held tier can be told
    // from the rest without looking at their text.
    const bool crown = row.id.find("/crown-mains/") != std::string::npos;
    EXPECT_EQ(row.value.ends_with("; held (its meet is off the stone)"), crown)
        << row.id << " " << row.value;
    held_rows += crown ? 1 : 0;
  }
  // The crown mains have 16 facets, and each has to carry the remark. The count also rules out a
  // loop that matched nothing.
  EXPECT_EQ(held_rows, 16u);
}

TEST(WorkstationDataPanels, RowsOfACutAwayTierAndOfTheBlankSayWhatBecameOfThem) {
  Workstation work(testing::project_with({testing::design_with_losses()}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node& table = data_node(*snapshot, "facet.table");
  // A tier that leaves nothing on the stone has no step of the plan either.
  const Node& lost = data_node(*snapshot, "facet.losses/lost/lost-generator/index-012");
  EXPECT_EQ(lost.name, "lost · 12 (cut away)");
  EXPECT_EQ(lost.value, "30.00 degrees, index 12; cut away (no facets on the stone)");
  // The cells are step, angle and index. The tier has no cell of its own here: the row's name
  // carries it. A cut-away facet shows "-" as its step.
  ASSERT_EQ(lost.children.size(), 3u);
  EXPECT_EQ(lost.children[0].value, "-");
  EXPECT_EQ(lost.children[1].value, "30.00");
  EXPECT_EQ(lost.children[2].value, "12");

  // The blank's face is summed up, not listed, yet still counted.
  EXPECT_EQ(testing::find_node(table, "facet.losses/blank/blank-generator/index-024"), nullptr);
  // The summary of the blank's faces comes after the listed rows, so it is the table's last child.
  const Node& summary = table.children.back();
  EXPECT_EQ(summary.id, "facet.table.blank-cut.losses");
  EXPECT_EQ(summary.name, "1 face of the virtual blank");
  EXPECT_EQ(summary.value, "cut away");
  // Takes off the four column headers and the one summary row to leave the facet rows.
  const std::size_t listed = table.children.size() - 4 - 1;
  EXPECT_EQ(listed, 50u);
  // Child 4 is the first facet row, after headers 0 to 3. Its total is 51: the 50 listed rows and
  // the blank's one face.
  EXPECT_TRUE(table.children[4].description.ends_with(" of 51")) << table.children[4].description;
}

TEST(WorkstationDataPanels, RowsFollowThePlanAndFacetsNoStepCutsComeLast) {
  domain::Design design = test_support::round_design();
  // The table leaves the cutting sequence, so no step cuts it.
  design.cutting_sequence.entries.pop_back();
  Workstation work(testing::project_with({design}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node& table = data_node(*snapshot, "facet.table");
  std::vector<std::string> steps;
  for (const Node& row : table.children) {
    if (row.role == Role::row) steps.push_back(row.children[0].value);
  }
  ASSERT_EQ(steps.size(), 49u);
  // The steps are compared as text, which matches their order as numbers while they have one
  // digit: "10" would sort before "9". The last row is left out because its step is empty and
  // would sort first.
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end() - 1)) << ::testing::PrintToString(steps);
  const Node& unplanned = table.children.back();
  EXPECT_EQ(unplanned.id, "facet.round/table/table-generator/index-096");
  EXPECT_EQ(unplanned.value, "0.00 degrees, index 96");
  // Empty, unlike the "-" of a facet that was cut away: this one is on the stone, but no step cuts
  // it. Its value names no cutting step either.
  EXPECT_EQ(unplanned.children[0].value, "");
  EXPECT_EQ(unplanned.description, "Row 49 of 49");
}

TEST(WorkstationDataPanels, RowsWriteNumbersInTheNumericLocale) {
  Workstation work(testing::project_with({test_support::brilliant_193()}));
  // Set before the snapshot is taken, so that the rows are written with it.
  work.model.set_numeric_locale(NumericLocale::de_de);
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node& girdle = data_node(
      *snapshot,
      "facet.brilliant-193/brilliant-193-girdle/brilliant-193-girdle-generator/index-001");
  // The locale changes the decimal separator and leaves the words in English. The id still ends in
  // index-001 although the index shown is 1,5, so the row's identity does not depend on how its
  // number is written.
  EXPECT_EQ(girdle.value, "90,00 degrees, index 1,5 (between notches), cutting step 4");
  EXPECT_EQ(girdle.children[1].value, "90,00");
  EXPECT_EQ(girdle.children[2].value, "1,5 (between notches)");
}

TEST(WorkstationDataPanels, TheReplayStepMarksItsRows) {
  Workstation work(testing::project_with({test_support::round_design()}));
  // Puts Replay at step 1. The rows that show "1" as their step must then be marked, both by a
  // state and in their text, and no others.
  ASSERT_TRUE(work.application.replay_step({1}).has_value());
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  std::size_t marked = 0;
  for (const Node& row : data_node(*snapshot, "facet.table").children) {
    if (row.role != Role::row) continue;
    const bool first = row.children[0].value == "1";
    EXPECT_EQ(data_has_state(row, State::replay_step), first) << row.id;
    EXPECT_EQ(row.value.ends_with("; Replay's latest step"), first) << row.value;
    marked += first ? 1 : 0;
  }
  // Step 1 of this design cuts 16 facets.
  EXPECT_EQ(marked, 16u);
}

TEST(WorkstationDataPanels, WithoutADesignTheTreeSaysHowToStartOne) {
  Workstation work(testing::project_with({test_support::round_design()}));
  // Deleting the one design leaves something to undo, so the text ends with a clause about Undo.
  // The project below starts empty and must not offer it.
  ASSERT_TRUE(work.application.remove_design({work.application.current_design()->id}).has_value());
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  const Node& tree = data_node(*snapshot, "project.tree");
  EXPECT_EQ(data_child_ids(tree), (std::vector<std::string>{"project.tree.empty"}));
  EXPECT_EQ(
      tree.children[0].value,
      "No design. Design › New design... starts one; File › Open... opens a project; File › Import design... "
      "opens a design file; Undo brings back the one deleted.");
  const Node& table = data_node(*snapshot, "facet.table");
  // The four headers stay when there are no rows, so the table keeps its columns.
  EXPECT_EQ(data_child_ids(table),
            (std::vector<std::string>{"facet.table.header.cut", "facet.table.header.tier",
                                      "facet.table.header.angle", "facet.table.header.index"}));
  EXPECT_EQ(table.children[3].name, "Index");

  Workstation empty(testing::project_with({}));
  const auto fresh = testing::expect_sound_tree(empty.model);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(
      data_node(*fresh, "project.tree.empty").value,
      "No design. Design › New design... starts one; File › Open... opens a project; File › Import design... "
      "opens a design file.");
}

// Reads the reviewed text byte for byte; binary mode keeps line endings from being translated. The
// folder comes from a macro that has to be defined when this is compiled. A file that cannot be
// opened gives an empty text, so the comparison fails instead of the test crashing.
std::string data_golden(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name),
                     std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The full-size stone's table, every facet on the stone: one row per facet
// in the plan's order, each with its step, angle and index.
TEST(WorkstationDataPanels, TheBrilliantsTableReadsAsReviewed) {
  Workstation work(testing::project_with({test_support::brilliant_193()}));
  const auto snapshot = testing::expect_sound_tree(work.model);
  ASSERT_NE(snapshot, nullptr);
  // The table is copied into a snapshot of its own, so the text holds this part alone and does not
  // change with the rest of the window.
  TreeSnapshot table;
  table.root = data_node(*snapshot, "facet.table");
  EXPECT_EQ(normalize(table), data_golden("brilliant_facet_table.txt"));
}

// Calls the row builder directly, with steps made by hand and no Work, so the mark and the recut
// are tried one at a time.
TEST(WorkstationDataPanels, CuttingStepRowsCarryTheMarkAndTheRecuts) {
  plan::CutPlan plan;
  plan::CutStep plain;
  // A step with neither a mark nor a recut adds no rows.
  EXPECT_TRUE(cutting_step_rows(plan, plain, NumericLocale::en_us).empty());
  plan::CutStep marked;
  marked.mark = "written before the crown was reangled";
  const std::vector<Node> rows = cutting_step_rows(plan, marked, NumericLocale::en_us);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "inspector.tier.mark");
  EXPECT_EQ(rows[0].name, "Korvand's mark");
  EXPECT_EQ(rows[0].value, marked.mark);
  // The row carries a code beside its words, which identifies the notice without depending on the
  // text.
  ASSERT_TRUE(rows[0].code.has_value());
  EXPECT_EQ(rows[0].code->text(), "notice.instruction_predates");

  // A recut's depths are written with the locale's decimal separator.
  plan::CutStep recut;
  // The depth 1.125 has to read 1.125 in en-US and 1,125 in de-DE.
  recut.kind = plan::Recut{test_support::tier_id_for("crown-mains"), "Crown mains", 1.25, 1.125};
  recut.facets = {{{3, 0.0, 96}, ""}, {{9, 0.0, 96}, ""}};
  // The first pair is spelled out so that the list's element type can be deduced; the second is
  // then converted to it.
  for (const auto& [locale, separator] :
       {std::pair{NumericLocale::en_us, '.'}, {NumericLocale::de_de, ','}}) {
    const std::vector<Node> lines = cutting_step_rows(plan, recut, locale);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].id, "inspector.tier.recuts");
    EXPECT_EQ(lines[0].name, "Recuts");
    EXPECT_EQ(lines[0].value, plan::recut_words(plan, recut, separator));
    // Checked apart from the comparison above, which would still pass if the row and recut_words
    // both ignored the separator.
    EXPECT_NE(lines[0].value.find(std::string("1") + separator + "125"), std::string::npos)
        << lines[0].value;
  }
}

}  // namespace
}  // namespace orvel::shell
