// The authoring transaction: an edit is staged on a copy of its design
// (snapped, re-solved, detached, kept in lineage, checked for coinciding
// facets and passed through the validation gate) and only then committed to
// the Work as one undoable, autosaved step. Also the generic transaction of
// the Work changes that are not edits of one design.
#include <algorithm>
#include <string>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/detail/design_parts.hpp"
#include "application/detail/stones.hpp"
#include "authoring/kernel/kernel.hpp"
#include "authoring/live_facet/live_facet.hpp"
#include "domain/readers.hpp"
#include "domain/topology.hpp"
#include "domain/validation.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

// The construction kernel's tolerances every staged edit is solved with.
constexpr authoring::Tolerances staging_tolerances{1e-6, 1e-9, 1e-12, 1e-9, 1e-9, 1e4, 1e-7};

using detail::tier_in;

bool contains(const std::vector<base::TierId>& ids, const base::TierId& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Exactly the same angle, depth and listing: the plane did not move.
bool same_generator(const domain::Tier& a, const domain::Tier& b) {
  return a.generator.mast_angle_radians == b.generator.mast_angle_radians &&
         a.generator.offset == b.generator.offset && a.generator.listing == b.generator.listing;
}

// The refusal of a tier one of whose facets lies on another tier's facet.
base::Diagnostic same_facet(const domain::Design& design, const domain::Tier& tier,
                            const std::vector<domain::FacetReference>& coinciding) {
  base::Diagnostic refusal = detail::error("tier_same_facet", tier.stable_key);
  const domain::Tier* other = tier_in(design, coinciding.front().tier_id);
  refusal.parameters.push_back({"tier_name", tier.name});
  refusal.parameters.push_back({"other_name", other != nullptr ? other->name : std::string()});
  refusal.parameters.push_back({"count", std::to_string(coinciding.size())});
  return refusal;
}

bool only_no_change(const base::Diagnostics& diagnostics) {
  return diagnostics.size() == 1 && diagnostics.front().code == "authoring_no_change";
}

bool sequences_differ(const domain::Design& a, const domain::Design& b) {
  const auto& x = a.cutting_sequence.entries;
  const auto& y = b.cutting_sequence.entries;
  if (x.size() != y.size()) return true;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].id != y[i].id) return true;
  }
  return false;
}

}  // namespace

// ---- Design finders ------------------------------------------------------------

DesignFinder Impl::design_named(base::DesignId id) {
  return [id](const project::Project& project) -> base::Expected<base::DesignId> {
    for (const domain::Design& design : project.designs) {
      if (design.id == id) return id;
    }
    return base::failure<base::DesignId>(detail::error("design_not_found", id.to_string()));
  };
}

DesignFinder Impl::design_holding(base::TierId id) {
  return [id](const project::Project& project) -> base::Expected<base::DesignId> {
    for (const domain::Design& design : project.designs) {
      if (tier_in(design, id) != nullptr) return design.id;
    }
    return base::failure<base::DesignId>(detail::error("tier_not_found", id.to_string()));
  };
}

// ---- Staging ---------------------------------------------------------------------

base::Expected<Impl::Staged> Impl::stage(const domain::Design& before, const EditFunction& edit,
                                         bool preview_mode) {
  // The edit and the report it completes look at the stones before and
  // after more than once; each is reconstructed once.
  const detail::StoneScope stones;
  domain::Design design = before;
  AuthoringReport report;
  std::vector<base::TierId> changed;
  if (base::Expected<void> edited = edit(design, report, changed); !edited) {
    return std::unexpected(std::move(edited.error()));
  }

  if (!changed.empty()) {
    // A typed plane close to another tier's is made exactly parallel to it,
    // against the planes as they stand after each snap.
    for (const base::TierId& id : changed) {
      domain::Tier* tier = tier_in(design, id);
      if (tier == nullptr || tier->generator.construction) continue;
      const authoring::FacetPlanes planes(design);
      authoring::snap_parallel(planes, *tier, staging_tolerances);
    }
    for (const base::TierId& id : changed) {
      const domain::Tier* tier = tier_in(design, id);
      if (tier == nullptr || !tier->generator.construction) continue;
      if (!detail::construction_resolves(design, *tier->generator.construction)) {
        return base::failure<Staged>(
            detail::error("construction_reference_unresolved", tier->stable_key));
      }
    }
  }

  for (const base::TierId& id : detail::detach_dangling(design, changed)) {
    report.constructions_dropped.push_back(id);
  }

  if (!changed.empty()) {
    authoring::Resolution resolution =
        authoring::resolve(std::move(design), changed, staging_tolerances, &before);
    design = std::move(resolution.design);
    for (const authoring::TierOutcome& outcome : resolution.outcomes) {
      if (!contains(changed, outcome.tier)) continue;
      if (outcome.status == authoring::OutcomeStatus::solved ||
          outcome.status == authoring::OutcomeStatus::held) {
        continue;
      }
      if (!outcome.diagnostics.empty()) return std::unexpected(outcome.diagnostics);
      return base::failure<Staged>(
          detail::error("construction_not_solved", outcome.tier.to_string()));
    }
    report.outcomes = std::move(resolution.outcomes);
  }
  // A whole-design transform completes its report once the kernel has
  // re-solved the tiers that follow, before the lineage takes its stage.
  if (report.transform) {
    std::vector<base::TierId> solved;
    for (const authoring::TierOutcome& outcome : report.outcomes) {
      if (outcome.status == authoring::OutcomeStatus::solved) solved.push_back(outcome.tier);
    }
    finish_transform(before, design, solved, report);
  }

  const bool moved = detail::planes_moved(before, design);

  const std::string topology_before = domain::topology_hash(before);
  if (domain::topology_hash(design) != topology_before) {
    detail::record_structural(design, before, topology_before);
  } else if (moved) {
    detail::record_reangled(design, before);
  }

  if (report.lineage_stage && design.lineage) {
    report.lineage_stage->tiers_before = detail::source_tiers(before);
    report.lineage_stage->tiers_after = detail::source_tiers(design);
    design.lineage->stages.push_back(*report.lineage_stage);
  }

  if (!report.transform) {
    // A tier whose cut changed no longer follows an instruction text written
    // before some lineage stage: that text now describes this cut.
    for (domain::Tier& tier : design.tiers) {
      if (!tier.instruction_predates_stage || !contains(changed, tier.id)) continue;
      const domain::Tier* previous = tier_in(before, tier.id);
      if (previous != nullptr && !same_generator(*previous, tier)) {
        tier.instruction_predates_stage.reset();
      }
    }
  } else if (report.lineage_stage && design.lineage && !design.lineage->stages.empty()) {
    // The file's instruction texts were written for the cut before this
    // transform: each tier it moved is marked as read before the stage just
    // taken, so its old words are not shown as this cut's.
    const std::uint64_t stage = design.lineage->stages.size() - 1;
    for (const TransformReport::TierChange& change : report.transform->tier_changes) {
      for (domain::Tier& tier : design.tiers) {
        if (domain::tier_label(tier) != change.label) continue;
        if (tier.original_instruction.empty() && tier.continuation_instructions.empty()) continue;
        tier.instruction_predates_stage = stage;
      }
    }
  }

  const bool sequence_changed = sequences_differ(before, design);

  for (const base::TierId& id : changed) {
    const domain::Tier* tier = tier_in(design, id);
    if (tier == nullptr) continue;
    const domain::Tier* previous = tier_in(before, id);
    if (previous != nullptr && same_generator(*previous, *tier) &&
        previous->radial_fold == tier->radial_fold &&
        previous->bilateral_mirror == tier->bilateral_mirror) {
      continue;
    }
    std::vector<domain::FacetReference> coinciding = authoring::coincidence(design, id);
    if (coinciding.empty()) continue;
    // A preview shows a tier landing on another's facets while it is still
    // being placed; a whole-design transform is never placed that way.
    if (!preview_mode || report.transform) {
      return base::failure<Staged>(same_facet(design, *tier, coinciding));
    }
    report.coincident_facets = std::move(coinciding);
  }
  // A tier the re-solve moved for the edit is never left on another's facet.
  for (const authoring::TierOutcome& outcome : report.outcomes) {
    if (contains(changed, outcome.tier) || outcome.status != authoring::OutcomeStatus::solved) {
      continue;
    }
    const domain::Tier* tier = tier_in(design, outcome.tier);
    if (tier == nullptr) continue;
    const std::vector<domain::FacetReference> coinciding =
        authoring::coincidence(design, outcome.tier);
    if (!coinciding.empty()) return base::failure<Staged>(same_facet(design, *tier, coinciding));
  }

  for (const base::TierId& id : changed) {
    const domain::Tier* tier = tier_in(design, id);
    const domain::Tier* previous = tier_in(before, id);
    if (tier == nullptr || previous == nullptr || same_generator(*previous, *tier)) continue;
    base::Expected<std::vector<authoring::LostMeet>> lost = authoring::meets_lost(before, *tier);
    if (lost && !lost->empty()) report.meets_lost.push_back({id, std::move(*lost)});
  }

  base::Expected<domain::Design> gated = domain::canonicalize_design(std::move(design));
  if (!gated) return std::unexpected(std::move(gated.error()));
  return Staged{std::move(*gated), std::move(report), moved, sequence_changed};
}

// ---- The authoring transaction ---------------------------------------------------------

base::Expected<AuthoringReport> Impl::author(const HistoryLabel& label, DesignFinder locate,
                                             EditFunction edit, bool changes_the_stone,
                                             std::optional<std::string> merge_key, bool final) {
  std::unique_lock lock(document_mutex);

  // Finding and staging read the Work and change nothing in it, so the
  // copies of the state before are taken only once the step will commit.
  base::Diagnostics refusal;
  std::size_t position = project.designs.size();
  base::Expected<Staged> staged = std::unexpected(base::Diagnostics{});
  if (base::Expected<base::DesignId> located = locate(project); !located) {
    refusal = std::move(located.error());
  } else {
    for (std::size_t i = 0; i < project.designs.size(); ++i) {
      if (project.designs[i].id == *located) position = i;
    }
    if (position == project.designs.size()) {
      refusal.push_back(detail::error("design_not_found", located->to_string()));
    } else {
      staged = stage(project.designs[position], edit, false);
      if (!staged) refusal = std::move(staged.error());
    }
  }

  if (!refusal.empty() || !staged) {
    if (!only_no_change(refusal)) return std::unexpected(std::move(refusal));
    // An edit that changes nothing is no step; the final step of a run
    // still closes the run's entry.
    if (merge_key && final && !undo_stack.empty() && undo_stack.back().merge_key == merge_key) {
      undo_stack.back().sealed = true;
    }
    return AuthoringReport{};
  }

  project::Project project_before = project;
  std::optional<geometry::Solid> solid_before = accepted_solid;
  const WorkProjectionStates projection_before = projection_states;
  AuthoringReport report_before = last_authoring_report;

  AuthoringReport report = std::move(staged->report);
  // The instruction package describes the design it was built from; any
  // other design may change without making it stale.
  const domain::Design& edited = project.designs[position];
  if ((staged->planes_moved || staged->sequence_changed) && project.instruction_packages.current &&
      project.instruction_packages.current->design_id == edited.id) {
    projection_states[1] = machine::ProjectionState::stale;
    projection_states[2] = machine::ProjectionState::stale;
  }
  project.designs[position] = std::move(staged->design);

  if (merge_key && !undo_stack.empty() && undo_stack.back().merge_key == merge_key &&
      !undo_stack.back().sealed) {
    for (const base::TierId& id : last_authoring_report.constructions_dropped) {
      if (!contains(report.constructions_dropped, id)) report.constructions_dropped.push_back(id);
    }
  }
  last_authoring_report = report;

  const std::uint64_t revision = revision_counter + 1;
  project.revision = revision;
  if (changes_the_stone) accepted_solid.reset();
  if (final) {
    if (base::Expected<void> saved = write_autosave(project); !saved) {
      project = std::move(project_before);
      accepted_solid = std::move(solid_before);
      projection_states = projection_before;
      last_authoring_report = std::move(report_before);
      return std::unexpected(std::move(saved.error()));
    }
  }
  revision_counter = revision;
  record(label, std::move(project_before), std::move(solid_before), projection_before,
         std::move(merge_key), final);
  lock.unlock();

  lock.lock();
  // A whole-design transform carries the selection through its report.
  if (report.transform) follow_transform(*report.transform);
  after_document_change();
  return report;
}

// ---- The generic transaction ----------------------------------------------------------

base::Expected<void> Impl::commit_change(const HistoryLabel& label, const ProjectChange& change,
                                         std::optional<std::string> merge_key, bool drops_solid) {
  project::Project project_before = project;
  std::optional<geometry::Solid> solid_before = accepted_solid;
  const WorkProjectionStates projection_before = projection_states;
  AuthoringReport report_before = last_authoring_report;
  const auto put_back = [&] {
    project = std::move(project_before);
    accepted_solid = std::move(solid_before);
    projection_states = projection_before;
    last_authoring_report = std::move(report_before);
  };

  // A change refuses before it touches anything, but putting the copies back
  // keeps that promise even for one that refuses half-way.
  if (base::Expected<void> changed = change(project); !changed) {
    put_back();
    return changed;
  }

  const std::uint64_t revision = revision_counter + 1;
  project.revision = revision;
  if (drops_solid) accepted_solid.reset();
  if (base::Expected<void> saved = write_autosave(project); !saved) {
    put_back();
    return saved;
  }
  revision_counter = revision;
  record(label, std::move(project_before), std::move(solid_before), projection_before,
         std::move(merge_key), true);
  return {};
}

base::Expected<void> Impl::mutate_project(const HistoryLabel& label, const ProjectChange& change,
                                          std::optional<std::string> merge_key, bool drops_solid) {
  std::lock_guard lock(document_mutex);
  return commit_change(label, change, std::move(merge_key), drops_solid);
}

base::Expected<void> Impl::change_work(const HistoryLabel& label,
                                       const std::function<base::Expected<void>()>& change,
                                       bool drop_accepted) {
  std::lock_guard lock(document_mutex);
  base::Expected<void> committed = commit_change(
      label, [&](project::Project&) { return change(); }, std::nullopt, drop_accepted);
  if (committed) after_document_change();
  return committed;
}

// ---- Facade -------------------------------------------------------------------------------

AuthoringReport Application::last_authoring_report() const {
  std::lock_guard lock(impl_->document_mutex);
  return impl_->last_authoring_report;
}

}  // namespace orvel::application
