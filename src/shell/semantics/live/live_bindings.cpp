// The binding pass of the live facet panel: one table, read by node id, that
// turns acts on the panel's fields, choices and rows into live facet
// commands. The buttons made by `live_button` and the cut, cancel and
// show-all buttons carry their one binding from where they are built; every
// other bound node of the panel is bound here, after the build.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/tree/node_ids.hpp"

namespace orvel::shell {

namespace {

// What the pass reads once for the whole tree.
struct BindContext {
  // A reference, so the context must not outlive the panel; bind_live_actions keeps it in a local
  // for the length of one pass.
  const LivePanel& panel;
  authoring::Mast mast;
  double depth_step = 0.0;
  std::vector<authoring::MeetTarget> targets;
};

// The node is moved into bound_live and its result stored back in the same place, so further calls
// for one node build on what the earlier ones returned.
void add(Node& node, ActionKind kind, std::string_view verb, std::string argument, bool typed) {
  node = LivePanel::bound_live(std::move(node), kind, verb, std::move(argument), typed);
}

// Gives a numeric field three actions: one that sets a value, with an empty argument and the typed
// flag on, and two steps that share a verb and differ in their fixed signed amount.
void add_steps(Node& node, std::string_view set, std::string_view step, std::string up, std::string down) {
  add(node, ActionKind::set_value, set, "", true);
  add(node, ActionKind::increment, step, std::move(up), false);
  add(node, ActionKind::decrement, step, std::move(down), false);
}

// Compares the fixed ids first, then tries the parsers for ids that carry a side, key or number. A
// node that fits none of them is left as it came.
void bind_one(Node& node, const BindContext& context) {
  const std::string_view id = node.id;
  const LivePanel& panel = context.panel;
  if (id == ids::live_facet_name) return add(node, ActionKind::set_value, "setName", "", true);
  if (id == ids::live_facet_side) return add(node, ActionKind::set_value, "setSide", "", true);
  if (id == ids::live_facet_fold) return add(node, ActionKind::set_value, "setFold", "", true);
  if (id == ids::live_facet_point) return add(node, ActionKind::set_value, "lockPoint", "", true);
  if (id == ids::live_facet_edge_ratio) return add(node, ActionKind::set_value, "setEdgeRatio", "", true);
  if (id == ids::live_facet_mirror) {
    // The argument is the opposite of the present state, so invoking it toggles: with the mirror
    // on it sends "false".
    return add(node, ActionKind::invoke, "setMirror", context.mast.mirror ? "false" : "true", false);
  }
  if (id == ids::live_facet_angle) {
    return add_steps(node, "setAngle", "stepAngle", panel.command_number(0.1), panel.command_number(-0.1));
  }
  if (id == ids::live_facet_index) return add_steps(node, "setIndex", "stepIndex", "1", "-1");
  if (id == ids::live_facet_depth) {
    return add_steps(node, "setDepth", "stepDepth", panel.command_number(context.depth_step),
                     panel.command_number(-context.depth_step));
  }
  if (id == ids::live_facet_landing_unlock) return add(node, ActionKind::invoke, "unlock", "1", false);
  if (id == ids::live_facet_landing_keep) return add(node, ActionKind::invoke, "keepLanding", "", false);
  if (id == ids::live_facet_two_point) {
    const bool by_index = context.mast.two_point_solve == authoring::TwoPointSolve::index;
    return add(node, ActionKind::invoke, "setTwoPointSolve", by_index ? "angle" : "index", false);
  }
  if (const std::optional<std::string_view> side = ids::parse_live_facet_side_choice(id)) {
    return add(node, ActionKind::invoke, "setSide", std::string(*side), false);
  }
  if (const std::optional<std::string_view> key = ids::parse_live_facet_preset(id)) {
    const auto preset = std::find_if(edge_ratio_presets.begin(), edge_ratio_presets.end(),
                                     [&](const EdgeRatioPreset& row) { return row.key == *key; });
    // A key that is not in the preset table leaves its node without an action.
    if (preset == edge_ratio_presets.end()) return;
    return add(node, ActionKind::invoke, "setEdgeRatio", panel.command_number(preset->ratio), false);
  }
  if (const std::optional<std::uint64_t> lock = ids::parse_live_facet_lock_row(id)) {
    // The row and its unlock button send the same command with the same number; the row offers it
    // as a dismissal, the button as an invocation.
    return add(node, ActionKind::dismiss, "unlock", base::decimal(*lock), false);
  }
  if (const std::optional<std::uint64_t> unlock = ids::parse_live_facet_unlock(id)) {
    return add(node, ActionKind::invoke, "unlock", base::decimal(*unlock), false);
  }
  if (const std::optional<std::uint64_t> row = ids::parse_live_facet_meet(id)) {
    // Rows count from one and targets from zero. With five targets, row 3 selects "2" and locks
    // the meet of targets[2]; row 6 gets no action.
    if (*row > context.targets.size()) return;
    add(node, ActionKind::select, "selectMeet", base::decimal(*row - 1), false);
    add(node, ActionKind::invoke, "lockMeet", base::decimal(context.targets[*row - 1].meet), false);
  }
}

// Binds a node before its children and so reaches the whole subtree with one shared context.
void bind_tree(Node& node, const BindContext& context) {
  bind_one(node, context);
  for (Node& child : node.children) bind_tree(child, context);
}

}  // namespace

// Without a live facet session the defaults stand: a default mast, a depth step of zero and no
// targets, so numbered meet rows stay unbound.
void LivePanel::bind_live_actions(Node& node) const {
  BindContext context{*this, {}, 0.0, {}};
  if (const LiveFacetSession* live = model.live_facet()) {
    context.mast = live->mast();
    // One depth step is half a percent of the stone's scale: a scale of 2 gives 0.01.
    context.depth_step = live->stone().scale() * 0.005;
    // The touched targets are copied only when the session holds a live result.
    if (live->live()) context.targets = live->live()->assessment.touched;
  }
  bind_tree(node, context);
}

}  // namespace orvel::shell
