#pragma once

// Re-solving a design after an edit: every constructed tier that depends on
// a changed tier is solved again in construction order and written back, so
// a tier locked to another tier's meets follows that tier.

#include <cstdint>
#include <vector>

#include "authoring/kernel/detail/tolerances.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

enum class OutcomeStatus : std::uint32_t {
  solved = 0,             // re-solved and written
  failed = 1,             // the solve or the writing failed; the tier is unchanged
  upstream_unsolved = 2,  // a tier it is built through failed or was not attempted
  cycle = 3,              // its construction lies on or behind a dependency cycle
  held = 4,               // held, or kept in place because its points left the stone
};

// What became of one tier.
struct TierOutcome {
  base::TierId tier;
  OutcomeStatus status = OutcomeStatus::failed;
  // After a solve: its mast angle, listing or offset differs from before.
  bool changed = false;
  base::Diagnostics diagnostics;

  friend bool operator==(const TierOutcome&, const TierOutcome&) = default;
};

struct Resolution {
  domain::Design design;              // with every solution written in
  std::vector<TierOutcome> outcomes;  // marked tiers in construction order, then cycles

  friend bool operator==(const Resolution&, const Resolution&) = default;
};

// Re-solves every constructed tier that is in `changed` or is built (directly
// or through others) on a tier in it; every constructed tier when `changed`
// is empty. With the design as it stood before the edit, a follower whose
// points the edit takes off the stone, though they were on it before, keeps
// its place and its construction becomes held. Never fails as a whole: each
// tier's failure is its outcome, and constructions on a cycle are reported
// "construction_cycle" after all others.
Resolution resolve(domain::Design design, const std::vector<base::TierId>& changed,
                   const Tolerances& tolerances, const domain::Design* before = nullptr);

}  // namespace orvel::authoring
