// The screen audit's checks that know particular panels: faults a user
// would see and a test of one widget would not, such as a selected row
// without its tint, a pinned button scrolled away, a count of rows "further
// down" that does not match the rows below the clip, or the model's focus
// drawn without a ring. Asked in this order; the first that fails answers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shell/desktop/script/ui_audit.hpp"

namespace orvel::shell::desktop::detail {

// A set but empty variable counts as off, and any other text turns the dump on, "0" included.
// live_audit_view turns a true answer into the stream that debug_dump later tests for null.
bool ledger_debug_requested() {
  const char* value = std::getenv("ORVEL_UI_LEDGER_DEBUG");
  return value != nullptr && *value != '\0';
}

namespace {

// A panel and the children that must stay in view with it. The array has a fixed four slots, so a
// panel with fewer pins fills the rest with "".
struct Pinned {
  std::string_view panel;
  std::array<std::string_view, 4> pins;
};

// A pin listed here is demanded only while the tree holds it as a direct child of its panel, so
// listing a button that comes and goes is harmless.
constexpr std::array<Pinned, 2> pinned_panels{{
    {ids::live_facet, {ids::live_facet_status, ids::live_facet_commit, ids::live_facet_cancel, ""}},
    {ids::transform, {ids::transform_status, ids::transform_apply, ids::transform_apply_copy, ids::transform_cancel}},
}};

// Two checks share these ids under the same condition, lock row 1 in the tree and candidate 1 not:
// live_header counts them into the header's height and mast wants them in view. Change the
// condition in both places together.
constexpr std::array<std::string_view, 3> mast_values{ids::live_facet_angle, ids::live_facet_index,
                                                      ids::live_facet_depth};

// The comparisons are strict, so boxes that merely touch do not overlap: one from x 0 to 10 and
// one starting at x 10 fail at 10 < 10.
bool overlaps(const LedgerEntry& a, const LedgerEntry& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Unlike overlaps, this counts a point lying exactly on an edge as inside.
bool within_edges(ImVec2 point, const LedgerEntry& entry) {
  return point.x >= entry.x && point.x <= entry.x + entry.w && point.y >= entry.y && point.y <= entry.y + entry.h;
}

// The number written directly before the first `word` of a "Further down"
// text, or 0.
int stated_count(std::string_view text, std::string_view word) {
  const std::size_t at = text.find(word);
  if (at == std::string_view::npos || at < 2) return 0;
  // Walks back over the digits, then reads them forward. In "Further down: 12 more gear" the word
  // " more gear" starts at 16, `from` stops at 14, and count goes 1, then 12. With no digit there
  // `from` stays at `at` and the answer is 0.
  std::size_t from = at;
  while (from > 0 && text[from - 1] >= '0' && text[from - 1] <= '9') --from;
  int count = 0;
  for (std::size_t i = from; i < at; ++i) count = count * 10 + (text[i] - '0');
  return count;
}

// The count passes through float to reuse whole_pixels; a float holds whole numbers exactly up to
// 16,777,216.
std::string number(int value) { return whole_pixels(static_cast<float>(value)); }

// Runs the panel checks over one frame. Each check compares what the tree says with what the
// ledger or the vertices show, and answers an empty string when it has nothing to report. The
// checks are const and share no results, so one may be moved without breaking another; moving it
// changes which finding is reported when several apply. The object keeps references, so the view
// and the node map must outlive it.
class PanelAudit {
 public:
  PanelAudit(const AuditView& view, const AuditNodes& nodes) : view_(view), nodes_(nodes) {}

  std::string run() const {
    using Step = std::string (PanelAudit::*)() const;
    // The size is written out and must match the list. A size larger than the list would leave
    // null member pointers at the end, and the loop below would call them. A smaller one does not
    // compile.
    static constexpr std::array<Step, 23> steps{
        &PanelAudit::presentation,   &PanelAudit::table_rows,     &PanelAudit::designs,
        &PanelAudit::rows_drawn,     &PanelAudit::choices,        &PanelAudit::transform_below,
        &PanelAudit::focused_choices, &PanelAudit::cut_marks,     &PanelAudit::viewport_focus,
        &PanelAudit::facet_labels,   &PanelAudit::selection_mark, &PanelAudit::meet,
        &PanelAudit::debug_dump,     &PanelAudit::pinned,         &PanelAudit::live_header,
        &PanelAudit::labels_switch,  &PanelAudit::highlighted,    &PanelAudit::focus,
        &PanelAudit::bare_labels,    &PanelAudit::menus_and_tree, &PanelAudit::title_and_scroll,
        &PanelAudit::table_view,     &PanelAudit::mast,
    };
    // Stopping at the first finding also decides whether the dump appears: debug_dump stands
    // thirteenth, so it prints only when the twelve checks before it found nothing.
    for (const Step step : steps) {
      if (auto found = (this->*step)(); !found.empty()) return found;
    }
    return {};
  }

 private:
  // A view without a ledger reads as an empty one, so the checks can loop without testing for
  // null. Checks that would misread an empty ledger as "nothing was drawn" test for it themselves.
  const std::vector<LedgerEntry>& ledger() const { return view_.ledger != nullptr ? *view_.ledger : empty_; }
  const Node* node(std::string_view id) const {
    const auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : found->second;
  }
  bool in_tree(std::string_view id) const { return node(id) != nullptr; }

  // The first entry of `id` that is neither a part nor a marker.
  const LedgerEntry* drawn(std::string_view id) const {
    for (const LedgerEntry& entry : ledger()) {
      if (entry.id == id && !entry.part && !entry.marker) return &entry;
    }
    return nullptr;
  }
  // Looks at markers alone, the entries drawn() passes over. With `empty_mark` set, a marker that
  // carries a mark is skipped too, which leaves the plain one that records an area.
  const LedgerEntry* region(std::string_view id, bool empty_mark) const {
    for (const LedgerEntry& entry : ledger()) {
      if (entry.id == id && entry.marker && (!empty_mark || entry.mark.empty())) return &entry;
    }
    return nullptr;
  }
  // In view of its own panel, or out of it where the user put it. A panel
  // beneath the chosen studio's window is hidden by the user's choice of
  // workspace; one the user's wheel scrolled is left where the user put it.
  bool seen_somewhere(std::string_view id) const {
    return std::any_of(ledger().begin(), ledger().end(), [&](const LedgerEntry& entry) {
      return entry.id == id && !entry.part &&
             (seen(entry) || (in_clips(entry) && covered_by_studio(entry)) || entry.moved_by_wheel);
    });
  }
  // Asks merely whether the widget was recorded this frame: markers and clipped entries count, so
  // something scrolled out of view still passes.
  bool drawn_as_whole(std::string_view id) const {
    return std::any_of(ledger().begin(), ledger().end(),
                       [&](const LedgerEntry& entry) { return entry.id == id && !entry.part; });
  }
  // Compares all four edges, each with 2 px to spare, against a display starting at 0,0. On a 1280
  // px wide display an area from x 1 to 1279 passes, and one ending at 1277 does not.
  bool fills_window(const LedgerEntry& area) const {
    return std::abs(area.x) <= 2.0f && std::abs(area.y) <= 2.0f &&
           std::abs(area.x + area.w - view_.display.x) <= 2.0f && std::abs(area.y + area.h - view_.display.y) <= 2.0f;
  }

  // While the presentation is open the checks run from the outside in: the view's marker exists,
  // it fills the window, the stone fills the view, and last no focusable node is left without a
  // shown entry. The last check also runs when the view fills the window without the presentation
  // node in the tree.
  std::string presentation() const {
    const LedgerEntry* gem = region(ids::viewport, true);
    const bool open = in_tree(ids::window_presentation);
    const bool filling = gem != nullptr && fills_window(*gem);
    if (open && !ledger().empty()) {
      if (gem == nullptr) return finding_text(Finding::no_gem_view, {ids::viewport});
      if (!filling) {
        return finding_text(Finding::gem_view_not_filling,
                            {ids::viewport, whole_pixels(gem->x), whole_pixels(gem->y), whole_pixels(gem->w),
                             whole_pixels(gem->h), whole_pixels(view_.display.x), whole_pixels(view_.display.y)});
      }
      // With no program-uploaded image in the draw data there is no box, and the fill test is
      // skipped instead of failing.
      if (const std::optional<ImRect> stone = stone_image_drawn(view_.draw_data)) {
        // What the view draws above and below the stone (a title, a
        // caption, a status strip) narrows the band the stone must fill.
        float top = gem->y;
        float bottom = gem->y + gem->h;
        for (const LedgerEntry& entry : ledger()) {
          if (!entry.id.starts_with("viewport.") || entry.marker) continue;
          // Take a view from y 0 to 800 with the stone from 34 to 766. A title ending at 30 moves
          // `top` to 30 and a strip starting at 770 moves `bottom` to 770. An entry that overlaps
          // the stone moves neither, so it cannot excuse a gap.
          if (entry.y + entry.h <= stone->Min.y + 0.5f) {
            top = std::max(top, entry.y + entry.h);
          } else if (entry.y >= stone->Max.y - 0.5f && entry.y < bottom) {
            bottom = entry.y;
          }
        }
        // Above and below, one item spacing may lie between the stone and its neighbours, plus 2
        // px for rounding. With a spacing of 8 a gap of 4 passes and one of 11 does not. The sides
        // get the 2 px alone.
        const float slack = view_.item_spacing_y + 2.0f;
        if (std::abs(stone->Min.x - gem->x) > 2.0f || std::abs(stone->Max.x - (gem->x + gem->w)) > 2.0f ||
            std::abs(stone->Min.y - top) > slack || std::abs(stone->Max.y - bottom) > slack) {
          return finding_text(Finding::stone_not_filling,
                              {ids::viewport, whole_pixels(stone->Min.x), whole_pixels(stone->Min.y),
                               whole_pixels(stone->Max.x), whole_pixels(stone->Max.y)});
        }
      }
      return hidden_focusable(view_.tree->root);
    }
    if (open || filling) return hidden_focusable(view_.tree->root);
    return {};
  }

  // Walks the tree depth first, parents before children, and names the first focusable node
  // without an unclipped entry. The presentation and the viewport are left out with everything
  // beneath them.
  std::string hidden_focusable(const Node& at) const {
    if (at.id == ids::window_presentation || at.id == ids::viewport) return {};
    if (has(at, State::focusable)) {
      const bool shown = std::any_of(ledger().begin(), ledger().end(), [&](const LedgerEntry& entry) {
        return entry.id == at.id && !entry.part && !entry.clipped;
      });
      if (!shown) return finding_text(Finding::hidden_by_presentation, {at.id});
    }
    for (const Node& child : at.children) {
      if (auto found = hidden_focusable(child); !found.empty()) return found;
    }
    return {};
  }

  // Null also when the id names a node of another role, so callers can treat "not a row" and "not
  // in the tree" alike.
  const Node* row_of(const LedgerEntry& entry) const {
    const Node* found = node(entry.id);
    return found != nullptr && found->role == Role::row ? found : nullptr;
  }

  std::string table_rows() const {
    for (const LedgerEntry& entry : ledger()) {
      // Asked before the filters below, so parts, clipped entries and entries that are no facet
      // row are covered too.
      if (entry.behind_heading) return finding_text(Finding::behind_heading, {entry.id});
      if (!ids::parse_facet_row(entry.id) || entry.clipped || entry.part) continue;
      const Node* row = row_of(entry);
      if (row == nullptr) continue;
      // Any mark satisfies a selected row here, but the next test still turns down "hue-only",
      // whether the row is selected or not.
      if (has(*row, State::selected) && entry.mark.empty()) return finding_text(Finding::row_untinted, {entry.id});
      if (entry.mark == "hue-only") return finding_text(Finding::row_hue_only, {entry.id});
    }
    return {};
  }

  // Compares the mark with the tree in both directions, with a finding for each, so a mark left on
  // the previous design is caught as well as one missing from the current design.
  std::string designs() const {
    for (const LedgerEntry& entry : ledger()) {
      if (!entry.id.starts_with("design.") || entry.part) continue;
      const Node* design = node(entry.id);
      if (design == nullptr || design->role != Role::tree_item) continue;
      const bool current = entry.mark == "current-design";
      const bool selected = has(*design, State::selected);
      if (current && !selected) return finding_text(Finding::design_marked_not_current, {entry.id});
      if (selected && !current) return finding_text(Finding::current_design_unmarked, {entry.id});
    }
    return {};
  }

  std::string rows_drawn() const {
    for (const LedgerEntry& entry : ledger()) {
      if (entry.part || entry.marker) continue;
      const Node* row = row_of(entry);
      if (row == nullptr || seen_in_draw_data(view_.draw_data, entry)) continue;
      // A row that left no vertex in view is accepted only if the tree owns up to it: offscreen,
      // and with a width or height of zero. One that still claims a full size would be reported to
      // scripts as being on screen.
      const bool hidden = has(*row, State::offscreen) && (row->bounds.w == 0.0 || row->bounds.h == 0.0);
      if (!hidden) return finding_text(Finding::scrolled_row_on_screen, {entry.id});
    }
    return {};
  }

  std::string choices() const {
    for (const LedgerEntry& entry : ledger()) {
      if (entry.mark != "choice" || entry.part || entry.clipped) continue;
      const Node* choice = node(entry.id);
      if (choice == nullptr) continue;
      const bool chosen = has(*choice, State::selected);
      // The mark is read from the vertices, not from the ledger, so a widget that records a choice
      // but draws no underline colour is still caught.
      const bool marked = choice_marked(view_.draw_data, entry);
      if (marked && !chosen) return finding_text(Finding::choice_marked_not_chosen, {entry.id});
      if (chosen && !marked) return finding_text(Finding::chosen_unmarked, {entry.id});
    }
    return {};
  }

  // Whether a gear row's text was wrapped on down past the clip.
  bool wrapped_past(const LedgerEntry& entry, float clip_bottom) const {
    const Node* row = node(entry.id);
    if (row == nullptr || view_.wraps == nullptr) return false;
    const std::string_view value = row->value;
    // Splits at the first "; " only: "A; B; C" gives "A" and "B; C". Without a separator the first
    // half is the whole value and the second is empty and skipped.
    const std::size_t cut = value.find("; ");
    const std::array<std::string_view, 2> halves{value.substr(0, cut),
                                                 cut == std::string_view::npos ? std::string_view() : value.substr(cut + 2)};
    for (const std::string_view half : halves) {
      if (half.empty()) continue;
      const WrapEntry* topmost = nullptr;
      for (const WrapEntry& wrap : *view_.wraps) {
        // Wraps carry no row id and are matched by text, which several rows may share. The topmost
        // one starting at or below this row's top is taken as this row's.
        if (wrap.text != half || wrap.y < entry.y - 0.5f) continue;
        if (topmost == nullptr || wrap.y < topmost->y) topmost = &wrap;
      }
      if (topmost != nullptr && topmost->y + topmost->h > clip_bottom + 0.5f) return true;
    }
    return false;
  }

  // Whether one of a gear row's own items was left unshown below the clip.
  bool item_left_below(const LedgerEntry& entry, float clip_bottom) const {
    if (view_.items == nullptr) return false;
    // The closing dot keeps a row whose id ends in 1 from claiming the items of one ending in 10.
    const std::string prefix = entry.id + ".";
    for (const DrawnItem& item : *view_.items) {
      if (!item.clipped || item.y < clip_bottom - 0.5f) continue;
      // A drawn item knows only its Dear ImGui id, so the ledger is searched for the entry that
      // ties that id to a name under this row.
      const bool of_row = std::any_of(ledger().begin(), ledger().end(), [&](const LedgerEntry& other) {
        return other.item_id == item.id && other.id.starts_with(prefix);
      });
      if (of_row) return true;
    }
    return false;
  }

  // Counts the rows lying below the clip and compares them with the numbers the "further down"
  // text states. The index is the same throughout: 0 for gear rows, 1 for splits, 2 for tier
  // changes. Without the text's node all three stated numbers are 0, so one row below the clip is
  // already a mismatch.
  std::string transform_below() const {
    const Node* below = node(ids::transform_below);
    const std::string_view said = below != nullptr ? std::string_view(below->value) : std::string_view();
    const std::array<int, 3> stated{stated_count(said, " more gear"), stated_count(said, " split"),
                                    stated_count(said, " tier change")};
    bool ranking_seen = false;
    // Needed for gear rows that drew nothing: once the ranking is known to have been drawn, a row
    // of it without vertices can be taken as lying below the clip.
    if (const LedgerEntry* ranking = drawn_as_whole_entry(ids::transform_ranking)) {
      ranking_seen = seen_in_draw_data(view_.draw_data, *ranking);
    }
    std::array<int, 3> counted{0, 0, 0};
    bool examined = false;
    for (const LedgerEntry& entry : ledger()) {
      // A noted range may be empty: a row wholly below the clip draws nothing,
      // and is then judged by where it lies.
      const bool range_noted = entry.first_vertex >= 0;
      int kind = -1;
      // The ranking's rows: a gear's, or the note that heads them.
      const bool ranking_row =
          ids::parse_transform_ranking_row(entry.id).has_value() || entry.id == ids::transform_ranking_note;
      // Gear rows qualify by naming a node, with or without a vertex range. Splits and changes
      // need a noted range, and those without one are left out of the count.
      if (entry.names_node && ranking_row) {
        kind = 0;
      } else if (!entry.part && range_noted && ids::parse_transform_split(entry.id)) {
        kind = 1;
      } else if (!entry.part && range_noted && ids::parse_transform_change(entry.id)) {
        kind = 2;
      }
      if (kind < 0) continue;
      examined = true;
      bool below_clip = false;
      if (const std::optional<RowVertices> scan = row_vertex_scan(view_.draw_data, entry)) {
        // With a clip bottom at 500, a lowest vertex at 501 still counts as shown and one at 502
        // as below. The lowest vertex decides, so a row cut through its middle is counted as
        // further down.
        below_clip = scan->lowest_y > scan->clip_bottom + 1.5f;
        if (kind != 0) below_clip = below_clip || entry.y + entry.h > scan->clip_bottom + 0.5f;
        if (kind == 0) {
          // A gear row's vertices may end above the clip although part of it is missing, because
          // text or items wholly out of view may leave none. Its wraps and its clipped items are
          // therefore asked as well.
          below_clip = below_clip || wrapped_past(entry, scan->clip_bottom) || item_left_below(entry, scan->clip_bottom);
        }
        // Set by a scanned row of any kind, so the ledger's order matters: it affects the rows
        // after this one, not those already judged.
        ranking_seen = true;
      } else {
        below_clip = (kind == 0 && ranking_seen) || entry.y >= entry.clip_bottom - 0.5f;
      }
      if (below_clip) ++counted[static_cast<std::size_t>(kind)];
    }
    // Without a single row to judge there is nothing to compare, and a stated count passes
    // unchallenged.
    if (!examined || counted == stated) return {};
    return finding_text(Finding::below_miscounted, {ids::transform_below, number(stated[0]), number(stated[1]),
                                                    number(stated[2]), number(counted[0]), number(counted[1]),
                                                    number(counted[2])});
  }

  // Like drawn(), but a marker is accepted too, for widgets recorded by their area alone.
  const LedgerEntry* drawn_as_whole_entry(std::string_view id) const {
    for (const LedgerEntry& entry : ledger()) {
      if (entry.id == id && !entry.part) return &entry;
    }
    return nullptr;
  }

  std::string focused_choices() const {
    for (const LedgerEntry& entry : ledger()) {
      if (entry.mark != "choice" || !entry.enabled || entry.part || entry.clipped) continue;
      const Node* choice = node(entry.id);
      if (choice == nullptr || !has(*choice, State::focused)) continue;
      // Under the pointer the fill is the hover's, not the choice's.
      if (within_edges(view_.mouse, entry)) continue;
      const bool chosen = has(*choice, State::selected);
      // The fill is the colour of the first of the entry's own vertices found inside it, compared
      // exactly. When no such vertex is found the choice is passed over.
      const std::optional<ImU32> fill = fill_observed(view_.draw_data, entry);
      if (!fill || *fill == choice_fill_colour(chosen)) continue;
      return finding_text(chosen ? Finding::focused_chosen_fill : Finding::focused_choice_fill, {entry.id});
    }
    return {};
  }

  std::string cut_marks() const {
    for (const LedgerEntry& entry : ledger()) {
      if (entry.part || entry.clipped || !ids::parse_facet_row(entry.id) || ids::within(entry.id, ids::facet_table) ||
          !entry.id.ends_with(".cut")) {
        continue;
      }
      const std::optional<float> right = row_mark_right(view_.draw_data, entry);
      // The gap runs from the mark's right edge to the text. With the text at x 100, a mark ending
      // at 97 leaves 3 px and is reported; one ending at 96 leaves 4 and passes. No mark means no
      // finding.
      if (right && entry.x - *right < 3.5f) {
        return finding_text(Finding::row_mark_near, {entry.id, whole_pixels(entry.x - *right)});
      }
    }
    return {};
  }

  std::string viewport_focus() const {
    if (!in_tree(ids::window_presentation) || view_.tree->focus != ids::viewport) return {};
    const std::optional<ImRect> ring = focus_ring_drawn(view_.draw_data);
    if (!ring) return finding_text(Finding::viewport_ring_missing, {ids::viewport});
    bool shown = ring->Min.x >= -1.5f && ring->Min.y >= -1.5f && ring->Max.x <= view_.display.x + 1.5f &&
                 ring->Max.y <= view_.display.y + 1.5f;
    if (const std::optional<ImRect> stone = stone_image_drawn(view_.draw_data)) {
      // The ring must show past the stone at the left, right and bottom, or the image would hide
      // it. The top edge is held to the display's bounds alone.
      shown = shown && ring->Min.x < stone->Min.x - 0.5f && ring->Max.x > stone->Max.x + 0.5f &&
              ring->Max.y > stone->Max.y + 0.5f;
    }
    return shown ? std::string() : finding_text(Finding::viewport_ring_hidden, {ids::viewport});
  }

  std::string facet_labels() const {
    // No set means the selection is unknown and nothing is checked. A set that is present but
    // empty still counts: then no label may carry the outline.
    if (view_.selection_expected == nullptr || !view_.selection_expected->has_value()) return {};
    const std::set<std::string>& expected = **view_.selection_expected;
    for (const LedgerEntry& entry : ledger()) {
      if (entry.mark != "label" || entry.facet.empty()) continue;
      if (label_outline_observed(view_.draw_data, entry, view_.label_outline) != expected.contains(entry.facet)) {
        return finding_text(Finding::label_mark_wrong, {ids::viewport, entry.text});
      }
    }
    return {};
  }

  std::string selection_mark() const {
    // The judgement was already made when the ledger was written; this step only turns the mark
    // into a finding.
    const bool missing = std::any_of(ledger().begin(), ledger().end(),
                                     [](const LedgerEntry& entry) { return entry.mark == "selection-missing"; });
    return missing ? finding_text(Finding::selection_mark_wrong, {ids::viewport}) : std::string();
  }

  std::string meet() const {
    if (!in_tree(ids::transform_meet)) return {};
    // The entry's x and y are the ring's centre, not a corner: meet_ring_observed wants ring
    // vertices at least 6 px out on all four sides of that point.
    const auto ring = std::find_if(ledger().begin(), ledger().end(), [](const LedgerEntry& entry) {
      return entry.id == ids::transform_meet && entry.mark == "meet-ring";
    });
    if (ring == ledger().end()) return finding_text(Finding::meet_without_place, {ids::transform_meet});
    if (!meet_ring_observed(view_.draw_data, *ring)) {
      return finding_text(Finding::meet_without_ring, {ids::transform_meet});
    }
    return {};
  }

  // Not a check: the hooked items listed for whoever is chasing one.
  std::string debug_dump() const {
    // Answers empty on each path, since any text would be taken for a finding and end the run.
    if (view_.ledger_debug == nullptr) return {};
    std::ostream& out = *view_.ledger_debug;
    const std::size_t items = view_.items != nullptr ? view_.items->size() : 0;
    out << "ledger " << number(static_cast<int>(ledger().size())) << " items " << number(static_cast<int>(items)) << '\n';
    if (view_.items == nullptr) return {};
    for (const DrawnItem& item : *view_.items) {
      out << "  " << item.window << " | " << item.label << (item.legacy ? " | legacy, " : "") << item.legacy_item
          << '\n';
    }
    return {};
  }

  std::string pinned() const {
    for (const Pinned& panel : pinned_panels) {
      const Node* owner = node(panel.panel);
      if (owner == nullptr) continue;
      std::vector<std::string_view> examined{panel.panel};
      for (const Node& child : owner->children) {
        // The panel itself is examined whenever it is in the tree, its pins only when they are
        // among its direct children.
        if (std::find(panel.pins.begin(), panel.pins.end(), child.id) != panel.pins.end()) examined.push_back(child.id);
      }
      for (const std::string_view id : examined) {
        const LedgerEntry* entry = drawn(id);
        if (entry == nullptr) return finding_text(Finding::pinned_not_drawn, {id});
        if (entry->clipped || entry->visible_fraction < 0.99f) return finding_text(Finding::pinned_out_of_view, {id});
      }
    }
    return {};
  }

  std::string live_header() const {
    const LedgerEntry* inspector = region("inspector", false);
    if (inspector == nullptr || !in_tree(ids::live_facet)) return {};
    std::vector<std::string_view> header{ids::live_facet, ids::live_facet_commit, ids::live_facet_cancel};
    if (in_tree(ids::live_facet_lock_row(1)) && !in_tree(ids::live_facet_candidate(1))) {
      header.insert(header.end(), mast_values.begin(), mast_values.end());
    }
    float top = 0.0f;
    float bottom = 0.0f;
    bool any = false;
    for (const LedgerEntry& entry : ledger()) {
      if (entry.part || entry.marker || std::find(header.begin(), header.end(), entry.id) == header.end()) continue;
      // The first match sets both edges and later ones widen them. `any` is needed because 0 is a
      // valid coordinate and would otherwise drag `top` up to the window's edge.
      top = any ? std::min(top, entry.y) : entry.y;
      bottom = any ? std::max(bottom, entry.y + entry.h) : entry.y + entry.h;
      any = true;
    }
    // With an inspector 500 px high the limit is 301. A header from y 40 to 350 is 310 px high and
    // is reported as 62 percent.
    if (any && bottom - top > 0.6f * inspector->h + 1.0f) {
      return finding_text(Finding::header_too_tall,
                          {ids::live_facet, whole_pixels((bottom - top) * 100.0f / inspector->h)});
    }
    const std::string_view notice = in_tree(ids::live_facet_picking_notice) ? ids::live_facet_picking_notice
                                    : in_tree(ids::live_facet_notice)       ? ids::live_facet_notice
                                                                         : "";
    if (notice.empty()) return {};
    const LedgerEntry* shown = drawn(notice);
    // The notice may start no lower than the header's bottom edge. If no header entry was found,
    // it is enough that the notice was drawn.
    if (shown == nullptr || (any && shown->y > bottom)) return finding_text(Finding::notice_not_in_header, {notice});
    return {};
  }

  std::string labels_switch() const {
    const Node* labels = node("viewport.labels");
    if (labels == nullptr || labels->value != "on") return {};
    const bool candidates = std::any_of(ledger().begin(), ledger().end(), [](const LedgerEntry& entry) {
      return entry.id == ids::viewport && entry.mark == "label-candidates";
    });
    // With nothing to label, the switch may be on and no label drawn. Past this point exactly one
    // of the two must hold: labels are drawn, or the note says there are none.
    if (!candidates) return {};
    const bool drawn_labels = std::any_of(ledger().begin(), ledger().end(),
                                          [](const LedgerEntry& entry) { return entry.mark == "label"; });
    const bool says_none = std::any_of(ledger().begin(), ledger().end(), [](const LedgerEntry& entry) {
      return entry.id == ids::viewport_labels_none && !entry.part && !entry.clipped;
    });
    if (drawn_labels && says_none) return finding_text(Finding::labels_none_but_drawn, {ids::viewport_labels_none});
    if (!drawn_labels && !says_none) return finding_text(Finding::labels_on_none_drawn, {"viewport.labels"});
    return {};
  }

  // Follows the notice to the screen: exactly one candidate is selected, the notice contains its
  // value, and its area was drawn. Last, no candidate's area, the highlighted one's included, may
  // lie under a ring label.
  std::string highlighted() const {
    const Node* notice = node(ids::live_facet_notice);
    if (notice == nullptr || !notice->value.starts_with("Highlighted: ")) return {};
    std::vector<const Node*> chosen;
    for (const auto& [id, candidate] : nodes_) {
      if (id.starts_with("live-facet.candidate.") && has(*candidate, State::selected)) chosen.push_back(candidate);
    }
    if (chosen.size() != 1) {
      return finding_text(Finding::highlighted_not_one, {"live-facet.candidate", number(static_cast<int>(chosen.size()))});
    }
    const Node& one = *chosen.front();
    if (notice->value.find(one.value) == std::string::npos) {
      return finding_text(Finding::highlighted_not_named, {one.id, notice->value});
    }
    if (region(one.id, true) == nullptr) return finding_text(Finding::highlighted_not_drawn, {one.id});
    for (const LedgerEntry& label : ledger()) {
      if (label.mark != "ring-label") continue;
      for (const LedgerEntry& under : ledger()) {
        if (under.marker && under.mark.empty() && under.id.starts_with("live-facet.candidate.") && overlaps(under, label)) {
          return finding_text(Finding::under_highlighted_label, {under.id});
        }
      }
    }
    return {};
  }

  std::string focus() const {
    const std::string& focused = view_.tree->focus;
    if (focused.empty() || ledger().empty()) return {};
    // The widget's own entry is preferred; a marker stands in for things recorded by their area
    // alone.
    const LedgerEntry* entry = drawn(focused);
    if (entry == nullptr) entry = region(focused, false);
    if (entry == nullptr) return finding_text(Finding::focused_not_drawn, {focused});
    const auto whole = std::find_if(ledger().begin(), ledger().end(), [&](const LedgerEntry& part) {
      return part.id == focused && part.part && part.mark == "whole";
    });
    // A part marked "whole" must be in view too when there is one, so a widget whose first entry
    // shows while the rest is cut off does not pass. The ring is still measured around the entry
    // itself.
    if (seen(*entry) && (whole == ledger().end() || seen(*whole))) {
      if (!ring_observed(view_.draw_data, *entry)) return finding_text(Finding::focused_without_ring, {focused});
      return {};
    }
    // Out of view where the user put it: a command's reveal or the wheel
    // moved its pane since the focus came, or the chosen studio covers it.
    if (entry->moved_by_command || entry->moved_by_wheel || covered_by_studio(*entry)) return {};
    const std::string covering = entry->covered_by.empty() ? std::string() : ": covered by " + entry->covered_by;
    return finding_text(Finding::focused_not_in_view, {focused, covering});
  }

  std::string bare_labels() const {
    // One tier with bare labels is accepted; the finding starts at two and names them all.
    if (view_.bare_label_tiers == nullptr || view_.bare_label_tiers->size() < 2) return {};
    std::string names;
    for (const std::string& tier : *view_.bare_label_tiers) names += (names.empty() ? "" : ", ") + tier;
    return finding_text(Finding::bare_labels,
                        {ids::viewport, number(static_cast<int>(view_.bare_label_tiers->size())), names});
  }

  std::string menus_and_tree() const {
    if (const Node* menu = node("menu"); menu != nullptr && !ledger().empty()) {
      for (const Node& child : menu->children) {
        if (!drawn_as_whole(child.id)) return finding_text(Finding::menu_not_drawn, {child.id});
      }
    }
    const Node* tree = node(ids::project_tree);
    const bool tiers_drawn = std::any_of(ledger().begin(), ledger().end(),
                                         [](const LedgerEntry& entry) { return entry.id.starts_with("tier."); });
    // The tree's children are demanded only if something of it was recorded this frame, so a
    // closed or hidden tree pane is no finding.
    if (tree == nullptr || !tiers_drawn) return {};
    for (const Node& child : tree->children) {
      if (!drawn_as_whole(child.id)) return finding_text(Finding::tree_item_not_drawn, {child.id, child.name});
    }
    return {};
  }

  std::string title_and_scroll() const {
    if (const Node* project = node(ids::window_project);
        project != nullptr && !view_.window_title.empty() && project->name != view_.window_title) {
      return finding_text(Finding::title_differs, {ids::window_project, view_.window_title, project->name});
    }
    for (const LedgerEntry& entry : ledger()) {
      // A prefix test, so it takes in the viewport and whatever is named beneath it. Entries
      // marked "option" are exempt from the ban on scrolling.
      if (entry.id.starts_with(ids::viewport) && entry.window_scrolls && !entry.part && entry.mark != "option") {
        return finding_text(Finding::viewport_scrolls, {entry.id});
      }
    }
    return {};
  }

  // For each state one row in view is enough, since a long selection need not fit the table. If
  // none is, the first row in map order is named. Rows the user scrolled away by wheel count as
  // seen.
  std::string table_view() const {
    if (drawn_as_whole_entry(ids::facet_table) == nullptr) return {};
    constexpr std::array<std::pair<State, std::string_view>, 2> kinds{
        {{State::selected, "selected"}, {State::replay_step, "replay"}}};
    for (const auto& [state, word] : kinds) {
      std::string_view smallest;
      bool any_seen = false;
      for (const auto& [id, row] : nodes_) {
        if (!ids::parse_facet_row(id) || id.starts_with(ids::facet_table) || !has(*row, state)) continue;
        if (smallest.empty()) smallest = id;  // the map runs in id order
        if (seen_somewhere(id)) any_seen = true;
      }
      if (!smallest.empty() && !any_seen) return finding_text(Finding::row_out_of_table, {smallest, word});
    }
    return {};
  }

  std::string mast() const {
    if (!in_tree(ids::live_facet) || !in_tree(ids::live_facet_lock_row(1)) || in_tree(ids::live_facet_candidate(1))) {
      return {};
    }
    for (const std::string_view id : mast_values) {
      // A value the tree does not hold is not demanded. seen_somewhere also accepts one that a
      // studio covers or the wheel moved.
      if (in_tree(id) && !seen_somewhere(id)) return finding_text(Finding::mast_out_of_view, {id});
    }
    return {};
  }

  const AuditView& view_;
  const AuditNodes& nodes_;
  // Shared and static because ledger() returns a reference, which must not point at a temporary.
  static inline const std::vector<LedgerEntry> empty_{};
};

}  // namespace

std::string audit_panels(const AuditView& view, const AuditNodes& nodes) {
  // The checks use the tree without testing it, so this guard has to come first. An empty answer
  // here means nothing was checked, the same text as a frame without findings.
  if (view.tree == nullptr) return {};
  return PanelAudit(view, nodes).run();
}

}  // namespace orvel::shell::desktop::detail
