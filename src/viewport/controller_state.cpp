// The viewport controller's state: the setters that make the last scene
// stale, and the synchronisation with the application that rebuilds the
// stone and follows the shown design's planning width, material and
// selection.
#include <charconv>
#include <string>
#include <utility>

#include "renderer/gem/gem.hpp"
#include "viewport/viewport.hpp"

namespace orvel::viewport {
namespace {

// The staging number of a live stone's mesh is set apart from every
// application revision.
constexpr std::uint64_t live_value_base = std::uint64_t{1} << 62;

constexpr std::string_view design_failure =
    "This design does not close into a solid, so it cannot be drawn.";
// Used when the whole design closes but the part cut so far in the replay does not.
constexpr std::string_view replay_failure = "Replay prefix could not be drawn.";
constexpr std::string_view live_failure = "The facet being placed does not leave a solid.";

// Six places are fixed so that equal constants give equal key text: 1.54 and 1.5400001 both become
// 1.540000. A number too long for the buffer adds nothing.
void append_fixed(std::string& out, double value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  out.append(text, written.ec == std::errc{} ? written.ptr : text);
}

// Height is left out: bounds of 8 by 6 by 20 give 6.
double smaller_extent(const Bounds& b) {
  return std::min(b.max.x - b.min.x, b.max.y - b.min.y);
}

// Same length, same alternative and equal value in every place.
bool same_entries(const std::vector<application::SelectionObject>& a,
                  const std::vector<application::SelectionObject>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!application::detail::same_selection(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

Controller::Controller(bool gem_available) : gem_available_(gem_available) {}

// The chosen mode is kept in mode_ even when the gem view is not available, so code that decides
// what to draw must ask here and not read the field.
renderer::ViewMode Controller::mode() const noexcept {
  return gem_available_ ? mode_ : renderer::ViewMode::engineering;
}

double Controller::stone_width_mm() const noexcept {
  return planning_width_mm_ ? *planning_width_mm_ : preview_.size_mm;
}

// Every change that makes the picture stale ends here. Clearing the failure matters as much as
// dropping the scene, because render would otherwise hold back at the size that failed.
void Controller::drop_scene(Reason reason) {
  scene_.reset();
  invalidated_by_ = reason;
  render_failure_.clear();
}

void Controller::invalidate(Reason reason) { drop_scene(reason); }

// No list means following the application's selection, while an empty list means showing nothing
// as selected. The application's facets are kept apart in application_facets_, so they can be
// restored without a sync.
void Controller::set_shown_selection(std::optional<std::vector<std::string>> ids) {
  if (ids == shown_selection_) return;
  shown_selection_ = std::move(ids);
  selected_ids_ = shown_selection_ ? *shown_selection_ : application_facets_;
  drop_scene("selection");
}

// Nothing is dropped here. The next sync compares the staging number and rebuilds the stone if it
// differs, so a changed live view needs a new number.
void Controller::set_live(std::shared_ptr<const LiveView> live) { live_ = std::move(live); }

void Controller::set_mode(renderer::ViewMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  drop_scene("mode");
}

void Controller::set_camera(const OrbitCamera& camera, Reason reason) {
  if (camera == camera_) return;
  camera_ = camera;
  drop_scene(reason);
}

// The material given here stands until update_material meets a different key and writes the
// design's own over it.
void Controller::set_preview(PreviewSettings preview) {
  if (preview == preview_) return;
  preview_ = std::move(preview);
  drop_scene("controls");
}

void Controller::set_hovered(std::optional<std::string> facet_id) {
  if (facet_id == hovered_) return;
  // The new value is stored in either mode, so it is right when the view returns to engineering
  // and a scene is built.
  hovered_ = std::move(facet_id);
  // The gem preview does not draw the hover: its samples are kept.
  if (mode() == renderer::ViewMode::engineering) drop_scene("hover");
}

void Controller::set_labels_visible(bool visible) noexcept { labels_visible_ = visible; }

void Controller::set_facet_names(std::unordered_map<std::string, FacetName> names) {
  facet_names_ = std::move(names);
}

// No scene is dropped, as this only alters how many passes the next render makes.
void Controller::set_whole_refinement(bool whole) noexcept { whole_refinement_ = whole; }

void Controller::set_kept_in_view(std::vector<geometry::Vec3> points) {
  if (points == kept_in_view_) return;
  kept_in_view_ = std::move(points);
  drop_scene("framing");
}

void Controller::set_preview_budget(PreviewBudget budget) {
  if (budget == budget_) return;
  budget_ = budget;
  drop_scene("budget");
}

// The budget's reduced resolution applies to the gem view alone; the engineering view is drawn in
// full.
double Controller::image_resolution() const noexcept {
  return mode() == renderer::ViewMode::gem ? budget_.resolution : 1.0;
}

// Meant to be called again and again: when nothing has changed it compares a few marks and leaves
// the scene alone. The stone comes first, because width, material and selection are looked at only
// when there is one.
void Controller::sync(const application::Application& app) {
  const std::uint64_t revision = app.revision();
  const std::uint64_t cursor = app.replay_cursor();
  const domain::Design* current = app.current_design();
  const std::uint64_t staging = live_ ? live_->staging : none;
  std::optional<base::DesignId> design_id;
  if (current != nullptr) design_id = current->id;

  // The revision alone is not enough, since the replay cursor, the live staging and the current
  // design are each compared as causes of another stone.
  if (revision != built_revision_ || cursor != built_replay_cursor_ || staging != built_staging_ ||
      design_id != built_design_id_) {
    built_revision_ = revision;
    built_replay_cursor_ = cursor;
    built_staging_ = staging;
    built_design_id_ = design_id;
    // The old stone goes before the new one is built, so a failed build leaves none and render
    // draws nothing instead of an outdated shape.
    stone_.reset();
    stone_failure_.clear();
    drop_scene("stone");
    build_stone(app, current, revision, cursor);
  }

  if (!stone_ || app.project().designs.empty()) return;
  // Width and material follow the live design while there is one. The selected facets are still
  // looked up in the current design, with the live one standing in only when there is no current
  // design.
  const domain::Design* shown = live_ ? &live_->design : current;
  if (shown == nullptr) return;
  update_planning_width(*shown);
  update_material(*shown);
  update_selection(app, current != nullptr ? *current : live_->design, revision);
}

void Controller::build_stone(const application::Application& app, const domain::Design* current,
                             std::uint64_t revision, std::uint64_t replay_cursor) {
  if (live_) {
    const LiveView& live = *live_;
    const std::uint64_t value = live.staging + live_value_base;
    // A solid that comes with the live view is used with the planes of its design; otherwise the
    // solid is worked out from the design.
    base::Expected<StoneView> built = [&]() -> base::Expected<StoneView> {
      if (!live.solid) return design_stone(live.design, value);
      const geometry::PlaneExpansion expansion = geometry::planes_from_design(live.design);
      return stone_from_solid(*live.solid, expansion.planes, value);
    }();
    if (!built) {
      stone_failure_ = live_failure;
      return;
    }
    // The camera keeps the design's framing while a tier is on the mast.
    if (!(framing_.radius() > 0.0)) framing_ = built->bounds;
    model_width_ = smaller_extent(built->bounds);
    // The styles are copied because the list is shared and read-only, and the facets on the mast
    // need another colour.
    auto styles = std::make_shared<std::vector<renderer::FacetStyle>>(*engineering_styles(live.design));
    for (renderer::FacetStyle& style : *styles) {
      if (std::find(live.mast_facet_ids.begin(), live.mast_facet_ids.end(), style.facet) !=
          live.mast_facet_ids.end()) {
        style.color = candidate_color;
      }
    }
    facet_styles_ = std::move(styles);
    stone_ = std::move(*built);
    return;
  }
  if (current == nullptr) return;

  // The whole stone is built even during a replay, as its bounds give the framing and the width
  // for each step.
  base::Expected<StoneView> whole = design_stone(*current, revision);
  if (!whole) {
    stone_failure_ = design_failure;
    return;
  }
  framing_ = whole->bounds;
  model_width_ = smaller_extent(framing_);
  facet_styles_ = engineering_styles(*current);
  // A cursor at 0 or at the end shows the finished stone. With 12 entries, 5 gives a partly cut
  // stone, while 0 and 12 give the whole one.
  if (replay_cursor == 0 || replay_cursor >= current->cutting_sequence.entries.size()) {
    stone_ = std::move(*whole);
    return;
  }
  // The whole stone's framing stays, so the camera does not jump while the
  // replay steps through the cut.
  const application::ReplaySnapshot replay = app.replay_snapshot();
  base::Expected<StoneView> prefix = replay_stone(*current, framing_, replay.cut_facets, revision);
  if (prefix) {
    stone_ = std::move(*prefix);
  } else {
    // The framing and styles set above remain, but there is no stone to draw until a later sync
    // builds one.
    stone_failure_ = replay_failure;
  }
}

// A design without a physical width gives no value here, and stone_width_mm then falls back to the
// preview's size.
void Controller::update_planning_width(const domain::Design& shown) {
  const std::optional<double> width = application::physical_width(shown).width_mm;
  if (width == planning_width_mm_) return;
  planning_width_mm_ = width;
  drop_scene("size");
}

void Controller::update_material(const domain::Design& shown) {
  const application::WorkingRi working = application::working_material(shown);
  // The key is built in a member that keeps its capacity, so a sync that finds nothing new need
  // not allocate for it each time.
  std::string& key = key_scratch_;
  key.clear();
  // The key holds the design, the source of the index and the constants. With a key of d, a source
  // of 1, a catalog id of q and an index of 1.54 without dispersion it reads d@1@q:1.540000:none.
  // Since the design is part of it, moving to another design applies that design's material even
  // if the constants are equal.
  key.append(shown.stable_key).append("@");
  char kind[16];
  key.append(kind, std::to_chars(kind, kind + sizeof kind, working.source).ptr).append("@");
  if (working.material) {
    key.append(working.material->catalog_id).append(":");
    append_fixed(key, working.material->refractive_index);
    key.append(":");
    if (working.material->dispersion) {
      append_fixed(key, *working.material->dispersion);
    } else {
      key.append("none");
    }
  } else {
    key.append("none");
  }
  // Stopping here also protects a material chosen through set_preview, which would otherwise be
  // overwritten on each sync.
  if (key == material_key_) return;
  material_key_ = key;

  const renderer::gem::CatalogMaterial* catalog =
      working.material && !working.material->catalog_id.empty()
          ? renderer::gem::find_material(working.material->catalog_id)
          : nullptr;
  renderer::GemMaterial material;
  if (catalog != nullptr) {
    material = renderer::gem::preview_material(*catalog);
  } else {
    material.key = working.source == application::WorkingRi::named      ? "Working RI"
                   : working.source == application::WorkingRi::designed ? "Designed RI"
                                                                        : "Default RI (the design sets none)";
    // Without a catalog entry there is no colour to take, so the present tint stays. The path
    // scale is only a start value, as make_scene works out the real one.
    material.tint = preview_.material.tint;
    material.path_scale = 1.0;
  }
  // The design's own optical constants win over the catalog's.
  material.refractive_index = working.material ? working.material->refractive_index : 1.54;
  // A missing dispersion becomes zero even when the catalog entry has one.
  material.dispersion =
      working.material && working.material->dispersion ? *working.material->dispersion : 0.0;
  design_material_ = material;
  preview_.material = std::move(material);
  // The id is emptied when no entry was found, so it never names a material other than the one
  // shown.
  preview_.catalog_id = catalog != nullptr ? working.material->catalog_id : std::string();
  drop_scene("material");
}

void Controller::update_selection(const application::Application& app,
                                  const domain::Design& facets_of, std::uint64_t revision) {
  const application::SelectionModel& selection = app.selection();
  // The revision is compared as well, because the same entries can stand for other facets once the
  // design has changed.
  if (same_entries(selection.entries, seen_selection_) && selection_revision_ == revision) return;
  seen_selection_ = selection.entries;
  selection_revision_ = revision;
  application_facets_ = application::selected_facets(facets_of, selection);
  // A list set through set_shown_selection stays in front; the application's facets are still
  // recorded for when it is taken away.
  selected_ids_ = shown_selection_ ? *shown_selection_ : application_facets_;
  drop_scene("selection");
}

}  // namespace orvel::viewport
