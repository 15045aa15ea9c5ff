// Solving the mast through its locks and what cutting it would do to the live stone.
#include "authoring/live_facet/detail/cut_outcome.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "authoring/kernel/kernel.hpp"
#include "authoring/live_facet/detail/live_stone.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

namespace {

using Polygon = std::vector<geometry::Vec3>;

// The part of the polygon on the kept side of the plane n·p = depth, a band
// of ±slack about the plane counting as on it.
Polygon clipped(const Polygon& polygon, const geometry::Vec3& normal, double depth, double slack) {
  Polygon kept;
  const std::size_t count = polygon.size();
  kept.reserve(count + 2);
  for (std::size_t i = 0; i < count; ++i) {
    const geometry::Vec3& a = polygon[i];
    // The last corner pairs with the first, which closes the loop.
    const geometry::Vec3& b = polygon[(i + 1) % count];
    const double ha = dot(normal, a) - depth;
    const double hb = dot(normal, b) - depth;
    if (ha <= slack) kept.push_back(a);
    // A crossing is added only when the ends lie beyond the band on opposite sides. An end inside
    // the band is already kept as a corner, so a crossing beside it would be a near duplicate. It
    // also keeps the divisor away from zero. With ha = 3 and hb = -1, s is 0.75, three quarters of
    // the way from a to b.
    if ((ha > slack && hb < -slack) || (ha < -slack && hb > slack)) {
      const double s = ha / (ha - hb);
      kept.push_back({a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s});
    }
  }
  return kept;
}

// A fan from the first corner, each triangle counted by its own size.
double fan_area(const Polygon& polygon) {
  double area = 0.0;
  for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
    area +=
        length(cross(subtract(polygon[i], polygon[0]), subtract(polygon[i + 1], polygon[0]))) / 2.0;
  }
  return area;
}

// The pointer refers into the design's own tier list, so it is good only while that list is left
// unchanged. Null means no tier has this id.
const domain::Tier* find_tier(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

bool holds_tier(const domain::Design& design, const base::TierId& id) {
  return find_tier(design, id) != nullptr;
}

// Every side but crown maps to crown, so callers check first that the side is crown or pavilion.
domain::FacetSide other_half(domain::FacetSide side) {
  return side == domain::FacetSide::crown ? domain::FacetSide::pavilion : domain::FacetSide::crown;
}

}  // namespace

// Solves the construction that the mast's tier carries and writes the result back into the mast.
// Values the solver did not determine stay as they were, and a failed solve passes on its error
// instead of a half-changed mast.
base::Expected<Mast> LiveStone::fold(Mast mast) const {
  const domain::Tier tier = tier_for(mast, edited_ ? &*edited_ : nullptr);
  if (!tier.generator.construction) return mast;
  base::Expected<Solution> solved =
      solve(planes_, tier, *tier.generator.construction, Tolerances{});
  if (!solved) return base::Expected<Mast>(std::unexpect, std::move(solved.error()));
  const Solution& solution = *solved;
  if (solution.azimuth_solved) {
    const AzimuthSplit split = split_azimuth(solution.azimuth, mast.gear);
    // A gear of 0 names no notch to turn to: the indexes stay as they are,
    // whether they are listed by hand or stand for a fold.
    if (mast.gear != 0 && mast.nearest_fold != 0) {
      mast.indexes =
          domain::nearest_notches(mast.gear, split.index, mast.nearest_fold, mast.mirror);
    } else if (mast.gear != 0 && !mast.indexes.empty()) {
      // The whole pattern turns with its first facet, wrapping past the
      // gear to 1 and up, never to 0.
      const std::int64_t gear = mast.gear;
      // Signed arithmetic is needed because the shift can be negative. With gear 96, a solved
      // index of 3 and the pattern 96, 24, 48, 72, the shift is -93: 96 becomes 3, while 24 gives
      // -69 and is raised by the gear to 27.
      const std::int64_t shift = static_cast<std::int64_t>(split.index) - mast.indexes.front();
      for (std::uint32_t& index : mast.indexes) {
        std::int64_t moved_to = (shift + index) % gear;
        if (moved_to < 1) moved_to += gear;
        index = static_cast<std::uint32_t>(moved_to);
      }
    }
    // Takes what the split leaves beyond the index, even when no index was rewritten above.
    mast.turn = split.remainder;
  }
  if (solution.angle_solved) mast.angle = solution.angle;
  mast.depth = solution.depth;
  return mast;
}

// Expects a mast that has already been through fold, because its depth is used as it stands and
// its locks are not solved here.
CutOutcome LiveStone::outcome_of_folded(const Mast& mast) const {
  const domain::Tier tier = tier_for(mast, nullptr);
  const std::vector<CopyNormal> normals = facet_normals(tier);
  const MeetDepths depths(meets_, normals, tolerance());
  CutOutcome outcome;
  // Lower depths lie deeper in the stone. A plane resting on the stone within the tolerance does
  // not count as cutting.
  outcome.cuts = depths.touch() > mast.depth + tolerance();
  outcome.facets = domain::tier_indexes(tier).size();
  if (outcome.cuts) outcome.away = cut_away_by(normals, mast.depth, false);
  return outcome;
}

// A failed solve gives no outcome at all, and its error is dropped.
std::optional<CutOutcome> LiveStone::outcome(const Mast& mast) const {
  const base::Expected<Mast> folded = fold(mast);
  if (!folded) return std::nullopt;
  return outcome_of_folded(*folded);
}

// A tier is cut away when none of its faces keeps a usable area after being clipped by every given
// plane in turn. The clipping works on copies of the face outlines, so the stone itself is not
// changed.
std::vector<CutOutcome::Away> LiveStone::cut_away_by(const std::vector<CopyNormal>& normals,
                                                     double depth, bool with_preform) const {
  const double least = least_area();
  const double slack = tolerance() * scale_;
  std::map<base::TierId, std::uint64_t> faces;
  std::set<base::TierId> keeping;
  Polygon polygon;
  for (const geometry::Face& face : solid_.faces) {
    const auto tier = facet_tiers_.find(face.id);
    // Faces without a known tier and faces that were slivers already are ignored, so they can
    // neither save a tier nor add to its count.
    if (tier == facet_tiers_.end() || !(face.area > least)) continue;
    ++faces[tier->second];
    // One surviving face is enough to keep a tier, so its remaining faces need no clipping.
    if (keeping.contains(tier->second)) continue;
    polygon.clear();
    for (const std::uint64_t corner : face.loop)
      polygon.push_back(solid_.vertices[corner].position);
    for (const CopyNormal& copy : normals) {
      if (polygon.size() <= 2) break;
      polygon = clipped(polygon, copy.normal, depth, slack);
    }
    // A face clipped down to a sliver counts as removed.
    if (polygon.size() > 2 && fan_area(polygon) > least) keeping.insert(tier->second);
  }

  std::vector<CutOutcome::Away> away;
  // Walking the stone's tiers instead of the map gives the result in design order, not in order of
  // id.
  for (const domain::Tier& tier : stone_.tiers) {
    if (!with_preform && tier.kind == domain::TierKind::preform) continue;
    // The binary search relies on this list being sorted by tier id.
    if (!std::binary_search(tiers_on_stone_.begin(), tiers_on_stone_.end(), tier.id)) continue;
    const auto count = faces.find(tier.id);
    if (count == faces.end() || keeping.contains(tier.id)) continue;
    away.push_back({tier.id, count->second});
  }
  return away;
}

Landing LiveStone::land(const Mast& mast) const {
  Landing rested{moved(mast), false};
  // A mast that already has locks is only moved; a landing is sought just for a free one.
  if (!rested.mast.locks.empty()) return rested;
  for (const MeetTarget& target : meet_depths(rested.mast).targets(rested.mast.depth)) {
    const StoneMeet& meet = meets_[target.meet];
    // A meet without a defining point gives a lock nothing to hold to.
    if (!meet.defining) continue;
    if (on_blank(target.meet)) {
      // A meet on the blank is noted but does not end the search. If a later target can be locked,
      // the flag is cleared, so it stays true only when no lock was found and at least one blank
      // meet was reached.
      rested.on_blank = true;
      continue;
    }
    rested.mast.locks.push_back({*meet.defining, LockState::landing});
    rested.on_blank = false;
    break;
  }
  return rested;
}

// Compares the meets recorded for the edited tier with those the new placement reaches. Lost meets
// that are symmetric copies of each other are reported as one entry with a count.
std::vector<LostMeet> LiveStone::meets_lost(const domain::Tier& tier) const {
  std::vector<LostMeet> lost;
  if (!edited_ || edited_meets_.empty()) return lost;
  const double d = same_point_distance();
  const MeetDepths depths(meets_, facet_normals(tier), tolerance());
  const std::vector<MeetTarget> targets = depths.targets(tier.generator.offset);
  // The copies come from the edited tier as it was, because the recorded meets belong to that
  // placement and not to the new one.
  const std::vector<FacetCopy> copies = facet_copies(*edited_);
  std::vector<std::vector<geometry::Vec3>> orbits;
  for (const std::uint64_t meet : edited_meets_) {
    if (on_blank(meet)) continue;
    const bool reached = std::any_of(targets.begin(), targets.end(),
                                     [&](const MeetTarget& target) { return target.meet == meet; });
    if (reached) continue;
    const geometry::Vec3& position = meets_[meet].position;
    bool copy_of_earlier = false;
    // Entry k of `lost` and orbit k describe the same group, so the two lists must grow together.
    // Eight lost meets in one orbit give a single entry with a count of 8, placed at the first of
    // them.
    for (std::size_t k = 0; k < orbits.size() && !copy_of_earlier; ++k) {
      for (const geometry::Vec3& point : orbits[k]) {
        if (length(subtract(point, position)) <= d) {
          ++lost[k].count;
          copy_of_earlier = true;
          break;
        }
      }
    }
    if (copy_of_earlier) continue;
    lost.push_back({meets_[meet].defining, position, 1});
    orbits.push_back(orbit(copies, position));
  }
  return lost;
}

base::Expected<std::vector<LostMeet>> meets_lost(const domain::Design& design,
                                                 const domain::Tier& tier) {
  base::Expected<LiveStone> live = LiveStone::create(design, tier.id);
  if (!live) return base::Expected<std::vector<LostMeet>>(std::unexpect, std::move(live.error()));
  return live->meets_lost(tier);
}

// Reports on a tier already placed in the given design, whose solid the caller supplies. Depths
// and lost meets are judged against the live stone held here, while faces and knife edges are read
// from the supplied solid, so design and solid must belong together. An id the design does not
// hold returns the default result.
LiveAssessment LiveStone::assess(const domain::Design& design, const geometry::Solid& solid,
                                 const base::TierId& id) const {
  LiveAssessment result;
  const domain::Tier* placed = find_tier(design, id);
  if (placed == nullptr) return result;
  const domain::Tier& tier = *placed;
  const double tol = tolerance();
  const double d = same_point_distance();
  const double least = least_area();

  std::unordered_map<std::string, domain::FacetSide> sides;
  const std::shared_ptr<const domain::Expansion> expansion = domain::expanded(design);
  for (const domain::FacetInstance& instance : expansion->facets) {
    std::string text = instance.semantic_id.to_string();
    // The text is copied here before the next statement moves it into the map.
    if (instance.semantic_id.tier_id == id) result.facet_ids.push_back(text);
    sides.emplace(std::move(text), instance.side);
  }
  const std::unordered_set<std::string> own(result.facet_ids.begin(), result.facet_ids.end());

  const std::vector<CopyNormal> normals = facet_normals(tier);
  if (!normals.empty()) result.normal = normals.front().normal;
  result.depth = tier.generator.offset;
  // Gears of 0 and 1 both count as one notch per full turn, which avoids dividing by zero. With 96
  // notches, each spans 3.75 degrees, so a turn of 1.875 degrees reads as 0.5.
  const std::uint32_t gear = tier.gear.count <= 1 ? 1 : tier.gear.count;
  result.turn_notches = domain::generator_turn(tier) / (two_pi / static_cast<double>(gear));

  const MeetDepths depths(meets_, normals, tol);
  std::set<std::uint64_t> touched_meets;
  for (const MeetTarget& target : depths.targets(result.depth)) {
    // A meet listed more than once is kept only at its first target.
    if (touched_meets.insert(target.meet).second) result.touched.push_back(target);
  }
  result.next_down = depths.next(result.depth, false);
  result.next_up = depths.next(result.depth, true);

  if (tier.generator.construction) {
    const FacetPlanes planes(design);
    for (const domain::ConstructionPoint& point : tier.generator.construction->points) {
      // A point that cannot be evaluated is left out, so positions in this list need not match
      // those in the construction.
      if (const base::Expected<geometry::Vec3> at = evaluate_point(planes, point))
        result.points.push_back(*at);
    }
  }

  const bool on_solid = std::any_of(
      solid.faces.begin(), solid.faces.end(),
      [&](const geometry::Face& face) { return face.area > least && own.contains(face.id); });
  // Without a usable face of this tier on the solid, the cut, knife edges and cut-away faces are
  // not worked out.
  if (on_solid) {
    result.cuts = depths.touch() > result.depth + tol;
    if (result.cuts) {
      const bool half_tier =
          tier.side == domain::FacetSide::crown || tier.side == domain::FacetSide::pavilion;
      if (half_tier && girdle_on_stone_) {
        const domain::FacetSide other = other_half(tier.side);
        std::vector<geometry::Vec3> counted;
        for (const geometry::Vertex& vertex : solid.vertices) {
          bool mine = false;
          bool theirs = false;
          for (const std::string& plane : vertex.planes) {
            if (own.contains(plane)) mine = true;
            const auto side = sides.find(plane);
            // A plane that belongs to no facet of the design, such as one of the blank, is given a
            // side that can never equal the other half.
            const domain::FacetSide plane_side =
                side == sides.end() ? domain::FacetSide::temporary : side->second;
            if (plane_side == other) theirs = true;
          }
          if (!mine || !theirs) continue;
          // Vertices closer than the same-point distance count once. The figure is thus a number
          // of distinct points where this tier meets the opposite half.
          const bool seen = std::any_of(
              counted.begin(), counted.end(),
              [&](const geometry::Vec3& p) { return length(subtract(p, vertex.position)) <= d; });
          if (!seen) counted.push_back(vertex.position);
        }
        result.knife_edges = counted.size();
      }
      // Preform tiers are included here, unlike in the outcome of a mast.
      result.away = cut_away_by(normals, result.depth, true);
    }
  }

  // Followers set aside while the tier is re-placed are cut away when the
  // new placement leaves them no face.
  const std::vector<base::TierId> on = tiers_on(design, solid);
  for (const domain::Tier& follower : design_.tiers) {
    if (holds_tier(stone_, follower.id) || follower.id == id) continue;
    if (!std::binary_search(tiers_on_stone_.begin(), tiers_on_stone_.end(), follower.id)) continue;
    if (std::binary_search(on.begin(), on.end(), follower.id)) continue;
    // Such a follower is absent from `stone_`, so the clipping above cannot have listed it
    // already. Its count is the number of its indexes, not of measured faces.
    result.away.push_back({follower.id, domain::tier_indexes(follower).size()});
  }
  // Copied only once both sources of cut-away tiers have been added.
  for (const CutOutcome::Away& away : result.away) result.away_tiers.push_back(away.tier);
  result.meets_lost = meets_lost(tier);

  if (!result.meets_lost.empty()) {
    result.findings.push_back(diagnostic("live_facet_meets_lost", base::Severity::warning, ""));
  }
  if (!result.cuts)
    result.findings.push_back(diagnostic("live_facet_cuts_nothing", base::Severity::warning, ""));
  for (const base::TierId& away : result.away_tiers) {
    // Looked up in the full design because followers are missing from `stone_`; the id stands in
    // when no tier is found.
    const domain::Tier* named = find_tier(design_, away);
    result.findings.push_back(diagnostic("live_facet_cuts_away_tier", base::Severity::warning,
                                         named != nullptr ? named->stable_key : away.to_string()));
  }
  // Turns under 0.005 of a notch count as on the notch; at 96 notches that is about 0.019 degrees.
  if (std::abs(result.turn_notches) >= 0.005) {
    result.findings.push_back(
        diagnostic("live_facet_between_notches", base::Severity::warning, ""));
  }
  base::canonicalize(result.findings);
  return result;
}

}  // namespace orvel::authoring
