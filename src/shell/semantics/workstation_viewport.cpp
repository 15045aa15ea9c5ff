// The model's side of the viewport: the state the panel reports, the
// requests the model queues for it, and what the desktop observed drawing.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

std::vector<ViewportRequest> WorkstationModel::take_viewport_requests() {
  return std::exchange(viewport_requests, {});
}

base::Expected<void> WorkstationModel::viewport_command(std::string_view, std::string) { return {}; }

void WorkstationModel::show_side(domain::FacetSide) {}

void WorkstationModel::transform_below_observed(std::size_t, std::size_t, std::size_t) {}

void WorkstationModel::draft_observed(std::string, std::string) {}

void WorkstationModel::labels_drawn_observed(std::size_t, std::size_t) {}

PreviewSize preview_size(const domain::Design*, double, NumericLocale) { return {}; }

OverlayPlacement layout_overlays(const LogicalRect& area, const std::vector<OverlayRing>&, std::size_t, double,
                                 double) {
  return {area.x, area.y, 0};
}

}  // namespace orvel::shell
