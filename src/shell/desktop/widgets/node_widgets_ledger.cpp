// The drawn-item ledger: one entry per thing drawn for a node, completed
// from the window it was drawn into. Recording is also where a pending focus
// request lands and the focus ring is drawn: the one moment at which both
// the node's rectangle and its window are known.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/overlay_window.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// The focus id draw_focus_ring saw last. It compares each new id with this one to tell when the
// focus has moved and the per-panel notes must be dropped.
std::string& last_focused_id() { return frame_context().widgets.last_focused_id; }

// The id the snapshot (or, without one, the model) has focused.
std::string focused_id() {
  if (const auto& snapshot = cached_snapshot(); snapshot != nullptr) return snapshot->focus;
  if (WorkstationModel* model = frame_model(); model != nullptr) return std::string(model->focus().focused());
  return {};
}

// Climbs from the hovered window through its parents, but no further than the first window that is
// not a child window. A pointer over a nested child panel therefore counts for the panel around
// it, while one over a separate window opened from that panel does not.
bool hovered_with_children(const ImGuiWindow* window) {
  const ImGuiContext& g = *GImGui;
  for (const ImGuiWindow* hovered = g.HoveredWindow; hovered != nullptr; hovered = hovered->ParentWindow) {
    if (hovered == window) return true;
    if ((hovered->Flags & ImGuiWindowFlags_ChildWindow) == 0) break;
  }
  return false;
}

LedgerEntry entry_of(const Node& node, std::string text, bool enabled, ImVec2 min, ImVec2 max) {
  LedgerEntry entry;
  entry.id = node.id;
  entry.text = std::move(text);
  entry.enabled = enabled;
  entry.x = min.x;
  entry.y = min.y;
  entry.w = max.x - min.x;
  entry.h = max.y - min.y;
  return entry;
}

LedgerEntry last_item_entry(const Node& node, std::string text, bool enabled) {
  const ImGuiContext& g = *GImGui;
  LedgerEntry entry = entry_of(node, std::move(text), enabled, g.LastItemData.Rect.Min, g.LastItemData.Rect.Max);
  entry.item_id = g.LastItemData.ID;
  // An entry counts as navigable when its item has an id and neither flag is set, so a disabled
  // button is recorded but not offered to the keyboard.
  constexpr ImGuiItemFlags shut = ImGuiItemFlags_NoNav | ImGuiItemFlags_Disabled;
  entry.navigable = entry.item_id != 0 && (g.LastItemData.ItemFlags & shut) == 0;
  return entry;
}

void scroll_into_view(ImGuiWindow* window, ImVec2 min, ImVec2 max) {
  ImGui::ScrollToRect(window, ImRect(min, max), ImGuiScrollFlags_KeepVisibleEdgeY);
}

// The model's focus is on a node drawn without an item: the keyboard holds
// no item. A window that appeared this frame has already picked its first
// item to start the keyboard on, and the entry's window and those around it
// remember the item they last held to give back when they are focused again
// (an overlay above them closing); either would then take keys meant for
// the focused node, so both are dropped too.
void clear_nav_item(ImGuiWindow* window) {
  ImGuiContext& g = *GImGui;
  for (ImGuiWindow* around = window; around != nullptr; around = around->ParentWindow) around->NavLastIds[0] = 0;
  if (g.NavWindow == nullptr) return;
  g.NavId = 0;
  g.NavInitRequest = false;
  g.NavInitResult.ID = 0;
}

// The request aimed at this entry's node: note it was drawn, scroll it into
// view, and end it when the entry has no item that could take focus.
void carry_out_focus(const LedgerEntry& entry, ImGuiWindow* window, float top_edge) {
  AppliedFocus& focus = applied_focus();
  // Parts carry their node's id, so without the last test a part could answer a request meant for
  // the whole node.
  if (focus.pending <= 0 || focus.id != entry.id || entry.part) return;
  focus.seen = true;
  ImVec2 min(entry.x, top_edge);
  ImVec2 max(entry.x + entry.w, entry.y + entry.h);
  // With pass_on set, the rectangle is only stored and the request stays open. The entry that
  // later answers without pass_on joins the stored rectangle to its own: 100 to 120 stored and 120
  // to 300 here scrolls 100 to 300 into view as one piece.
  if (focus.pass_on) {
    focus.rect_min = min;
    focus.rect_max = max;
    focus.has_rect = true;
  } else if (focus.has_rect) {
    min = ImMin(min, focus.rect_min);
    max = ImMax(max, focus.rect_max);
  }
  scroll_into_view(window, min, max);
  if (entry.item_id == 0 && !focus.pass_on) {
    focus.pending = 0;
    clear_nav_item(window);
  }
}

void draw_focus_ring(const LedgerEntry& entry, ImGuiWindow* window, float top_edge, float label_top) {
  if (frame_model() == nullptr || entry.part) return;
  const std::string focused = focused_id();
  // A new focus forgets which panels were scrolled, so its own panel may be scrolled to it again.
  // This comes before the wheel test below, so a wheel turned in this same frame is noted after
  // the sets are emptied and is not lost.
  if (focused != last_focused_id()) {
    last_focused_id() = focused;
    scrolled_panels().clear();
    panels_moved_by_command().clear();
    panels_moved_by_wheel().clear();
  }
  const ImGuiContext& g = *GImGui;
  // Placed before the focused-node test, so the wheel is noted for whichever entry is being
  // recorded, not just the focused one.
  if (g.IO.MouseWheel != 0.0f && hovered_with_children(window)) scrolled_by_wheel();
  if (focused.empty() || focused != entry.id) return;
  const ImRect clip = window->ClipRect;
  const ImVec2 p(entry.x, entry.y);
  const ImVec2 q(entry.x + entry.w, entry.y + entry.h);
  // A label above the entry counts as hidden once its top is more than half a pixel over the clip.
  // A negative label_top means there is no label.
  const bool label_hidden = label_top >= 0.0f && label_top < clip.Min.y - 0.5f;
  // A panel listed in scrolled_panels is left where it is, otherwise the ring would keep pulling
  // it back to the focused node.
  if (!scrolled_panels().contains(window->ID) && (!in_clips(entry) || label_hidden)) {
    scroll_into_view(window, ImVec2(entry.x, top_edge - 6.0f), ImVec2(q.x, q.y + 6.0f));
  }
  if (entry.clipped) return;
  // The ring stands 3 pixels outside the entry at the sides and 2 above and below, but stays a
  // pixel inside the clip. For an entry at x 10 in a clip starting at 8, the left edge is the
  // larger of 7 and 9, so 9.
  const ImVec2 min = ImMax(p + ImVec2(-3.0f, -2.0f), clip.Min + ImVec2(1.0f, 1.0f));
  const ImVec2 max = ImMin(q + ImVec2(3.0f, 2.0f), clip.Max - ImVec2(1.0f, 1.0f));
  const bool hidden = ui_probes().ring;
  // The ring is still submitted under the probe, but confined to a one-pixel square at the origin,
  // so the code path stays the same while the ring disappears from the screen.
  if (hidden) window->DrawList->PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f));
  window->DrawList->AddRect(min, max, focus_ring_colour(), 3.0f, 0, 2.0f);
  if (hidden) window->DrawList->PopClipRect();
}

// Call it while the window drawn into is still current: clipped() takes the clip, the draw list
// and the scroll state from there.
void append(LedgerEntry entry) { frame_ledger().push_back(clipped(std::move(entry))); }

// A region stands for the whole window, so it keeps its flags and share
// however the window is scrolled.
LedgerEntry region_entry(const Node& node, ImGuiWindow* window) {
  const ImRect clip = window->InnerClipRect;
  LedgerEntry entry = entry_of(node, display(node), true, clip.Min, clip.Max);
  entry.marker = true;
  entry.draw_list = window->DrawList;
  return entry;
}

}  // namespace

std::set<ImGuiID>& scrolled_panels() { return frame_context().widgets.scrolled_panels; }
std::set<ImGuiID>& panels_moved_by_command() { return frame_context().widgets.panels_moved_by_command; }
std::set<ImGuiID>& panels_moved_by_wheel() { return frame_context().widgets.panels_moved_by_wheel; }
// The top of a label drawn above the next entry, or -1 for none. The next call of clipped() uses
// it up, whichever node that entry belongs to.
float& pending_label_top() { return frame_context().widgets.pending_label_top; }

ImU32 focus_ring_colour() { return theme::palette::focus_ring; }
ImU32 meet_ring_colour() { return theme::palette::meet_ring; }
ImU32 choice_fill_colour(bool selected) {
  return selected ? ImGui::ColorConvertFloat4ToU32(theme::palette::select_pill_bg) : theme::palette::choice_fill;
}
ImU32 row_mark_colour(bool replay_step) {
  return replay_step ? theme::palette::replay_row_mark : theme::palette::row_mark;
}
ImU32 choice_underline_colour() { return theme::palette::choice_underline; }

// Completes an entry from the current window, then lets it answer a focus request and draw the
// ring. The clip flags must be set before those two calls, because the ring reads them to decide
// whether to scroll and whether to draw.
LedgerEntry clipped(LedgerEntry entry) {
  ImGuiWindow* window = GImGui->CurrentWindow;
  const float label_top = pending_label_top();
  pending_label_top() = -1.0f;
  if (window == nullptr) return entry;
  entry.draw_list = window->DrawList;
  const ImRect clip = window->ClipRect;
  const ImVec2 p(entry.x, entry.y);
  const ImVec2 q(entry.x + entry.w, entry.y + entry.h);
  // An entry that merely touches the clip's edge is clipped. One that crosses an edge by more than
  // half a pixel is cut: with a clip from 100 to 400, an entry from 380 to 420 gets cut_v.
  if (q.x <= clip.Min.x || p.x >= clip.Max.x || q.y <= clip.Min.y || p.y >= clip.Max.y) {
    entry.clipped = true;
  } else {
    entry.cut_h = p.x < clip.Min.x - 0.5f || q.x > clip.Max.x + 0.5f;
    entry.cut_v = p.y < clip.Min.y - 0.5f || q.y > clip.Max.y + 0.5f;
  }
  entry.window_scrolls = window->ScrollMax.y > 0.0f;
  entry.clip_bottom = clip.Max.y;
  entry.clip_top = clip.Min.y;
  entry.moved_by_command = panels_moved_by_command().contains(window->ID);
  // Visibility is judged by the first line, not the whole height. With a line of 20, an entry 60
  // high at y 90 and a clip starting at 100, 10 of 20 pixels show, giving 0.5.
  const float line = std::min(ImGui::GetTextLineHeightWithSpacing(), entry.h);
  const float top_edge = label_top >= 0.0f ? std::min(label_top, entry.y) : entry.y;
  carry_out_focus(entry, window, top_edge);
  draw_focus_ring(entry, window, top_edge, label_top);
  // Read after the ring's turn, which notes a wheel turned over the window
  // this frame.
  entry.moved_by_wheel = panels_moved_by_wheel().contains(window->ID);
  // The zero-height case is split off so that the division below never meets a zero line.
  if (entry.clipped) {
    entry.visible_fraction = 0.0f;
  } else if (line <= 0.0f) {
    entry.visible_fraction = 1.0f;
  } else {
    const float shown = std::min(clip.Max.y, entry.y + line) - std::max(entry.y, clip.Min.y);
    entry.visible_fraction = std::clamp(shown / line, 0.0f, 1.0f);
  }
  return entry;
}

// Call it straight after the widget, while LastItemData still describes it.
void record(const Node& node, std::string text, bool enabled) {
  focus_after_item(node.id);
  append(last_item_entry(node, std::move(text), enabled));
}

// Unlike record, this does not call focus_after_item. A pending request for the node is still
// marked seen and scrolled to, but stays pending as long as the item has an id.
void record_menu_item(const Node& node, std::string text, bool enabled) {
  append(last_item_entry(node, std::move(text), enabled));
}

void record_text(const Node& node, std::string text, ImVec2 pos) {
  // The false keeps any "##" part in the measured size. The size is taken before the text is moved
  // into the entry.
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false);
  LedgerEntry entry = entry_of(node, std::move(text), true, pos, pos + size);
  entry.item_id = GImGui->LastItemData.ID;
  append(std::move(entry));
}

void record_area(const Node& node, std::string text, ImVec2 min, ImVec2 max) {
  append(entry_of(node, std::move(text), true, min, max));
}

void record_marker(const Node& node, ImVec2 min, ImVec2 max) {
  LedgerEntry entry = entry_of(node, display(node), true, min, max);
  entry.marker = true;
  append(std::move(entry));
}

// The part flag keeps this entry from answering focus requests or drawing the ring, although it
// bears the node's id.
void record_part(const Node& node, ActionKind kind) {
  LedgerEntry entry = last_item_entry(node, {}, true);
  entry.part = true;
  entry.action = kind;
  append(std::move(entry));
}

// Regions bypass clipped(), so focus and ring are handled here. The window is focused first and
// the keyboard's item cleared after, since focusing a window can bring back the item it last held.
void record_region(const Node& node) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  if (window == nullptr) return;
  if (focus_requested_for(node.id)) {
    ImGui::FocusWindow(window);
    clear_nav_item(window);
    applied_focus().seen = true;
    applied_focus().pending = 0;
    if (WorkstationModel* model = frame_model(); model != nullptr) model->focus_observed(node.id);
  }
  const ImRect clip = window->InnerClipRect;
  if (const auto& snapshot = cached_snapshot(); snapshot != nullptr && snapshot->focus == node.id) {
    window->DrawList->AddRect(clip.Min, clip.Max, focus_ring_colour(), 3.0f, 0, 2.0f);
  }
  frame_ledger().push_back(region_entry(node, window));
}

void record_beneath_studio(const Node& node) {
  ImGuiWindow* window = GImGui->CurrentWindow;
  if (window == nullptr) return;
  LedgerEntry entry = region_entry(node, window);
  entry.mark = beneath_studio_mark;
  frame_ledger().push_back(std::move(entry));
}

// The covered_by half of seen() means something only once mark_covered has run over the ledger.
bool in_clips(const LedgerEntry& entry) { return !entry.clipped && !entry.cut_v && !entry.cut_h; }
bool seen(const LedgerEntry& entry) { return in_clips(entry) && entry.covered_by.empty(); }

namespace {

// Lists a window before its children, so a later place in the list means drawn further up. An
// inactive or hidden child is left out with everything below it.
void list_with_children(ImGuiWindow* window, const ImVector<ImGuiWindow*>& all, std::vector<ImGuiWindow*>& out) {
  out.push_back(window);
  for (ImGuiWindow* child : all) {
    if (child->ParentWindow == window && (child->Flags & ImGuiWindowFlags_ChildWindow) != 0 && child->Active &&
        !child->Hidden) {
      list_with_children(child, all, out);
    }
  }
}

bool never_covers(const ImGuiWindow* window) {
  constexpr ImGuiWindowFlags kinds = ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal |
                                     ImGuiWindowFlags_ChildMenu;
  // The root is tested as well, so a child panel inside a popup is treated like the popup itself.
  const ImGuiWindow* root = window->RootWindow != nullptr ? window->RootWindow : window;
  return (window->Flags & kinds) != 0 || (root->Flags & kinds) != 0 ||
         root->WindowClass.ClassId == summoned_overlay_class();
}

std::string title_of(const ImGuiWindow* window) {
  const std::string_view name(window->Name);
  const std::size_t cut = name.find("##");
  // "Inspector##2" gives "Inspector", but a name starting with "##" is kept whole: cutting it
  // would give an empty title, which in covered_by reads as not covered.
  if (cut == std::string_view::npos || cut == 0) return std::string(name);
  return std::string(name.substr(0, cut));
}

}  // namespace

// Lists the shown windows from back to front, finds each entry's window by its draw list, and
// names the first later window that overlaps it. Run it once the frame's windows are drawn, as it
// relies on their activity and order.
void mark_covered() {
  if (GImGui == nullptr) return;
  const ImVector<ImGuiWindow*>& all = GImGui->Windows;
  std::vector<ImGuiWindow*> order;
  // Tooltips go in on the second pass, so they end up above the other windows.
  for (int tooltips = 0; tooltips < 2; ++tooltips) {
    for (ImGuiWindow* window : all) {
      if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_ChildWindow) != 0) continue;
      // Dear ImGui keeps its fallback window begun all frame; it shows only
      // when something was drawn into it.
      if (window->IsFallbackWindow && !window->WriteAccessed) continue;
      if (((window->Flags & ImGuiWindowFlags_Tooltip) != 0) != (tooltips == 1)) continue;
      list_with_children(window, all, order);
    }
  }
  std::map<const ImDrawList*, std::size_t> position;
  for (std::size_t i = 0; i < order.size(); ++i) position.emplace(order[i]->DrawList, i);
  for (LedgerEntry& entry : frame_ledger()) {
    entry.covered_by.clear();
    if (entry.draw_list == nullptr || entry.clipped) continue;
    const auto found = position.find(entry.draw_list);
    if (found == position.end()) continue;
    const ImGuiWindow* owner = order[found->second];
    ImRect shown(entry.x, entry.y, entry.x + entry.w, entry.y + entry.h);
    // Only the part showing inside its own window can be covered. What is left at a pixel or less
    // either way is ignored.
    shown.ClipWith(owner->InnerClipRect);
    if (shown.GetWidth() <= 1.0f || shown.GetHeight() <= 1.0f) continue;
    for (std::size_t i = found->second + 1; i < order.size(); ++i) {
      const ImGuiWindow* over = order[i];
      // Windows under one root belong together, so a panel's own children do not count as covering
      // it.
      if (over->RootWindow == owner->RootWindow || never_covers(over)) continue;
      // Overlap is the smaller right edge less the larger left one: 100 to 300 under 280 to 500
      // gives 20, and windows apart give a negative number.
      const float across = std::min(shown.Max.x, over->Pos.x + over->Size.x) - std::max(shown.Min.x, over->Pos.x);
      const float down = std::min(shown.Max.y, over->Pos.y + over->Size.y) - std::max(shown.Min.y, over->Pos.y);
      if (across > 1.0f && down > 1.0f) {
        entry.covered_by = title_of(over);
        break;
      }
    }
  }
}

}  // namespace orvel::shell::desktop::detail
