// The head of the live facet panel: the status line that says what Cut
// would do now, the refusal of the last act, the button for header lines
// that did not fit, the notices, the landing, Cut and Cancel, and the gloss
// of the mast.

#include <string>
#include <vector>

#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

// Turns the outcome into a stable code that stands beside the worded status, so a reader of the
// tree need not match on the words.
base::Code status_code(const WorkstationModel::CommitOutcome& outcome) {
  using Kind = WorkstationModel::CommitKind;
  switch (outcome.kind) {
    case Kind::refused:
      return "status.refused";
    case Kind::unchanged:
      return "status.unchanged";
    case Kind::cuts_nothing:
      // The order decides here: lying on existing facets is reported even when touches is also
      // set, then touching, and only then the plain case of cutting nothing.
      if (outcome.code && *outcome.code == base::Code("live_facet_lies_on_facets")) return "status.lies_on_facets";
      return outcome.touches ? base::Code("status.touches") : base::Code("status.cuts_nothing");
    case Kind::cuts:
      return "status.cuts";
    case Kind::cuts_away:
      return "status.cuts_away";
    case Kind::armed:
      return "status.armed";
  }
  // Reached only by a kind outside the cases above; it is then reported as refused rather than as
  // a cut.
  return "status.refused";
}

// The word is set into "on the ... side", so girdle and table tiers read "on the tier's side".
std::string side_word(domain::FacetSide side) {
  if (side == domain::FacetSide::crown) return "crown";
  if (side == domain::FacetSide::pavilion) return "pavilion";
  return "tier's";
}

}  // namespace

// Starts from the words of the commit outcome; while a meet is being picked, the value,
// description and code are replaced, since the keys then step through meets instead of cutting.
Node LivePanel::live_status_node(const LiveFacetSession& live, const CommitOutcome& outcome) const {
  Node status = detail::status_node(std::string(ids::live_facet_status), "Status", outcome.words);
  status.code = status_code(outcome);
  // The general code stays "status.refused" and the particular reason goes into codes. The picking
  // branch replaces only code, so this entry survives it.
  if (outcome.kind == CommitKind::refused && outcome.code) status.codes.push_back(*outcome.code);
  if (model.slot.picking) {
    const std::vector<authoring::PickCandidate>& offered = model.slot.picking->candidates.candidates;
    const std::uint64_t hidden = model.slot.picking->candidates.unoffered;
    // Keys are looked up through key_for by command and not written out, so the sentence follows
    // the key bindings.
    status.value = "Adding a meet: " + model.key_for("liveFacet.nextMeet", "") + " next, " + model.key_for("liveFacet.nextEdge", "") +
                   " edge, " + model.key_for("liveFacet.lockMeet", "") + " lock, " + model.key_for("liveFacet.pick", "") + " or " +
                   model.key_for("liveFacet.escape", "") + " stop.";
    status.description = "The " + base::decimal(offered.size()) + " meets offered, in this order: " +
                         terms::offers_counted(offered) + " (each nearest first). ";
    // Says why the list may be shorter than the stone's meets: 1 unoffered gives "1 meet is not
    // offered", 3 gives "3 meets are not offered", and 0 says that every meet is offered.
    status.description += hidden != 0 ? base::decimal(hidden) + (hidden == 1 ? " meet is" : " meets are") +
                                            " not offered: locked already, or they would not hold the facet on the " +
                                            side_word(live.mast().side) + " side."
                                      : std::string("Every meet on the stone is offered.");
    status.code = base::Code("status.picking");
  }
  return status;
}

// The order of pushes is not the final reading order. panel_rank moves the landing and its gloss,
// pushed last, to rank -1 above the status, while status, refusal and notices share rank 0 and
// keep the order they get here.
void LivePanel::live_head_nodes(const LiveFacetSession& live, const CommitOutcome& outcome,
                                       std::vector<Node>& out) const {
  const authoring::Mast& mast = live.mast();
  const std::string& name = live.name();
  const domain::Design& design = live.stone().design();
  const domain::Tier* own = model.own_tier();
  const base::TierId* own_id = own != nullptr ? &own->id : nullptr;

  // Status.
  out.push_back(live_status_node(live, outcome));

  // Refusal.
  if (model.refusal) out.push_back(model.refusal_node(std::string(ids::live_facet_refusal)));

  // Header lines that did not fit.
  if (const std::size_t n = model.drawn.header_overflow.size(); n > 0) {
    // panel_rank does not name this id, so the button falls into rank 5 with the fields; being
    // pushed before them, it leads that group.
    Node more = detail::button_node(std::string(ids::live_facet_more),
                                    base::decimal(n) + (n == 1 ? " more line below" : " more lines below"),
                                    "Brings the lines the header had no room for into view.", true, "");
    more.code = base::Code("notice.more_below");
    // Bound here with its full command name because it belongs to the view; bound_live would put
    // "liveFacet." in front.
    out.push_back(detail::bound_as_built(std::move(more), ActionKind::invoke, "view.headerOverflow", "", false));
  }

  // Picking notice.
  if (model.notices.picking_notice) {
    // Has an id of its own, apart from live_facet_notice, so it can stand together with the one
    // notice chosen below.
    Node notice =
        detail::status_node(std::string(ids::live_facet_picking_notice), "", model.notices.picking_notice->text);
    notice.code = model.notices.picking_notice->code;
    out.push_back(std::move(notice));
  }

  // One notice, the first that applies.
  if (model.slot.picking) {
    // Picking comes first in the chain, so while it lasts it hides a pending Escape, a dropped
    // point and a replaced landing.
    const std::vector<authoring::PickCandidate>& offered = model.slot.picking->candidates.candidates;
    const std::optional<PointRef> shown = model.highlighted();
    std::string tail;
    // An edge is not an entry in the list of offered meets, so it gets no "n of m" and the
    // sentence simply ends.
    if (shown && std::holds_alternative<EdgeRef>(*shown)) {
      tail = ".";
    } else {
      // The cursor is checked against the size before it is used as an index, so an empty or
      // shortened list reads as not behind. The shown position counts from one: cursor 0 of 12
      // offers gives " (1 of 12).".
      const bool behind = model.slot.picking->cursor < offered.size() && offered[model.slot.picking->cursor].behind;
      tail = std::string(behind ? ", behind the stone" : "") + " (" + base::decimal(model.slot.picking->cursor + 1) + " of " +
             base::decimal(offered.size()) + ").";
    }
    Node notice =
        detail::status_node(std::string(ids::live_facet_notice), "",
                            "Highlighted: " + (shown ? model.offered_name(*shown) : "") + tail);
    notice.code = base::Code("notice.picking");
    out.push_back(std::move(notice));
  } else if (model.slot.pending_confirm == 1) {
    // Only a new tier needs the count, to say what a second Escape throws away: with no locks just
    // the tier, with 1 "and its locked point", with 2 or more the counted points. An edit goes
    // back to the tier as it was.
    const std::uint64_t hand = authoring::hand_locks(mast);
    std::string value = "Press " + model.key_for("liveFacet.escape", "") + " again to ";
    if (live.editing()) {
      value += "leave " + name + " as it was.";
    } else {
      value += "discard " + name +
               (hand == 1   ? std::string(" and its locked point")
                : hand >= 2 ? " and its " + terms::locked_points(hand)
                            : std::string()) +
               ".";
    }
    // A warning by its flag, yet panel_rank tests the notice ids before the flag, so it stays at
    // rank 0 beside the status.
    Node notice = detail::status_node(std::string(ids::live_facet_notice), "", std::move(value));
    notice.warning = true;
    notice.code = base::Code("notice.escape");
    out.push_back(std::move(notice));
  } else if (model.slot.point_dropped && model.slot.point_dropped->mast == mast) {
    // The notice is tied to the mast recorded with it: as soon as anything that counts in
    // comparing masts changes, the two differ and the notice is no longer built. A count of 1
    // speaks of point 2, otherwise of points 2 and 3.
    const bool one = model.slot.point_dropped->count == 1;
    Node notice = detail::status_node(
        std::string(ids::live_facet_notice), "",
        std::string(one ? "Point 2 discarded: the typed " : "Points 2 and 3 discarded: the typed ") +
            model.slot.point_dropped->typed + (one ? " replaces it" : " replaces them") +
            ", as in GemCad; the facet keeps point 1.");
    notice.code = base::Code("notice.point_dropped");
    out.push_back(std::move(notice));
  } else if (model.slot.landing_replaced && model.slot.landing_replaced->mast == mast) {
    // Lives under the same rule as the dropped point notice: it shows only while the mast still
    // equals the one recorded when the landing was replaced.
    Node notice = detail::status_node(
        std::string(ids::live_facet_notice), "",
        "The point you locked replaced the landing (" +
            terms::point_text(design, model.slot.landing_replaced->landing, model.locale, own_id) + ").");
    notice.code = base::Code("notice.landing_replaced");
    out.push_back(std::move(notice));
  }

  // The landing.
  if (const std::optional<authoring::MastLock> landing = authoring::landing(mast)) {
    Node node = detail::status_node(std::string(ids::live_facet_landing), "Landed on",
                                    terms::with_article(terms::point_text(design, landing->point, model.locale, own_id)));
    node.description =
        "The landing is the meet the last Jump stopped on: the tier rests on it, and keeps it as its point when cut, "
        "unless you lock another.";
    // When the tier would cut nothing, the sentence about using the landing at the cut is left out
    // and only the ways to lose it remain.
    node.description += outcome.kind == CommitKind::cuts_nothing
                            ? " A point you lock replaces it; typing a distance lets it go."
                            : " It is used as the tier's point when cut. A point you lock replaces it; typing a "
                              "distance lets it go.";
    // The row cannot be typed into but must still take focus, so the states and actions the node
    // came with are replaced by these.
    node.states = {State::read_only, State::focusable};
    node.actions = {ActionKind::focus};
    // Neither of the two buttons is given a command here; live_facet_node runs bind_live_actions
    // over the finished tree.
    node.children.push_back(detail::button_node(std::string(ids::live_facet_landing_unlock), "Let go",
                                                "Lets the landing go; the facet stays where it is.", true, ""));
    node.children.push_back(
        detail::button_node(std::string(ids::live_facet_landing_keep), "Keep as a locked point",
                            "Locks it now (Gem Cut Studio's +meet), so the next point you lock is added instead of "
                            "replacing it.",
                            true, ""));
    out.push_back(std::move(node));
    if (model.workstation_layout.explain_terms) {
      out.push_back(detail::status_node(std::string(ids::live_facet_gloss_landing), "",
                                        "The landing is the meet a Jump stopped on: the tier rests there, not locked, "
                                        "until you keep it, lock another point, or let it go."));
    }
  } else if (mast.locks.empty() && live.live() && live.live()->assessment.cuts && live.stone().land(mast).on_blank) {
    // Reached only without a landing, and then only with no locked point and an evaluation that
    // cuts. live.live() is tested before it is read, and land is asked last, once the other
    // conditions hold.
    out.push_back(detail::status_node(
        std::string(ids::live_facet_blank_landing), "Landed on",
        "the virtual blank: the tier keeps this distance, not the point, because the blank is temporary."));
  }
}

namespace detail {

// Takes the same split as the Escape notice: an edit returns to the tier as it was, a new tier is
// dropped.
std::string live_cancel_description(const LiveFacetSession& live) {
  return live.editing() ? "Discards the edit and leaves " + live.name() + " as it was."
                        : std::string("Discards the tier; the design is unchanged.");
}

}  // namespace detail

// Both buttons are always built, so their places do not shift when cutting becomes possible or
// impossible; panel_rank puts them at 1, right after the status and notices.
void LivePanel::live_cut_nodes(const LiveFacetSession& live, const CommitOutcome& outcome,
                                      std::vector<Node>& out) const {
  const bool editing = live.editing();
  // Cut and Cancel.
  const CommandAvailability cut = model.command_availability("liveFacet.commit", "");
  // Whether the button is enabled, and the reason if it is not, come from the same
  // command_availability answer, so the two cannot disagree.
  Node commit = detail::button_node(std::string(ids::live_facet_commit),
                                    with_key(editing ? "Cut changes" : "Cut tier", "liveFacet.commit", ""),
                                    model.commit_description(), cut.available, cut.reason);
  commit = detail::bound(std::move(commit), ActionKind::invoke, "liveFacet.commit", "", false);
  // The outcome's own code is preferred because it names why this tier cannot be cut; the code of
  // the availability check stands in when the outcome has none.
  if (!cut.available) commit.code = outcome.code ? outcome.code : cut.code;
  out.push_back(std::move(commit));

  // Cancel is enabled whatever the outcome, so a tier that cannot be cut can still be left.
  Node cancel = detail::button_node(
      std::string(ids::live_facet_cancel), with_key(editing ? "Cancel edit" : "Cancel tier", "liveFacet.cancel", ""),
      detail::live_cancel_description(live), true, "");
  out.push_back(detail::bound(std::move(cancel), ActionKind::invoke, "liveFacet.cancel", "", false));

  // The gloss of the mast.
  if (model.workstation_layout.explain_terms) {
    // Pushed before the fields, but ranked 6 by panel_rank, so it ends up last in the panel.
    out.push_back(detail::status_node(std::string(ids::live_facet_gloss_mast), "",
                                      "The mast holds a tier before it is cut: the facet as set up on the machine's "
                                      "mast, at its angle, index, and depth (center-to-facet distance)."));
  }
}

}  // namespace orvel::shell
