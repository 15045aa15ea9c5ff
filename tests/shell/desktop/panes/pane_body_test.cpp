// Every docked pane that can grow keeps its header where it is docked: a
// body longer than the pane scrolls in a child of its own, the pane does not.
// Headless, over the whole workstation, per pane kind; then through the real
// program on a tree longer than its pane, every step held to the screen
// audit.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/desktop/ui_script_goldens.hpp"
#include "shell/desktop/docked_workstation.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;

// The whole workstation drawn headless, docked, over the design of 37 thin
// tiers beside the scripts: its tree, its 149-row table and its Inspector
// are each longer than their panes in a 1280 x 560 window.
class DockedPanes : public DockedWorkstation {
 public:
  DockedPanes() : DockedWorkstation(ImVec2(1280.0f, 560.0f)) {}

  // The deepest scroll of any window inside `pane`.
  static float body_scroll(const ImGuiWindow& pane) {
    float deepest = 0.0f;
    for (const ImGuiWindow* window : GImGui->Windows) {
      if (window == &pane || !window->Active) continue;
      for (const ImGuiWindow* up = window->ParentWindow; up != nullptr; up = up->ParentWindow) {
        if (up == &pane) deepest = std::max(deepest, window->Scroll.y);
      }
    }
    return deepest;
  }

  void act(const std::string& node, ActionKind kind, const std::string& value = {}) {
    ActionRequest request;
    request.generation = station.model.snapshot()->generation;
    request.node_id = node;
    request.kind = kind;
    request.value = value;
    ASSERT_TRUE(station.model.dispatch_action(request)) << node;
  }

  // The id of the last node under `parent` whose id begins with `head`.
  std::string last_below(std::string_view parent, std::string_view head) {
    const std::shared_ptr<const TreeSnapshot> snapshot = station.model.snapshot();
    const Node* under = detail::node_named(snapshot->root, parent);
    std::string found;
    std::function<void(const Node&)> walk = [&](const Node& node) {
      if (node.id.starts_with(head)) found = node.id;
      for (const Node& child : node.children) walk(child);
    };
    if (under != nullptr) walk(*under);
    return found;
  }
};

struct PaneCase {
  const char* pane;  // the docked window
  // Brings a node near the end of the pane's body into view; names it.
  std::function<std::string(DockedPanes&)> reach;
};

class PaneBody : public ::testing::TestWithParam<PaneCase> {};

TEST_P(PaneBody, ALongBodyScrollsInItsChildAndThePaneStaysAtItsDock) {
  DockedPanes d;
  d.frames(3);
  ASSERT_TRUE(d.station.model.dispatch("project.importDesign", (run_scripts / "many_tiers.asc").string()));
  d.frames(4);
  const std::string reached = GetParam().reach(d);
  ASSERT_FALSE(reached.empty());
  d.frames(8);

  const ImGuiWindow* pane = ImGui::FindWindowByName(GetParam().pane);
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->DockNode, nullptr);
  const float dock_top = pane->DockNode->Pos.y;
  EXPECT_FLOAT_EQ(pane->Pos.y, dock_top);
  EXPECT_FLOAT_EQ(pane->Scroll.y, 0.0f);
  EXPECT_FLOAT_EQ(pane->ScrollMax.y, 0.0f);
  // The header, drawn first, and everything else of the pane stand at or
  // below the dock.
  EXPECT_GE(d.topmost_drawn(*pane), dock_top - 0.5f);
  // The body scrolled to bring the node into view, inside the pane.
  EXPECT_GT(d.body_scroll(*pane), 0.0f);
  const detail::LedgerEntry* entry = nullptr;
  for (const detail::LedgerEntry& e : detail::frame_ledger()) {
    if (e.id == reached && !e.part && !e.marker) entry = &e;
  }
  ASSERT_NE(entry, nullptr) << reached;
  EXPECT_TRUE(detail::seen(*entry)) << reached;
  EXPECT_GE(entry->y, dock_top);
  EXPECT_LE(entry->y + entry->h, pane->Pos.y + pane->Size.y + 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PaneBody,
    ::testing::Values(
        PaneCase{"Project Tree",
                 [](DockedPanes& d) {
                   const std::string last = d.last_below("project.tree", "tier.");
                   d.act(last, ActionKind::select);
                   return last;
                 }},
        PaneCase{"Tier and facet table",
                 [](DockedPanes& d) {
                   const std::string last = d.last_below("project.tree", "tier.");
                   d.act(last, ActionKind::select);
                   // The table keeps the first row of the selected tier, the last,
                   // in view.
                   const std::string row = d.last_below("facet.table", "facet.many_tiers/t/");
                   return row;
                 }},
        PaneCase{"Inspector",
                 [](DockedPanes& d) {
                   (void)d.station.model.dispatch("tools.sizeAndWeight", "");
                   d.frames(4);
                   d.act("inspector.design.size.width", ActionKind::set_value, "8");
                   return std::string("inspector.design.size.width");
                 }}),
    [](const ::testing::TestParamInfo<PaneCase>& info) {
      std::string name = info.param.pane;
      std::erase(name, ' ');
      return name;
    });

// The real program on a tree longer than its pane: the last tier selected
// and walked back from by the keys, then the design's row. The tree's node
// stands at its dock on every step (the screen audit holds the pane's
// drawing to it), and the focused row is on screen each time.
TEST(PaneBodyRun, ALongTreeKeepsItsHeaderOnEveryStep) {
  const Driver driver;
  const fs::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / "long_tree.json", capture,
                                 {"--import-design", (run_scripts / "many_tiers.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << ended.out;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u) << ended.out;
  std::string dock;
  for (const std::string& file : names_in(capture)) {
    if (!file.ends_with(".semantics.txt")) continue;
    const std::string text = read_file(capture / file);
    const std::size_t tree = text.find("\n    project.tree|");
    ASSERT_NE(tree, std::string::npos) << file;
    const std::size_t bounds = text.find("|bounds=", tree);
    const std::string at = text.substr(bounds, text.find('|', bounds + 1) - bounds);
    if (dock.empty()) dock = at;
    EXPECT_EQ(at, dock) << file;
  }
  EXPECT_FALSE(dock.empty());
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
