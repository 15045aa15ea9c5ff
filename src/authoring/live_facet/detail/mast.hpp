#pragma once

// The tier on the mast while it is being placed on the live stone: its
// side, gear and indexes, symmetry, mast angle, turn and depth, and the
// points of the stone it is locked to. The editor keeps one `Mast` and
// changes it only through these functions and the live stone's operations.

#include <cstdint>
#include <optional>
#include <vector>

#include "authoring/kernel/kernel.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

enum class LockState : std::uint32_t {
  hand = 0,     // placed by the user
  landing = 1,  // put on the meet the facet rests on after a jump
};

// What two locks solve.
enum class TwoPointSolve : std::uint32_t {
  angle = 0,  // the mast angle, keeping the index (index_two_points)
  index = 1,  // the index, keeping the mast angle (angle_two_points); any value but 0
};

struct MastLock {
  domain::ConstructionPoint point;
  LockState state = LockState::hand;

  friend bool operator==(const MastLock&, const MastLock&) = default;
};

struct Mast {
  domain::FacetSide side = domain::FacetSide::crown;
  std::uint32_t gear = 96;
  domain::IndexRepresentation representation = domain::IndexRepresentation::orbit;
  std::vector<std::uint32_t> indexes;  // an orbit uses only the first
  std::uint32_t fold = 1;
  bool mirror = false;
  double angle = 0.0;           // radians
  double turn = 0.0;            // radians by which the first facet stands off its notch
  double depth = 0.0;           // the facet plane's distance from the centre, design units
  std::vector<MastLock> locks;  // in the order they were placed
  TwoPointSolve two_point_solve = TwoPointSolve::angle;
  // The fold asked for when it does not divide the gear (its facets then
  // listed on the nearest notches); else 0.
  std::uint32_t nearest_fold = 0;

  friend bool operator==(const Mast&, const Mast&) = default;
};

// How a value may still be typed while points are locked.
enum class Hold : std::uint32_t {
  free = 0,             // typed
  set_by_points = 1,    // set by the locked points; typing one is refused
  typing_discards = 2,  // set by the locked points; typing one drops every lock after the first
};

// What the hand locks leave to typing. While any hand lock is held the
// locked points set the depth.
struct Freedom {
  Hold angle = Hold::free;
  Hold index = Hold::free;

  friend bool operator==(const Freedom&, const Freedom&) = default;
};

std::uint64_t hand_locks(const Mast& mast);

// The lock of a mast whose only lock is a landing lock.
std::optional<MastLock> landing(const Mast& mast);

// None without hand locks.
std::optional<Freedom> freedom(const Mast& mast);

// Without its landing locks.
Mast moved(Mast mast);

// Every lock made a hand lock: the landing becomes a locked point.
Mast kept(Mast mast);

// A new symmetry. A fold that does not divide the gear lists its facets on
// the nearest notches; landing locks are dropped.
Mast with_symmetry(Mast mast, std::uint32_t fold, bool mirror);

// The construction the locks define; none without locks.
std::optional<domain::Construction> construction_for(const Mast& mast);

// Equal points, or points that both evaluate on the design to positions at
// most `distance` apart.
bool same_point(const domain::Design& design, const domain::ConstructionPoint& a,
                const domain::ConstructionPoint& b, double distance);
// The same on a design's planes already built.
bool same_point(const FacetPlanes& planes, const domain::ConstructionPoint& a,
                const domain::ConstructionPoint& b, double distance);

// The identities every tier made from a mast alone carries.
inline constexpr base::TierId mast_tier_id = base::TierId::from_stable_name("tier", "mast");
inline constexpr base::FacetGeneratorId mast_generator_id =
    base::FacetGeneratorId::from_stable_name("generator", "mast");

// The domain tier the mast describes: the base tier (when given) with the
// mast's side, gear, symmetry, indexes, turn, angle, depth and construction.
domain::Tier tier_for(const Mast& mast, const domain::Tier* base);

}  // namespace orvel::authoring
