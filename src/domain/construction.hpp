#pragma once

// Reasoning about constructions without solving them: what a kind solves,
// which tiers and facets a construction leans on, how it changes when its
// tier is edited, and in which order constructed tiers must be solved.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "domain/model.hpp"

namespace orvel::domain {

// index_two_points and three_points solve the mast angle.
bool solves_angle(ConstructionKind kind) noexcept;
// angle_two_points and three_points solve the index.
bool solves_index(ConstructionKind kind) noexcept;
// The tier follows its points unless it is held.
bool follows_points(const Construction& construction) noexcept;

// Every facet reference of the points, in point order (a between point's
// `from` before its `to`; nothing for a fixed point).
std::vector<FacetReference> facet_references(const Construction& construction);
// The distinct tiers of `facet_references`, in order of first appearance.
std::vector<base::TierId> referenced_tiers(const Construction& construction);

// The construction after `event`, or none when the event removes it. An
// event outside the enumeration leaves it unchanged.
std::optional<Construction> transition(Construction construction, ConstructionEvent event);

// The constructed tiers, each after every constructed tier it refers to.
// Tiers on a cycle, referring to themselves, or depending on such a tier are
// left out, as are tiers without a construction.
std::vector<base::TierId> construction_order(const Design& design);

// Rewrites each facet reference of every construction, in design and point
// order; a returned value that differs is stored. Returns how many changed.
using FacetReferenceRewrite = std::function<std::optional<FacetReference>(const FacetReference&)>;
std::uint64_t rewrite_facet_references(Design& design, const FacetReferenceRewrite& rewrite);

}  // namespace orvel::domain
