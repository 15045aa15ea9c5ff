#pragma once

// What one authoring step of the Work hands around. Every edit of a design
// (a dragged angle, a typed depth, a new or re-cut tier, new indexes, a
// construction, a rename, a move, a removal, a whole-design change) is made
// of two callables that a command gives the authoring transaction
// (`Application::Impl::author`):
//
//  - a design finder, which names the design the edit changes, or refuses;
//  - an edit function, which changes a copy of that design in place.
//
// The transaction runs the edit on a copy, snaps and re-solves the tiers the
// edit moved and those built through them, detaches constructions whose
// points no longer resolve, refuses coinciding facets, keeps the design's
// lineage, passes the copy through the validation gate, and only then puts
// it into the Work as one undoable step. Nothing half-done reaches the Work.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "application/transform_report.hpp"
#include "authoring/kernel/kernel.hpp"
#include "authoring/live_facet/live_facet.hpp"
#include "base/diagnostic.hpp"
#include "base/id.hpp"
#include "domain/model.hpp"
#include "project/project.hpp"

namespace orvel::application {

// What one authoring step did, beyond the design it left.
struct AuthoringReport {
  // The meets of the stone one changed tier no longer reaches.
  struct MeetsLost {
    base::TierId tier;
    std::vector<authoring::LostMeet> meets;

    friend bool operator==(const MeetsLost&, const MeetsLost&) = default;
  };
  // A construction point of a tier that a previewed edit cuts off the stone.
  struct PointCutOff {
    base::TierId tier;
    std::size_t point = 0;

    friend bool operator==(const PointCutOff&, const PointCutOff&) = default;
  };

  // The tier the step concerns; adding a tier names the new one.
  std::optional<base::TierId> tier;
  // Tiers whose construction the step removed: released by a typed value,
  // by a re-cut or a move, or detached because its points no longer resolve.
  // A merged run of steps keeps the ids of its earlier steps.
  std::vector<base::TierId> constructions_dropped;
  // One entry per tier the re-solve touched, in the re-solve's order.
  std::vector<authoring::TierOutcome> outcomes;
  // The tier a removal took out, kept for a later re-cut.
  std::optional<domain::Tier> removed_tier;
  std::vector<MeetsLost> meets_lost;
  // Filled only by a preview.
  std::vector<base::TierId> preform_uncovered;
  std::vector<PointCutOff> points_cut_off;
  // A preview only: facets of other tiers lying on a changed tier's planes
  // (a committed step is refused instead).
  std::vector<domain::FacetReference> coincident_facets;
  // What a whole-design transform did; staging completes it once the
  // kernel has re-solved the tiers that follow.
  std::optional<TransformReport> transform;
  // A lineage stage the step records; staging fills its tiers before and
  // after and appends it to the design's lineage.
  std::optional<domain::LineageStage> lineage_stage;
  // What the reader warned of when the step imported a design file (text
  // read as Windows-1252, a repeated index read once, a gear orientation
  // not confirmed): the design came in, but not exactly as written.
  std::vector<base::Diagnostic> warnings;

  friend bool operator==(const AuthoringReport&, const AuthoringReport&) = default;
};

// Names the design an edit changes (reading the Project), or refuses.
using DesignFinder = std::function<base::Expected<base::DesignId>(const project::Project&)>;

// Changes the design copy in place. It may fill members of the report, and
// appends to `changed` every tier whose plane it changed directly: staging
// snaps those and re-solves the tiers built through them. An edit that finds
// nothing to change refuses with exactly one "authoring_no_change", which the
// transaction turns into an empty success. Edits run under the document
// mutex and must not take it.
using EditFunction = std::function<base::Expected<void>(
    domain::Design& design, AuthoringReport& report, std::vector<base::TierId>& changed)>;

}  // namespace orvel::application
