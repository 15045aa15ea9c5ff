#pragma once

// What the viewport panel draws over the stone's image and around it: the
// facet labels, the tier on the mast, the rough stone, the marks the UI
// audit compares with the semantic tree, the captions and the state report.
//
// Every routine takes what it draws on explicitly, so the panel calls them
// in its own order and a test can call them on a bare draw list. Overlays
// are built afresh every frame; only the rough overlay's pointer is kept.

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "application/application.hpp"
#include "geometry/geometry.hpp"
#include "renderer/api/renderer.hpp"
#include "shell/semantics/semantics.hpp"
#include "viewport/viewport.hpp"

namespace orvel::shell::desktop::detail {

// Where overlays draw: the draw list, the image rectangle in logical pixels
// and the frame pixels per logical pixel.
struct OverlayCanvas {
  ImDrawList* list = nullptr;
  ImVec2 image_min{0.0f, 0.0f};
  ImVec2 image_max{0.0f, 0.0f};
  float scale_x = 1.0f;
  float scale_y = 1.0f;
};

// The logical point of a model point in this scene; none when it does not
// project.
std::optional<ImVec2> screen_point(const OverlayCanvas& canvas, const renderer::SceneSnapshot& scene,
                                   const geometry::Vec3& point);

// One flag per face of the solid: turned towards the camera. Normals point
// away from the mean of the solid's vertices, so a stone that does not
// enclose the origin (a centring preview) is judged right.
std::vector<bool> facing_faces(const geometry::Solid& solid, const renderer::Camera& camera);

// ---- Facet labels ------------------------------------------------------------

void draw_facet_label(ImDrawList& list, ImVec2 pos, const std::string& text, bool selected);
ImU32 selected_label_outline_colour();

// How one tier's labels read: the full label, the index alone, the tier's
// name alone.
enum class LabelForm : std::uint8_t { full = 0, index = 1, tier = 2 };

// Labels kept by the trial pass of each form, by tier id text.
using LabelCounts = std::map<std::string, std::array<std::size_t, 3>>;

// The form of each counted tier: the index alone for at most one tier, the
// first of `bare_tiers` whose index pass kept any label; ties keep the full
// label over the index and either over the tier's name.
std::map<std::string, LabelForm> choose_label_forms(LabelCounts counts,
                                                    const std::vector<std::string>& bare_tiers);

// What the labels recorded: a "label-candidates" entry (0 or 1) and the
// number of "label" entries, for `WorkstationModel::labels_drawn_observed`.
struct LabelsDrawn {
  std::size_t candidates_seen = 0;
  std::size_t drawn = 0;
};

LabelsDrawn draw_facet_labels(const viewport::Controller& controller, const OverlayCanvas& canvas,
                              const std::vector<std::string>& bare_tiers);

// ---- Rough stone ---------------------------------------------------------------

// Sets the Rough Studio's overlay to show (null: none); the record must
// outlive the setting.
void set_rough_viewport_overlay(const RoughViewportOverlay* overlay);
const RoughViewportOverlay* rough_viewport_overlay();

// The banner over the rough: weight, yield and verdict.
std::string rough_banner_text(const RoughViewportOverlay& overlay);
void draw_rough_3d_overlay(const RoughViewportOverlay& overlay, const renderer::SceneSnapshot& scene,
                           const OverlayCanvas& canvas);

// ---- Tier on the mast ------------------------------------------------------------

using HighlightedPoint = std::optional<WorkstationModel::PointRef>;

// Each lock of the mast with the point it evaluates to on the previewed
// design, in lock order; none for a lock whose point does not evaluate.
std::vector<std::optional<geometry::Vec3>> lock_points(const domain::Design& design,
                                                       const authoring::Mast& mast);

// One lock's mark: where it stands and the number it shows; a landing
// shows no number and is drawn as a diamond.
struct LockMark {
  geometry::Vec3 point;
  std::size_t number = 0;  // its place among the mast's locks, from 1; 0 for a landing
};
std::vector<LockMark> lock_marks(const authoring::Mast& mast,
                                 const std::vector<std::optional<geometry::Vec3>>& points);
void draw_lock_marks(const std::vector<LockMark>& marks, const renderer::SceneSnapshot& scene,
                     const OverlayCanvas& canvas);

void draw_live_facet(const LiveFacetSession& session, const WorkstationModel::Consequences& consequences,
                     const std::optional<WorkstationModel::Picking>& picking,
                     const HighlightedPoint& highlighted, const TreeSnapshot* snapshot,
                     const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas);

// ---- Marks, captions and the state report ------------------------------------------

// What the panel's selection is measured against.
struct SelectionView {
  std::set<std::string> on_stone;               // facet ids with a plane on the stone
  const domain::Design* displayed = nullptr;    // the live view's design, else the current one
  const application::TransformReport* staged = nullptr;  // an appliable transform's report
  const LiveFacetSession* live = nullptr;
  bool selection_hidden = false;  // a new tier is on the mast and the selection is its own
};

// The facet ids the viewport should show selected, restricted to the stone.
std::set<std::string> expected_selection(const application::SelectionModel& selection,
                                         const SelectionView& view);

// Works out and records this frame's expectation from the controller just
// synchronised; nothing without a current design or a stone with planes.
void record_expected_selection(const viewport::Controller& controller, const WorkstationModel& model,
                               const application::Application& app);

// Stores the expectation for the frame and records "selection-missing" when
// the drawn selection differs or names a facet the displayed design lacks.
void record_selection_check(const std::vector<std::string>& drawn_ids, const SelectionView& view,
                            std::set<std::string> expected);

// The open centre transform's ring at its meet (`offset` already shifted
// where the preview moved it) and the "meet-ring" entry at the centred one.
void draw_center_meet_ring(const geometry::Vec3& meet, const geometry::Vec3& offset,
                           const geometry::Vec3& centred, const Node* meet_node,
                           const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas);

// The box of the projected selection outline clamped into the image, at
// least 1 pixel each way; none when no end projects.
std::optional<std::pair<ImVec2, ImVec2>> selection_outline_box(const renderer::SceneSnapshot& scene,
                                                               const OverlayCanvas& canvas);
void record_selection_outline(const TreeSnapshot& snapshot, const renderer::SceneSnapshot& scene,
                              const OverlayCanvas& canvas);

void draw_lost_meets(const std::vector<ShownSelection::Mark>& lost, const TreeSnapshot& snapshot,
                     const renderer::SceneSnapshot& scene, const OverlayCanvas& canvas);

// The replay caption at the image's top-left, when the tree holds it.
void draw_replay_caption(const TreeSnapshot& snapshot, ImVec2 image_min);

// What a click on the axis gizmo does: 1 to 4 ask the model for the Crown,
// Pavilion, Profile or Side view (shown next frame), 5 brings the camera
// back to its framing distance without pan, keeping its direction and
// projection; anything else does nothing.
void apply_gizmo_choice(int choice, WorkstationModel& model, viewport::Controller& controller);

// The preview's caption under the image (name, then its value wrapped) and
// its area in the ledger; nothing when the tree does not hold it.
void draw_preview_caption(const TreeSnapshot& snapshot, bool borderless);

// The tooltip of the hovered facet of the displayed design; the panel asks
// for it while the image is hovered and not held.
void draw_facet_tooltip(const viewport::Controller& controller, const domain::Design& displayed,
                        NumericLocale locale);

// The first standard view, in the toolbar's order, whose yaw and pitch both
// lie within a millionth of the camera's; empty when none does.
std::string standard_view_name(const viewport::OrbitCamera& camera);

// What the viewport shows, for `WorkstationModel::set_viewport_state`.
ViewportState viewport_state_for(const viewport::Controller& controller, NumericLocale locale);

}  // namespace orvel::shell::desktop::detail
