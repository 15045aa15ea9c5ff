// Layouts, workspaces and menus, and the words of commands that come from
// them: labels, names, step names and notices.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// Holds the workspace, menu and layout tables, and the words made from them, to fixed
// expectations. The full menu content is compared with one golden file, while the other tests use
// small tables of inputs and wanted results. The first group reads the tables and runs tree
// functions on nodes built by hand; the second, in the terms namespace, passes command names and
// keys to functions that return text for the user. Texts are compared exactly, so rewording a menu
// label changes the dump and may also change the word tests. The tests share no state and need no
// order.
std::string read_golden(std::string_view name) {
  // Binary mode keeps line ends as they are stored, so the comparison is byte for byte on every
  // platform.
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  // An ASSERT cannot be used in a function that returns a value. A file that fails to open is
  // reported by name here, and the empty text returned then fails the caller's comparison as well.
  EXPECT_TRUE(file) << name;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Menus, BothWorkspacesMatchTheReviewedDump) {
  std::string dump;
  for (const WorkspaceSpec& spec : workspaces()) {
    const std::string name = spec.workspace == Workspace::design ? "design" : "bench";
    for (const MenuSpec& menu : spec.menus) {
      for (const MenuItemSpec& item : menu.items) {
        // Kept in a named string because the field list below holds only views, which need the
        // text to stay alive through the loop.
        const std::string node_id = menu_item_node_id(item);
        // The order of these eight fields is the column order of the golden file, so moving one
        // changes every line of it.
        for (std::string_view field : {std::string_view(name), menu.id, std::string_view(node_id),
                                       item.command, item.argument, item.label, item.description, item.parent}) {
          dump.append(field);
          dump += '\t';
        }
        // Turns the tab after the last field into the line end, leaving seven tabs to a line.
        // Empty fields still get their tab, so the columns stay aligned.
        dump.back() = '\n';
      }
    }
  }
  EXPECT_EQ(dump, read_golden("menus_dump.txt"));
}

TEST(Menus, WorkspaceTable) {
  ASSERT_EQ(workspaces().size(), 2u);
  const WorkspaceSpec& design = workspace_spec(Workspace::design);
  const WorkspaceSpec& bench = workspace_spec(Workspace::bench);
  EXPECT_EQ(design.label, "Design");
  EXPECT_TRUE(design.offered);
  EXPECT_EQ(design.menus.size(), 7u);
  EXPECT_TRUE(design.status_rows.empty());
  EXPECT_TRUE(design.commands.empty());
  EXPECT_EQ(bench.label, "Bench");
  EXPECT_FALSE(bench.offered);
  EXPECT_EQ(bench.menus.size(), 6u);
  EXPECT_EQ(bench.status_rows, (std::vector<std::int32_t>{0, 1}));
  // Must stop the test on a mismatch, because the lines below index into the list.
  ASSERT_EQ(bench.commands.size(), 35u);
  EXPECT_EQ(bench.commands.front(), "machine.unbind");
  EXPECT_EQ(bench.commands[22], "diagnostics.showRendererEvidence");
  EXPECT_EQ(bench.commands.back(), "job.cancel");
  // A value outside the enum falls back to the design workspace. Comparing addresses shows that it
  // is the same table entry and not an equal copy.
  EXPECT_EQ(&workspace_spec(static_cast<Workspace>(7)), &design);
  EXPECT_EQ(design.menus[0].label, "File");
  EXPECT_EQ(bench.menus[4].id, "menu.bench");
}

TEST(Menus, LayoutsAndTheirNames) {
  const WorkstationLayout plan = plan_layout();
  EXPECT_EQ(plan.preset, LayoutPreset::plan);
  ASSERT_EQ(plan.placements.size(), 5u);
  EXPECT_EQ(plan.placements[1], (PanelPlacement{"viewport", "center", 0.52}));
  EXPECT_EQ(plan.placements[4], (PanelPlacement{"diagnostics", "bottom-right", 0.1}));
  const WorkstationLayout other = rearranged_layout();
  EXPECT_EQ(other.preset, LayoutPreset::rearranged);
  EXPECT_EQ(other.placements[0], (PanelPlacement{"inspector", "left", 0.25}));
  EXPECT_EQ(other.placements[4], (PanelPlacement{"facet-table", "bottom-right", 0.36}));
  for (const WorkstationLayout& layout : {plan, other}) {
    // The presets differ in name and placements only; scale, term explanations and workspace start
    // the same in both.
    EXPECT_EQ(layout.user_scale, 1.0);
    EXPECT_TRUE(layout.explain_terms);
    EXPECT_EQ(layout.workspace, Workspace::design);
  }
  EXPECT_EQ(detail::layout_name(LayoutPreset::plan), "plan");
  // Naming is lenient where parsing is strict: every value tested other than plan is written as
  // "rearranged", even one outside the enum.
  EXPECT_EQ(detail::layout_name(static_cast<LayoutPreset>(9)), "rearranged");
  EXPECT_EQ(detail::parse_layout("rearranged"), LayoutPreset::rearranged);
  EXPECT_EQ(detail::parse_layout("plan"), LayoutPreset::plan);
  // No trimming, case folding or prefix matching: the word must be exactly one of the two names.
  for (std::string_view other : {"Plan", " plan", "plan ", "", "rearrange", "planx"}) {
    EXPECT_FALSE(detail::parse_layout(other).has_value()) << other;
  }
}

TEST(Menus, UnplacedCommands) {
  Node root;
  root.id = "window";
  root.bindings.push_back(Binding{ActionKind::invoke, "view.caption", "", false});  // the root counts
  Node menu;
  menu.id = "menu";
  Node item;
  item.id = "command.edit.undo";
  item.bindings.push_back(Binding{ActionKind::invoke, "edit.undo", "", false});
  menu.children.push_back(item);
  root.children.push_back(menu);
  // "tier.setAngle" is on no menu by design; the bench workspace places
  // "bench.next" on its own panels, whichever workspace is shown.
  const std::vector<std::string> asked{"tier.setAngle", "bench.next", "edit.undo", "edit.redo",
                                       "view.caption", "design.fork", "edit.redo"};
  // The answer keeps the order asked and its repeats, so edit.redo appears twice. Of the others,
  // edit.undo is bound two levels down in the tree and view.caption on the root itself.
  EXPECT_EQ(unplaced_commands(asked, root), (std::vector<std::string>{"edit.redo", "design.fork", "edit.redo"}));
  // Nothing on the not-on-a-menu list is ever reported unplaced.
  const std::vector<std::string> listed(not_on_a_menu().begin(), not_on_a_menu().end());
  // An empty list would let the next check pass without testing anything. That check uses a node
  // with no bindings, so the list alone must excuse each command.
  ASSERT_FALSE(listed.empty());
  EXPECT_TRUE(unplaced_commands(listed, Node{}).empty());
  EXPECT_TRUE(unplaced_commands({}, root).empty());
}

// "machine.bind" gains the "command." prefix, while an id that already has it does not get it
// twice. The menu and submenu ids here stay as they are, and an empty id stays empty instead of
// becoming a bare prefix.
TEST(Menus, NodeIdsOfItems) {
  const struct {
    std::string_view id, want;
  } cases[] = {{"tier", "tier"},
               {"menu.view.stone", "menu.view.stone"},
               {"machine.bind", "command.machine.bind"},
               {"command.edit.undo", "command.edit.undo"},
               {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(menu_item_node_id(MenuItemSpec{c.id, {}, {}, {}, {}, {}}), c.want) << c.id;
  }
}

// The argument picks a more exact name where there is one: "girdle" gives "New girdle tier", while
// "bottom" falls back to the same "New tier" as no argument. An empty name does not prove a
// command unknown, since machine.bind has an effect but no name here.
TEST(Menus, CommandNames) {
  const struct {
    std::string_view command, argument, want;
  } cases[] = {
      {"tier.move", "later-keep", "Move down, keeping the depth"},
      {"viewport.view", "Crown", "Crown"},
      {"transform.tangentRatio", "scale-z", "Scale Z (tangent ratio)"},
      {"transform.tangentRatio", "", "Tangent ratio"},
      {"liveFacet.new", "girdle", "New girdle tier"},
      {"liveFacet.new", "bottom", "New tier"},
      {"liveFacet.new", "", "New tier"},
      {"project.importDesign", "", "Import design"},
      {"report.exportAsc", "", "Export design as GemCad ASC"},
      {"machine.bind", "", ""},
      {"bench.start", "", "Start bench"},
      {"no.command", "x", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_name(c.command, c.argument), c.want) << c.command << " " << c.argument;
  }
}

TEST(Menus, OverlaysAndMoveRequests) {
  Node window;
  for (std::string_view id : {"menu", "job", "modal.validation"}) {
    Node child;
    child.id = std::string(id);
    window.children.push_back(child);
  }
  Node nested;
  nested.id = "job";
  // A second "job" one level down, inside the menu. It must not be drawn, because only direct
  // children of the window count as overlays.
  window.children[0].children.push_back(nested);
  const std::vector<const Node*> drawn = overlays(window);
  ASSERT_EQ(drawn.size(), 2u);
  // The results point into the tree that was passed in, in child order, so they last only while
  // that tree and its child lists stay unchanged.
  EXPECT_EQ(drawn[0], &window.children[1]);
  EXPECT_EQ(drawn[1], &window.children[2]);

  const base::TierId tier{1, 2};
  const struct {
    std::string_view argument;
    bool later, keep;
  } cases[] = {{"earlier", false, false}, {"later", true, false},       {"earlier-keep", false, true},
               {"later-keep", true, true}, {"late", false, false},       {"", false, false},
               {"-keep", false, true}};
  // An unknown word is not refused. "late" gives the same request as "earlier", and "-keep" still
  // sets keep_depth although no direction stands before it.
  for (const auto& c : cases) {
    const application::MoveTier request = move_request(tier, c.argument);
    EXPECT_EQ(request.tier, tier);
    EXPECT_EQ(request.later, c.later) << c.argument;
    EXPECT_EQ(request.keep_depth, c.keep) << c.argument;
  }
}

}  // namespace
}  // namespace orvel::shell

namespace orvel::shell::terms {
namespace {

// A label is looked up by command alone. That is why tier.move has none, although command_name
// gives it one once an argument such as "later-keep" is known.
TEST(CommandWords, LabelsPreferTheMenuItem) {
  EXPECT_EQ(command_label("liveFacet.commit"), "Cut tier");
  EXPECT_EQ(command_label("transform.stretch"), "Stretch to L/W");
  EXPECT_EQ(command_label("design.remove"), "Delete design");  // menu item and table agree
  EXPECT_EQ(command_label("tier.setAngle"), "Set tier angle");
  EXPECT_EQ(command_label("liveFacet.setTwoPointSolve"), "With two locked points, solve");
  EXPECT_EQ(command_label("transform.useCriticalMargin"), "Keep 1.5\u00b0 above the critical angle");
  // Only an argument-free item names the command.
  EXPECT_EQ(command_label("viewport.view"), "");
  EXPECT_EQ(command_label("tier.move"), "");
  EXPECT_EQ(command_label("unknown"), "");
  EXPECT_EQ(command_description("edit.redo"), "Redoes the last undone change.");
  EXPECT_EQ(command_description("edit.scaleZ"), "");
}

// The reason is fitted into a sentence: "The tier" becomes "the tier" after the colon, but the
// name "GemCad" keeps its capital. A full stop is added only where the reason lacks one, and a
// command without a label becomes "That action".
TEST(CommandWords, NotAppliedNamesTheCommandAndItsReason) {
  EXPECT_EQ(not_applied("liveFacet.commit", "The tier cuts nothing yet"),
            "Cut tier refused: the tier cuts nothing yet.");
  EXPECT_EQ(not_applied("edit.redo", "GemCad keeps no later step."), "Redo refused: GemCad keeps no later step.");
  EXPECT_EQ(not_applied("no.such", "nothing to do"), "That action refused: nothing to do.");
}

// cut_tier has the same wording that command_label gives for liveFacet.commit, so rewording one
// without the other makes the panel and the menu disagree.
TEST(CommandWords, NamedPanelTexts) {
  EXPECT_EQ(cut_changes, "Cut changes");
  EXPECT_EQ(cut_tier, "Cut tier");
  EXPECT_EQ(cancel_edit, "Cancel edit");
  EXPECT_EQ(cancel_tier, "Cancel tier");
  EXPECT_EQ(edit_tier, "Edit tier");
  EXPECT_EQ(distance, "Center-to-facet distance");
}

// A key is a command, optionally followed by "|" and a subject; design.fork may also carry the
// change that caused the copy after a colon. A subject of "New tier" with or without a number is
// used as it stands, but "New tier b" is treated as a given name and gets the words in front
// again. Some commands ignore the subject, as the stretch does, and an unknown command becomes a
// plain "change".
TEST(CommandWords, ActionNames) {
  const struct {
    std::string_view key, want;
  } cases[] = {
      {"tier.setAngle|Crown mains", "edit of Crown mains"},
      {"tier.setAngle", "Set tier angle"},
      {"liveFacet.new|New tier 2", "New tier 2"},
      {"liveFacet.new|New tier", "New tier"},
      {"liveFacet.new|Crown mains", "New tier Crown mains"},
      {"liveFacet.new|New tier b", "New tier New tier b"},
      {"design.fork", "make a copy"},
      {"design.fork|Oval 2", "make a copy named Oval 2"},
      {"design.fork:design.rotate|x", "rotation to a copy"},
      {"design.fork:x", "change to a copy"},
      {"design.remove", "deletion of the design"},
      {"design.remove|Oval", "deletion of Oval"},
      {"design.rename", "name of the copy"},
      {"tier.edit|Girdle", "edit of Girdle"},
      {"tier.edit", "edit of"},
      {"tier.add|Stars", "cut of Stars"},
      {"design.scaleOutline|Oval", "stretch"},
      {"tier.followAgain|Stars", "follow again of Stars"},
      {"no.such|thing", "change thing"},
      {"no.such", "change"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(action_name(c.key), c.want) << c.key;
  }
}

TEST(CommandWords, Notices) {
  // Three old pages are shortened to first and last, two are joined by "and", and one takes the
  // singular "page". Files to be replaced are listed in full even when there are three.
  EXPECT_EQ(export_replace_question({"a.svg"}, {"a-2.svg", "a-3.svg", "a-4.svg"}),
            "Replace a.svg, and remove a-2.svg to a-4.svg, an earlier export's pages?");
  EXPECT_EQ(export_replace_question({"a.pdf", "b.pdf", "c.pdf"}, {}), "Replace a.pdf, b.pdf and c.pdf?");
  EXPECT_EQ(export_replace_question({}, {"a-2.svg"}), "Remove a-2.svg, an earlier export's page?");
  EXPECT_EQ(export_replace_question({}, {"a-2.svg", "a-3.svg"}), "Remove a-2.svg and a-3.svg, an earlier export's pages?");
  EXPECT_EQ(export_replace_question({}, {}), "?");
  EXPECT_EQ(deleted_notice("Oval", ""), "Deleted Oval. Undo brings it back.");
  // The shortcut goes in brackets only when there is one; an empty string drops the brackets too.
  EXPECT_EQ(deleted_notice("Oval", "Ctrl+Z"), "Deleted Oval. Undo (Ctrl+Z) brings it back.");
  EXPECT_EQ(imported_notice("Oval"),
            "Imported Oval: it is the current design; the Inspector, Print and Export read it.");
  EXPECT_EQ(startup_material_change("quartz"), "Working RI set by --preview-material quartz; not saved yet.");
  EXPECT_EQ(stone_view_description("Crown", 96, '.'), "Shows the stone from the crown.");
  EXPECT_EQ(stone_view_description("3/4", 96, '.'), "Shows the stone from above and to one side (a 3/4 view).");
  // The line follows from the gear. Profile takes a quarter and three quarters of it, so 96 gives
  // 24 and 72; Side takes the whole and the half, 96 and 48. A gear of 30 gives 7.5 and 22.5,
  // written with the decimal mark passed in.
  EXPECT_EQ(stone_view_description("Profile", 96, '.'), "Shows the stone at the girdle, looking along the 24\u201372 line.");
  EXPECT_EQ(stone_view_description("Side", 96, '.'), "Shows the stone at the girdle, looking along the 96\u201348 line.");
  EXPECT_EQ(stone_view_description("Profile", 30, ','),
            "Shows the stone at the girdle, looking along the 7,5\u201322,5 line.");
  EXPECT_EQ(transform_prompt("transform.gear"), "Type a gear and press Enter to see the change.");
  EXPECT_EQ(transform_prompt("transform.reflect"), "Choose a mirror line to see the change.");
  // A command without a prompt of its own gets the mirror-line text, not an empty one.
  EXPECT_EQ(transform_prompt("anything"), "Choose a mirror line to see the change.");
}

TEST(CommandWords, MaterialTooltipsAndRanges) {
  const optics::MaterialConstants* quartz = optics::find_material("quartz");
  ASSERT_NE(quartz, nullptr);
  EXPECT_EQ(material_tooltip(*quartz, NumericLocale::en_us),
            "RI (D) 1.548, range 1.544-1.553 [IGS-RI]\n"
            "Dispersion (B-G) 0.013 [GP-DISP]\n"
            "uniaxial, doubly refractive; the preview uses a single RI\n"
            "Body color is a preview tint, not a measurement.");
  // A copy, so the changes below do not touch the shared material table. It turns quartz into a
  // singly refractive, provisional material to reach the branches that the first tooltip does not.
  optics::MaterialConstants glass = *quartz;
  glass.optic_character = optics::OpticCharacter::singly_refractive;
  glass.birefringence = 0.0;
  glass.provisional = true;
  const std::string tooltip = material_tooltip(glass, NumericLocale::de_de);
  EXPECT_NE(tooltip.find("RI (D) 1,548, range 1,544-1,553"), std::string::npos) << tooltip;
  EXPECT_NE(tooltip.find("\nsingly refractive\n"), std::string::npos) << tooltip;
  // The provisional note has to be the last line, so text added to the tooltip must go before it.
  EXPECT_TRUE(tooltip.ends_with("\nProvisional: a value rests on a search extract or conflicting sources."));

  domain::RiRange both;
  both.low = 1.54;
  both.high = 1.66;
  domain::RiRange low_only;
  low_only.low = 1.54;
  domain::RiRange high_only;
  high_only.high = 1.66;
  EXPECT_EQ(ri_range_value(both, NumericLocale::en_us), "1.54\u20131.66");
  EXPECT_EQ(ri_range_words(low_only, NumericLocale::en_us), "1.54 and above");
  EXPECT_EQ(ri_range_value(low_only, NumericLocale::en_us), "1.54\u2013");
  EXPECT_EQ(ri_range_words(high_only, NumericLocale::de_de), "up to 1,66");
  EXPECT_EQ(ri_range_value(domain::RiRange{}, NumericLocale::en_us), "");
}

}  // namespace
}  // namespace orvel::shell::terms
