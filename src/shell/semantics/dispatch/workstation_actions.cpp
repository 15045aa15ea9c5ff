// Acts on nodes of the tree and the activation key. A node with bindings
// says itself what an act on it runs: the command of its binding of the
// act's kind; an id no such node has is read by the fixed rules of ids. The
// activation key runs the focused node's binding for that key.

#include <algorithm>
#include <string>
#include <string_view>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

// Empties a text on every way out of a scope, an exception included.
class Emptied {
 public:
  explicit Emptied(std::string& text) : text_(text) {}
  Emptied(const Emptied&) = delete;
  Emptied& operator=(const Emptied&) = delete;
  ~Emptied() { text_.clear(); }

 private:
  std::string& text_;
};

base::Expected<void> refused(base::Code code, std::string_view subject) {
  return detail::shell_failure<void>(code, std::string(subject));
}

}  // namespace

base::Expected<void> WorkstationModel::dispatch_action(const ActionRequest& request) {
  const std::string id = request.node_id;
  const ActionKind kind = request.kind;
  const std::string& value = request.value;
  acting_node = id;
  const Emptied node_kept(acting_node);

  // A focus act moves the focus and never runs a binding.
  if (kind == ActionKind::focus) {
    for (const FocusDomain domain : {FocusDomain::command_strip, FocusDomain::panels, FocusDomain::field,
                                     FocusDomain::viewport, FocusDomain::modal}) {
      if (focus_graph.activate(domain, id)) {
        reveal_focused(id);
        return {};
      }
    }
    return refused("semantic_focus_failed", id);
  }

  // A node with bindings answers for itself through its binding of the
  // act's kind, and only through it; the ids of no such node are read by
  // the fixed rules.
  const Node root = build_tree();
  const Node* node = detail::find_node(root, id);
  const bool bound = node != nullptr && std::any_of(node->bindings.begin(), node->bindings.end(),
                                                     [](const Binding& each) { return each.route == BindingRoute::act; });
  if (!bound) return act_by_id(request);
  const Binding* binding = detail::act_binding(*node, kind);
  if (binding == nullptr) return refused("unsupported_semantic_action", id);
  return run_binding(id, kind, *binding, value);
}

base::Expected<void> WorkstationModel::run_binding(std::string_view id, ActionKind kind, const Binding& binding,
                                                   const std::string& value) {
  const std::string argument = binding.typed ? value : binding.argument;
  const bool typed_value = kind == ActionKind::set_value && binding.typed;
  if (kind == ActionKind::set_value) {
    if (typed_value) {
      acting_field = std::string(id);
      acting_value = argument;
    }
    focus_graph.activate(FocusDomain::panels, id);
  }
  base::Expected<void> result;
  if (typed_value) {
    // A refusal of the command reads the field and the typed text; they
    // are gone once it returned, whatever it returned.
    const Emptied field_kept(acting_field);
    const Emptied value_kept(acting_value);
    result = dispatch(binding.command, argument);
  } else {
    result = dispatch(binding.command, argument);
  }
  if (typed_value && ids::within(id, ids::inspector_design_size)) reveal_focused(id);
  return result;
}

base::Expected<void> WorkstationModel::activate_focused() {
  const std::string focused(focus_graph.focused());
  const Node root = build_tree();
  const Node* node = detail::find_node(root, focused);
  if (node != nullptr) {
    if (const Binding* binding = detail::route_binding(*node, BindingRoute::activation_key)) {
      return dispatch(binding->command, binding->argument);
    }
  } else if (ids::within(focused, "tier") || ids::parse_design_row(focused)) {
    // A row the window does not show now (the presentation view shows no
    // project tree) is still a stop; it selects as its row would, without
    // the prefix an act on a node carries.
    if (const std::optional<std::string_view> design = ids::parse_design_row(focused)) {
      return dispatch("selection.design", std::string(*design));
    }
    const std::optional<base::TierId> tier = ids::parse_tier_row(focused);
    if (!tier) return refused("invalid_focused_tier", focused);
    return dispatch("selection.tier", tier->to_string());
  }
  // The command strip's stops name commands; not every one of them is a
  // menu item of the workspace shown.
  if (const std::optional<std::string_view> command = ids::parse_command_item(focused)) return dispatch(*command, "");
  for (const std::string_view place :
       {ids::viewport, ids::inspector, ids::facet_table, ids::diagnostics, ids::project_tree}) {
    if (focused == place) return {};
  }
  return refused("focused_node_not_invokable", focused);
}

}  // namespace orvel::shell
