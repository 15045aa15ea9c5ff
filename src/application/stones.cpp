// The per-step memo of reconstructed stones.
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "application/detail/stones.hpp"

namespace orvel::application::detail {
namespace {

// The open scope's stones on this thread, or null outside a scope.
thread_local std::vector<StoneScope::Known>* known = nullptr;

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Equal planes down to the sign of a zero, so that a remembered stone is
// exactly the one the planes would give.
bool same_planes(const geometry::PlaneExpansion& a, const geometry::PlaneExpansion& b) {
  if (a.planes.size() != b.planes.size() || a.diagnostics != b.diagnostics) return false;
  for (std::size_t i = 0; i < a.planes.size(); ++i) {
    const geometry::Plane& p = a.planes[i];
    const geometry::Plane& q = b.planes[i];
    if (!same_bits(p.offset, q.offset) || !same_bits(p.normal.x, q.normal.x) ||
        !same_bits(p.normal.y, q.normal.y) || !same_bits(p.normal.z, q.normal.z) ||
        p.id != q.id) {
      return false;
    }
  }
  return true;
}

const geometry::PlaneExpansion& planes_of(const StoneScope::Known& seen) {
  return seen.stone ? seen.stone->expansion : seen.planes;
}

// The entry for the planes of `design`, or null.
StoneScope::Known* find(const geometry::PlaneExpansion& planes, const domain::Design& design) {
  if (known == nullptr) return nullptr;
  for (StoneScope::Known& seen : *known) {
    if (seen.remembered == nullptr && same_planes(planes_of(seen), planes)) return &seen;
  }
  for (StoneScope::Known& seen : *known) {
    if (seen.remembered == nullptr || !(*seen.remembered == design)) continue;
    seen.planes = geometry::planes_from_design(*seen.remembered);
    seen.remembered = nullptr;
    if (same_planes(seen.planes, planes)) return &seen;
  }
  return nullptr;
}

}  // namespace

StoneScope::StoneScope() {
  if (known != nullptr) return;
  known = &known_;
  opened_ = true;
}

StoneScope::~StoneScope() {
  if (opened_) known = nullptr;
}

namespace {

// Reconstructs from the planes and keeps the result in the open scope, on
// the entry already there for these planes when there is one.
std::shared_ptr<const geometry::DesignReconstruction> rebuild(geometry::PlaneExpansion planes,
                                                              StoneScope::Known* seen) {
  auto made = std::make_shared<const geometry::DesignReconstruction>(
      geometry::reconstruct_expansion(std::move(planes)));
  if (seen != nullptr) {
    seen->planes = {};
    seen->stone = made;
    seen->solid = solid_in(made);
  } else if (known != nullptr) {
    known->push_back({{}, made, solid_in(made)});
  }
  return made;
}

}  // namespace

std::shared_ptr<const geometry::DesignReconstruction> stone(const domain::Design& design) {
  geometry::PlaneExpansion planes = geometry::planes_from_design(design);
  StoneScope::Known* seen = find(planes, design);
  if (seen != nullptr && seen->stone) return seen->stone;
  return rebuild(std::move(planes), seen);
}

std::shared_ptr<const geometry::Solid> solid_of(const domain::Design& design) {
  if (known == nullptr) {
    // Kept alone, without the planes it was built from.
    geometry::DesignReconstruction rebuilt = geometry::reconstruct_design(design);
    if (!rebuilt.reconstruction.solid) return nullptr;
    return std::make_shared<const geometry::Solid>(std::move(*rebuilt.reconstruction.solid));
  }
  geometry::PlaneExpansion planes = geometry::planes_from_design(design);
  if (const StoneScope::Known* seen = find(planes, design)) return seen->solid;
  return solid_in(rebuild(std::move(planes), nullptr));
}

void remember_solid(const domain::Design& design, std::shared_ptr<const geometry::Solid> solid) {
  if (known == nullptr || !solid) return;
  known->push_back({{}, nullptr, std::move(solid), &design});
}

std::shared_ptr<const geometry::Solid> solid_in(
    const std::shared_ptr<const geometry::DesignReconstruction>& stone) {
  if (!stone || !stone->reconstruction.solid) return nullptr;
  return std::shared_ptr<const geometry::Solid>(stone, &*stone->reconstruction.solid);
}

}  // namespace orvel::application::detail
