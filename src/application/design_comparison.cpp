// The small comparisons and lineage upkeep that staging an edit needs:
// whether constructions still resolve, whether planes moved, whether two
// designs cut the same planes, and the snapshots a lineage keeps.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/lineage.hpp"
#include "domain/construction.hpp"
#include "domain/expansion.hpp"
#include "domain/layout.hpp"
#include "domain/topology.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/tolerance.hpp"

namespace orvel::application::detail {
namespace {

// The pointer reaches into the design's own tier list, so it holds only until that list changes.
// Null means no tier carries the id, and each caller tests for it.
const domain::Tier* tier_with_id(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// One facet that no longer resolves fails the whole meet; a meet that lists no facets passes.
bool meet_resolves(const domain::Design& design, const domain::MeetPoint& meet) {
  return std::all_of(meet.facets.begin(), meet.facets.end(), [&](const domain::FacetReference& r) {
    return reference_resolves(design, r);
  });
}

// One expanded facet as a plane: its identity text, outward normal and offset.
struct FacetPlane {
  // Only planes_moved pairs planes by this text; same_planes leaves it out, so it can match facets
  // of different tiers.
  std::string key;
  domain::FacetSide side = domain::FacetSide::crown;
  geometry::Vec3 normal{};
  double offset = 0.0;
};

// Planes come out in expansion order, which follows the design. Callers that compare two designs
// have to sort or search rather than pair by position.
std::vector<FacetPlane> facet_planes(const domain::Design& design) {
  const domain::Expansion expansion = domain::expand_facets(design);
  std::vector<FacetPlane> planes;
  planes.reserve(expansion.facets.size());
  for (const domain::FacetInstance& facet : expansion.facets) {
    planes.push_back(
        {facet.semantic_id.to_string(), facet.side,
         geometry::facet_normal(facet.side, facet.mast_angle_radians, facet.azimuth_radians),
         facet.offset});
  }
  return planes;
}

}  // namespace

// A reference holds when its tier exists, still has the gear the reference was written for, and
// still cuts a facet at that index. A tier moved to another gear therefore breaks references to it
// even where the index number survives.
bool reference_resolves(const domain::Design& design, const domain::FacetReference& reference) {
  const domain::Tier* tier = tier_with_id(design, reference.tier_id);
  if (tier == nullptr || tier->gear.count != reference.gear) return false;
  // Index 0 and the full gear count are the same tooth: on a 96 gear a reference to 0 is looked up
  // as 96.
  const std::uint32_t index = reference.index == 0 ? tier->gear.count : reference.index;
  const std::vector<std::uint32_t> indexes = domain::tier_indexes(*tier);
  return std::find(indexes.begin(), indexes.end(), index) != indexes.end();
}

// Only meet points and between points are checked for facet references; points of other kinds, and
// a construction without points, count as resolved.
bool construction_resolves(const domain::Design& design, const domain::Construction& construction) {
  for (const domain::ConstructionPoint& point : construction.points) {
    if (const auto* meet = std::get_if<domain::MeetPoint>(&point)) {
      if (!meet_resolves(design, *meet)) return false;
    } else if (const auto* between = std::get_if<domain::BetweenPoint>(&point)) {
      if (!meet_resolves(design, between->from) || !meet_resolves(design, between->to))
        return false;
    }
  }
  return true;
}

// Drops the construction of each tier whose references no longer resolve, and returns those tiers'
// ids in design order so the caller can report them. The rest of the tier is left as it stands.
std::vector<base::TierId> detach_dangling(domain::Design& design,
                                          const std::vector<base::TierId>& changed) {
  std::vector<base::TierId> detached;
  for (domain::Tier& tier : design.tiers) {
    if (!tier.generator.construction) continue;
    // Tiers the caller lists as changed keep their construction here, resolved or not.
    if (std::find(changed.begin(), changed.end(), tier.id) != changed.end()) continue;
    if (construction_resolves(design, *tier.generator.construction)) continue;
    tier.generator.construction.reset();
    detached.push_back(tier.id);
  }
  return detached;
}

// Compares exactly, without tolerance, so the smallest change of a normal or offset counts as a
// move. A facet that appears, disappears or changes its identity text counts too.
bool planes_moved(const domain::Design& before, const domain::Design& after) {
  std::vector<FacetPlane> a = facet_planes(before);
  std::vector<FacetPlane> b = facet_planes(after);
  if (a.size() != b.size()) return true;
  const auto by_key = [](const FacetPlane& x, const FacetPlane& y) { return x.key < y.key; };
  // Sorting by identity lines up the same facet in both lists, so reordering tiers alone is not
  // taken for a move.
  std::stable_sort(a.begin(), a.end(), by_key);
  std::stable_sort(b.begin(), b.end(), by_key);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key) return true;
    if (a[i].normal.x != b[i].normal.x || a[i].normal.y != b[i].normal.y ||
        a[i].normal.z != b[i].normal.z || a[i].offset != b[i].offset) {
      return true;
    }
  }
  return false;
}

// Asks whether both designs cut the same set of planes within tolerance, whatever their tiers are
// called or how facets are grouped into them.
bool same_planes(const domain::Design& a, const domain::Design& b) {
  const std::vector<FacetPlane> left = facet_planes(a);
  std::vector<FacetPlane> right = facet_planes(b);
  if (left.size() != right.size()) return false;
  // The offset tolerance grows with the largest offset in the first design but never drops below
  // 1e-9: a largest offset of 5 allows 5e-9, a largest of 0.4 still allows 1e-9.
  double scale = 1.0;
  for (const FacetPlane& plane : left) scale = std::max(scale, std::fabs(plane.offset));
  const geometry::TolerancePolicy policy = geometry::TolerancePolicy::version_1();
  for (const FacetPlane& plane : left) {
    const auto partner = std::find_if(right.begin(), right.end(), [&](const FacetPlane& other) {
      return other.side == plane.side &&
             geometry::same_normal(plane.normal, other.normal, policy) &&
             std::fabs(plane.offset - other.offset) <= scale * 1e-9;
    });
    if (partner == right.end()) return false;
    // A matched plane is used up, so two equal planes on the left need two on the right. As the
    // counts were equal, nothing can be left over on the right at the end.
    right.erase(partner);
  }
  return true;
}

std::vector<domain::SourceTier> source_tiers(const domain::Design& design) {
  std::vector<domain::SourceTier> tiers;
  tiers.reserve(design.tiers.size());
  for (const domain::Tier& tier : design.tiers) {
    // Preform tiers shape the starting block, so a lineage snapshot leaves them out.
    if (tier.kind == domain::TierKind::preform) continue;
    tiers.push_back(source_tier_of(tier));
  }
  return tiers;
}

namespace {

// Identity, name and source hash come from the design in hand, while the tier snapshot is taken
// from its state before the edit.
domain::Lineage lineage_from_provenance(const domain::Design& design,
                                        const domain::Design& previous,
                                        domain::LineageRelation relation,
                                        std::string source_topology_hash) {
  domain::Lineage lineage;
  lineage.relation = relation;
  lineage.source_design_id = design.id;
  lineage.source_design_key = design.stable_key;
  lineage.source_name = design.name;
  lineage.source_hash = design.provenance.source_hash;
  lineage.source_topology_hash = std::move(source_topology_hash);
  lineage.source_tiers = source_tiers(previous);
  return lineage;
}

}  // namespace

// Writes a lineage only once: a design that already has one keeps it, so the snapshot stays that
// of the first edit. Without a source hash there is no source to point back to.
void record_reangled(domain::Design& design, const domain::Design& previous) {
  if (design.lineage || design.provenance.source_hash.empty()) return;
  design.lineage = lineage_from_provenance(design, previous, domain::LineageRelation::reangled,
                                           domain::topology_hash(design));
}

// A first structural edit starts a based_on lineage with the hash the caller took before the edit.
// A reangled lineage is only relabelled, keeping its source details and tiers; any other relation
// stays.
void record_structural(domain::Design& design, const domain::Design& previous,
                       const std::string& previous_topology_hash) {
  if (!design.lineage) {
    if (design.provenance.source_hash.empty()) return;
    design.lineage = lineage_from_provenance(design, previous, domain::LineageRelation::based_on,
                                             previous_topology_hash);
  } else if (design.lineage->relation == domain::LineageRelation::reangled) {
    design.lineage->relation = domain::LineageRelation::based_on;
  }
}

base::Diagnostic not_solid(const domain::Design& design,
                           const geometry::Reconstruction& reconstruction,
                           const base::TierId& tier) {
  switch (reconstruction.status) {
    case geometry::ReconstructionStatus::empty:
      return error("preview_removes_stone", "");
    case geometry::ReconstructionStatus::unbounded:
      return error("preview_not_closed", "");
    // Only this status can be traced to another tier, so it alone goes on to the search below.
    case geometry::ReconstructionStatus::near_parallel_planes:
      break;
    default:
      return error("preview_not_solid", "");
  }
  // This plain refusal is also the answer when the search finds no other tier to name.
  base::Diagnostic refusal = error("preview_repeats_facet", "");
  const domain::Expansion expansion = domain::expand_facets(design);
  // Diagnostics name facets by text, so the text is matched against the expanded facets; a text
  // that fits none gives null.
  const auto facet_named = [&](const std::string& text) -> const domain::FacetInstance* {
    for (const domain::FacetInstance& facet : expansion.facets) {
      if (facet.semantic_id.to_string() == text) return &facet;
    }
    return nullptr;
  };
  for (const base::Diagnostic& finding : reconstruction.diagnostics) {
    if (finding.code != "near_parallel") continue;
    const bool names_tier =
        std::any_of(finding.related_semantic_ids.begin(), finding.related_semantic_ids.end(),
                    [&](const std::string& text) {
                      const domain::FacetInstance* facet = facet_named(text);
                      return facet != nullptr && facet->semantic_id.tier_id == tier;
                    });
    if (!names_tier) continue;
    for (const std::string& text : finding.related_semantic_ids) {
      const domain::FacetInstance* facet = facet_named(text);
      // Facets of the edited tier itself are passed over, since the refusal has to name the other
      // tier it collides with. The first such tier ends the search.
      if (facet == nullptr || facet->semantic_id.tier_id == tier) continue;
      const domain::Tier* other = tier_with_id(design, facet->semantic_id.tier_id);
      if (other == nullptr) continue;
      refusal.subject = other->stable_key;
      refusal.parameters.push_back({"tier_name", other->name});
      refusal.parameters.push_back({"index", std::to_string(facet->index.value_or(0))});
      return refusal;
    }
  }
  return refusal;
}

}  // namespace orvel::application::detail
