// The live facet session's side of the model: what blocks a live command,
// what Cut would do, the panel's nodes and the close question.

#include "shell/semantics/detail/workstation_model.hpp"

namespace orvel::shell {

// Supplies the live facet session's reason text, panel node and close question. A commit outcome's
// words are trimmed to a bare reason by narrowing a view, so the stored words stay unchanged:
// "Cannot cut: no depth." gives "no depth".
std::string WorkstationModel::CommitOutcome::reason() const {
  constexpr std::string_view cannot = "Cannot cut: ";
  std::string_view text = words;
  if (text.size() >= cannot.size() && text.starts_with(cannot)) text.remove_prefix(cannot.size());
  // Just one full stop is dropped, so a text ending in "..." keeps two.
  if (text.ends_with('.')) text.remove_suffix(1);
  return std::string(text);
}

std::optional<base::Diagnostic> WorkstationModel::live_block(std::string_view, std::string_view) const {
  return std::nullopt;
}

WorkstationModel::CommitOutcome WorkstationModel::commit_outcome() const { return {}; }

std::string WorkstationModel::commit_description() const { return {}; }

// While a live facet exists, session_focus_order collects the focusable ids from this node, so
// they lead the panels' focus order.
Node WorkstationModel::live_facet_node() const {
  return detail::panel_node("live-facet", "", Role::panel);
}

// The modal state goes with the dialog role, and the node carries no children.
Node WorkstationModel::close_question_node() const {
  Node node;
  node.id = "modal.close";
  node.role = Role::dialog;
  node.states = {State::enabled, State::modal};
  return node;
}

void WorkstationModel::offer_bound_actions(Node&) const {}

base::Expected<void> WorkstationModel::dispatch_live(std::string_view, std::string) { return {}; }

base::Expected<void> WorkstationModel::window_command(std::string_view) { return {}; }

void WorkstationModel::start_picking(std::uint64_t) {}

void WorkstationModel::end_picking(std::string_view) {}

const domain::Design* WorkstationModel::shown_design() const { return application.current_design(); }

}  // namespace orvel::shell
