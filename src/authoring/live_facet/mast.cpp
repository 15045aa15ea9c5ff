// The tier on the mast: its locks and freedom, its symmetry and the tier it becomes.
#include "authoring/live_facet/detail/mast.hpp"

#include <algorithm>
#include <utility>

#include "authoring/kernel/kernel.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

std::uint64_t hand_locks(const Mast& mast) {
  return static_cast<std::uint64_t>(
      std::count_if(mast.locks.begin(), mast.locks.end(),
                    [](const MastLock& lock) { return lock.state == LockState::hand; }));
}

// A landing is reported only when it is the mast's sole lock.
std::optional<MastLock> landing(const Mast& mast) {
  if (mast.locks.size() == 1 && mast.locks.front().state == LockState::landing)
    return mast.locks.front();
  return std::nullopt;
}

// A mast without hand locks has no freedom to report, even when it rests on a landing. With two
// locks the answer must agree with the kind that construction_for chooses from the same
// two_point_solve.
std::optional<Freedom> freedom(const Mast& mast) {
  switch (hand_locks(mast)) {
    case 0:
      return std::nullopt;
    case 1:
      return Freedom{Hold::free, Hold::free};
    case 2:
      if (mast.two_point_solve == TwoPointSolve::angle)
        return Freedom{Hold::set_by_points, Hold::free};
      return Freedom{Hold::free, Hold::typing_discards};
    default:
      return Freedom{Hold::typing_discards, Hold::typing_discards};
  }
}

// Hand locks stay; only landings go, since a landing holds just for the place where the facet came
// to rest.
Mast moved(Mast mast) {
  std::erase_if(mast.locks, [](const MastLock& lock) { return lock.state == LockState::landing; });
  return mast;
}

Mast kept(Mast mast) {
  for (MastLock& lock : mast.locks) lock.state = LockState::hand;
  return mast;
}

Mast with_symmetry(Mast mast, std::uint32_t fold, bool mirror) {
  mast = moved(std::move(mast));
  // A gear of 0 counts as 1 and the fold is held between 1 and the gear, so the modulo below is
  // defined.
  const std::uint32_t gear = mast.gear <= 1 ? 1 : mast.gear;
  const std::uint32_t wanted = fold == 0 ? 1 : std::min(fold, gear);
  const std::uint32_t base = mast.indexes.empty() ? gear : mast.indexes.front();
  mast.mirror = mirror;
  mast.nearest_fold = 0;
  mast.fold = wanted;
  // With gear 96, fold 8 divides evenly and one index is enough for an orbit. Fold 7 leaves 5
  // over, so the facets are listed and nearest_fold becomes 7; tier_for reads that nonzero value
  // to give the listed tier its fold back.
  if (gear % wanted == 0) {
    mast.representation = domain::IndexRepresentation::orbit;
    mast.indexes = {base};
  } else {
    // The gear cannot hold this fold evenly: list its facets on the nearest
    // notches and remember the fold they stand for.
    mast.representation = domain::IndexRepresentation::listed;
    mast.indexes = domain::nearest_notches(gear, base, wanted, mirror);
    mast.nearest_fold = wanted;
  }
  return mast;
}

// Landings count here as well as hand locks, so a landing alone yields a one-point construction.
// The points keep the order of the locks.
std::optional<domain::Construction> construction_for(const Mast& mast) {
  if (mast.locks.empty()) return std::nullopt;
  domain::Construction construction;
  switch (mast.locks.size()) {
    case 1:
      construction.kind = domain::ConstructionKind::angle_index_point;
      break;
    case 2:
      construction.kind = mast.two_point_solve == TwoPointSolve::angle
                              ? domain::ConstructionKind::index_two_points
                              : domain::ConstructionKind::angle_two_points;
      break;
    default:
      construction.kind = domain::ConstructionKind::three_points;
      break;
  }
  construction.held = false;
  construction.branch = 0;
  construction.points.reserve(mast.locks.size());
  for (const MastLock& lock : mast.locks) construction.points.push_back(lock.point);
  return construction;
}

bool same_point(const FacetPlanes& planes, const domain::ConstructionPoint& a,
                const domain::ConstructionPoint& b, double distance) {
  // Equal references match even when they do not evaluate; two different ones match only if both
  // evaluate and lie within the distance.
  if (a == b) return true;
  const base::Expected<geometry::Vec3> pa = evaluate_point(planes, a);
  if (!pa) return false;
  const base::Expected<geometry::Vec3> pb = evaluate_point(planes, b);
  if (!pb) return false;
  return length(subtract(*pa, *pb)) <= distance;
}

bool same_point(const domain::Design& design, const domain::ConstructionPoint& a,
                const domain::ConstructionPoint& b, double distance) {
  // Testing equality first spares building the planes of the whole design.
  if (a == b) return true;
  return same_point(FacetPlanes(design), a, b, distance);
}

domain::Tier tier_for(const Mast& mast, const domain::Tier* base) {
  domain::Tier tier;
  if (base != nullptr) {
    tier = *base;
  } else {
    tier.id = mast_tier_id;
    tier.stable_key = "mast";
    tier.kind = domain::TierKind::meet;
    tier.gear.count = 96;
    tier.radial_fold = 1;
    tier.generator.id = mast_generator_id;
    tier.generator.stable_key = "generator-1";
  }
  tier.side = mast.side;
  tier.gear.count = mast.gear;
  tier.generator.representation = mast.representation;
  // A list that stands for no fold already names its facets one by one, so the tier gets fold 1
  // and no mirror, whatever the mast's fold says.
  if (mast.representation == domain::IndexRepresentation::orbit || mast.nearest_fold != 0) {
    tier.radial_fold = mast.fold;
    tier.bilateral_mirror = mast.mirror;
  } else {
    tier.radial_fold = 1;
    tier.bilateral_mirror = false;
  }
  // A refused turn leaves the tier on whole notches; the mast still says
  // what was asked for, and the caller sees the tier as it came out.
  (void)domain::list_and_turn(tier, mast.indexes, mast.turn);
  tier.generator.mast_angle_radians = mast.angle;
  tier.generator.offset = mast.depth;
  // Assigned even when there are no locks, which clears a construction carried over from the base
  // tier.
  tier.generator.construction = construction_for(mast);
  return tier;
}

}  // namespace orvel::authoring
