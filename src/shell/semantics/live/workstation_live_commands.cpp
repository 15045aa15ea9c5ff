// The live command interpreter: every "liveFacet.<verb>" with its one value
// text. Opening a session, the session verbs, the verbs that set the mast's
// values and Cut live here; the verbs that work with points of the stone
// are in workstation_live_locks.cpp. Nothing here edits the Work except
// Cut, which sends one authoring command to the application.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/live/live_commands.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell {

namespace {

using Result = base::Expected<void>;

// Pi divided by 180. The mast keeps its angle in radians while typed angles are in degrees, so
// both directions of the conversion use this one factor.
constexpr double radians_per_degree = 0.017453292519943295;

using detail::refuse;

// The gear goes along as a parameter, so the words can name the highest index allowed.
Result index_refused(std::string value, std::uint32_t gear) {
  return refuse("invalid_live_facet_index", std::move(value), "gear", base::decimal(gear));
}

// One leading "+" is dropped; then an optional "-" and digits that fill the
// rest; no blanks.
std::optional<std::int64_t> parse_signed(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::optional<std::uint64_t> magnitude = detail::meet_number(text);
  if (!magnitude) return std::nullopt;
  // The magnitude is read unsigned because the negative range reaches one further than the
  // positive: -9223372036854775808 is accepted, +9223372036854775808 is not.
  constexpr std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (*magnitude > most + 1) return std::nullopt;
    // The lowest value is returned by name, because its magnitude does not fit in a signed 64-bit
    // number and could not be negated from one.
    return *magnitude == most + 1 ? std::numeric_limits<std::int64_t>::min()
                                  : -static_cast<std::int64_t>(*magnitude);
  }
  if (*magnitude > most) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

// An index moved by `step` and brought back into 1 to gear.
std::uint32_t wrapped(std::int64_t index, std::int64_t step, std::uint32_t gear) {
  // The gear must not be 0, which the callers check before they come here. It is widened to a
  // signed type so that a negative step keeps its sign in the remainder.
  const std::int64_t g = gear;
  // Both terms are reduced first so that no sum can overflow.
  std::int64_t r = (index % g + step % g) % g;
  // The remainder lies between -(gear - 1) and gear - 1, so one addition is enough. With gear 96,
  // index 3 moved by -5 gives -2 and then 94, and index 96 moved by 0 gives 0 and then 96.
  if (r < 1) r += g;
  return static_cast<std::uint32_t>(r);
}

}  // namespace

Result LiveCommands::run_live(std::string_view command, std::string argument) {
  // A session the Work has moved on under is ended first, so the verb below meets "no_live_facet"
  // and never acts on a stale mast.
  model.refresh_live();
  // The prefix is cut off by length and not compared. The min keeps a shorter command from making
  // substr throw; it yields an empty verb instead.
  const std::string_view verb = command.substr(std::min(command.size(), std::string_view("liveFacet.").size()));
  // These two need no open session, so they are taken before the test that demands one.
  if (verb == "new" || verb == "edit") return open_live(verb, argument);
  if (model.live_facet() == nullptr) return refuse("no_live_facet");
  // The same check that answers whether a verb is available also guards its execution, so the
  // verbs below run only in a state it allows.
  if (std::optional<base::Diagnostic> refused = model.live_block(verb, argument)) {
    return std::unexpected(std::vector<base::Diagnostic>{std::move(*refused)});
  }
  // During picking its own meanings of the verbs come first, ahead of cancel, escape and commit; a
  // verb it does not take goes on below.
  if (model.slot.picking) {
    if (std::optional<Result> done = picking_verb(verb, argument)) return std::move(*done);
  }
  if (verb == "cancel") {
    model.end_live(false);
    return {};
  }
  if (verb == "escape") {
    // A changed tier is discarded only on the second press in a row.
    if (model.live_facet()->untouched() || model.slot.pending_confirm == 1) {
      model.end_live(false);
    } else {
      // The value 1 stands for a pending escape, while commit_live uses 2 for a pending cut, so
      // neither confirms the other.
      model.slot.pending_confirm = 1;
    }
    return {};
  }
  if (verb == "commit") return commit_live();
  if (std::optional<Result> done = mast_verb(verb, argument)) return std::move(*done);
  if (std::optional<Result> done = lock_verb(verb, argument)) return std::move(*done);
  // Reached only when each family has given nothing; the full command is named, not just the verb.
  return refuse("unknown_shell_command", std::string(command));
}

Result LiveCommands::open_live(std::string_view verb, const std::string& value) {
  // The slot holds one session at a time, so an open live session or transform must end before
  // another begins.
  if (model.live_facet() != nullptr) return refuse("live_facet_blocked");
  if (model.transform_session() != nullptr) return refuse("transform_open");
  const bool editing = verb == "edit";
  // Only a placeholder, since both branches below assign it before it is read.
  base::Expected<LiveFacetSession> begun = std::unexpected(base::Diagnostics{});
  if (editing) {
    base::TierId tier;
    if (!value.empty()) {
      const auto parsed = base::TierId::parse(value);
      if (!parsed) return refuse("invalid_semantic_tier", value);
      tier = *parsed;
    } else {
      // Without a value, edit takes the selected tier, and it is refused when there is none.
      const domain::Tier* selected = model.selected_tier();
      if (selected == nullptr) return refuse("tier_selection_required");
      tier = selected->id;
    }
    begun = LiveFacetSession::begin_edit(model.application, tier, model.work_generation);
  } else {
    domain::FacetSide side = domain::FacetSide::pavilion;
    if (!value.empty()) {
      const std::optional<domain::FacetSide> typed = parse_side(value);
      if (!typed) return refuse("invalid_live_facet_side", value);
      side = *typed;
    }
    begun = LiveFacetSession::begin_new(model.application, side, model.work_generation);
  }
  // Up to here the model is untouched, so a failed opening leaves the slot, view and focus as they
  // were.
  if (!begun) return std::unexpected(std::move(begun.error()));

  model.open_session(std::move(*begun));
  ++model.slot.live_sessions;
  model.rebuild_focus_graph();
  // The view is noted before show_side is called, because end_live gives this view back when the
  // session ends without a cut.
  model.view_at_live_start = model.viewport.view;
  model.side_view_in_live.clear();
  model.selection_at_live_start = model.application.selection().entries;
  model.slot.live_more = false;
  const LiveFacetSession& live = *model.live_facet();
  model.show_side(live.mast().side);

  if (editing) {
    // The facet table shows the first facet of the re-placed tier.
    const base::TierId& edited = live.stone().edited()->id;
    // The shared pointer is held in a local so that the facets stay alive for the whole loop.
    const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(live.stone().design());
    for (const domain::FacetInstance& facet : expansion->facets) {
      if (facet.semantic_id.tier_id != edited) continue;
      model.request_scroll(ids::facet_row(facet.semantic_id.to_string()));
      break;
    }
  }
  const std::optional<authoring::Freedom> freedom = authoring::freedom(live.mast());
  const bool angle_held = freedom && freedom->angle == authoring::Hold::set_by_points;
  // The angle field gets the focus only if an angle can be typed; when the locked points set it,
  // the panel itself is activated.
  model.focus_graph.activate(FocusDomain::panels, angle_held ? ids::live_facet : ids::live_facet_angle);
  return {};
}

Result LiveCommands::commit_live() {
  LiveFacetSession& live = *model.editable_live_facet();
  const CommitOutcome outcome = model.commit_outcome();
  if (outcome.kind == CommitKind::cuts_away) {
    // Nothing is cut yet. The call succeeds with the confirmation pending, and a later commit
    // whose outcome is armed goes on to the cut.
    model.slot.pending_confirm = 2;
    return {};
  }
  if (outcome.kind != CommitKind::cuts && outcome.kind != CommitKind::armed) {
    // The block before every verb refuses these; a state that slipped past
    // it is still never cut.
    return refuse(outcome.code.value_or(base::Code("live_facet_cuts_nothing")));
  }
  // The outcome was found to be a cut, so the evaluation is taken to hold a draft. It is copied,
  // which leaves the session intact if the application refuses the command.
  application::TierDraft draft = live.live()->draft;
  const bool editing = live.editing();
  application::CommandRequest request;
  base::TierId cut;
  if (editing) {
    cut = live.stone().edited()->id;
    request = {"tier.edit", application::EditTier{cut, std::move(draft)}};
  } else {
    request = {"tier.add", application::AddTier{live.design_id(), std::move(draft), std::nullopt}};
  }
  // On a failure the session stays open with its mast, and the application's diagnostics are
  // returned as they are.
  if (Result dispatched = model.application.dispatch(std::move(request)); !dispatched) return dispatched;
  if (!editing) {
    // The tier is in the Work now; without its id it cannot be selected,
    // and the next refresh finds the revision moved and ends the session.
    const std::optional<base::TierId> added = model.application.last_authoring_report().tier;
    if (!added) return refuse("live_facet_commit_lost");
    cut = *added;
  }
  // The session is ended before the tier is selected, and true keeps the present view. `live`
  // refers to the ended session from here on, which is why the tier id was kept in `cut`.
  model.end_live(true);
  model.select_tier(cut, application::SelectionSource::live_facet);
  return {};
}

Result LiveCommands::apply_mast(authoring::Mast mast) {
  model.editable_live_facet()->set_mast(model.application, std::move(mast));
  return {};
}

void LiveCommands::apply_index_change(authoring::Mast mast, authoring::Hold index_hold) {
  // The points are dropped before the mast is handed over, so the session evaluates it without
  // them. Under any other hold the locks stay as they are.
  const std::size_t dropped =
      index_hold == authoring::Hold::typing_discards ? detail::discard_solving_points(mast) : 0;
  apply_mast(authoring::moved(std::move(mast)));
  // The record is made after apply_mast because it keeps the mast as the session now holds it.
  if (dropped > 0) model.slot.point_dropped = PointDropped{dropped, "index", model.live_facet()->mast()};
}

std::optional<Result> LiveCommands::mast_verb(std::string_view verb, const std::string& value) {
  LiveFacetSession& live = *model.editable_live_facet();
  // The verbs work on a copy, so a refusal part way through leaves the session's mast unchanged.
  authoring::Mast mast = live.mast();
  const std::optional<authoring::Freedom> freedom = authoring::freedom(mast);
  const authoring::Hold angle_hold = freedom ? freedom->angle : authoring::Hold::free;
  const authoring::Hold index_hold = freedom ? freedom->index : authoring::Hold::free;
  const bool depth_held = freedom.has_value();
  const std::uint32_t gear = mast.gear;

  if (verb == "setName") {
    if (value.empty()) return refuse("invalid_tier_name");
    live.set_name(value);
    return Result{};
  }
  if (verb == "setSide") {
    const std::optional<domain::FacetSide> side = parse_side(value);
    if (!side) return refuse("invalid_live_facet_side", value);
    mast.side = *side;
    model.show_side(*side);
    return apply_mast(authoring::moved(std::move(mast)));
  }
  if (verb == "setAngle" || verb == "stepAngle") {
    if (angle_hold == authoring::Hold::set_by_points) {
      return std::unexpected(std::vector<base::Diagnostic>{detail::angle_locked(authoring::hand_locks(mast))});
    }
    const std::optional<double> typed = quantities::read(quantities::Quantity::angle, value, model.locale);
    if (!typed) return refuse("invalid_live_facet_angle", value);
    // A step is added to the present angle in degrees: a mast at 41.5 degrees stepped by -0.5
    // becomes 41.
    const double degrees = verb == "setAngle" ? *typed : mast.angle / radians_per_degree + *typed;
    // Written as a negated range so that a value that is not a number is refused too, which two
    // plain comparisons would let through.
    if (!(degrees >= 0.0 && degrees <= 90.0) && verb == "stepAngle") {
      // A step past either end: nothing was typed, so the words ask for no
      // typing and name the field, which keeps its angle.
      base::Expected<void> stepped = refuse("invalid_live_facet_angle", value, "words",
                                            "the angle is from 0 to 90 degrees, so the step goes no further");
      return model.refuse_on(std::move(stepped.error().front()), std::string(ids::live_facet_angle), "");
    }
    if (!(degrees >= 0.0 && degrees <= 90.0)) return refuse("invalid_live_facet_angle", value);
    mast.angle = degrees * radians_per_degree;
    live.note(domain::ConstructionEvent::angle_set);
    // The drop is decided from the hold read before the change; only the first hand lock then
    // remains among the hand locks.
    const std::size_t dropped =
        angle_hold == authoring::Hold::typing_discards ? detail::discard_solving_points(mast) : 0;
    apply_mast(authoring::moved(std::move(mast)));
    if (dropped > 0) model.slot.point_dropped = PointDropped{dropped, "angle", live.mast()};
    return Result{};
  }
  if (verb == "setIndex") {
    // A text with the list separator is a list, so it is handed on as setIndexes and goes through
    // run_live's checks again.
    if (value.find(quantities::list_separator(model.locale)) != std::string::npos) {
      return run_live("liveFacet.setIndexes", value);
    }
    const std::optional<std::uint32_t> n = detail::parse_count(value);
    if (!n || *n > gear || gear == 0) return index_refused(value, gear);
    // On the gear 0 and the gear number are the same position, and the mast keeps it as the gear
    // number.
    const std::uint32_t first = *n == 0 ? gear : *n;
    if (mast.indexes.empty()) {
      mast.indexes = {first};
    } else {
      // The pattern is kept: every index moves by what the first moves.
      const std::int64_t step = static_cast<std::int64_t>(first) - mast.indexes.front();
      // The step was fixed before the loop, which overwrites the first index. With gear 96,
      // indexes 90 and 10 and a typed 2, the step is -88: 90 becomes 2, and 10 becomes -78 and
      // then 18, so the spacing of 16 is kept.
      for (std::uint32_t& index : mast.indexes) index = wrapped(index, step, gear);
    }
    mast.turn = 0.0;
    live.note(domain::ConstructionEvent::indexes_set);
    apply_index_change(std::move(mast), index_hold);
    return Result{};
  }
  if (verb == "stepIndex") {
    const std::optional<std::int64_t> step = parse_signed(value);
    if (!step || gear == 0) return index_refused(value, gear);
    // All indexes move by the same step, so their spacing round the gear is kept.
    for (std::uint32_t& index : mast.indexes) index = wrapped(index, *step, gear);
    mast.turn = 0.0;
    live.note(domain::ConstructionEvent::indexes_set);
    apply_index_change(std::move(mast), index_hold);
    return Result{};
  }
  if (verb == "setIndexes") {
    std::vector<std::uint32_t> listed;
    std::set<std::uint32_t> seen;
    for (const std::string_view field : detail::fields(value, quantities::list_separator(model.locale))) {
      const std::optional<std::uint32_t> n = detail::parse_count(field);
      // An empty field is no count, so "3,,5", a trailing separator and an empty value each refuse
      // the whole list.
      if (!n || *n > gear) return refuse("invalid_live_facet_indexes", value);
      const std::uint32_t index = *n == 0 ? gear : *n;
      // Duplicates are found after 0 has become the gear number, so with gear 96 the fields 0 and
      // 96 clash.
      if (!seen.insert(index).second) return refuse("invalid_live_facet_indexes", value);
      listed.push_back(index);
    }
    mast.indexes = std::move(listed);
    // A typed list is kept as it stands, without a fold. With nearest_fold at 0, a later setMirror
    // starts from a fold of 1.
    mast.representation = domain::IndexRepresentation::listed;
    mast.nearest_fold = 0;
    mast.turn = 0.0;
    live.note(domain::ConstructionEvent::indexes_set);
    apply_index_change(std::move(mast), index_hold);
    return Result{};
  }
  if (verb == "setDepth" || verb == "stepDepth") {
    if (depth_held) return refuse("live_facet_depth_locked");
    // Typing back the depth as shown keeps the unrounded depth it shows.
    if (verb == "setDepth") {
      const double shown_depth = live.live() ? live.live()->assessment.depth : mast.depth;
      if (value == quantities::text(quantities::Quantity::depth, shown_depth, model.locale)) return Result{};
    }
    const std::optional<double> typed = quantities::read(quantities::Quantity::depth, value, model.locale);
    if (!typed) return refuse("invalid_live_facet_depth", value);
    const double depth = verb == "setDepth" ? *typed : mast.depth + *typed;
    // Zero is refused as well as negative depths, and the first test also catches a value that is
    // not a number.
    if (!(depth > 0.0) || !std::isfinite(depth)) return refuse("invalid_live_facet_depth", value);
    mast.depth = depth;
    live.note(domain::ConstructionEvent::offset_set);
    return apply_mast(authoring::moved(std::move(mast)));
  }
  if (verb == "jump" || verb == "jumpOut") {
    if (depth_held) return refuse("live_facet_depth_locked");
    const bool outward = verb == "jumpOut";
    const std::optional<double> depth = live.stone().jump(mast, outward);
    if (!depth) return outward ? refuse("live_facet_no_meet_outward") : refuse("live_facet_no_meet_inward");
    mast.depth = *depth;
    // The mast goes through land at the new depth, and it is the landed mast that the session
    // gets, not the bare one.
    apply_mast(live.stone().land(mast).mast);
    model.request_scroll(std::string(ids::live_facet_targets));
    return Result{};
  }
  if (verb == "setFold") {
    // Giving back the shown words, such as "8-fold, mirrored", changes nothing. Without this they
    // would be refused below, since they are not a count.
    if (value == detail::fold_text(mast)) return Result{};
    const std::optional<std::uint32_t> n = detail::parse_count(value);
    if (!n || *n < 1 || *n > gear) return refuse("invalid_live_facet_fold", value, "gear", base::decimal(gear));
    // Read out beforehand because the next line moves the mast within the same call.
    const bool mirror = mast.mirror;
    return apply_mast(authoring::with_symmetry(std::move(mast), *n, mirror));
  }
  if (verb == "setMirror") {
    // Any text other than these two turns the mirror off; none is refused.
    const bool mirror = value == "true" || value == "on";
    const bool orbit = mast.representation == domain::IndexRepresentation::orbit;
    // The nearest fold is preferred when there is one, then the orbit's own fold, and a listed
    // pattern without either counts as 1-fold.
    const std::uint32_t fold = mast.nearest_fold != 0 ? mast.nearest_fold : orbit ? mast.fold : 1;
    return apply_mast(authoring::with_symmetry(std::move(mast), fold, mirror));
  }
  if (verb == "setTwoPointSolve") {
    if (value == "angle") {
      mast.two_point_solve = authoring::TwoPointSolve::angle;
    } else if (value == "index") {
      mast.two_point_solve = authoring::TwoPointSolve::index;
    } else {
      return refuse("invalid_live_facet_two_point_solve", value);
    }
    return apply_mast(std::move(mast));
  }
  // Tells run_live that the verb is not of this family, so that lock_verb is tried next.
  return std::nullopt;
}

}  // namespace orvel::shell
