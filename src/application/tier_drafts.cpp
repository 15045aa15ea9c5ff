// Adding a tier from a draft, and cutting an existing tier again with new
// values: the stable key of a new tier, the tier and cutting-sequence entry
// a draft makes, and the two edit functions the authoring transaction runs.
#include <algorithm>
#include <string>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/detail/design_parts.hpp"
#include "domain/construction.hpp"
#include "domain/file_names.hpp"
#include "domain/layout.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

using detail::tier_in;

// Compares the whole key, so "main" does not block "main-2". Only the tiers already in the given
// design count.
bool key_taken(const domain::Design& design, const std::string& key) {
  return std::any_of(design.tiers.begin(), design.tiers.end(),
                     [&](const domain::Tier& tier) { return tier.stable_key == key; });
}

// Gear 0, a missing name when one is required, or a listed draft without indexes.
bool invalid_draft(const TierDraft& draft, bool name_required) {
  // The name is asked for only where the caller demands it. An empty index list is refused for a
  // listed draft alone; other representations may come without indexes.
  return draft.gear == 0 || (name_required && draft.name.empty()) ||
         (draft.indexes.empty() && draft.representation == domain::IndexRepresentation::listed);
}

// Works on its own copy, so the caller's order survives. Duplicates stay: 0, 0, 48 does not
// compare equal to 0, 48.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> indexes) {
  std::sort(indexes.begin(), indexes.end());
  return indexes;
}

}  // namespace

std::string detail::unique_tier_key(const domain::Design& design, std::string_view name) {
  const std::string slug = detail::key_slug(name, "tier");
  std::string candidate = slug;
  // Tries the bare slug first and counts from 2 after that: with "star" and "star-2" taken the
  // result is "star-3". A design holds a finite number of keys, so the loop ends at the first free
  // one.
  for (std::uint64_t number = 2; key_taken(design, candidate); ++number) {
    candidate = slug + "-" + std::to_string(number);
  }
  return candidate;
}

base::Expected<std::pair<domain::Tier, domain::CuttingSequenceEntry>> Impl::tier_from_draft(
    const domain::Design& design, const TierDraft& draft, base::IdGenerator& ids) {
  domain::Tier tier;
  // The ids are drawn before the turn is tested, so a refused draft has already used up three of
  // them.
  tier.id = ids.generate<base::TierIdTag>();
  tier.generator.id = ids.generate<base::FacetGeneratorIdTag>();
  domain::CuttingSequenceEntry entry;
  entry.id = ids.generate<base::SequenceEntryIdTag>();

  // The key is unique only against the design as passed in. The finished tier has to be added to
  // that design before another is made from a draft of the same name, or both would get the same
  // key.
  tier.stable_key = detail::unique_tier_key(design, draft.name);
  tier.name = draft.name;
  tier.side = draft.side;
  tier.kind = draft.kind;
  tier.gear.count = draft.gear;
  tier.radial_fold = draft.radial_fold;
  tier.bilateral_mirror = draft.bilateral_mirror;
  tier.authored_instruction = draft.instruction;

  // Every tier made here gets this same generator key, so it cannot tell generators of different
  // tiers apart; the generated id does that.
  tier.generator.stable_key = "generator-1";
  tier.generator.mast_angle_radians = draft.mast_angle_radians;
  tier.generator.offset = draft.offset;
  tier.generator.representation = draft.representation;
  tier.generator.construction = draft.construction;
  // A tier whose typed turn cannot be set would otherwise be added at
  // another azimuth than the one typed; a re-cut refuses the same draft.
  if (!domain::list_and_turn(tier, draft.indexes, draft.turn)) {
    return base::failure<std::pair<domain::Tier, domain::CuttingSequenceEntry>>(
        detail::error("construction_changes_index", tier.stable_key));
  }

  // This id is the only link between the entry and its tier. The caller has to put both into the
  // design, or the sequence would name a tier that is not there.
  entry.tier_id = tier.id;
  entry.kind = draft.kind;
  entry.instruction = draft.instruction;
  return std::pair{std::move(tier), std::move(entry)};
}

base::Expected<EditFunction> Impl::add_tier_edit(AddTier request, base::IdGenerator& ids) {
  // Nothing is checked until the returned function runs, so refusals of the draft or the place
  // come out of staging. The request is owned by the function, but the id generator is held by
  // reference and must outlive it.
  return EditFunction([request = std::move(request), &ids](
                          domain::Design& design, AuthoringReport& report,
                          std::vector<base::TierId>& changed) -> base::Expected<void> {
    if (invalid_draft(request.draft, true)) {
      return base::failure<void>(detail::error("invalid_tier_draft", ""));
    }
    const std::size_t count = design.cutting_sequence.entries.size();
    // The entry count itself is a valid place. With 5 entries, 0 to 5 are accepted, 5 appends and
    // 6 is refused; no place at all falls back to 5 below.
    if (request.place && *request.place > count) {
      return base::failure<void>(detail::error("sequence_position_out_of_range", ""));
    }
    const std::size_t position = request.place.value_or(count);
    auto made = tier_from_draft(design, request.draft, ids);
    if (!made) return std::unexpected(std::move(made.error()));
    auto& [tier, entry] = *made;
    // The id is read before the tier is moved into the design at the end. Listing it as changed
    // makes staging snap or solve the new tier and check it for coinciding facets.
    report.tier = tier.id;
    changed.push_back(tier.id);
    auto& entries = design.cutting_sequence.entries;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
    // New tiers go to the end of the tier list whatever their place; the cutting order lives in
    // the sequence entries alone.
    design.tiers.push_back(std::move(tier));
    return {};
  });
}

base::Expected<EditFunction> Impl::edit_tier_edit(EditTier request) {
  return EditFunction(
      [request = std::move(request)](domain::Design& design, AuthoringReport& report,
                                     std::vector<base::TierId>& changed) -> base::Expected<void> {
        const TierDraft& draft = request.draft;
        // A re-cut accepts an empty name, which leaves the present one in place.
        if (invalid_draft(draft, false)) {
          return base::failure<void>(detail::error("invalid_tier_draft", ""));
        }
        domain::Tier* found = tier_in(design, request.tier);
        if (found == nullptr) {
          return base::failure<void>(detail::error("tier_not_found", request.tier.to_string()));
        }
        domain::Tier& tier = *found;
        // Taken before anything is written, because both the comparison and the file names below
        // need the indexes of the old cut.
        const std::vector<std::uint32_t> old_indexes = domain::tier_indexes(tier);

        // The new layout is tried on a copy, so that the tier still holds its old values for the
        // comparisons below and stays untouched when the turn is refused. The layout fields are
        // set before the indexes and turn are applied to it.
        domain::Tier working = tier;
        working.side = draft.side;
        working.gear.count = draft.gear;
        working.radial_fold = draft.radial_fold;
        working.bilateral_mirror = draft.bilateral_mirror;
        working.generator.representation = draft.representation;
        if (!domain::list_and_turn(working, draft.indexes, draft.turn)) {
          return base::failure<void>(detail::error("construction_changes_index", tier.stable_key));
        }
        const std::vector<std::uint32_t> new_indexes = domain::tier_indexes(working);

        // The listing is compared in order, while the indexes below are compared sorted. A listing
        // typed in another order is therefore a new layout, yet leaves same_indexes true if the
        // tier still cuts the same set.
        const bool same_layout = tier.generator.listing == working.generator.listing &&
                                 tier.generator.representation == draft.representation &&
                                 tier.radial_fold == draft.radial_fold &&
                                 tier.bilateral_mirror == draft.bilateral_mirror;
        const bool same_indexes = tier.side == draft.side && tier.gear.count == draft.gear &&
                                  sorted(old_indexes) == sorted(new_indexes);
        // Angles, turns and offsets are compared exactly, without a tolerance, so even a tiny
        // difference counts as a new plane.
        const bool same_plane = tier.generator.mast_angle_radians == draft.mast_angle_radians &&
                                domain::generator_turn(tier) == domain::generator_turn(working) &&
                                tier.generator.offset == draft.offset;
        const bool same_name = draft.name.empty() || draft.name == tier.name;
        // Kind and instruction are not part of the test, so a draft that differs only in those is
        // refused as no change. The transaction turns that refusal into an empty report without a
        // history step.
        if (same_layout && same_indexes && same_plane && same_name &&
            tier.generator.construction == draft.construction) {
          return base::failure<void>(detail::error("authoring_no_change", ""));
        }

        if (!same_name) domain::rename(tier, draft.name);
        // Runs while the generator still has its old listing, which is replaced further down.
        domain::follow_file_names(tier.generator, old_indexes, new_indexes, same_indexes);
        // The expected size was recorded for the old set of indexes and says nothing about a new
        // one.
        if (!same_indexes) tier.expected_orbit_size.reset();
        // The rounding step belongs to the angle that was there before. It goes when a new angle
        // is typed, and also when the construction will solve for the angle itself.
        if (tier.generator.mast_angle_radians != draft.mast_angle_radians ||
            (draft.construction && domain::solves_angle(draft.construction->kind))) {
          tier.generator.angle_rounding_step_radians.reset();
        }
        // Must precede the assignment of the draft's construction below. Replacing one
        // construction with another is not reported as a drop.
        if (tier.generator.construction && !draft.construction) {
          report.constructions_dropped.push_back(tier.id);
        }
        tier.side = draft.side;
        tier.gear.count = draft.gear;
        tier.radial_fold = draft.radial_fold;
        tier.bilateral_mirror = draft.bilateral_mirror;
        // Only the listing comes from the trial copy, since it carries the turn that was applied
        // there; the other values are taken straight from the draft.
        tier.generator.listing = working.generator.listing;
        tier.generator.representation = draft.representation;
        tier.generator.mast_angle_radians = draft.mast_angle_radians;
        tier.generator.offset = draft.offset;
        tier.generator.construction = draft.construction;
        // A re-cut keeps the tier's kind, its cutting-sequence entry and its
        // instructions: the draft's are for a new tier.
        if (!same_layout || !same_indexes || !same_plane || tier.generator.construction) {
          changed.push_back(tier.id);
        }
        return {};
      });
}

}  // namespace orvel::application
