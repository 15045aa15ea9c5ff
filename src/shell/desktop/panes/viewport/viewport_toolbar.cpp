// The viewport's toolbar row: the view mode, the standard views, projection,
// labels and the render settings, with what does not fit behind "More";
// also the number field and the banner line the panel draws nodes with.
// Every item is a node of the tree; acting on one sends the node's action
// to the model, never to the camera.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// After the standard views, in their own order, come these.
constexpr std::array<std::string_view, 3> after_views{ids::viewport_projection, ids::viewport_labels,
                                                      ids::viewport_render};

// Ids accepted here need a place in order_of as well, or they would sort behind the others.
bool toolbar_candidate(std::string_view id) {
  return ids::parse_viewport_view(id).has_value() || id == ids::viewport_projection || id == ids::viewport_labels ||
         id == ids::viewport_render;
}

// With n standard views, a view ranks by its place among them, projection is n, labels n + 1 and
// render n + 2. An id found in neither table ranks n + 3, after them all.
std::size_t order_of(std::string_view id) {
  const auto& views = ids::viewport_view_names;
  if (const std::optional<std::string_view> view = ids::parse_viewport_view(id)) {
    const auto found = std::find(views.begin(), views.end(), *view);
    if (found != views.end()) return static_cast<std::size_t>(found - views.begin());
  }
  return views.size() +
         static_cast<std::size_t>(std::find(after_views.begin(), after_views.end(), id) - after_views.begin());
}

float text_width(std::string_view text) {
  // Both ends are passed because a string_view need not end in a null character.
  return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

// The components of the model's body colour text; a part that does not read
// stays 1.
std::array<float, 3> body_colour_now(const WorkstationModel& model) {
  std::array<float, 3> rgb{1.0f, 1.0f, 1.0f};
  std::string_view text = model.viewport_state().body_color;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t cut = i < 2 ? text.find(';') : std::string_view::npos;
    if (const std::optional<double> value = quantities::parse(text.substr(0, cut), model.numeric_locale())) {
      rgb[i] = static_cast<float>(*value);
    }
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return rgb;
}

void draw_body_colour(WorkstationModel& model, const Node& node) {
  const bool enabled = has(node, State::enabled);
  // Taken before the name is drawn; afterwards the cursor has moved on and the row's left edge
  // could not be recovered for the ledger entry.
  const float row_x = ImGui::GetCursorScreenPos().x;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(node.name.c_str());
  ImGui::SameLine();
  std::array<float, 3> rgb = body_colour_now(model);
  ImGui::BeginDisabled(!enabled);
  const std::string label = "##" + node.id;
  // The swatch edits a local array. A change leaves as one text of three numbers joined by "; ",
  // and the next frame starts again from the model, so a colour the model does not accept does not
  // stay.
  if (ImGui::ColorEdit3(label.c_str(), rgb.data(), ImGuiColorEditFlags_NoInputs)) {
    const NumericLocale locale = model.numeric_locale();
    act(model, node.id, ActionKind::set_value,
        format_number(rgb[0], locale) + "; " + format_number(rgb[1], locale) + "; " +
            format_number(rgb[2], locale));
  }
  ImGui::EndDisabled();
  tooltip(node);
  record(node, node.name + ": " + node.value, enabled);
  // The entry stands for the whole row, its name included.
  std::vector<LedgerEntry>& ledger = frame_ledger();
  // The width must grow before x moves, or the difference would be 0. An entry at x 140, 30 wide,
  // in a row starting at 80 becomes x 80, 90 wide, with its right edge still at 170. The id test
  // avoids widening another node's entry.
  if (!ledger.empty() && ledger.back().id == node.id && ledger.back().x > row_x) {
    ledger.back().w += ledger.back().x - row_x;
    ledger.back().x = row_x;
  }
}

void draw_render_setting(WorkstationModel& model, const Node& child) {
  const std::string_view id = child.id;
  if (id == ids::viewport_render_lighting) return draw_choice(model, child, 170.0f);
  if (id == ids::viewport_render_material) return draw_choice(model, child, 210.0f);
  if (id == ids::viewport_render_head_shadow) return draw_choice(model, child, 120.0f);
  // The last three arguments are drag step, minimum and maximum. The bounds of exposure and size
  // equal the clamps in apply_viewport_request; change them together, or the field will offer
  // values the request then cuts.
  if (id == ids::viewport_render_exposure) return draw_number(model, child, 0.01f, 0.25f, 4.0f);
  if (id == ids::viewport_render_dispersion) return draw_number(model, child, 0.0005f, 0.0f, 0.2f);
  if (id == ids::viewport_render_refractive_index) return draw_number(model, child, 0.002f, 1.3f, 3.0f);
  if (id == ids::viewport_render_size) return draw_number(model, child, 0.1f, 1.0f, 40.0f);
  if (id == ids::viewport_render_body_color) return draw_body_colour(model, child);
  draw_button(model, child, true, true);
}

void draw_toolbar_item(WorkstationModel& model, const Node& node) {
  if (node.id == ids::viewport_render) {
    const std::string label = display(node) + "##" + node.id;
    // The popup is opened and begun under the same name in the same id scope, and BeginPopup runs
    // on every frame, drawing the settings while it is open.
    if (ImGui::Button(label.c_str())) ImGui::OpenPopup("##render-settings");
    tooltip(node);
    record(node, display(node), true);
    if (ImGui::BeginPopup("##render-settings", ImGuiWindowFlags_NoNavInputs)) {
      for (const Node& child : node.children) draw_render_setting(model, child);
      ImGui::EndPopup();
    }
    return;
  }
  const bool selected = has(node, State::selected);
  // Three colours are pushed whether or not the item is selected, so the pop of 3 below must be
  // changed along with them.
  ImGui::PushStyleColor(ImGuiCol_Button, selected ? theme::palette::select_pill_bg : theme::palette::clear);
  ImGui::PushStyleColor(ImGuiCol_Border, selected ? theme::palette::select_pill_border : theme::palette::clear);
  ImGui::PushStyleColor(ImGuiCol_Text,
                        selected ? theme::palette::pill_text_selected : theme::palette::pill_text);
  draw_button(model, node, true, true);
  ImGui::PopStyleColor(3);
}

// Keyboard navigation left on a viewport item the model no longer focuses
// would steal the next key from the focused node. Dear ImGui offers no
// public way to drop the navigation item; this reaches its internal setter,
// whose signature belongs to the vendored version checked below.
void drop_stale_viewport_navigation(const TreeSnapshot& snapshot) {
  static_assert(IMGUI_VERSION_NUM == 19300, "SetNavID's use here was written for Dear ImGui 1.93.0");
  ImGuiContext& g = *GImGui;
  // With no navigation item or window there is nothing to drop.
  if (g.NavId == 0 || g.NavWindow == nullptr) return;
  for (const LedgerEntry& entry : frame_ledger()) {
    // An item id of 0 marks an entry that cannot be matched to a widget. The first entry holding
    // the navigation item settles the matter, and it is cleared only if it belongs to the viewport
    // and the model's focus is elsewhere.
    if (entry.item_id == 0 || entry.item_id != g.NavId) continue;
    if (entry.id.starts_with("viewport.") && snapshot.focus != entry.id) {
      ImGui::SetNavID(0, ImGuiNavLayer_Main, 0, ImRect());
    }
    return;
  }
}

}  // namespace

// Pure arithmetic, without drawing. With x 100, spacing 8, a reserve of 40 and three items 50
// wide, the checks reach 202, 254 and 270. A right edge of 300 shows all three, 260 moves the
// third to the overflow, and 250 moves the second and third.
ToolbarFit fit_toolbar(std::span<const ToolbarFitItem> items, float x, float right, float spacing,
                       std::optional<float> more_reserve) {
  ToolbarFit fit;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float gap = fit.shown.empty() ? spacing + 4.0f : 2.0f;
    const bool last = i + 1 == items.size();
    // Room for "More" is held back for every item but the last: if the last one is still in the
    // running, nothing has overflowed and "More" will not be needed.
    const float reserve = !last && more_reserve ? *more_reserve : 4.0f;
    // Once one item overflows, the later ones follow even if they are narrow enough, so the shown
    // items are always an unbroken start of the order.
    if (fit.overflow.empty() && x + gap + items[i].width + reserve <= right) {
      fit.shown.push_back(items[i].id);
      x += gap + items[i].width;
    } else {
      fit.overflow.push_back(items[i].id);
    }
  }
  return fit;
}

void draw_viewport_toolbar(WorkstationModel& model) {
  const std::shared_ptr<const TreeSnapshot>& snapshot = cached_snapshot();
  if (!snapshot) return;
  const Node* bar = node_named(snapshot->root, ids::viewport);
  if (bar == nullptr) return;

  // Pushed after the early returns so that it is always matched by the pop, and before measuring,
  // since style is a reference and the widths below use this padding.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(9.0f, 4.0f));
  const ImGuiStyle& style = ImGui::GetStyle();
  std::vector<const Node*> candidates;
  const Node* more = nullptr;
  // Items are collected both from the bar and from inside "viewport.more", so one that sits in the
  // overflow is measured again and can return to the row when there is room.
  for (const Node& child : bar->children) {
    if (toolbar_candidate(child.id)) candidates.push_back(&child);
    if (child.id != "viewport.more") continue;
    more = &child;
    for (const Node& inner : child.children) {
      if (toolbar_candidate(inner.id)) candidates.push_back(&inner);
    }
  }
  // Puts the items from both places back into one fixed order, whichever of them each came from.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Node* a, const Node* b) { return order_of(a->id) < order_of(b->id); });

  for (const Node& child : bar->children) {
    if (child.id == ids::viewport_mode) draw_choices(model, child);
  }

  std::vector<ToolbarFitItem> items;
  for (const Node* node : candidates) {
    // A text 40 wide counts as 40 + 18 + 2 = 60, or 64 when selected. These estimates must not
    // fall below what is drawn, or the row would run past the right edge.
    const float extra = has(*node, State::selected) ? 6.0f : 2.0f;
    items.push_back(ToolbarFitItem{node->id, text_width(display(*node)) + 2.0f * style.FramePadding.x + extra});
  }
  std::optional<float> reserve;
  if (more != nullptr) {
    reserve = text_width(display(*more)) + 2.0f * style.FramePadding.x + style.ItemSpacing.x + 6.0f;
  }
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  // The row starts at the right edge of the last item submitted, so the mode choices must be drawn
  // before this and nothing may be drawn in between.
  const ToolbarFit fit = fit_toolbar(items, ImGui::GetItemRectMax().x, right, style.ItemSpacing.x, reserve);
  const auto node_of = [&](const std::string& id) {
    // The result of the search is dereferenced unchecked, so only ids taken from the candidates
    // may be passed; those in fit are.
    return *std::find_if(candidates.begin(), candidates.end(), [&](const Node* node) { return node->id == id; });
  };

  if (!fit.shown.empty()) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The track belongs under the buttons, but its size is known only once they are drawn. They go
    // to channel 1, the track to channel 0, and merging puts channel 0 underneath.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImVec2 top_left;
    ImVec2 corner;
    for (std::size_t i = 0; i < fit.shown.size(); ++i) {
      // These gaps must stay within those fit_toolbar counts: it allows spacing + 4 before the
      // first item, against spacing + 2 here, and 2 between the others.
      ImGui::SameLine(0.0f, i == 0 ? style.ItemSpacing.x + 2.0f : 2.0f);
      draw_toolbar_item(model, *node_of(fit.shown[i]));
      if (i == 0) {
        top_left = ImGui::GetItemRectMin();
        corner = ImGui::GetItemRectMax();
      }
      corner = ImVec2(std::max(corner.x, ImGui::GetItemRectMax().x), std::max(corner.y, ImGui::GetItemRectMax().y));
    }
    draw->ChannelsSetCurrent(0);
    theme::draw_segment_track(ImVec2(top_left.x - 2.0f, top_left.y - 2.0f), ImVec2(corner.x + 2.0f, corner.y + 2.0f));
    draw->ChannelsMerge();
  }
  // Reported even when empty, so the model also learns that everything fits again.
  model.toolbar_overflow_observed(fit.overflow);

  if (!fit.overflow.empty() && more != nullptr) {
    ImGui::SameLine();
    const std::string label = more->name + "##viewport.more";
    if (ImGui::Button(label.c_str())) {
      ImGui::OpenPopup("##viewport.more");
    } else if (more_requested()) {
      more_requested() = false;
      ImGui::OpenPopup("##viewport.more");
    }
    tooltip(*more);
    record(*more, display(*more), true);
    if (ImGui::BeginPopup("##viewport.more", ImGuiWindowFlags_NoNavInputs)) {
      for (const std::string& id : fit.overflow) draw_toolbar_item(model, *node_of(id));
      ImGui::EndPopup();
    }
  }
  ImGui::PopStyleVar();
  // Runs last because it looks through the frame's ledger, which by now holds the toolbar's own
  // entries.
  drop_stale_viewport_navigation(*snapshot);
}

void draw_number(WorkstationModel& model, const Node& node, float step, float min, float max) {
  const NumericLocale locale = model.numeric_locale();
  const std::optional<double> parsed = quantities::parse(node.value, locale);
  // Text that does not parse starts the drag from the minimum, though the field still shows the
  // text itself.
  float value = parsed ? static_cast<float>(*parsed) : min;
  const std::string line = node.name + ": " + node.value;
  // A read-only node is plain text without a field and is recorded as not enabled.
  if (has(node, State::read_only)) {
    ImGui::TextDisabled("%s:", node.name.c_str());
    ImGui::SameLine();
    ImGui::TextUnformatted(node.value.c_str());
    tooltip(node);
    record(node, line, false);
    return;
  }
  const bool enabled = has(node, State::enabled);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(node.name.c_str());
  ImGui::SameLine();
  // The field shows the node's own text, so it changes only when the model
  // says so; a "%" in it must not read as a format directive.
  std::string format;
  for (const char c : node.value) {
    format += c;
    // "12%" becomes "12%%", which is shown as "12%" again.
    if (c == '%') format += '%';
  }
  ImGui::SetNextItemWidth(110.0f);
  ImGui::BeginDisabled(!enabled);
  const std::string label = "##" + node.id;
  // AlwaysClamp applies the bounds to a typed number as well as to a dragged one. The new value is
  // sent as an action and not kept here.
  if (ImGui::DragFloat(label.c_str(), &value, step, min, max, format.c_str(), ImGuiSliderFlags_AlwaysClamp)) {
    act(model, node.id, ActionKind::set_value, format_number(value, locale));
  }
  ImGui::EndDisabled();
  tooltip(node);
  record(node, line, enabled);
}

// Wraps the text to the width left in the region, so a long banner grows downwards instead of
// being cut off.
void draw_banner(const Node& node) {
  ImGui::PushStyleColor(ImGuiCol_Text, theme::palette::panel_title_text);
  text_wrapped(display(node), ImGui::GetContentRegionAvail().x);
  ImGui::PopStyleColor();
  tooltip(node);
  record(node, display(node), true);
}

}  // namespace orvel::shell::desktop::detail
