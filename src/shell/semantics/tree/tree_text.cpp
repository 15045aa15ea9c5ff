// The line-per-node text form of a snapshot.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shell/semantics/tree/tree.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace detail {

namespace {

// The escaped form of a byte, or null for a byte copied as it is.
const char* escaped(char c) {
  switch (c) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\\':
      return "\\\\";
    case '|':
      return "\\|";
    default:
      return nullptr;
  }
}

constexpr std::array<bool, 256> escaped_bytes = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {'\t', '\n', '\r', '\\', '|'}) table[c] = true;
  return table;
}();

}  // namespace

// Copies the runs between escaped bytes whole: the text form of a frame is
// mostly plain words.
void escape_into(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!escaped_bytes[static_cast<unsigned char>(text[i])]) continue;
    out.append(text.substr(run, i - run));
    out.append(escaped(text[i]));
    run = i + 1;
  }
  out.append(text.substr(run));
}

// The same for a string, whose terminating zero lets the C library's
// vectorised scan find the next byte to escape; a zero inside the text
// only restarts the scan.
void escape_into(std::string& out, const std::string& text) {
  const char* const data = text.c_str();
  const std::size_t size = text.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (true) {
    i += std::strcspn(data + i, "\t\n\r\\|");
    if (i >= size) break;
    if (data[i] != '\0') {
      out.append(data + run, i - run);
      out.append(escaped(data[i]));
      run = i + 1;
    }
    ++i;
  }
  out.append(data + run, size - run);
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
  if (value == 0.0) value = 0.0;
  // Drawn bounds are nearly always whole pixels or simple binary fractions
  // of one. Such a value has an exact decimal form of at most 16 digits,
  // which is what 17 significant digits print, so it is written directly;
  // every other value takes the general form.
  const double scaled = value * 1024.0;
  if (std::fabs(value) < 1e6 && scaled == std::trunc(scaled)) {
    const auto units = static_cast<std::int64_t>(scaled);
    const std::uint64_t magnitude = static_cast<std::uint64_t>(units < 0 ? -units : units);
    char buffer[40];
    char* end = buffer;
    if (units < 0) *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, magnitude >> 10).ptr;
    // A 1024th is 0.0009765625: ten decimals, all of them exact.
    std::uint64_t fraction = (magnitude & 1023) * 9765625;
    if (fraction != 0) {
      *end++ = '.';
      char* const digits = end;
      for (int i = 9; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      end = digits + 10;
      while (end[-1] == '0') --end;
    }
    out.append(buffer, end);
    return;
  }
  out += base::stable_double(value);
}

// The names of the values in enumerator order, each once. Values past 63
// (outside every list) take the slow road of a sorted copy.
template <class E>
void write_names(std::string& out, const std::vector<E>& values) {
  std::uint64_t present = 0;
  bool small = true;
  for (const E value : values) {
    const auto position = static_cast<std::uint32_t>(value);
    if (position >= 64) {
      small = false;
      break;
    }
    present |= std::uint64_t{1} << position;
  }
  bool first = true;
  const auto write = [&](E value) {
    if (!first) out += ',';
    first = false;
    out += name(value);
  };
  if (small) {
    for (std::uint32_t position = 0; present != 0; ++position, present >>= 1) {
      if ((present & 1) != 0) write(static_cast<E>(position));
    }
    return;
  }
  std::vector<E> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (const E value : sorted) write(value);
}

void write_relation(std::string& out, const Relation& relation) {
  out += name(relation.kind);
  out += ':';
  escape_into(out, relation.target);
}

// By kind, then by target; equal relations are all written.
void write_relations(std::string& out, const std::vector<Relation>& relations) {
  if (relations.size() == 1) {
    write_relation(out, relations[0]);
    return;
  }
  std::vector<const Relation*> sorted;
  sorted.reserve(relations.size());
  for (const Relation& relation : relations) sorted.push_back(&relation);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Relation* a, const Relation* b) {
    if (a->kind != b->kind) return a->kind < b->kind;
    return a->target < b->target;
  });
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0) out += ',';
    write_relation(out, *sorted[i]);
  }
}

}  // namespace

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

namespace {

// About the length of the subtree's lines, so that the text is allocated
// once and not copied as it grows.
std::size_t estimated_length(const Node& node, std::size_t depth) {
  std::size_t length = 160 + 2 * depth + node.id.size() + node.name.size() + node.value.size() +
                       node.description.size() + node.draft.size() +
                       16 * (node.states.size() + node.actions.size() + node.relations.size());
  for (const Relation& relation : node.relations) length += relation.target.size();
  for (const Node& child : node.children) length += estimated_length(child, depth + 1);
  return length;
}

}  // namespace

}  // namespace detail

std::string normalize(const TreeSnapshot& snapshot) {
  std::string out;
  out.reserve(128 + snapshot.focus.size() + detail::estimated_length(snapshot.root, 0));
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
