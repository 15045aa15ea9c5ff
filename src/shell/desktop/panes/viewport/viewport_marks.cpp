// The marks over and around the viewport's image that the UI audit reads
// back (the selection the view should show, the centre meet, the selection
// outline, lost meets, the replay caption) and the state the panel reports
// to the model after each frame.

#define IMGUI_DEFINE_MATH_OPERATORS
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// An empty tier list adds nothing, which is how a dropped tier vanishes from the expectation.
void append_all(std::set<std::string>& into, const std::map<std::string, base::TierId>& tier_of,
                const std::vector<base::TierId>& tiers) {
  for (const auto& [facet, tier] : tier_of) {
    if (std::find(tiers.begin(), tiers.end(), tier) != tiers.end()) into.insert(facet);
  }
}

}  // namespace

// Turns the selection into the facet ids the view should highlight: entries are first carried
// through the staged result, then a live session may override them, and last the set is cut to the
// facets on the stone. record_selection_check compares the outcome with what was drawn.
std::set<std::string> expected_selection(const application::SelectionModel& selection,
                                         const SelectionView& view) {
  // Stays empty when no design is displayed, so selected tiers then add no facets.
  std::map<std::string, base::TierId> tier_of;
  if (view.displayed != nullptr) {
    const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(*view.displayed);
    for (const domain::FacetInstance& facet : expansion->facets) {
      tier_of.emplace(facet.semantic_id.to_string(), facet.semantic_id.tier_id);
    }
  }
  std::set<std::string> expected;
  for (const application::SelectionObject& entry : selection.entries) {
    if (const auto* tier = std::get_if<base::TierId>(&entry)) {
      // A tier stands for itself until the staged result says otherwise: dropped, it stands for
      // none; split, for the tiers it became. If T was split into A and B, the facets of A and B
      // are expected.
      std::vector<base::TierId> tiers{*tier};
      if (view.staged != nullptr) {
        const auto& dropped = view.staged->dropped;
        if (std::find(dropped.begin(), dropped.end(), *tier) != dropped.end()) tiers.clear();
        for (const auto* changes : {&view.staged->splits, &view.staged->blank_splits}) {
          for (const auto& [source, became] : *changes) {
            // The source is compared with the selected tier and not with the replaced list, so
            // splits are not chained. This runs after the dropped test, so a tier both dropped and
            // split ends up as its replacements.
            if (source == *tier) tiers = became;
          }
        }
      }
      append_all(expected, tier_of, tiers);
    } else if (const auto* facet = std::get_if<domain::FacetSemanticId>(&entry)) {
      if (view.staged == nullptr) {
        expected.insert(facet->to_string());
        continue;
      }
      // A facet is expected under each id the map gives it; one the map doesn't mention is not
      // expected.
      for (const auto& [before, after] : view.staged->facet_map) {
        if (before == *facet) expected.insert(after.to_string());
      }
    }
  }
  // A tier being edited replaces the whole selection, even when nothing was selected. Only without
  // one does the hidden flag empty the set.
  if (view.live != nullptr) {
    if (const std::optional<domain::Tier>& edited = view.live->stone().edited(); edited) {
      expected.clear();
      append_all(expected, tier_of, {edited->id});
    } else if (view.selection_hidden) {
      expected.clear();
    }
  }
  // Runs last so that it also covers the edited tier's facets. A facet the design lists but the
  // stone doesn't carry can't be drawn, so expecting it would report a false mismatch.
  std::erase_if(expected, [&](const std::string& id) { return !view.on_stone.contains(id); });
  return expected;
}

// Records an entry only on a mismatch, but stores the expected set for the frame either way.
void record_selection_check(const std::vector<std::string>& drawn_ids, const SelectionView& view,
                            std::set<std::string> expected) {
  std::set<std::string> drawn;
  bool foreign = false;
  std::set<std::string> displayed;
  if (view.displayed != nullptr) {
    const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(*view.displayed);
    for (const domain::FacetInstance& facet : expansion->facets) {
      displayed.insert(facet.semantic_id.to_string());
    }
  }
  for (const std::string& id : drawn_ids) {
    // An id the displayed design doesn't know is a mismatch in itself. One the design knows but
    // the stone lacks is merely left out of the comparison: with a and b drawn, only a on the
    // stone and a expected, nothing is reported.
    if (!displayed.contains(id)) foreign = true;
    if (view.on_stone.contains(id)) drawn.insert(id);
  }
  // The comparison must come before the move on the next line, which takes the contents of
  // `expected`.
  const bool missing = foreign || drawn != expected;
  frame_selection_expected() = std::move(expected);
  if (!missing) return;
  LedgerEntry entry;
  entry.id = ids::viewport;
  entry.text = "selection";
  entry.enabled = false;
  entry.part = true;  // stands for no drawn item
  entry.mark = "selection-missing";
  frame_ledger().push_back(std::move(entry));
}

// The ring is drawn at the meet plus the offset, while the ledger entry is placed where `centred`
// projects. The entry therefore doesn't follow the ring when a probe leaves it unmoved or undrawn,
// and the two can be told apart.
void draw_center_meet_ring(const geometry::Vec3& meet, const geometry::Vec3& offset,
                           const geometry::Vec3& centred, const Node* meet_node,
                           const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas) {
  const geometry::Vec3 shift = ui_probes().meet_ring_unmoved ? geometry::Vec3{} : offset;
  if (const auto p = screen_point(canvas, scene, geometry::add(meet, shift));
      p && canvas.list != nullptr && !ui_probes().no_meet_ring) {
    // The wide halo goes down first so that it shows as a rim on both sides of the thinner ring.
    canvas.list->AddCircle(*p, 9.0f, theme::palette::mark_halo, 0, 5.0f);
    canvas.list->AddCircle(*p, 9.0f, meet_ring_colour(), 0, 2.5f);
    canvas.list->AddCircleFilled(*p, 2.5f, meet_ring_colour());
  }
  const auto at = screen_point(canvas, scene, centred);
  if (!at || meet_node == nullptr) return;
  LedgerEntry entry;
  entry.id = meet_node->id;
  entry.text = display(*meet_node);
  entry.marker = true;
  entry.mark = "meet-ring";
  entry.x = at->x;
  entry.y = at->y;
  entry.draw_list = canvas.list;
  frame_ledger().push_back(std::move(entry));
}

// The result is the top left corner and the size, not two corners. Segment ends that don't project
// are skipped, and with none left there is no box.
std::optional<std::pair<ImVec2, ImVec2>> selection_outline_box(const renderer::SceneSnapshot& scene,
                                                               const OverlayCanvas& canvas) {
  std::optional<ImVec2> lo;
  std::optional<ImVec2> hi;
  for (const renderer::OutlineSegment& segment : renderer::selection_outline(scene)) {
    for (const geometry::Vec3& end : {segment.start, segment.end}) {
      const auto p = screen_point(canvas, scene, end);
      if (!p) continue;
      lo = lo ? ImMin(*lo, *p) : *p;
      hi = hi ? ImMax(*hi, *p) : *p;
    }
  }
  // Both corners are set by the same point, so testing one is enough.
  if (!lo) return std::nullopt;
  // For an image from (0, 0) to (800, 600), corners (-20, 40) and (90, 100) become corner (0, 40)
  // and size (90, 60). An outline wholly outside collapses onto the border, where the minimum of
  // one pixel keeps the box from being empty.
  const ImVec2 near = ImClamp(*lo, canvas.image_min, canvas.image_max);
  const ImVec2 far = ImClamp(*hi, canvas.image_min, canvas.image_max);
  return std::pair{near, ImMax(far - near, ImVec2(1.0f, 1.0f))};
}

void record_selection_outline(const TreeSnapshot& snapshot, const renderer::SceneSnapshot& scene,
                              const OverlayCanvas& canvas) {
  const Node* node = node_named(snapshot.root, ids::viewport_selection);
  if (node == nullptr) return;
  const auto box = selection_outline_box(scene, canvas);
  // The second value is a size, so it is added to the corner to get the far one.
  if (box) record_marker(*node, box->first, box->first + box->second);
}

void draw_lost_meets(const std::vector<ShownSelection::Mark>& lost, const TreeSnapshot& snapshot,
                     const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas) {
  constexpr ImU32 red = theme::palette::mark_warning;
  for (std::size_t n = 0; n < lost.size(); ++n) {
    // The nodes are numbered from 1, so lost[0] belongs to lost meet 1. A mark without a node or a
    // screen position is skipped and the others keep their numbers.
    const Node* node = node_named(snapshot.root, ids::viewport_lost_meet(n + 1));
    if (node == nullptr) continue;
    const auto p = screen_point(canvas, scene, lost[n].position);
    if (!p) continue;
    if (canvas.list != nullptr) {
      canvas.list->AddCircle(*p, 6.5f, theme::palette::mark_shadow, 16, 3.5f);
      canvas.list->AddCircle(*p, 5.0f, red, 16, 1.5f);
      canvas.list->AddLine(*p + ImVec2(-3.0f, -3.0f), *p + ImVec2(3.0f, 3.0f), red, 1.5f);
      canvas.list->AddLine(*p + ImVec2(-3.0f, 3.0f), *p + ImVec2(3.0f, -3.0f), red, 1.5f);
    }
    // Recorded even without a draw list. The box spans the red circle's radius of 5 and leaves out
    // the wider shadow.
    record_marker(*node, *p - ImVec2(5.0f, 5.0f), *p + ImVec2(5.0f, 5.0f));
  }
}

void draw_replay_caption(const TreeSnapshot& snapshot, ImVec2 image_min) {
  const Node* node = node_named(snapshot.root, ids::viewport_replay);
  if (node == nullptr) return;
  const std::string text = display(*node);
  const ImVec2 pos = image_min + ImVec2(8.0f, 6.0f);
  ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), pos, theme::palette::mark_hint_text,
                                      text.c_str(), text.c_str() + text.size(), 0.0f, nullptr);
  // The false keeps "##" and what follows it in the measurement, as AddText draws them too; the
  // area would otherwise be too narrow for such a text.
  record_area(*node, text, pos, pos + ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false));
}

// Choices 1 to 4 are looked up one lower, so 3 asks for "Profile". Choice 5 resets distance and
// pan but keeps the angles, and other values do nothing.
void apply_gizmo_choice(int choice, WorkstationModel& model, viewport::Controller& controller) {
  static constexpr std::array<const char*, 4> views{"Crown", "Pavilion", "Profile", "Side"};
  if (choice >= 1 && choice <= 4) {
    // A refusal leaves the view as it is; the gizmo has nothing to say.
    (void)model.dispatch("viewport.view", views[static_cast<std::size_t>(choice - 1)]);
  } else if (choice == 5) {
    viewport::OrbitCamera camera = controller.camera();
    camera.distance = 3.2;
    camera.pan_x = 0.0;
    camera.pan_y = 0.0;
    controller.set_camera(camera, "gizmo-reset");
  }
}

void draw_preview_caption(const TreeSnapshot& snapshot, bool borderless) {
  const Node* node = node_named(snapshot.root, ids::viewport_preview);
  if (node == nullptr) return;
  const theme::FontGuard font(theme::fonts().small);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  ImGui::TextColored(theme::palette::mark_name_text, "%s", node->name.c_str());
  // Read before the value is drawn, because the next item replaces LastItemData.
  const float name_right = GImGui->LastItemData.Rect.Max.x;
  // A borderless window leaves its own margin of 8: in a window 300 wide with the cursor at 10,
  // the text gets 282.
  const float width = borderless ? ImGui::GetWindowWidth() - 8.0f - ImGui::GetCursorPosX()
                                 : ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  text_wrapped(node->value, width);
  ImGui::PopStyleColor();
  const ImRect value = GImGui->LastItemData.Rect;
  // The area runs from the name's top left to the value's bottom, and as far right as the wider of
  // the two.
  record_area(*node, node->name + ": " + node->value, top_left,
              ImVec2(std::max(name_right, value.Max.x), value.Max.y));
}

// The hovered id is looked up in the displayed design, so an id left from another design shows no
// tooltip.
void draw_facet_tooltip(const viewport::Controller& controller, const domain::Design& displayed,
                        NumericLocale locale) {
  const std::optional<std::string>& hovered = controller.hovered();
  if (!hovered) return;
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(displayed);
  for (const domain::FacetInstance& facet : expansion->facets) {
    if (facet.semantic_id.to_string() != *hovered) continue;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(40.0f * ImGui::GetFontSize());
    const std::string text = terms::facet_tooltip(displayed, facet, locale);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    return;
  }
}

// Only yaw and pitch are compared, so a zoomed or panned view keeps its name. The tolerance
// absorbs rounding from repeated turns; an angle between the standard views gives an empty name.
std::string standard_view_name(const viewport::OrbitCamera& camera) {
  for (const auto& [name, view] : standard_views()) {
    const viewport::OrbitCamera standard = viewport::standard_view(view);
    if (std::abs(standard.yaw - camera.yaw) < 1e-6 && std::abs(standard.pitch - camera.pitch) < 1e-6) {
      return std::string(name);
    }
  }
  return {};
}

ViewportState viewport_state_for(const viewport::Controller& controller, NumericLocale locale) {
  const viewport::PreviewSettings& preview = controller.preview();
  ViewportState state;
  state.view = standard_view_name(controller.camera());
  state.orthographic = controller.camera().projection == viewport::Projection::orthographic;
  state.gem_available = controller.gem_preview_available();
  state.gem_mode = controller.mode() == renderer::ViewMode::gem;
  state.labels_visible = controller.labels_visible();
  for (const auto& [model, label] : lighting_rigs()) {
    // The first rig that matches supplies the label, while the loop goes on so that the choices
    // list is complete.
    if (model == preview.lighting && state.lighting.empty()) state.lighting = label;
    state.lighting_choices.emplace_back(label);
  }
  state.head_shadow_degrees = preview.head_shadow;
  state.rock = preview.rock;
  state.exposure = preview.exposure;
  state.material = preview.material.key;
  state.head_shadow_choices.assign(head_shadows().begin(), head_shadows().end());
  state.refractive_index = preview.material.refractive_index;
  state.dispersion = preview.material.dispersion;
  const renderer::Color& tint = preview.material.tint;
  // Semicolons keep the three channels apart even in a locale that writes decimals with a comma.
  state.body_color = format_number(tint.r, locale) + "; " + format_number(tint.g, locale) + "; " +
                     format_number(tint.b, locale);
  state.preview_size_mm = preview.size_mm;
  state.summary = controller.summary();
  return state;
}

}  // namespace orvel::shell::desktop::detail
