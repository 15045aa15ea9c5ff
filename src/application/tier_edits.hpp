#pragma once

// The requests that change one tier of a design: a draft of everything a
// user types or places for one ring of facets (to add a tier or to cut one
// again), and the narrower edits of its construction, indexes, name, place
// in the cutting order, and its removal. The edit functions built from them
// run inside the authoring transaction (see authoring.hpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/id.hpp"
#include "domain/model.hpp"

namespace orvel::application {

// One ring of facets as typed or placed on the mast.
struct TierDraft {
  std::string name;  // required to add; empty keeps the name when re-cutting
  domain::FacetSide side = domain::FacetSide::crown;
  domain::TierKind kind = domain::TierKind::meet;  // the new tier's and its entry's
  std::uint32_t gear = 96;                         // 0 is refused
  std::vector<std::uint32_t> indexes;              // as typed
  domain::IndexRepresentation representation = domain::IndexRepresentation::listed;
  std::uint32_t radial_fold = 1;
  bool bilateral_mirror = false;
  double mast_angle_radians = 0.0;
  double turn = 0.0;  // the continuous azimuth turn, radians
  double offset = 0.0;
  std::optional<domain::Construction> construction;  // none for a typed tier
  std::string instruction;

  friend bool operator==(const TierDraft&, const TierDraft&) = default;
};

struct AddTier {
  base::DesignId design;
  TierDraft draft;
  // Where the new entry goes in the cutting sequence: 0 first, the entry
  // count appends; none lets the tier command choose.
  std::optional<std::size_t> place;
};

// Cuts an existing tier again with new values.
struct EditTier {
  base::TierId tier;
  TierDraft draft;
};

// Sets how a tier is built through points; none clears it.
struct SetTierConstruction {
  base::TierId tier;
  std::optional<domain::Construction> construction;
};

struct SetTierIndexes {
  base::TierId tier;
  std::vector<std::uint32_t> indexes;  // in the order the listing takes them
  domain::IndexRepresentation representation = domain::IndexRepresentation::listed;
  std::uint32_t radial_fold = 1;
  bool bilateral_mirror = false;
};

// A held constructed tier follows its points again.
struct FollowAgain {
  base::TierId tier;
};

struct RenameTier {
  base::TierId tier;
  std::string name;
};

// One cutting step earlier ("Move up") or later ("Move down").
struct MoveTier {
  base::TierId tier;
  bool later = false;
  // When the pair holds a tier built through the other, that tier keeps its
  // depth and loses its construction instead of the move being refused.
  bool keep_depth = false;
};

struct RemoveTier {
  base::TierId tier;
};

// What a move would do: the tier of the neighbouring step it passes, and the
// tier that keeps its depth, when the request asks for that and there is one.
struct MovePlace {
  base::TierId neighbour;
  std::optional<base::TierId> depth_kept;

  friend bool operator==(const MovePlace&, const MovePlace&) = default;
};

namespace detail {

// A stable key for a new tier made from its name: ASCII letters and digits
// in lower case, every other run of characters one "-", none at the ends;
// "tier" when nothing is left; then "-2", "-3", ... until no tier of the
// design has it.
std::string unique_tier_key(const domain::Design& design, std::string_view name);

}  // namespace detail
}  // namespace orvel::application
