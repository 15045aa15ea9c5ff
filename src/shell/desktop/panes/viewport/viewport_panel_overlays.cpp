// The viewport panel's steps after the image: the overlays in the order a
// later one covers an earlier one, then the caption, the status line and
// the report to the model; and, before any drawing, what selection the
// view should show.

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// The design the stone shows: the session's preview when one is handed to
// the controller, else the current design.
const domain::Design* displayed_design(const viewport::Controller& controller, const application::Application& app) {
  if (const viewport::LiveView* live = controller.live()) return &live->design;
  return app.current_design();
}

}  // namespace

// Does not draw anything. It gathers what the selection depends on into one view, has
// expected_selection work out the facets from it, and records them beside the ids the controller
// has selected.
void record_expected_selection(const viewport::Controller& controller, const WorkstationModel& model,
                               const application::Application& app) {
  const std::optional<viewport::StoneView>& stone = controller.stone();
  // Without a current design or a stone with its planes there is nothing to compare, so this call
  // records nothing.
  if (app.current_design() == nullptr || !stone || stone->facet_planes == nullptr) return;
  SelectionView view;
  for (const renderer::FacetPlane& plane : *stone->facet_planes) view.on_stone.insert(plane.facet);
  view.displayed = displayed_design(controller, app);
  // staged() is dereferenced on the strength of appliable(), so that test has to come first.
  // view.staged points at the session's own report rather than a copy, and the session must stay
  // as it is until the check is recorded.
  if (const TransformSession* transform = model.transform_session(); transform != nullptr && transform->appliable()) {
    if (const std::optional<application::TransformReport>& report = transform->staged()->preview.report.transform;
        report) {
      view.staged = &*report;
    }
  }
  view.live = model.live_facet();
  view.selection_hidden = model.shown().selection_hidden;
  // The view must be filled in completely by here: expected_selection reads it, and the same view
  // is handed on with the result.
  std::set<std::string> expected = expected_selection(app.selection(), view);
  record_selection_check(controller.selected_ids(), view, std::move(expected));
}

void draw_panel_overlays(ViewportPanel& panel, const ViewportSurface&, const ImageFrame& image, bool drew_image,
                         WorkstationModel& model, const application::Application& app) {
  viewport::Controller& controller = panel.controller;
  const std::shared_ptr<const TreeSnapshot>& snapshot = cached_snapshot();
  ImDrawList* list = ImGui::GetWindowDrawList();
  const OverlayCanvas canvas{list, image.min, image.max, image.scale_x, image.scale_y};
  const renderer::SceneSnapshot* scene = controller.scene();

  // Everything placed on the stone waits for a drawn image, and what needs the scene tests for
  // that as well. The captions, the reports to the model and the tooltip further down do not
  // depend on drew_image.
  if (drew_image) {
    // Passing true intersects this rectangle with the clip already in force, so an overlay can
    // spill neither over the image's edge nor out of the window. The pop below must come before
    // the border and the captions.
    list->PushClipRect(image.min, image.max, true);
    const LabelsDrawn labels = draw_facet_labels(controller, canvas, model.bare_label_tiers());
    model.labels_drawn_observed(labels.candidates_seen, labels.drawn);
    if (const std::optional<CenterMeet> choice = center_meet(model.transform_session(), snapshot);
        choice && scene != nullptr) {
      const TransformSession& session = *choice->session;
      // The entry stands where applying would put the meet: on the axes the
      // transform centres.
      geometry::Vec3 centred = choice->position;
      // With center_x and center_z set, a meet at (0.3, -0.2, 0.5) gets the entry (0, -0.2, 0). If
      // the session cannot be applied, the entry stays at the meet's own position.
      if (session.appliable()) {
        if (session.settings().center_x) centred.x = 0.0;
        if (session.settings().center_y) centred.y = 0.0;
        if (session.settings().center_z) centred.z = 0.0;
      }
      draw_center_meet_ring(choice->position, shown_offset(panel, session, app), centred, choice->node, *scene,
                            canvas);
    }
    if (const LiveFacetSession* live = model.editable_live_facet(); live != nullptr && scene != nullptr) {
      draw_live_facet(*live, model.consequences(), model.picking_shown(), model.highlighted(), snapshot.get(),
                      *scene, canvas);
    }
    if (const RoughViewportOverlay* rough = rough_viewport_overlay(); rough != nullptr && scene != nullptr) {
      draw_rough_3d_overlay(*rough, *scene, canvas);
    }
    if (scene != nullptr && snapshot != nullptr) {
      record_selection_outline(*snapshot, *scene, canvas);
      draw_lost_meets(model.shown().lost_meets, *snapshot, *scene, canvas);
    }
    // Drawn last inside the clip, the gizmo lies over the other overlays. A choice made on it is
    // applied at once, after those overlays were drawn.
    if (scene != nullptr) {
      const viewport::OrbitCamera& camera = controller.camera();
      apply_gizmo_choice(draw_viewport_axis_gizmo(list, image.min, image.max, camera.yaw, camera.pitch), model,
                         controller);
    }
    list->PopClipRect();
  }

  const std::optional<viewport::StoneView>& stone = controller.stone();
  // The replay caption gives way whenever the model has a live facet, editable or not.
  if (model.live_facet() == nullptr && stone && stone->boxed && snapshot != nullptr) {
    draw_replay_caption(*snapshot, image.min);
  }
  model.set_viewport_preview(controller.summary());
  model.set_preview_progress(controller.preview_samples(), controller.preview_target(),
                             std::string(viewport::gem_preview_version));
  // A borderless image gets an 8 pixel indent for the caption below instead of the rounded
  // outline.
  if (image.borderless) {
    ImGui::Indent(8.0f);
  } else {
    list->AddRect(image.min, image.max, theme::palette::inset_outline, 4.0f, 0, 1.0f);
  }
  if (snapshot != nullptr) draw_preview_caption(*snapshot, image.borderless);
  // Built after apply_gizmo_choice, so whatever that changed in the controller is already in this
  // report.
  model.set_viewport_state(viewport_state_for(controller, model.numeric_locale()));

  // The tooltip belongs to the image, not to the caption drawn since.
  const ImGuiID image_id = ImGui::GetID("stone-viewport");
  // The id from GetID depends on the window and id stack, so this must run in the same scope that
  // submitted the image. Testing HoveredId keeps the tooltip away when another widget holds the
  // hover, and testing ActiveId hides it while the image itself is held or dragged.
  if (controller.hovered() && GImGui->HoveredId == image_id && GImGui->ActiveId != image_id) {
    if (const domain::Design* design = displayed_design(controller, app)) {
      draw_facet_tooltip(controller, *design, model.numeric_locale());
    }
  }
}

}  // namespace orvel::shell::desktop::detail
