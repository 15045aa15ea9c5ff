// What a construction solves and which tiers it depends on, without solving it.
#include "domain/construction.hpp"

#include <algorithm>
#include <set>
#include <type_traits>

namespace orvel::domain {

namespace {

// Calls `visit` on every facet reference of one point, in point order.
template <class Point, class Visit>
void for_each_reference(Point& point, Visit&& visit) {
  // `Point` may be deduced const or non-const, so this one walk serves both the readers that
  // collect references and the rewrite that changes them in place. An alternative that matches
  // neither branch below holds no references and is passed over.
  std::visit(
      [&](auto& alternative) {
        using Alternative = std::remove_cvref_t<decltype(alternative)>;
        if constexpr (std::is_same_v<Alternative, MeetPoint>) {
          for (auto& reference : alternative.facets) visit(reference);
        } else if constexpr (std::is_same_v<Alternative, BetweenPoint>) {
          for (auto& reference : alternative.from.facets) visit(reference);
          for (auto& reference : alternative.to.facets) visit(reference);
        }
      },
      point);
}

// Returns the first tier with that id, or null. The pointer refers into `design.tiers`, so it is
// valid only while that vector is left alone.
const Tier* find_tier(const Design& design, const base::TierId& id) {
  for (const Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// Depth-first search over the references between constructed tiers. `ordered` and `failed` hold
// settled verdicts, so a tier reached by several routes is worked out once; `on_path` holds the
// tiers still being visited, which is how a cycle shows itself. The tier passed to `visit` must
// have a construction, since it is dereferenced unchecked.
struct OrderSearch {
  const Design& design;
  std::set<base::TierId> ordered;
  std::set<base::TierId> failed;
  std::set<base::TierId> on_path;
  std::vector<base::TierId> result;

  bool visit(const Tier& tier) {
    if (ordered.contains(tier.id)) return true;
    if (failed.contains(tier.id)) return false;
    // Meeting a tier that is still on the path closes a cycle. With A referring to B and B to A,
    // the second visit of A returns false, which fails B and then A.
    if (!on_path.insert(tier.id).second) {
      failed.insert(tier.id);
      return false;
    }
    bool ok = true;
    for (const base::TierId& id : referenced_tiers(*tier.generator.construction)) {
      const Tier* referred = find_tier(design, id);
      // A reference to a tier that is absent or has no construction sets no order, so it does not
      // hold this tier back.
      if (referred == nullptr || !referred->generator.construction) continue;
      if (referred->id == tier.id) {
        ok = false;
        continue;
      }
      // Every referred tier is still visited after a failure, so each one's
      // own standing is settled in this one search.
      if (!visit(*referred)) ok = false;
    }
    on_path.erase(tier.id);
    if (ok) {
      ordered.insert(tier.id);
      // A tier is appended only after the tiers it refers to have been, so if A refers to B the
      // result is B, A even when A stands first in the design.
      result.push_back(tier.id);
    } else {
      failed.insert(tier.id);
    }
    return ok;
  }
};

}  // namespace

// Together with `solves_index` this decides which edits a construction survives in `transition`:
// one that solves a value cannot stand once that value is set by hand.
bool solves_angle(ConstructionKind kind) noexcept {
  return kind == ConstructionKind::index_two_points || kind == ConstructionKind::three_points;
}

bool solves_index(ConstructionKind kind) noexcept {
  return kind == ConstructionKind::angle_two_points || kind == ConstructionKind::three_points;
}

bool follows_points(const Construction& construction) noexcept { return !construction.held; }

// Repeats are kept here, so a facet used by two points appears twice; `referenced_tiers` is the
// one that removes duplicates.
std::vector<FacetReference> facet_references(const Construction& construction) {
  std::vector<FacetReference> references;
  for (const ConstructionPoint& point : construction.points) {
    for_each_reference(point,
                       [&](const FacetReference& reference) { references.push_back(reference); });
  }
  return references;
}

// The linear search keeps first appearance: points that refer to tiers B, A, B give B, A.
std::vector<base::TierId> referenced_tiers(const Construction& construction) {
  std::vector<base::TierId> tiers;
  for (const FacetReference& reference : facet_references(construction)) {
    if (std::find(tiers.begin(), tiers.end(), reference.tier_id) == tiers.end()) {
      tiers.push_back(reference.tier_id);
    }
  }
  return tiers;
}

// Takes the construction by value and returns the edited copy, so the caller's own stays as it was
// until the result is stored.
std::optional<Construction> transition(Construction construction, ConstructionEvent event) {
  switch (event) {
    case ConstructionEvent::points_lost:
      construction.held = true;
      return construction;
    case ConstructionEvent::indexes_set:
      return construction;
    case ConstructionEvent::angle_set:
      // An angle set by hand fits only a construction that takes the angle as given and still
      // follows its points; a held one is dropped whatever its kind.
      if (solves_angle(construction.kind) || construction.held) return std::nullopt;
      return construction;
    case ConstructionEvent::offset_set:
      return std::nullopt;
    case ConstructionEvent::construction_set:
    case ConstructionEvent::follow_again:
      construction.held = false;
      return construction;
    case ConstructionEvent::indexes_transformed:
      // Moved indexes contradict a construction that solves the index itself; the other kinds take
      // the indexes as given and stay.
      if (solves_index(construction.kind)) return std::nullopt;
      return construction;
    case ConstructionEvent::tier_moved:
      return std::nullopt;
    case ConstructionEvent::angle_transformed:
      // The transform fixed the angle: keep solving only the depth, from the
      // first point.
      if (solves_angle(construction.kind)) {
        // The remaining kind uses one point, so the branch goes back to 0 and further points are
        // cut off. A kind that does not solve the angle passes through unchanged, and `held` is
        // left alone either way.
        construction.kind = ConstructionKind::angle_index_point;
        construction.branch = 0;
        if (construction.points.size() > 1) construction.points.resize(1);
      }
      return construction;
  }
  return construction;
}

std::vector<base::TierId> construction_order(const Design& design) {
  OrderSearch search{design, {}, {}, {}, {}};
  for (const Tier& tier : design.tiers) {
    if (tier.generator.construction) search.visit(tier);
  }
  // The move is spelled out because a member of a local object is not moved implicitly on return;
  // without it the vector would be copied.
  return std::move(search.result);
}

// The callback sees each reference before it is changed, once. An empty result or an equal value
// leaves it in place and uncounted, so the total counts references, not tiers or points.
std::uint64_t rewrite_facet_references(Design& design, const FacetReferenceRewrite& rewrite) {
  std::uint64_t changed = 0;
  for (Tier& tier : design.tiers) {
    if (!tier.generator.construction) continue;
    for (ConstructionPoint& point : tier.generator.construction->points) {
      for_each_reference(point, [&](FacetReference& reference) {
        std::optional<FacetReference> replaced = rewrite(reference);
        if (replaced && *replaced != reference) {
          reference = *replaced;
          ++changed;
        }
      });
    }
  }
  return changed;
}

}  // namespace orvel::domain
