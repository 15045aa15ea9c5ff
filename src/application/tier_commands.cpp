// The tier commands: each names its history entry and the design it
// changes and hands its edit to the authoring transaction as one undoable
// step. Adding a tier without a place first previews the addition and reads
// what it does to the stone to choose where a faceter would cut it.
#include <algorithm>
#include <utility>
#include <variant>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"
#include "application/detail/design_parts.hpp"
#include "domain/expansion.hpp"

namespace orvel::application {
namespace {

using Impl = Application::Impl;

using detail::tier_in;

// The index of the tier's first entry, or the sequence length without one.
std::size_t first_entry(const domain::Design& design, const base::TierId& id) {
  const auto& entries = design.cutting_sequence.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].tier_id == id) return i;
  }
  return entries.size();
}

bool blank_name(const std::string& name) {
  // An empty name counts as blank too, since all_of is true for an empty range.
  return std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

// Works on a preview with the tier appended, then picks an index among the other entries: 0 puts
// it first, `count` leaves it last. The last tier of the same side is the starting choice, a recut
// or a tier taken off the stone overrides it, and the construction points can only push the result
// later. No value comes back when the preview fails.
std::optional<std::size_t> Impl::placement(const AddTier& request) const {
  AddTier appended = request;
  // The preview has to append the tier, because everything below takes the last entry to be the
  // added one.
  appended.place.reset();
  const base::Expected<AuthoringPreview> previewed = preview(PreviewRequest(std::move(appended)));
  if (!previewed) return std::nullopt;
  const domain::Design& design = previewed->design;
  const auto& entries = design.cutting_sequence.entries;
  if (entries.empty() || entries.back().tier_id != previewed->tier) return std::nullopt;
  // Leaves out the added tier's own entry, so positions refer to the sequence as it was before the
  // addition.
  const std::size_t count = entries.size() - 1;
  std::size_t pos = count;

  // After the last tier of its own side.
  for (std::size_t i = 0; i < count; ++i) {
    const domain::Tier* tier = tier_in(design, entries[i].tier_id);
    if (tier != nullptr && tier->kind != domain::TierKind::preform &&
        tier->side == request.draft.side) {
      // There is no break, so the last match wins. Adding to side A with entries A, B, A, B gives
      // 3; with no tier of that side the position stays at the end.
      pos = i + 1;
    }
  }

  // Expanded from the previewed design, so the added tier's facets are included. Its entry is the
  // last one, so recut_of() can consider all the others as earlier tiers.
  const domain::Expansion expansion = domain::expand_facets(design);
  if (const std::optional<plan::Recut> recut = recut_of(design, expansion, previewed->tier)) {
    // Right after the tier whose facets it cuts again.
    pos = first_entry(design, recut->earlier_tier_id) + 1;
  } else if (previewed->solid) {
    // Right after a tier it takes off the stone, one of its own side first.
    const StoneFacts before = stone_facts_of(request.design);
    // Comparing the facts with and without the added tier shows which tiers this addition takes
    // off.
    const StoneFacts after = application::stone_facts(design, previewed->solid);
    std::optional<std::size_t> same_side;
    std::optional<std::size_t> any_side;
    for (std::size_t i = 0; i < count; ++i) {
      const domain::Tier* tier = tier_in(design, entries[i].tier_id);
      if (tier == nullptr || tier->kind == domain::TierKind::preform) continue;
      const auto was = before.tiers.find(tier->id);
      const auto is = after.tiers.find(tier->id);
      // Only a change from on the stone to cut away counts. A tier that had already gone before
      // the addition says nothing about where the new one belongs.
      if (was == before.tiers.end() || is == after.tiers.end() ||
          was->second != StoneFacts::Presence::on_stone ||
          is->second != StoneFacts::Presence::cut_away) {
        continue;
      }
      // Keeps the first tier lost on either side, while the search goes on for one of the draft's
      // side and stops there. If the lost tiers are B at index 1 and A at index 3, a draft of side
      // A gets 4 and not 2.
      if (!any_side) any_side = i + 1;
      if (tier->side == request.draft.side) {
        same_side = i + 1;
        break;
      }
    }
    if (same_side) {
      pos = *same_side;
    } else if (any_side) {
      pos = *any_side;
    }
  }

  // After every tier its points are built on.
  if (request.draft.construction) {
    const auto after_meet = [&](const domain::MeetPoint& meet) {
      for (const domain::FacetReference& reference : meet.facets) {
        // The added tier's own entry is at index `count`, so counting a reference to itself would
        // push it to the end each time.
        if (reference.tier_id == previewed->tier) continue;
        // std::max lets a reference move the position later but never earlier: with position 1, a
        // reference to the tier at index 3 of 5 gives 4. A referenced tier without an entry gives
        // `count`, the end.
        pos = std::max(pos, std::min(count, first_entry(design, reference.tier_id) + 1));
      }
    };
    for (const domain::ConstructionPoint& point : request.draft.construction->points) {
      if (const auto* meet = std::get_if<domain::MeetPoint>(&point)) after_meet(*meet);
      // A point between two meet points depends on the tiers of both. Other kinds of point set no
      // condition on the place.
      if (const auto* between = std::get_if<domain::BetweenPoint>(&point)) {
        after_meet(between->from);
        after_meet(between->to);
      }
    }
  }
  return std::min(count, pos);
}

base::Expected<AuthoringReport> Impl::add_tier(AddTier request) {
  // The branch is set to 0 whatever the caller gave, and before placement() runs, so the preview
  // is made from the same construction as the final edit.
  if (request.draft.construction) request.draft.construction->branch = 0;
  // A place given by the caller is kept as it is. If placement() finds none, the request goes on
  // without a place.
  if (!request.place) request.place = placement(request);
  // The label and the finder are taken from the request here because the request is moved into the
  // edit below.
  const HistoryLabel label{"tier.add", request.draft.name, std::nullopt};
  const DesignFinder locate = design_named(request.design);
  base::Expected<EditFunction> edit = add_tier_edit(std::move(request), *id_generator);
  // An edit that cannot be made returns its error here, before author() is called.
  if (!edit) return std::unexpected(std::move(edit.error()));
  return author(label, locate, std::move(*edit), true, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::edit(EditTier request) {
  // Copied first: the request is moved away in the next step, but the label and the finder still
  // need the tier.
  const base::TierId tier = request.tier;
  base::Expected<EditFunction> made = edit_tier_edit(std::move(request));
  if (!made) return std::unexpected(std::move(made.error()));
  return author({"tier.edit", "", tier}, design_holding(tier), std::move(*made), true, std::nullopt,
                true);
}

base::Expected<AuthoringReport> Impl::set_construction(SetTierConstruction request) {
  const base::TierId tier = request.tier;
  // Read before the request is moved from. It is false when the request carries no construction,
  // and it is handed on to author() in place of the fixed true or false the other commands pass.
  const bool given = request.construction.has_value();
  if (given) request.construction->branch = 0;
  // The arguments of a call are evaluated in no fixed order and one of them moves the request, so
  // the others must use the copied `tier` and `given`.
  return author({"tier.setConstruction", "", tier}, design_holding(tier),
                set_construction_edit(std::move(request)), given, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::set_indexes(SetTierIndexes request) {
  const base::TierId tier = request.tier;
  return author({"tier.setIndexes", "", tier}, design_holding(tier),
                set_indexes_edit(std::move(request)), true, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::follow_again(base::TierId tier) {
  return author({"tier.followAgain", "", tier}, design_holding(tier), follow_again_edit(tier), true,
                std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::rename(RenameTier request) {
  // Only blanks and tabs make a name blank; any other character is a name.
  if (blank_name(request.name)) {
    // Rejected before author() is called, so a blank name starts no authoring step.
    return base::failure<AuthoringReport>(detail::error("invalid_tier_name", ""));
  }
  const base::TierId tier = request.tier;
  return author({"tier.rename", "", tier}, design_holding(tier), rename_edit(std::move(request)),
                false, std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::move(MoveTier request) {
  const base::TierId tier = request.tier;
  // Like rename(), this passes false where the commands that change a tier's cut pass true; keep
  // the two alike when adding a command.
  return author({"tier.move", "", tier}, design_holding(tier), move_edit(std::move(request)), false,
                std::nullopt, true);
}

base::Expected<AuthoringReport> Impl::remove(RemoveTier request) {
  const base::TierId tier = request.tier;
  return author({"tier.remove", "", tier}, design_holding(tier), remove_edit(std::move(request)),
                true, std::nullopt, true);
}

// ---- Facade -------------------------------------------------------------------------------

base::Expected<AuthoringReport> Application::add_tier(AddTier request) {
  // The facade methods hand their request to impl_ and return its report or error as it comes; the
  // checks and the choice of place are made there.
  return impl_->add_tier(std::move(request));
}
base::Expected<AuthoringReport> Application::edit_tier(EditTier request) {
  return impl_->edit(std::move(request));
}
base::Expected<AuthoringReport> Application::set_tier_construction(SetTierConstruction request) {
  return impl_->set_construction(std::move(request));
}
base::Expected<AuthoringReport> Application::set_tier_indexes(SetTierIndexes request) {
  return impl_->set_indexes(std::move(request));
}
base::Expected<AuthoringReport> Application::follow_again(FollowAgain request) {
  // Only the tier identifier is passed on, not the whole request.
  return impl_->follow_again(request.tier);
}
base::Expected<AuthoringReport> Application::rename_tier(RenameTier request) {
  return impl_->rename(std::move(request));
}
base::Expected<AuthoringReport> Application::move_tier(MoveTier request) {
  return impl_->move(std::move(request));
}
base::Expected<AuthoringReport> Application::remove_tier(RemoveTier request) {
  return impl_->remove(std::move(request));
}

}  // namespace orvel::application
