// The validation gate every frame's tree passes before anyone may read it.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/tree/tree.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace detail {

namespace {

std::size_t count_nodes(const Node& node) {
  std::size_t count = 1;
  for (const Node& child : node.children) count += count_nodes(child);
  return count;
}

void collect(const Node& node, IdIndex& ids, std::vector<base::Diagnostic>& diagnostics) {
  if (node.id.empty()) {
    diagnostics.push_back(shell_error("empty_semantic_id", {}));
  } else if (!ids.insert(node.id).second) {
    diagnostics.push_back(shell_error("duplicate_semantic_id", node.id));
  }
  for (const Node& child : node.children) collect(child, ids, diagnostics);
}

}  // namespace

const Node* find_node(const Node& node, std::string_view id) {
  if (node.id == id) return &node;
  for (const Node& child : node.children) {
    if (const Node* found = find_node(child, id)) return found;
  }
  return nullptr;
}

Node* find_node(Node& node, std::string_view id) {
  return const_cast<Node*>(find_node(std::as_const(node), id));
}

const Binding* act_binding(const Node& node, ActionKind kind) {
  for (const Binding& binding : node.bindings) {
    if (binding.route == BindingRoute::act && binding.kind == kind) return &binding;
  }
  return nullptr;
}

const Binding* route_binding(const Node& node, BindingRoute route) {
  for (const Binding& binding : node.bindings) {
    if (binding.route == route) return &binding;
  }
  return nullptr;
}

// Views in a hash set, sized once: no string is copied and no tree of
// strings rebuilt, which a frame of a thousand nodes would pay every time.
void collect_ids(const Node& root, IdIndex& ids, std::vector<base::Diagnostic>& diagnostics) {
  ids.reserve(ids.size() + count_nodes(root));
  collect(root, ids, diagnostics);
}

void validate_relations(const Node& node, const IdIndex& ids,
                        std::vector<base::Diagnostic>& diagnostics) {
  for (const Relation& relation : node.relations) {
    if (!ids.contains(relation.target)) {
      diagnostics.push_back(shell_error("semantic_relation_target_missing", relation.target));
    }
  }
  for (const Node& child : node.children) validate_relations(child, ids, diagnostics);
}

// On the workstation's own tree an act runs the command of the node's
// binding of the act's kind: an enabled node that offers an act with no such
// binding there would offer what no click, key or script could carry out.
// A host of its own may carry acts out by other means, so the gate every
// tree passes does not ask this.
void validate_bindings(const Node& node, std::vector<base::Diagnostic>& diagnostics) {
  const bool disabled = std::ranges::find(node.states, State::disabled) != node.states.end();
  if (!disabled) {
    for (const ActionKind kind : node.actions) {
      if (kind == ActionKind::focus) continue;
      if (act_binding(node, kind) == nullptr) {
        diagnostics.push_back(shell_error("unsupported_semantic_action", node.id));
        break;
      }
    }
  }
  for (const Node& child : node.children) validate_bindings(child, diagnostics);
}

}  // namespace detail

base::Expected<std::shared_ptr<const TreeSnapshot>> freeze(TreeSnapshot snapshot) {
  std::vector<base::Diagnostic> diagnostics;
  {
    detail::IdIndex ids;
    detail::collect_ids(snapshot.root, ids, diagnostics);
    detail::validate_relations(snapshot.root, ids, diagnostics);
    if (!snapshot.focus.empty() && !ids.contains(snapshot.focus)) {
      diagnostics.push_back(detail::shell_error("semantic_focus_target_missing", snapshot.focus));
    }
  }  // the index views the tree's strings: it ends before the tree moves
  // Every finding here is an error: any one of them drops the snapshot, and
  // all of them are reported together, in the order they were met.
  if (!diagnostics.empty()) {
    return base::Expected<std::shared_ptr<const TreeSnapshot>>(std::unexpect,
                                                               std::move(diagnostics));
  }
  return std::shared_ptr<const TreeSnapshot>(std::make_shared<TreeSnapshot>(std::move(snapshot)));
}

}  // namespace orvel::shell
