#pragma once

// What one whole-design transform did to a design: the outline before and
// after, how the facets sit on the gear afterwards, which tiers split,
// dropped or lost their constructions, how far facets were rounded onto
// notches, which meets survived, the tangent-ratio and rounding outcomes and
// how every tier's angle and depth changed. The selection is carried
// through it, the design's lineage stage is written from it, and the
// workstation words it for the user.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/design_facts.hpp"
#include "application/selection.hpp"
#include "authoring/transform/transform.hpp"
#include "authoring/transform/transform.hpp"
#include "authoring/transform/transform.hpp"
#include "base/id.hpp"
#include "domain/expansion.hpp"
#include "domain/index_class.hpp"
#include "domain/model.hpp"
#include "geometry/dimensions.hpp"

namespace orvel::application {

// The girdle's thinnest and thickest thickness before and after, in design units.
struct GirdleChange {
  std::optional<double> thinnest_before;
  std::optional<double> thinnest_after;
  std::optional<double> thickest_before;
  std::optional<double> thickest_after;

  friend bool operator==(const GirdleChange&, const GirdleChange&) = default;
};

struct TransformReport {
  // How one tier's angle and depth changed over the tiers it became.
  struct TierChange {
    std::string label;
    std::uint64_t count = 0;  // tiers after, at least 1 in a kept entry
    double angle_before = 0.0;
    double angle_min = 0.0;
    double angle_max = 0.0;
    double offset_before = 0.0;
    double offset_min = 0.0;
    double offset_max = 0.0;
    bool resolved = false;  // a tier it became was solved again from its points

    friend bool operator==(const TierChange&, const TierChange&) = default;
  };
  // One tier whose mast angle was rounded to the step.
  struct RoundingRow {
    base::TierId tier;
    std::string label;  // in the transformed design; empty when gone
    double angle_before = 0.0;
    double angle_after = 0.0;
    bool kept_meet = false;  // through its first locked point; else it kept its depth
    std::optional<domain::ConstructionPoint> kept_point;
    std::vector<domain::ConstructionPoint> released_points;

    friend bool operator==(const RoundingRow&, const RoundingRow&) = default;
  };
  // The tangent ratio applied to one half.
  struct HalfOutcome {
    std::string reference;  // the reference tier's label
    double from = 0.0;      // its angle before, radians
    double to = 0.0;        // the angle asked for it, radians
    double ratio = 1.0;     // of tangents

    friend bool operator==(const HalfOutcome&, const HalfOutcome&) = default;
  };
  using Split = std::pair<base::TierId, std::vector<base::TierId>>;

  geometry::Outline outline_before;
  geometry::Outline outline_after;
  std::optional<double> target_lw;  // "design.scaleOutline" only
  std::uint64_t stone_facet_count = 0;
  std::uint64_t on_gear_count = 0;
  std::uint64_t off_gear_count = 0;
  double mean_miss = 0.0;  // notches
  std::vector<Split> splits;
  std::vector<Split> blank_splits;  // splits of faces of the virtual blank
  std::vector<base::TierId> dropped;
  std::vector<base::TierId> detached;
  std::vector<base::TierId> carried;
  std::vector<domain::GearFit> gear_candidates;  // only when facets are off the gear
  std::uint64_t rounded_facet_count = 0;
  double worst_rounding = 0.0;  // notches
  std::optional<domain::FacetSemanticId> worst_facet;
  std::vector<domain::FacetSemanticId> stone_facets;
  authoring::MeetsThrough meets;
  std::vector<domain::FacetReference> vertex_facets;
  std::optional<HalfOutcome> crown_ratio;
  std::optional<HalfOutcome> pavilion_ratio;
  std::optional<int> ratio_reason;  // 0 a change of material, 1 proportions
  std::optional<double> target_ri;
  std::optional<GirdleChange> girdle;
  std::vector<std::string> unrounded;
  std::optional<RiFacts> ri_facts;
  std::optional<double> rounding_step;
  std::vector<RoundingRow> rounding_rows;  // largest change first
  std::optional<bool> keeps_outline;       // a Rotate of one half only
  std::vector<TierChange> tier_changes;    // largest change first
  authoring::TransformRequest transform;
  authoring::IndexPolicy index_policy = authoring::IndexPolicy::between;
  std::vector<authoring::FacetMove> moves;
  std::vector<base::TierId> resolved;
  std::vector<std::pair<domain::FacetSemanticId, domain::FacetSemanticId>> facet_map;

  friend bool operator==(const TransformReport&, const TransformReport&) = default;
};

// The facet the given facet became; empty when the transform removed it.
std::optional<domain::FacetSemanticId> facet_after(const TransformReport& report,
                                                   const domain::FacetSemanticId& facet);

// The tiers a tier became: none when dropped, the tiers it split into, or itself.
std::vector<base::TierId> tiers_after(const TransformReport& report, const base::TierId& tier);

// A selection carried through a transform, with what found no counterpart.
struct SelectionPassage {
  SelectionObject primary;
  std::vector<SelectionObject> entries;
  SelectionSource source = SelectionSource::program;
  // Each old entry left without a counterpart; the flag is false only for a
  // tier or facet whose tier the transform dropped.
  std::vector<std::pair<SelectionObject, bool>> dropped;

  SelectionModel model() const { return SelectionModel{primary, entries, source}; }

  friend bool operator==(const SelectionPassage&, const SelectionPassage&) = default;
};

SelectionPassage selection_after(const TransformReport& report, const SelectionModel& selection);

// A test switch of the whole process: while set, a facet carried through a
// transform keeps its old id beside the new one (the desktop sets it from
// its drawing probe, so that the screen audit can be seen to catch a stale
// selection).
void probe_selection_keeps_old_ids(bool keep);

}  // namespace orvel::application
