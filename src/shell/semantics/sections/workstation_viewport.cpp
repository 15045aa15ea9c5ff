// The model's side of the viewport: the state the panel reports, the
// requests the model queues for it, and what the desktop observed drawing.

#include <algorithm>
#include <array>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/viewport_layout.hpp"

namespace orvel::shell {

namespace {

constexpr std::string_view viewport_prefix = "viewport.";

// The standard views the camera can stand on, in the order the panel tests
// them.
constexpr std::array<std::string_view, 5> standard_views{"3/4", "Crown", "Pavilion", "Profile",
                                                         "Side"};

base::Expected<void> viewport_refusal(base::Code code, std::string subject) {
  // The viewport's refusals carry only their code and subject: the panel
  // words them itself, so no message key or component is attached.
  base::Diagnostic diagnostic{code};
  diagnostic.severity = base::Severity::error;
  diagnostic.subject = std::move(subject);
  return base::failure<void>(std::move(diagnostic));
}

std::string_view side_view(domain::FacetSide side) {
  switch (side) {
    case domain::FacetSide::pavilion:
    case domain::FacetSide::culet:
      return "Pavilion";
    case domain::FacetSide::girdle:
      return "Profile";
    default:
      return "3/4";
  }
}

}  // namespace

std::vector<ViewportRequest> WorkstationModel::take_viewport_requests() {
  return std::exchange(viewport_requests, {});
}

base::Expected<void> WorkstationModel::viewport_command(std::string_view command,
                                                        std::string argument) {
  std::string verb(command.substr(viewport_prefix.size()));
  if (verb == "view" &&
      std::find(standard_views.begin(), standard_views.end(), argument) == standard_views.end()) {
    return viewport_refusal("invalid_viewport_view", std::move(argument));
  }
  if (verb == "mode" && argument == "gem" && !viewport.gem_available) {
    return viewport_refusal("gem_preview_unavailable", {});
  }
  if (verb == "head_shadow") {
    const std::optional<double> degrees = quantities::read(quantities::Quantity::angle, argument, locale);
    if (!degrees || *degrees < head_shadow_angles.front() || *degrees > head_shadow_angles.back()) {
      return viewport_refusal("head_shadow_invalid", std::move(argument));
    }
  }
  viewport_requests.push_back({std::move(verb), std::move(argument)});
  return {};
}

void WorkstationModel::show_side(domain::FacetSide side) {
  const std::string view(side_view(side));
  viewport_requests.push_back({"view", view});
  if (editable_live_facet() != nullptr) side_view_in_live = view;
}

void WorkstationModel::transform_below_observed(std::size_t gears, std::size_t splits,
                                                std::size_t tier_changes) {
  drawn.transform_below = {gears, splits, tier_changes};
}

void WorkstationModel::draft_observed(std::string node_id, std::string text) {
  drawn.draft_field = text.empty() ? std::string{} : std::move(node_id);
  drawn.draft_text = std::move(text);
}

void WorkstationModel::labels_drawn_observed(std::size_t candidates_seen, std::size_t shown) {
  drawn.labels_drawn = {candidates_seen, shown};
}

PreviewSize preview_size(const domain::Design* design, double width_mm, NumericLocale locale) {
  if (design != nullptr) {
    if (const std::optional<double> planned = application::physical_width(*design).width_mm) {
      quantities::Shown shown = quantities::show(quantities::Quantity::width, *planned, locale);
      std::string note = quantities::exactly(shown);
      return {std::move(shown.text), true, std::move(note)};
    }
  }
  return {quantities::text(quantities::Quantity::nominal_width, width_mm, locale), false, {}};
}

OverlayPlacement layout_overlays(const LogicalRect& area, const std::vector<OverlayRing>& rings,
                                 std::size_t index, double width, double height) {
  if (index >= rings.size()) return {area.x, area.y, 0};
  const OverlayRing& ring = rings[index];
  const double cx = ring.center_x;
  const double cy = ring.center_y;
  const double low_x = area.x;
  const double low_y = area.y;
  // A label larger than the area is pinned at the area's top-left.
  const double high_x = std::max(area.x + area.width - width, low_x);
  const double high_y = std::max(area.y + area.height - height, low_y);

  const auto overlaps_at = [&](double x, double y) {
    std::uint64_t count = 0;
    for (const OverlayRing& other : rings) {
      const double r = other.radius;
      if (other.center_x + r > x && other.center_x - r < x + width && other.center_y + r > y &&
          other.center_y - r < y + height) {
        ++count;
      }
    }
    return count;
  };

  OverlayPlacement best{};
  bool kept = false;
  // Six rings of distance are enough to leave a cluster; further out the
  // label would read as belonging to another ring.
  for (int i = 0; i < 6; ++i) {
    const double t = ring.radius + 4.0 + i * height;
    const std::array<std::array<double, 2>, 8> candidates{{
        {cx + t, cy - height / 2},          // right
        {cx - t - width, cy - height / 2},  // left
        {cx - width / 2, cy - t - height},  // above
        {cx - width / 2, cy + t},           // below
        {cx + t, cy - t - height},          // upper right
        {cx - t - width, cy - t - height},  // upper left
        {cx + t, cy + t},                   // lower right
        {cx - t - width, cy + t},           // lower left
    }};
    for (const auto& [x0, y0] : candidates) {
      const double x = std::clamp(x0, low_x, high_x);
      const double y = std::clamp(y0, low_y, high_y);
      const std::uint64_t count = overlaps_at(x, y);
      if (!kept || count < best.overlaps) {
        best = {x, y, count};
        kept = true;
      }
      if (count == 0) return best;
    }
  }
  return best;
}

}  // namespace orvel::shell
