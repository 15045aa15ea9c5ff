#pragma once

// The semantic tree: the whole window, once per frame, as nodes with an id,
// a role, English words, states, links and the acts they offer. `freeze`
// checks a built tree and shares it read-only; `normalize` writes it as one
// line per node, the form UI scripts capture and compare.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/base.hpp"
#include "shell/semantics/words/vocabulary.hpp"

namespace orvel::shell {

struct Relation {
  RelationKind kind = RelationKind::labelled_by;
  std::string target;  // the id of another node of the same tree
};

// What an act on a node runs: the command of the first binding whose kind
// matches the act; a typed binding takes the act's value as its argument.
// The acts a node offers follow its bindings' commands' availability, unless
// the binding is offered as built: then the builder's own list of acts says
// when it is offered, and the command's gate answers the act.
// Which way reaches a binding. An act reaches the first binding of the
// act's kind; the activation key on the focused node, and a click on a row
// of a table the drawer draws, each reach the node's binding of its route,
// whose kind says nothing. Only the bindings acts reach are offered as acts.
enum class BindingRoute : std::uint8_t { act, activation_key, row_click };

struct Binding {
  ActionKind kind = ActionKind::focus;
  std::string command;
  std::string argument;
  bool typed = false;
  bool offered_as_built = false;
  BindingRoute route = BindingRoute::act;
};

// The rectangle a node was last drawn in, logical pixels; all zero means
// not drawn.
struct Bounds {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
};

struct Node {
  std::string id;  // dotted path, unique in the tree
  Role role = Role::application;
  std::string name;
  std::string value;
  std::string description;
  Bounds bounds;
  std::vector<State> states;  // unordered, may repeat
  std::vector<Relation> relations;
  std::vector<ActionKind> actions;
  std::vector<Node> children;  // display order
  std::vector<Binding> bindings;
  bool warning = false;
  bool reason_drawn = false;
  std::string draft;  // typed text the field did not accept
  // A registered code can never be empty, so "no code" is an empty optional.
  std::optional<base::Code> code;
  std::vector<base::Code> codes;
  char access_key = 0;
  TextFit text_fit = TextFit::by_role;
  std::string hint;
};

struct TreeSnapshot {
  std::uint64_t generation = 0;
  std::string focus;  // id of the focused node, or empty
  Node root;
};

// A user act on one node of the snapshot of `generation`.
struct ActionRequest {
  std::uint64_t generation = 0;
  std::string node_id;
  ActionKind kind = ActionKind::focus;
  std::string value;
};

// Checks every id, relation target and the focus, reporting every fault in
// the order met ("empty_semantic_id", "duplicate_semantic_id",
// "semantic_relation_target_missing", "semantic_focus_target_missing"); a
// sound snapshot is moved, not copied, into one shared allocation. Whether
// an act has a binding is not asked here: a host that carries acts out by
// its own means offers acts without bindings.
base::Expected<std::shared_ptr<const TreeSnapshot>> freeze(TreeSnapshot snapshot);

// The text form: a version line, the generation, the focus, then one line
// per node in pre-order, indented two spaces per level. Throws
// std::invalid_argument for a drawn node with a non-finite coordinate.
std::string normalize(const TreeSnapshot& snapshot);

namespace detail {

// Tab, line feed, carriage return, backslash and "|" escaped with a
// backslash, so no value can split a line or an item of the text form.
std::string escape(std::string_view text);
void escape_into(std::string& out, std::string_view text);
void escape_into(std::string& out, const std::string& text);

// The ids of a tree, each once: views into the tree's own strings, so valid
// only while the tree stays where it is.
// The first node with this id, in pre-order from `node` itself; null when
// none has it.
const Node* find_node(const Node& node, std::string_view id);
Node* find_node(Node& node, std::string_view id);

// The binding an act of `kind` on the node runs; null when none has it.
const Binding* act_binding(const Node& node, ActionKind kind);
// The node's binding of a route other than an act; null when it has none.
const Binding* route_binding(const Node& node, BindingRoute route);

using IdIndex = std::unordered_set<std::string_view>;

// Pre-order: an empty id is reported and not indexed, each repetition of an
// id after its first is reported with the id as subject, every other id is
// indexed. The reports come in pre-order.
void collect_ids(const Node& root, IdIndex& ids, std::vector<base::Diagnostic>& diagnostics);

// Pre-order: every relation whose target is not indexed.
void validate_relations(const Node& node, const IdIndex& ids,
                        std::vector<base::Diagnostic>& diagnostics);

// Pre-order: every node not disabled that offers an act other than focus
// with no binding of that act's kind, once with its id as subject. The
// workstation asks it of its own tree.
void validate_bindings(const Node& node, std::vector<base::Diagnostic>& diagnostics);

// One line for the node, then its children one level deeper.
void normalize_node(std::string& out, const Node& node, std::size_t depth);

}  // namespace detail

}  // namespace orvel::shell
