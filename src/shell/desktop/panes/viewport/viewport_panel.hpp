#pragma once

// The viewport panel's record, drawn each frame over what the presenter
// hands it (see presenters/viewport_surface.hpp).
//
// The pane's `ViewportPanel` is made with the presenter that draws it and
// kept while that presenter lasts, so the camera, the preview settings and
// the cached stone outlive any one frame and any device recovery, while the
// software presenter taking over from a lost device starts afresh.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "renderer/api/renderer.hpp"
#include "shell/desktop/presenters/viewport_surface.hpp"
#include "shell/semantics/semantics.hpp"
#include "viewport/viewport.hpp"

namespace orvel::shell::desktop::detail {

struct ViewportPanel {
  explicit ViewportPanel(bool gem_preview_available);

  viewport::Controller controller;
  // How many times the controller has rendered the image so far: a window
  // whose UI did not change still shows a new picture after a render.
  std::uint64_t renders = 0;
  // Pointer position (logical pixels) at the last hover pick.
  std::pair<float, float> hover_mouse{-1.0f, -1.0f};
  // The scene the last hover pick was made on, by its sequence number; 0 for
  // none. A number, not an address: a new scene may be allocated where the
  // old one was.
  std::uint64_t hover_scene = 0;
  // The current press on the image has become a drag.
  bool dragged = false;
  // The session preview last handed to the controller (0: none), and whether
  // meet picking was on and the preview staged when it was handed over.
  std::uint64_t live_evaluation = 0;
  bool live_picking = false;
  bool live_staged = false;
  // What the controller's facet names were last built from: design id text,
  // revision, live evaluation, staged, picking, tiers labelled by index only.
  std::tuple<std::string, std::uint64_t, std::uint64_t, bool, bool, std::vector<std::string>>
      names_key{"", ~std::uint64_t{0}, 0, false, false, {}};
  // The transform staging number `offset` was computed for; -1 for none.
  std::int64_t offset_evaluation = -1;
  // Shown offset of the staged transform result.
  renderer::Vec3 offset{};
  // This frame draws the image the backend holds without rendering a new
  // one (the pane's size is about to change); what changed meanwhile is
  // rendered on the next frame that is not held.
  bool render_held = false;
  // The panel was drawn this frame.
  bool drawn = false;
};

// The frame loop's hold on the panel: each frame starts with the panel
// neither drawn nor held.
void begin_viewport_frame(ViewportPanel& panel) noexcept;
// False only while the panel drawn this frame still refines its gem preview
// towards the sample target.
bool viewport_settled(const ViewportPanel& panel) noexcept;
// True while the panel drawn this frame shows a turning or rocking gem
// preview, which changes every frame.
bool viewport_animating(const ViewportPanel& panel) noexcept;
// Refine the gem preview to its whole target at once (a scripted run
// awaiting the viewport) or a frame's share at a time.
void set_whole_refinement(ViewportPanel& panel, bool whole);
// The presenter's device is ready (at start or after a recovery): on an
// adapter that traces on the processor the gem preview keeps to what a
// frame can afford there; after a recovery the view is rendered anew.
void presenter_started(ViewportPanel& panel, bool processor_adapter);
void presenter_recovered(ViewportPanel& panel, bool processor_adapter);

// Draws the panel into the current Dear ImGui window, once per frame, inside
// the window that hosts the viewport.
void draw_viewport_panel(ViewportPanel& panel, ViewportSurface& surface, WorkstationModel& model,
                         application::Application& app);
// The panel as a presenter reaches it: its drawing and its controller's
// view mode. The panel must outlive the presenter it is attached to.
ViewportPane viewport_pane(ViewportPanel& panel);

// ---- The panel's pieces ------------------------------------------------------

// The standard views by name, the lighting rigs in toolbar order with their
// labels, and the head-shadow choices in degrees.
struct NamedView {
  std::string_view name;
  viewport::StandardView view;
};
struct LightingRig {
  renderer::LightingModel model;
  std::string_view label;
};
std::span<const NamedView> standard_views();
std::span<const LightingRig> lighting_rigs();
std::span<const double> head_shadows();

// A "more" request waits here until the toolbar's overflow popup opens.
bool& more_requested();

// Carries out one of the model's viewport requests on the controller.
// Arguments never fail: a number that does not read leaves the setting.
void apply_viewport_request(viewport::Controller& controller, const ViewportRequest& request,
                            NumericLocale locale);

// The text value of a pick ray: origin and direction, each number with 17
// significant digits, joined by ";".
std::string pick_ray_value(const viewport::Ray& ray);

// The image is drawn in tiles of at most 512 logical pixels each way; rows
// outer, columns inner.
struct ImageTile {
  ImVec2 min;
  ImVec2 max;
  ImVec2 uv0;
  ImVec2 uv1;
};
std::vector<ImageTile> image_tiles(ImVec2 image_min, ImVec2 image_max);

// What a click on the tier on the mast's stone locks, from where its meet
// targets and edge ends lie on screen (logical pixels; none for a point
// that does not project). A meet closer than 10 pixels wins over any edge;
// else the edge passing closer than 6 pixels.
struct ScreenMeet {
  std::uint64_t vertex = 0;
  std::optional<ImVec2> at;
};
struct ScreenEdge {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::optional<ImVec2> from_at;
  std::optional<ImVec2> to_at;
};
struct LiveClick {
  std::string command;
  std::string value;
  friend bool operator==(const LiveClick&, const LiveClick&) = default;
};
std::optional<LiveClick> live_click(std::span<const ScreenMeet> meets, std::span<const ScreenEdge> edges,
                                    ImVec2 mouse);

// The toolbar's fit: which candidates stand on the row and which move
// behind "More". Widths are the items' own, the reserve what the "More"
// button needs after any item but the last.
struct ToolbarFitItem {
  std::string id;
  float width = 0.0f;
};
struct ToolbarFit {
  std::vector<std::string> shown;
  std::vector<std::string> overflow;
  friend bool operator==(const ToolbarFit&, const ToolbarFit&) = default;
};
ToolbarFit fit_toolbar(std::span<const ToolbarFitItem> items, float x, float right, float spacing,
                       std::optional<float> more_reserve);

// The toolbar row under the panel's title, its popups, and the overflow
// report to the model.
void draw_viewport_toolbar(WorkstationModel& model);
// A labelled drag field for a numeric node.
void draw_number(WorkstationModel& model, const Node& node, float step, float min, float max);
// A wrapped banner line for a node.
void draw_banner(const Node& node);

// Camera input, clicks and hover on the image this frame.
struct ImageFrame {
  ImVec2 min;
  ImVec2 max;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  bool borderless = false;
};
// Trackpad pinches waiting for the viewport's next frame, as one factor:
// each factor strictly between 0.05 and 20 multiplies it, anything else
// (NaN included) is ignored. The viewport takes it, leaving 1.
void feed_viewport_pinch_scale(float factor) noexcept;
float take_viewport_pinch_scale() noexcept;

void camera_input(ViewportPanel& panel, const ImageFrame& image);
void image_clicks(ViewportPanel& panel, const ViewportSurface& surface, const ImageFrame& image,
                  WorkstationModel& model, const application::Application& app);
void image_hover(ViewportPanel& panel, const ViewportSurface& surface, const ImageFrame& image);

// Centring on a meet by clicking it. `center_meet` is engaged while a
// centring transform has chosen one of its meets and the tree shows it;
// `meet_clicked` is the key of the visible meet within 16 pixels of the
// pointer; `shown_offset` how far the staged result's centre lies from the
// current stone's, kept per staging number.
struct CenterMeet {
  const TransformSession* session = nullptr;
  std::uint64_t key = 0;
  geometry::Vec3 position;
  const Node* node = nullptr;
};
std::optional<CenterMeet> center_meet(const TransformSession* session,
                                      const std::shared_ptr<const TreeSnapshot>& snapshot);
std::optional<std::uint64_t> meet_clicked(const TransformSession& session, const geometry::Solid& solid,
                                          geometry::Vec3 offset, const renderer::SceneSnapshot& scene, ImVec2 mouse,
                                          ImVec2 image_min, float scale_x, float scale_y);
geometry::Vec3 shown_offset(ViewportPanel& panel, const TransformSession& session,
                            const application::Application& app);

// The overlays drawn on the image and the lines under it (labels, the tier
// on the mast, marks, captions, the state report); `drew_image` is false
// when a render failure took the image's place.
void draw_panel_overlays(ViewportPanel& panel, const ViewportSurface& surface, const ImageFrame& image,
                         bool drew_image, WorkstationModel& model, const application::Application& app);

}  // namespace orvel::shell::desktop::detail
