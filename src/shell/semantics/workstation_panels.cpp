// The panels and the keyboard focus following the user: the focus lists the
// model keeps, the editing session's focus order and the selected tier.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

namespace {

// Keeps the keyboard focus lists in step with the project, the selection and the running session.
// rebuild_focus_graph refills the lists first and only then decides whether the present focus can
// stay, since that test reads the new lists. session_focus_order supplies the session's ids from
// its panel node, gathered parent before children, and selected_tier resolves the selection to a
// tier.
void collect_focusable(const Node& node, std::vector<std::string>& out) {
  if (std::find(node.states.begin(), node.states.end(), State::focusable) != node.states.end()) {
    out.push_back(node.id);
  }
  for (const Node& child : node.children) collect_focusable(child, out);
}

}  // namespace

void WorkstationModel::rebuild_focus_graph() {
  focus_rebuild_count += 1;
  focus_graph.set_domain(FocusDomain::command_strip,
                         {"command.project.open", "command.project.save", "command.project.importDesign",
                          "command.edit.undo", "command.edit.redo", "command.geometry.rebuild"});
  std::vector<std::string> panels = {"project.tree", "facet.table", "viewport", "inspector", "work.status",
                                     "diagnostics"};
  // Each design is followed by its own tiers, so the order runs design A, its tiers, design B, its
  // tiers.
  for (const domain::Design& design : application.project().designs) {
    panels.push_back("design." + design.id.to_string());
    for (const domain::Tier& tier : design.tiers) panels.push_back("tier." + tier.id.to_string());
  }
  std::vector<std::string> session_order = session_focus_order();
  // Session controls go in front of the fixed panels, so they come first in the order.
  panels.insert(panels.begin(), session_order.begin(), session_order.end());
  focus_graph.set_domain(FocusDomain::panels, std::move(panels));
  focus_graph.set_domain(FocusDomain::field, {"inspector.tier.angle"});
  focus_graph.set_domain(FocusDomain::viewport, {"viewport"});

  const FocusDomain domain = focus_graph.domain();
  const bool held_apart =
      domain == FocusDomain::menu || domain == FocusDomain::text_composition || domain == FocusDomain::modal;
  const std::string focused(focus_graph.focused());
  // The field list set above names the angle field even with no tier selected, so being offered is
  // not enough to keep focus there.
  const bool stale = domain == FocusDomain::field && selected_tier() == nullptr;
  // A menu, text composition or modal keeps its focus even when the new lists do not offer it.
  if (!focused.empty() && (held_apart || (!stale && focus_graph.offers(focused)))) return;

  std::string target;
  // During a session the target stays empty, so focus falls through to the session's panel below.
  if (!in_session()) {
    if (const domain::Tier* tier = selected_tier()) {
      target = "tier." + tier->id.to_string();
    } else if (const domain::Design* design = application.current_design()) {
      target = "design." + design->id.to_string();
    }
  }
  // The target must be in the lists just built; otherwise the fallback below is used.
  if (!target.empty() && !held_apart && focus_graph.offers(target)) {
    focus_graph.activate(FocusDomain::panels, target);
    return;
  }
  // A live facet comes before a transform, and the project tree is used when neither is running.
  focus_graph.settle(FocusDomain::panels,
                     live_facet() != nullptr ? "live-facet" : transform_session() != nullptr ? "transform" : "project.tree");
}

// With panel ids a, h, b and header control h, the result is a, b, h. The list is empty outside a
// session.
std::vector<std::string> WorkstationModel::session_focus_order() const {
  if (!in_session()) return {};
  std::vector<std::string> taken;
  collect_focusable(live_facet() != nullptr ? live_facet_node() : transform_node(), taken);
  // The transform panel's header controls come after its settings.
  std::vector<std::string> order;
  const std::vector<std::string_view> header = transform_header_controls();
  for (std::string& id : taken) {
    // Header ids are not moved out of taken, because the next loop still has to find them there.
    if (std::find(header.begin(), header.end(), id) == header.end()) order.push_back(std::move(id));
  }
  for (std::string_view id : header) {
    // A header control that the panel did not list as focusable is left out.
    if (std::find(taken.begin(), taken.end(), id) != taken.end()) order.emplace_back(id);
  }
  return order;
}

// Searches the tiers of all designs, not just the current one. The result points into the
// project's own data, so it must not be kept across a change to the tiers.
const domain::Tier* WorkstationModel::selected_tier() const {
  const application::SelectionObject& primary = application.selection().primary;
  const base::TierId* wanted = std::get_if<base::TierId>(&primary);
  // A selected facet counts as selecting the tier it belongs to.
  if (const auto* facet = std::get_if<domain::FacetSemanticId>(&primary)) wanted = &facet->tier_id;
  if (wanted == nullptr) return nullptr;
  for (const domain::Design& design : application.project().designs) {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == *wanted) return &tier;
    }
  }
  // Reached when the selection names a tier that the project does not hold.
  return nullptr;
}

void WorkstationModel::remember_panel_focus() {}

void WorkstationModel::follow_selection() {}
void WorkstationModel::select_tier(const base::TierId&, application::SelectionSource) {}
void WorkstationModel::select_design(const base::DesignId&, application::SelectionSource) {}
void WorkstationModel::select_facet(const domain::FacetSemanticId&, application::SelectionSource) {}
void WorkstationModel::follow_shown_focus() {}
bool WorkstationModel::enter_panel(std::string_view) { return false; }
base::Expected<void> WorkstationModel::move_panel(bool) { return {}; }
void WorkstationModel::follow_view_intent() {}
void WorkstationModel::follow_replay() {}
void WorkstationModel::rewind_replay() {}
void WorkstationModel::scroll_to_selected_tier() {}
void WorkstationModel::request_scroll(std::string) {}
void WorkstationModel::request_scroll(std::string, std::vector<std::string>, Placement) {}
void WorkstationModel::reveal_focused(std::string_view) {}
void WorkstationModel::menu_open_observed(std::string) {}
std::string WorkstationModel::inspector_subject() const { return {}; }

}  // namespace orvel::shell
