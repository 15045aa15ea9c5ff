// The expansions last worked out, kept by the design state they came from,
// so the many readers of one frame expand a design once.
#include <cstddef>
#include <list>
#include <mutex>
#include <utility>

#include "domain/expansion.hpp"

namespace orvel::domain {

namespace {

// What an expansion reads of a design, copied: a later design equal in
// these parts expands to the same facets and findings.
struct Kept {
  base::DesignId id;
  std::string stable_key;
  std::vector<Tier> tiers;
  std::shared_ptr<const Expansion> expansion;
};

// A few designs are worked on at once: the shown one, its live preview, a
// staged transform's result and a compared design.
constexpr std::size_t kept_states = 8;

struct Cache {
  std::mutex mutex;
  std::list<Kept> kept;  // the most recently read first
};

Cache& cache() {
  static Cache shared;
  return shared;
}

bool same_state(const Kept& kept, const Design& design) {
  return kept.id == design.id && kept.stable_key == design.stable_key && kept.tiers == design.tiers;
}

std::shared_ptr<const Expansion> find_locked(Cache& shared, const Design& design) {
  for (auto it = shared.kept.begin(); it != shared.kept.end(); ++it) {
    if (!same_state(*it, design)) continue;
    shared.kept.splice(shared.kept.begin(), shared.kept, it);
    return shared.kept.front().expansion;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const Expansion> expanded(const Design& design) {
  Cache& shared = cache();
  {
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (std::shared_ptr<const Expansion> found = find_locked(shared, design)) return found;
  }
  // Expanding outside the lock lets other threads read meanwhile; two
  // threads expanding one state keep the first.
  auto made = std::make_shared<const Expansion>(expand_facets(design));
  const std::lock_guard<std::mutex> lock(shared.mutex);
  if (std::shared_ptr<const Expansion> found = find_locked(shared, design)) return found;
  shared.kept.push_front(Kept{design.id, design.stable_key, design.tiers, made});
  if (shared.kept.size() > kept_states) shared.kept.pop_back();
  return made;
}

}  // namespace orvel::domain
