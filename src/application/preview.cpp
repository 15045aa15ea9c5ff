// Previews of authoring steps: the edit a command would make, staged on a
// copy in preview mode, with the stone it leaves and what only a preview
// reports. A preview draws identifiers from a counting generator of its
// own, so two previews of one request agree, and never touches the Work.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/detail/design_parts.hpp"
#include "application/detail/stones.hpp"
#include "authoring/kernel/kernel.hpp"
#include "domain/expansion.hpp"
#include "geometry/reconstruction.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

// "preview" and a zero byte, from the high end: the high word of every
// preview draw is the counter XOR these bytes.
constexpr std::uint64_t preview_bytes = 0x7072657669657700ULL;

// The lone diagnostic must be this one: a no-change report together with anything else counts as a
// failure.
bool only_no_change(const base::Diagnostics& diagnostics) {
  return diagnostics.size() == 1 && diagnostics.front().code == "authoring_no_change";
}

using detail::tier_in;

bool meet_touches(const domain::MeetPoint& meet, const std::set<base::TierId>& tiers) {
  for (const domain::FacetReference& reference : meet.facets) {
    if (tiers.count(reference.tier_id) != 0) return true;
  }
  return false;
}

// Facets present after and not before whose tier is a temporary preform.
std::vector<base::TierId> preform_uncovered(const domain::Design& design, const StoneFacts& before,
                                            const StoneFacts& after) {
  // present_facets holds facet id texts, so the expansion is needed to lead a text back to its
  // tier; a text it does not know is skipped.
  std::map<std::string, base::TierId> tier_of;
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
  for (const domain::FacetInstance& facet : expansion->facets) {
    tier_of.emplace(facet.semantic_id.to_string(), facet.semantic_id.tier_id);
  }
  std::vector<base::TierId> tiers;
  for (const std::string& facet : after.present_facets) {
    if (before.present_facets.count(facet) != 0) continue;
    const auto found = tier_of.find(facet);
    if (found == tier_of.end()) continue;
    const domain::Tier* tier = tier_in(design, found->second);
    if (tier == nullptr || tier->kind != domain::TierKind::preform) continue;
    // Several facets of one preform tier count once; a linear search keeps the tiers in the order
    // they are met.
    if (std::find(tiers.begin(), tiers.end(), tier->id) == tiers.end()) tiers.push_back(tier->id);
  }
  return tiers;
}

}  // namespace

// Each call starts a count of its own at 1. The counter sits behind a shared pointer, so copies of
// the draw function continue one sequence rather than repeating identifiers. The first draw is
// 0x7072657669657701 and 1.
base::IdGenerator detail::preview_ids() {
  auto counter = std::make_shared<std::uint64_t>(0);
  return base::IdGenerator([counter]() -> base::EntropyWords {
    ++*counter;
    return {*counter ^ preview_bytes, *counter};
  });
}

// Finds construction points of unmoved tiers that were within tolerance of the stone before the
// step and lie outside it after. Fixed points, and meet or between points built on a moved tier,
// are left out.
std::vector<AuthoringReport::PointCutOff> detail::points_cut_off(const domain::Design& before,
                                                                 const domain::Design& after,
                                                                 const AuthoringReport& report,
                                                                 const base::TierId& tier) {
  const authoring::FacetPlanes planes_before(before);
  const authoring::FacetPlanes planes_after(after);
  const double tolerance = 1e-7 * planes_after.scale();
  // The tiers the step moved: points built on them move with them and are
  // not what the step cut off.
  std::set<base::TierId> moved{tier};
  for (const authoring::TierOutcome& outcome : report.outcomes) moved.insert(outcome.tier);

  std::vector<AuthoringReport::PointCutOff> cut_off;
  for (const domain::Tier& candidate : after.tiers) {
    if (moved.count(candidate.id) != 0 || !candidate.generator.construction) continue;
    const auto& points = candidate.generator.construction->points;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const domain::ConstructionPoint& point = points[k];
      if (std::holds_alternative<domain::FixedPoint>(point)) continue;
      if (const auto* meet = std::get_if<domain::MeetPoint>(&point);
          meet != nullptr && meet_touches(*meet, moved)) {
        continue;
      }
      if (const auto* between = std::get_if<domain::BetweenPoint>(&point);
          between != nullptr &&
          (meet_touches(between->from, moved) || meet_touches(between->to, moved))) {
        continue;
      }
      const base::Expected<geometry::Vec3> was = authoring::evaluate_point(planes_before, point);
      const base::Expected<geometry::Vec3> is = authoring::evaluate_point(planes_after, point);
      // A point that cannot be worked out in either design has nothing to compare, so it is passed
      // over.
      if (!was || !is) continue;
      const double d0 = planes_before.outside_distance(*was, candidate.id);
      const double d1 = planes_after.outside_distance(*is, candidate.id);
      // Only a crossing of the tolerance is reported. At a scale of 2 the tolerance is 2e-7:
      // distances 0 then 1e-6 report the point by its index k, while 1e-6 then 2e-6 do not,
      // because it was already outside.
      if (d0 <= tolerance && d1 > tolerance) cut_off.push_back({candidate.id, k});
    }
  }
  return cut_off;
}

// Turns each kind of request into a PreviewPlan: how to find the design, how to build the edit
// and, where they apply, the tier it is about or the fork's name. The edit itself is built only in
// preview_staged, which draws from the same generator.
base::Expected<AuthoringPreview> Impl::preview(PreviewRequest request) const {
  base::IdGenerator ids = detail::preview_ids();
  PreviewPlan plan = std::visit(
      [&](auto& alternative) -> PreviewPlan {
        using Request = std::decay_t<decltype(alternative)>;
        PreviewPlan made;
        if constexpr (std::is_same_v<Request, AddTier>) {
          if (alternative.draft.construction) alternative.draft.construction->branch = 0;
          made.locate = design_named(alternative.design);
          made.edit = [add = std::move(alternative)](const domain::Design&, const domain::Design&,
                                                     base::IdGenerator& preview_ids) {
            return add_tier_edit(add, preview_ids);
          };
        } else if constexpr (std::is_same_v<Request, EditTier>) {
          made.locate = design_holding(alternative.tier);
          // `about` names the tier being re-cut; preview_staged reads it to report that tier and
          // to let a re-cut without change pass.
          made.about = alternative.tier;
          made.edit = [recut = std::move(alternative)](const domain::Design&, const domain::Design&,
                                                       base::IdGenerator&) {
            return edit_tier_edit(recut);
          };
        } else if constexpr (!std::is_same_v<Request, ForkDesign>) {
          // A whole-design change.
          made.locate = design_named(alternative.design);
          made.edit = [change = CopyChange(std::move(alternative))](
                          const domain::Design&, const domain::Design&,
                          base::IdGenerator&) { return change_edit(change, "design.transform"); };
        } else {
          made.locate = design_named(alternative.source);
          made.fork_name = alternative.name;
          made.edit = [change = std::move(alternative.change)](
                          const domain::Design& source, const domain::Design& copy,
                          base::IdGenerator&) -> base::Expected<EditFunction> {
            // The change is worked out here rather than up front because change_on_copy needs the
            // copy, which exists only once preview_staged has made it. A fork without a change
            // gets an edit that does nothing.
            if (change) {
              return change_edit(detail::change_on_copy(*change, source, copy), "design.fork");
            }
            return EditFunction(
                [](domain::Design&, AuthoringReport&,
                   std::vector<base::TierId>&) -> base::Expected<void> { return {}; });
          };
        }
        return made;
      },
      request);
  return preview_staged(plan, ids);
}

// Copies the design under the lock, stages the edit on the copy outside it, then compares the
// stone before with the stone after. A result that does not close into a solid is an error, not a
// preview.
base::Expected<AuthoringPreview> Impl::preview_staged(const PreviewPlan& plan,
                                                      base::IdGenerator& ids) const {
  domain::Design source;
  domain::Design working;
  std::uint64_t stamp = 0;
  // Staging has reconstructed the stone after the change (and, for a
  // whole-design change, the one before): the preview shows those.
  const detail::StoneScope stones;
  {
    // The revision stamp is read under the same lock as the copy, so a cached stone looked up with
    // it below belongs to the design as copied. The fork's copy is also made here because it reads
    // the project.
    std::lock_guard lock(document_mutex);
    stamp = revision_counter;
    base::Expected<base::DesignId> located = plan.locate(project);
    if (!located) return std::unexpected(std::move(located.error()));
    const domain::Design* found = design_of(*located);
    if (found == nullptr) {
      return base::failure<AuthoringPreview>(
          detail::error("design_not_found", located->to_string()));
    }
    source = *found;
    if (plan.fork_name) {
      base::Expected<domain::Design> copy =
          detail::forked_copy(project, source, *plan.fork_name, ids);
      if (!copy) return std::unexpected(std::move(copy.error()));
      working = std::move(*copy);
    }
  }
  // The Work's cached stone of the design as copied spares rebuilding the
  // stone before the change.
  std::optional<StoneFacts> cached;
  // A fork skips the cache: the design it changes is a new copy, and its stone before is built
  // from that copy further down.
  if (!plan.fork_name) {
    working = source;
    cached = cached_facts(source.id, stamp);
    if (cached) detail::remember_solid(source, cached->solid);
  }

  base::Expected<EditFunction> change = plan.edit(source, working, ids);
  if (!change) return std::unexpected(std::move(change.error()));

  AuthoringPreview preview;
  // A no-change refusal is forgiven only when the plan is about a tier, and the report then stays
  // empty. For other edits it is returned as an error.
  if (base::Expected<Staged> staged = stage(working, *change, true); staged) {
    preview.design = std::move(staged->design);
    preview.report = std::move(staged->report);
  } else if (plan.about && only_no_change(staged.error())) {
    // A re-cut that matches the tier shows the design as it is.
    preview.design = working;
  } else {
    return std::unexpected(std::move(staged.error()));
  }
  // Falls back from the tier being re-cut to one the report names; with neither, the id keeps its
  // default.
  if (plan.about) {
    preview.tier = *plan.about;
  } else if (preview.report.tier) {
    preview.tier = *preview.report.tier;
  }

  const std::shared_ptr<const geometry::DesignReconstruction> rebuilt =
      detail::stone(preview.design);
  // A solid alone is not enough: the reconstruction must also have the status closed, or the
  // preview ends in an error.
  if (!rebuilt->reconstruction.solid ||
      rebuilt->reconstruction.status != geometry::ReconstructionStatus::closed) {
    return base::failure<AuthoringPreview>(
        detail::not_solid(preview.design, rebuilt->reconstruction, preview.tier));
  }
  preview.solid = detail::solid_in(rebuilt);

  // The stone before comes from one of three places: the fork's copy, the cache, or
  // stone_facts_of. A copy whose stone is not closed passes a null solid on instead of ending the
  // preview.
  StoneFacts before;
  if (plan.fork_name) {
    const std::shared_ptr<const geometry::DesignReconstruction> copied = detail::stone(working);
    std::shared_ptr<const geometry::Solid> solid;
    if (copied->reconstruction.status == geometry::ReconstructionStatus::closed) {
      solid = detail::solid_in(copied);
    }
    before = application::stone_facts(working, std::move(solid));
  } else if (cached) {
    before = std::move(*cached);
  } else {
    before = stone_facts_of(working.id);
  }
  const StoneFacts after = application::stone_facts(preview.design, preview.solid);
  preview.report.preform_uncovered = preform_uncovered(preview.design, before, after);
  // Needs the report's outcomes and the tier settled above, since points built on those tiers are
  // left out.
  preview.report.points_cut_off =
      detail::points_cut_off(working, preview.design, preview.report, preview.tier);
  return preview;
}

base::Expected<AuthoringPreview> Application::preview(PreviewRequest request) const {
  return impl_->preview(std::move(request));
}

}  // namespace orvel::application
