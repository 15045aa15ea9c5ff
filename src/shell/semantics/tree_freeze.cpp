// The validation gate every frame's tree passes before anyone may read it.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/semantics/detail/shell_error.hpp"
#include "shell/semantics/detail/tree.hpp"

namespace orvel::shell {

namespace detail {

void collect_ids(const Node& node, std::set<std::string, std::less<>>& ids,
                 std::vector<base::Diagnostic>& diagnostics) {
  if (node.id.empty()) {
    diagnostics.push_back(shell_error("empty_semantic_id", {}));
  } else if (!ids.insert(node.id).second) {
    diagnostics.push_back(shell_error("duplicate_semantic_id", node.id));
  }
  for (const Node& child : node.children) collect_ids(child, ids, diagnostics);
}

void validate_relations(const Node& node, const std::set<std::string, std::less<>>& ids,
                        std::vector<base::Diagnostic>& diagnostics) {
  for (const Relation& relation : node.relations) {
    if (!ids.contains(relation.target)) {
      diagnostics.push_back(shell_error("semantic_relation_target_missing", relation.target));
    }
  }
  for (const Node& child : node.children) validate_relations(child, ids, diagnostics);
}

}  // namespace detail

base::Expected<std::shared_ptr<const TreeSnapshot>> freeze(TreeSnapshot snapshot) {
  std::set<std::string, std::less<>> ids;
  std::vector<base::Diagnostic> diagnostics;
  detail::collect_ids(snapshot.root, ids, diagnostics);
  detail::validate_relations(snapshot.root, ids, diagnostics);
  if (!snapshot.focus.empty() && !ids.contains(snapshot.focus)) {
    diagnostics.push_back(detail::shell_error("semantic_focus_target_missing", snapshot.focus));
  }
  // Every finding here is an error: any one of them drops the snapshot, and
  // all of them are reported together, in the order they were met.
  if (!diagnostics.empty()) {
    return base::Expected<std::shared_ptr<const TreeSnapshot>>(std::unexpect,
                                                               std::move(diagnostics));
  }
  return std::shared_ptr<const TreeSnapshot>(std::make_shared<TreeSnapshot>(std::move(snapshot)));
}

}  // namespace orvel::shell
