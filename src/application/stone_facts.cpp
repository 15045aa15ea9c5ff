/*
 * Links a design's expanded facets to the faces of its solid through their identity texts, and
 * judges from the faces found whether each tier is still on the stone. stone_facts() makes that
 * judgement and as_cut() acts on it, taking the cut-away tiers out of a copy of the design. The
 * facts must therefore come from the same design, since tiers are looked up in them by identifier.
 * recut_of() needs no solid: it compares normals and offsets within the expansion, going through
 * the cutting sequence in order. coincidence() derives tolerances from the design's precision and
 * the size of the solid.
 */
#include "application/stone_facts.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "domain/readers.hpp"
#include "geometry/dimensions.hpp"
#include "geometry/reconstruction.hpp"
#include "geometry/vec3.hpp"
#include "geometry/vector_ops.hpp"

namespace orvel::application {

namespace {

// Two facets face the same way when their unit normals agree this closely.
constexpr double parallel_dot = 0.999999999999;
// A facet must lie this much deeper than its partner to count as recut.
constexpr double deeper_by = 1e-9;

const domain::Tier* find_tier(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

geometry::Vec3 normal_of(const domain::FacetInstance& facet) {
  return geometry::facet_normal(facet.side, facet.mast_angle_radians, facet.azimuth_radians);
}

}  // namespace

// Without a solid no facet is present, so every tier is marked cut away or blank cut away. Look at
// `solid` before trusting the tiers, as as_cut() does.
StoneFacts stone_facts(const domain::Design& design, std::shared_ptr<const geometry::Solid> solid) {
  StoneFacts facts;
  facts.solid = std::move(solid);

  const std::shared_ptr<const domain::Expansion> shared_expansion = domain::expanded(design);
  const domain::Expansion& expansion = *shared_expansion;
  std::unordered_map<std::string, base::TierId> tier_of_facet;
  tier_of_facet.reserve(expansion.facets.size());
  for (const domain::FacetInstance& facet : expansion.facets) {
    tier_of_facet.emplace(facet.semantic_id.to_string(), facet.semantic_id.tier_id);
  }

  if (facts.solid) {
    // Distance of the farthest vertex from the origin. Its square is an area, so the cutoff grows
    // with the stone: a reach of 2 gives 1e-6 * 2 * 2 = 4e-6, and a face of area 3e-6 is left out.
    double reach = 0.0;
    for (const geometry::Vertex& vertex : facts.solid->vertices) {
      reach = std::max(reach, geometry::length(vertex.position));
    }
    // A sliver left by rounding is not a facet the faceter can see or cut.
    const double negligible = 1e-6 * reach * reach;
    for (const geometry::Face& face : facts.solid->faces) {
      if (face.area > negligible) facts.present_facets.insert(face.id);
    }
  }

  std::set<base::TierId> tiers_on_stone;
  for (const std::string& text : facts.present_facets) {
    // A face whose text matches no expanded facet stays in present_facets but vouches for no tier.
    const auto found = tier_of_facet.find(text);
    if (found != tier_of_facet.end()) tiers_on_stone.insert(found->second);
  }
  for (const domain::Tier& tier : design.tiers) {
    StoneFacts::Presence presence = StoneFacts::Presence::on_stone;
    // One present facet is enough to keep the whole tier on the stone.
    if (!tiers_on_stone.contains(tier.id)) {
      presence = tier.kind == domain::TierKind::preform ? StoneFacts::Presence::blank_cut_away
                                                        : StoneFacts::Presence::cut_away;
    }
    facts.tiers.insert_or_assign(tier.id, presence);
  }
  return facts;
}

std::string cut_away_note(const domain::Tier& tier) {
  return domain::tier_label(tier) + " (cut away: no facets on the stone)";
}

// `cut_away` and `notes` are filled in the same step, so the same index in both means the same
// tier.
AsCut as_cut(const domain::Design& design, const StoneFacts& facts) {
  AsCut result;
  result.design = design;
  // Without a stone nothing can be judged cut away, so nothing is removed.
  if (!facts.solid) return result;

  std::set<base::TierId> removed;
  for (const domain::Tier& tier : design.tiers) {
    const auto found = facts.tiers.find(tier.id);
    // A tier the facts do not know is kept, and so is one marked blank_cut_away.
    if (found == facts.tiers.end() || found->second != StoneFacts::Presence::cut_away) continue;
    result.cut_away.push_back(tier.id);
    result.notes.push_back(cut_away_note(tier));
    removed.insert(tier.id);
  }
  if (removed.empty()) return result;

  std::erase_if(result.design.tiers,
                [&](const domain::Tier& tier) { return removed.contains(tier.id); });
  // The sequence is pruned with the tiers; otherwise its entries would name tiers the design no
  // longer holds.
  std::erase_if(result.design.cutting_sequence.entries,
                [&](const domain::CuttingSequenceEntry& entry) {
                  return removed.contains(entry.tier_id);
                });
  return result;
}

std::optional<plan::Recut> recut_of(const domain::Design& design, const domain::Expansion& expansion,
                                    const base::TierId& tier_id) {
  const domain::Tier* tier = find_tier(design, tier_id);
  if (tier == nullptr) return std::nullopt;
  std::vector<const domain::FacetInstance*> own;
  for (const domain::FacetInstance& facet : expansion.facets) {
    if (facet.semantic_id.tier_id == tier_id) own.push_back(&facet);
  }
  // With no facets of its own the tier would pass the loop below without a single comparison, and
  // last_partner would still be null when it is read.
  if (own.empty() || design.cutting_sequence.entries.empty()) return std::nullopt;

  for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    // Only tiers cut before this one can be cut again by it.
    if (entry.tier_id == tier_id) return std::nullopt;
    const domain::Tier* earlier = find_tier(design, entry.tier_id);
    // Entries that name no tier of the design and faces of the blank are passed over; neither can
    // be the earlier tier.
    if (earlier == nullptr || earlier->kind == domain::TierKind::preform) continue;

    std::vector<const domain::FacetInstance*> theirs;
    for (const domain::FacetInstance& facet : expansion.facets) {
      if (facet.semantic_id.tier_id == earlier->id) theirs.push_back(&facet);
    }
    const domain::FacetInstance* last_partner = nullptr;
    bool every_facet_deeper = true;
    for (const domain::FacetInstance* mine : own) {
      const geometry::Vec3 n = normal_of(*mine);
      const domain::FacetInstance* partner = nullptr;
      for (const domain::FacetInstance* candidate : theirs) {
        // A smaller offset is a deeper cut. Against a partner at 1.0, a facet at 0.95 counts, but
        // one at 1.0 - 5e-10 does not, being within deeper_by.
        if (geometry::dot(n, normal_of(*candidate)) > parallel_dot &&
            mine->offset < candidate->offset - deeper_by) {
          partner = candidate;
          break;
        }
      }
      if (partner == nullptr) {
        every_facet_deeper = false;
        break;
      }
      last_partner = partner;
    }
    // One facet without a partner rules out this earlier tier, and the search goes on with the
    // next entry. The earlier tier may have facets that are not cut again.
    if (!every_facet_deeper) continue;
    // The earlier offset is that of the partner found for the tier's last facet, while the tier's
    // own offset comes from its generator.
    return plan::Recut{.earlier_tier_id = earlier->id,
                       .earlier_label = domain::tier_label(*earlier),
                       .earlier_offset = last_partner->offset,
                       .offset = tier->generator.offset};
  }
  return std::nullopt;
}

bool Coincidence::capped() const noexcept {
  // An outline of no width gives a tolerance of zero, which must not replace the precision.
  return outline_tolerance > 0.0 && outline_tolerance < precision_tolerance;
}

double Coincidence::distance() const noexcept {
  return capped() ? outline_tolerance : precision_tolerance;
}

// Raises a very small distance to the floor, so measuring never works with less than girdle_floor.
double Coincidence::girdle() const noexcept { return std::max(distance(), girdle_floor); }

Coincidence coincidence(const domain::Design& design, const geometry::Solid& solid) {
  // The scale never falls below 1, so a small stone does not shrink the tolerances built on it.
  // With extent 2, outline width 1.5 and precision 0.0001, the precision tolerance is 0.0001 * 100
  // * 2 = 0.02 and the outline tolerance 0.0075, so distance() gives 0.0075. Precision 0.00001
  // gives 0.002, which is the smaller and is used.
  const double scale = std::max(geometry::farthest_extent(solid), 1.0);
  return Coincidence{.precision_tolerance = design.precision * 100.0 * scale,
                     .outline_tolerance = 0.005 * geometry::outline(solid).width(),
                     .girdle_floor = 1e-6 * scale};
}

}  // namespace orvel::application
