// What the workstation marks as worked on: the application's selection, the
// tier on the mast, the selection a staged transform would leave and the
// meets it loses, or the tier a replay has reached.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/transform/transform_settings.hpp"
#include "shell/semantics/transform/transform_words.hpp"
#include "shell/semantics/tree/node_ids.hpp"

namespace orvel::shell {
namespace {

// The staged preview's transform report, when a transform session stages
// one; the preview comes with it.
struct Staged {
  const application::AuthoringPreview* preview = nullptr;
  const application::TransformReport* report = nullptr;
};

// appliable() is checked before staged() is dereferenced, so that order has to stay. Both pointers
// come back set or both null, which lets callers test the report alone. They are borrowed from the
// session's staged preview and must not outlive it.
Staged staged_of(const TransformSession* open) {
  if (open == nullptr || !open->appliable()) return {};
  const application::AuthoringPreview& preview = open->staged()->preview;
  if (!preview.report.transform) return {};
  return {&preview, &*preview.report.transform};
}

// A selected facet answers with the tier it belongs to; an object that is neither tier nor facet
// gives null. The pointer leads into the object passed in.
const base::TierId* tier_of(const application::SelectionObject& object) {
  if (const auto* tier = std::get_if<base::TierId>(&object)) return tier;
  if (const auto* facet = std::get_if<domain::FacetSemanticId>(&object)) return &facet->tier_id;
  return nullptr;
}

bool holds_tier(const domain::Design& design, const base::TierId& id) {
  return std::any_of(design.tiers.begin(), design.tiers.end(), [&](const domain::Tier& tier) { return tier.id == id; });
}

}  // namespace

// Carries the current selection through the staged report and resolves it against the preview's
// design, not the current one. An empty list differs from nullopt: it means the transform leaves
// nothing selected, and shown() then marks nothing instead of falling back to the selection.
std::optional<std::vector<std::string>> WorkstationModel::shown_selection() const {
  const Staged staged = staged_of(transform_session());
  if (staged.report == nullptr) return std::nullopt;
  const application::SelectionPassage passage = application::selection_after(*staged.report, application.selection());
  return application::selected_facets(staged.preview->design, passage.model());
}

ShownSelection WorkstationModel::shown() const {
  ShownSelection shown;
  const domain::Design* current = application.current_design();
  const application::SelectionModel& selection = application.selection();
  if (current != nullptr) shown.design = current->id;

  const LiveFacetSession* live = live_facet();
  std::optional<base::TierId> edited;
  if (live != nullptr) {
    if (live->editing()) {
      edited = live->stone().edited()->id;
    } else {
      // Outside editing, the selection stays hidden while it equals the one recorded at the live
      // start; once the entries differ it shows again.
      shown.selection_hidden = selection.entries == selection_at_live_start;
    }
  }
  const bool on_mast = live != nullptr && live->editing();

  for (const domain::Design& design : application.project().designs) {
    for (const domain::Tier& tier : design.tiers) {
      // On the mast only the edited tier can match, whatever is selected. The loops cover every
      // design of the project, so shown.tiers may hold tiers from outside the current design.
      if (on_mast ? edited && tier.id == *edited : !shown.selection_hidden && selection.contains(tier.id)) {
        shown.tiers.push_back(tier.id);
      }
    }
  }
  if (current != nullptr && !shown.selection_hidden) {
    shown.facets = application::selected_facets(*current, selection);
  }

  // A staged transform's selection takes precedence over the mast's tier, which takes precedence
  // over the plain selection.
  if (std::optional<std::vector<std::string>> carried = shown_selection()) {
    shown.marked = std::move(*carried);
  } else if (on_mast) {
    if (const domain::Design* drawn = shown_design(); drawn != nullptr && edited) {
      const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(*drawn);
      for (const domain::FacetInstance& facet : expansion->facets) {
        if (facet.semantic_id.tier_id == *edited) shown.marked.push_back(facet.semantic_id.to_string());
      }
    }
  } else {
    shown.marked = shown.facets;
  }

  if (on_mast) {
    shown.focus = edited ? "tier." + edited->to_string() : std::string();
  }
  // The primary object's tier gets the focus if the current design holds it.
  if (shown.focus.empty() && !on_mast && !shown.selection_hidden && current != nullptr) {
    const base::TierId* primary = tier_of(selection.primary);
    if (primary != nullptr && holds_tier(*current, *primary)) {
      shown.focus = "tier." + primary->to_string();
    } else {
      // Otherwise the first selected tier of the current design is taken, skipping those that
      // belong to other designs.
      for (const base::TierId& tier : shown.tiers) {
        if (!holds_tier(*current, tier)) continue;
        shown.focus = ids::tier_row(tier);
        break;
      }
    }
  }
  if (shown.focus.empty())
    shown.focus = current != nullptr ? ids::design_row(current->id) : std::string(ids::project_tree);

  const TransformSession* open = transform_session();
  // A live session decides the side first, then an open transform, then the replay. An open
  // transform that names no side, such as a rotation of the whole design, still keeps the replay
  // branch from running.
  if (live != nullptr) {
    shown.side = live->mast().side;
  } else if (open != nullptr) {
    const TransformSettings& settings = open->settings();
    if (open->kind() == TransformKind::rotate || open->kind() == TransformKind::round_angles) {
      if (settings.half != authoring::DesignHalf::whole) {
        shown.side = settings.half == authoring::DesignHalf::pavilion ? domain::FacetSide::pavilion
                                                                      : domain::FacetSide::crown;
      }
    } else if (open->kind() == TransformKind::tangent_ratio) {
      if (open->last_setting() == "setPavilionAngle") shown.side = domain::FacetSide::pavilion;
      if (open->last_setting() == "setCrownAngle") shown.side = domain::FacetSide::crown;
    }
  } else if (following.replay_return && current != nullptr) {
    const std::uint64_t cursor = application.replay_snapshot().cursor;
    const plan::CutPlan plan = application.cut_plan(current->id);
    // The cursor counts from one, so cursor 3 reads steps[2]; zero or a cursor past the last step
    // reaches no tier.
    if (cursor >= 1 && cursor <= plan.steps.size()) {
      const base::TierId& reached = plan.steps[cursor - 1].tier_id;
      for (const domain::Tier& tier : current->tiers) {
        if (tier.id != reached) continue;
        // The girdle is seen from any side: the view stays where it is.
        shown.side = tier.side == domain::FacetSide::girdle ? following.followed_side : std::optional(tier.side);
        break;
      }
    }
  }

  // A live session sets the staged report aside, so no lost meets are listed then. A non-null
  // report also implies that open is non-null, which the design_id() call below relies on.
  const Staged staged = live == nullptr ? staged_of(open) : Staged{};
  if (staged.report != nullptr && !staged.report->meets.lost.empty()) {
    const application::StoneFacts facts = application.stone_facts(open->design_id());
    if (facts.solid != nullptr) {
      const std::vector<authoring::MeetsThrough::Lost>& lost = staged.report->meets.lost;
      const std::string of = " of " + detail::count_text(lost.size());
      for (std::size_t i = 0; i < lost.size(); ++i) {
        // Skipping a vertex the solid lacks does not renumber the rest: with three lost meets and
        // the second out of range, the labels count 1 and 3 of 3.
        if (lost[i].vertex >= facts.solid->vertices.size()) continue;
        shown.lost_meets.push_back({facts.solid->vertices[lost[i].vertex].position,
                                    "Meet lost, " + detail::count_text(i + 1) + of});
      }
    }
  }
  return shown;
}

}  // namespace orvel::shell
