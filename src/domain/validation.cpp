// The gate every design passes before it is stored, shown or measured.
#include "domain/validation.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "base/base.hpp"
#include "domain/construction.hpp"
#include "domain/layout.hpp"
#include "domain/planning_size.hpp"
#include "domain/finding.hpp"
#include "domain/topology.hpp"

namespace orvel::domain {

namespace {

constexpr double half_pi = std::numbers::pi / 2;

using base::decimal;

// Linear search in which the first tier with the id wins. The pointer leads into `design.tiers`,
// so it must not be kept across a sort or resize of that vector; null means no tier has the id.
const Tier* find_tier(const Design& design, const base::TierId& id) {
  for (const Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// Compares whole references in all three pairings, so the answer does not depend on their order.
// Two spellings of one index only compare equal once `normalise_meet_points` has run.
bool repeats_facet(const MeetPoint& meet) {
  const auto& f = meet.facets;
  return f[0] == f[1] || f[0] == f[2] || f[1] == f[2];
}

// Collects a construction's findings, each code once.
struct ConstructionFindings {
  // Held by reference, so the string must outlive this object; `validate_construction` binds it to
  // the tier's own key.
  const std::string& subject;
  std::vector<base::Diagnostic> found;

  void raise(base::Code code) {
    // The list holds each code at most once and stays short, so a plain scan is enough, and
    // callers may raise from inside loops without checking first.
    for (const base::Diagnostic& diagnostic : found) {
      if (diagnostic.code == code) return;
    }
    found.push_back(finding(code, subject));
  }
};

// The gear of each tier, by id (the first tier with an id wins, as in
// every other lookup of the gate).
using TierGears = std::vector<std::pair<base::TierId, IndexGear>>;

const IndexGear* gear_of(const TierGears& gears, const base::TierId& id) {
  for (const auto& [tier_id, gear] : gears) {
    if (tier_id == id) return &gear;
  }
  return nullptr;
}

// Each reference's index made canonical on the gear of the tier it names,
// when it counts on that gear; then the three references in ascending order.
void normalise_meet(const TierGears& gears, MeetPoint& meet) {
  for (FacetReference& reference : meet.facets) {
    const IndexGear* gear = gear_of(gears, reference.tier_id);
    // A reference to an unknown tier, or counted on another gear, stays as written, so that
    // `validate_construction` can still report it.
    if (gear == nullptr || reference.gear != gear->count) continue;
    auto canonical = gear->canonical_index(reference.index);
    if (canonical) reference.index = *canonical;
  }
  // Sorting makes two meets of the same facets listed in different orders equal, which the
  // coincidence checks in `validate_construction` rely on.
  std::sort(meet.facets.begin(), meet.facets.end());
}

void normalise_meet_points(Design& design) {
  TierGears gears;
  gears.reserve(design.tiers.size());
  for (const Tier& tier : design.tiers) gears.emplace_back(tier.id, tier.gear);
  // Points are edited in place through the variant. Fixed points carry no references and are left
  // alone, while a between point has a meet at each end to normalise.
  for (Tier& tier : design.tiers) {
    if (!tier.generator.construction) continue;
    for (ConstructionPoint& point : tier.generator.construction->points) {
      if (auto* meet = std::get_if<MeetPoint>(&point)) {
        normalise_meet(gears, *meet);
      } else if (auto* between = std::get_if<BetweenPoint>(&point)) {
        normalise_meet(gears, between->from);
        normalise_meet(gears, between->to);
      }
    }
  }
}

// Whether the tier can be reached from itself through construction
// references. A reference to the tier itself is not a cycle here.
bool on_construction_cycle(const Design& design, const Tier& tier) {
  // Depth-first walk with an explicit stack, seeded with the tiers this one refers to. The tier
  // must have a construction, as it is dereferenced here without a test.
  std::vector<base::TierId> stack;
  for (const base::TierId& id : referenced_tiers(*tier.generator.construction)) {
    // A direct self-reference is left out because `validate_construction` reports it under a code
    // of its own.
    if (id != tier.id) stack.push_back(id);
  }
  std::set<base::TierId> visited;
  while (!stack.empty()) {
    const base::TierId id = stack.back();
    stack.pop_back();
    if (id == tier.id) return true;
    // Visiting each id once ends the walk on loops that do not pass through the start. If A refers
    // to B, B to C and C to B, the walk from A meets B a second time, skips it and returns false,
    // while the walk from B returns true.
    if (!visited.insert(id).second) continue;
    const Tier* next = find_tier(design, id);
    // An unknown id or a tier without a construction is a dead end here; the unknown id gets its
    // finding in `validate_construction`.
    if (next == nullptr || !next->generator.construction) continue;
    for (const base::TierId& further : referenced_tiers(*next->generator.construction)) {
      // Nothing is filtered here, as a reference back to the starting tier is exactly what the
      // test at the top of the loop looks for.
      stack.push_back(further);
    }
  }
  return false;
}

bool all_finite(const FixedPoint& point) {
  return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

void check_design(const Design& design, std::vector<base::Diagnostic>& found) {
  if (design.stable_key.empty()) found.push_back(finding("missing_design_key", ""));
  if (design.geometry_kind != "convex_halfspace") {
    found.push_back(finding("unsupported_geometry_kind", design.geometry_kind));
  }
  if (design.gear.count == 0) found.push_back(finding("invalid_gear_count", "design"));
  // Geometry derives its tolerances from the precision: a non-finite or
  // non-positive one would make every comparison meaningless.
  if (!(std::isfinite(design.precision) && design.precision > 0.0)) {
    found.push_back(finding("numeric_value_out_of_range", "precision"));
  }
}

// Refuses what expansion could never lay out, with the codes expansion
// itself reports, so a design that passes always expands.
void check_layout_possible(const Tier& tier, std::vector<base::Diagnostic>& found) {
  const std::uint32_t gear = tier.gear.count;
  // The test for a fold of 0 must come first, since the remainder would otherwise divide by zero.
  // On a gear of 96 a fold of 8 leaves 0 and passes, while a fold of 7 leaves 5 and is refused. A
  // gear of 0 leaves 0 for every other fold, so it falls to the next check.
  if (tier.generator.representation == IndexRepresentation::orbit &&
      (tier.radial_fold == 0 || gear % tier.radial_fold != 0)) {
    found.push_back(finding("inexact_radial_symmetry_on_gear", tier.stable_key));
  }
  // A listed index on a gear of 0 is already refused by `canonical_index`;
  // only a tier with nothing listed needs its own finding.
  if (gear == 0 && tier.generator.listing.empty()) {
    found.push_back(finding("invalid_gear_count", tier.stable_key));
  }
}

void check_tiers_first_pass(const Design& design, std::vector<base::Diagnostic>& found) {
  std::set<std::string> keys;
  std::set<base::TierId> ids;
  for (const Tier& tier : design.tiers) {
    const FacetGenerator& generator = tier.generator;
    const std::string& key = tier.stable_key;
    if (key.empty()) found.push_back(finding("missing_tier_key", tier.name));
    // At most one finding per tier: when the key is already taken the id is not inserted at all.
    // Empty keys count too, so a second tier without a key is also a duplicate.
    if (!keys.insert(key).second || !ids.insert(tier.id).second) {
      found.push_back(finding("duplicate_tier_identity", key));
    }

    // One flag gathers the angle, the offset and all listed fractions, so a tier with several
    // non-finite values gets a single finding.
    bool finite = std::isfinite(generator.mast_angle_radians) && std::isfinite(generator.offset);
    for (const ListedIndex& entry : generator.listing) {
      if (!std::isfinite(entry.fraction)) finite = false;
    }
    if (!finite) found.push_back(finding("non_finite_authoring_value", key));
    const double angle = generator.mast_angle_radians;
    // Both ends of the range are allowed. NaN fails both comparisons and so is reported only as
    // non-finite, whereas an infinite angle gets both findings.
    if (angle < 0.0 || angle > half_pi) found.push_back(finding("mast_angle_out_of_range", key));

    check_layout_possible(tier, found);

    // Set by a bad index or fraction in the listing, and keeps the tier from being laid out below.
    bool index_finding = false;
    for (const ListedIndex& entry : generator.listing) {
      auto canonical = tier.gear.canonical_index(entry.index);
      if (!canonical) {
        index_finding = true;
        // The gear's own diagnostics are passed on as they are, so their codes and subjects are
        // not chosen here.
        for (base::Diagnostic& diagnostic : canonical.error()) {
          found.push_back(std::move(diagnostic));
        }
      }
    }
    for (const ListedIndex& entry : generator.listing) {
      // Non-finite fractions have their finding already. The bound is strict: 0.999 and -0.999
      // pass, 1.0 and -1.0 do not.
      if (std::isfinite(entry.fraction) && std::fabs(entry.fraction) >= 1.0) {
        index_finding = true;
        found.push_back(finding("index_fraction_out_of_range", key));
      }
    }
    // Duplicates are looked for among the facets as laid out, not in the listing, so facets that
    // the layout itself adds are compared as well. Only the index is compared, and the first
    // repeat ends the search with one finding for the tier.
    if (!index_finding) {
      std::set<std::uint32_t> laid;
      for (const LaidFacet& facet : facet_layout(tier)) {
        if (!laid.insert(facet.index).second) {
          found.push_back(finding("duplicate_tier_index", key));
          break;
        }
      }
    }
  }
}

// Must run after `normalise_meet_points`, because the construction checks compare references as
// they stand.
void check_tiers_second_pass(const Design& design, std::vector<base::Diagnostic>& found) {
  for (const Tier& tier : design.tiers) {
    const FacetGenerator& generator = tier.generator;
    const std::string& key = tier.stable_key;
    if (generator.angle_rounding_step_radians) {
      const double step = *generator.angle_rounding_step_radians;
      // The negated form also catches NaN, and it keeps a step of 0 out of the division below.
      if (!(std::isfinite(step) && step > 0.0)) {
        found.push_back(finding("invalid_angle_rounding_step", key));
      } else {
        const double steps = generator.mast_angle_radians / step;
        // Same tolerance as `on_rounding_step`, but with separate codes for a bad step and an
        // angle off a good one. A NaN angle compares false and adds nothing here, having been
        // reported in the first pass.
        if (std::fabs(steps - std::round(steps)) > 1e-6) {
          found.push_back(finding("angle_not_on_rounding_step", key));
        }
      }
    }
    if (!generator.construction) continue;
    for (base::Diagnostic& diagnostic : validate_construction(design, tier)) {
      found.push_back(std::move(diagnostic));
    }
    if (on_construction_cycle(design, tier)) found.push_back(finding("construction_cycle", key));
  }
}

// The design is not const because an empty range is removed from it; everything else here only
// reads.
void check_design_facts(Design& design, std::vector<base::Diagnostic>& found) {
  const std::string& key = design.stable_key;
  if (design.designed_ri_range) {
    const RiRange& range = *design.designed_ri_range;
    if (!range.low && !range.high) {
      // A range with neither bound says nothing, so it is dropped rather than reported. `range`
      // dangles after the reset and must not be used past it.
      design.designed_ri_range.reset();
    } else {
      const bool low_bad = range.low && !(std::isfinite(*range.low) && *range.low > 1.0);
      // Either bound may stand alone. With both, a low of 1.6 and a high of 1.5 is refused, while
      // equal bounds pass.
      const bool high_bad = range.high && (!(std::isfinite(*range.high) && *range.high > 1.0) ||
                                           (range.low && *range.high < *range.low));
      if (low_bad || high_bad) found.push_back(finding("invalid_ri_range", key));
    }
  }
  if (design.working_material) {
    const WorkingMaterial& material = *design.working_material;
    if (!(std::isfinite(material.refractive_index) && material.refractive_index > 1.0)) {
      found.push_back(finding("invalid_working_refractive_index", key));
    }
    // Dispersion is optional, and unlike the refractive index it may be 0.
    if (material.dispersion &&
        !(std::isfinite(*material.dispersion) && *material.dispersion >= 0.0)) {
      found.push_back(finding("invalid_working_material", key));
    }
  }
  if (design.planning_size) {
    const PlanningSize& size = *design.planning_size;
    if (!planning_width_valid(size.width_mm)) {
      found.push_back(finding("invalid_planning_size", key));
    }
    if (size.specific_gravity) {
      if (!specific_gravity_valid(*size.specific_gravity)) {
        found.push_back(finding("invalid_specific_gravity", key));
      }
    }
  }
  if (design.lineage) {
    for (const LineageStage& stage : design.lineage->stages) {
      // The list of keys may be left empty, but once filled it must be as long as the list of
      // tiers it goes with. One finding covers the whole lineage.
      if (!stage.meets_lost_tier_keys.empty() &&
          stage.meets_lost_tier_keys.size() != stage.meets_lost_tiers.size()) {
        found.push_back(finding("invalid_lineage", key));
        break;
      }
    }
  }
  // Without a lineage there are 0 stages, so any mark is refused. Marks count from 0: with 2
  // stages, 0 and 1 pass and 2 does not.
  const std::uint64_t stages = design.lineage ? design.lineage->stages.size() : 0;
  for (const Tier& tier : design.tiers) {
    if (tier.instruction_predates_stage && *tier.instruction_predates_stage >= stages) {
      found.push_back(finding("instruction_mark_stage_not_found", tier.stable_key));
    }
  }
}

void check_lineage_relation(const Design& design, std::vector<base::Diagnostic>& found) {
  if (!design.lineage) return;
  const Lineage& lineage = *design.lineage;
  const std::string& key = design.stable_key;
  // Any single trace of a source counts here, whereas `source_named` below needs both the key and
  // the topology hash. An original design must have no trace at all, a derived one must have both
  // of those.
  const bool has_source = lineage.source_design_id != base::DesignId{} ||
                          !lineage.source_design_key.empty() || !lineage.source_hash.empty() ||
                          !lineage.source_topology_hash.empty();
  const bool derived = lineage.relation == LineageRelation::based_on ||
                       lineage.relation == LineageRelation::reangled;
  const bool source_named =
      !lineage.source_design_key.empty() && !lineage.source_topology_hash.empty();
  if (derived && !source_named) found.push_back(finding("lineage_source_missing", key));
  // The hash is compared only when the source is named, so a missing hash is reported as a missing
  // source and not also as a changed topology. A `based_on` design may change its arrangement
  // freely. The hash ignores tier order, so it can be taken before the tiers are sorted.
  if (lineage.relation == LineageRelation::reangled && source_named &&
      topology_hash(design) != lineage.source_topology_hash) {
    found.push_back(finding("lineage_reangled_topology_changed", key));
  }
  if (lineage.relation == LineageRelation::original) {
    if (has_source) found.push_back(finding("lineage_original_has_source", key));
    if (!design.provenance.source_hash.empty()) {
      found.push_back(finding("lineage_original_was_imported", key));
    }
  }
}

void check_cutting_sequence(const Design& design, std::vector<base::Diagnostic>& found) {
  const CuttingSequence& sequence = design.cutting_sequence;
  const std::string& key = design.stable_key;
  if (sequence.schema != 1) {
    found.push_back(finding("unsupported_cutting_sequence_schema", decimal(sequence.schema)));
  }
  std::set<base::SequenceEntryId> entry_ids;
  std::set<base::TierId> sequenced;
  for (const CuttingSequenceEntry& entry : sequence.entries) {
    // A default id counts as no identity and shares the code for a repeated one.
    if (entry.id == base::SequenceEntryId{} || !entry_ids.insert(entry.id).second) {
      found.push_back(finding("duplicate_sequence_entry_identity", key));
    }
    const Tier* tier = find_tier(design, entry.tier_id);
    if (tier == nullptr) {
      found.push_back(finding("sequence_tier_not_found", entry.tier_id.to_string()));
      // An entry for an unknown tier must not reach `sequenced`, or it could make up the count for
      // a tier that was left out.
      continue;
    }
    if (!sequenced.insert(entry.tier_id).second) {
      found.push_back(finding("duplicate_sequence_tier", entry.tier_id.to_string()));
    }
    if (entry.kind != tier->kind) {
      found.push_back(finding("sequence_tier_kind_mismatch", entry.tier_id.to_string()));
    }
  }
  // The set holds distinct known tiers, so a repeated entry cannot hide a missing one: five tiers
  // sequenced as A, B, C, D, D give 4 against 5, and the sequence is incomplete.
  if (sequenced.size() != design.tiers.size()) {
    found.push_back(finding("incomplete_cutting_sequence", key));
  }
}

bool tier_order(const Tier& a, const Tier& b) {
  if (a.stable_key != b.stable_key) return a.stable_key < b.stable_key;
  return a.id < b.id;
}

}  // namespace

std::vector<base::Diagnostic> validate_construction(const Design& design, const Tier& tier) {
  if (!tier.generator.construction) return {};
  const Construction& construction = *tier.generator.construction;
  ConstructionFindings findings{tier.stable_key, {}};

  if (tier_indexes(tier).empty()) findings.raise("construction_tier_has_no_facets");
  if (construction.points.size() != required_points(construction.kind)) {
    findings.raise("construction_point_count");
  }
  const int branch = construction.branch;
  // Only -1, 0 and 1 are accepted, and `angle_two_points` is the one kind that may use a value
  // other than 0.
  if (branch < -1 || branch > 1 ||
      (branch != 0 && construction.kind != ConstructionKind::angle_two_points)) {
    findings.raise("invalid_construction_branch");
  }

  for (const ConstructionPoint& point : construction.points) {
    if (const auto* between = std::get_if<BetweenPoint>(&point)) {
      // Both ends of the span are allowed, and NaN fails the comparison and is refused.
      if (!(std::isfinite(between->ratio) && between->ratio >= 0.0 && between->ratio <= 1.0)) {
        findings.raise("construction_ratio_out_of_range");
      }
      if (repeats_facet(between->from) || repeats_facet(between->to)) {
        findings.raise("construction_meet_repeats_facet");
      }
      if (between->from == between->to) findings.raise("construction_points_coincide");
    } else if (const auto* meet = std::get_if<MeetPoint>(&point)) {
      if (repeats_facet(*meet)) findings.raise("construction_meet_repeats_facet");
    } else if (const auto* fixed = std::get_if<FixedPoint>(&point)) {
      if (!all_finite(*fixed)) findings.raise("non_finite_construction_value");
    }
  }
  // Variant equality already requires the same alternative.
  for (std::size_t i = 0; i < construction.points.size(); ++i) {
    // Each pair is compared once: three points give 0 with 1, 0 with 2, and 1 with 2. Meets
    // compare equal only because their facets were sorted beforehand.
    for (std::size_t j = i + 1; j < construction.points.size(); ++j) {
      if (construction.points[i] == construction.points[j]) {
        findings.raise("construction_points_coincide");
      }
    }
  }

  for (const FacetReference& reference : facet_references(construction)) {
    // No early exit: a reference to the tier itself still goes through the gear and index checks
    // below.
    if (reference.tier_id == tier.id) {
      findings.raise("construction_references_own_tier");
    }
    const Tier* referred = find_tier(design, reference.tier_id);
    if (referred == nullptr) {
      findings.raise("construction_tier_not_found");
    } else if (referred->gear.count == reference.gear) {
      const std::vector<std::uint32_t> indexes = tier_indexes(*referred);
      if (std::find(indexes.begin(), indexes.end(), reference.index) == indexes.end()) {
        findings.raise("construction_facet_not_found");
      }
    } else {
      findings.raise("construction_reference_gear_mismatch");
    }
  }

  if (tier.generator.angle_rounding_step_radians && solves_angle(construction.kind)) {
    findings.raise("rounded_angle_is_solved");
  }
  // A member of a local object is not moved implicitly on return, so without the explicit move the
  // list would be copied.
  return std::move(findings.found);
}

// Takes the design by value because it is edited on the way. Every check runs even after earlier
// ones have found something, so each must cope with a design already known to be bad.
base::Expected<Design> canonicalize_design(Design design) {
  std::vector<base::Diagnostic> found;
  check_design(design, found);
  check_tiers_first_pass(design, found);
  // Has to stay between the two passes, as the second compares meets that this call makes
  // canonical.
  normalise_meet_points(design);
  check_tiers_second_pass(design, found);
  check_design_facts(design, found);
  check_lineage_relation(design, found);
  check_cutting_sequence(design, found);

  // Only errors refuse the design. Findings of any other severity do not stop it, and on success
  // they are dropped with `found`.
  const bool failed = std::any_of(found.begin(), found.end(), [](const base::Diagnostic& d) {
    return d.severity == base::Severity::error;
  });
  if (failed) {
    base::canonicalize(found);
    return std::unexpected(std::move(found));
  }
  // Sorted last and only on success, so earlier findings were gathered in the order the tiers were
  // given.
  std::stable_sort(design.tiers.begin(), design.tiers.end(), tier_order);
  return design;
}

}  // namespace orvel::domain
