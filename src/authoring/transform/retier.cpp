// Regrouping mapped facets into tiers listed on a gear.

#include "authoring/transform/detail/retier.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

namespace {

using base::decimal;

// Groups the mapped facets of each source tier by side, mast angle and offset, then lets `Builder`
// list each group on the new gear. A tier that stays in one group keeps its identity, while
// several groups become lettered tiers with derived identifiers. `Builder` writes moves and the
// overfull tier into the same result that `retier` fills with tiers and splits. The cutting
// sequence is rebuilt last because it looks up the finished splits.
bool ends_in_digit(const std::string& text) {
  return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

// A tier of the source other than `except` already has this key.
bool key_taken(const domain::Design& source, const base::TierId& except, const std::string& key) {
  return std::any_of(source.tiers.begin(), source.tiers.end(), [&](const domain::Tier& tier) {
    return tier.id != except && tier.stable_key == key;
  });
}

std::vector<domain::ListedIndex> remapped_listing(const std::vector<domain::ListedIndex>& listing,
                                                  std::uint32_t from, std::uint32_t to) {
  std::vector<domain::ListedIndex> out;
  out.reserve(listing.size());
  for (const domain::ListedIndex& entry : listing) {
    const domain::Remapped moved = domain::remap({entry.index, entry.fraction, from}, to);
    out.push_back({moved.position.index, moved.position.fraction});
  }
  return out;
}

double laid_position(const domain::LaidFacet& facet) {
  return static_cast<double>(facet.index) + facet.fraction;
}

// Lists one group at a time. `step` is the angle between neighbouring notches in radians, and
// `result` is a reference, so it has to outlive the builder.
struct Builder {
  const domain::Design& source;
  IndexPolicy policy;
  std::uint32_t gear;
  double step;
  double angle_tolerance;
  Transformed& result;

  // Builds the tier from copy `tier` of `original` and the group's facets.
  // `mapped_count` is how many facets of `original` were mapped in all.
  domain::Tier build(domain::Tier tier, const domain::Tier& original,
                     const std::vector<const MappedFacet*>& group, std::size_t mapped_count,
                     bool holds_first) {
    // Parts of a split tier arrive already renamed, so this comparison fails for them and their
    // facets lose their file names.
    const bool keep_names = tier.name == original.name;
    const MappedFacet& first = *group.front();
    const std::uint32_t old_gear = original.gear.count;
    tier.gear.count = gear;
    tier.side = first.side;
    tier.generator.mast_angle_radians = first.mast_angle;
    tier.generator.offset = first.offset;
    // A construction can belong to one tier only, so of several parts just the one with the tier's
    // first mapped facet keeps it.
    if (!holds_first) tier.generator.construction.reset();

    std::vector<double> positions;
    positions.reserve(group.size());
    for (const MappedFacet* facet : group) {
      // The azimuth of a flat facet says nothing about its notch, so its old listing is used
      // instead, restated if the gear changed. This comes before a position fixed by the
      // transform.
      if (facet->mast_angle <= angle_tolerance) {
        if (old_gear != gear) {
          const domain::Remapped moved =
              domain::remap({facet->facet.index, facet->facet.fraction, old_gear}, gear);
          positions.push_back(static_cast<double>(moved.position.index) + moved.position.fraction);
        } else {
          positions.push_back(laid_position(facet->facet));
        }
      } else if (facet->position) {
        positions.push_back(*facet->position);
      } else {
        // The quotient can be negative, since a mapped azimuth may be: on a gear of 96, -π/2 gives
        // -24.
        positions.push_back(facet->azimuth / step);
      }
    }

    const domain::GroupListing listing =
        domain::list_group(positions, gear, policy == IndexPolicy::nearest);
    // Later crowded tiers do not overwrite the first name.
    if (listing.crowded && !result.overfull_tier) result.overfull_tier = original.name;

    std::vector<std::string> names(listing.listing.size());
    std::vector<bool> taken(listing.listing.size(), false);
    for (std::size_t i = 0; i < group.size(); ++i) {
      const std::uint64_t slot = listing.slots[i];
      // When facets share a slot, the first one alone decides its name, even if that leaves the
      // name empty.
      if (taken[slot]) continue;
      taken[slot] = true;
      const domain::ListedIndex& place = listing.listing[slot];
      // A file name stays only with a facet that did not move on an unchanged gear.
      if (keep_names && old_gear == gear && place.index == group[i]->facet.index &&
          std::fabs(place.fraction - group[i]->facet.fraction) < 1e-12) {
        names[slot] = group[i]->name;
      }
    }

    std::vector<bool> seen(listing.listing.size(), false);
    for (std::size_t i = 0; i < group.size(); ++i) {
      const std::uint64_t slot = listing.slots[i];
      FacetMove move;
      move.from = {original.id, group[i]->facet.index, old_gear};
      move.to = {tier.id, listing.listing[slot].index, gear};
      move.position = positions[i];
      move.listed = listing.listing[slot];
      move.merged = seen[slot];
      seen[slot] = true;
      result.moves.push_back(move);
    }

    const bool any_name =
        keep_names &&
        std::any_of(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); });
    const std::vector<std::string> kept_names = any_name ? names : std::vector<std::string>{};

    // The orbit form survives only if the whole tier stayed together and no two facets merged. It
    // is then tried out: the first place alone must lay out the same places in the same order, or
    // the facets are listed one by one and the expected orbit size is dropped.
    if (original.generator.representation == domain::IndexRepresentation::orbit &&
        group.size() == mapped_count && listing.listing.size() == group.size()) {
      domain::Tier orbit = tier;
      orbit.generator.listing = {listing.listing.front()};
      const std::vector<domain::LaidFacet> laid = domain::facet_layout(orbit);
      bool same = laid.size() == listing.listing.size();
      for (std::size_t i = 0; same && i < laid.size(); ++i) {
        same = laid[i].index == listing.listing[i].index &&
               std::fabs(laid[i].fraction - listing.listing[i].fraction) < 1e-12;
      }
      if (same) {
        orbit.generator.original_names = kept_names;
        return orbit;
      }
    }
    domain::set_file_facets(tier.generator, listing.listing, kept_names);
    tier.expected_orbit_size.reset();
    return tier;
  }
};

}  // namespace

// Taking 1 off before each division leaves no digit for zero: 28 becomes 27, giving "b" and a
// remaining 1, which gives "a" in front, so "ab". For 0 the text is empty.
std::string letters(std::uint64_t k) {
  std::string text;
  while (k > 0) {
    --k;
    text.insert(text.begin(), static_cast<char>('a' + k % 26));
    k /= 26;
  }
  return text;
}

base::TierId derived_tier_id(std::string_view text) {
  return base::TierId::from_stable_name("tier", text);
}

base::FacetGeneratorId derived_generator_id(std::string_view text) {
  return base::FacetGeneratorId::from_stable_name("generator", text);
}

base::SequenceEntryId derived_entry_id(std::string_view text) {
  return base::SequenceEntryId::from_stable_name("sequence-entry", text);
}

Transformed retier(const domain::Design& source, const std::vector<MappedFacet>& mapped,
                   IndexPolicy policy, std::uint32_t gear, const Tolerances& tolerances) {
  Transformed result;
  result.design = source;
  result.design.tiers.clear();
  result.design.cutting_sequence.entries.clear();
  // Keeps the division for `step` away from zero.
  const std::uint32_t g = gear <= 1 ? 1 : gear;
  result.design.gear.count = g;
  const double step = two_pi / static_cast<double>(g);

  double largest = 0.0;
  for (const MappedFacet& facet : mapped) largest = std::max(largest, facet.offset);
  // Grows with the deepest facet but never falls below 1e-9: a largest offset of 250 allows
  // 2.5e-7.
  const double offset_tolerance = std::max(largest, 1.0) * 1e-9;
  const double angle_tolerance = tolerances.flat_angle;

  Builder builder{source, policy, g, step, angle_tolerance, result};

  for (const domain::Tier& tier : source.tiers) {
    std::vector<const MappedFacet*> own;
    for (const MappedFacet& facet : mapped) {
      if (facet.tier == tier.id) own.push_back(&facet);
    }
    // A tier without mapped facets is still kept, restated on the new gear, and gets no entry in
    // `moves`.
    if (own.empty()) {
      domain::Tier copy = tier;
      if (tier.gear.count != g) {
        copy.generator.listing = remapped_listing(tier.generator.listing, tier.gear.count, g);
      }
      copy.gear.count = g;
      result.design.tiers.push_back(std::move(copy));
      continue;
    }

    std::vector<std::vector<const MappedFacet*>> groups;
    for (const MappedFacet* facet : own) {
      // Each facet is compared with the first of a group, not the latest, so small differences
      // cannot add up. With mast angles of 0, 0.8 and 1.6 tolerances, the third starts a new
      // group.
      auto joined = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
        const MappedFacet& head = *group.front();
        return head.side == facet->side &&
               std::fabs(head.mast_angle - facet->mast_angle) <= angle_tolerance &&
               std::fabs(head.offset - facet->offset) <= offset_tolerance;
      });
      if (joined == groups.end()) {
        groups.push_back({facet});
      } else {
        joined->push_back(facet);
      }
    }

    if (groups.size() == 1) {
      result.design.tiers.push_back(builder.build(tier, tier, groups.front(), own.size(), true));
      continue;
    }

    TierSplitIds split{tier.id, {}};
    for (std::size_t k = 1; k <= groups.size(); ++k) {
      domain::Tier part = tier;
      const std::string suffix = letters(k);
      std::string key = tier.stable_key + "-" + suffix;
      // If another source tier already has the key "p1-a", the part tries "p1-a-2", then "p1-a-3",
      // until one is free.
      for (std::uint64_t n = 2; key_taken(source, tier.id, key); ++n) {
        key = tier.stable_key + "-" + suffix + "-" + decimal(n);
      }
      part.stable_key = key;
      // Built from stable keys alone, so repeating the transform gives the parts the same
      // identifiers.
      const std::string derivation = source.stable_key + "/" + key;
      part.id = derived_tier_id(derivation);
      part.generator.id = derived_generator_id(derivation);
      const std::string label = domain::tier_label(tier);
      // The space keeps a letter from running into a word: "P1" gives "P1a", but "Table" gives
      // "Table a".
      part.name = label + (ends_in_digit(label) ? "" : " ") + suffix;
      part.original_name.clear();
      const bool holds_first = groups[k - 1].front() == own.front();
      split.to.push_back(part.id);
      result.design.tiers.push_back(
          builder.build(std::move(part), tier, groups[k - 1], own.size(), holds_first));
    }
    result.splits.push_back(std::move(split));
  }

  for (const domain::CuttingSequenceEntry& entry : source.cutting_sequence.entries) {
    const auto split = std::find_if(result.splits.begin(), result.splits.end(),
                                    [&](const TierSplitIds& s) { return s.from == entry.tier_id; });
    if (split == result.splits.end()) {
      result.design.cutting_sequence.entries.push_back(entry);
      continue;
    }
    // One entry becomes a run of entries in group order at the same place in the sequence, each
    // with its own identifier and otherwise copied from the source entry.
    for (std::size_t k = 1; k <= split->to.size(); ++k) {
      domain::CuttingSequenceEntry copy = entry;
      copy.id = derived_entry_id(entry.id.to_string() + "-" + letters(k));
      copy.tier_id = split->to[k - 1];
      result.design.cutting_sequence.entries.push_back(std::move(copy));
    }
  }
  return result;
}

}  // namespace orvel::authoring
