// Adding a meet by picking: the meets a lock could hold, what is
// highlighted, leaving picking, and placing a lock with its focus, scroll
// and notice.

#include <algorithm>
#include <limits>

#include "shell/semantics/live/picking_steps.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/point_words.hpp"

namespace orvel::shell {

// Rebuilds the candidates for the present mast and view. `key` is the meet the cursor should stay
// on through a rebuild; the largest value asks for none.
void WorkstationModel::start_picking(std::uint64_t key) {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return;
  // The command that starts picking opens the state first; opening it here
  // too keeps a caller that forgot from reading nothing.
  if (!slot.picking) slot.picking = Picking{{}, 0, false, std::string(focus_graph.focused())};
  const authoring::LiveStone& stone = live->stone();
  // Points from the target towards the eye, not the way the viewer looks.
  const geometry::Vec3 view{drawn.view_eye.x - drawn.view_target.x, drawn.view_eye.y - drawn.view_target.y, drawn.view_eye.z - drawn.view_target.z};
  authoring::PickCandidates found = stone.pick_candidates(live->mast(), view);
  for (authoring::PickCandidate& candidate : found.candidates) {
    // Each candidate is marked here for its own position, before the list is moved into the
    // picking state.
    candidate.behind = stone.behind(candidate.meet, toward_viewer(candidate.position));
  }
  slot.picking->candidates = std::move(found);
  // An old position means nothing in a new list, so the cursor starts over and stays at 0 if the
  // kept meet is no longer offered.
  slot.picking->cursor = 0;
  slot.picking->on_edge = false;
  if (key == std::numeric_limits<std::uint64_t>::max()) return;
  const std::vector<authoring::PickCandidate>& offered = slot.picking->candidates.candidates;
  const auto kept = std::find_if(offered.begin(), offered.end(), [&](const authoring::PickCandidate& candidate) {
    // The key may name a copy: if meet 4 is offered with copy 9, key 9 finds that candidate.
    return candidate.meet == key || std::find(candidate.copies.begin(), candidate.copies.end(), key) != candidate.copies.end();
  });
  if (kept != offered.end()) slot.picking->cursor = static_cast<std::uint64_t>(kept - offered.begin());
}

void PickingSteps::return_from_picking() {
  if (!model.slot.picking) return;
  // Taken out before the reset below destroys the state that holds it.
  const std::string back = std::move(model.slot.picking->return_focus);
  model.slot.picking.reset();
  if (LiveFacetSession* live = model.editable_live_facet()) live->clear_edge();
  // The pick control is tried first; the focus recorded when picking began is used only if that
  // control cannot take it.
  if (!model.focus_graph.activate(FocusDomain::panels, ids::live_facet_pick) && !back.empty()) {
    model.focus_graph.activate(FocusDomain::panels, back);
  }
}

// Ends picking because another command interrupts it: unlike return_from_picking it leaves the
// focus alone and tells the user what stopped the picking.
void PickingSteps::end_picking(std::string_view command) {
  if (!model.slot.picking) return;
  model.slot.picking.reset();
  if (LiveFacetSession* live = model.editable_live_facet()) live->clear_edge();
  const std::string words = model.acting_words(command);
  model.notices.picking_notice = PickingNotice{"notice.picking_stopped",
                                 words.empty() ? std::string("Stopped adding a meet.") : "Stopped adding a meet: " + words + "."};
}

// The one place that decides which point is shown and locked. While picking, the edge counts only
// with on_edge set, else the candidate at the cursor, and the session's target is not consulted.
// Outside picking a picked edge comes before the target.
std::optional<WorkstationModel::PointRef> WorkstationModel::highlighted() const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return std::nullopt;
  const std::optional<LiveEdge>& edge = live->edge();
  if (slot.picking) {
    if (slot.picking->on_edge && edge) return EdgeRef{edge->first, edge->second, live->edge_ratio()};
    if (slot.picking->cursor < slot.picking->candidates.candidates.size()) {
      return MeetRef{slot.picking->candidates.candidates[slot.picking->cursor].meet};
    }
    return std::nullopt;
  }
  if (edge) return EdgeRef{edge->first, edge->second, live->edge_ratio()};
  if (const std::optional<authoring::MeetTarget> target = live->target()) return MeetRef{target->meet};
  return std::nullopt;
}

// Without an editable live facet this does nothing and still succeeds.
base::Expected<void> WorkstationModel::lock_point(authoring::LockPlacement placement) {
  LiveFacetSession* live = editable_live_facet();
  if (live == nullptr) return {};
  live->set_mast(application, std::move(placement.mast));
  live->clear_edge();
  // Counted after the new mast is set, so the number includes the new lock: with two locks set by
  // hand before, the third gives row 3.
  const std::uint64_t point = authoring::hand_locks(live->mast());
  if (!slot.picking) {
    // The graph must be rebuilt first, as the new lock's unlock control is not in the old one.
    // During picking the focus stays where it is.
    rebuild_focus_graph();
    focus_graph.activate(FocusDomain::panels, ids::live_facet_unlock(point));
  }
  request_scroll(ids::live_facet_lock_row(point));
  // Remembers the landing the lock took the place of, together with the mast as it stands after
  // the change.
  if (placement.replaced) slot.landing_replaced = LandingReplaced{*placement.replaced, live->mast()};
  return {};
}

// Falls back to general words whenever the point cannot be described, so a caller gets a usable
// name even for a stale reference.
std::string WorkstationModel::point_name(const PointRef& reference) const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return std::holds_alternative<EdgeRef>(reference) ? "a point on an edge" : "a point";
  const authoring::LiveStone& stone = live->stone();
  const domain::Tier* own = own_tier();
  const base::TierId* own_id = own != nullptr ? &own->id : nullptr;
  if (const EdgeRef* edge = std::get_if<EdgeRef>(&reference)) {
    const base::Expected<domain::ConstructionPoint> point = stone.between(edge->a, edge->b, edge->ratio);
    if (!point) return "a point on an edge";
    return terms::point_text(stone.design(), *point, locale, own_id);
  }
  const std::uint64_t meet = std::get<MeetRef>(reference).meet;
  const std::vector<authoring::StoneMeet>& meets = stone.vertices();
  // The range is tested before the meet is read, since the number may come from an earlier state
  // of the stone.
  if (meet >= meets.size() || !meets[meet].defining) return "a point";
  return terms::point_text(stone.design(), domain::ConstructionPoint(*meets[meet].defining), locale, own_id);
}

}  // namespace orvel::shell
