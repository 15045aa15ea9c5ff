// An independent copy of a design with fresh identities.
#include "domain/design_copy.hpp"

#include <utility>
#include <vector>

#include "domain/construction.hpp"
#include "domain/validation.hpp"

namespace orvel::domain {

// Works on a full copy, so `design` is never changed. Tiers are renamed first, then the
// construction references and sequence entries are moved to the new ids through the old-to-new
// table, and the finished copy goes through `canonicalize_design`, whose failure is the failure of
// this call.
base::Expected<Design> copy_design(const Design& design, base::IdGenerator& ids) {
  Design copy = design;
  // The order of draws is fixed so that a scripted source gives
  // reproducible copies.
  copy.id = ids.generate<base::DesignIdTag>();
  if (copy.provenance.id != base::ProvenanceId{}) {
    copy.provenance.id = ids.generate<base::ProvenanceIdTag>();
  }
  std::vector<std::pair<base::TierId, base::TierId>> renamed;
  renamed.reserve(copy.tiers.size());
  for (Tier& tier : copy.tiers) {
    const base::TierId fresh = ids.generate<base::TierIdTag>();
    // The old id must be recorded before it is overwritten, as the later steps look it up.
    renamed.emplace_back(tier.id, fresh);
    tier.id = fresh;
    tier.generator.id = ids.generate<base::FacetGeneratorIdTag>();
  }
  // Gives none for an id that no tier of the design had, and the callers then keep the reference
  // as it was.
  const auto new_id = [&](const base::TierId& old) -> std::optional<base::TierId> {
    for (const auto& [before, after] : renamed) {
      if (before == old) return after;
    }
    return std::nullopt;
  };

  // Runs only after every tier has its new id, because a construction may refer to a tier later in
  // the list. Only the tier id changes; the rest of the reference is carried over.
  rewrite_facet_references(copy,
                           [&](const FacetReference& reference) -> std::optional<FacetReference> {
                             const std::optional<base::TierId> fresh = new_id(reference.tier_id);
                             if (!fresh) return std::nullopt;
                             FacetReference carried = reference;
                             carried.tier_id = *fresh;
                             return carried;
                           });

  for (CuttingSequenceEntry& entry : copy.cutting_sequence.entries) {
    entry.id = ids.generate<base::SequenceEntryIdTag>();
    if (const std::optional<base::TierId> fresh = new_id(entry.tier_id)) entry.tier_id = *fresh;
  }
  return canonicalize_design(std::move(copy));
}

}  // namespace orvel::domain
