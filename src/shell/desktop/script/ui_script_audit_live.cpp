// The audit of the frame just rendered: the view gathered from the live
// Dear ImGui context and the widgets' per-frame collections.
#include <cfloat>
#include <cmath>
#include <iostream>

#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/script/ui_audit.hpp"

namespace orvel::shell::desktop::detail {

std::optional<AuditView> live_audit_view(const TreeSnapshot& tree, std::string_view window_title) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr) return std::nullopt;
  const ImGuiContext& g = *context;
  // After the frame the font stack may already be unwound; the texts were
  // drawn in the default face at its own size.
  ImFont* font = g.Font != nullptr ? g.Font : g.IO.FontDefault;
  if (font == nullptr && !g.IO.Fonts->Fonts.empty()) font = g.IO.Fonts->Fonts[0];
  if (font == nullptr) return std::nullopt;
  const float size = g.FontSize > 0.0f ? g.FontSize : font->LegacySize;

  AuditView view;
  view.tree = &tree;
  view.window_title = window_title;
  view.ledger = &frame_ledger();
  view.items = &frame_items();
  view.wraps = &frame_wraps();
  view.tooltips = &frame_tooltips();
  view.display = g.IO.DisplaySize;
  view.measure = [font, size](std::string_view text) {
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
  };
  view.measure_wrapped = [font, size](const WrapEntry& wrap, std::string_view text) {
    ImFont* face = wrap.font != nullptr ? wrap.font : font;
    const float at = wrap.font != nullptr && wrap.font_size > 0.0f ? wrap.font_size : size;
    return face->CalcTextSizeA(at, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
  };
  view.em = view.measure("abcdefghij") / 10.0f;
  view.line_height = size + g.Style.ItemSpacing.y;
  view.nav_focus = g.NavId;
  view.active_item = g.ActiveId;
  for (const ImGuiWindow* window : g.Windows) {
    if (window != nullptr && window->Active && (window->Flags & ImGuiWindowFlags_Tooltip) != 0) {
      view.tooltip_windows.push_back(window->Rect());
    }
  }
  view.draw_data = ImGui::GetDrawData();
  view.mouse = g.IO.MousePos;
  view.item_spacing_y = g.Style.ItemSpacing.y;
  view.bare_label_tiers = &frame_bare_label_tiers();
  view.selection_expected = &frame_selection_expected();
  // The viewport outlines a selected facet's label in this colour; the
  // audit looks for exactly it among the label's vertices.
  view.label_outline = selected_label_outline_colour();
  for (const ImGuiWindow* window : g.Windows) {
    if (window == nullptr || !window->Active || !window->DockIsActive) continue;
    // The pane's region: the marker it recorded over its inner clip.
    for (const LedgerEntry& entry : frame_ledger()) {
      if (!entry.marker || entry.part || entry.draw_list != window->DrawList) continue;
      if (std::abs(entry.y - window->InnerClipRect.Min.y) > 0.5f) continue;
      view.panes.push_back({entry.id, window->Pos.y - window->Scroll.y, window->WindowPadding.y});
      break;
    }
  }
  if (ledger_debug_requested()) view.ledger_debug = &std::cerr;
  return view;
}

std::string screen_audit(const TreeSnapshot& tree, std::string_view window_title) {
  const std::optional<AuditView> view = live_audit_view(tree, window_title);
  return view ? audit_screen(*view) : std::string();
}

}  // namespace orvel::shell::desktop::detail
