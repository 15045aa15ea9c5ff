// The line-per-node text form of a snapshot.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/detail/shell_error.hpp"
#include "shell/semantics/detail/tree.hpp"

namespace orvel::shell {

namespace detail {

// Escaping keeps one node on one line and lets a bare | mean only a field separator. The backslash
// is doubled so that a real tab, written as \t, stays distinct from a backslash followed by the
// letter t. Commas and colons pass through unchanged.
void escape_into(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '|':
        out += "\\|";
        break;
      default:
        out += c;
    }
  }
}

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  escape_into(out, text);
  return out;
}

namespace {

// A coordinate counts as drawn unless it is zero of either sign; a NaN is
// not zero.
bool drawn(const Bounds& b) { return !(b.x == 0.0 && b.y == 0.0 && b.w == 0.0 && b.h == 0.0); }

// Negative zero is written as 0: the sign of a zero coordinate says nothing
// about where a node was drawn, and two captures of the same frame must not
// differ by it.
void write_coordinate(std::string& out, double value) {
  out += base::stable_double(value == 0.0 ? 0.0 : value);
}

// Takes the vector by value, so sorting leaves the node's own list as it was. Sorting comes first
// because std::unique drops only adjacent repeats: enumerators 2, 0, 2 become 0, 2, 2 and then 0,
// 2.
template <class E>
void write_names(std::string& out, std::vector<E> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += name(values[i]);
  }
}

// Sorts pointers rather than copies of the relations, by kind and then by target, so the stored
// order does not show in the text. Unlike states and actions, repeated relations are all kept.
void write_relations(std::string& out, const std::vector<Relation>& relations) {
  std::vector<const Relation*> sorted;
  sorted.reserve(relations.size());
  for (const Relation& relation : relations) sorted.push_back(&relation);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Relation* a, const Relation* b) {
    if (a->kind != b->kind) return a->kind < b->kind;
    return a->target < b->target;
  });
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0) out += ',';
    out += name(sorted[i]->kind);
    out += ':';
    escape_into(out, sorted[i]->target);
  }
}

}  // namespace

// Writes a node before its children, two spaces deeper per level, so depth 2 starts with four
// spaces. Siblings keep their stored order, so reordering them changes the text. Fields up to
// relations are written even when empty; the later ones appear only when set.
void normalize_node(std::string& out, const Node& node, std::size_t depth) {
  out.append(2 * depth, ' ');
  escape_into(out, node.id);
  out += '|';
  out += name(node.role);
  out += "|name=";
  escape_into(out, node.name);
  out += "|value=";
  escape_into(out, node.value);
  out += "|description=";
  escape_into(out, node.description);
  out += "|bounds=";
  if (drawn(node.bounds)) {
    const Bounds& b = node.bounds;
    const double coordinates[] = {b.x, b.y, b.w, b.h};
    for (std::size_t i = 0; i < 4; ++i) {
      if (i > 0) out += ',';
      write_coordinate(out, coordinates[i]);
    }
  } else {
    out += "undrawn";
  }
  out += "|states=";
  write_names(out, node.states);
  out += "|actions=";
  write_names(out, node.actions);
  out += "|relations=";
  write_relations(out, node.relations);
  if (node.warning) out += "|warning";
  if (node.reason_drawn) out += "|reason_drawn";
  if (!node.draft.empty()) {
    out += "|draft=";
    escape_into(out, node.draft);
  }
  // The single code comes first, then the list in stored order, under the same label; neither
  // sorted nor stripped of repeats.
  if (node.code) {
    out += "|code=";
    escape_into(out, node.code->text());
  }
  for (const base::Code& code : node.codes) {
    out += "|code=";
    escape_into(out, code.text());
  }
  out += '\n';
  for (const Node& child : node.children) normalize_node(out, child, depth + 1);
}

}  // namespace detail

// Three header lines come first, then the tree from depth 0. The focus id is escaped like the node
// ids, so it matches the spelling on its node's line and cannot break the header. The reserve is
// only a starting size; longer text still grows the string.
std::string normalize(const TreeSnapshot& snapshot) {
  std::string out;
  out.reserve(4096);
  out += "semantic-version=";
  out += detail::shell_component_version;
  out += "\ngeneration=";
  out += base::decimal(snapshot.generation);
  out += "\nfocus=";
  detail::escape_into(out, snapshot.focus);
  out += '\n';
  detail::normalize_node(out, snapshot.root, 0);
  return out;
}

}  // namespace orvel::shell
