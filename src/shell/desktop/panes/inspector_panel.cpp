// The inspector of the selected tier and the design: its rows under four
// headed groups, the value boxes of the optics and planning fields lined up
// within their group, and the model's scroll requests that aim at it.
#include "shell/desktop/panes/inspector_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// The heading colour is packed because it goes straight to the draw list; the two below are ImVec4
// because draw_status takes that form.
constexpr ImU32 heading_colour = theme::palette::inspector_heading;
const ImVec4 outside_colour = theme::palette::caution_text;
const ImVec4 inspector_status_colour = theme::palette::plain_text;

// Drawn by other parts of the pane: the outcomes above the body, and the
// live facet panel.
bool drawn_elsewhere(std::string_view id) { return ids::is_inspector_outcome(id) || id == ids::live_facet; }

bool is_field(const Node& node) { return node.role == Role::numeric_field || node.role == Role::text_field; }

// Also guards the three-element arrays of widths and columns: their users index them with a group
// that passed here, so it is 1 or 2.
bool lined_up(int group) { return group == 1 || group == 2; }

// The first heading gets a 2 pixel gap; a later one gets 5 pixels, a separator and 3 pixels.
void draw_heading(int group, bool first) {
  if (first) {
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
  } else {
    ImGui::Dummy(ImVec2(0.0f, 5.0f));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.0f, 3.0f));
  }
  const std::string_view text = inspector_heading(group);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Text added through the draw list takes no room in the layout, so the 16 pixel Dummy after it
  // reserves the heading's line. Without it the first row would be drawn over the heading.
  ImFont* face = theme::fonts().caption;
  ImGui::GetWindowDrawList()->AddText(face != nullptr ? face : ImGui::GetFont(), 11.0f, ImVec2(at.x, at.y + 1.0f),
                                      heading_colour, text.data(), text.data() + text.size());
  ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, 16.0f));
}

// Works on a copy, so the governors of the request stay as they were. With no governors the chain
// is the target alone.
std::vector<std::string> reveal_chain(const WorkstationModel::ScrollRequest& request) {
  std::vector<std::string> ids = request.governors;
  ids.push_back(request.target);
  return ids;
}

// Carries a request out once, then repeats the reveal for a few frames. If request 7 succeeds,
// `revealed` becomes 7 and `settling` 3; the next three frames reveal it again while `settling`
// falls to 0, and after that the user's scrolling is left alone until a new sequence number
// arrives.
void serve_scroll_request(const WorkstationModel& model) {
  const std::optional<WorkstationModel::ScrollRequest> request = model.scroll_requested();
  if (!request) return;
  InspectorReveal& state = inspector_reveal();
  const bool by_command = request->placement == WorkstationModel::Placement::top;
  if (request->sequence == state.revealed) {
    // Held in view while the layout settles after the reveal.
    if (state.settling - 1 >= 0) {
      --state.settling;
      (void)reveal(reveal_chain(*request), by_command);
    }
    return;
  }
  // A target outside the inspector is not marked as served, because this pane has done nothing for
  // it.
  if (!ids::within(request->target, ids::inspector)) return;
  // These two rows are not drawn by draw_selected_tier, so there is nothing to scroll to; marking
  // the request as served stops it from being tried again every frame.
  if (request->target == ids::inspector_refusal || request->target == ids::inspector_export) {
    state.revealed = request->sequence;
    return;
  }
  // While a keyboard focus is still moving, a reveal the user did not ask
  // for by command waits for it to land.
  if (reveal(reveal_chain(*request), by_command) && (by_command || !focus_pending())) {
    state.revealed = request->sequence;
    state.settling = 3;
  }
}

}  // namespace

// An id that matches none of the tests belongs to group 0, so a new kind of node appears under the
// selected tier's heading until it is given a test here.
int inspector_group(std::string_view id) {
  if (ids::within(id, ids::inspector_design_ri) || id == ids::inspector_design_outline) return 1;
  if (ids::within(id, ids::inspector_design_size)) return 2;
  if (ids::within(id, ids::inspector_design_header) || id == ids::inspector_design_lineage) return 3;
  return 0;
}

std::string_view inspector_heading(int group) {
  static constexpr std::array<std::string_view, 4> headings{"SELECTED TIER", "OPTICS & MATERIAL",
                                                            "PLANNING SIZE & WEIGHT", "PROPORTIONS & LINEAGE"};
  // Clamping keeps at() from throwing: -1 gives the first heading and 7 the last.
  return headings.at(static_cast<std::size_t>(std::clamp(group, 0, 3)));
}

// Follows the same skip and change tests as draw_selected_tier, and the two must stay in step.
// Children of groups 0, 0, 1, 1, 0 give 0, 1, 0: a group that comes back gets its heading again.
std::vector<int> inspector_headings(const Node& inspector) {
  std::vector<int> groups;
  for (const Node& child : inspector.children) {
    if (drawn_elsewhere(child.id)) continue;
    const int group = inspector_group(child.id);
    if (groups.empty() || groups.back() != group) groups.push_back(group);
  }
  return groups;
}

std::array<float, 3> inspector_label_widths(const Node& inspector,
                                            const std::function<float(std::string_view)>& measure) {
  std::array<float, 3> widths{0.0f, 0.0f, 0.0f};
  for (const Node& child : inspector.children) {
    const int group = inspector_group(child.id);
    if (!lined_up(group) || !is_field(child)) continue;
    // The colon is measured with the name, so labels 40 and 62 wide, colon included, give the
    // group 62.
    const std::string label = child.name + ":";
    widths[static_cast<std::size_t>(group)] = std::max(widths[static_cast<std::size_t>(group)], measure(label));
  }
  return widths;
}

// Returns a reference into the frame context, so what serve_scroll_request writes is still there
// on the next frame.
InspectorReveal& inspector_reveal() { return frame_context().panes.inspector_reveal; }

void draw_selected_tier(WorkstationModel& model) {
  // Holding the shared pointer keeps the snapshot alive while `inspector` and its children are
  // used below.
  const std::shared_ptr<const TreeSnapshot> snapshot = frame_snapshot(model);
  if (snapshot == nullptr) return;
  const Node* inspector = node_named(snapshot->root, "inspector");
  if (inspector == nullptr) return;

  const std::array<float, 3> widths = inspector_label_widths(*inspector, [](std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
  });
  std::array<float, 3> columns{0.0f, 0.0f, 0.0f};
  for (std::size_t group = 1; group < columns.size(); ++group) {
    // The column is an x position inside the window: a widest label of 62, a spacing of 8 and a
    // cursor at 8 put the group's boxes at 78. A group without fields keeps 0.
    if (widths[group] > 0.0f) columns[group] = widths[group] + ImGui::GetStyle().ItemSpacing.x + ImGui::GetCursorPosX();
  }

  // No group is negative, so -1 makes the first child drawn open a heading and also tells
  // draw_heading that it is the first.
  int previous = -1;
  for (const Node& child : inspector->children) {
    if (drawn_elsewhere(child.id)) continue;
    const int group = inspector_group(child.id);
    if (group != previous) draw_heading(group, previous < 0);
    previous = group;
    if (child.id.size() < 20) {
      draw_node(model, child);
    } else if (lined_up(group) && is_field(child)) {
      draw_field(model, child, columns[static_cast<std::size_t>(group)]);
    } else if (child.id == ids::inspector_design_ri_outside) {
      draw_status(child, outside_colour);
    } else if (lined_up(group)) {
      draw_status(child, inspector_status_colour);
    } else {
      draw_node(model, child);
    }
  }
  serve_scroll_request(model);
}

}  // namespace orvel::shell::desktop::detail
