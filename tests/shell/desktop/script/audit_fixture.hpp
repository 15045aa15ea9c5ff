#pragma once

// Synthetic frames for the screen audit's tests: a small tree and a ledger
// made by hand that pass as they stand, changed by one thing per case, and
// draw lists filled by hand for the observers.
#include <cfloat>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/desktop/script/ui_audit.hpp"

namespace orvel::shell::desktop::detail {

inline constexpr ImU32 label_outline = 0xFF75DBFFu;

inline std::vector<ImVec2> box(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }


// Draw lists filled by hand: each command draws its own vertices, each
// indexed once.
struct DrawFrame {
  std::vector<std::unique_ptr<ImDrawList>> lists;
  ImDrawData data;

  ImDrawList& list() {
    lists.push_back(std::make_unique<ImDrawList>(nullptr));
    data.CmdLists.push_back(lists.back().get());
    data.Valid = true;
    return *lists.back();
  }

  static void command(ImDrawList& list, ImVec4 clip, std::vector<ImVec2> points, ImU32 colour,
                      ImTextureRef texture = ImTextureRef()) {
    ImDrawCmd cmd;
    cmd.ClipRect = clip;
    cmd.TexRef = texture;
    cmd.VtxOffset = static_cast<unsigned>(list.VtxBuffer.Size);
    cmd.IdxOffset = static_cast<unsigned>(list.IdxBuffer.Size);
    for (std::size_t i = 0; i < points.size(); ++i) {
      ImDrawVert vertex{};
      vertex.pos = points[i];
      vertex.col = colour;
      list.VtxBuffer.push_back(vertex);
      list.IdxBuffer.push_back(static_cast<ImDrawIdx>(i));
    }
    cmd.ElemCount = static_cast<unsigned>(points.size());
    list.CmdBuffer.push_back(cmd);
  }
};

inline Node make_node(std::string id, Role role, std::string name, std::string value = {},
               std::vector<ActionKind> actions = {}, std::vector<State> states = {}) {
  Node node;
  node.id = std::move(id);
  node.role = role;
  node.name = std::move(name);
  node.value = std::move(value);
  node.actions = std::move(actions);
  node.states = std::move(states);
  return node;
}

inline LedgerEntry make_entry(std::string id, std::string text, std::uint32_t item_id, float y) {
  LedgerEntry entry;
  entry.id = std::move(id);
  entry.text = std::move(text);
  entry.item_id = item_id;
  entry.x = 10.0f;
  entry.y = y;
  entry.w = 200.0f;
  entry.h = 20.0f;
  return entry;
}

// Every byte 7 px wide; one em is 7 px, a line 20 px.
struct Frame {
  TreeSnapshot tree;
  std::vector<LedgerEntry> ledger;
  std::vector<DrawnItem> items;
  std::vector<WrapEntry> wraps;
  std::vector<TooltipEntry> tooltips;
  ImGuiID nav_focus = 0;
  ImGuiID active_item = 0;
  std::vector<ImRect> tooltip_windows;
  // What the panels' checks read besides.
  const ImDrawData* draw_data = nullptr;
  ImVec2 mouse{-FLT_MAX, -FLT_MAX};
  std::vector<std::string> bare_label_tiers;
  std::optional<std::set<std::string>> selection_expected;
  std::string window_title;
  std::ostream* ledger_debug = nullptr;
  std::vector<PaneDrawn> panes;
  DrawFrame drawn;

  // The focus ring drawn around the entry of `id`, 2 px out.
  void ring_on(std::string_view id) {
    const LedgerEntry& at = entry(id);
    DrawFrame::command(drawn.list(), ImVec4(0.0f, 0.0f, 1280.0f, 800.0f),
                       box(at.x - 2.0f, at.y - 2.0f, at.x + at.w + 2.0f, at.y + at.h + 2.0f), focus_ring_colour());
    draw_data = &drawn.data;
  }

  // A frame that passes: a window holding the inspector with one angle
  // field, the undo button and a status line, all drawn as the tree says.
  Frame() {
    tree.root = make_node("window", Role::window, "");
    Node inspector = make_node("inspector", Role::inspector, "Inspector");
    inspector.children.push_back(make_node("inspector.angle", Role::numeric_field, "Angle", "41.00",
                                           {ActionKind::focus, ActionKind::set_value}));
    tree.root.children.push_back(std::move(inspector));
    tree.root.children.push_back(make_node("strip.undo", Role::button, "Undo", "", {ActionKind::invoke}));
    tree.root.children.push_back(make_node("status", Role::status, "", "Ready"));
    ledger.push_back(make_entry("inspector", "Inspector", 1, 10.0f));
    ledger.push_back(make_entry("inspector.angle", "Angle: 41.00", 2, 40.0f));
    ledger.push_back(make_entry("strip.undo", "Undo", 3, 70.0f));
    ledger.push_back(make_entry("status", "Ready", 4, 100.0f));
  }

  Node& node(std::string_view id) { return *detail_find(tree.root, id); }
  LedgerEntry& entry(std::string_view id) {
    for (LedgerEntry& e : ledger) {
      if (e.id == id && !e.part && !e.marker) return e;
    }
    throw std::logic_error("no entry");
  }

  std::string audit() const {
    AuditView view;
    view.tree = &tree;
    view.ledger = &ledger;
    view.items = &items;
    view.wraps = &wraps;
    view.tooltips = &tooltips;
    view.display = ImVec2(1280.0f, 800.0f);
    view.em = 7.0f;
    view.line_height = 20.0f;
    view.measure = [](std::string_view text) { return 7.0f * static_cast<float>(text.size()); };
    // A wrap drawn in a face of its own measures half its size a byte.
    view.measure_wrapped = [](const WrapEntry& wrap, std::string_view text) {
      return (wrap.font_size > 0.0f ? 0.5f * wrap.font_size : 7.0f) * static_cast<float>(text.size());
    };
    view.nav_focus = nav_focus;
    view.active_item = active_item;
    view.tooltip_windows = tooltip_windows;
    view.draw_data = draw_data;
    view.mouse = mouse;
    view.item_spacing_y = 4.0f;
    view.bare_label_tiers = &bare_label_tiers;
    view.selection_expected = &selection_expected;
    view.window_title = window_title;
    view.label_outline = label_outline;
    view.ledger_debug = ledger_debug;
    view.panes = panes;
    return audit_screen(view);
  }

 private:
  static Node* detail_find(Node& node, std::string_view id) {
    if (node.id == id) return &node;
    for (Node& child : node.children) {
      if (Node* found = detail_find(child, id)) return found;
    }
    return nullptr;
  }
};

}  // namespace orvel::shell::desktop::detail
