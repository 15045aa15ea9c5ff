// The viewport's words about an open editing session: the banner over the
// image (what Cut would do with the tier on the mast and what holds it, or
// whether a staged transform is what the viewport shows), and while a meet
// is being added one button per ring drawn over the stone, so the rings can
// be read and chosen like any control.

#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/sections/viewport_section.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"

namespace orvel::shell {

namespace {

// The legend of the marks the viewport draws over the stone. The key named
// here is the fixed binding of locking a meet.
constexpr std::string_view banner_legend =
    "Hatched outline: facets not cut yet. Ring: meet (click or M to lock). Dashed ring: behind the stone. "
    "Square: locked point.";

// Only the look and state of the button are set here. It is enabled and lists invoke, but the
// command that invoke runs is attached afterwards by the caller through `bound_as_built`.
Node banner_button(std::string id, std::string name, std::string value, std::string description, bool selected) {
  Node node;
  node.id = std::move(id);
  node.role = Role::button;
  node.name = std::move(name);
  node.value = std::move(value);
  node.description = std::move(description);
  node.states = {State::enabled};
  if (selected) node.states.push_back(State::selected);
  node.actions = {ActionKind::invoke};
  return node;
}

// The words of each candidate's meet, as `point_name` gives them; the
// stone's facets are laid out once for all of them, as a frame offers
// many candidates.
std::vector<std::string> candidate_names(const LiveFacetSession& live, const std::vector<authoring::PickCandidate>& offered,
                                         const domain::Tier* own, NumericLocale locale) {
  const std::vector<authoring::StoneMeet>& meets = live.stone().vertices();
  std::vector<domain::ConstructionPoint> points;
  for (const authoring::PickCandidate& candidate : offered) {
    // Candidates without a defining construction are left out, so `points` can be shorter than
    // `offered` and its indices no longer match.
    if (candidate.meet < meets.size() && meets[candidate.meet].defining) points.emplace_back(*meets[candidate.meet].defining);
  }
  // When a tier of its own is on the mast, its id goes along to the wording; otherwise a null
  // pointer does.
  const std::vector<std::string> words =
      terms::point_texts(live.stone().design(), points, locale, own != nullptr ? &own->id : nullptr);
  std::vector<std::string> names;
  std::size_t next = 0;
  for (const authoring::PickCandidate& candidate : offered) {
    // This must stay the same test as in the loop that filled `points`, because `next` moves only
    // for candidates that were put there. With three candidates of which the second has no
    // defining point, `words` holds two entries and the names become words[0], "a point",
    // words[1].
    const bool named = candidate.meet < meets.size() && meets[candidate.meet].defining;
    names.push_back(named ? words[next++] : std::string("a point"));
  }
  // There is one name per candidate, in the order offered, which lets the caller index the result
  // with the candidate's position.
  return names;
}

}  // namespace

// A landing is tested before the locks and replaces them: once the mast has landed, the sentence
// names that point alone and the lock list isn't read.
std::string ViewportSection::banner_lock_words(const LiveFacetSession& live) const {
  const authoring::Mast& mast = live.mast();
  if (const std::optional<authoring::MastLock> landed = authoring::landing(mast)) {
    const domain::Tier* own = model.own_tier();
    return "Landed on " +
           terms::with_article(terms::point_text(live.stone().design(), landed->point, model.locale,
                                                 own != nullptr ? &own->id : nullptr)) +
           ".";
  }
  if (mast.locks.empty()) return "No point is locked.";
  if (mast.locks.size() == 1) return "Locked point: " + terms::with_article(model.lock_text(mast.locks.front().point)) + ".";
  // Two or more locks are numbered from 1 and parted by semicolons, so two of them end the
  // sentence as ": 1. first; 2. second."
  std::string words = terms::locked_points(mast.locks.size()) + ":";
  for (std::size_t i = 0; i < mast.locks.size(); ++i) {
    words += i == 0 ? " " : "; ";
    words += base::decimal(i + 1) + ". " + terms::with_article(model.lock_text(mast.locks[i].point));
  }
  return words + ".";
}

// Appends to the nodes already built and leaves those untouched. A transform session is looked at
// first, then a live facet; with neither open nothing is added.
void ViewportSection::viewport_session_nodes(std::vector<Node>& nodes) const {
  if (const TransformSession* transform = model.transform_session()) {
    const std::string label(terms::command_label(transform_starter(transform->kind())));
    // Read once, so that the banner's value and its description can't disagree about whether there
    // is something to apply.
    const bool appliable = transform->appliable();
    Node banner = detail::status_node(
        std::string(ids::viewport_banner), "Transform",
        appliable ? label + ": shown as it would be; not applied yet" : label + ": the design as it is; nothing set yet");
    banner.description = appliable
                             ? "The viewport shows the design as Apply would leave it; Cancel leaves the design as it was."
                             : "Nothing to apply yet; the viewport shows the design as it is.";
    nodes.push_back(std::move(banner));
    // Leaving here keeps the mast banner and the meet buttons out while a transform is staged.
    return;
  }
  const LiveFacetSession* live = model.live_facet();
  if (live == nullptr) return;

  // The same outcome feeds the status line and the switch below, which keeps the banner's value
  // and its description about one state.
  const CommitOutcome said = model.commit_outcome();
  // The panel's status line alone: building the whole panel for it would
  // word every meet and consequence a second time each frame.
  const std::string status = LivePanel{model}.live_status_node(*live, said).value;
  const std::string& name = live->name();
  const authoring::Mast& mast = live->mast();
  const CommitKind kind = said.kind;

  std::string outcome;
  // Picking outranks the commit kind: while a meet is being added, the banner says so whatever Cut
  // would do.
  if (model.slot.picking) {
    outcome = "adding a meet for " + name;
  } else {
    switch (kind) {
      case CommitKind::cuts_nothing: outcome = name + " cuts nothing"; break;
      case CommitKind::cuts: outcome = name + " cuts"; break;
      case CommitKind::cuts_away: outcome = name + " cuts away a tier"; break;
      case CommitKind::armed: outcome = name + " is cut at the next " + model.key_for("liveFacet.commit", ""); break;
      // `CommitKind::unchanged` lands here as well, but these words don't reach the banner then,
      // as its value is replaced by "no changes yet" below. A new kind would read "cannot be cut"
      // unless it gets its own case.
      default: outcome = name + " cannot be cut"; break;
    }
  }
  std::string point;
  // A landing is worded ahead of locks, the same precedence as in `banner_lock_words`. The count
  // below comes from `hand_locks`, whereas that method lists `mast.locks`.
  if (authoring::landing(mast)) {
    point = "landed on a meet";
  } else if (const std::uint64_t hand = authoring::hand_locks(mast); hand > 0) {
    point = terms::locked_points(hand);
  } else {
    point = "no point locked";
  }
  std::string follower;
  // If the live state can't be had, the sentence about followers is simply left out and the rest
  // of the banner still stands.
  if (const base::Expected<LiveState>& state = live->live(); state) {
    for (const authoring::TierOutcome& tier : state->report.outcomes) {
      // The tier being edited has its own entry among the outcomes' possible ids and is no
      // follower of itself. One other tier is enough for the sentence, hence the break.
      if (tier.tier == state->tier_id) continue;
      follower = " Amber outline: a tier that follows " + name + ".";
      break;
    }
  }

  Node banner = detail::status_node(std::string(ids::viewport_banner), "On the mast",
                                    kind == CommitKind::unchanged && !model.slot.picking ? name + ": no changes yet"
                                                                              : outcome + "; " + point);
  // `follower` brings its own leading space, so an empty one leaves no trailing blank after the
  // legend.
  banner.description = status + " " + banner_lock_words(*live) + " " + std::string(banner_legend) + follower;
  nodes.push_back(std::move(banner));

  if (model.slot.picking) {
    const std::vector<authoring::PickCandidate>& offered = model.slot.picking->candidates.candidates;
    const std::string lock_key = model.key_for("liveFacet.lockMeet", "");
    const std::vector<std::string> names = candidate_names(*live, offered, model.own_tier(), model.locale);
    for (std::size_t k = 0; k < offered.size(); ++k) {
      const std::string n = base::decimal(k + 1);
      // The id and the name count positions from 1, but the bound argument is the candidate's meet
      // index: the first of three candidates with meet 12 is "Meet 1 of 3" and sends "12". The
      // cursor's button is selected only while the pick isn't on an edge.
      nodes.push_back(detail::bound_as_built(
          banner_button(ids::live_facet_candidate(k + 1), "Meet " + n + " of " + base::decimal(offered.size()),
                        names[k],
                        std::string(offered[k].behind ? "Behind the stone. " : "") + "Click or press " + lock_key +
                            " when highlighted to lock it.",
                        k == model.slot.picking->cursor && !model.slot.picking->on_edge),
          ActionKind::invoke, "liveFacet.lockMeet", base::decimal(offered[k].meet), false));
    }
  }
  // This stands outside the picking test and depends only on what is highlighted. An edge has no
  // place among the numbered meets, so it gets one button of its own, which is built as selected.
  if (const std::optional<PointRef> lit = model.highlighted(); lit && std::holds_alternative<EdgeRef>(*lit)) {
    nodes.push_back(detail::bound_as_built(banner_button(std::string(ids::live_facet_candidate_edge), "Edge point",
                                                model.point_name(*lit),
                                                "Press " + model.key_for("liveFacet.lockMeet", "") + " or " +
                                                    model.key_for("liveFacet.lockEdge", "") +
                                                    " to lock it; Edge point ratio moves it along the edge.",
                                                true),
                                  ActionKind::invoke, "liveFacet.lockEdge", "", false));
  }
}

}  // namespace orvel::shell
