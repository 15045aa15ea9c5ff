// The live commands that work with points of the stone: locks on meets, on
// edge points and on typed points, removing and keeping locks, moving among
// the meets the facet reaches and the edges leaving them, and adding a meet
// by picking.

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/live/live_commands.hpp"
#include "shell/semantics/live/picking_steps.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell {

namespace {

using detail::refuse;
using Result = base::Expected<void>;

// The refusal of a typed point names the separator the locale lists with,
// whatever separator was typed.
Result point_refused(std::string value, NumericLocale locale) {
  return refuse("invalid_live_facet_point", std::move(value), "separator",
                locale == NumericLocale::de_de ? "semicolons" : "commas");
}

// Exactly `count` fields cut at ";", each a count.
std::optional<std::vector<std::uint32_t>> counts(std::string_view value, std::size_t count) {
  const std::vector<std::string_view> parts = detail::fields(value, ';');
  // "4;9" with a count of 2 gives {4, 9}; a missing or extra field, or one parse_count rejects,
  // gives nothing at all, so a caller may index the result up to `count` without a further check.
  if (parts.size() != count) return std::nullopt;
  std::vector<std::uint32_t> out;
  for (const std::string_view part : parts) {
    const std::optional<std::uint32_t> n = detail::parse_count(part);
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

// Turns a failed placement into a refusal the user can read: an error without diagnostics gets the
// general "not on facet" code, otherwise the placement's own diagnostics are passed on. The
// placement is only looked at, not moved, so the caller can still hand it over after a success.
Result placed_or_refused(base::Expected<authoring::LockPlacement>& placed) {
  if (placed) return {};
  if (placed.error().empty()) return refuse("live_facet_meet_not_on_facet");
  return std::unexpected(placed.error());
}

}  // namespace

// Returns nullopt for a verb it does not know, which keeps "not handled here" apart from success
// and refusal. The live facet is dereferenced unchecked, so one must be open and editable before
// this is called. `mast` is a working copy: erasing or clearing its locks changes nothing until it
// goes through apply_mast, and new locks go through lock_point.
std::optional<Result> LiveCommands::lock_verb(std::string_view verb, const std::string& value) {
  LiveFacetSession& live = *model.editable_live_facet();
  authoring::Mast mast = live.mast();
  const authoring::LiveStone& stone = live.stone();
  // Three locks set by hand is the limit. The three verbs that add a lock test this; removing,
  // clearing and keeping do not, so a full mast can still be changed.
  const bool full = authoring::hand_locks(mast) >= 3;
  // Every new lock made here passes through this step, so a refused placement returns before
  // lock_point and leaves the mast as it was.
  const auto apply_placement = [&](base::Expected<authoring::LockPlacement> placed) -> Result {
    if (Result refused = placed_or_refused(placed); !refused) return refused;
    return model.lock_point(std::move(*placed));
  };

  if (verb == "lockMeet") {
    if (full) return refuse("live_facet_too_many_locks");
    if (value.empty()) {
      // Without a value the lock goes on the session's current target, the one nextMeet and
      // selectMeet move.
      const std::optional<authoring::MeetTarget> target = live.target();
      if (!target) return refuse("live_facet_no_meet_on_plane");
      return apply_placement(stone.place_meet(mast, target->meet, false));
    }
    // The value is the meet's own number, not its position in the list as with selectMeet. The
    // live state is tested here because the next line dereferences it.
    const std::optional<std::uint32_t> meet = detail::parse_count(value);
    if (!meet || !live.live()) return refuse("live_facet_meet_not_on_facet", value);
    const std::vector<authoring::MeetTarget>& targets = live.live()->assessment.touched;
    // Only a meet the facet touches now may be locked by number; a number that is valid elsewhere
    // on the stone is refused.
    const bool on_facet = std::any_of(targets.begin(), targets.end(),
                                      [&](const authoring::MeetTarget& target) { return target.meet == *meet; });
    if (!on_facet) return refuse("live_facet_meet_not_on_facet", value);
    return apply_placement(stone.place_meet(mast, *meet, false));
  }
  if (verb == "lockEdge") {
    if (full) return refuse("live_facet_too_many_locks");
    if (value.empty()) {
      // Without a value both the edge and the ratio come from the session, as nextEdge, pickEdge
      // and setEdgeRatio left them.
      const std::optional<LiveEdge>& edge = live.edge();
      if (!edge) return refuse("live_facet_no_edge_picked");
      return apply_placement(stone.place_edge(mast, edge->first, edge->second, live.edge_ratio()));
    }
    // The form is "from;to;ratio", so "4;9;0.5" asks for ratio 0.5 on the edge from meet 4 to meet
    // 9. The cut is at ";" in every locale because the ratio itself is read in the user's locale.
    const std::vector<std::string_view> parts = detail::fields(value, ';');
    if (parts.size() != 3) return refuse("live_facet_invalid_edge_point", value);
    const std::optional<std::uint32_t> from = detail::parse_count(parts[0]);
    const std::optional<std::uint32_t> to = detail::parse_count(parts[1]);
    const std::optional<double> ratio =
        quantities::read(quantities::Quantity::edge_fraction, parts[2], model.locale);
    if (!from || !to || !ratio) return refuse("live_facet_invalid_edge_point", value);
    return apply_placement(stone.place_edge(mast, *from, *to, *ratio));
  }
  if (verb == "lockPoint") {
    // An empty entry counts as done with nothing changed. It is tested before the limit, so
    // leaving the field empty is not refused even when three locks are set.
    if (value.empty()) return Result{};
    if (full) return refuse("live_facet_too_many_locks");
    // A semicolon anywhere in the text wins over the locale's own list separator, so "1;2;3" is
    // cut the same way in every locale.
    const char separator = value.find(';') != std::string::npos ? ';' : quantities::list_separator(model.locale);
    const std::vector<std::string_view> parts = detail::fields(value, separator);
    if (parts.size() != 3) return point_refused(value, model.locale);
    std::array<double, 3> xyz{};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::optional<double> coordinate =
          quantities::read(quantities::Quantity::coordinate, parts[i], model.locale);
      // One unreadable coordinate refuses the whole point, and the refusal carries the full text
      // as typed rather than the bad part.
      if (!coordinate) return point_refused(value, model.locale);
      xyz[i] = *coordinate;
    }
    return apply_placement(stone.place_point(mast, domain::FixedPoint{xyz[0], xyz[1], xyz[2]}));
  }
  if (verb == "unlock") {
    if (mast.locks.empty()) return refuse("live_facet_nothing_locked");
    // Without a value the last lock in the list is the one removed.
    std::size_t at = mast.locks.size() - 1;
    if (!value.empty()) {
      // Lock numbers start at 1: with three locks, "1" erases index 0 and "3" erases index 2,
      // while "0" and "4" are refused. The lower bound must be tested before the subtraction
      // below, which would wrap for 0.
      const std::optional<std::uint32_t> n = detail::parse_count(value);
      if (!n || *n < 1 || *n > mast.locks.size()) return refuse("invalid_live_facet_lock", value);
      at = *n - 1;
    }
    mast.locks.erase(mast.locks.begin() + static_cast<std::ptrdiff_t>(at));
    apply_mast(std::move(mast));
    return Result{};
  }
  if (verb == "clearLocks") {
    // Unlike unlock, clearing a mast that has no locks is no refusal; the empty list is simply
    // applied.
    mast.locks.clear();
    apply_mast(std::move(mast));
    return Result{};
  }
  if (verb == "keepLanding") {
    // Only a mast that has a landing can have it kept; otherwise the refusal is the same as for
    // unlocking with no locks.
    if (!authoring::landing(mast)) return refuse("live_facet_nothing_locked");
    apply_mast(authoring::kept(std::move(mast)));
    // The graph is rebuilt after the mast is applied and before the focus moves, so that the row
    // to focus can be found. The count is read from the session because `mast` has been moved from
    // by now.
    model.rebuild_focus_graph();
    model.focus_graph.activate(FocusDomain::panels, ids::live_facet_lock_row(live.mast().locks.size()));
    return Result{};
  }
  if (verb == "nextMeet") {
    if (!live.target()) return refuse("live_facet_no_meet_on_plane");
    live.next_target();
    // highlighted() prefers a picked edge to the target, so a leftover edge would hide the meet
    // just moved to.
    live.clear_edge();
    return Result{};
  }
  if (verb == "selectMeet") {
    const std::optional<std::uint32_t> i = detail::parse_count(value);
    // Here the value is a position in the touched list counted from 0: with three touched meets,
    // "0" to "2" are taken and "3" is refused.
    if (!i || !live.live() || *i >= live.live()->assessment.touched.size()) {
      return refuse("live_facet_meet_not_on_facet", value);
    }
    live.select_target(*i);
    return Result{};
  }
  if (verb == "nextEdge") {
    if (!live.next_edge()) return refuse("live_facet_no_meet_on_plane");
    // Focus goes to the ratio field, so the point on the new edge can be adjusted at once.
    model.focus_graph.activate(FocusDomain::panels, ids::live_facet_edge_ratio);
    model.request_scroll(std::string(ids::live_facet_edge_ratio));
    return Result{};
  }
  if (verb == "pickEdge") {
    const std::optional<std::vector<std::uint32_t>> ends = counts(value, 2);
    // The ends are tested first; pick_edge runs only when exactly two counts were read.
    if (!ends || !live.pick_edge((*ends)[0], (*ends)[1])) return refuse("live_facet_invalid_edge_point", value);
    return Result{};
  }
  if (verb == "setEdgeRatio") {
    const std::optional<double> ratio = quantities::read(quantities::Quantity::edge_fraction, value, model.locale);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. The
    // ends 0 and 1 are allowed.
    if (!ratio || !(*ratio >= 0.0 && *ratio <= 1.0)) return refuse("invalid_live_facet_edge_ratio", value);
    live.set_edge_ratio(*ratio);
    return Result{};
  }
  if (verb == "showAllMeets") {
    model.slot.live_more = !model.slot.live_more;
    return Result{};
  }
  if (verb == "pick") {
    // The focus is recorded before it moves to the picking row below; return_from_picking uses it
    // as the place to go back to.
    model.slot.picking = Picking{{}, 0, false, std::string(model.focus_graph.focused())};
    // The largest value stands for "no meet to keep", so the cursor starts on the first candidate.
    model.start_picking(std::numeric_limits<std::uint64_t>::max());
    // With nothing to offer, picking is left again before the refusal instead of staying open on
    // an empty list.
    if (!model.slot.picking || model.slot.picking->candidates.candidates.empty()) {
      PickingSteps{model}.leave_adding();
      return refuse("live_facet_no_pick_candidate");
    }
    model.focus_graph.activate(FocusDomain::panels, ids::live_facet_pick);
    model.request_scroll(std::string(ids::live_facet_offered));
    return Result{};
  }
  return std::nullopt;
}

// Handles the verbs whose meaning changes while a meet is being added, and returns nullopt for the
// others. slot.picking is dereferenced at once, so picking must be open.
std::optional<Result> LiveCommands::picking_verb(std::string_view verb, const std::string& value) {
  LiveFacetSession& live = *model.editable_live_facet();
  const authoring::LiveStone& stone = live.stone();
  // A reference into the picking state: it must not be used once that state is reset or its
  // candidates are replaced.
  const std::vector<authoring::PickCandidate>& offered = model.slot.picking->candidates.candidates;

  if (verb == "pick" || verb == "escape") {
    PickingSteps{model}.return_from_picking();
    return Result{};
  }
  if (verb == "nextMeet") {
    if (!offered.empty()) {
      const std::uint64_t n = offered.size();
      // "-1" steps back, any other value steps forward, both wrapping. Adding n before subtracting
      // keeps the unsigned cursor from going below zero: with five offered, 0 goes back to (0 + 5
      // - 1) % 5 = 4, and 4 goes forward to 0.
      model.slot.picking->cursor = value == "-1" ? (model.slot.picking->cursor + n - 1) % n : (model.slot.picking->cursor + 1) % n;
    }
    model.slot.picking->on_edge = false;
    live.clear_edge();
    model.request_scroll(std::string(ids::live_facet_offered));
    return Result{};
  }
  if (verb == "nextEdge") {
    // Also covers an empty list, where the cursor is 0 and there is no candidate to read.
    if (model.slot.picking->cursor >= offered.size()) return refuse("live_facet_invalid_edge_point");
    const std::uint64_t vertex = offered[model.slot.picking->cursor].meet;
    const std::vector<authoring::StoneMeet>& meets = stone.vertices();
    std::vector<std::uint64_t> far_ends;
    for (const geometry::Edge& edge : stone.solid().edges) {
      // An edge that does not meet the vertex yields the vertex itself and is skipped below, as
      // are far ends out of range or without a defining point.
      const std::uint64_t far = edge.first == vertex ? edge.second : edge.second == vertex ? edge.first : vertex;
      if (far == vertex || far >= meets.size() || !meets[far].defining) continue;
      far_ends.push_back(far);
    }
    // Sorting gives the edges a steady order to step through and is what upper_bound below relies
    // on; duplicates would make a step seem to do nothing.
    std::sort(far_ends.begin(), far_ends.end());
    far_ends.erase(std::unique(far_ends.begin(), far_ends.end()), far_ends.end());
    if (far_ends.empty()) return refuse("live_facet_invalid_edge_point");
    std::uint64_t far = far_ends.front();
    const std::optional<LiveEdge>& current = live.edge();
    // Stepping goes on only from an edge already shown from this vertex; otherwise it starts at
    // the smallest far end. With far ends 3, 7 and 12, the edge to 7 is followed by 12, and 12
    // falls back to 3.
    if (model.slot.picking->on_edge && current && current->first == vertex) {
      const auto after = std::upper_bound(far_ends.begin(), far_ends.end(), current->second);
      if (after != far_ends.end()) far = *after;
    }
    if (!live.pick_edge(vertex, far)) return refuse("live_facet_invalid_edge_point");
    // Set only once the session has taken the edge, since highlighted() shows an edge only when
    // both agree.
    model.slot.picking->on_edge = true;
    model.request_scroll(std::string(ids::live_facet_edge_ratio));
    return Result{};
  }
  if (verb == "pickRay") {
    const std::vector<std::string_view> parts = detail::fields(value, ';');
    if (parts.size() != 6) return refuse("invalid_pick_ray", value);
    std::array<double, 6> numbers{};
    for (std::size_t i = 0; i < 6; ++i) {
      // Rays come from the viewport, never from typing: always a decimal point.
      const std::optional<double> number = quantities::parse(parts[i], NumericLocale::en_us);
      // Infinite and NaN values are refused here, so they do not reach the ray test.
      if (!number || !std::isfinite(*number)) return refuse("invalid_pick_ray", value);
      numbers[i] = *number;
    }
    const std::optional<std::uint64_t> hit = stone.pick_ray(model.slot.picking->candidates, {numbers[0], numbers[1], numbers[2]},
                                                           {numbers[3], numbers[4], numbers[5]});
    // A miss is a success with a notice, not a refusal: picking stays open and the cursor stays
    // where it was.
    if (!hit) {
      model.notices.picking_notice = PickingNotice{"notice.pick_missed", "No meet there; still adding a meet. Click a ring, or press " +
                                                               model.key_for("liveFacet.nextMeet", "") + " for the next."};
      return Result{};
    }
    // The hit is a position in the candidate list, not a meet number. The cursor is set before the
    // lock command runs, because a lock without a value takes whatever is highlighted.
    model.slot.picking->cursor = *hit;
    model.slot.picking->on_edge = false;
    return run_live("liveFacet.lockMeet", "");
  }
  // lockEdge belongs to picking only when it has no value and an edge is shown; with a typed value
  // it is passed on as unhandled.
  const bool locks_edge = verb == "lockEdge" && value.empty() && model.slot.picking->on_edge;
  if (verb != "lockMeet" && !locks_edge) return std::nullopt;
  if (verb == "lockMeet" && !value.empty()) {
    const std::optional<std::uint32_t> meet = detail::parse_count(value);
    // A candidate answers to its own number and to those of its copies: if meet 4 is offered with
    // copy 9, "9" selects it as well. Text that is no count matches nothing and ends in the
    // refusal below.
    const auto chosen = std::find_if(offered.begin(), offered.end(), [&](const authoring::PickCandidate& candidate) {
      return meet && (candidate.meet == *meet ||
                      std::find(candidate.copies.begin(), candidate.copies.end(), *meet) != candidate.copies.end());
    });
    if (chosen == offered.end()) return refuse("live_facet_meet_not_offered", value);
    model.slot.picking->cursor = static_cast<std::uint64_t>(chosen - offered.begin());
    // An edge shown earlier would otherwise win in highlighted(), and the named meet would not be
    // the one locked.
    model.slot.picking->on_edge = false;
  }
  // What gets locked is what the user sees highlighted, so lockMeet without a value locks the edge
  // point when an edge is shown.
  const std::optional<PointRef> shown = model.highlighted();
  if (!shown) return refuse("live_facet_no_pick_candidate");
  base::Expected<authoring::LockPlacement> placed =
      std::holds_alternative<MeetRef>(*shown)
          ? stone.place_meet(live.mast(), std::get<MeetRef>(*shown).meet, true)
          : stone.place_edge(live.mast(), std::get<EdgeRef>(*shown).a, std::get<EdgeRef>(*shown).b,
                             std::get<EdgeRef>(*shown).ratio);
  // A refused placement returns while picking is still open, so another meet can be chosen.
  if (Result refused = placed_or_refused(placed); !refused) return refused;
  // Picking is left before the lock is placed because lock_point moves the focus to the new lock
  // only when no picking state is open.
  PickingSteps{model}.leave_adding();
  return model.lock_point(std::move(*placed));
}

}  // namespace orvel::shell
