// Locking the mast to meets, edges and corners of the live stone, and picking them.
#include "authoring/live_facet/detail/lock_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "authoring/kernel/kernel.hpp"
#include "authoring/live_facet/detail/live_stone.hpp"

namespace orvel::authoring {

namespace {

// The Newell vector of a face's loop: its vector area, pointing out of the
// solid; made unit when it has a length.
geometry::Vec3 face_direction(const geometry::Solid& solid, const geometry::Face& face) {
  // The edge sum is twice the vector area, a factor the unit scaling removes. A loop without area
  // leaves the zero vector, so behind and pick_ray both pass over such a face.
  geometry::Vec3 n{};
  const std::size_t count = face.loop.size();
  for (std::size_t i = 0; i < count; ++i) {
    const geometry::Vec3& a = solid.vertices[face.loop[i]].position;
    const geometry::Vec3& b = solid.vertices[face.loop[(i + 1) % count]].position;
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  const double size = length(n);
  if (size > 0.0) n = {n.x / size, n.y / size, n.z / size};
  return n;
}

bool in_loop(const geometry::Face& face, std::uint64_t vertex) {
  return std::find(face.loop.begin(), face.loop.end(), vertex) != face.loop.end();
}

geometry::Vec3 along(const geometry::Vec3& from, const geometry::Vec3& to, double ratio) {
  return {from.x + (to.x - from.x) * ratio, from.y + (to.y - from.y) * ratio,
          from.z + (to.z - from.z) * ratio};
}

// The azimuth of the mast's first facet.
double first_azimuth(const Mast& mast) {
  // A gear of 0 is read as 96, and an empty index list falls back to the gear itself, which the
  // modulo turns into notch 0. With gear 96, index 24 adds a quarter turn to the mast's turn.
  const std::uint32_t gear = mast.gear == 0 ? 96 : mast.gear;
  const std::uint32_t index = mast.indexes.empty() ? gear : mast.indexes.front();
  return mast.turn + static_cast<double>(index % gear) * two_pi / static_cast<double>(gear);
}

// Distances in billionths, so that candidates equally near within floating-
// point noise fall to the next key.
std::int64_t distance_key(double distance) {
  const double scaled = distance * 1e9;
  constexpr double largest = 9.0e18;
  // The negated comparison also catches NaN, which takes the largest key and sorts last within its
  // group. The limits keep llround inside the 64-bit range; a distance of 0.25 becomes 250000000.
  if (!(scaled < largest)) return std::numeric_limits<std::int64_t>::max();
  if (!(scaled > -largest)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::llround(scaled));
}

bool reads_index(domain::ConstructionKind kind) {
  return kind == domain::ConstructionKind::angle_two_points ||
         kind == domain::ConstructionKind::three_points;
}

}  // namespace

bool LiveStone::on_mast_half(const Mast& mast, const geometry::Vec3& position) const {
  const double d = same_point_distance();
  switch (mast.side) {
    // Both halves take in a band of the same-point distance around z = 0, so a meet lying on that
    // plane is accepted for a crown and a pavilion tier alike.
    case domain::FacetSide::crown:
      return position.z >= -d;
    case domain::FacetSide::pavilion:
      return position.z <= d;
    default:
      return true;
  }
}

// The placing methods end here once they have checked the number of hand locks. Only a copy of the
// mast is changed, so a refusal leaves the caller's mast as it was.
base::Expected<LockPlacement> LiveStone::with_lock(Mast mast,
                                                   const domain::ConstructionPoint& point) const {
  const double d = same_point_distance();
  const std::optional<MastLock> landed = landing(mast);
  // Locking the meet the facet landed on keeps that landing as a lock.
  if (landed && same_point(planes_, landed->point, point, d))
    return LockPlacement{kept(std::move(mast)), std::nullopt};

  // The landed point has to be noted before moved erases its lock; the caller gets it back as the
  // landing that the new lock displaced.
  std::optional<domain::ConstructionPoint> replaced;
  if (landed) replaced = landed->point;
  mast = moved(std::move(mast));
  for (const MastLock& lock : mast.locks) {
    if (same_point(planes_, lock.point, point, d)) {
      return base::failure<LockPlacement>(error("live_facet_point_already_locked", ""));
    }
  }

  // A point that does not evaluate has no position to compare, so the checks below are passed over
  // and the lock is still added.
  const base::Expected<geometry::Vec3> position = evaluate_point(planes_, point);
  Mast locked = mast;
  locked.locks.push_back({point, LockState::hand});
  if (position) {
    const domain::ConstructionKind kind = construction_for(locked)->kind;
    const domain::Tier tier = tier_for(locked, nullptr);
    const std::size_t count = locked.locks.size();
    std::vector<geometry::Vec3> positions;
    std::vector<bool> evaluated;
    positions.reserve(count);
    evaluated.reserve(count);
    for (std::size_t k = 0; k + 1 < count; ++k) {
      const base::Expected<geometry::Vec3> at = evaluate_point(planes_, locked.locks[k].point);
      evaluated.push_back(at.has_value());
      // The new point's position stands in for a lock that does not evaluate, which keeps
      // positions in step with the lock list; the evaluated flag then bars that entry from both
      // tests.
      positions.push_back(at ? *at : *position);
    }
    positions.push_back(*position);
    evaluated.push_back(true);

    // A lock that does not evaluate has no place to compare with, so it is
    // never taken for a copy of the new point nor found off the base facet.
    const std::vector<PointReading> readings = reading(tier, kind, positions);
    for (std::size_t k = 0; k + 1 < count; ++k) {
      // Points are compared as the reading returns them, not as they were placed, so two separate
      // places on the stone are refused when they read as one.
      if (evaluated[k] && length(subtract(readings[k].point, readings.back().point)) <= d) {
        return base::failure<LockPlacement>(
            error("live_facet_point_copy_of_lock", ordinal_text(k + 1)));
      }
    }
    if (reads_index(kind)) {
      // Where the locks solve the index every point must lie on the base
      // facet; read on its nearest copy, each shows where it lies.
      const std::vector<PointReading> nearest =
          reading(tier, domain::ConstructionKind::angle_index_point, positions);
      if (nearest.back().copy != 0) {
        return base::failure<LockPlacement>(error("live_facet_point_off_base_facet", ""));
      }
      for (std::size_t k = 0; k + 1 < count; ++k) {
        if (evaluated[k] && nearest[k].copy != 0) {
          return base::failure<LockPlacement>(
              error("live_facet_lock_off_base_facet", ordinal_text(k + 1)));
        }
      }
    }
  }
  return LockPlacement{std::move(locked), std::move(replaced)};
}

base::Expected<LockPlacement> LiveStone::place_point(const Mast& mast,
                                                     const domain::ConstructionPoint& point) const {
  // With two hand locks a third passes; with three a fourth is refused. A landing is not counted,
  // since with_lock converts or replaces it.
  if (hand_locks(mast) > 2)
    return base::failure<LockPlacement>(error("live_facet_too_many_locks", ""));
  return with_lock(mast, point);
}

base::Expected<LockPlacement> LiveStone::place_meet(const Mast& mast, std::uint64_t meet,
                                                    bool anywhere) const {
  if (hand_locks(mast) > 2)
    return base::failure<LockPlacement>(error("live_facet_too_many_locks", ""));
  // This range check has to come before depth_of, which throws on an index past the end.
  if (meet >= meets_.size())
    return base::failure<LockPlacement>(error("live_facet_meet_not_on_facet", ""));
  if (!anywhere) {
    const MeetDepths depths = meet_depths(mast);
    // A meet's depth is its greatest height over the copies, so one lying on a facet other than
    // the base passes too.
    if (!(std::abs(depths.depth_of(meet) - mast.depth) <= same_point_distance())) {
      return base::failure<LockPlacement>(error("live_facet_meet_not_on_facet", ""));
    }
  }
  const std::optional<domain::ConstructionPoint> point = anchor(meet);
  if (!point) return base::failure<LockPlacement>(error("live_facet_meet_unnamed", ""));
  return with_lock(mast, *point);
}

base::Expected<domain::ConstructionPoint> LiveStone::between(std::uint64_t from, std::uint64_t to,
                                                             double ratio) const {
  // The index tests come first, so that short-circuiting keeps meets_ from being read out of
  // range. Ratios 0 and 1 are allowed and give the ends themselves.
  const bool valid = from < meets_.size() && to < meets_.size() && from != to &&
                     meets_[from].defining && meets_[to].defining && std::isfinite(ratio) &&
                     ratio >= 0.0 && ratio <= 1.0;
  if (!valid)
    return base::failure<domain::ConstructionPoint>(error("live_facet_invalid_edge_point", ""));
  return domain::ConstructionPoint{
      domain::BetweenPoint{*meets_[from].defining, *meets_[to].defining, ratio}};
}

base::Expected<LockPlacement> LiveStone::place_edge(const Mast& mast, std::uint64_t from,
                                                    std::uint64_t to, double ratio) const {
  if (hand_locks(mast) > 2)
    return base::failure<LockPlacement>(error("live_facet_too_many_locks", ""));
  base::Expected<domain::ConstructionPoint> point = between(from, to, ratio);
  if (!point) return base::Expected<LockPlacement>(std::unexpect, std::move(point.error()));
  const geometry::Vec3 at = along(meets_[from].position, meets_[to].position, ratio);
  // The height is the furthest the point reaches along a copy's normal. For a lone normal (0, 0,
  // 1), a point at z = -0.3 has height -0.3 and is refused; with no normals it stays at minus
  // infinity and is refused too.
  double height = -std::numeric_limits<double>::infinity();
  for (const CopyNormal& copy : facet_normals(tier_for(mast, nullptr))) {
    height = std::max(height, dot(copy.normal, at));
  }
  // A facet through the point would have to reach the stone's centre.
  if (!(height > tolerance() * scale_)) {
    return base::failure<LockPlacement>(error("live_facet_point_wrong_side", ""));
  }
  if (on_blank(from) || on_blank(to)) return with_lock(mast, domain::FixedPoint{at.x, at.y, at.z});
  return with_lock(mast, *point);
}

// The view vector points from the stone towards the eye, so one face with a positive dot product
// brings the meet to the front. Meet numbers serve as vertex numbers here: meets_ must stay in the
// order of the solid's vertices.
bool LiveStone::behind(std::uint64_t meet, const geometry::Vec3& view) const {
  for (const geometry::Face& face : solid_.faces) {
    if (!in_loop(face, meet)) continue;
    if (dot(face_direction(solid_, face), view) > 0.0) return false;
  }
  return true;
}

PickCandidates LiveStone::pick_candidates(const Mast& mast, const geometry::Vec3& view) const {
  const double d = same_point_distance();
  const domain::Tier tier = tier_for(mast, nullptr);
  const MeetDepths depths(meets_, facet_normals(tier), tolerance());
  const std::uint64_t locks_in_hand = hand_locks(mast);
  const std::vector<StoneMeet> classes = classed(meets_, tier_symmetry(tier), d);

  // One lock on a meet takes its whole symmetry class out of the offer, not just the meet itself.
  std::set<std::uint64_t> locked;
  for (std::size_t i = 0; i < meets_.size(); ++i) {
    const std::optional<domain::ConstructionPoint> point = anchor(i);
    if (!point) continue;
    for (const MastLock& lock : mast.locks) {
      if (same_point(planes_, lock.point, *point, d)) {
        locked.insert(classes[i].symmetry_class);
        break;
      }
    }
  }

  const std::uint32_t turns = mast.fold <= 1 ? 1 : mast.fold;
  std::vector<PickCandidate> candidates;
  for (std::size_t i = 0; i < meets_.size(); ++i) {
    if (!meets_[i].defining || locked.contains(classes[i].symmetry_class)) continue;
    if (!on_mast_half(mast, meets_[i].position)) continue;
    // Each candidate comes from a full trial: the lock is placed and the mast folded, and a
    // failure of either drops the meet. Passing true skips the test against the present depth.
    // With three hand locks every trial fails and the list stays empty.
    const base::Expected<LockPlacement> placement = place_meet(mast, i, true);
    if (!placement) continue;
    const base::Expected<Mast> folded = fold(placement->mast);
    if (!folded) continue;
    PickCandidate candidate;
    candidate.meet = i;
    candidate.position = meets_[i].position;
    candidate.behind = behind(i, view);
    candidate.on_base = depths.on(i, depths.base());
    candidate.outcome = outcome_of_folded(*folded);
    if (locks_in_hand > 0) {
      // Nearness is the change of angle plus the change of azimuth, both in radians. Azimuths one
      // fold step apart are equivalent, hence the remainder: with fold 8 a step is 45 degrees, and
      // a change of 50 counts as 5.
      candidate.distance = std::abs(folded->angle - mast.angle) +
                           std::abs(std::remainder(first_azimuth(*folded) - first_azimuth(mast),
                                                   two_pi / static_cast<double>(turns)));
    } else {
      candidate.distance = std::abs(folded->depth - mast.depth);
    }
    candidates.push_back(std::move(candidate));
  }

  PickCandidates result;
  std::set<std::uint64_t> offered;
  for (const PickCandidate& candidate : candidates)
    offered.insert(classes[candidate.meet].symmetry_class);
  std::set<std::uint64_t> left;
  for (std::size_t i = 0; i < meets_.size(); ++i) {
    const std::uint64_t symmetry_class = classes[i].symmetry_class;
    if (meets_[i].defining && !offered.contains(symmetry_class) &&
        !locked.contains(symmetry_class)) {
      left.insert(symmetry_class);
    }
  }
  result.unoffered = left.size();

  // Cuts that keep every tier first, then those that cut nothing, then those
  // that would cut a tier away; nearest first within each.
  const auto key = [](const PickCandidate& candidate) {
    const int group = !candidate.outcome.cuts ? 1 : (candidate.outcome.away.empty() ? 0 : 2);
    return std::make_tuple(group, distance_key(candidate.distance), candidate.on_base ? 0 : 1);
  };
  // Equal keys keep ascending meet order. Sorting has to precede the merging below, where the
  // first member found speaks for its class.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const PickCandidate& a, const PickCandidate& b) { return key(a) < key(b); });

  std::set<std::uint64_t> kept_classes;
  for (PickCandidate& candidate : candidates) {
    const std::uint64_t symmetry_class = classes[candidate.meet].symmetry_class;
    if (!kept_classes.insert(symmetry_class).second) continue;
    // Copies take in the rest of the class, including members whose own trial failed, so pick_ray
    // can answer a ray that lands near them.
    for (std::size_t j = 0; j < classes.size(); ++j) {
      if (j != candidate.meet && classes[j].symmetry_class == symmetry_class)
        candidate.copies.push_back(j);
    }
    result.candidates.push_back(std::move(candidate));
  }
  return result;
}

// Finds the nearest front face the ray enters, then the closest candidate corner on that face. The
// result is a position in the candidates list, not a meet number.
std::optional<std::uint64_t> LiveStone::pick_ray(const PickCandidates& candidates,
                                                 const geometry::Vec3& origin,
                                                 const geometry::Vec3& direction) const {
  const double slack = tolerance() * scale_;
  const geometry::Face* hit = nullptr;
  geometry::Vec3 at{};
  double nearest = std::numeric_limits<double>::infinity();
  for (const geometry::Face& face : solid_.faces) {
    if (face.loop.size() < 3) continue;
    const geometry::Vec3 n = face_direction(solid_, face);
    const double facing = dot(n, direction);
    // Skipping faces turned away or edge-on also keeps the divisor below from being 0. For an
    // upward face at z = 1, a ray from z = 5 straight down gives -4 / -1, so t = 4.
    if (!(facing < 0.0)) continue;
    const geometry::Vec3& first = solid_.vertices[face.loop.front()].position;
    const double t = dot(n, subtract(first, origin)) / facing;
    if (!(t > 0.0 && t < nearest)) continue;
    const geometry::Vec3 p{origin.x + t * direction.x, origin.y + t * direction.y,
                           origin.z + t * direction.z};
    bool inside = true;
    for (std::size_t k = 0; k < face.loop.size() && inside; ++k) {
      const geometry::Vec3& a = solid_.vertices[face.loop[k]].position;
      const geometry::Vec3& b = solid_.vertices[face.loop[(k + 1) % face.loop.size()]].position;
      // The point must lie on the inner side of each edge, which decides correctly for convex
      // loops wound as face_direction expects. The slack admits points that rounding puts barely
      // outside a shared edge.
      inside = dot(n, cross(subtract(b, a), subtract(p, a))) >= -slack;
    }
    if (!inside) continue;
    hit = &face;
    at = p;
    nearest = t;
  }
  if (hit == nullptr) return std::nullopt;

  std::optional<std::uint64_t> best;
  double best_distance = std::numeric_limits<double>::infinity();
  // Only corners of the face that was hit count, however far from the hit they lie. A tie keeps
  // the earlier candidate, which ranks higher in the list.
  const auto consider = [&](std::uint64_t candidate, std::uint64_t meet) {
    if (meet >= meets_.size() || !in_loop(*hit, meet)) return;
    const double distance = length(subtract(meets_[meet].position, at));
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  };
  for (std::size_t c = 0; c < candidates.candidates.size(); ++c) {
    const PickCandidate& candidate = candidates.candidates[c];
    consider(c, candidate.meet);
    for (const std::uint64_t copy : candidate.copies) consider(c, copy);
  }
  return best;
}

}  // namespace orvel::authoring
