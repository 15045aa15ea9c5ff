// Acts on nodes of the tree and the activation key. A node says itself what
// an act on it runs: the command of its binding of the act's kind, the one
// route from an act to a command.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace {

using Row = std::pair<std::string_view, std::string_view>;

template <std::size_t N>
const Row* row_of(const std::array<Row, N>& rows, std::string_view id) {
  const auto found = std::ranges::find(rows, id, &Row::first);
  return found == rows.end() ? nullptr : &*found;
}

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

  // The node answers for itself through its binding of the act's kind.
  const Node root = build_tree();
  const Node* node = detail::find_node(root, id);
  if (node == nullptr) return refused("unsupported_semantic_action", id);
  const auto binding = std::ranges::find(node->bindings, kind, &Binding::kind);
  if (binding == node->bindings.end()) return refused("unsupported_semantic_action", id);
  const std::string argument = binding->typed ? value : binding->argument;
  const bool typed_value = kind == ActionKind::set_value && binding->typed;
  if (kind == ActionKind::set_value) {
    if (typed_value) {
      acting_field = id;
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
    result = dispatch(binding->command, argument);
  } else {
    result = dispatch(binding->command, argument);
  }
  if (typed_value && id.starts_with("inspector.design.size.")) reveal_focused(id);
  return result;
}

base::Expected<void> WorkstationModel::activate_focused() {
  const std::string focused(focus_graph.focused());
  // Activation is an ordinary selection, so the tier goes without the
  // prefix an act on a node carries.
  if (focused.starts_with("tier.")) {
    const std::optional<base::TierId> tier = ids::parse_tier_row(focused);
    if (!tier) return refused("invalid_focused_tier", focused);
    return dispatch("selection.tier", tier->to_string());
  }
  if (const std::optional<std::string_view> design = ids::parse_design_row(focused)) {
    return dispatch("selection.design", std::string(*design));
  }
  if (focused == "modal.export-replace.replace" && dialogs.export_question) {
    // The answer closes the question the command and path live in.
    const ExportQuestion question = *dialogs.export_question;
    return dispatch(question.command, question.path);
  }
  static constexpr std::array<Row, 7> fixed{{
      {"modal.export-replace.cancel", "dialog.dismiss"},
      {"modal.new-design.create", "design.new"},
      {"modal.new-design.cancel", "dialog.dismiss"},
      {"modal.copy-name.cancel", "dialog.dismiss"},
      {"modal.copy-name.make", "design.fork"},
      {ids::job_cancel, "job.cancel"},
      {ids::modal_validation_dismiss, "dialog.dismiss"},
  }};
  if (const std::optional<std::string_view> command = ids::parse_command_item(focused)) return dispatch(*command, "");
  for (const std::string_view place : {"viewport", "inspector", "facet.table", "diagnostics", "project.tree"}) {
    if (focused == place) return {};
  }
  if (const Row* row = row_of(fixed, focused)) return dispatch(row->second, "");
  return refused("focused_node_not_invokable", focused);
}

}  // namespace orvel::shell
