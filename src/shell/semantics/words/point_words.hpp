#pragma once

// Words for the things a faceter points at: facets (a tier and an index),
// points (where named facets meet, a place along an edge between two meets,
// a fixed position), edges, the frame's axes, and what placing or locking a
// facet would cut. Pure functions over the design they are given.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/live_facet/live_facet.hpp"
#include "domain/domain.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell::terms {

struct FacetLabelParts {
  std::string label;
  std::string tier_label;
  std::string index_text;  // empty when the facet has no index
  std::string tier_id;     // 32 lowercase hexadecimal digits

  friend bool operator==(const FacetLabelParts&, const FacetLabelParts&) = default;
};

std::string axis_words(domain::Axis axis, unsigned gear, NumericLocale locale);
std::string direction_label(domain::Axis axis, unsigned gear, NumericLocale locale);
std::string point_order(unsigned gear, NumericLocale locale);
std::string point_text(double x, double y, double z, unsigned gear, NumericLocale locale);

std::string facet_label(const domain::Design& design, const domain::FacetInstance& facet);
// The same label when the caller already knows where the facet's index lies
// on its tier (`domain::index_position`): a table of many facets lays each
// tier out once instead of once per facet. `tier_name`, when not empty,
// names the tier in place of its label.
std::string facet_label(const domain::Design& design, const domain::FacetInstance& facet,
                        const domain::IndexPosition& position, std::string_view tier_name = {});
FacetLabelParts facet_label_parts(const domain::Design& design, const domain::FacetInstance& facet);
// The same parts with the tier called `tier_name` (its label when empty):
// the name that tells it apart from another tier of the same label.
FacetLabelParts facet_label_parts(const domain::Design& design, const domain::FacetInstance& facet,
                                  std::string_view tier_name);
std::string facet_tooltip(const domain::Design& design, const domain::FacetInstance& facet, NumericLocale locale);
std::string index_text(unsigned index, double fraction, unsigned gear, NumericLocale locale);
std::string tier_kind(const domain::Tier& tier);

// `own_tier`, when given, is the tier built through the point: its own
// facets never count as passing through it.
std::string point_text(const domain::Design& design, const domain::ConstructionPoint& point, NumericLocale locale,
                       const base::TierId* own_tier);
// The same words for many points of one design: its facets are laid out
// once, not once per point.
std::vector<std::string> point_texts(const domain::Design& design, std::span<const domain::ConstructionPoint> points,
                                     NumericLocale locale, const base::TierId* own_tier);
std::optional<std::string> edge_text(const domain::Design& design, const domain::BetweenPoint& point,
                                     const base::TierId* own_tier);
std::string with_article(std::string words);

std::string locked_points(std::size_t count);
std::string tiers_away(const std::vector<authoring::CutOutcome::Away>& away, const domain::Design& design);
std::string if_locked(const authoring::CutOutcome& outcome, const domain::Design& design);
std::string offers_counted(const std::vector<authoring::PickCandidate>& candidates);
// A short form for a status line and a long one for a description.
std::pair<std::string, std::string> meets_lost(const domain::Design& design,
                                               const std::vector<authoring::LostMeet>& lost, NumericLocale locale,
                                               const base::TierId* own_tier);
std::string folds_not_fitting(const std::vector<unsigned>& folds, unsigned gear);
std::string possessive(std::string_view name);
std::string move_keeping_depth(bool later, std::string_view name);

}  // namespace orvel::shell::terms
