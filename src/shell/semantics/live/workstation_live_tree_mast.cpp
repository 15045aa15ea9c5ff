// The fields through which the tier on the mast is set up, as on the
// machine: name, side, angle, base index, the facets it lays, symmetry,
// mirror, the center-to-facet distance and what it was before the edit,
// the jumps, and how two locked points solve the facet. They show the
// solved values of the last evaluation when it stood, the mast's own
// values otherwise.

#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell {

namespace detail {

// A nonzero nearest_fold is answered first, from the mast itself, because the indexes then sit at
// uneven notches: 7 with mirror reads "7-fold, mirrored, uneven". Otherwise the pattern is worked
// out from the indexes of the tier the mast would make, and mirrored means the symmetry found
// there, not the mast's mirror switch.
std::string fold_text(const authoring::Mast& mast) {
  if (mast.nearest_fold != 0) {
    return base::decimal(mast.nearest_fold) + "-fold" + (mast.mirror ? ", mirrored" : "") + ", uneven";
  }
  const domain::IndexSymmetry symmetry = domain::classify_indexes(authoring::tier_for(mast, nullptr));
  if (symmetry.pattern == domain::IndexPattern::irregular) return "arbitrary";
  return base::decimal(symmetry.fold) + "-fold" + (symmetry.mirror ? ", mirrored" : "");
}

}  // namespace detail

namespace {

// Angles are kept in radians and shown in degrees, so values are divided by this on the way out:
// about 0.7854 gives 45.
constexpr double radians_per_degree = 0.017453292519943295;

using quantities::Quantity;

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char may hold.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void LivePanel::live_mast_nodes(const LiveFacetSession& live, std::vector<Node>& out) const {
  const authoring::Mast& mast = live.mast();
  // Points into the session's evaluation and is null when there is none. Each reading below tests
  // it and falls back to the mast, so the fields can be built either way.
  const LiveState* state = live.live() ? &*live.live() : nullptr;
  // Without a freedom all three holds are free and the fields stay open to typing.
  const std::optional<authoring::Freedom> freedom = authoring::freedom(mast);
  const authoring::Hold angle_hold = freedom ? freedom->angle : authoring::Hold::free;
  const authoring::Hold index_hold = freedom ? freedom->index : authoring::Hold::free;
  // There is no separate depth hold to read: as soon as the locked points yield a freedom at all,
  // the distance counts as set by them. live_facet_node follows the same rule when it puts the
  // locked code on the depth field.
  const authoring::Hold depth_hold = freedom ? authoring::Hold::set_by_points : authoring::Hold::free;

  Node name;
  name.id = ids::live_facet_name;
  name.role = Role::text_field;
  name.name = "Tier name";
  name.value = live.name();
  name.states = {State::enabled, State::focusable};
  name.actions = {ActionKind::focus, ActionKind::set_value};
  out.push_back(std::move(name));

  Node side;
  side.id = ids::live_facet_side;
  side.role = Role::choice_group;
  side.name = "Side";
  side.value = std::string(side_label(mast.side));
  side.description = "Crown, Pavilion, Girdle, or Table.";
  side.states = {State::enabled, State::focusable};
  side.actions = {ActionKind::focus, ActionKind::set_value};
  // The order of this list is the order of the buttons. Each id is built from the label, so
  // rewording side_label changes the ids as well.
  for (const domain::FacetSide choice : {domain::FacetSide::pavilion, domain::FacetSide::crown,
                                         domain::FacetSide::girdle, domain::FacetSide::table}) {
    const std::string label(side_label(choice));
    Node button = detail::button_node(ids::live_facet_side_choice(label), label,
                                      "Makes this a " + lower(label) + " tier.", true, "");
    // Selection is compared with the mast's side, the same source as the group's value, so the two
    // agree.
    if (choice == mast.side) button.states.push_back(State::selected);
    side.children.push_back(std::move(button));
  }
  out.push_back(std::move(side));

  // The solved angle is preferred because locked points may have moved it away from the one set on
  // the mast.
  const double angle = state != nullptr ? state->tier().generator.mast_angle_radians : mast.angle;
  const quantities::Shown angle_shown = quantities::show(Quantity::angle, angle / radians_per_degree, model.locale);
  // Only set_by_points turns the flag on. With typing_discards the field stays open, and
  // freedom_words adds to the description which points a typed angle would discard.
  out.push_back(detail::field_node(std::string(ids::live_facet_angle), "Angle (degrees)", angle_shown.text,
                                   "Degrees from the girdle plane." + freedom_words(angle_hold, "an angle") +
                                       quantities::exactly(angle_shown),
                                   angle_hold == authoring::Hold::set_by_points, true));

  const std::uint32_t gear = mast.gear;
  // With no indexes on the mast the gear's own number is used, which is the same notch as 0: 96 on
  // a gear of 96. The first index of the evaluated tier replaces either value when its listing is
  // not empty.
  std::uint32_t index = mast.indexes.empty() ? gear : mast.indexes.front();
  if (state != nullptr && !state->tier().generator.listing.empty()) index = state->tier().generator.listing.front().index;
  // The part of a notch by which the solved facet is turned off its index; without an evaluation
  // it is 0 and the bare index is shown.
  const double fraction = state != nullptr ? state->assessment.turn_notches : 0.0;
  const std::string g = base::decimal(gear);
  out.push_back(detail::field_node(
      std::string(ids::live_facet_index), "Base index", terms::index_text(index, fraction, gear, model.locale),
      "Index of the tier's first facet, on the " + g + " gear (" + g +
          " is also 0). The other facets follow from Symmetry and Mirror. Indexes count up counterclockwise seen "
          "from the crown." +
          freedom_words(index_hold, "an index") +
          quantities::exactly(quantities::show_index(index, fraction, gear, model.locale)),
      index_hold == authoring::Hold::set_by_points, true));

  // The list of facets exists only for an evaluated tier, so the whole row is missing without one
  // instead of showing an empty value.
  if (state != nullptr) {
    out.push_back(detail::status_node(std::string(ids::live_facet_indexes), "Facets at indexes",
                                      quantities::index_list(state->tier(), model.locale)));
  }

  // Locked points never close this field: the flag is fixed at false, unlike that of angle, index
  // and distance.
  out.push_back(detail::field_node(std::string(ids::live_facet_fold), "Symmetry", detail::fold_text(mast),
                                   "Facets evenly spaced around the gear from the base index. A fold that does not "
                                   "divide the gear puts the facets at the nearest notches, with a warning.",
                                   false, false));

  Node mirror = detail::button_node(std::string(ids::live_facet_mirror), "Mirror",
                                    "Adds the mirror image of every facet about the line through index 0 and the "
                                    "opposite index. A facet between notches cannot be mirrored this way; cut each "
                                    "half as its own tier.",
                                    true, "");
  mirror.value = mast.mirror ? "on" : "off";
  // The switch shows its state twice, as the value "on" and as selected; both must follow
  // mast.mirror.
  if (mast.mirror) mirror.states.push_back(State::selected);
  out.push_back(std::move(mirror));

  const double depth = state != nullptr ? state->assessment.depth : mast.depth;
  const quantities::Shown depth_shown = quantities::show(Quantity::depth, depth, model.locale);
  // The flag follows the hold alone, but the words about the locked points are added only when an
  // evaluation stands behind the number shown.
  out.push_back(detail::field_node(
      std::string(ids::live_facet_depth), "Center-to-facet distance", depth_shown.text,
      "Distance of the facet plane from the stone's center, in the design's design units. GemCad gives the same "
      "distance as a fraction of the stone's width, so values compare only after dividing by the width. Smaller "
      "cuts deeper." +
          (state != nullptr ? freedom_words(depth_hold, "a distance") : std::string()) +
          quantities::exactly(depth_shown),
      depth_hold == authoring::Hold::set_by_points, true));

  // Compares the tier as it was with the distance now shown. The small tolerance keeps rounding
  // from raising the row: a difference of 1e-13 adds nothing, while 0.50 against 0.48 does. A new
  // tier has no edited one and so no row.
  if (const std::optional<domain::Tier>& edited = live.stone().edited();
      edited && std::abs(edited->generator.offset - depth) > 1e-12) {
    out.push_back(detail::status_node(std::string(ids::live_facet_depth_before), "Before the edit",
                                      quantities::text(Quantity::depth, edited->generator.offset, model.locale)));
  }

  // live_button asks the model whether the verb is blocked, so a jump that cannot be made stays in
  // the panel, disabled, with the refusal's words and code. The bare verb "jump" becomes
  // "liveFacet.jump" there, which must match the command whose key is shown in the name.
  out.push_back(live_button(std::string(ids::live_facet_jump), with_key("Jump to next meet", "liveFacet.jump", ""),
                            "Moves the facet inward to the next point where facets meet.", "jump", ""));
  out.push_back(live_button(std::string(ids::live_facet_jump_out), with_key("Jump back", "liveFacet.jumpOut", ""),
                            "Moves the facet back out to the previous meet.", "jumpOut", ""));

  if (model.workstation_layout.explain_terms) {
    out.push_back(detail::status_node(std::string(ids::live_facet_gloss_meet), "",
                                      "A meet is a point where three or more facets meet: a corner of the stone."));
  }
}

// live_facet_node adds this node only while fewer than 3 points are locked by hand, as the choice
// matters for solving from two.
Node LivePanel::live_two_point_node(const LiveFacetSession& live) const {
  Node node = detail::button_node(std::string(ids::live_facet_two_point), "With two locked points, solve",
                                  "Angle keeps the base index on its notch (Gem Cut Studio); index keeps the angle and "
                                  "may fall between notches (GemCad).",
                                  true, "");
  // Only the index solve is tested for; any other value reads as the angle solve. The words in
  // brackets name what is kept, not what is solved.
  const bool by_index = live.mast().two_point_solve == authoring::TwoPointSolve::index;
  node.value = by_index ? "index (angle kept)" : "angle (index kept)";
  return node;
}

}  // namespace orvel::shell
