#pragma once

// The inspector of the selected tier, drawn from the frame's snapshot (see
// node_widgets.hpp) into the current window; every act goes back to the
// model. UI thread only.

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "shell/desktop/widgets/pane_memories.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// The inspector's groups: 0 the selected tier, 1 optics and material, 2
// planning size and weight, 3 proportions and lineage.
int inspector_group(std::string_view node_id);
std::string_view inspector_heading(int group);
// The group of each heading, in drawing order: one at every change of group
// among the children drawn.
std::vector<int> inspector_headings(const Node& inspector);
// The widest "name:" label among the fields of groups 1 and 2, measured by
// `measure`; 0 for a group without fields. Index 0 is unused.
std::array<float, 3> inspector_label_widths(const Node& inspector,
                                            const std::function<float(std::string_view)>& measure);

// The inspector's memory of the model's scroll requests, in the frame
// context.
InspectorReveal& inspector_reveal();

// Draws the children of "inspector" under their group headings into the
// current window and carries out the scroll requests aimed at it.
void draw_selected_tier(WorkstationModel& model);

}  // namespace orvel::shell::desktop::detail
