// The live facet session's slot in the model: how a session enters and
// leaves it, how a session the Work moved on under is cancelled, and which
// live command the session's present state refuses.

#include <charconv>
#include <limits>

#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/live/live_commands.hpp"
#include "shell/semantics/live/picking_steps.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

namespace detail {

// Puts the error through shell_error, so refusals made here and those live_block returns share one
// form.
base::Diagnostic live_error(base::Code code, std::string subject) { return shell_error(code, std::move(subject)); }

base::Expected<void> refuse(base::Code code, std::string subject) {
  return std::unexpected(std::vector<base::Diagnostic>{live_error(code, std::move(subject))});
}

// The diagnostic is built by live_error first and then given its parameter, so a refusal with a
// parameter differs from a plain one only in that entry.
base::Expected<void> refuse(base::Code code, std::string subject, std::string parameter, std::string value) {
  base::Diagnostic refused = live_error(code, std::move(subject));
  refused.parameters.push_back({std::move(parameter), std::move(value)});
  return std::unexpected(std::vector<base::Diagnostic>{std::move(refused)});
}

base::Diagnostic angle_locked(std::uint64_t hand_locks) {
  base::Diagnostic refused = live_error("live_facet_angle_locked");
  // With any other number of hand locks no parameter is added, and the diagnostic carries its code
  // alone.
  if (hand_locks == 2) refused.parameters.push_back({"point", "2"});
  return refused;
}

std::optional<std::uint64_t> meet_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // A sign, a blank or a letter anywhere refuses the whole text, so "12a" gives nothing instead of
  // 12.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Digits alone can still be too large: 18446744073709551616 is one past the 64-bit maximum and
  // from_chars reports it as out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<std::uint32_t> parse_count(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // An empty text and one of spaces alone both end here, before the trimming below uses `first` as
  // a position.
  if (first == std::string_view::npos) return std::nullopt;
  // For " 12 " the first digit is at 1 and the last at 2, so the length is 2 - 1 + 1 = 2 and "12"
  // remains.
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  const std::optional<std::uint64_t> number = meet_number(text);
  // The number is read in 64 bits and narrowed only after this test, so 4294967296 is refused and
  // does not wrap to 0.
  if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

// The views point into the caller's text, which must outlive the result. "3,,5" cut at "," gives
// "3", "" and "5", and "3," gives "3" and "".
std::vector<std::string_view> fields(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = text.find(separator);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

std::size_t discard_solving_points(authoring::Mast& mast) {
  std::size_t removed = 0;
  bool first_kept = false;
  // Locks in another state return before `first_kept` is looked at, so they are neither counted
  // nor taken for the first hand lock. With hand, landing, hand, hand the first two stay and the
  // result is 2.
  std::erase_if(mast.locks, [&](const authoring::MastLock& lock) {
    if (lock.state != authoring::LockState::hand) return false;
    if (!first_kept) {
      first_kept = true;
      return false;
    }
    ++removed;
    return true;
  });
  return removed;
}

}  // namespace detail

namespace {

using detail::live_error;

// Turns a trial placement into a refusal, or nothing when the placement succeeds. Only the first
// diagnostic is passed on, and a failure with an empty list still gets one, so it cannot pass for
// success.
std::optional<base::Diagnostic> first_of(const base::Expected<authoring::LockPlacement>& placed) {
  if (placed) return std::nullopt;
  if (placed.error().empty()) return live_error("live_facet_meet_not_on_facet");
  return placed.error().front();
}

}  // namespace

void WorkstationModel::open_session(LiveFacetSession opened) { slot.session = std::move(opened); }

void WorkstationModel::close_session() {
  slot.session = std::monostate{};
  dialogs.copy_name_for_session.reset();
}

// The edge belongs to the live session, so it is cleared only when one is open; the picking state
// goes in either case.
void PickingSteps::leave_adding() {
  model.slot.picking.reset();
  if (LiveFacetSession* live = model.editable_live_facet()) live->clear_edge();
}

bool WorkstationModel::is_bound(std::uint64_t generation, const base::DesignId& design) const {
  // A design id counts only within its own Work generation, so an equal id in another generation
  // does not bind.
  if (generation != work_generation) return false;
  const std::vector<domain::Design>& designs = application.project().designs;
  return std::any_of(designs.begin(), designs.end(),
                     [&](const domain::Design& held) { return held.id == design; });
}

void WorkstationModel::refresh_live() {
  // The replay return and its notice are dropped together, so no notice remains for a design that
  // is gone.
  if (following.replay_return && !is_bound(following.replay_return->work_generation, following.replay_return->design)) {
    following.replay_return.reset();
    following.replay_notice.clear();
  }
  if (const LiveFacetSession* live = live_facet()) {
    // Any change of the application's revision makes the session stale, even when its design is
    // still there. The session is therefore good only for the revision it was made from.
    const bool stale = !is_bound(live->work_generation(), live->design_id()) ||
                       live->revision() != application.revision();
    if (stale) {
      // Passing false ends it as not committed, so the earlier view may be given back. `live`
      // points into the slot that end_live empties and must not be used after this call.
      end_live(false);
      add_diagnostic({"live_facet.cancelled", "warning",
                      "The tier on the mast was cancelled because the design changed under it.", ""});
    }
  }
  if (const TransformSession* staged = transform_session()) {
    if (stale(*staged, application, work_generation)) {
      // Emptying the slot destroys the session `staged` points to. The focus graph is rebuilt
      // afterwards, so that it is built from the emptied slot.
      slot.session = std::monostate{};
      dialogs.copy_name_for_session.reset();
      rebuild_focus_graph();
      add_diagnostic({"transform.cancelled", "warning",
                      "The transform was cancelled because the design changed under it.", ""});
    }
  }
}

void WorkstationModel::end_live(bool committed) {
  slot.pending_confirm = 0;
  slot.landing_replaced.reset();
  slot.point_dropped.reset();
  slot.picking.reset();
  // This has to come before the slot is emptied below, while there is still a session to clear.
  if (LiveFacetSession* live = editable_live_facet()) live->clear_edge();
  // The view turns back only while the user has not turned to another
  // standard view since the session chose its own.
  if (!committed && !view_at_live_start.empty() &&
      (side_view_in_live.empty() || side_view_in_live == viewport.view)) {
    viewport_requests.push_back({"view", view_at_live_start});
  }
  // Both remembered views are forgotten only after the test above has used them, so a later ending
  // cannot turn the view back to this session's start.
  view_at_live_start.clear();
  side_view_in_live.clear();
  slot.session = std::monostate{};
  dialogs.copy_name_for_session.reset();
  // The modal is popped only when the close question is open, because the flag is what tells that
  // there is one to pop.
  if (dialogs.close_question_open) focus_graph.pop_modal();
  dialogs.close_question_open = false;
  rebuild_focus_graph();
}

base::Expected<void> WorkstationModel::dispatch_live(std::string_view command, std::string argument) {
  base::Expected<void> result = LiveCommands{*this}.run_live(command, std::move(argument));
  // A refused command leaves the graph as it was. When the command ended the session, end_live has
  // already rebuilt it.
  if (result && live_facet() != nullptr) rebuild_focus_graph();
  return result;
}

// Answers whether a verb would be refused now, without changing the model; nothing returned means
// no objection. A verb not named here also gets nothing, so unknown verbs and most bad values are
// left for run_live's verb families to refuse.
std::optional<base::Diagnostic> WorkstationModel::live_block(std::string_view verb, std::string_view value) const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return live_error("no_live_facet");
  const authoring::Mast& mast = live->mast();
  const std::optional<authoring::Freedom> freedom = authoring::freedom(mast);
  const std::uint64_t hand = authoring::hand_locks(mast);
  // While any hand lock is held the locked points set the depth.
  const bool depth_locked = freedom.has_value();
  const bool adding = slot.picking.has_value();
  const authoring::LiveStone& stone = live->stone();

  if (verb == "setAngle" || verb == "stepAngle") {
    if (freedom && freedom->angle == authoring::Hold::set_by_points) return detail::angle_locked(hand);
    return std::nullopt;
  }
  if (verb == "setDepth" || verb == "stepDepth") {
    if (depth_locked) return live_error("live_facet_depth_locked");
    return std::nullopt;
  }
  if (verb == "jump" || verb == "jumpOut") {
    if (depth_locked) return live_error("live_facet_depth_locked");
    const bool outward = verb == "jumpOut";
    // The jump is worked out here only to learn whether there is a meet in that direction;
    // mast_verb works it out again to use the depth.
    if (!stone.jump(mast, outward)) {
      return outward ? live_error("live_facet_no_meet_outward") : live_error("live_facet_no_meet_inward");
    }
    return std::nullopt;
  }
  if (verb == "pick") {
    // While a meet is being added the verb passes even with three hand locks held.
    if (!adding && hand >= 3) return live_error("live_facet_too_many_locks");
    return std::nullopt;
  }
  if (verb == "commit") {
    if (adding) return live_error("live_facet_adding_meet");
    const CommitOutcome outcome = commit_outcome();
    switch (outcome.kind) {
      case CommitKind::refused:
        // The evaluation's own first diagnostic is preferred, as it tells more than the outcome's
        // code.
        if (!live->live() && !live->live().error().empty()) return live->live().error().front();
        return live_error(outcome.code.value_or(base::Code("no_live_facet")));
      case CommitKind::unchanged:
        return live_error("live_facet_no_changes");
      case CommitKind::cuts_nothing: {
        base::Diagnostic refused = live_error(outcome.code.value_or(base::Code("live_facet_cuts_nothing")));
        refused.parameters.push_back({"words", outcome.reason()});
        return refused;
      }
      // The remaining kinds pass, among them cuts_away, which commit_live answers by asking for a
      // second commit.
      default:
        return std::nullopt;
    }
  }
  if (verb == "unlock") {
    if (mast.locks.empty()) return live_error("live_facet_nothing_locked");
    return std::nullopt;
  }
  if (verb == "nextMeet") {
    if (adding) return std::nullopt;
    if (!live->live() || live->live()->assessment.touched.empty()) return live_error("live_facet_no_meet_on_plane");
    // With a single touched meet there is no other one to go to, so this differs from having none
    // at all.
    if (live->live()->assessment.touched.size() == 1) return live_error("live_facet_no_other_meet");
    return std::nullopt;
  }
  if (verb == "nextEdge") {
    if (!live->target()) return live_error("live_facet_no_meet_on_plane");
    return std::nullopt;
  }
  if (verb == "lockMeet") {
    if (hand >= 3) return live_error("live_facet_too_many_locks");
    // While adding, the value is not checked here, since run_live offers the verb to picking_verb
    // first.
    if (adding) return std::nullopt;
    // No value means the session's present target. The placement is only tried: its resulting mast
    // is thrown away and just the refusal is kept.
    if (value.empty()) {
      const std::optional<authoring::MeetTarget> target = live->target();
      if (!target) return live_error("live_facet_no_meet_on_plane");
      return first_of(stone.place_meet(mast, target->meet, false));
    }
    const std::optional<std::uint64_t> meet = detail::meet_number(value);
    if (!meet) return live_error("live_facet_meet_not_on_facet");
    return first_of(stone.place_meet(mast, *meet, false));
  }
  if (verb == "lockEdge") {
    // A lockEdge with a value passes unchecked, even at three hand locks; the checks below are for
    // the edge picked in the session.
    if (!value.empty()) return std::nullopt;
    if (hand >= 3) return live_error("live_facet_too_many_locks");
    const std::optional<LiveEdge>& edge = live->edge();
    if (!edge) return live_error("live_facet_no_edge_picked");
    return first_of(stone.place_edge(mast, edge->first, edge->second, live->edge_ratio()));
  }
  return std::nullopt;
}

}  // namespace orvel::shell
