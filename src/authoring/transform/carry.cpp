// Carrying constructions and rounding steps through a change, and the meets
// a change takes apart.

#include "authoring/transform/detail/whole_carry.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "authoring/kernel/kernel.hpp"
#include "authoring/transform/detail/carry.hpp"
#include "authoring/transform/detail/facet_mapping.hpp"
#include "authoring/transform/detail/retier.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace {

// Takes tier constructions and angle rounding steps through a change of the design, and finds the
// meets that the change breaks. The mapping entry point first maps and retiers the facets, then
// carries the constructions and last clears rounding steps that no longer apply, all on one shared
// result whose design and lists are amended in place. Carrying depends on the list of moves being
// filled beforehand, because references are matched by the facet each move started from. The
// comparison of meets stands apart and works from two designs, their solids and the moves between
// them.
std::uint32_t full_index(std::uint32_t index, std::uint32_t gear) {
  return index == 0 ? gear : index;
}

// The reference names the facet the move started from.
bool matches(const domain::FacetReference& reference, const FacetMove& move) {
  // Both indices pass through `full_index`, so on a 96 gear index 0 and index 96 name the same
  // facet.
  return reference.tier_id == move.from.tier_id && reference.gear == move.from.gear &&
         full_index(reference.index, reference.gear) == full_index(move.from.index, move.from.gear);
}

// The earliest matching move wins. The pointer refers into `moves` and lasts only while that
// vector is unchanged.
const FacetMove* first_match(const domain::FacetReference& reference,
                             const std::vector<FacetMove>& moves) {
  for (const FacetMove& move : moves) {
    if (matches(reference, move)) return &move;
  }
  return nullptr;
}

// Only the construction is dropped; the tier keeps its other generator values and so its present
// geometry.
void detach(Transformed& result, domain::Tier& tier) {
  tier.generator.construction.reset();
  result.detached.push_back(tier.id);
}

domain::Tier* tier_of(domain::Design& design, const base::TierId& id) {
  for (domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// The solved plane still coincides with one of the tier's own facets.
bool still_holds(const domain::Design& design, const domain::Tier& tier,
                 const Tolerances& tolerances) {
  // Dereferences the construction, so the caller must have checked that the tier has one.
  const auto solved = solve(design, tier, *tier.generator.construction, tolerances);
  if (!solved) return false;
  if (domain::facet_layout(tier).empty()) return false;
  const double offset = tier.generator.offset;
  // The tolerance is relative for offsets above 1 and absolute below: an offset of 5 allows 5e-9,
  // one of 0.2 allows 1e-9.
  if (std::fabs(solved->depth - offset) > std::max(offset, 1.0) * 1e-9) return false;
  const std::vector<FacetCopy> copies = facet_copies(tier);
  // One agreeing copy is enough, since the solved plane may fall on any of the tier's facets.
  return std::any_of(copies.begin(), copies.end(), [&](const FacetCopy& copy) {
    return geometry::length(geometry::subtract(copy.normal, solved->normal)) <= 1e-9;
  });
}

struct FacetKey {
  base::TierId tier;
  std::uint32_t index = 0;
  friend auto operator<=>(const FacetKey&, const FacetKey&) = default;
};

std::map<FacetKey, std::string> facet_table(const domain::Design& design) {
  std::map<FacetKey, std::string> table;
  for (const domain::FacetInstance& facet : domain::expand_facets(design).facets) {
    // A facet without an index is filed under 0, and a later facet with the same key replaces the
    // earlier one.
    table[{facet.semantic_id.tier_id, facet.index.value_or(0)}] = facet.semantic_id.to_string();
  }
  return table;
}

std::vector<std::uint64_t> meet_places(const geometry::Solid& solid) {
  std::vector<std::uint64_t> places;
  for (std::size_t i = 0; i < solid.vertices.size(); ++i) {
    // Three planes already fix a point, so a vertex counts as a meet only from the fourth plane
    // on.
    if (solid.vertices[i].planes.size() >= 4) places.push_back(i);
  }
  return places;
}

}  // namespace

namespace detail {

// Keeps a construction only if every facet it refers to has moved, then brings its fixed points
// and references along. Under the nearest policy the carried tiers are solved again; under any
// other policy they are only checked, and those that no longer agree with their tier are detached.
void carry(Transformed& result, IndexPolicy policy, const TierMaps& map_of,
           const Tolerances& tolerances) {
  for (domain::Tier& tier : result.design.tiers) {
    if (!tier.generator.construction) continue;
    domain::Construction& construction = *tier.generator.construction;
    const std::vector<domain::FacetReference> references = domain::facet_references(construction);
    // True for an empty list too, so a construction that refers to no facets is not detached here.
    const bool all_moved = std::all_of(
        references.begin(), references.end(),
        [&](const domain::FacetReference& r) { return first_match(r, result.moves) != nullptr; });
    if (!all_moved) {
      detach(result, tier);
      continue;
    }
    // Without a map function, or when it gives no map for this tier, fixed points stay where they
    // are.
    if (const std::optional<DesignMap> map = map_of ? map_of(tier) : std::nullopt) {
      for (domain::ConstructionPoint& point : construction.points) {
        if (auto* fixed = std::get_if<domain::FixedPoint>(&point)) {
          const geometry::Vec3 moved = geometry::add(
              geometry::apply(map->linear, {fixed->x, fixed->y, fixed->z}), map->translation);
          *fixed = {moved.x, moved.y, moved.z};
        }
      }
    }
    if (policy == IndexPolicy::nearest) {
      std::optional<domain::Construction> kept =
          domain::transition(construction, domain::ConstructionEvent::indexes_transformed);
      // When the transition yields no construction, the tier is detached and never reaches the
      // carried list.
      if (!kept) {
        detach(result, tier);
        continue;
      }
      construction = std::move(*kept);
    }
    result.carried.push_back(tier.id);
  }

  // Rewriting waits until every tier has been tested above, because the moves are matched against
  // the old names. Each reference is replaced by the target of its first matching move.
  domain::rewrite_facet_references(
      result.design,
      [&](const domain::FacetReference& reference) -> std::optional<domain::FacetReference> {
        if (const FacetMove* move = first_match(reference, result.moves)) return move->to;
        return std::nullopt;
      });

  if (policy == IndexPolicy::nearest) {
    // An empty list would ask `resolve` for every constructed tier; with
    // nothing carried there is nothing to solve again.
    if (result.carried.empty()) return;
    Resolution resolution = resolve(result.design, result.carried, tolerances, nullptr);
    result.design = std::move(resolution.design);
    for (const TierOutcome& outcome : resolution.outcomes) {
      // A carried tier whose solve did not succeed is not added to `resolved`, though it stays in
      // `carried`.
      if (outcome.status == OutcomeStatus::solved) result.resolved.push_back(outcome.tier);
    }
    return;
  }

  for (const base::TierId& id : domain::construction_order(result.design)) {
    domain::Tier* tier = tier_of(result.design, id);
    if (tier == nullptr || !tier->generator.construction ||
        !domain::follows_points(*tier->generator.construction)) {
      continue;
    }
    if (still_holds(result.design, *tier, tolerances)) continue;
    // Removed from `carried` before it is detached, so the tier does not appear in both lists.
    std::erase(result.carried, id);
    detach(result, *tier);
  }
}

// Clears the rounding step of each tier that is no longer on it, so that the step does not claim
// an angle the tier lacks.
void unround_moved(Transformed& result) {
  for (domain::Tier& tier : result.design.tiers) {
    if (domain::on_rounding_step(tier)) continue;
    tier.generator.angle_rounding_step_radians.reset();
    // The list may already name the tier, and an id should appear in it once.
    if (std::find(result.unrounded.begin(), result.unrounded.end(), tier.id) ==
        result.unrounded.end()) {
      result.unrounded.push_back(tier.id);
    }
  }
}

}  // namespace detail

base::Expected<Transformed> map_design(const domain::Design& design, const DesignMap& map,
                                       IndexPolicy policy, const Tolerances& tolerances) {
  auto mapped = map_facets(design, map);
  if (!mapped) return std::unexpected(std::move(mapped.error()));
  Transformed result = retier(design, *mapped, policy, design.gear.count, tolerances);
  // Every tier gets the same map here; the callback form lets other callers choose one per tier.
  detail::carry(
      result, policy, [&](const domain::Tier&) { return std::optional(map); }, tolerances);
  // Runs after the carry, which can replace the whole design by solving it again, so the steps are
  // judged on the final angles.
  detail::unround_moved(result);
  return result;
}

MeetsThrough meets_through(const domain::Design& before, const domain::Design& after,
                           const std::vector<FacetMove>& moves) {
  const geometry::DesignReconstruction old_stone = geometry::reconstruct_design(before);
  const geometry::DesignReconstruction new_stone = geometry::reconstruct_design(after);
  // An empty result here means that a solid could not be built, not that every meet survived.
  if (!old_stone.reconstruction.solid || !new_stone.reconstruction.solid) return {};
  return meets_through(before, after, *old_stone.reconstruction.solid,
                       *new_stone.reconstruction.solid, moves);
}

// An old meet survives if some new meet holds the counterparts of all its facets. Lost meets are
// listed by their old vertex index, and tiers are reported when their facets touch fewer meets
// than before.
MeetsThrough meets_through(const domain::Design& before, const domain::Design& after,
                           const geometry::Solid& old_solid, const geometry::Solid& new_solid,
                           const std::vector<FacetMove>& moves) {
  MeetsThrough result;
  const std::vector<std::uint64_t> old_meets = meet_places(old_solid);
  const std::vector<std::uint64_t> new_meets = meet_places(new_solid);
  result.meets_before = old_meets.size();

  const std::map<FacetKey, std::string> old_table = facet_table(before);
  const std::map<FacetKey, std::string> new_table = facet_table(after);
  std::unordered_map<std::string, base::TierId> new_tier_of;
  std::set<std::string> new_texts;
  for (const auto& [key, text] : new_table) {
    new_texts.insert(text);
    new_tier_of.emplace(text, key.tier);
  }

  std::unordered_map<std::string, std::optional<std::string>> counterpart;
  for (const auto& [key, text] : old_table) {
    // Facets whose name exists in both designs start as their own counterparts; the moves below
    // override this.
    if (new_texts.contains(text)) counterpart[text] = text;
  }
  for (const FacetMove& move : moves) {
    const auto from = old_table.find({move.from.tier_id, move.from.index});
    if (from == old_table.end()) continue;
    const auto to = new_table.find({move.to.tier_id, move.to.index});
    if (to != new_table.end()) {
      counterpart[from->second] = to->second;
    } else {
      // An entry without a value marks a facet that moved to a place where no new facet exists, so
      // its meets count as lost.
      counterpart[from->second] = std::nullopt;
    }
  }

  std::unordered_map<std::string, std::vector<std::uint64_t>> new_meets_of;
  for (const std::uint64_t place : new_meets) {
    for (const std::string& text : new_solid.vertices[place].planes) {
      new_meets_of[text].push_back(place);
    }
  }
  std::unordered_map<std::string, std::uint64_t> old_meet_count;
  for (const std::uint64_t place : old_meets) {
    for (const std::string& text : old_solid.vertices[place].planes) ++old_meet_count[text];
  }

  for (const std::uint64_t place : old_meets) {
    const std::vector<std::string>& facets = old_solid.vertices[place].planes;
    // Unset means that no facet has been looked at yet, while an empty list means that no new meet
    // is left. The loop intersects the lists: with counterparts at new meets {3, 7}, {7, 9} and
    // {7}, only 7 remains and the meet is kept.
    std::optional<std::vector<std::uint64_t>> candidates;
    for (const std::string& text : facets) {
      const auto found = counterpart.find(text);
      const std::vector<std::uint64_t>* list = nullptr;
      if (found != counterpart.end() && found->second) {
        const auto meets = new_meets_of.find(*found->second);
        if (meets != new_meets_of.end()) list = &meets->second;
      }
      if (list == nullptr) {
        candidates = std::vector<std::uint64_t>{};
      } else if (!candidates) {
        candidates = *list;
      } else {
        std::erase_if(*candidates, [&](std::uint64_t c) {
          return std::find(list->begin(), list->end(), c) == list->end();
        });
      }
      if (candidates->empty()) break;
    }
    if (!candidates || candidates->empty()) result.lost.push_back({place, facets});
  }

  // For each tier of the new design, the facet-and-meet pairs before and after. A meet touched by
  // two facets of one tier counts twice.
  std::map<base::TierId, std::pair<std::uint64_t, std::uint64_t>> counts;
  for (const auto& [text, mapped] : counterpart) {
    if (!mapped) continue;
    const auto tier = new_tier_of.find(*mapped);
    if (tier == new_tier_of.end()) continue;
    const auto seen = old_meet_count.find(text);
    // Old meets are credited to the tier where the facet now sits, so a facet that changed tier is
    // compared in its new home.
    counts[tier->second].first += seen == old_meet_count.end() ? 0 : seen->second;
  }
  for (const auto& [text, tier] : new_tier_of) {
    const auto meets = new_meets_of.find(text);
    counts[tier].second += meets == new_meets_of.end() ? 0 : meets->second.size();
  }
  for (const domain::Tier& tier : after.tiers) {
    const auto found = counts.find(tier.id);
    // Only a drop is reported: 12 before and 8 after is listed, while 8 and 8 or 8 and 12 is not.
    if (found == counts.end() || found->second.second >= found->second.first) continue;
    result.tiers.push_back(
        {tier.id, domain::tier_label(tier), found->second.first, found->second.second});
  }
  return result;
}

}  // namespace orvel::authoring
