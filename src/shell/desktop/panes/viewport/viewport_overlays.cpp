// The overlays over the stone's image that do not depend on a session: the
// screen mapping and face visibility every overlay shares, the facet labels
// and the fitted rough stone.

#define IMGUI_DEFINE_MATH_OPERATORS
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>

#include "domain/display.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

constexpr ImU32 label_backing = theme::palette::label_backing;
constexpr ImU32 selected_label_text = theme::palette::label_selected_text;
constexpr ImU32 label_shadow = theme::palette::label_shadow;
constexpr ImU32 label_text = theme::palette::label_text;

ImVec2 text_size(const std::string& text) {
  // The false keeps everything after a double hash in the measure. AddText draws such text in
  // full, so hiding it here would make the box too small.
  return ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false);
}

// Returns a reference into the label, so the label must outlive its use. The full form leaves the
// switch for the return at the end.
const std::string& form_text(const viewport::FacetLabel& label, LabelForm form) {
  switch (form) {
    case LabelForm::index: return label.index_text;
    case LabelForm::tier: return label.tier_label;
    case LabelForm::full: break;
  }
  return label.label;
}

// One placement pass over the labels with each tier in its form; the kept
// labels as (label index, text, size), in the order placement kept them.
struct Kept {
  // Index into the labels given to place_pass, not into the shorter list of candidates, so callers
  // can get back to the label's tier and facet.
  std::size_t label = 0;
  std::string text;
  ImVec2 size;
};

std::vector<Kept> place_pass(const std::vector<viewport::FacetLabel>& labels,
                             const std::map<std::string, LabelForm>& forms, const OverlayCanvas& canvas) {
  std::vector<viewport::LabelCandidate> candidates;
  std::vector<viewport::LabelBox> boxes;
  std::vector<Kept> offered;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const viewport::FacetLabel& label = labels[i];
    const auto form = forms.find(label.tier_id);
    // A tier without an entry in forms falls back to its full text.
    const std::string& text = form_text(label, form == forms.end() ? LabelForm::full : form->second);
    // Skipped before the three pushes below, which must stay in step: place_labels answers with
    // indices that have to fit candidates, boxes and offered alike.
    if (text.empty()) continue;
    const ImVec2 s = text_size(text);
    candidates.push_back({label.facet_id, label.anchor, label.priority, label.triangles});
    // Anchors are in image pixels while the text is measured in screen units, so the size is
    // scaled up to match: at a scale of 2, a text 30 wide takes a box of 60. Drawing divides the
    // anchor by the same scale.
    boxes.push_back({static_cast<double>(s.x * canvas.scale_x), static_cast<double>(s.y * canvas.scale_y)});
    offered.push_back({i, text, s});
  }
  std::vector<Kept> kept;
  // The entries are moved out in the order placement returns them, so offered must not be read
  // after this loop.
  for (const std::size_t k : viewport::place_labels(candidates, boxes, 2.0)) kept.push_back(std::move(offered[k]));
  return kept;
}

// Leaves position, size and draw list unset; callers that stand for something drawn fill them in.
LedgerEntry overlay_entry(std::string id, std::string text, std::string mark) {
  LedgerEntry entry;
  entry.id = std::move(id);
  entry.text = std::move(text);
  entry.mark = std::move(mark);
  return entry;
}

const RoughViewportOverlay*& active_rough() {
  // One pointer for the whole process, null until it is set. It does not own the overlay, so
  // whoever sets it must keep the overlay alive or set null before it goes.
  static const RoughViewportOverlay* overlay = nullptr;
  return overlay;
}

}  // namespace

std::optional<ImVec2> screen_point(const OverlayCanvas& canvas, const renderer::SceneSnapshot& scene,
                                   const geometry::Vec3& point) {
  const std::optional<viewport::ScreenPoint> p = viewport::project(scene.camera, scene.display, point);
  // Passes on a point that cannot be projected as empty; each caller decides whether to drop the
  // mark, the corner or the whole triangle.
  if (!p) return std::nullopt;
  // From image pixels to the screen: with the image starting at x = 100 and a scale of 2, a
  // projected x of 300 lands at 250.
  return ImVec2(canvas.image_min.x + static_cast<float>(p->x) / canvas.scale_x,
                canvas.image_min.y + static_cast<float>(p->y) / canvas.scale_y);
}

std::vector<bool> facing_faces(const geometry::Solid& solid, const renderer::Camera& camera) {
  using geometry::add;
  using geometry::cross;
  using geometry::dot;
  using geometry::subtract;
  geometry::Vec3 mean{};
  for (const geometry::Vertex& v : solid.vertices) mean = add(mean, v.position);
  // A solid without vertices keeps the zero vector, which avoids a division by zero.
  if (!solid.vertices.empty()) mean = geometry::divided(mean, static_cast<double>(solid.vertices.size()));

  // Faces skipped below stay false, so a malformed face counts as turned away, and the result
  // keeps one entry for every face.
  std::vector<bool> facing(solid.faces.size(), false);
  const std::size_t count = solid.vertices.size();
  for (std::size_t f = 0; f < solid.faces.size(); ++f) {
    const std::vector<std::uint64_t>& loop = solid.faces[f].loop;
    if (loop.size() < 3) continue;
    // Checked for the whole loop before any corner is read, since the centre and the normal below
    // index the vertices directly.
    if (std::any_of(loop.begin(), loop.end(), [&](std::uint64_t i) { return i >= count; })) continue;
    geometry::Vec3 g{};
    for (const std::uint64_t i : loop) g = add(g, solid.vertices[i].position);
    g = geometry::divided(g, static_cast<double>(loop.size()));
    const geometry::Vec3& a = solid.vertices[loop[0]].position;
    // Taken from the first three corners, in whichever winding the loop has; the test against the
    // middle below settles the sign. If the three lie on one line the normal is zero and the face
    // does not count as facing.
    geometry::Vec3 n = cross(subtract(solid.vertices[loop[1]].position, a),
                             subtract(solid.vertices[loop[2]].position, a));
    // Outwards is away from the solid's own middle: a convex solid holds
    // its vertex mean, wherever the origin lies.
    if (dot(subtract(g, mean), n) < 0.0) n = geometry::scaled(n, -1.0);
    // An orthographic view has one direction for all faces. In perspective it runs from each
    // face's own centre to the eye, so two parallel faces can differ.
    const geometry::Vec3 view = camera.orthographic ? subtract(camera.eye, camera.target) : subtract(camera.eye, g);
    // A face seen exactly edge-on gives zero and is not facing.
    facing[f] = dot(view, n) > 0.0;
  }
  return facing;
}

// ---- Facet labels ------------------------------------------------------------

ImU32 selected_label_outline_colour() {
  return ImGui::ColorConvertFloat4ToU32(theme::palette::label_selected_outline);
}

void draw_facet_label(ImDrawList& list, ImVec2 pos, const std::string& text, bool selected) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  if (selected) {
    const ImVec2 s = text_size(text);
    // The backing reaches 2 pixels beyond the text on each side, while pos stays the text's own
    // corner, so selecting a label does not shift its words.
    list.AddRectFilled(pos - ImVec2(2.0f, 2.0f), pos + s + ImVec2(2.0f, 2.0f), label_backing, 3.0f);
    list.AddRect(pos - ImVec2(2.0f, 2.0f), pos + s + ImVec2(2.0f, 2.0f), selected_label_outline_colour(), 3.0f, 0,
                 1.5f);
    list.AddText(pos, selected_label_text, begin, end);
    return;
  }
  // The shadow goes first, one pixel down and right, so that the text lies over it.
  list.AddText(pos + ImVec2(1.0f, 1.0f), label_shadow, begin, end);
  list.AddText(pos, label_text, begin, end);
}

std::map<std::string, LabelForm> choose_label_forms(LabelCounts counts,
                                                    const std::vector<std::string>& bare_tiers) {
  // Index-only labels are told apart by their tier alone, so one tier at
  // most may show them.
  std::string index_tier;
  // The order of bare_tiers is the order of preference: the first tier with at least one index
  // label placed wins, and the later ones are not looked at.
  for (const std::string& tier : bare_tiers) {
    const auto found = counts.find(tier);
    if (found != counts.end() && found->second[1] > 0) {
      index_tier = tier;
      break;
    }
  }
  std::map<std::string, LabelForm> forms;
  for (auto& [tier, c] : counts) {
    // Clearing the count takes the index form out of the running for every other tier. counts is
    // the function's own copy, so the caller's is untouched.
    if (tier != index_tier) c[1] = 0;
    // Slots 0, 1 and 2 count the full, index and tier forms. The comparisons are strict, so a tie
    // goes to full before index, and to either before tier. Counts of 3, 5, 5 give index to the
    // chosen tier; for another tier they become 3, 0, 5 and give tier.
    const std::size_t f = c[1] > c[0] ? 1 : 0;
    forms[tier] = c[2] > c[f] ? LabelForm::tier : static_cast<LabelForm>(f);
  }
  return forms;
}

LabelsDrawn draw_facet_labels(const viewport::Controller& controller, const OverlayCanvas& canvas,
                              const std::vector<std::string>& bare_tiers) {
  const std::vector<viewport::FacetLabel> labels = controller.facet_labels();
  // Returns before anything is added to the ledger, so without labels or a draw list there is no
  // candidates entry either.
  if (labels.empty() || canvas.list == nullptr) return {};
  LedgerEntry candidates = overlay_entry(std::string(ids::viewport), "", "label-candidates");
  // It stands for no drawn item: a part of the viewport's entry, so the
  // audit does not judge it as a control of no size.
  candidates.enabled = false;
  candidates.part = true;
  frame_ledger().push_back(std::move(candidates));

  LabelCounts counts;
  std::map<std::string, LabelForm> forms;
  for (const viewport::FacetLabel& label : labels) {
    // Naming the key is enough to create the entry, so a tier with no label placed in any pass
    // still has counts and gets a form from choose_label_forms.
    counts[label.tier_id];
    forms[label.tier_id] = LabelForm::full;
  }
  // Three trial passes, each with every tier in the same form, count how many labels of each tier
  // find room in that form.
  for (const LabelForm form : {LabelForm::full, LabelForm::index, LabelForm::tier}) {
    for (auto& [tier, chosen] : forms) chosen = form;
    for (const Kept& kept : place_pass(labels, forms, canvas)) {
      ++counts[labels[kept.label].tier_id][static_cast<std::size_t>(form)];
    }
  }
  forms = choose_label_forms(std::move(counts), bare_tiers);
  // Placed afresh with the chosen forms: tiers now mix box sizes, so the labels kept here can
  // differ from those the trials counted.
  const std::vector<Kept> kept = place_pass(labels, forms, canvas);

  std::vector<std::string>& bare = frame_bare_label_tiers();
  for (const Kept& k : kept) {
    const viewport::FacetLabel& label = labels[k.label];
    if (forms[label.tier_id] != LabelForm::index) continue;
    std::string named = label.tier_label + " (" + label.tier_id + ")";
    // Several kept labels can share a tier, so its name is added only if the list does not hold it
    // yet.
    if (std::find(bare.begin(), bare.end(), named) == bare.end()) bare.push_back(std::move(named));
  }

  const std::vector<std::string>& selected = controller.selected_ids();
  const bool unmarked = ui_probes().label_unmarked;
  LabelsDrawn drawn{1, 0};
  canvas.list->PushClipRect(canvas.image_min, canvas.image_max, true);
  for (const Kept& k : kept) {
    const viewport::FacetLabel& label = labels[k.label];
    // The anchor is the middle of the label; it is mapped to the screen as in screen_point and
    // then moved back by half the text size to the corner that drawing needs.
    const ImVec2 pos(canvas.image_min.x + static_cast<float>(label.anchor.x) / canvas.scale_x - k.size.x / 2.0f,
                     canvas.image_min.y + static_cast<float>(label.anchor.y) / canvas.scale_y - k.size.y / 2.0f);
    // The probe turns off the selected style for all labels; their placement and ledger entries
    // stay the same.
    const bool is_selected =
        !unmarked && std::find(selected.begin(), selected.end(), label.facet_id) != selected.end();
    draw_facet_label(*canvas.list, pos, k.text, is_selected);
    LedgerEntry entry = overlay_entry(std::string(ids::viewport), k.text, "label");
    entry.marker = true;
    // The entry covers the text alone, without the 2 pixel margin of a selected label's backing.
    entry.x = pos.x;
    entry.y = pos.y;
    entry.w = k.size.x;
    entry.h = k.size.y;
    entry.facet = label.facet_id;
    entry.draw_list = canvas.list;
    frame_ledger().push_back(std::move(entry));
    ++drawn.drawn;
  }
  canvas.list->PopClipRect();
  return drawn;
}

// ---- Rough stone ---------------------------------------------------------------

void set_rough_viewport_overlay(const RoughViewportOverlay* overlay) { active_rough() = overlay; }
// Gives the pointer last set, or null if there is none; callers must check it before use.
const RoughViewportOverlay* rough_viewport_overlay() { return active_rough(); }

std::string rough_banner_text(const RoughViewportOverlay& overlay) {
  using domain::display::Quantity;
  std::string text = "3D ROUGH  |  " + domain::display::shown(Quantity::carats, overlay.cut_weight_ct, '.') +
                     " ct (" + domain::display::shown(Quantity::percent, overlay.weight_yield_percent, '.') +
                     "%)  |  ";
  // The flag decides before the counts are looked at, so a safe fit shows neither of them.
  if (overlay.safe_fit) return text + "SAFE FIT";
  // Corners inside the rough but within the margin are named as the
  // Clearance tile names them, never counted as protruding.
  if (overlay.tight_count > 0 && overlay.protruding_count == 0) {
    return text + base::decimal(overlay.tight_count) + " TIGHT MARGIN";
  }
  // One protruding corner and two tight ones read "1 PROTRUDING, 2 TIGHT MARGIN". The tight part
  // is left out when its count is zero.
  text += base::decimal(overlay.protruding_count) + " PROTRUDING";
  if (overlay.tight_count > 0) text += ", " + base::decimal(overlay.tight_count) + " TIGHT MARGIN";
  return text;
}

void draw_rough_3d_overlay(const RoughViewportOverlay& overlay, const renderer::SceneSnapshot& scene,
                           const OverlayCanvas& canvas) {
  if (!overlay.visible || overlay.vertices.empty() || overlay.triangles.empty() || canvas.list == nullptr) return;
  ImDrawList& list = *canvas.list;
  std::vector<std::optional<ImVec2>> points;
  points.reserve(overlay.vertices.size());
  // Projected once for each vertex, since triangles share corners. Failures stay as empty entries,
  // so that triangle indices still fit.
  for (const geometry::Vec3& v : overlay.vertices) points.push_back(screen_point(canvas, scene, v));

  struct TriDepth {
    std::size_t triangle = 0;
    // Squared distance from the eye to the triangle's centre; it sorts the same as the distance
    // and saves the root.
    double depth = 0.0;
    bool front = false;
  };
  std::vector<TriDepth> order;
  const std::size_t count = overlay.vertices.size();
  for (std::size_t t = 0; t < overlay.triangles.size(); ++t) {
    const auto& [ia, ib, ic] = overlay.triangles[t];
    // Triangles with a bad index never reach order, so the drawing loop below can index points
    // without checking again.
    if (ia >= count || ib >= count || ic >= count) continue;
    const geometry::Vec3& a = overlay.vertices[ia];
    const geometry::Vec3& b = overlay.vertices[ib];
    const geometry::Vec3& c = overlay.vertices[ic];
    const geometry::Vec3 g = geometry::divided(geometry::add(geometry::add(a, b), c), 3.0);
    const geometry::Vec3 w = geometry::subtract(scene.camera.eye, g);
    // The sign follows the triangle's winding and is not corrected as in facing_faces: corners
    // running anticlockwise as seen from the eye count as front.
    const geometry::Vec3 n = geometry::cross(geometry::subtract(b, a), geometry::subtract(c, a));
    order.push_back({t, geometry::dot(w, w), geometry::dot(n, w) >= 0.0});
  }
  // Farthest first. The draw list has no depth test and later shapes cover earlier ones, so the
  // near side has to be drawn last.
  std::sort(order.begin(), order.end(), [](const TriDepth& x, const TriDepth& y) { return x.depth > y.depth; });

  const bool safe = overlay.safe_fit;
  // Only two sets of colours for the stone itself: a fit that is not safe takes the tight set,
  // whether corners protrude or are merely tight. The badge below makes the finer distinction.
  const ImU32 fill_back = safe ? theme::palette::rough_safe_fill_back : theme::palette::rough_tight_fill_back;
  const ImU32 fill_front = safe ? theme::palette::rough_safe_fill_front : theme::palette::rough_tight_fill_front;
  const ImU32 edge_back = safe ? theme::palette::rough_safe_edge_back : theme::palette::rough_tight_edge_back;
  const ImU32 edge_front = safe ? theme::palette::rough_safe_edge_front : theme::palette::rough_tight_edge_front;
  for (const TriDepth& d : order) {
    const auto& corners = overlay.triangles[d.triangle];
    const auto& a = points[corners[0]];
    const auto& b = points[corners[1]];
    const auto& c = points[corners[2]];
    // A triangle is drawn only when all three corners project; it is not cut at the edge of the
    // view.
    if (!a || !b || !c) continue;
    list.AddTriangleFilled(*a, *b, *c, d.front ? fill_front : fill_back);
    list.AddTriangle(*a, *b, *c, d.front ? edge_front : edge_back, d.front ? 1.25f : 0.85f);
  }
  const auto mark = [&](const std::vector<geometry::Vec3>& corners, ImU32 fill, ImU32 ring) {
    for (const geometry::Vec3& point : corners) {
      const std::optional<ImVec2> p = screen_point(canvas, scene, point);
      if (!p) continue;
      list.AddCircleFilled(*p, 4.5f, fill, 14);
      list.AddCircle(*p, 7.5f, ring, 18, 1.4f);
    }
  };
  mark(overlay.tight_points, theme::palette::rough_tight_point, theme::palette::rough_tight_point_ring);
  // Marked after the tight points, so a protruding mark lies on top where the two overlap.
  mark(overlay.protruding_points, theme::palette::rough_protruding_point,
       theme::palette::rough_protruding_point_ring);

  const std::string text = rough_banner_text(overlay);
  ImFont* font = theme::fonts().caption != nullptr ? theme::fonts().caption : ImGui::GetFont();
  // Measured at size 12 with the font that draws the text below; the badge is sized from this
  // width, so font and size must stay the same in both places.
  const float tw = font->CalcTextSizeA(12.0f, 480.0f, 0.0f, text.c_str(), text.c_str() + text.size()).x;
  // The badge is 18 wider than the text and starts 9 before it, which leaves 9 on either side; its
  // right edge stays 10 inside the image.
  const ImVec2 min(canvas.image_max.x - tw - 28.0f, canvas.image_min.y + 8.0f);
  const ImVec2 max(canvas.image_max.x - 10.0f, canvas.image_min.y + 30.0f);
  // Red only when a corner stands outside the rough; a fit that is merely
  // tight takes the tile's amber.
  const bool tight = !safe && overlay.protruding_count == 0 && overlay.tight_count > 0;
  list.AddRectFilled(min, max, theme::palette::rough_fit_badge, 5.0f);
  list.AddRect(min, max,
               safe    ? theme::palette::rough_fit_badge_safe_outline
               : tight ? theme::palette::rough_fit_badge_tight_outline
                       : theme::palette::rough_fit_badge_unsafe_outline,
               5.0f, 0, 1.2f);
  list.AddText(font, 12.0f, min + ImVec2(9.0f, 5.0f),
               safe    ? theme::palette::rough_fit_badge_safe_text
               : tight ? theme::palette::rough_fit_badge_tight_text
                       : theme::palette::rough_fit_badge_unsafe_text,
               text.c_str(), text.c_str() + text.size());
}

}  // namespace orvel::shell::desktop::detail
