// The validation gate every frame's tree passes before anyone may read it.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/detail/shell_error.hpp"
#include "shell/semantics/detail/tree.hpp"

namespace orvel::shell {

namespace detail {

namespace {

void gather(const Node& node, std::vector<std::string_view>& ids) {
  ids.push_back(node.id);
  for (const Node& child : node.children) gather(child, ids);
}

}  // namespace

bool IdIndex::contains(std::string_view id) const {
  return std::binary_search(sorted_.begin(), sorted_.end(), id);
}

// One sort of the ids in place of a tree of strings: no allocation per
// node, which a frame of a thousand nodes would otherwise pay every time.
void collect_ids(const Node& root, IdIndex& ids, std::vector<base::Diagnostic>& diagnostics) {
  std::vector<std::string_view> in_order;
  gather(root, in_order);
  std::vector<std::size_t> order(in_order.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Equal ids stay in pre-order, so the first of each is the one kept.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return in_order[a] < in_order[b];
  });
  std::vector<bool> repeated(in_order.size(), false);
  ids.sorted_.clear();
  ids.sorted_.reserve(in_order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::string_view id = in_order[order[k]];
    if (id.empty()) continue;
    if (k > 0 && in_order[order[k - 1]] == id) {
      repeated[order[k]] = true;
    } else {
      ids.sorted_.push_back(id);
    }
  }
  for (std::size_t i = 0; i < in_order.size(); ++i) {
    if (in_order[i].empty()) {
      diagnostics.push_back(shell_error("empty_semantic_id", {}));
    } else if (repeated[i]) {
      diagnostics.push_back(shell_error("duplicate_semantic_id", std::string(in_order[i])));
    }
  }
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
