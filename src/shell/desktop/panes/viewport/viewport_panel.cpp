// One frame of the viewport panel: the model's requests carried out, the
// session's preview and the facet names handed to the controller, the image
// area with its input, the render, and what was drawn reported back. The
// panel changes the model only through its commands and reports.

#include "shell/desktop/panes/viewport/viewport_panel.hpp"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// The environment is read once, at the first call, and the answer is kept for the run; setting the
// variable to any value, even an empty one, turns tracing on.
bool viewport_trace_enabled() {
  static const bool enabled = std::getenv("ORVEL_VIEWPORT_TRACE") != nullptr;
  return enabled;
}

// The borderless indent is left open on return. Whoever draws next must close it exactly once:
// image_area does so on the normal path, draw_viewport_panel itself when there is no stone.
void draw_title(const ViewportSurface& surface, bool borderless) {
  if (borderless) {
    ImGui::Indent(8.0f);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4.0f);
  }
  const auto& a = surface.accent;
  // The title goes through "%s", so a percent sign in it is shown as text rather than read as a
  // format.
  ImGui::TextColored(ImVec4(a[0], a[1], a[2], a[3]), "%s", surface.title);
  if (ImGui::IsItemHovered()) {
    std::string tip = surface.renderer_label;
    if (!surface.notice.empty()) tip += "\n" + surface.notice;
    ImGui::SetTooltip("%s", tip.c_str());
  }
}

std::shared_ptr<viewport::LiveView> live_view(const WorkstationModel& model, std::uint64_t staging) {
  auto view = std::make_shared<viewport::LiveView>();
  if (const domain::Design* shown = model.shown_design()) view->design = *shown;
  view->staging = staging;
  return view;
}

// Hands the controller the open session's preview whenever its staged state
// changed; a transform session is looked at before a live facet one.
void hand_session_preview(ViewportPanel& panel, WorkstationModel& model) {
  if (const TransformSession* transform = model.editable_transform_session()) {
    // An unchanged evaluation number means the controller already holds this preview, so no new
    // view is built.
    if (transform->evaluation() == panel.live_evaluation) return;
    panel.live_evaluation = transform->evaluation();
    panel.live_picking = false;
    panel.live_staged = transform->appliable();
    // Multiplying by 4 leaves the two low bits free for the flags a live facet adds below. A
    // transform leaves them zero: evaluation 3 gives staging 12.
    auto view = live_view(model, panel.live_evaluation * 4);
    // Without an appliable result the view goes out with no staged solid set, just the design and
    // the staging number.
    if (transform->appliable()) view->solid = transform->staged()->preview.solid;
    panel.controller.set_live(std::move(view));
    return;
  }
  const LiveFacetSession* live = model.editable_live_facet();
  if (live == nullptr) {
    // Zero stands for nothing handed over, so the preview is cleared once when the session ends
    // and the frames after that leave the controller alone.
    if (panel.live_evaluation != 0) panel.controller.set_live(nullptr);
    panel.live_evaluation = 0;
    return;
  }
  const bool picking = model.picking_shown().has_value();
  const bool staged = model.live_preview_staged();
  // Picking and staging can change while the evaluation number stands still, so all three must
  // match before the handover is skipped.
  if (live->evaluation() == panel.live_evaluation && picking == panel.live_picking && staged == panel.live_staged) {
    return;
  }
  panel.live_evaluation = live->evaluation();
  panel.live_picking = picking;
  panel.live_staged = staged;
  // Packs the three values into one number so that each combination differs. Evaluation 5 gives 20
  // plain, 21 while picking, 22 when staged and 23 with both; evaluation 6 starts at 24.
  const std::uint64_t staging = live->evaluation() * 4 + (staged ? 2 : 0) + (picking ? 1 : 0);
  auto view = live_view(model, staging);
  // The solid and the mast's facet ids come from the same result and are set together, so the ids
  // always belong to the solid shown.
  if (staged && live->live()) {
    view->solid = live->live()->solid;
    view->mast_facet_ids = live->live()->assessment.facet_ids;
  }
  panel.controller.set_live(std::move(view));
}

// Rebuilds the names when something they depend on has changed. The key holds the live evaluation,
// which hand_session_preview updates, so that call has to come first in the frame.
void refresh_facet_names(ViewportPanel& panel, const WorkstationModel& model, const application::Application& app) {
  const domain::Design* current = app.current_design();
  auto key = std::tuple{current != nullptr ? current->id.to_string() : std::string(), app.revision(),
                        panel.live_evaluation, model.live_preview_staged(), model.picking_shown().has_value(),
                        model.bare_label_tiers()};
  if (key == panel.names_key) return;
  std::unordered_map<std::string, viewport::FacetName> names;
  for (auto& [id, parts] : model.facet_label_parts()) {
    names.emplace(id, viewport::FacetName{parts.label, parts.tier_label, parts.index_text, parts.tier_id});
  }
  panel.controller.set_facet_names(std::move(names));
  // The key is stored last: if building the names throws, the old key stays and the next frame
  // tries again.
  panel.names_key = std::move(key);
}

// The image rectangle under the banners, the caption's room kept below it,
// and the button that takes the pointer over it.
ImageFrame image_area(const TreeSnapshot* snapshot, bool borderless) {
  float reserved = 0.0f;
  const Node* preview = snapshot != nullptr ? node_named(snapshot->root, ids::viewport_preview) : nullptr;
  if (preview != nullptr) {
    const float width = ImGui::GetContentRegionAvail().x - (borderless ? 8.0f : 0.0f);
    // Room for the name line, the value wrapped to the width above, and two item gaps. With a 21
    // pixel line, a 34 pixel value and gaps of 4, that is 21 + 34 + 8 = 63.
    reserved = ImGui::GetTextLineHeightWithSpacing() +
               ImGui::CalcTextSize(preview->value.c_str(), nullptr, false, width).y +
               2.0f * ImGui::GetStyle().ItemSpacing.y;
  }
  float inset = 0.0f;
  if (borderless) {
    // Closes the indent draw_title opened, before the cursor is read, so the image starts at the
    // pane's edge instead of at the title's margin.
    ImGui::Unindent(8.0f);
    if (!ui_probes().presentation_ring_edge) {
      // Moving the cursor takes 2 pixels off the left and the inset takes 2 off the right and the
      // bottom, leaving a thin ring free around the image. The cursor moves before image.min and
      // the available room are read.
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 2.0f);
      inset = 2.0f;
    }
  }
  ImageFrame image;
  image.borderless = borderless;
  image.min = ImGui::GetCursorScreenPos();
  const ImVec2 available = ImGui::GetContentRegionAvail();
  // With 800 by 600 available, an inset of 2 and 63 reserved, the image is 798 by 535. The floor
  // of 64 keeps a tiny pane from giving the button an empty or negative size, at the cost of
  // running past the pane.
  const ImVec2 size(std::max(available.x - inset, 64.0f), std::max(available.y - inset - reserved, 64.0f));
  image.max = ImVec2(image.min.x + size.x, image.min.y + size.y);
  const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
  // A zero or negative framebuffer scale is replaced by 1, so sizes worked out from it do not
  // collapse.
  image.scale_x = scale.x > 0.0f ? scale.x : 1.0f;
  image.scale_y = scale.y > 0.0f ? scale.y : 1.0f;

  if (focus_requested_for(ids::viewport)) keyboard_focus_here();
  // Dear ImGui's invisible button answers to the left mouse button alone by default, so the right
  // and middle ones are asked for here.
  ImGui::InvisibleButton("stone-viewport", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  if (const Node* node = snapshot != nullptr ? node_named(snapshot->root, ids::viewport) : nullptr) {
    record(*node, display(*node), true);
    // The content region is given relative to the window, so the window's position is added to get
    // screen coordinates.
    const ImVec2 window = ImGui::GetWindowPos();
    const ImVec2 content_min = ImGui::GetWindowContentRegionMin();
    const ImVec2 content_max = ImGui::GetWindowContentRegionMax();
    // A marker over the whole content region: the window shows the viewport.
    record_marker(*node, ImVec2(window.x + content_min.x, window.y + content_min.y),
                ImVec2(window.x + content_max.x, window.y + content_max.y));
  }
  return image;
}

// Renders the view and draws it, or the failure in its place; true when the
// image (or nothing, with no texture yet) stands, false after a failure.
bool render_and_draw(ViewportPanel& panel, ViewportSurface& surface, const ImageFrame& image,
                     WorkstationModel& model) {
  viewport::Controller& controller = panel.controller;
  viewport::ViewportFrame frame;
  // Logical size times scale, rounded down to whole pixels and at least 1: 100.5 logical pixels at
  // scale 1.5 make 150.75, so 150. The lower bound also keeps the cast to unsigned valid.
  frame.width = static_cast<std::uint32_t>(std::max(std::floor(image.scale_x * (image.max.x - image.min.x)), 1.0f));
  frame.height = static_cast<std::uint32_t>(std::max(std::floor(image.scale_y * (image.max.y - image.min.y)), 1.0f));
  frame.scale = image.scale_x;
  frame.clock_seconds = ImGui::GetTime();
  frame.capture = surface.reference;
  viewport::RenderOutcome outcome;
  if (!panel.render_held) outcome = controller.render(surface.backend, frame);
  if (outcome.rendered) ++panel.renders;

  if (outcome.rebuilt && viewport_trace_enabled()) {
    const renderer::SceneSnapshot* scene = controller.scene();
    // Held as a std::string because "%s" needs terminated text.
    const std::string reason(controller.invalidated_by());
    std::fprintf(stderr, "orvel viewport: new scene %llu (%s) %ux%u\n",
                 static_cast<unsigned long long>(scene != nullptr ? scene->sequence : 0), reason.c_str(),
                 frame.width, frame.height);
    std::fflush(stderr);
  }
  if (outcome.rendered && surface.status != nullptr) {
    // Works on a copy, so this frame's diagnostics reach the model without altering the surface's
    // own status. With no diagnostics the surface's are passed on.
    renderer::RenderStatus status = *surface.status;
    if (!outcome.diagnostics.empty()) status.diagnostics = outcome.diagnostics;
    model.set_renderer_status(std::move(status));
  }
  if (!outcome.diagnostics.empty() && viewport_trace_enabled()) {
    std::fprintf(stderr, "orvel viewport: render failed: %s\n", controller.render_failure().c_str());
    std::fflush(stderr);
  }

  bool drew = true;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Reported each time the image is drawn, with an empty text when there is no failure, so the
  // model also hears that an earlier one has passed.
  model.view_failure_observed(controller.render_failure());
  if (!controller.render_failure().empty()) {
    const std::string text = "The viewport could not draw this view: " + controller.render_failure();
    draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(image.min.x + 8.0f, image.min.y + 8.0f),
                  theme::palette::viewport_notice_text, text.c_str(), nullptr, image.max.x - image.min.x - 16.0f);
    drew = false;
  } else {
    // Called with null when this frame brought no new picture, so the surface can still answer
    // with the image it holds.
    const ViewportImage shown = surface.present(outcome.frame ? &*outcome.frame : nullptr);
    // The next frame renders a new scene, so it brings pixels to show.
    if (shown.pixels_lost) controller.invalidate("texture");
    if (shown.texture) {
      for (const ImageTile& tile : image_tiles(image.min, image.max)) {
        draw->AddImage(*shown.texture, tile.min, tile.max, tile.uv0, tile.uv1, IM_COL32_WHITE);
      }
    }
  }
  // The camera is reported whenever a scene exists, even if drawing it failed. The last argument
  // is true for a perspective camera.
  if (const renderer::SceneSnapshot* scene = controller.scene()) {
    model.view_observed(scene->camera.eye, scene->camera.target, !scene->camera.orthographic);
  }
  return drew;
}

}  // namespace

ViewportPanel::ViewportPanel(bool gem_preview_available) : controller(gem_preview_available) {}

// Must run before anything sets render_held for the frame, since it clears that request too.
void begin_viewport_frame(ViewportPanel& panel) noexcept {
  panel.drawn = false;
  panel.render_held = false;
}

// A panel that was not drawn, or is not in gem mode, counts as settled. In gem mode 40 samples of
// 64 are unsettled, 64 of 64 settled.
bool viewport_settled(const ViewportPanel& panel) noexcept {
  const viewport::Controller& controller = panel.controller;
  return !(panel.drawn && controller.mode() == renderer::ViewMode::gem &&
           controller.preview_samples() < controller.preview_target());
}

bool viewport_animating(const ViewportPanel& panel) noexcept {
  const viewport::Controller& controller = panel.controller;
  return panel.drawn && controller.mode() == renderer::ViewMode::gem &&
         (controller.preview().rock || controller.preview().turntable);
}

void set_whole_refinement(ViewportPanel& panel, bool whole) { panel.controller.set_whole_refinement(whole); }

void presenter_started(ViewportPanel& panel, bool processor_adapter) {
  panel.controller.set_preview_budget(processor_adapter ? viewport::processor_preview : viewport::full_preview);
}

void presenter_recovered(ViewportPanel& panel, bool processor_adapter) {
  // The budget is chosen again because the device that came back may use a different kind of
  // adapter.
  presenter_started(panel, processor_adapter);
  panel.controller.invalidate("recovered");
}

void draw_viewport_panel(ViewportPanel& panel, ViewportSurface& surface, WorkstationModel& model,
                         application::Application& app) {
  // The one probe the application carries out itself, read afresh each
  // frame so that a probe taken away stops at once.
  application::probe_selection_keeps_old_ids(ledger_probe("kept-old-id"));
  // Set before the early return below, so a panel that shows just the "No design" text counts as
  // drawn too.
  panel.drawn = true;
  // A window without left padding is taken as borderless; the title, image and banner text then
  // supply their own margins.
  const bool borderless = ImGui::GetWindowContentRegionMin().x < 1.0f;
  draw_title(surface, borderless);

  const NumericLocale locale = model.numeric_locale();
  // Requests are carried out before the sync and the render, so their effect is part of this
  // frame's picture.
  for (const ViewportRequest& request : model.take_viewport_requests()) {
    apply_viewport_request(panel.controller, request, locale);
  }
  const std::shared_ptr<const TreeSnapshot>& snapshot = cached_snapshot();
  if (snapshot && node_named(snapshot->root, ids::viewport) != nullptr) draw_viewport_toolbar(model);

  hand_session_preview(panel, model);
  refresh_facet_names(panel, model, app);
  if (!ui_probes().staged_selection) panel.controller.set_shown_selection(model.shown().marked);
  // A rough shown around the stone is framed with it, so that it is drawn
  // whole rather than cut at the pane's edges.
  const RoughViewportOverlay* rough = rough_viewport_overlay();
  // An empty list is handed over when no rough is visible, which replaces the points of one shown
  // earlier.
  panel.controller.set_kept_in_view(rough != nullptr && rough->visible ? rough->vertices
                                                                       : std::vector<geometry::Vec3>{});
  // Comes after the preview, names, selection and kept points have been handed over, and before
  // the stone is asked for, so all that follows sees this frame's state.
  panel.controller.sync(app);
  record_expected_selection(panel.controller, model, app);

  if (!panel.controller.stone()) {
    // The words keep the title's margin.
    ImGui::Spacing();
    const std::string& failure = panel.controller.stone_failure();
    text_wrapped(failure.empty() ? "No design. Open or import a design to see it here." : failure,
                 ImGui::GetContentRegionAvail().x);
    // image_area is not reached on this path, so the title's indent is closed here.
    if (borderless) ImGui::Unindent(8.0f);
    return;
  }
  // Banners are drawn before image_area, which takes the image's top from wherever the cursor
  // stands after them.
  if (snapshot) {
    for (const std::string_view id : {ids::viewport_banner, ids::viewport_labels_none}) {
      if (const Node* banner = node_named(snapshot->root, id)) draw_banner(*banner);
    }
  }

  ImageFrame image = image_area(snapshot.get(), borderless);
  // A reduced gem-preview budget traces fewer pixels, stretched over the
  // same area; picking and overlays go through the same scale.
  const auto resolution = static_cast<float>(panel.controller.image_resolution());
  // Applied after the layout, so the area on screen keeps its size while the frame shrinks: scale
  // 2 at resolution 0.5 renders at 1 pixel per logical pixel.
  image.scale_x *= resolution;
  image.scale_y *= resolution;
  // Input comes before the render so that a drag moves the camera in the picture drawn this frame,
  // and the overlays come last to lie on top of it.
  camera_input(panel, image);
  image_clicks(panel, surface, image, model, app);
  image_hover(panel, surface, image);
  const bool drew_image = render_and_draw(panel, surface, image, model);
  draw_panel_overlays(panel, surface, image, drew_image, model, app);
}

ViewportPane viewport_pane(ViewportPanel& panel) {
  // Both callables hold the panel by reference, so moving or destroying it while the pane is in
  // use leaves them dangling.
  return ViewportPane{[&panel](ViewportSurface& surface, WorkstationModel& model, application::Application& app) {
                        draw_viewport_panel(panel, surface, model, app);
                      },
                      [&panel](renderer::ViewMode mode) { panel.controller.set_mode(mode); }};
}

}  // namespace orvel::shell::desktop::detail
