#pragma once

// The viewport library: what the 3-D view of a stone needs apart from any
// window.
//
// - The stone view: a stone turned into the triangles, facet half-spaces and
//   bounds the renderer draws, built from a solid, a whole design or a
//   design cut up to a replay step (closed by a display box), with the flat
//   colours of the engineering view.
// - The orbit camera: yaw, pitch, distance and pan relative to the stone's
//   framing radius, the five standard views and the renderer camera they
//   give; points ordered front to back along a view.
// - The controller: one viewport's whole state (stone, camera, preview
//   settings, hover, marked selection, last scene), brought up to date from
//   the application once per frame and rendered through any renderer
//   backend; picking and the status line.
// - Facet labels: model points to frame pixels and back, the facets a label
//   can stand on, and the labels that fit.
//
// Everything but the controller is a pure function of its arguments. The
// controller belongs to the UI thread; the scenes it hands out are immutable
// and may be kept by a renderer on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "renderer/api/renderer.hpp"

namespace orvel::viewport {

// ===========================================================================
// Stone view
// ===========================================================================

// An axis-aligned box in the stone's model space; all zero for an empty stone.
struct Bounds {
  geometry::Vec3 min;
  geometry::Vec3 max;

  geometry::Vec3 center() const noexcept;
  // Half the diagonal.
  double radius() const noexcept;

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// One stone as the renderer draws it; immutable once built, its mesh and
// planes shared by every scene made from it.
struct StoneView {
  // One vertex per face corner (flat shading), one facet id per triangle;
  // the leading value is the caller's and tells which stone this is.
  std::shared_ptr<const renderer::MeshSnapshot> mesh;
  // One half-space per drawn face that has a facet plane, for the gem preview.
  std::shared_ptr<const std::vector<renderer::FacetPlane>> facet_planes;
  Bounds bounds;  // of the mesh's vertex positions
  bool boxed = false;  // a replay prefix closed by the display box
};

// The colour of the facets of the tier on the mast.
inline constexpr renderer::Color candidate_color{0.8f, 0.7f, 1.0f, 1.0f};

// True for the id text of a face of the display box that closes a replay
// prefix ("display/blank/..."): such faces are drawn but never labelled,
// picked or taken for a facet of the design.
bool is_display_blank(std::string_view facet_id) noexcept;

// The solid's faces as a mesh, each face fanned into counter-clockwise
// triangles seen from outside whatever way its loop runs; `planes` are the
// facet planes the solid was built from. Faces with fewer than three corners
// or no area are left out. Never fails.
StoneView stone_from_solid(const geometry::Solid& solid, std::span<const geometry::Plane> planes,
                           std::uint64_t value);

// The whole design's stone; fails with the expansion's or the
// reconstruction's diagnostics, or "design_not_drawable".
base::Expected<StoneView> design_stone(const domain::Design& design, std::uint64_t value);

// The design cut only up to a replay step: the facets named in `cut_ids`,
// closed by a box 8 percent of the framing radius (at least 1e-6) outside
// `framing` on every side. Fails with the expansion's or the
// reconstruction's diagnostics, or "replay_prefix_not_drawable".
base::Expected<StoneView> replay_stone(const domain::Design& design, const Bounds& framing,
                                       std::span<const std::string> cut_ids, std::uint64_t value);

// One flat colour per facet of the design, by its tier's side: crown and
// pavilion tiers take their four-colour cycles in turn, the other sides one
// colour each.
std::shared_ptr<const std::vector<renderer::FacetStyle>> engineering_styles(
    const domain::Design& design);

// The facet of the design with this id text; none for a display face.
std::optional<domain::FacetSemanticId> facet_for(const domain::Design& design,
                                                 std::string_view facet_id);

// ===========================================================================
// Orbit camera
// ===========================================================================

enum class Projection : std::uint32_t {
  perspective = 0,
  orthographic = 1,
};

// The highest pitch: just short of the pole, where the view's up would flip.
inline constexpr double pitch_limit = std::numbers::pi / 2.0 - 1e-4;
inline constexpr double min_distance = 1.05;
inline constexpr double max_distance = 50.0;

// The camera as an orbit around the stone; lengths in framing radii, so one
// camera frames any stone.
struct OrbitCamera {
  double yaw = std::numbers::pi / 4.0;  // around the stone's axis; kept in [-pi, pi]
  double pitch = 0.75;                  // above the girdle plane; positive from the crown
  double distance = 3.2;                // eye to target
  double pan_x = 0.0;                   // along the view's right axis
  double pan_y = 0.0;                   // along the view's up axis
  Projection projection = Projection::perspective;
  double fov = std::numbers::pi / 6.0;  // vertical field of view, radians

  // Yaw wraps into [-pi, pi]; pitch stops at plus or minus `pitch_limit`.
  void orbit(double yaw_delta, double pitch_delta) noexcept;
  // Distance times a finite positive factor, held within 1.05 .. 50; any
  // other factor does nothing.
  void zoom(double factor) noexcept;
  // Without limit.
  void pan(double dx, double dy) noexcept;

  friend bool operator==(const OrbitCamera&, const OrbitCamera&) = default;
};

enum class StandardView : std::uint32_t {
  three_quarter = 0,  // "3/4"
  crown = 1,
  pavilion = 2,
  profile = 3,
  side = 4,
};

// The fixed camera of a standard view; an unknown value gives "3/4".
OrbitCamera standard_view(StandardView view) noexcept;

// The renderer's camera for this orbit around the framing box. Near and far
// planes hug the framing sphere (the near plane at least a thousandth of the
// eye distance), and the orthographic height is what the perspective view
// shows at the target, so switching projection keeps the stone's size.
renderer::Camera camera_for(const OrbitCamera& camera, const Bounds& framing) noexcept;

// The framing that shows `points` whole beside the stone framed by `stone`:
// at the default camera's distance, from any direction, the points' sphere
// lies within the narrower half of the field of view of a frame of this
// aspect (width over height). The stone's own framing when that already
// shows every point, or there are none.
Bounds framing_keeping(const Bounds& stone, std::span<const geometry::Vec3> points, double aspect) noexcept;

// Point indexes nearest first: by distance from the eye (perspective) or by
// depth along the view (orthographic), then x, y and z, values within a
// tolerance counting as equal, then `tie` (which may be empty), then index.
std::vector<std::uint64_t> order_by_view(
    std::span<const geometry::Vec3> points, const geometry::Vec3& eye,
    const geometry::Vec3& target, bool perspective,
    const std::function<bool(std::uint64_t, std::uint64_t)>& tie);

// ===========================================================================
// Facet labels: types
// ===========================================================================

// A frame pixel (x right, y down, origin top left) and the distance from
// the eye along the view axis.
struct ScreenPoint {
  double x = 0.0;
  double y = 0.0;
  double depth = 0.0;

  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A picking ray; the direction has unit length or is zero.
struct Ray {
  renderer::Vec3 origin;
  renderer::Vec3 direction;
};

struct Point2 {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point2&, const Point2&) = default;
};

using ScreenTriangle = std::array<ScreenPoint, 3>;

// Where a facet shows on the screen and where its label would stand.
struct LabelCandidate {
  std::string facet_id;
  Point2 anchor;          // area-weighted centre of its visible triangles
  double priority = 0.0;  // its visible area, square pixels
  std::vector<ScreenTriangle> triangles;
};

// The text box of one label, pixels.
struct LabelBox {
  double width = 0.0;
  double height = 0.0;
};

// The texts of one facet's label, as the panel supplies them.
struct FacetName {
  std::string label;
  std::string tier_label;
  std::string index_text;  // empty when the facet has no index
  std::string tier_id;

  friend bool operator==(const FacetName&, const FacetName&) = default;
};

// A candidate joined with its facet's name.
struct FacetLabel {
  std::string facet_id;
  std::string label;
  std::string tier_label;
  std::string tier_id;
  std::string index_text;
  Point2 anchor;
  double priority = 0.0;
  std::vector<ScreenTriangle> triangles;
};

// ===========================================================================
// Controller
// ===========================================================================

// Why the last scene became stale. Only static text can make one (a string
// literal or a static constant array), so the word the controller keeps can
// never dangle, whatever the caller's text was made of.
class Reason {
 public:
  template <std::size_t N>
  consteval Reason(const char (&word)[N]) noexcept  // implicit: reasons are written as literals
      : word_(word, N - 1) {}

  constexpr std::string_view word() const noexcept { return word_; }

  friend constexpr bool operator==(Reason a, Reason b) noexcept { return a.word_ == b.word_; }

 private:
  std::string_view word_;
};

// Gem preview settings.
struct PreviewSettings {
  renderer::LightingModel lighting = renderer::LightingModel::studio;
  renderer::GemMaterial material{"", 1.54, 0.0, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0};
  std::string catalog_id;  // when the material came from the catalog
  double exposure = 1.0;
  double head_shadow = 10.0;  // degrees; 0 is off
  double size_mm = 8.0;       // the stone's width when the design plans none
  bool rock = false;          // sway the camera gently
  bool turntable = false;     // turn the camera continuously

  // Memberwise; a NaN makes two settings unequal.
  friend bool operator==(const PreviewSettings&, const PreviewSettings&) = default;
};

// The tier on the mast or a staged transform, shown instead of the current
// design.
struct LiveView {
  domain::Design design;
  std::shared_ptr<const geometry::Solid> solid;  // when already reconstructed; may be null
  std::vector<std::string> mast_facet_ids;       // empty for a transform
  std::uint64_t staging = 0;                     // changes whenever the content changes
};

// What the panel passes to `render` each frame.
struct ViewportFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1.0;          // pixels per logical unit
  double clock_seconds = 0.0;  // for rock and turntable
  bool capture = false;        // read the finished frame back
};

// Both flags false and everything empty: nothing needed drawing, the last
// image still stands.
struct RenderOutcome {
  bool rendered = false;
  bool rebuilt = false;
  std::optional<renderer::RenderStatus> status;
  std::optional<renderer::ConformanceFrame> frame;
  std::vector<renderer::Diagnostic> diagnostics;
};

// The gem preview's version, the last word of the status line.
inline constexpr std::string_view gem_preview_version = "orvel-gem-preview-v1";
// Every gem scene's bounce cap and sample target (1 while the camera moves).
inline constexpr std::uint32_t bounce_cap = 16;
inline constexpr std::uint32_t sample_target = 64;

// How much gem-preview tracing the controller asks of the device. A device
// that runs its shaders on the processor (a software adapter) traces each
// sample in seconds at full size; there the preview traces a quarter of the
// pixels and settles on fewer samples. As everywhere, a frame someone
// watches adds one sample, so that the window answers while the stone
// refines.
struct PreviewBudget {
  double resolution = 1.0;                // traced pixels per panel pixel, each way
  std::uint32_t samples = sample_target;  // a still scene's sample target

  friend bool operator==(const PreviewBudget&, const PreviewBudget&) = default;
};
inline constexpr PreviewBudget full_preview{};
inline constexpr PreviewBudget processor_preview{0.5, 8};

class Controller {
 public:
  explicit Controller(bool gem_available);

  // Brings the stone, the planning width, the material and the marked
  // selection up to date with the application. With nothing changed it
  // allocates nothing and keeps the scene.
  void sync(const application::Application& app);

  // Setters: each drops the scene (recording why) only when it changes what
  // is drawn.
  void invalidate(Reason reason);
  void set_shown_selection(std::optional<std::vector<std::string>> ids);
  void set_live(std::shared_ptr<const LiveView> live);
  void set_mode(renderer::ViewMode mode);
  void set_camera(const OrbitCamera& camera, Reason reason);
  void set_preview(PreviewSettings preview);
  void set_hovered(std::optional<std::string> facet_id);
  void set_labels_visible(bool visible) noexcept;
  void set_facet_names(std::unordered_map<std::string, FacetName> names);
  // On: a render adds every sample the preview still misses, for a scripted
  // run, whose frames nobody watches and whose captures wait for the
  // finished image; on a processor adapter every frame of refining costs a
  // frame of the window presented again.
  void set_whole_refinement(bool whole) noexcept;
  // Points the camera keeps in view with the stone (a rough shown around
  // it); empty: the stone alone. New points drop the scene.
  void set_kept_in_view(std::vector<geometry::Vec3> points);
  // A new budget drops the scene: it changes the image's size and target.
  void set_preview_budget(PreviewBudget budget);

  // Renders the current state through `backend` when something needs
  // drawing: a new scene after any change, further gem samples into the
  // same scene while it refines, nothing otherwise. A failed render is not
  // retried at the same size until something changes.
  RenderOutcome render(renderer::Backend& backend, const ViewportFrame& frame);
  // The design facet under a pixel of the last scene; none for a display
  // face, a pixel outside the frame, no hit or a backend failure.
  std::optional<std::string> pick(const renderer::Backend& backend, std::uint32_t x,
                                  std::uint32_t y) const;
  // The status line under the viewport.
  std::string summary() const;
  // The labels the facets of the last engineering scene could carry,
  // largest visible area first; none over the gem preview.
  std::vector<FacetLabel> facet_labels() const;

  bool gem_preview_available() const noexcept { return gem_available_; }
  // Engineering whenever the gem preview is not available.
  renderer::ViewMode mode() const noexcept;
  const OrbitCamera& camera() const noexcept { return camera_; }
  const PreviewSettings& preview() const noexcept { return preview_; }
  const renderer::GemMaterial& design_material() const noexcept { return design_material_; }
  const Bounds& framing() const noexcept { return framing_; }
  const LiveView* live() const noexcept { return live_.get(); }
  const std::optional<StoneView>& stone() const noexcept { return stone_; }
  const std::string& stone_failure() const noexcept { return stone_failure_; }
  // The planning width when the design has one, else the preview's size.
  double stone_width_mm() const noexcept;
  bool planning_width() const noexcept { return planning_width_mm_.has_value(); }
  const std::optional<std::string>& hovered() const noexcept { return hovered_; }
  bool labels_visible() const noexcept { return labels_visible_; }
  const std::vector<std::string>& selected_ids() const noexcept { return selected_ids_; }
  std::string_view invalidated_by() const noexcept { return invalidated_by_.word(); }
  const renderer::SceneSnapshot* scene() const noexcept { return scene_.get(); }
  const std::string& render_failure() const noexcept { return render_failure_; }
  std::uint32_t preview_samples() const noexcept { return preview_samples_; }
  std::uint32_t preview_target() const noexcept { return preview_target_; }
  const PreviewBudget& preview_budget() const noexcept { return budget_; }
  // The traced image's pixels per panel pixel: below 1 only for the gem
  // preview on a reduced budget.
  double image_resolution() const noexcept;

 private:
  static constexpr std::uint64_t none = ~std::uint64_t{0};

  void drop_scene(Reason reason);
  void build_stone(const application::Application& app, const domain::Design* current,
                   std::uint64_t revision, std::uint64_t replay_cursor);
  void update_planning_width(const domain::Design& shown);
  void update_material(const domain::Design& shown);
  void update_selection(const application::Application& app, const domain::Design& facets_of,
                        std::uint64_t revision);
  std::shared_ptr<const renderer::SceneSnapshot> make_scene(const ViewportFrame& frame,
                                                            const OrbitCamera& camera,
                                                            bool animated);

  bool gem_available_;
  renderer::ViewMode mode_ = renderer::ViewMode::gem;
  OrbitCamera camera_;
  PreviewSettings preview_;
  renderer::GemMaterial design_material_{"", 1.54, 0.0, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0};
  std::string material_key_;
  std::string key_scratch_;  // reused for the key of each sync, so an idle sync allocates nothing
  std::optional<StoneView> stone_;
  Bounds framing_;
  double model_width_ = 0.0;
  std::optional<double> planning_width_mm_;
  std::uint64_t built_revision_ = none;
  // The current design's id when the stone was built (none: no design); ids
  // compare equal exactly when their texts do.
  std::optional<base::DesignId> built_design_id_;
  std::shared_ptr<const LiveView> live_;
  std::uint64_t built_staging_ = none;
  std::uint64_t built_replay_cursor_ = none;
  std::string stone_failure_;
  std::optional<std::string> hovered_;
  bool labels_visible_ = true;
  std::unordered_map<std::string, FacetName> facet_names_;
  std::vector<application::SelectionObject> seen_selection_;
  std::uint64_t selection_revision_ = 0;
  std::vector<std::string> application_facets_;
  std::optional<std::vector<std::string>> shown_selection_;
  std::vector<std::string> selected_ids_;
  std::shared_ptr<const std::vector<renderer::FacetStyle>> facet_styles_;
  std::shared_ptr<const renderer::SceneSnapshot> scene_;
  Reason invalidated_by_ = "initial";
  std::string render_failure_;
  std::uint32_t failed_width_ = 0;
  std::uint32_t failed_height_ = 0;
  std::uint32_t preview_samples_ = 0;
  std::uint32_t preview_target_ = 0;
  bool whole_refinement_ = false;
  std::vector<geometry::Vec3> kept_in_view_;
  PreviewBudget budget_;
  std::uint64_t scene_counter_ = 0;
};

// ===========================================================================
// Facet labels: functions
// ===========================================================================

// The pixel of a model point, with its depth; none unless strictly between
// the near and far planes.
std::optional<ScreenPoint> project(const renderer::Camera& camera,
                                   const renderer::DisplaySettings& display,
                                   const renderer::Vec3& point) noexcept;

// The ray through a pixel (taken as given, no half-pixel offset).
Ray unproject(const renderer::Camera& camera, const renderer::DisplaySettings& display, double x,
              double y) noexcept;

// Every facet of the scene turned towards the viewer with some visible area,
// largest area first (equal areas in id order). Display faces never count.
std::vector<LabelCandidate> facet_label_candidates(const renderer::SceneSnapshot& scene);

// The candidates whose label box (box i for candidate i), centred on the
// anchor, lies wholly on the candidate's own facet and, grown by `margin`,
// overlaps no box kept before; first come first kept. Ascending indexes.
std::vector<std::size_t> place_labels(std::span<const LabelCandidate> candidates,
                                      std::span<const LabelBox> boxes, double margin);

}  // namespace orvel::viewport
