// Re-solving the constructed tiers of a design after an edit, in dependency order.
#include "authoring/kernel/detail/resolve.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "authoring/kernel/detail/apply_solution.hpp"
#include "authoring/kernel/detail/construction_solving.hpp"
#include "authoring/kernel/detail/facet_planes.hpp"
#include "authoring/kernel/detail/kernel_diagnostics.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

namespace {

// The pointer aims into design.tiers and holds only while that vector is not resized; resolve
// changes tiers in place and adds or removes none.
domain::Tier* tier_with_id(domain::Design& design, const base::TierId& id) {
  for (domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

const domain::Tier* tier_with_id(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

bool listed(const std::vector<base::TierId>& ids, const base::TierId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// These two findings depend on the planes of other tiers, so those raised during a solve can be
// out of date once later tiers have moved.
bool is_contact_warning(const base::Diagnostic& finding) {
  return finding.code == "meet_not_on_stone" || finding.code == "point_not_on_surface";
}

}  // namespace

// Works in four passes: mark the affected tiers, solve them in construction order, judge contact
// again on the finished stone, then report the cycles. The design is taken by value, so the
// caller's copy is untouched; `before` is only read.
Resolution resolve(domain::Design design, const std::vector<base::TierId>& changed,
                   const Tolerances& tolerances, const domain::Design* before) {
  std::optional<FacetPlanes> planes_before;
  if (before != nullptr) planes_before.emplace(*before);

  // Constructed tiers missing from this order are the ones reported as cycles at the end.
  const std::vector<base::TierId> order = domain::construction_order(design);

  // The tiers to re-solve: changed ones and everything built on them.
  std::set<base::TierId> marked;
  // One pass is enough because a tier comes after those it is built on. If A changed, B leans on A
  // and C on B, then B is marked through `changed` and C through `marked`.
  for (const base::TierId& id : order) {
    const domain::Tier* tier = tier_with_id(design, id);
    if (tier == nullptr || !tier->generator.construction) continue;
    bool mark = changed.empty() || listed(changed, id);
    for (const base::TierId& referred : domain::referenced_tiers(*tier->generator.construction)) {
      if (mark) break;
      // `changed` is asked as well, because a changed tier without a construction is never in
      // `marked`.
      mark = marked.contains(referred) || listed(changed, referred);
    }
    if (mark) marked.insert(id);
  }

  // One yardstick for the whole resolve: the scale is fixed here.
  FacetPlanes planes(design);
  // Holds tiers whose solve or writing failed and those skipped because of them, so a failure
  // travels down the whole chain. Held tiers are not entered, and tiers built on them are still
  // solved.
  std::set<base::TierId> failed;
  std::set<base::TierId> recorded;
  std::vector<TierOutcome> outcomes;
  const auto record = [&](TierOutcome outcome) {
    recorded.insert(outcome.tier);
    outcomes.push_back(std::move(outcome));
  };

  for (const base::TierId& id : order) {
    if (!marked.contains(id)) continue;
    domain::Tier* tier = tier_with_id(design, id);
    TierOutcome outcome{id, OutcomeStatus::failed, false, {}};
    // A copy, because the tier's own construction can be replaced further down while these steps
    // still need the one solved from.
    const domain::Construction construction = *tier->generator.construction;

    const std::vector<base::TierId> referred = domain::referenced_tiers(construction);
    const bool upstream_failed = std::any_of(referred.begin(), referred.end(),
                                             [&](const auto& r) { return failed.contains(r); });
    if (upstream_failed) {
      outcome.status = OutcomeStatus::upstream_unsolved;
      outcome.diagnostics.push_back(
          diagnostic("upstream_unsolved", base::Severity::warning, tier->stable_key));
      failed.insert(id);
      record(std::move(outcome));
      continue;
    }

    // The placement before this solve, used to put the tier back and to tell whether it changed.
    const domain::FacetGenerator kept = tier->generator;

    // Comes after the upstream test, so a held tier behind a failed one is reported as
    // upstream_unsolved. Its plane in `planes` is already right and needs no update.
    if (!domain::follows_points(construction)) {
      outcome.status = OutcomeStatus::held;
      record(std::move(outcome));
      continue;
    }

    // Tiers solved earlier in this loop already stand at their new planes here. On failure
    // `planes` is left alone and keeps the tier's old plane.
    base::Expected<Solution> solution = solve(planes, *tier, construction, tolerances);
    if (!solution) {
      outcome.diagnostics = std::move(solution.error());
      failed.insert(id);
      record(std::move(outcome));
      continue;
    }

    base::Expected<void> applied = apply(*tier, *solution);
    if (!applied) {
      outcome.diagnostics = std::move(applied.error());
      outcome.diagnostics.insert(outcome.diagnostics.end(), solution->warnings.begin(),
                                 solution->warnings.end());
      base::canonicalize(outcome.diagnostics);
      failed.insert(id);
      record(std::move(outcome));
      continue;
    }

    // A follower whose points the edit took off the stone, though they were
    // on the stone before, keeps its place and is held there. A tier the
    // edit changed directly is never kept back.
    if (changed.empty() || !listed(changed, id)) {
      // Marked tiers without an outcome still stand in `planes` where they were before this
      // resolve, so the contact test is told which they are.
      std::set<base::TierId> pending;
      for (const base::TierId& other : marked) {
        if (other != id && !recorded.contains(other)) pending.insert(other);
      }
      const domain::Tier* old_tier = planes_before ? tier_with_id(*before, id) : nullptr;
      // Both halves are needed: off the stone now, and on it before the edit. Without `before`
      // there is no old tier, and no follower is kept back.
      if (!meets_on_stone(planes, *tier, construction, tolerances, pending) &&
          old_tier != nullptr && old_tier->generator.construction &&
          meets_on_stone(*planes_before, *old_tier, *old_tier->generator.construction, tolerances,
                         {})) {
        // Restores angle, listing, offset and branch, so the tier matches its entries in `planes`
        // again and no update is needed. The branch goes back before the transition, which starts
        // from the tier's current construction.
        tier->generator.mast_angle_radians = kept.mast_angle_radians;
        tier->generator.listing = kept.listing;
        tier->generator.offset = kept.offset;
        if (tier->generator.construction && kept.construction) {
          tier->generator.construction->branch = kept.construction->branch;
        }
        tier->generator.construction = domain::transition(*tier->generator.construction,
                                                          domain::ConstructionEvent::points_lost);
        outcome.status = OutcomeStatus::held;
        outcome.diagnostics = solution->warnings;
        record(std::move(outcome));
        continue;
      }
    }

    // Runs before `changed` is worked out, so a snap counts as a change. The result can be
    // ignored: a refused snap leaves the solved placement.
    snap_parallel(planes, *tier, tolerances);
    outcome.status = OutcomeStatus::solved;
    // Exact comparison, so a difference in the last bit also counts as changed.
    outcome.changed = tier->generator.mast_angle_radians != kept.mast_angle_radians ||
                      tier->generator.listing != kept.listing ||
                      tier->generator.offset != kept.offset;
    outcome.diagnostics = solution->warnings;
    // Later tiers solve against this tier's new plane.
    planes.update(*tier);
    record(std::move(outcome));
  }

  // Contact is judged again on the final stone, which later solves changed.
  for (TierOutcome& outcome : outcomes) {
    if (outcome.status != OutcomeStatus::solved) continue;
    // The old contact findings go first, so that judging again does not repeat them; other
    // warnings of the solve stay.
    std::erase_if(outcome.diagnostics, is_contact_warning);
    const domain::Tier* tier = tier_with_id(design, outcome.tier);
    const domain::Construction& construction = *tier->generator.construction;
    std::vector<geometry::Vec3> positions;
    bool all_evaluate = true;
    // Stops at the first point that does not evaluate, since contact is judged only with a
    // position for every point.
    for (std::size_t i = 0; i < construction.points.size() && all_evaluate; ++i) {
      base::Expected<Meet> meet =
          evaluate(planes, construction.points[i], tolerances, tier->stable_key, i);
      if (meet) {
        positions.push_back(meet->position);
      } else {
        all_evaluate = false;
      }
    }
    if (all_evaluate) {
      contact_warnings(planes, *tier, construction, positions, tolerances, outcome.diagnostics);
    }
    base::canonicalize(outcome.diagnostics);
  }

  // Cycles are reported in design order and whether or not `changed` touches them; these tiers
  // keep the placement they came with.
  for (const domain::Tier& tier : design.tiers) {
    if (!tier.generator.construction || listed(order, tier.id)) continue;
    outcomes.push_back(
        {tier.id, OutcomeStatus::cycle, false, {error("construction_cycle", tier.stable_key)}});
  }

  return Resolution{std::move(design), std::move(outcomes)};
}

}  // namespace orvel::authoring
