// What the desktop reports of the viewport and the live facet header, and
// which design every panel shows: the live preview only while it would
// really cut, else the stone the tier is placed on, a staged transform or
// the current design.

#include <algorithm>
#include <map>

#include "plan/row_codes.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"

namespace orvel::shell {

// Stores the camera and, while a meet is being picked, works out again for each candidate whether
// it lies behind the stone, since that changes with the view. The camera has to be stored before
// the loop because toward_viewer reads it from drawn.
void WorkstationModel::view_observed(geometry::Vec3 eye, geometry::Vec3 target, bool perspective) {
  drawn.view_eye = eye;
  drawn.view_target = target;
  drawn.view_perspective = perspective;
  const LiveFacetSession* live = live_facet();
  if (live == nullptr || !slot.picking) return;
  for (authoring::PickCandidate& candidate : slot.picking->candidates.candidates) {
    candidate.behind = live->stone().behind(candidate.meet, toward_viewer(candidate.position));
  }
}

// Returns an unnormalised direction towards the eye. In perspective it starts at the point itself;
// in a parallel view all points share the direction from target to eye. With the eye at (3, 3, 3),
// the target at the origin and the point (1, 0, 0), that is (2, 3, 3) or (3, 3, 3).
geometry::Vec3 WorkstationModel::toward_viewer(geometry::Vec3 point) const {
  const geometry::Vec3 from = drawn.view_perspective ? point : drawn.view_target;
  return {drawn.view_eye.x - from.x, drawn.view_eye.y - from.y, drawn.view_eye.z - from.z};
}

void WorkstationModel::toolbar_overflow_observed(std::vector<std::string> ids) { drawn.toolbar_overflow = std::move(ids); }

void WorkstationModel::header_overflow_observed(std::vector<std::string> ids) {
  constexpr std::string_view landing = ids::live_facet_gloss_landing;
  const auto holds = [&](const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), landing) != list.end();
  };
  // Has to be worked out before the next line, which overwrites the previous list and moves from
  // ids. A gloss that stays in the overflow on later frames requests no further scroll.
  const bool started = holds(ids) && !holds(drawn.header_overflow);
  drawn.header_overflow = std::move(ids);
  // Overflowing lines are drawn in the panel's body: scroll to the gloss
  // once, when it moves there.
  if (started) request_scroll(std::string(landing));
}

// A true result also guarantees that the session and its live state exist; consequences and
// shown_design dereference both on the strength of it.
bool WorkstationModel::live_preview_staged() const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr || !live->live() || slot.picking) return false;
  const CommitKind kind = commit_outcome().kind;
  return kind == CommitKind::cuts || kind == CommitKind::cuts_away || kind == CommitKind::armed;
}

// Collects the facet ids of the live tier and, separately, those of the other tiers named in the
// report. Both sets are empty when no preview is staged.
WorkstationModel::Consequences WorkstationModel::consequences() const {
  Consequences out;
  if (!live_preview_staged()) return out;
  const LiveState& state = *live_facet()->live();
  out.tier_facets.insert(state.assessment.facet_ids.begin(), state.assessment.facet_ids.end());
  std::set<base::TierId> followers;
  for (const authoring::TierOutcome& outcome : state.report.outcomes) {
    if (outcome.tier != state.tier_id) followers.insert(outcome.tier);
  }
  // The design is expanded only when some other tier is affected; the live tier's own facets are
  // already in the result.
  if (followers.empty()) return out;
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(state.design);
  for (const domain::FacetInstance& facet : expansion->facets) {
    if (followers.contains(facet.semantic_id.tier_id)) out.follower_facets.insert(facet.semantic_id.to_string());
  }
  return out;
}

// The first match wins: with no live session, an appliable staged transform and then the current
// design; with one, the staged preview, then the stone while picking or not editing, then the
// session's design. The pointer is borrowed from the session or the application, and callers here
// test it for null.
const domain::Design* WorkstationModel::shown_design() const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) {
    const TransformSession* staged = transform_session();
    if (staged != nullptr && staged->appliable()) return &staged->staged()->preview.design;
    return application.current_design();
  }
  if (live_preview_staged()) return &live->live()->design;
  if (slot.picking || !live->editing()) return &live->stone().stone();
  return &live->stone().design();
}

std::unordered_map<std::string, terms::FacetLabelParts> WorkstationModel::facet_label_parts() const {
  std::unordered_map<std::string, terms::FacetLabelParts> out;
  const domain::Design* design = shown_design();
  if (design == nullptr) return out;
  // Tiers that share one label are named as the printed plan tells them
  // apart, so one label names one facet; the plan is asked only then.
  std::map<base::TierId, std::string> apart;
  // The plan is looked up by the current design's id, but the codes are made for the design being
  // shown, which may be a preview.
  if (const domain::Design* current = application.current_design(); current != nullptr && plan::labels_shared(*design)) {
    apart = plan::shared_label_codes(application.cut_plan(current->id), *design);
  }
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(*design);
  for (const domain::FacetInstance& facet : expansion->facets) {
    const auto named = apart.find(facet.semantic_id.tier_id);
    // A tier without a code of its own passes an empty view. Otherwise the view points into apart,
    // which therefore has to outlive the loop.
    out.try_emplace(facet.semantic_id.to_string(),
                    terms::facet_label_parts(*design, facet, named == apart.end() ? std::string_view() : named->second));
  }
  return out;
}

std::unordered_map<std::string, std::string> WorkstationModel::facet_labels() const {
  std::unordered_map<std::string, std::string> out;
  // The loop keeps the temporary map alive until it ends, so its labels can be moved out instead
  // of copied.
  for (auto& [id, parts] : facet_label_parts()) out.emplace(id, std::move(parts.label));
  return out;
}

// Lists tier ids by priority without duplicates: the live or edited tier, the selected one, then
// the cutting sequence from its last entry back. With A live, B selected and the sequence A, B, C,
// D, the result is A, B, D, C.
std::vector<std::string> WorkstationModel::bare_label_tiers() const {
  std::vector<std::string> out;
  const domain::Design* design = shown_design();
  if (design == nullptr) return out;
  const auto offer = [&](const base::TierId& id) {
    const std::string text = id.to_string();
    if (std::find(out.begin(), out.end(), text) != out.end()) return;
    // Preforms, and tiers that the shown design does not hold, are dropped here, whichever source
    // offered them.
    const bool held = std::any_of(design->tiers.begin(), design->tiers.end(), [&](const domain::Tier& tier) {
      return tier.id == id && tier.kind != domain::TierKind::preform;
    });
    if (held) out.push_back(text);
  };
  if (const LiveFacetSession* live = live_facet()) {
    if (live->live()) {
      offer(live->live()->tier_id);
    } else if (live->stone().edited()) {
      offer(live->stone().edited()->id);
    }
  }
  if (const domain::Tier* selected = selected_tier()) offer(selected->id);
  const std::vector<domain::CuttingSequenceEntry>& entries = design->cutting_sequence.entries;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) offer(entry->tier_id);
  return out;
}

}  // namespace orvel::shell
