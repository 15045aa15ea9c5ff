// An "expect" step: one node of the tree judged for existence, value, shown
// text and states, and, through the drawn-item ledger of the last drawn
// frame, for being where a user can see it. Every check that applies runs,
// so one step can report several failures.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "shell/desktop/script/ui_script_expect.hpp"

namespace orvel::shell::desktop::detail {
namespace {

void append(std::string& error, std::string_view text) {
  if (!error.empty()) error += "; ";
  error += text;
}

// A measure truncated toward zero, as the failure texts print positions.
std::string whole_text(float value) {
  long long whole = 0;
  if (std::isfinite(value)) {
    constexpr double limit = 9.0e18;
    whole = static_cast<long long>(std::clamp(static_cast<double>(value), -limit, limit));
  }
  std::array<char, 24> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole).ptr;
  return std::string(buffer.data(), end);
}

// Six digits after the point, whatever the locale.
std::string fixed_text(double value) {
  std::array<char, 400> buffer{};
  const auto [end, failed] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  if (failed != std::errc{}) return "0.000000";
  return std::string(buffer.data(), end);
}

enum class Lookup { main, whole, plain, region };

const LedgerEntry* entry_of(std::span<const LedgerEntry> ledger, std::string_view id, Lookup lookup) {
  for (const LedgerEntry& entry : ledger) {
    if (entry.id != id) continue;
    bool fits = false;
    switch (lookup) {
      case Lookup::main: fits = !entry.part && (!entry.marker || entry.mark.empty()); break;
      case Lookup::whole: fits = entry.part && entry.mark == "whole"; break;
      case Lookup::plain: fits = !entry.part && !entry.marker; break;
      case Lookup::region: fits = entry.marker && entry.mark.empty(); break;
    }
    if (fits) return &entry;
  }
  return nullptr;
}

bool has_state(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

std::optional<State> state_named(std::string_view word) {
  for (std::uint32_t i = 0; i <= static_cast<std::uint32_t>(State::mixed); ++i) {
    if (name(static_cast<State>(i)) == word) return static_cast<State>(i);
  }
  return std::nullopt;
}

// The checks of what was drawn: drawn at all, seen, its label seen, its
// whole text seen, and kept the step's inset away from its window's edges.
void check_on_screen(const UiStep& step, const Node& node, std::span<const LedgerEntry> ledger,
                     std::string& error) {
  const LedgerEntry* main = entry_of(ledger, node.id, Lookup::main);
  if (main == nullptr) {
    append(error, "ui_script_expect_not_drawn:" + step.node);
    return;
  }
  if (!seen(*main)) {
    std::string text = "ui_script_expect_not_in_view:" + step.node;
    if (!main->covered_by.empty()) text += " (covered by " + main->covered_by + ")";
    append(error, text);
    return;
  }
  if (main->label_cut) {
    append(error, "ui_script_expect_label_not_in_view:" + step.node);
    return;
  }
  if (const LedgerEntry* whole = entry_of(ledger, node.id, Lookup::whole); whole != nullptr && !seen(*whole)) {
    append(error, "ui_script_expect_whole_not_in_view:" + step.node);
    return;
  }
  if (step.inset > 0.0f) {
    const float bottom = main->y + main->h;
    if (main->y < main->clip_top + step.inset - 0.5f || bottom > main->clip_bottom - step.inset + 0.5f) {
      append(error, "ui_script_expect_not_inset:" + step.node + " " + whole_text(main->y) + "-" +
                        whole_text(bottom) + " in " + whole_text(main->clip_top) + "-" +
                        whole_text(main->clip_bottom));
    }
  }
}

// A lies after B when it is wholly below B, or level with B and wholly to
// its right. NaN compares false everywhere, so it is never after.
bool lies_after(const LedgerEntry& a, const LedgerEntry& b) {
  if (a.y >= b.y + b.h) return true;
  return b.y < a.y + a.h && a.x >= b.x + b.w;
}

void check_after(const UiStep& step, const Node& root, const Node& node, std::span<const LedgerEntry> ledger,
                 std::string& error) {
  std::string other = step.after;
  if (step.after.starts_with("name:")) {
    if (const Node* named = select_node(root, step.after)) other = named->id;
  }
  const LedgerEntry* a = entry_of(ledger, node.id, Lookup::plain);
  const LedgerEntry* b = entry_of(ledger, other, Lookup::plain);
  if (a == nullptr || b == nullptr) {
    append(error, "ui_script_expect_order_not_drawn:" + step.node + " after " + step.after);
  } else if (!lies_after(*a, *b)) {
    append(error, "ui_script_expect_order:" + step.node + " is not after " + step.after);
  }
}

void check_drawn_text(const UiStep& step, const Node& node, std::span<const LedgerEntry> ledger,
                      const ExpandText& expand, std::string& error) {
  const LedgerEntry* drawn = entry_of(ledger, node.id, Lookup::plain);
  if (drawn == nullptr) {
    append(error, "ui_script_expect_drawn_not_drawn:" + step.node);
    return;
  }
  if (drawn->shown != expand(step.drawn)) {
    append(error, "ui_script_expect_drawn_text:" + step.node + "=" + drawn->shown);
    return;
  }
  if (drawn->text_width < 0.0f || drawn->room_width < 0.0f) {
    append(error, "ui_script_expect_drawn_not_measured:" + step.node);
    return;
  }
  if (drawn->text_width > drawn->room_width + 0.5f) {
    // A cut text is fine when the whole of it is shown elsewhere in view.
    const LedgerEntry* whole = entry_of(ledger, node.id, Lookup::whole);
    if (whole == nullptr) append(error, "ui_script_expect_drawn_cut:" + step.node);
    else if (!seen(*whole)) append(error, "ui_script_expect_drawn_whole_not_in_view:" + step.node);
  }
}

void check_region(const Node& node, const UiStep& step, std::span<const LedgerEntry> ledger,
                  std::string& error) {
  const LedgerEntry* region = entry_of(ledger, node.id, Lookup::region);
  const bool large = region != nullptr && region->w >= 100.0f && region->h >= 100.0f &&
                     node.bounds.w >= 100.0 && node.bounds.h >= 100.0;
  if (!large) {
    append(error, "ui_script_expect_not_a_region:" + step.node + " " + fixed_text(node.bounds.w) + "x" +
                      fixed_text(node.bounds.h));
  }
}

void check_unchanged(const UiStep& step, const Node& root, const std::map<std::string, std::string>& before,
                     std::string& error) {
  for (const std::string& id : step.unchanged) {
    const Node* now = select_node(root, id);
    // The texts before are kept by node id; a "name:" reference finds its
    // record through the node it selects.
    const auto was = before.find(now != nullptr ? now->id : id);
    // The same function that recorded the texts before reads them now.
    const std::string shown = now != nullptr ? shown_text(*now) : std::string();
    if (now != nullptr && was != before.end() && shown == was->second) continue;
    std::string text = "ui_script_expect_changed:" + id;
    if (now != nullptr) text += "=" + shown;
    append(error, text);
    return;
  }
}

void check_state(const UiStep& step, const Node& node, std::string& error) {
  const bool negated = step.state.starts_with("!");
  const std::string_view word = negated ? std::string_view(step.state).substr(1) : std::string_view(step.state);
  const std::optional<State> state = state_named(word);
  // The reader refuses unknown names; one that slips through holds nothing.
  const bool held = state.has_value() && has_state(node, *state);
  if (negated && held) append(error, "ui_script_expect_state:" + step.node + " " + std::string(word));
  if (!negated && !held) append(error, "ui_script_expect_state:" + step.node + " not " + std::string(word));
}

}  // namespace

ExpectOutcome expect_outcome(const UiStep& step, const TreeSnapshot* snapshot,
                             std::span<const LedgerEntry> ledger,
                             const std::map<std::string, std::string>& before, const ExpandText& expand) {
  ExpectOutcome outcome;
  if (snapshot == nullptr) {
    if (step.when_offered) outcome.note = "not_offered_here";
    else if (!step.absent) outcome.error = "ui_script_expect_missing:" + step.node;
    return outcome;
  }
  const Node* node = select_node(snapshot->root, step.node);
  if (step.when_offered && (node == nullptr || has_state(*node, State::disabled))) {
    outcome.note = "not_offered_here";
    return outcome;
  }
  if (step.absent) {
    if (node != nullptr) outcome.error = "ui_script_expect_present:" + step.node;
    return outcome;
  }
  if (node == nullptr) {
    outcome.error = "ui_script_expect_missing:" + step.node;
    return outcome;
  }
  std::string& error = outcome.error;
  if (!step.value.empty() && node->value != expand(step.value)) {
    append(error, "ui_script_expect_value:" + step.node + "=" + node->value);
  }
  if (!step.shows.empty()) {
    if (const std::string shown = display(*node); shown != expand(step.shows)) {
      append(error, "ui_script_expect_shows:" + step.node + "=" + shown);
    }
  }
  if (step.semantic.empty()) check_on_screen(step, *node, ledger, error);
  if (!step.after.empty()) check_after(step, snapshot->root, *node, ledger, error);
  if (!step.drawn.empty()) check_drawn_text(step, *node, ledger, expand, error);
  if (step.region) check_region(*node, step, ledger, error);
  if (!step.unchanged.empty()) check_unchanged(step, snapshot->root, before, error);
  if (!step.state.empty()) check_state(step, *node, error);
  return outcome;
}

}  // namespace orvel::shell::desktop::detail
