// Words for construction points: a meet is worded by every facet that passes
// through it, found by solving the meet's three planes and testing every
// expanded facet against the point; an edge by the two facets two meets
// share.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geometry/geometry.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/word_pieces.hpp"

namespace orvel::shell::terms {

namespace {

// Puts construction points into words by laying out the design's facet planes and asking which of
// them hold the point. `point_words` chooses the wording by the kind of point, and meets and edges
// both rest on `facets_at`. A caller wording many points should use `point_texts`, which lays the
// planes out once; the single-point functions do so on each call. Where `own_tier` is given, that
// tier's facets are kept out of the search, though they can still appear when a meet falls back to
// the three facets it names.
constexpr double parallel_determinant = 1e-9;
// Allowed gap between a point and a plane for an offset of up to 1; `passes` scales it for larger
// offsets.
constexpr double on_plane = 1e-7;

// The plane holds the points whose dot product with `normal` equals `offset`. `reference` is what
// the wording later names.
struct FacetPlane {
  geometry::Vec3 normal;
  double offset = 0.0;
  domain::FacetReference reference;
  bool blank = false;  // a face of the virtual blank
};

// Every expanded facet's plane, in expansion order; `indexed` keeps only
// facets with an index whose tier is in the design.
std::vector<FacetPlane> planes_of(const domain::Design& design, bool indexed) {
  std::vector<FacetPlane> out;
  // The shared pointer is held by name so that the facets stay alive throughout the loop.
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
  for (const domain::FacetInstance& facet : expansion->facets) {
    const domain::Tier* tier = detail::find_tier(design, facet.semantic_id.tier_id);
    // A facet without a tier or index cannot be named in a sentence, so the wording of meets
    // leaves it out. The search for blank corners only counts planes and keeps it.
    if (indexed && (tier == nullptr || !facet.index)) {
      continue;
    }
    // The zeros for a missing index or gear can occur only when `indexed` is false.
    out.push_back({geometry::facet_normal(facet.side, facet.mast_angle_radians, facet.azimuth_radians), facet.offset,
                   {facet.semantic_id.tier_id, facet.index.value_or(0), tier == nullptr ? 0 : tier->gear.count},
                   tier != nullptr && tier->kind == domain::TierKind::preform});
  }
  return out;
}

bool passes(const FacetPlane& plane, const geometry::Vec3& point) {
  // The tolerance grows with the offset but never drops below that of offset 1: offset 0.5 allows
  // 1e-7, offset 20 allows 2e-6.
  return std::abs(geometry::dot(plane.normal, point) - plane.offset) <= std::max(std::abs(plane.offset), 1.0) * on_plane;
}

// The common point of three planes by Cramer's rule; none when they are
// (nearly) parallel.
std::optional<geometry::Vec3> common_point(const std::array<const FacetPlane*, 3>& p) {
  const geometry::Vec3& a = p[0]->normal;
  const geometry::Vec3& b = p[1]->normal;
  const geometry::Vec3& c = p[2]->normal;
  const auto det3 = [](const geometry::Vec3& r0, const geometry::Vec3& r1, const geometry::Vec3& r2) {
    return r0.x * (r1.y * r2.z - r1.z * r2.y) - r0.y * (r1.x * r2.z - r1.z * r2.x) + r0.z * (r1.x * r2.y - r1.y * r2.x);
  };
  const double det = det3(a, b, c);
  // A determinant near zero also arises when the three planes share a common direction without any
  // two being parallel. Dividing by it would give a point far off or not finite.
  if (std::abs(det) < parallel_determinant) {
    return std::nullopt;
  }
  const double d0 = p[0]->offset;
  const double d1 = p[1]->offset;
  const double d2 = p[2]->offset;
  // Each coordinate takes the determinant with its own column of normals replaced by the offsets.
  // The planes x = 1, y = 2 and z = 3 have determinant 1 and give the point (1, 2, 3).
  return geometry::Vec3{det3({d0, a.y, a.z}, {d1, b.y, b.z}, {d2, c.y, c.z}) / det,
                        det3({a.x, d0, a.z}, {b.x, d1, b.z}, {c.x, d2, c.z}) / det,
                        det3({a.x, a.y, d0}, {b.x, b.y, d1}, {c.x, c.y, d2}) / det};
}

std::vector<domain::FacetReference> own_references(const domain::MeetPoint& meet) {
  return {meet.facets.begin(), meet.facets.end()};
}

// Every facet through the meet, or the meet's own three when its planes do
// not meet in one point or fewer than three facets pass through it.
std::vector<domain::FacetReference> facets_at(const std::vector<FacetPlane>& planes, const domain::MeetPoint& meet,
                                              const base::TierId* own_tier) {
  std::array<const FacetPlane*, 3> named{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (const FacetPlane& plane : planes) {
      // Tier and index decide the match and the gear in the reference is not compared. The first
      // plane in expansion order wins.
      if (plane.reference.tier_id == meet.facets[i].tier_id && plane.reference.index == meet.facets[i].index) {
        named[i] = &plane;
        break;
      }
    }
    // One of the meet's facets is no longer in the design, so there is no point to solve for and
    // the stored references are worded instead.
    if (named[i] == nullptr) {
      return own_references(meet);
    }
  }
  const std::optional<geometry::Vec3> point = common_point(named);
  if (!point) {
    return own_references(meet);
  }
  std::vector<domain::FacetReference> found;
  for (const FacetPlane& plane : planes) {
    // `own_tier` is left out only here. The three planes that fix the point may belong to it, so
    // the position is still found.
    if ((own_tier == nullptr || plane.reference.tier_id != *own_tier) && passes(plane, *point)) {
      found.push_back(plane.reference);
    }
  }
  // Two facets or fewer do not pin down a point, so the meet's own three are named, including any
  // of `own_tier`.
  return found.size() > 2 ? found : own_references(meet);
}

// A tier that is not in the design gets the position after the last one, so its references sort to
// the end.
std::size_t tier_position(const domain::Design& design, const base::TierId& id) noexcept {
  for (std::size_t i = 0; i < design.tiers.size(); ++i) {
    if (design.tiers[i].id == id) {
      return i;
    }
  }
  return design.tiers.size();
}

// Besides giving a steady reading order, this brings the facets of one tier together, which
// `references_text` needs to find its runs.
void sort_by_design(const domain::Design& design, std::vector<domain::FacetReference>& references) {
  std::stable_sort(references.begin(), references.end(),
                   [&design](const domain::FacetReference& a, const domain::FacetReference& b) {
                     const std::size_t pa = tier_position(design, a.tier_id);
                     const std::size_t pb = tier_position(design, b.tier_id);
                     return pa != pb ? pa < pb : a.index < b.index;
                   });
}

std::string reference_text(const domain::Design& design, const domain::FacetReference& reference) {
  const domain::Tier* tier = detail::find_tier(design, reference.tier_id);
  // The index is left out too, since it cannot be placed without the tier.
  if (tier == nullptr) {
    return "a tier that is gone";
  }
  return domain::tier_label(*tier) + " \u00b7 " + detail::plain_index(*tier, reference.index, design);
}

// Runs of one tier that hold its whole ring read "all 8 facets of Crown".
std::string references_text(const domain::Design& design, const std::vector<domain::FacetReference>& references) {
  std::string out;
  const auto add = [&out](const std::string& item) { out += (out.empty() ? "" : ", ") + item; };
  // Each pass handles one run of neighbours from the same tier and then jumps to its end. A tier
  // whose references are scattered would be split into several runs and never read as a whole
  // ring.
  for (std::size_t start = 0; start < references.size();) {
    std::size_t end = start + 1;
    while (end < references.size() && references[end].tier_id == references[start].tier_id) {
      ++end;
    }
    const std::size_t run = end - start;
    const domain::Tier* tier = detail::find_tier(design, references[start].tier_id);
    // Rings of three facets or fewer are spelled out, and so is an incomplete one: 7 facets of a
    // ring of 8 are listed one by one.
    if (run > 3 && tier != nullptr && run == domain::tier_indexes(*tier).size()) {
      add("all " + base::decimal(run) + " facets of " + domain::tier_label(*tier));
    } else {
      for (std::size_t i = start; i < end; ++i) {
        add(reference_text(design, references[i]));
      }
    }
    start = end;
  }
  return out;
}

bool is_blank(const domain::Design& design, const domain::FacetReference& reference) {
  const domain::Tier* tier = detail::find_tier(design, reference.tier_id);
  return tier != nullptr && tier->kind == domain::TierKind::preform;
}

// `planes` are the design's indexed planes (`planes_of(design, true)`),
// laid out once for all the points a caller words.
std::string meet_text(const domain::Design& design, const std::vector<FacetPlane>& planes,
                      const domain::MeetPoint& meet, const base::TierId* own_tier) {
  std::vector<domain::FacetReference> references = facets_at(planes, meet, own_tier);
  sort_by_design(design, references);
  std::vector<domain::FacetReference> blank;
  std::vector<domain::FacetReference> rest;
  for (const domain::FacetReference& reference : references) {
    (is_blank(design, reference) ? blank : rest).push_back(reference);
  }
  // It takes three faces of the blank to make one of its corners. With one or two, they are listed
  // among the other facets of an ordinary meet.
  if (blank.size() < 3) {
    return "meet of " + references_text(design, references);
  }
  std::string out = "corner of the virtual blank (" + references_text(design, blank) + ")";
  // Facets of the design that also pass through the corner are named after it, so that they are
  // not lost from the sentence.
  if (!rest.empty()) {
    out += ", on " + references_text(design, rest);
  }
  return out;
}

std::string fixed_text(const domain::Design& design, const domain::FixedPoint& point, NumericLocale locale) {
  std::string out = "fixed point (" + point_text(point.x, point.y, point.z, design.gear.count, locale) + ")";
  const geometry::Vec3 position{point.x, point.y, point.z};
  std::size_t blank_faces = 0;
  // Lays out its own planes with `indexed` false, so that blank faces without an index count too.
  // The planes the caller may already have would miss those.
  for (const FacetPlane& plane : planes_of(design, false)) {
    blank_faces += plane.blank && passes(plane, position) ? 1 : 0;
  }
  // The present blank is tested, so the phrase appears only while at least three of its faces
  // still pass through the stored position.
  if (blank_faces > 2) {
    out += " where a corner of the virtual blank was";
  }
  return out + ", which does not follow edits";
}

std::optional<std::string> edge_words(const domain::Design& design, const std::vector<FacetPlane>& planes,
                                      const domain::BetweenPoint& point, const base::TierId* own_tier) {
  std::vector<domain::FacetReference> from = facets_at(planes, point.from, own_tier);
  std::vector<domain::FacetReference> to = facets_at(planes, point.to, own_tier);
  // `set_intersection` needs both lists sorted by the same order, here the references' own. The
  // shared pair is put back into design order before it is worded.
  std::sort(from.begin(), from.end());
  std::sort(to.begin(), to.end());
  std::vector<domain::FacetReference> shared;
  std::set_intersection(from.begin(), from.end(), to.begin(), to.end(), std::back_inserter(shared));
  // Exactly two shared facets name one edge. With fewer there is no common edge, and with more
  // there is no single pair to name, so the caller describes the two ends instead.
  if (shared.size() != 2) {
    return std::nullopt;
  }
  sort_by_design(design, shared);
  return "the edge between " + reference_text(design, shared[0]) + " and " + reference_text(design, shared[1]);
}

std::string point_words(const domain::Design& design, const std::vector<FacetPlane>& planes,
                        const domain::ConstructionPoint& point, NumericLocale locale, const base::TierId* own_tier) {
  if (const auto* meet = std::get_if<domain::MeetPoint>(&point)) {
    return meet_text(design, planes, *meet, own_tier);
  }
  if (const auto* fixed = std::get_if<domain::FixedPoint>(&point)) {
    return fixed_text(design, *fixed, locale);
  }
  // The two kinds above have returned by now. A new kind of point would need its own case before
  // this line, or `std::get` would throw.
  const auto& between = std::get<domain::BetweenPoint>(point);
  const std::string ratio = quantities::text(quantities::Quantity::edge_fraction, between.ratio, locale);
  if (const std::optional<std::string> edge = edge_words(design, planes, between, own_tier)) {
    // The small tolerance lets a ratio that is half except for rounding still read as the
    // midpoint. No end is named there, since the middle is the same from both sides.
    if (std::abs(between.ratio - 0.5) < 1e-9) {
      return "midpoint (" + ratio + ") of " + *edge;
    }
    // The pair of facets does not say where the edge begins, so the starting meet is named to give
    // the ratio its direction.
    return "point " + ratio + " along " + *edge + ", from the " + meet_text(design, planes, between.from, own_tier);
  }
  return ratio + " of the way from the " + meet_text(design, planes, between.from, own_tier) + " to the " +
         meet_text(design, planes, between.to, own_tier);
}

}  // namespace

// Empty when the two meets do not share exactly two facets.
std::optional<std::string> edge_text(const domain::Design& design, const domain::BetweenPoint& point,
                                     const base::TierId* own_tier) {
  return edge_words(design, planes_of(design, true), point, own_tier);
}

std::string point_text(const domain::Design& design, const domain::ConstructionPoint& point, NumericLocale locale,
                       const base::TierId* own_tier) {
  // A fixed point is worded without the indexed planes, so leaving early saves laying them out.
  if (const auto* fixed = std::get_if<domain::FixedPoint>(&point)) {
    return fixed_text(design, *fixed, locale);
  }
  return point_words(design, planes_of(design, true), point, locale, own_tier);
}

std::vector<std::string> point_texts(const domain::Design& design, std::span<const domain::ConstructionPoint> points,
                                     NumericLocale locale, const base::TierId* own_tier) {
  std::vector<std::string> words;
  words.reserve(points.size());
  // Returns before the design is expanded, as there is nothing to word.
  if (points.empty()) return words;
  const std::vector<FacetPlane> planes = planes_of(design, true);
  for (const domain::ConstructionPoint& point : points) words.push_back(point_words(design, planes, point, locale, own_tier));
  return words;
}

// Returns a short form for a brief notice and a full list. Both are empty when no meet was lost.
std::pair<std::string, std::string> meets_lost(const domain::Design& design,
                                               const std::vector<authoring::LostMeet>& lost, NumericLocale locale,
                                               const base::TierId* own_tier) {
  if (lost.empty()) {
    return {};
  }
  std::vector<std::string> words;
  for (const authoring::LostMeet& item : lost) {
    // A loss without a stored meet still takes its place in the list, so the number of entries
    // equals `lost.size()`.
    std::string one = item.meet ? point_text(design, domain::ConstructionPoint{*item.meet}, locale, own_tier)
                                : std::string("a point that cannot be named");
    // `count` includes the meet just named: 2 adds "and its 1 symmetric copy", 4 adds "and its 3
    // symmetric copies".
    if (item.count >= 2) {
      one += " and its " + base::decimal(item.count - 1) +
             (item.count == 2 ? " symmetric copy" : " symmetric copies");
    }
    words.push_back(std::move(one));
  }
  // One lost meet is given in full; three read "3 meets, such as" followed by the first.
  std::string brief = lost.size() == 1 ? words.front() : base::decimal(lost.size()) + " meets, such as " + words.front();
  std::string full = "Meets this tier sat on before the edit that its facets no longer reach: ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Semicolons part the meets because the wording of one meet already contains commas.
    full += (i == 0 ? "" : "; ") + words[i];
  }
  return {std::move(brief), full + "."};
}

}  // namespace orvel::shell::terms
