// The small makers every tree section builds its nodes with: a panel, a
// status line, a button that says why it is disabled, a bound action, a
// numeric field, and the few words the sections share.


#include "base/base.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace detail {

// Builds tree nodes by value for the panels to fill in, and turns a few job and envelope values
// into short words. The plain makers set the role, states and acts but leave the bindings empty,
// so an offered act has no command until a binding helper adds one. Those helpers take a node,
// append one binding and return it, so calls can be nested. Order matters when they are: an act
// reaches the first binding of its kind.
Node panel_node(std::string id, std::string name, Role role) {
  Node node;
  node.id = std::move(id);
  node.role = role;
  node.name = std::move(name);
  node.states = {State::enabled, State::focusable};
  node.actions = {ActionKind::focus};
  return node;
}

Node status_node(std::string id, std::string name, std::string value) {
  Node node;
  node.id = std::move(id);
  node.role = Role::status;
  node.name = std::move(name);
  node.value = std::move(value);
  node.states = {State::read_only};
  return node;
}

Node status_line(std::string id, std::string name, std::string value) {
  return status_node(std::move(id), std::move(name), std::move(value));
}

Node button_node(std::string id, std::string name, std::string description, bool enabled,
                 std::string reason) {
  Node node;
  node.id = std::move(id);
  node.role = Role::button;
  node.name = std::move(name);
  // The reason is used only when the button is disabled; an enabled one keeps its description
  // unchanged.
  node.description = enabled ? std::move(description) : terms::with_reason(std::move(description), reason);
  node.states = {enabled ? State::enabled : State::disabled, State::focusable};
  // A disabled button still takes focus, so its description with the reason stays reachable, but
  // it offers no invoke.
  node.actions = enabled ? std::vector<ActionKind>{ActionKind::focus, ActionKind::invoke}
                         : std::vector<ActionKind>{ActionKind::focus};
  return node;
}

Node bound(Node node, ActionKind kind, std::string command, std::string argument, bool takes_value) {
  node.bindings.push_back(Binding{kind, std::move(command), std::move(argument), takes_value});
  return node;
}

Node bound_as_built(Node node, ActionKind kind, std::string command, std::string argument, bool takes_value) {
  // The trailing true sets `offered_as_built`, which `bound` leaves false; both keep the default
  // act route.
  node.bindings.push_back(Binding{kind, std::move(command), std::move(argument), takes_value, true});
  return node;
}

Node activated(Node node, std::string command, std::string argument) {
  // The kind is only a filler here, because the route picks this binding. With the default route
  // left in place, it would answer a focus act instead.
  Binding binding{ActionKind::focus, std::move(command), std::move(argument), false};
  binding.route = BindingRoute::activation_key;
  node.bindings.push_back(std::move(binding));
  return node;
}

Node row_clicked(Node node, std::string command, std::string argument) {
  Binding binding{ActionKind::focus, std::move(command), std::move(argument), false};
  binding.route = BindingRoute::row_click;
  node.bindings.push_back(std::move(binding));
  return node;
}

Node field_node(std::string id, std::string name, std::string value, std::string description,
                bool read_only, bool stepping) {
  Node node;
  node.id = std::move(id);
  node.role = Role::numeric_field;
  node.name = std::move(name);
  node.value = std::move(value);
  node.description = std::move(description);
  node.states = {State::enabled, State::focusable};
  // Read only wins over `stepping`: such a field stays enabled and focusable but offers neither
  // typing nor steps.
  if (read_only) {
    node.states.push_back(State::read_only);
    node.actions = {ActionKind::focus};
    return node;
  }
  node.actions = {ActionKind::focus, ActionKind::set_value};
  if (stepping) {
    node.actions.push_back(ActionKind::increment);
    node.actions.push_back(ActionKind::decrement);
  }
  return node;
}

std::string phase_name(application::JobPhase phase) {
  // Switches on the phase's number, so these cases must stay in step with the values of
  // `JobPhase`; a number past 4 reads "Unknown".
  switch (static_cast<std::uint32_t>(phase)) {
    case 0: return "Queued";
    case 1: return "Reconstructing";
    case 2: return "Completed";
    case 3: return "Cancelled";
    case 4: return "Failed";
    default: return "Unknown";
  }
}

std::string envelope_token(project::EnvelopeKind kind) {
  return kind == project::EnvelopeKind::none ? "none" : "unknown";
}

std::string degrees_text(double radians) { return base::stable_double(base::degrees(radians)); }

}  // namespace detail

}  // namespace orvel::shell
