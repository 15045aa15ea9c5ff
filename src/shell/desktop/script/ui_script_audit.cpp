// The screen audit's checks, in the order they are asked: the ledger entry
// by entry, wrapped text, tooltips, focus and caret, invalid fields, then
// what covers what and what was drawn without a node or not drawn at all.
// The first check that fails decides the answer.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <regex>

#include "shell/desktop/script/ui_audit.hpp"

namespace orvel::shell::desktop::detail {

// Each "{}" in the pattern takes the next piece. With too few pieces the spare "{}" prints
// nothing, and surplus pieces are dropped. Inserted text is not scanned again, so a label that
// itself holds "{}" comes out as it is. The finding is the index into the pattern table, so the
// enum and the table must keep the same order.
std::string finding_text(Finding finding, std::initializer_list<std::string_view> pieces) {
  const std::string_view pattern = finding_patterns[static_cast<std::size_t>(finding)];
  std::string out;
  auto piece = pieces.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      if (piece != pieces.end()) out += *piece++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Cuts toward zero: 12.9 gives "12" and -0.5 gives "0". Infinity and NaN give "0" as well.
std::string whole_pixels(float value) {
  std::int32_t whole = 0;
  if (std::isfinite(value)) {
    // The clamp comes before the cast because casting an out-of-range value to an integer is
    // undefined. It works in double, which holds both 32-bit limits exactly; a float would round
    // the upper one up to 2147483648.
    const double cut = std::trunc(static_cast<double>(value));
    whole = static_cast<std::int32_t>(std::clamp(cut, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                 static_cast<double>(std::numeric_limits<std::int32_t>::max())));
  }
  std::array<char, 16> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole).ptr;
  return std::string(buffer.data(), end);
}

namespace {

using NodeMap = AuditNodes;

// Depth first, children in order: the first node met with an id keeps it.
void map_nodes(const Node& node, NodeMap& map) {
  // emplace leaves an existing key alone, which is what lets the first node win. The map holds
  // pointers into the tree, so the tree must outlive it and stay unchanged.
  map.emplace(node.id, &node);
  for (const Node& child : node.children) map_nodes(child, map);
}

const Node* lookup(const NodeMap& map, std::string_view id) {
  const auto found = map.find(id);
  return found == map.end() ? nullptr : found->second;
}

bool offers(const Node& node, ActionKind kind) {
  return std::find(node.actions.begin(), node.actions.end(), kind) != node.actions.end();
}

// Words of the program's own vocabulary ("read_only", "plan.tier_name")
// shown to the user where a technical node is not the place for them.
bool shows_code_word(std::string_view text) {
  // Both forms need an underscore; most texts have none, and the regular
  // expression is slow enough to matter over a whole ledger.
  if (text.find('_') == std::string_view::npos) return false;
  // The first form is lower-case words joined by "_", the second a dotted name with "_" after the
  // dot. The groups on either side demand a real boundary: "file_name.txt" passes, since
  // "file_name" is followed by a dot and nothing after the dot has an underscore. Static, so the
  // pattern is compiled once.
  static const std::regex code(R"((^|[^A-Za-z0-9_.-])([a-z]+(_[a-z0-9]+)+|\w+\.\w+_\w+)($|[^A-Za-z0-9_.-]))",
                               std::regex::ECMAScript);
  return std::regex_search(text.begin(), text.end(), code);
}

// The enabled state that words() demands of a drawn entry. Fields follow their read-only and
// disabled states, while buttons and menu items follow the actions they offer.
bool expected_enabled(const Node& node) {
  switch (node.role) {
    case Role::numeric_field:
    case Role::text_field:
      return !has(node, State::read_only) && !has(node, State::disabled);
    case Role::button:
    case Role::menu_item:
      // An offered set_value is enough unless the node is disabled; otherwise the answer rests on
      // invoke alone.
      if (offers(node, ActionKind::set_value) && !has(node, State::disabled)) return true;
      return offers(node, ActionKind::invoke);
    default:
      return true;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
// Places inside a word where bad_break() accepts a line break, provided the whole word is too wide
// for a line.
bool is_word_break(char c) { return c == '-' || c == '.' || c == '/' || c == '\\' || c == '_'; }

// One pass over one drawn frame. The constructor indexes the tree by id, and each check then
// returns an empty string or the text of its first finding. The view is held by reference and must
// outlive the object.
class Audit {
 public:
  explicit Audit(const AuditView& view) : view_(view) {
    if (view.tree != nullptr) map_nodes(view.tree->root, nodes_);
  }

  std::string run() {
    if (view_.tree == nullptr) return {};
    // entries() has to run first: it fills item_ids_, which focus_and_caret() and
    // item_without_node() read to tell which drawn items have a ledger entry. If it stops early
    // the set is incomplete, but run() then returns before anything reads it.
    if (auto found = entries(); !found.empty()) return found;
    if (auto found = wrapped_lines(); !found.empty()) return found;
    if (auto found = drawn_wraps(); !found.empty()) return found;
    if (auto found = hand_wrapped_statuses(); !found.empty()) return found;
    if (auto found = tooltips(); !found.empty()) return found;
    if (auto found = audit_panels(view_, nodes_); !found.empty()) return found;
    if (auto found = focus_and_caret(); !found.empty()) return found;
    if (auto found = invalid_fields(); !found.empty()) return found;
    if (auto found = covered_by_tooltips(); !found.empty()) return found;
    if (auto found = viewport_covered(); !found.empty()) return found;
    if (view_.items != nullptr) {
      if (auto found = item_without_node(item_ids_, *view_.items); !found.empty()) return found;
    }
    if (auto found = offered_not_drawn(); !found.empty()) return found;
    return panes_parted();
  }

 private:
  // A missing ledger reads as an empty one, so the loops below need no null check. The fallback is
  // a static member because a reference to it is returned.
  const std::vector<LedgerEntry>& ledger() const { return view_.ledger != nullptr ? *view_.ledger : empty_ledger_; }
  // Without a measuring callback every text is 0 wide, so the width comparisons that use it find
  // nothing too narrow.
  float measure(std::string_view text) const { return view_.measure ? view_.measure(text) : 0.0f; }

  std::string entries() {
    for (const LedgerEntry& entry : ledger()) {
      // Recorded before the marker and part branches, so the items behind those entries also count
      // as known to the ledger.
      item_ids_.insert(entry.item_id);
      const Node* node = lookup(nodes_, entry.id);
      if (node == nullptr) return finding_text(Finding::not_in_tree, {entry.id});
      // A marker only has to name a node in the tree; its text and place are not judged here.
      if (entry.marker) continue;
      // A part is one control of a node, so it is held to a single rule: the node must offer the
      // action the part stands for.
      if (entry.part) {
        if (!offers(*node, entry.action)) return finding_text(Finding::part_action, {entry.id});
        continue;
      }
      if (auto found = fit(entry, *node); !found.empty()) return found;
      // Text cut at the top or bottom is accepted in a scrolling window, where the user can bring
      // the rest into view.
      if (entry.cut_v && !entry.window_scrolls) return finding_text(Finding::cut_top_bottom, {entry.id});
      if (auto found = words(entry, *node); !found.empty()) return found;
    }
    return {};
  }

  // Whether the entry's text fits where it was drawn.
  std::string fit(const LedgerEntry& entry, const Node& node) const {
    if (entry.cut_h) return finding_text(Finding::cut_at_edge, {entry.id});
    if (in_clips(entry) && !seen(entry) && !covered_by_studio(entry)) return finding_text(Finding::covered, {entry.id, entry.covered_by});
    const TextFit fits = text_fit(node);
    // A negative room width turns this check off. The half pixel absorbs rounding: in a room of
    // 100, a text of 100.4 passes and one of 120 is reported with both widths.
    if (!entry.clipped && entry.room_width >= 0.0f && entry.text_width > entry.room_width + 0.5f &&
        !entry.whole_shown_below && fits == TextFit::whole) {
      return finding_text(Finding::whole_text_cut,
                          {entry.id, whole_pixels(entry.text_width), whole_pixels(entry.room_width)});
    }
    // The UTF-8 bytes of the single "…" character; three plain dots do not match.
    constexpr std::string_view ellipsis = "\xE2\x80\xA6";
    if (fits == TextFit::ellipsis && entry.text.ends_with(ellipsis)) {
      const std::string_view before = std::string_view(entry.text).substr(0, entry.text.size() - ellipsis.size());
      // A shortened text is fine only if the node's description holds the part before the
      // ellipsis, so the reader can still find the words: "Long na…" needs "Long na" in the
      // description.
      if (node.description.find(before) == std::string::npos) {
        return finding_text(Finding::ellipsis_alone, {entry.id});
      }
    }
    return {};
  }

  // Whether the entry reads as the tree says it should.
  std::string words(const LedgerEntry& entry, const Node& node) const {
    if (node.role != Role::technical && shows_code_word(entry.text)) {
      return finding_text(Finding::shows_code, {entry.id, entry.text});
    }
    if (!entry.clipped) {
      // Too narrow means narrower than the text and also narrower than six em. With an em of 16
      // the floor is 96: a text of 200 may be drawn 100 wide but not 90, and a text of 50 needs
      // only its own 50.
      if (entry.h <= 0.0f || entry.w + 0.5f < std::min(measure(entry.text), 6.0f * view_.em)) {
        return finding_text(Finding::too_narrow, {entry.id, whole_pixels(entry.w)});
      }
      // Looks at the left and right edges only; an entry above or below the display is not
      // reported here.
      if (entry.x >= view_.display.x || entry.x + entry.w <= 0.0f) return finding_text(Finding::off_screen, {entry.id});
    }
    if (entry.names_node) {
      // Tier items must show their full label exactly. Other entries that name their node only
      // have to begin with its name, so more text may follow it.
      if (node.role == Role::tree_item && node.id.starts_with("tier.")) {
        const std::string label = tree_item_label(node);
        if (entry.text != label) return finding_text(Finding::tree_labels, {entry.id, entry.text, label});
      }
      if (!entry.text.starts_with(node.name)) return finding_text(Finding::tree_names, {entry.id, entry.text, node.name});
      return {};
    }
    const std::string says = display(node);
    if (entry.text != says) return finding_text(Finding::tree_says, {entry.id, entry.text, says});
    if (entry.enabled != expected_enabled(node)) {
      return finding_text(entry.enabled ? Finding::enabled_on_screen : Finding::disabled_on_screen, {entry.id});
    }
    return {};
  }

  std::string wrapped_lines() const {
    if (view_.wraps == nullptr) return {};
    for (const WrapEntry& wrap : *view_.wraps) {
      // Each text is judged in the face it was drawn in.
      const auto measure = [&](std::string_view piece) {
        return view_.measure_wrapped ? view_.measure_wrapped(wrap, piece) : this->measure(piece);
      };
      // The width of "W" stands for the widest single character in this face, used below to excuse
      // a line that cannot be split further.
      const float w_width = measure("W");
      const std::string_view text = wrap.text;
      for (std::size_t i = 0; i < wrap.lines.size(); ++i) {
        const std::size_t start = wrap.lines[i].first;
        // The wrap cache never starts a line past its text; should one
        // appear, there is nothing of it to judge.
        if (start > text.size()) continue;
        const std::size_t end = std::clamp(wrap.lines[i].second, start, text.size());
        const std::string_view line = text.substr(start, end - start);
        // A line with no recorded width gets no limit, so it cannot be reported as too wide.
        const float limit = i < wrap.widths.size() ? wrap.widths[i] : std::numeric_limits<float>::infinity();
        const float width = measure(line);
        // One UTF-8 character takes at most four bytes. A line that short and no wider than "W"
        // may exceed its room, because breaking it again might not be possible.
        if (width > limit + 0.5f && !(line.size() <= 4 && width <= w_width + 0.5f)) {
          return finding_text(Finding::wrapped_wider, {line, whole_pixels(limit)});
        }
        if (i == 0 || start == 0 || start >= text.size()) continue;
        const float previous = i - 1 < wrap.widths.size() ? wrap.widths[i - 1] : limit;
        // The break is judged against the wider of the two lines it separates, plus the half-pixel
        // tolerance. The guard above ensures 0 < start < text.size(), which bad_break() needs to
        // read the characters on both sides.
        if (auto found = bad_break(text, wrap.lines[i - 1].second, start, std::max(limit, previous) + 0.5f, measure);
            !found.empty()) {
          return found;
        }
      }
    }
    return {};
  }

  // How the wrapped lines were drawn: each run holds as many lines as the
  // rule made (Dear ImGui broke none again), no continuation line starts
  // left of the first (under the label before it), and no run lies over
  // another run in its window.
  std::string drawn_wraps() const {
    if (view_.wraps == nullptr) return {};
    const std::vector<WrapEntry>& wraps = *view_.wraps;
    for (std::size_t i = 0; i < wraps.size(); ++i) {
      const WrapEntry& wrap = wraps[i];
      if (wrap.pieces.empty()) continue;
      const float left = wrap.pieces.front().x;
      for (std::size_t k = 0; k < wrap.pieces.size(); ++k) {
        const WrapPiece& piece = wrap.pieces[k];
        const std::size_t count = std::max<std::size_t>(piece.count, 1);
        // With a line height of 16, a run of one line that is 32 high exceeds 16.5 and is reported
        // as 2 lines instead of 1. The 0.5 added in the message makes whole_pixels() round to the
        // nearest line count instead of cutting.
        if (wrap.line_height > 0.0f && piece.h > static_cast<float>(count) * wrap.line_height + 0.5f) {
          return finding_text(Finding::wrap_broken_again,
                              {line_of(wrap, piece.first), whole_pixels(piece.h / wrap.line_height + 0.5f),
                               whole_pixels(static_cast<float>(count))});
        }
        if (piece.first > 0 && piece.x < left - 0.5f) {
          return finding_text(Finding::wrap_left_of_first, {line_of(wrap, piece.first)});
        }
        for (std::size_t j = i; j < wraps.size(); ++j) {
          const WrapEntry& other = wraps[j];
          if (other.window != wrap.window) continue;
          // Within the same wrap the search starts after the current piece, and other wraps start
          // at i, so a piece is not compared with itself and each pair is met once.
          for (std::size_t m = j == i ? k + 1 : 0; m < other.pieces.size(); ++m) {
            if (!overlapping(piece, other.pieces[m])) continue;
            return finding_text(Finding::wrap_drawn_over,
                                {line_of(other, other.pieces[m].first), line_of(wrap, piece.first)});
          }
        }
      }
    }
    return {};
  }

  // Runs that merely touch, or share up to half a pixel in either direction, do not overlap. A
  // negative extent means there is a gap.
  static bool overlapping(const WrapPiece& a, const WrapPiece& b) {
    const float across = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float down = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return across > 0.5f && down > 0.5f;
  }

  // Returns a view into the wrap's text, so it is good only while the wrap lives. An index without
  // a line falls back to the first 60 bytes of the text.
  static std::string_view line_of(const WrapEntry& wrap, std::size_t index) {
    if (index >= wrap.lines.size()) return std::string_view(wrap.text).substr(0, 60);
    const std::size_t start = std::min(wrap.lines[index].first, wrap.text.size());
    const std::size_t end = std::clamp(wrap.lines[index].second, start, wrap.text.size());
    return std::string_view(wrap.text).substr(start, end - start);
  }

  // Returns empty for an acceptable break: at a blank, after a slash or backslash, or in a word
  // too wide to keep whole. The caller passes the line limit with its tolerance already added.
  template <class Measure>
  std::string bad_break(std::string_view text, std::size_t previous_end, std::size_t start, float limit,
                        const Measure& measure) const {
    const std::size_t gap_from = std::min(previous_end, start);
    for (std::size_t k = gap_from; k < start; ++k) {
      if (is_blank(text[k])) return {};
    }
    const char before = text[start - 1];
    if (is_blank(text[start]) || before == '/' || before == '\\') return {};
    std::size_t word_from = start;
    while (word_from > 0 && !is_blank(text[word_from - 1])) --word_from;
    std::size_t word_to = start;
    while (word_to < text.size() && !is_blank(text[word_to])) ++word_to;
    const std::string_view word = text.substr(word_from, word_to - word_from);
    // A word that would fit on a line should not have been broken at all, not even after a hyphen.
    bool bad = measure(word) <= limit;
    // In a word too wide for a line, only the piece between break characters counts. "foo-barbaz"
    // split as "foo-bar" and "baz" is bad if "barbaz" fits, while a split after the hyphen is
    // fine. If the piece is too wide as well, the break is accepted.
    if (!bad && !is_word_break(before)) {
      std::size_t piece_from = start;
      while (piece_from > word_from && !is_word_break(text[piece_from - 1])) --piece_from;
      std::size_t piece_to = start;
      while (piece_to < word_to && !is_word_break(text[piece_to])) ++piece_to;
      bad = measure(text.substr(piece_from, piece_to - piece_from)) <= limit;
    }
    if (!bad) return {};
    return finding_text(Finding::broken_mid_word, {word, text.substr(0, 60)});
  }

  std::string hand_wrapped_statuses() const {
    for (const LedgerEntry& entry : ledger()) {
      // From 1.6 line heights on, an entry counts as more than one line: at a line height of 20
      // that is 32 pixels.
      if (entry.part || entry.marker || entry.clipped || entry.h < 1.6f * view_.line_height) continue;
      const Node* node = lookup(nodes_, entry.id);
      if (node == nullptr || node->role != Role::status || text_fit(*node) != TextFit::wrap) continue;
      // The status needs a recorded wrap lying within its top, left and bottom edges, give or take
      // a pixel. If no wraps were recorded, a tall status is reported.
      const bool wrapped = view_.wraps != nullptr && std::any_of(view_.wraps->begin(), view_.wraps->end(), [&](const WrapEntry& wrap) {
        return wrap.x >= entry.x - 1.0f && wrap.y >= entry.y - 1.0f && wrap.y + wrap.h <= entry.y + entry.h + 1.0f;
      });
      if (!wrapped) return finding_text(Finding::wrapped_by_hand, {entry.id});
    }
    return {};
  }

  std::string tooltips() const {
    if (view_.tooltips == nullptr) return {};
    for (const TooltipEntry& tip : *view_.tooltips) {
      // At most 40 font sizes wide plus one pixel, so 641 pixels at size 16.
      if (tip.w > 40.0f * tip.font_size + 1.0f) return finding_text(Finding::tooltip_wide, {tip.id, whole_pixels(tip.w)});
      if (tip.x < -0.5f || tip.x + tip.w > view_.display.x + 0.5f) return finding_text(Finding::tooltip_past_edge, {tip.id});
    }
    return {};
  }

  std::string focus_and_caret() const {
    if (view_.nav_focus != 0) {
      const auto at = std::find_if(ledger().begin(), ledger().end(), [&](const LedgerEntry& entry) {
        return entry.item_id == view_.nav_focus && !entry.part && !entry.marker;
      });
      if (at != ledger().end()) {
        const Node* node = lookup(nodes_, at->id);
        const bool menu_item = node != nullptr && node->role == Role::menu_item && !node->id.starts_with("strip.");
        const std::string& model_focus = view_.tree->focus;
        // Menu items may hold the keyboard focus without the model following, except those whose
        // id starts with "strip.". An empty model focus is not compared either.
        if (!menu_item && at->id != model_focus && !model_focus.empty()) {
          return finding_text(Finding::focus_differs, {at->id, model_focus});
        }
      } else if (view_.items != nullptr && !item_ids_.contains(view_.nav_focus)) {
        for (const DrawnItem& item : *view_.items) {
          if (item.id != view_.nav_focus || item.label.empty() || item.in_combo || item.legacy || item.exempt) continue;
          return finding_text(Finding::focus_without_node, {item.label});
        }
      }
    }
    if (view_.active_item != 0) {
      for (const LedgerEntry& entry : ledger()) {
        // The active item is the one being edited, so a read-only node must not own it.
        if (entry.part || entry.item_id != view_.active_item) continue;
        const Node* node = lookup(nodes_, entry.id);
        if (node != nullptr && has(*node, State::read_only)) return finding_text(Finding::caret_read_only, {entry.id});
      }
    }
    return {};
  }

  std::string invalid_fields() const {
    for (const auto& [id, node] : nodes_) {
      if (!has(*node, State::invalid)) continue;
      const LedgerEntry* field = nullptr;
      bool marked = false;
      for (const LedgerEntry& entry : ledger()) {
        if (entry.id != id) continue;
        if (entry.mark == "invalid") marked = true;
        // The first whole, unclipped entry stands for the field. A node without one is skipped,
        // since there is nothing on screen to compare, whereas the "invalid" mark may sit on any
        // of its entries.
        if (field == nullptr && !entry.part && !entry.marker && !entry.clipped) field = &entry;
      }
      if (field == nullptr) continue;
      if (!marked) return finding_text(Finding::invalid_unmarked, {id});
      if (node->draft.empty()) continue;
      const std::string quoted = "\xE2\x80\x9C" + node->draft + "\xE2\x80\x9D";
      // The rejected draft must appear in curly quotes in an "invalid" part at or below the
      // field's lower edge. For a field at y 100 and 20 high, that part must start at 119.5 or
      // lower.
      const bool quoted_beneath = std::any_of(ledger().begin(), ledger().end(), [&](const LedgerEntry& entry) {
        return entry.id == id && entry.part && entry.mark == "invalid" &&
               entry.text.find(quoted) != std::string::npos && entry.y >= field->y + field->h - 0.5f;
      });
      if (!quoted_beneath) return finding_text(Finding::invalid_unquoted, {id});
      const bool field_role = node->role == Role::numeric_field || node->role == Role::text_field;
      if (field_role && !field->draft_differs && field->shown != node->draft) {
        return finding_text(Finding::invalid_not_shown, {id});
      }
    }
    return {};
  }

  std::string covered_by_tooltips() const {
    for (const ImRect& tip : view_.tooltip_windows) {
      for (const LedgerEntry& entry : ledger()) {
        if (entry.part || entry.marker || entry.clipped) continue;
        const Node* node = lookup(nodes_, entry.id);
        // Only the live facet status and nodes carrying a warning must stay readable under a
        // tooltip; other entries may be covered.
        if (node == nullptr || (entry.id != ids::live_facet_status && !node->warning)) continue;
        const bool overlaps = entry.x < tip.Max.x && entry.x + entry.w > tip.Min.x && entry.y < tip.Max.y &&
                              entry.y + entry.h > tip.Min.y;
        if (overlaps) return finding_text(Finding::covered_by_tooltip, {entry.id});
      }
    }
    return {};
  }

  std::string viewport_covered() const {
    const auto first_of = [&](std::string_view id) -> const LedgerEntry* {
      for (const LedgerEntry& entry : ledger()) {
        if (entry.id == id && !entry.part) return &entry;
      }
      return nullptr;
    };
    const LedgerEntry* stone = first_of(ids::viewport);
    if (stone == nullptr) return {};
    for (const std::string_view id : {ids::viewport_banner, ids::viewport_preview}) {
      const LedgerEntry* over = first_of(id);
      if (over == nullptr) continue;
      const float across = std::min(over->x + over->w, stone->x + stone->w) - std::max(over->x, stone->x);
      const float down = std::min(over->y + over->h, stone->y + stone->h) - std::max(over->y, stone->y);
      if (across > 0.0f && down > 0.5f) return finding_text(Finding::covers_stone, {id});
    }
    return {};
  }

  std::string offered_not_drawn() const {
    // Views of the ledger's ids, valid because the ledger is not changed during the audit.
    std::set<std::string_view> drawn;
    // A place a studio covers, its pane drawing nothing for it, offers none
    // of the node's actions on screen.
    for (const LedgerEntry& entry : ledger()) {
      if (entry.mark != beneath_studio_mark) drawn.insert(entry.id);
    }
    return offered_below(view_.tree->root, drawn);
  }

  // A docked pane draws from where its node stands: a pane scrolled as a
  // whole draws its header above its dock, over the strip, while the tree
  // still places it at the dock.
  std::string panes_parted() const {
    for (const PaneDrawn& pane : view_.panes) {
      const Node* node = lookup(nodes_, pane.node);
      if (node == nullptr || (node->bounds.w <= 0.0 && node->bounds.h <= 0.0)) continue;
      const auto top = static_cast<float>(node->bounds.y);
      // Only content above its dock is reported. With the node at 100 and an inset of 8, content
      // starting at 91 still passes and content at 90 does not.
      if (top - pane.content_top > pane.inset + 1.0f) {
        return finding_text(Finding::pane_parted, {pane.node, whole_pixels(pane.content_top), whole_pixels(top)});
      }
    }
    return {};
  }

  // Judges a child only when its parent was drawn, so a hidden group is not reported through its
  // children. The walk still goes on below undrawn nodes but stops at collapsed nodes and menus.
  static std::string offered_below(const Node& node, const std::set<std::string_view>& drawn) {
    if (has(node, State::collapsed) || node.role == Role::menu) return {};
    const bool node_drawn = drawn.contains(node.id);
    for (const Node& child : node.children) {
      const bool offered = offers(child, ActionKind::invoke) || offers(child, ActionKind::select) ||
                           offers(child, ActionKind::set_value) || offers(child, ActionKind::dismiss);
      if (node_drawn && offered && !drawn.contains(child.id)) return finding_text(Finding::offered_not_drawn, {child.id});
      if (auto found = offered_below(child, drawn); !found.empty()) return found;
    }
    return {};
  }

  const AuditView& view_;
  NodeMap nodes_;
  std::set<std::uint32_t> item_ids_;
  static inline const std::vector<LedgerEntry> empty_ledger_{};
};

}  // namespace

std::string item_without_node(const std::set<std::uint32_t>& ledger_item_ids, const std::vector<DrawnItem>& items) {
  for (const DrawnItem& item : items) {
    if (item.in_combo || item.legacy || item.exempt || ledger_item_ids.contains(item.id)) continue;
    // An unclipped item needs a label to be reported, as the label is how the finding names it. A
    // clipped one is reported only if keyboard navigation can reach it, and is then named by id
    // and position.
    if (!item.clipped && !item.label.empty()) {
      return finding_text(Finding::drawn_without_node, {item.label, item.window});
    }
    if (item.clipped && item.navigable) {
      std::array<char, 16> hex{};
      auto [end, error] = std::to_chars(hex.data(), hex.data() + hex.size(), item.id, 16);
      std::string digits(hex.data(), end);
      // Pads the id to eight hex digits: 1a2b becomes 00001a2b.
      digits.insert(0, 8 - std::min<std::size_t>(8, digits.size()), '0');
      // Rounds to the nearest pixel, where whole_pixels() cuts: 12.7 gives "13". The 64 bytes hold
      // even the largest finite float, which has 39 digits.
      const auto nearest = [](float value) {
        std::array<char, 64> buffer{};
        const auto printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                           std::chars_format::fixed, 0);
        return std::string(buffer.data(), printed.ptr);
      };
      return finding_text(Finding::scrolled_without_node, {digits, nearest(item.x), nearest(item.y), item.window});
    }
  }
  return {};
}

// Empty when nothing was found. The Audit lives only for this call and the result owns its text,
// so the view need not outlast it.
std::string audit_screen(const AuditView& view) { return Audit(view).run(); }

}  // namespace orvel::shell::desktop::detail
