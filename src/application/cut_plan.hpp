#pragma once

// The cutting plan of a design: the value every printed report, GemCad
// export, instruction package, replay and bench session starts from. It is
// assembled from the design and its stone facts: the header from the
// design, one step per cutting-sequence entry that still cuts facets on the
// stone (a plain cut, a recut of an earlier tier, or a tier built through
// points), the notes on cut-away tiers, the lineage in words, the stone's
// counts and measurements, the four drawn views, the scale at which a GemCad
// file holds the stone, and the planned size and weight.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "application/stone_facts.hpp"
#include "base/id.hpp"
#include "domain/model.hpp"
#include "plan/plan.hpp"

namespace orvel::application {

// Words one construction point of a tier for the plan (design, point, tier).
using PointWords = std::function<std::string(const domain::Design&, const domain::ConstructionPoint&,
                                             const domain::Tier&)>;

// What the assembly reads of the open Work besides the design.
struct PlanContext {
  std::uint64_t revision = 0;  // the Work's revision the plan is assembled at
  PointWords point_words;      // empty until the workstation installs it
};

// The plan of `design` on the stone of `facts`. Never fails: a design that
// cannot be reconstructed lists every facet of every tier, without counts,
// dimensions or views.
plan::CutPlan assemble_cut_plan(const domain::Design& design, const StoneFacts& facts,
                                const PlanContext& context);

// The same, reconstructing the design's stone first.
plan::CutPlan assemble_cut_plan(const domain::Design& design, const PlanContext& context);

// The stone facts of the design on its own reconstructed stone (an empty
// stone when it does not close).
StoneFacts reconstructed_facts(const domain::Design& design);

// The design as its plan cuts it: the planned tiers in step order, each
// listing exactly the facets of its step, without symmetry or construction.
domain::Design cut_design(const domain::Design& design, const plan::CutPlan& plan);

// The design's tiers in the order the plan cuts them: planned tiers by step,
// then unplanned tiers by their place in the cutting sequence, faces of the
// virtual blank last; equal tiers keep design order.
std::vector<base::TierId> tiers_in_order(const domain::Design& design, const plan::CutPlan& plan);

}  // namespace orvel::application
