// Node identity and the small fixed answers beside it: known node ids,
// picking roles, path text, severity names, availability sentences and the
// rows that scroll together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/semantics.hpp"
#include "support/brilliant.hpp"
#include "support/mutation.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

// The parentheses matter: with braces this would be a string of two characters, the one with code
// 32 and an 'a', and the ids built from it would be too short.
const std::string identity_hex(32, 'a');

// Returns the lines of the data file in order and unaltered. Nothing is trimmed or skipped, so a
// blank line or a stray space becomes part of the list and fails the test that reads it.
std::vector<std::string> identity_fixed_ids() {
  // The macro must expand to text naming the data directory without needing a final slash, as one
  // is added here. If the file cannot be opened, the check below records a failure but the
  // function goes on and returns an empty list.
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/fixed_node_ids.txt");
  EXPECT_TRUE(file);
  std::vector<std::string> ids;
  // A newline at the very end of the file does not add an empty id, because getline then finds
  // nothing more to read.
  for (std::string line; std::getline(file, line);) {
    ids.push_back(line);
  }
  return ids;
}

TEST(NodeIdentity, EveryFixedIdIsKnown) {
  const std::vector<std::string> ids = identity_fixed_ids();
  // The exact count catches a line lost from the data file, and an empty list, over which the loop
  // below would pass without checking anything. Adding or removing a fixed id means changing this
  // number too.
  EXPECT_EQ(ids.size(), 248u);
  // A set drops repeats, so equal sizes mean that no id is listed twice; otherwise a duplicate
  // could hide a missing id from the count above.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  for (const std::string& id : ids) {
    EXPECT_TRUE(detail::known_node_id(id)) << id;
  }
}

// Walks the workspace tables themselves, so a menu or item added there is checked without editing
// this test.
TEST(NodeIdentity, EveryMenuAndMenuItemIsKnown) {
  for (const WorkspaceSpec& spec : workspaces()) {
    for (const MenuSpec& menu : spec.menus) {
      EXPECT_TRUE(detail::known_node_id(menu.id)) << menu.id;
      for (const MenuItemSpec& item : menu.items) {
        // An item's id comes from menu_item_node_id, while a menu carries its own in a field, so
        // the item check also covers the ids which that function makes.
        EXPECT_TRUE(detail::known_node_id(menu_item_node_id(item))) << menu_item_node_id(item);
      }
    }
  }
}

TEST(NodeIdentity, KnownIds) {
  // 32 characters with a capital only at the end, so a refusal can come only from the letter's
  // case and not from the length.
  const std::string upper_hex = std::string(31, 'a') + "A";
  // The ids are held as std::string because many are joined at run time; a string_view would be
  // left pointing at a destroyed temporary. Most groups set a known id beside one that differs in
  // a single respect. One pair is easy to misread: "facet.table.blank-cut.a.b" is refused, yet
  // "facet.table.blank-cut.a/b/c/d" is known, since split at the slashes it has the four parts
  // "table.blank-cut.a", "b", "c" and "d" that a facet id needs.
  const std::pair<std::string, bool> cases[] = {
      // Menu items that no pattern covers.
      {"menu.design.new-tier.pavilion", true},
      {"command.view.stone.three-quarter", true},
      {"command.tier.move.earlier.keep", true},
      {"menu.file.export", true},
      // One id per pattern, and its near misses.
      {"viewport.lost-meet.12", true},
      {"viewport.lost-meet.", false},
      {"viewport.render.head-shadow.4", true},
      {"viewport.render.lighting.1", true},
      {"viewport.render.exposure.1", false},
      {"viewport.render.head-shadow.", false},
      {"viewport.render.material.option.cubic_zirconia", true},
      {"viewport.render.material.option.designed", true},
      {"viewport.render.material.option.Quartz", false},
      {"live-facet.candidate.edge", true},
      {"live-facet.candidate.edges", false},
      {"transform.center-x.abc", true},
      {"transform.center-w.abc", false},
      {"transform.keep.outline", true},
      {"transform.crown.reference." + identity_hex, true},
      {"transform.girdle.reference." + identity_hex, false},
      {"transform.step.0.25", true},
      {"transform.rounding.3", true},
      {"inspector.design.ri.material.cubic_zirconia-2", true},
      {"inspector.design.ri.material.Quartz", false},
      {"transform.split." + identity_hex, true},
      {"transform.change.0", true},
      {"transform.ranking.3", true},
      {"transform.ranking.3.use", true},
      {"transform.ranking.3.used", false},
      {"transform.ranking.03", true},
      {"transform.ranking.0.use", true},
      {"transform.keep.Outline", false},
      {"transform.keep.", false},
      {"transform.step.0,5", false},
      {"transform.crown.reference." + upper_hex, false},
      {"transform.pavilion.reference." + identity_hex.substr(1), false},
      {"transform.split." + upper_hex, false},
      {"transform.warning.x", false},
      {"transform.margin.0", true},
      {"command.project.open", true},
      {"command.project.open2", false},
      {"strip.command.project.save", true},
      {"design." + identity_hex, true},
      {"tier." + identity_hex, true},
      {"tier." + upper_hex, false},
      {"tier." + identity_hex.substr(1), false},
      {"tier." + identity_hex + "0", false},
      {"facet.a/b/c/d", true},
      {"facet.a/b/c", false},
      {"facet.a/b/c/d/e", false},
      {"facet.a b/c/d/e", false},
      {"facet.table.blank-cut.Girdle_1", true},
      {"inspector.tier.point.4", true},
      {"live-facet.offer.64", true},
      {"live-facet.note.no_meet", true},
      {"live-facet.side.Crown", true},
      {"live-facet.side.crown", false},
      {"live-facet.edge-ratio.preset.1-2", true},
      {"live-facet.edge-ratio.preset.10-2", false},
      {"modal.close.extra", true},
      // A row of a list is any run of digits, 0 and leading zeros included;
      // the render choices, which no pattern covers, count from 1.
      {"viewport.lost-meet.0", true},
      {"viewport.lost-meet.07", true},
      {"viewport.lost-meet.1x", false},
      {"viewport.render.lighting.0", false},
      {"viewport.render.lighting.01", false},
      {"viewport.render.lighting.one", false},
      {"viewport.render.rock.1", false},
      {"viewport.render.lighting", true},
      {"live-facet.offer.0", true},
      {"live-facet.offer.", false},
      {"live-facet.lock.007", true},
      // Keys of the form the workstation writes.
      {"viewport.render.material.option.", false},
      {"viewport.render.material.option.a b", false},
      {"viewport.render.material.options.quartz", false},
      {"viewport.render.lighting.option.quartz", false},
      {"inspector.design.ri.material.", false},
      {"inspector.design.ri.materials.quartz", false},
      {"facet.table.blank-cut.", false},
      {"facet.table.blank-cut.a.b", false},
      {"facet.table.blank-cut.a b", false},
      {"live-facet.note.", false},
      {"live-facet.note.No_meet", false},
      {"live-facet.note.no-meet", false},
      {"live-facet.side.", false},
      {"live-facet.side.Crowns", false},
      {"live-facet.edge-ratio.preset.1-", false},
      {"live-facet.edge-ratio.preset.1_2", false},
      {"live-facet.edge-ratio.preset.", false},
      // Commands of two words of letters.
      {"command.project", false},
      {"command.project.", false},
      {"command..open", false},
      {"command.project.open.now", false},
      {"strip.command.edit.undo", true},
      {"strip.command.edit", false},
      {"strip.command.edit.undo2", false},
      {"strip.command.", false},
      {"strip.command.strip", false},
      // A design's id as it writes itself.
      {"design." + upper_hex, false},
      {"design." + identity_hex.substr(1), false},
      {"design." + identity_hex.substr(0, 8) + "-" + identity_hex.substr(8), false},
      {"design.", false},
      {"tier." + identity_hex.substr(0, 8) + "-" + identity_hex.substr(8), false},
      // A facet's four parts.
      {"facet.a/b//d", false},
      {"facet./b/c/d", false},
      {"facet.a/b/c/", false},
      {"facet.a/b/c/d\t", false},
      {"facet.table.blank-cut.a/b/c/d", true},
      // A diagnostic's position: any run of digits.
      {"diagnostic.a.01", true},
      {"diagnostic.a.", false},
      {"diagnostic..1", false},
      {"diagnostic.a b.1", false},
      {"diagnostic.a.18446744073709551616", true},
      // The standard views by name.
      {"viewport.view.three-quarter", true},
      {"viewport.view.top", false},
      {"viewport.view.", false},
      // Diagnostic codes may hold digits.
      {"diagnostic.project_migrated_v1_0_to_v1_1.1", true},
      {"diagnostic.renderer.fallback_active.0", true},
      {"diagnostic.renderer.fallback_active", false},
      {"diagnostic.Renderer.1", false},
      // The diagnostics panel's presenter rows.
      {"diagnostics.presenter", true},
      {"diagnostics.no-gpu", true},
      // Whole ids only.
      {"", false},
      {"menu.file ", false},
      {" tier." + identity_hex, false},
      {"xtier." + identity_hex, false},
      {"application.x", false},
      {"Application", false},
  };
  for (const auto& [id, expected] : cases) {
    // Comparing with the expected answer lets known and unknown ids share one table, and the
    // printed id finds the row that failed. For the empty id the message ends in nothing.
    EXPECT_EQ(detail::known_node_id(id), expected) << id;
  }
}

// Every fixed id the tree's builder, router and drawer share by name.
TEST(NodeIdentity, EveryNamedIdIsKnown) {
  // A hand-kept list: a constant added to ids is not covered until it is written here as well.
  const std::string_view named[] = {
      ids::application, ids::window_project, ids::window_presentation, ids::window_presentation_caption,
      ids::command_strip, ids::project_tree, ids::project_tree_empty, ids::facet_table,
      ids::facet_table_header_angle, ids::facet_table_header_index, ids::facet_table_header_cut,
      ids::facet_table_header_tier, ids::facet_table_caption, ids::viewport, ids::viewport_banner,
      ids::viewport_labels_none, ids::viewport_mode, ids::viewport_preview, ids::viewport_tiers,
      ids::viewport_selection, ids::viewport_replay, ids::viewport_render, ids::viewport_render_lighting,
      ids::viewport_render_head_shadow, ids::viewport_render_exposure, ids::viewport_render_material,
      ids::viewport_render_refractive_index, ids::viewport_render_dispersion, ids::viewport_render_body_color,
      ids::viewport_render_size, ids::live_facet_blank_back, ids::live_facet_followers_kept, ids::live_facet_indexes,
      ids::live_facet_depth_before, ids::live_facet_references_cut, ids::live_facet_girdle, ids::live_facet_gloss_meet,
      ids::diagnostics, ids::diagnostics_renderer, ids::diagnostics_details, ids::diagnostics_adapter,
      ids::diagnostics_presenter, ids::diagnostics_no_gpu, ids::job, ids::job_progress, ids::work_status,
      ids::work_envelope, ids::work_machine_pin, ids::work_machine_link, ids::work_replay, ids::work_replay_notice,
      ids::work_export, ids::work_instruction_package, ids::work_instruction_sequence,
      ids::work_instruction_exact_angle, ids::work_instruction_set_angle, ids::work_instructions_left_out,
      ids::work_bench_session_cheater, ids::work_bench_session_grit, ids::work_bench_half_on_dop,
      ids::modal_new_design_unsaved};
  std::set<std::string_view> distinct;
  for (const std::string_view id : named) {
    EXPECT_TRUE(detail::known_node_id(id)) << id;
    // insert reports false when the text is already in the set, so two constants that carry the
    // same id fail here. The set compares the text of the views, not their addresses.
    EXPECT_TRUE(distinct.insert(id).second) << id;
  }
  // The standard views have no constant each; their ids are built from the names in this list, so
  // a new name is checked as soon as it is added there.
  for (const std::string_view view : ids::viewport_view_names) {
    EXPECT_TRUE(detail::known_node_id(ids::viewport_view(view))) << view;
  }
}

// Adds the node's own id first and then those of its children, depth first and in order. Repeated
// ids are kept, and the calls share one output vector, so the caller should pass an empty one if
// it wants this tree alone.
void gather_ids(const Node& node, std::vector<std::string>& into) {
  into.push_back(node.id);
  for (const Node& child : node.children) gather_ids(child, into);
}

// The ids of a built tree with the render settings' choices and the
// diagnostics details shown.
std::vector<std::string> built_ids(testing::Workstation& work) {
  // Both changes to the model must come before the tree is taken below, or the ids of the render
  // choices and the diagnostics details would not be in it. The caller's workstation stays changed
  // afterwards.
  work.model.set_viewport_state(testing::reported_viewport(true, true));
  EXPECT_TRUE(work.model.dispatch("diagnostics.details", ""));
  const auto snapshot = testing::expect_sound_tree(work.model);
  std::vector<std::string> all;
  // With no snapshot the result is an empty list instead of a crash. The caller still fails,
  // because it looks for particular ids in the list.
  if (snapshot != nullptr) gather_ids(snapshot->root, all);
  return all;
}

// Every id the builder makes on the starter and on the 193-facet brilliant
// is known, and the walk meets the named ids and ids of each kind read back
// by a parser, so the check covers them.
TEST(NodeIdentity, EveryIdOfABuiltTreeIsKnown) {
  testing::Workstation starter;
  testing::Workstation brilliant(testing::project_with({test_support::brilliant_193()}));
  // Pointers let the loop reach the two workstations themselves; a braced list of the objects
  // would hold copies, and built_ids needs to change the model it is given.
  for (testing::Workstation* work : {&starter, &brilliant}) {
    const std::vector<std::string> all = built_ids(*work);
    // The vector serves the walk over the ids and the set serves the lookups further down.
    const std::set<std::string, std::less<>> seen(all.begin(), all.end());
    for (const std::string& id : all) EXPECT_TRUE(detail::known_node_id(id)) << id;
    // Checking only that the built ids are known would pass on a tree that had lost whole
    // branches. These ids must therefore be present in both trees, with samples of the made ones:
    // a strip command, a numbered render choice and a material option.
    std::vector<std::string> expected = {
        std::string(ids::application), std::string(ids::window_project), std::string(ids::command_strip),
        std::string(ids::project_tree), std::string(ids::facet_table), std::string(ids::facet_table_header_angle),
        std::string(ids::facet_table_header_index), std::string(ids::facet_table_header_cut),
        std::string(ids::facet_table_header_tier), std::string(ids::viewport), std::string(ids::viewport_mode),
        std::string(ids::viewport_render), std::string(ids::viewport_render_lighting),
        std::string(ids::viewport_render_head_shadow), std::string(ids::viewport_render_exposure),
        std::string(ids::viewport_render_material), std::string(ids::viewport_render_refractive_index),
        std::string(ids::viewport_render_dispersion), std::string(ids::viewport_render_body_color),
        std::string(ids::viewport_render_size), std::string(ids::diagnostics), std::string(ids::diagnostics_renderer),
        std::string(ids::diagnostics_details), std::string(ids::diagnostics_presenter), std::string(ids::work_status),
        std::string(ids::work_replay), ids::strip_command("project.open"), ids::strip_command("edit.redo"),
        ids::viewport_render_choice(ids::viewport_render_lighting, 2),
        ids::viewport_render_choice(ids::viewport_render_head_shadow, 4), ids::viewport_material_option("designed"),
        ids::viewport_material_option("quartz")};
    // One id for each standard view is added from the shared name list, so the expected set
    // follows that list.
    for (const std::string_view view : ids::viewport_view_names) expected.push_back(ids::viewport_view(view));
    for (const std::string& id : expected) EXPECT_TRUE(seen.contains(id)) << id;
    // Tells whether at least one built id satisfies the given reader. It is used for rows whose
    // ids depend on the project's contents and so cannot be written out in the list above.
    const auto any = [&](auto read) { return std::any_of(all.begin(), all.end(), read); };
    EXPECT_TRUE(any([](std::string_view id) { return ids::parse_design_row(id).has_value(); }));
    EXPECT_TRUE(any([](std::string_view id) { return ids::parse_tier_row(id).has_value(); }));
    // An id that belongs to the facet table does not count even if it parses as a facet row, so
    // the match has to come from a facet row outside the table. The table's own id is excluded by
    // a separate comparison beside the check for ids within it.
    EXPECT_TRUE(any([](std::string_view id) {
      return ids::parse_facet_row(id).has_value() && !ids::within(id, ids::facet_table) && id != ids::facet_table;
    }));
  }
}

TEST(NodeIdentity, HugeIdsAreUnknownWithoutExhaustingTheStack) {
  // 1 << 20 is 1,048,576 characters. The facet id built from it has 1,048,588 and is refused
  // though its shape is right, while the one at the end of this test has 2,012 and is accepted.
  // Any length limit on facet ids must therefore fall between those two sizes.
  const std::string part(1 << 20, 'a');
  // One id for each of three shapes with a part of open length: a facet part, a diagnostic code
  // and a run of step digits. Each would be well formed if it were short, so the length alone
  // decides.
  for (const std::string& id : {"facet." + part + "/b/c/d", "diagnostic." + part + ".1",
                                "transform.step." + std::string(1 << 20, '1')}) {
    // No id is added to the message here, unlike in the other tests, because it would print a
    // megabyte of text.
    EXPECT_FALSE(detail::known_node_id(id));
  }
  // Long ids that a stable key could make are still recognised.
  EXPECT_TRUE(detail::known_node_id("facet." + std::string(2000, 'a') + "/b/c/d"));
}

TEST(NodeIdentity, DamagedIdsAreAnsweredWithoutHarm) {
  // Ids come from UI scripts; damaged ones must give an answer, never a crash.
  const std::vector<std::string> fixtures = {"facet.a/b/c/d",
                                             "tier." + identity_hex,
                                             "diagnostic.project_migrated_v1_0_to_v1_1.1",
                                             "command.project.open",
                                             "transform.ranking.3.use",
                                             "live-facet.edge-ratio.preset.1-2"};
  // The answer is thrown away on purpose, because a damaged id may still be a known one: changing
  // the 3 in "transform.ranking.3.use" to a 4 leaves a valid row. What is tested is that each call
  // returns.
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x1d5eed, test_support::mutation_runs(2000),
      [](std::string_view id) { static_cast<void>(detail::known_node_id(id)); });
  // Without this the test would pass even if no damaged id had been tried.
  EXPECT_GT(seen, 0u);
}

// The table fixes which command gets 0, 1 or 2, and 2 is also the answer for text that matches
// nothing, the empty string included.
TEST(NodeIdentity, PickingRoles) {
  // Near misses show how exact the match is. "view" and "viewport" alone get 2 though
  // "view.presentation" and "viewport.mode" get 0, and one added letter turns "liveFacet.pickRay"
  // from 0 to 2 and "liveFacet.setIndex" from 1 to 2. The "liveFacet." prefix does not settle the
  // answer either, as "liveFacet.commit" gets 2.
  const std::pair<std::string_view, int> cases[] = {
      {"liveFacet.pick", 0},
      {"liveFacet.nextMeet", 0},
      {"liveFacet.nextEdge", 0},
      {"liveFacet.lockMeet", 0},
      {"liveFacet.setEdgeRatio", 0},
      {"liveFacet.pickRay", 0},
      {"liveFacet.escape", 0},
      {"liveFacet.lockEdge", 0},
      {"liveFacet.showAllMeets", 0},
      {"viewport.mode", 0},
      {"view.presentation", 0},
      {"panel.toggleDiagnostics", 0},
      {"focus.next", 0},
      {"layout.scale", 0},
      {"render.exposure", 0},
      {"liveFacet.setIndex", 1},
      {"liveFacet.stepIndex", 1},
      {"liveFacet.setIndexes", 1},
      {"view", 2},
      {"viewport", 2},
      {"tier.setAngle", 2},
      {"liveFacet.commit", 2},
      {"liveFacet.pickRays", 2},
      {"liveFacet.setIndexX", 2},
      {"", 2},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(detail::picking_role(command), expected) << command;
  }
}

TEST(NodeIdentity, PathTextIsTheNativeTextUnchanged) {
  // Each text would change under some common tidying: "x/../y/./z" would shorten to "y/z", and
  // "//double//" would lose slashes. The two escaped bytes are one UTF-8 letter and must come back
  // as the same bytes. A hex escape runs on over any hex digits after it, so the text that follows
  // the second one must not begin with such a digit.
  for (const char* text :
       {"/tmp/a b/d\xC3\xBC.orvel", "x/../y/./z", "relative.json", "//double//", ""}) {
    EXPECT_EQ(detail::path_text(std::filesystem::path(text)), text);
  }
}

TEST(NodeIdentity, SeverityNames) {
  // Plain integers are used so that values such as -1 can be tried too. 3 and -1 both read as
  // "error", so an unexpected severity is never shown as something milder.
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "note"}, {1, "warning"}, {2, "error"}, {3, "error"}, {-1, "error"}};
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(detail::severity_name(static_cast<base::Severity>(value)), expected) << value;
  }
}

TEST(NodeIdentity, EnablementReasons) {
  // This sentence is shared by 1, 9 to 12 and 17, and it is also the answer for 1000, so a value
  // without a sentence of its own still gets readable text.
  const std::string_view machine = "Not available with the current machine.";
  // The reasons are tied to the numeric values of the enumerators, so reordering them or inserting
  // one in the middle fails here even if each name still has its right sentence.
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0, "Start the bench first."},
      {1, machine},
      {2, "Open or start a design first."},
      {3, "Open or start a design first."},
      {4, "Bind a machine first."},
      {5, "Start a machine preparation first."},
      {6, "Nothing to undo in the machine preparation."},
      {7, "Nothing to redo in the machine preparation."},
      {8, "Save a machine first."},
      {9, machine},
      {10, machine},
      {11, machine},
      {12, machine},
      {13, "Nothing to undo."},
      {14, "Nothing to redo."},
      {15, "No job is running."},
      {16, "There is no rebuilt geometry to accept."},
      {17, machine},
      {1000, machine},
  };
  for (const auto& [value, expected] : cases) {
    // The message prints the number, since several values share a sentence and the text alone
    // would not show which row failed.
    EXPECT_EQ(detail::enablement_reason(static_cast<application::CommandEnablement>(value)),
              expected)
        << value;
  }
}

TEST(NodeIdentity, RowsGovernedTogether) {
  // Vectors are equal only when their elements match in order, so these lists fix the order of the
  // rows as well as which rows they are.
  const std::vector<std::string> targets = {"live-facet.targets", "live-facet.meet.1",
                                            "live-facet.meet.2", "live-facet.meet.3",
                                            "live-facet.targets.all"};
  // The rows alternate, lock and then unlock for each number from 1 to 3, instead of listing the
  // locks first.
  const std::vector<std::string> locks = {"live-facet.lock.1", "live-facet.unlock.1",
                                          "live-facet.lock.2", "live-facet.unlock.2",
                                          "live-facet.lock.3", "live-facet.unlock.3"};
  // Asking about one of these fields gives back the whole list, the field itself included, as the
  // "inspector.design.size.width" case below shows.
  const std::vector<std::string> sizes = {
      "inspector.design.size.none",       "inspector.design.size.line.claim",
      "inspector.design.size.length",     "inspector.design.size.width",
      "inspector.design.size.crown",      "inspector.design.size.pavilion",
      "inspector.design.size.girdle",     "inspector.design.size.height",
      "inspector.design.size.weight",     "inspector.design.size.sg",
      "inspector.design.size.line.weight"};
  // Being in a list does not mean that a row brings the list back: "live-facet.unlock.2" is among
  // the lock rows and "live-facet.offer.3" among the offered ones, yet each gives nothing when
  // asked about. For locks the prefix with its dot is enough, so "live-facet.lock." works without
  // a number, while "live-facet.targets.x" shows that the targets need an exact id.
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"live-facet.targets", targets},
      {"live-facet.targets.all", targets},
      {"live-facet.targets.x", {}},
      {"live-facet.lock.2", locks},
      {"live-facet.lock.", locks},
      {"live-facet.lock", {}},  // no final dot
      {"live-facet.unlock.2", {}},
      {"live-facet.edge-ratio", {"live-facet.lock-edge"}},
      {"inspector.design.size.width", sizes},
      {"inspector.design.size", {}},
      {"live-facet.offer.3", {}},
      {"", {}},
  };
  for (const auto& [id, expected] : cases) {
    EXPECT_EQ(detail::governed_by(id), expected) << id;
  }

  // Checked apart from the table because the list is long and regular enough to be worked out in a
  // loop.
  const std::vector<std::string> offered = detail::governed_by("live-facet.offered");
  // ASSERT stops the test here on a wrong size, because front() on an empty vector is undefined.
  // The 65 entries are the id itself and 64 offer rows.
  ASSERT_EQ(offered.size(), 65u);
  EXPECT_EQ(offered.front(), "live-facet.offered");
  // Starts at 1 because entry 0 is the id itself, which makes the index equal to the row number:
  // offered[1] is "live-facet.offer.1" and offered[64] is "live-facet.offer.64".
  for (std::size_t i = 1; i < offered.size(); ++i) {
    EXPECT_EQ(offered[i], "live-facet.offer." + base::decimal(i));
  }
}

}  // namespace
}  // namespace orvel::shell
