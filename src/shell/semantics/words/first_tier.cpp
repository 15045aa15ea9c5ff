// The first tier of a design, in its cutting order.
#include "shell/semantics/words/first_tier.hpp"

namespace orvel::shell {

const domain::Tier* first_tier(const domain::Design& design) {
  for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    for (const domain::Tier& tier : design.tiers) {
      if (tier.id == entry.tier_id) return &tier;
    }
  }
  return design.tiers.empty() ? nullptr : &design.tiers.front();
}

}  // namespace orvel::shell
