// The narrower edits of one tier, each an edit function for the authoring
// transaction: how it is built through points, its indexes and symmetry,
// following its points again, its name, its place in the cutting order and
// its removal; and the assessment of a move that the workstation also asks
// for to offer or refuse "Move up" and "Move down".
#include <algorithm>
#include <utility>

#include "application/application.hpp"
#include "application/cut_plan.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/detail/design_parts.hpp"
#include "authoring/kernel/kernel.hpp"
#include "domain/construction.hpp"
#include "domain/file_names.hpp"
#include "domain/gear.hpp"
#include "domain/layout.hpp"
#include "domain/readers.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

using detail::tier_in;

// The transaction recognises this refusal only when it is the sole diagnostic, and then answers
// with an empty report instead of an error. Adding a second diagnostic would turn it into a real
// failure.
base::Expected<void> no_change() {
  return base::failure<void>(detail::error("authoring_no_change", ""));
}

base::Expected<void> tier_not_found(const base::TierId& id) {
  return base::failure<void>(detail::error("tier_not_found", id.to_string()));
}

}  // namespace

EditFunction Impl::set_construction_edit(SetTierConstruction request) {
  return
      [request = std::move(request)](domain::Design& design, AuthoringReport&,
                                     std::vector<base::TierId>& changed) -> base::Expected<void> {
        domain::Tier* tier = tier_in(design, request.tier);
        if (tier == nullptr) return tier_not_found(request.tier);
        domain::FacetGenerator& generator = tier->generator;
        // Clearing does not list the tier as changed, so staging neither snaps it to a parallel
        // plane nor solves it.
        if (!request.construction) {
          if (!generator.construction) return no_change();
          // The tier keeps its plane where the construction left it.
          generator.construction.reset();
          return {};
        }
        generator.construction =
            domain::transition(*request.construction, domain::ConstructionEvent::construction_set);
        // A construction that solves for the angle replaces the one the rounding step was recorded
        // with, so the step goes too.
        if (generator.construction && domain::solves_angle(generator.construction->kind)) {
          generator.angle_rounding_step_radians.reset();
        }
        // Setting the same construction again is a request to solve it again.
        changed.push_back(tier->id);
        return {};
      };
}

EditFunction Impl::set_indexes_edit(SetTierIndexes request) {
  return [request = std::move(request)](
             domain::Design& design, AuthoringReport&,
             std::vector<base::TierId>& changed) -> base::Expected<void> {
    domain::Tier* found = tier_in(design, request.tier);
    if (found == nullptr) return tier_not_found(request.tier);
    domain::Tier& tier = *found;
    domain::FacetGenerator& generator = tier.generator;
    // Only the notches are compared here, in listing order, so 0, 48 and 48, 0 count as different
    // requests.
    if (domain::notches(generator.listing) == request.indexes &&
        generator.representation == request.representation &&
        tier.radial_fold == request.radial_fold &&
        tier.bilateral_mirror == request.bilateral_mirror) {
      return no_change();
    }
    // Three cases follow. With a listing of 3, 27, a request for 5, 29 starts afresh on the
    // notches; 3, 51 keeps the first index and so carries the turn over; 3, 27 again with another
    // fold takes neither branch and leaves the listing as it is.
    if (generator.listing.empty() || request.indexes.empty() ||
        generator.listing.front().index != request.indexes.front()) {
      // A new first index is a new azimuth: the turn starts from its notch.
      generator.listing = domain::on_notches(request.indexes);
    } else if (domain::notches(generator.listing) != request.indexes) {
      // The same first index keeps the tier's continuous azimuth. When the
      // new layout cannot hold it the edit is refused rather than the
      // azimuth silently lost.
      const double turn = domain::generator_turn(tier);
      // The turn has to be read before this line, because the listing that held it is replaced by
      // one that sits on the notches.
      generator.listing = domain::on_notches(request.indexes);
      generator.representation = request.representation;
      tier.radial_fold = request.radial_fold;
      tier.bilateral_mirror = request.bilateral_mirror;
      // The turn is applied only after the new representation, fold and mirror are in place, since
      // it is the new layout that must hold it. A refusal here leaves the design half edited,
      // which does no harm because staging works on a copy and drops it.
      if (!domain::set_generator_turn(tier, turn)) {
        return base::failure<void>(detail::error("construction_changes_index", tier.stable_key));
      }
    }
    // Repeats the assignments of the branch above for the two paths that skip it.
    generator.representation = request.representation;
    tier.radial_fold = request.radial_fold;
    tier.bilateral_mirror = request.bilateral_mirror;
    if (generator.construction) {
      generator.construction =
          domain::transition(*generator.construction, domain::ConstructionEvent::indexes_set);
    }
    // Listed whether or not the tier has a construction: a typed tier is then snapped to a nearby
    // parallel plane, a constructed one solved.
    changed.push_back(tier.id);
    return {};
  };
}

EditFunction Impl::follow_again_edit(base::TierId id) {
  return [id](domain::Design& design, AuthoringReport&,
              std::vector<base::TierId>& changed) -> base::Expected<void> {
    // The kernel judges the state on the design as it stands, so this comes before any change. A
    // tier that is not held has nothing to resume and is refused.
    const authoring::TierConstraint held = authoring::constraint(design, id);
    if (held.state != authoring::ConstraintState::held) {
      return base::failure<void>(detail::error("tier_not_held", ""));
    }
    // Being held is not enough: the points the tier would follow must also meet on the stone.
    if (!held.meets_on_stone) return base::failure<void>(detail::error("tier_meet_off_stone", ""));
    domain::Tier* tier = tier_in(design, id);
    if (tier == nullptr || !tier->generator.construction) return tier_not_found(id);
    tier->generator.construction =
        domain::transition(*tier->generator.construction, domain::ConstructionEvent::follow_again);
    // The transition alone moves no plane; listing the tier as changed is what makes staging solve
    // it again.
    changed.push_back(id);
    return {};
  };
}

EditFunction Impl::rename_edit(RenameTier request) {
  return [request = std::move(request)](domain::Design& design, AuthoringReport&,
                                        std::vector<base::TierId>&) -> base::Expected<void> {
    domain::Tier* tier = tier_in(design, request.tier);
    if (tier == nullptr) return tier_not_found(request.tier);
    // An exact comparison, so a name that differs only in case or blanks is still a rename. The
    // list of changed tiers stays empty, which keeps the edit away from snapping and solving.
    if (tier->name == request.name) return no_change();
    // Stored as given, surrounding blanks included; no plane moves.
    domain::rename(*tier, request.name);
    return {};
  };
}

// Both the public query and the move itself decide through this function, so what is offered and
// what is carried out follow the same rules. The plan must have been made from the same design, as
// steps are looked up in one and tiers in the other.
base::Expected<MovePlace> Impl::assess_move(const domain::Design& design, const plan::CutPlan& plan,
                                            const MoveTier& request) {
  const std::size_t step = plan.step_of(request.tier);
  // Steps count from 1, and 0 means the tier has no step. A tier without a step gets the same
  // refusal as one already at the end it is asked to move towards.
  if (step == 0 || (request.later && step == plan.steps.size()) || (!request.later && step == 1)) {
    return base::failure<MovePlace>(detail::error("tier_move_at_end", ""));
  }
  // The step number is one more than its position in the list. For step 3, at position 2, the
  // later neighbour is at position 3 and the earlier one at 3 - 2 = 1. The check above keeps both
  // inside the list.
  const base::TierId neighbour = plan.steps[request.later ? step : step - 2].tier_id;
  // Earlier and later describe the pair before the move, whichever of the two was asked to move.
  const base::TierId earlier = request.later ? request.tier : neighbour;
  const base::TierId later = request.later ? neighbour : request.tier;
  const domain::Tier* later_tier = tier_in(design, later);
  bool built_through = false;
  // Only the later tier's construction matters: after the swap it would be cut before the tier
  // whose points it is built through.
  if (later_tier != nullptr && later_tier->generator.construction) {
    const std::vector<base::TierId> through =
        domain::referenced_tiers(*later_tier->generator.construction);
    built_through = std::find(through.begin(), through.end(), earlier) != through.end();
  }
  if (!built_through) {
    // Asking to keep a depth when neither tier would lose its construction is refused rather than
    // ignored, so a caller has to set the flag only when it applies.
    if (request.keep_depth) {
      return base::failure<MovePlace>(detail::error("tier_move_keeps_no_depth", ""));
    }
    return MovePlace{neighbour, std::nullopt};
  }
  if (!request.keep_depth) {
    base::Diagnostic refusal = detail::error("tier_move_breaks_construction", "");
    const domain::Tier* earlier_tier = tier_in(design, earlier);
    // The later tier was found above, or built_through would be false, so it is used without a
    // test. The earlier one may be absent and then gives an empty label.
    refusal.parameters.push_back({"built", domain::tier_label(*later_tier)});
    refusal.parameters.push_back(
        {"through", earlier_tier != nullptr ? domain::tier_label(*earlier_tier) : std::string()});
    return base::failure<MovePlace>(std::move(refusal));
  }
  return MovePlace{neighbour, later};
}

EditFunction Impl::move_edit(MoveTier request) {
  return [request](domain::Design& design, AuthoringReport& report,
                   std::vector<base::TierId>&) -> base::Expected<void> {
    // The plan is assembled here without the Work's point words: only its
    // steps are read, and the transaction already holds the document mutex.
    const plan::CutPlan plan = assemble_cut_plan(design, PlanContext{});
    base::Expected<MovePlace> place = assess_move(design, plan, request);
    if (!place) return std::unexpected(std::move(place.error()));

    // The tier that keeps its depth is either the moving tier or its neighbour, so one of the
    // first two pointers names the same tier as the third.
    if (place->depth_kept) {
      const domain::Tier* moving = tier_in(design, request.tier);
      const domain::Tier* neighbour = tier_in(design, place->neighbour);
      domain::Tier* keeping = tier_in(design, *place->depth_kept);
      if (moving == nullptr || neighbour == nullptr || keeping == nullptr) {
        return tier_not_found(request.tier);
      }
      domain::LineageStage stage;
      stage.kind = domain::LineageStage::Kind::depth_kept;
      // The order is fixed: the tier that moves, the one it passes, the one that keeps its depth.
      // Staging adds the tier lists before and after, and stores the stage only when the design
      // has a lineage.
      stage.names = {domain::tier_label(*moving), domain::tier_label(*neighbour),
                     domain::tier_label(*keeping)};
      report.lineage_stage = std::move(stage);
      // Its plane stays where it is; only how it was built is forgotten.
      keeping->generator.construction = domain::transition(*keeping->generator.construction,
                                                           domain::ConstructionEvent::tier_moved);
      // The tier is reported as dropped but not listed as changed, so staging does not snap the
      // plane that was to stay.
      report.constructions_dropped.push_back(keeping->id);
    }

    auto& entries = design.cutting_sequence.entries;
    const auto taken = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
      return entry.tier_id == request.tier;
    });
    if (taken == entries.end()) return base::failure<void>(detail::error("tier_move_at_end", ""));
    // The entry itself travels, with its id, kind and instruction. Staging compares entry ids by
    // position, which is how it notices that the sequence changed.
    domain::CuttingSequenceEntry entry = std::move(*taken);
    entries.erase(taken);
    // Searched for after the erase, because erasing invalidates iterators at and behind the
    // removed entry.
    auto beside = std::find_if(entries.begin(), entries.end(), [&](const auto& other) {
      return other.tier_id == place->neighbour;
    });
    if (beside == entries.end()) return base::failure<void>(detail::error("tier_move_at_end", ""));
    // Insertion goes in front of the iterator, so a later move steps past the neighbour. From A,
    // B, C, moving A later leaves B, C and inserts before C, giving B, A, C; moving C earlier
    // inserts before B, giving A, C, B.
    if (request.later) ++beside;
    entries.insert(beside, std::move(entry));
    return {};
  };
}

EditFunction Impl::remove_edit(RemoveTier request) {
  return [request](domain::Design& design, AuthoringReport& report,
                   std::vector<base::TierId>&) -> base::Expected<void> {
    const auto tier = std::find_if(design.tiers.begin(), design.tiers.end(),
                                   [&](const domain::Tier& t) { return t.id == request.tier; });
    if (tier == design.tiers.end()) return tier_not_found(request.tier);
    // Copied before the erase, which destroys the tier; the report then still has its values.
    report.removed_tier = *tier;
    design.tiers.erase(tier);
    // Removes every entry that names the tier, so none is left pointing at a tier that is gone.
    std::erase_if(design.cutting_sequence.entries,
                  [&](const domain::CuttingSequenceEntry& e) { return e.tier_id == request.tier; });
    // Constructions built through the removed tier are the transaction's
    // to detach: each such tier keeps its plane.
    return {};
  };
}

base::Expected<MovePlace> Application::assess_move(const MoveTier& request) const {
  std::optional<domain::Design> design;
  {
    // The design is copied under the lock and assessed after its release, so the answer describes
    // that moment. A move made later is assessed again inside its own transaction.
    std::lock_guard lock(impl_->document_mutex);
    if (const domain::Design* current = impl_->current_design_of()) design = *current;
  }
  if (!design) return base::failure<MovePlace>(detail::error("design_required", ""));
  const plan::CutPlan plan = impl_->cached_plan(design->id);
  return Impl::assess_move(*design, plan, request);
}

}  // namespace orvel::application
