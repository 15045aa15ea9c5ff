// What Cut would do with the tier on the mast, in the words the panel, the
// Cut button and the refusal of Cut share; and the small wordings of live
// facet editing: the Cut action, a locked point, the offered actions.

#include <algorithm>
#include <cmath>
#include <cctype>

#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

// Hints joined as one sentence tail: a blank, the first raised, "or" before
// the last (", or " when the hints are themselves lists), a full stop.
std::string joined_hints(const std::vector<std::string>& hints) {
  // Besides giving no tail at all, this early return protects the front() calls below, which need
  // at least one hint.
  if (hints.empty()) return {};
  std::string out;
  for (std::size_t i = 0; i < hints.size(); ++i) {
    if (i > 0) {
      const bool last = i + 1 == hints.size();
      if (!last) {
        out += ", ";
      } else if (hints.size() >= 3 || hints.front().find(" or ") != std::string::npos) {
        // A comma is put before "or" if there are three hints or more, or if the first holds an
        // "or" itself: "change the angle or index" and "Jump (J)" become " Change the angle or
        // index, or Jump (J)."
        out += ", or ";
      } else {
        out += " or ";
      }
    }
    out += hints[i];
  }
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  out.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(out.front())));
  return " " + out + ".";
}

// Null when the design has no tier with this id, which callers must test. The pointer is into the
// design's own tiers, so it holds only while they stay unchanged.
const domain::Tier* tier_of(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// The place a touching facet reaches, reworded to follow "at ".
std::string touch_place(const std::string& place) {
  // The longer prefix must be tested first, since "meet of all " also begins with "meet of ".
  // Dropping 8 characters keeps the "all": "meet of all mains" becomes "the point where all mains
  // meet".
  if (place.starts_with("meet of all ")) return "the point where " + place.substr(8) + " meet";
  if (place.starts_with("meet of ")) return "the " + place;
  if (place.starts_with("corner of ")) {
    const std::size_t on = place.find("), on ");
    // Keeps the closing bracket and drops the rest: "corner of A (1), on B" becomes "a corner of A
    // (1)". Without that ending the whole place is kept.
    return "a " + (on == std::string::npos ? place : place.substr(0, on + 1));
  }
  return place;
}

// A facet of the tier on the mast with the parallel facet of the stone that it goes below.
struct PlacedPair {
  const domain::FacetInstance* existing = nullptr;
  const domain::FacetInstance* placed = nullptr;
};

// The placed facets paired with the parallel facet of the stone each lies
// deeper than; empty when any placed facet has no such partner.
std::vector<PlacedPair> deeper_pairs(const authoring::LiveStone& stone, const LiveState& state) {
  const std::shared_ptr<const domain::Expansion> shared_existing_all = domain::expanded(stone.stone());
  const domain::Expansion& existing_all = *shared_existing_all;
  std::vector<const domain::FacetInstance*> existing;
  for (const domain::FacetInstance& facet : existing_all.facets) {
    const domain::Tier* tier = tier_of(stone.stone(), facet.semantic_id.tier_id);
    // Facets of the preform are left out, so cutting into the blank is not worded as cutting a
    // facet deeper.
    if (tier != nullptr && tier->kind != domain::TierKind::preform) existing.push_back(&facet);
  }
  const std::shared_ptr<const domain::Expansion> shared_preview = domain::expanded(state.design);
  const domain::Expansion& preview = *shared_preview;
  std::vector<PlacedPair> pairs;
  for (const domain::FacetInstance& placed : preview.facets) {
    // The expansion covers the whole previewed design; only the facets of the tier on the mast
    // need a partner.
    if (placed.semantic_id.tier_id != state.tier_id) continue;
    const geometry::Vec3 normal = geometry::facet_normal(placed.side, placed.mast_angle_radians, placed.azimuth_radians);
    const auto partner = std::find_if(existing.begin(), existing.end(), [&](const domain::FacetInstance* old) {
      const geometry::Vec3 other = geometry::facet_normal(old->side, old->mast_angle_radians, old->azimuth_radians);
      const double dot = normal.x * other.x + normal.y * other.y + normal.z * other.z;
      // The normals must agree almost exactly, and the old facet must lie further out by more than
      // 1e-9. An old offset of 0.50 pairs with a new one of 0.48; equal offsets do not pair.
      return dot > 0.999999999999 && old->offset > placed.offset + 1e-9;
    });
    // One facet without a partner empties the whole result, so the caller says "deeper" only when
    // it is true of every placed facet.
    if (partner == existing.end()) return {};
    pairs.push_back({*partner, &placed});
  }
  return pairs;
}

}  // namespace

namespace detail {

// The temporary blank is not part of the design, so it is never named.
std::string authored_cut_away(const LiveFacetSession& live) {
  // Without a valid live state the result is empty, which callers read as nothing being cut away.
  if (!live.live()) return {};
  std::string out;
  for (const base::TierId& id : live.live()->assessment.away_tiers) {
    const domain::Tier* tier = tier_of(live.stone().design(), id);
    if (tier == nullptr || tier->kind == domain::TierKind::preform) continue;
    if (!out.empty()) out += ", ";
    out += domain::tier_label(*tier);
  }
  return out;
}

}  // namespace detail

// Strips the opening words and the full stop so that the reason fits inside a longer sentence:
// "Cannot cut: the angle is too steep." gives "the angle is too steep". A bare "Cannot cut." has
// no colon, so it loses only its full stop.
std::string WorkstationModel::CommitOutcome::reason() const {
  constexpr std::string_view cannot = "Cannot cut: ";
  std::string_view text = words;
  if (text.size() >= cannot.size() && text.starts_with(cannot)) text.remove_prefix(cannot.size());
  if (text.ends_with('.')) text.remove_suffix(1);
  return std::string(text);
}

// Null both when no live facet is open and when the stone has no edited tier, so a result also
// tells that an existing tier is being changed.
const domain::Tier* WorkstationModel::own_tier() const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr || !live->stone().edited()) return nullptr;
  return &*live->stone().edited();
}

// While an outcome is held in outcome_in_build, that one is returned and nothing is worded anew.
WorkstationModel::CommitOutcome WorkstationModel::commit_outcome() const {
  return outcome_in_build ? *outcome_in_build : worded_outcome();
}

// The first test that holds decides: no session, a failed state, an edit without changes, lying on
// existing facets, cutting, touching, missing. The order matters, as the later steps dereference
// the live state that the second test has established. The last field of the result is true only
// for a tier that touches the stone without cutting it.
WorkstationModel::CommitOutcome WorkstationModel::worded_outcome() const {
  const LiveFacetSession* live = live_facet();
  if (live == nullptr) return {CommitKind::refused, base::Code("no_live_facet"), "", false};
  if (!live->live()) {
    const base::Diagnostics& failure = live->live().error();
    // The failure may carry no diagnostics; front() below needs one, so that case gets general
    // words.
    if (failure.empty()) return {CommitKind::refused, base::Code("live_facet_no_changes"), "Cannot cut.", false};
    return {CommitKind::refused, failure.front().code, "Cannot cut: " + terms::refusal(failure.front()) + ".", false};
  }
  const std::string& name = live->name();
  const bool editing = live->editing();
  // An edit without changes is no refusal, so it has a kind of its own and carries no code.
  if (editing && live->untouched()) {
    return {CommitKind::unchanged, std::nullopt,
            "No changes yet. Change a value or lock a point to recut " + name + ".", false};
  }
  const LiveState& state = *live->live();
  const authoring::LiveAssessment& assessment = state.assessment;
  const authoring::LiveStone& stone = live->stone();
  const std::string jump_key = key_for("liveFacet.jump", "");
  const std::string cut_key = key_for("liveFacet.commit", "");
  // live_block gives nothing when the command is free to run. Jump is hinted at below only in that
  // case, so the words do not suggest a key that would be refused.
  const bool jump_free = !live_block("jump", "");

  // Tested before `cuts`, so a tier lying on facets already cut is reported that way whatever the
  // assessment says.
  if (!state.report.coincident_facets.empty()) {
    const std::size_t n = state.report.coincident_facets.size();
    // Only the first coincident facet names the tier, even when the facets belong to several.
    const domain::Tier* lying = tier_of(state.design, state.report.coincident_facets.front().tier_id);
    const std::string label = lying != nullptr ? domain::tier_label(*lying) : std::string("a tier");
    std::vector<std::string> hints;
    // When the angle cannot be set, only the index is suggested.
    hints.push_back(live_block("setAngle", "") ? "change the index" : "change the angle or index");
    if (jump_free) hints.push_back("Jump (" + jump_key + ")");
    return {CommitKind::cuts_nothing, base::Code("live_facet_lies_on_facets"),
            "Lies on " + label + "'s " + (n == 1 ? std::string("facet, which is") : base::decimal(n) + " facets, which are") +
                " already cut: nothing to cut." + joined_hints(hints),
            false};
  }

  const std::string ending = editing ? "the changes." : "the tier.";
  if (assessment.cuts) {
    const std::string away = detail::authored_cut_away(*live);
    // Both this and the next case lose whole tiers. Here the first press has been made, so one
    // more is asked for; the next case still asks for two.
    if (!away.empty() && slot.pending_confirm == 2) {
      return {CommitKind::armed, std::nullopt,
              "Press " + cut_key + " again to cut away " + away + "; it stays in the design, with no facets on the stone.",
              false};
    }
    if (!away.empty()) {
      return {CommitKind::cuts_away, std::nullopt,
              name + " cuts away all of " + away + " (it stays in the design, with no facets on the stone). Press " +
                  cut_key + " twice to cut " + (editing ? "the changes to " + name : name) + ".",
              false};
    }
    const char separator = locale == NumericLocale::de_de ? ',' : '.';
    const domain::Design* current = application.current_design();
    // Without a current design the depth is worded from an empty plan.
    const plan::CutPlan plan = current != nullptr ? application.cut_plan(current->id) : plan::CutPlan{};

    const std::vector<PlacedPair> pairs = deeper_pairs(stone, state);
    // Wording by depth comes before counting facets. A single pair states its depth; with more,
    // the number and the first facet's name are given.
    if (!pairs.empty()) {
      const std::string first = terms::facet_label(stone.stone(), *pairs.front().existing);
      if (pairs.size() == 1) {
        return {CommitKind::cuts, std::nullopt,
                "Cuts " + first + " deeper (" +
                    plan::depth_words(plan, pairs.front().existing->offset, pairs.front().placed->offset, separator) +
                    "). " + cut_key + " cuts " + ending,
                false};
      }
      return {CommitKind::cuts, std::nullopt,
              "Cuts " + base::decimal(pairs.size()) + " facets deeper, such as " + first + ". " + cut_key + " cuts " +
                  ending,
              false};
    }
    if (editing) {
      // The edited tier may be dereferenced because `editing` holds.
      const domain::Tier& before = *stone.edited();
      const domain::Tier& now = state.tier();
      const double old_offset = before.generator.offset;
      const double new_offset = now.generator.offset;
      // Only a pure move inward is called deeper: same mast angle, same layout, smaller offset.
      // Going from 0.50 to 0.48 qualifies; going out to 0.52, or changing the angle as well, falls
      // through to the facet count.
      if (before.generator.mast_angle_radians == now.generator.mast_angle_radians &&
          domain::facet_layout(before) == domain::facet_layout(now) && new_offset < old_offset - 1e-12) {
        return {CommitKind::cuts, std::nullopt,
                "Cuts " + name + " deeper (" + plan::depth_words(plan, old_offset, new_offset, separator) + "). " +
                    cut_key + " cuts the changes.",
                false};
      }
    }
    // Counts the faces the solid really has with these ids, so an id that left no face adds
    // nothing. Without a solid the count is 0.
    const std::set<std::string> ids(assessment.facet_ids.begin(), assessment.facet_ids.end());
    const std::size_t faces = state.solid == nullptr ? 0
                                                     : static_cast<std::size_t>(std::count_if(
                                                           state.solid->faces.begin(), state.solid->faces.end(),
                                                           [&](const geometry::Face& face) { return ids.contains(face.id); }));
    // The warning is given only when the facet touches no meet and has no lock either.
    const bool resting_nowhere = assessment.touched.empty() && live->mast().locks.empty();
    return {CommitKind::cuts, std::nullopt,
            "Cuts " + base::decimal(faces) + (faces == 1 ? " facet" : " facets") +
                (resting_nowhere ? ", resting on no meet" : "") + ". " + cut_key + " cuts " + ending,
            false};
  }

  // The tier does not cut: it only touches the stone, or misses it.
  std::optional<std::string> place;
  if (!assessment.touched.empty()) {
    // The first touched meet stands for all of them. If its number is out of range or it has no
    // defining point, the general words are used.
    const std::uint64_t meet = assessment.touched.front().meet;
    const std::vector<authoring::StoneMeet>& meets = stone.vertices();
    if (meet < meets.size() && meets[meet].defining) {
      place = terms::point_text(stone.design(), domain::ConstructionPoint(*meets[meet].defining), locale,
                                own_tier() != nullptr ? &own_tier()->id : nullptr);
    } else {
      place = "an edge or a face";
    }
  } else if (const std::optional<double> touch = stone.touch_depth(live->mast());
             touch && std::abs(*touch - assessment.depth) <= 10.0 * authoring::LiveStone::tolerance() * stone.scale()) {
    // No meet is touched, yet the depth is within ten tolerances, scaled by the stone, of the
    // depth at which the tier would touch it. Only a larger gap counts as missing the stone.
    place = "an edge or a face";
  }
  // A tier that touches gets Jump as its only hint, and no hint when Jump is blocked.
  if (place) {
    const std::string hint = jump_free ? joined_hints({"Jump (" + jump_key + ") cuts"}) : std::string();
    return {CommitKind::cuts_nothing, base::Code("live_facet_cuts_nothing"),
            "Only touches the stone at " + touch_place(*place) + "; nothing to cut." + hint, true};
  }
  std::vector<std::string> hints;
  // Moving inward is suggested only if the depth can be set. If it cannot and there are locks set
  // by hand, unlocking is suggested instead; a depth blocked for another reason gets neither hint.
  if (!live_block("setDepth", "")) {
    hints.push_back("move it inward");
  } else if (authoring::hand_locks(live->mast()) > 0) {
    hints.push_back("unlock a point to move it");
  }
  if (jump_free) hints.push_back("Jump (" + jump_key + ")");
  return {CommitKind::cuts_nothing, base::Code("live_facet_cuts_nothing"),
          "Cuts nothing: " +
              (editing ? "at this distance " + name + " is outside the stone." : name + " does not reach the stone.") +
              joined_hints(hints),
          false};
}

std::string WorkstationModel::commit_description() const {
  const LiveFacetSession* live = live_facet();
  std::string out = live != nullptr && live->editing()
                        ? "Replaces the tier with the changes as one undoable step; nothing is cut on a machine."
                        : "Cuts every facet of the tier into the design as one undoable step; nothing is cut on a machine.";
  if (live != nullptr) {
    const CommitOutcome outcome = commit_outcome();
    // The outcome is added only where whole tiers would be lost, so the description carries that
    // warning along with the action.
    if (outcome.kind == CommitKind::cuts_away || outcome.kind == CommitKind::armed) out += " " + outcome.words;
  }
  return out;
}

std::string WorkstationModel::lock_text(const domain::ConstructionPoint& point) const {
  const LiveFacetSession* live = live_facet();
  // An open live facet brings its own design, which is used before the application's current one;
  // with neither, the text is empty.
  const domain::Design* design = live != nullptr ? &live->stone().design() : application.current_design();
  if (design == nullptr) return {};
  const domain::Tier* own = own_tier();
  const base::TierId* own_id = own != nullptr ? &own->id : nullptr;
  // A lock on a corner of the temporary blank is kept as a fixed point; the
  // corner's own words say where it is.
  if (const auto* fixed = std::get_if<domain::FixedPoint>(&point); fixed != nullptr && live != nullptr) {
    const authoring::LiveStone& stone = live->stone();
    const double reach = 10.0 * authoring::LiveStone::tolerance();
    const std::vector<authoring::StoneMeet>& meets = stone.vertices();
    for (std::size_t i = 0; i < meets.size(); ++i) {
      const geometry::Vec3& at = meets[i].position;
      const double distance = std::hypot(at.x - fixed->x, at.y - fixed->y, at.z - fixed->z);
      // All three conditions are needed: close to the fixed point, on the blank, and with a
      // defining point to word. A fixed point that matches no such corner is described by its own
      // words below.
      if (distance <= reach && stone.on_blank(i) && meets[i].defining) {
        return terms::point_text(*design, domain::ConstructionPoint(*meets[i].defining), locale, own_id) +
               ", fixed where it is";
      }
    }
  }
  return terms::point_text(*design, point, locale, own_id);
}

// The offered actions are those the bindings make available; a kind the
// node already offered keeps its place, so the order the builder chose
// stays as it was. A binding offered as built leaves the acts as listed.
void WorkstationModel::offer_bound_actions(Node& node) const {
  // A node without bindings keeps the actions its builder gave it, though its children are still
  // visited.
  if (!node.bindings.empty()) {
    std::vector<ActionKind> available;
    std::optional<std::string> refused;
    for (const Binding& binding : node.bindings) {
      // The activation key and a row's click are no acts the node offers.
      if (binding.route != BindingRoute::act || binding.offered_as_built) continue;
      // For a typed binding the argument is not known until the user enters it, so availability is
      // asked without one.
      const CommandAvailability availability =
          command_availability(binding.command, binding.typed ? std::string_view() : std::string_view(binding.argument));
      if (availability.available) {
        available.push_back(binding.kind);
      } else if ((binding.kind == ActionKind::invoke || binding.kind == ActionKind::set_value) && !refused) {
        // Only the first refusal of an invoke or set_value binding is kept as the reason; other
        // kinds drop out without one.
        refused = availability.reason;
      }
    }
    // Tells which kinds the bindings decide about. An action of a kind with no such binding is
    // left alone below.
    const auto bound = [&](ActionKind kind) {
      return std::any_of(node.bindings.begin(), node.bindings.end(),
                         [&](const Binding& binding) {
                           return binding.route == BindingRoute::act && binding.kind == kind && !binding.offered_as_built;
                         });
    };
    const auto offered = [&](ActionKind kind) {
      return std::find(available.begin(), available.end(), kind) != available.end();
    };
    // A kind is removed only when none of its bindings is available: with two invoke bindings, one
    // free and one refused, invoke stays.
    std::erase_if(node.actions, [&](ActionKind kind) { return bound(kind) && !offered(kind); });
    for (ActionKind kind : available) {
      if (std::find(node.actions.begin(), node.actions.end(), kind) == node.actions.end()) node.actions.push_back(kind);
    }
    // A refused invoke or set_value disables the button even when another of its bindings is
    // available.
    if (node.role == Role::button && refused) {
      std::erase(node.states, State::enabled);
      if (std::find(node.states.begin(), node.states.end(), State::disabled) == node.states.end()) {
        node.states.insert(node.states.begin(), State::disabled);
      }
      // Keeps a reason that is already in the description from being followed by a second one.
      if (node.description.find("Unavailable:") == std::string::npos) {
        node.description = terms::with_reason(std::move(node.description), *refused);
      }
    }
  }
  // Outside the bindings test, so the whole tree below is covered even where a parent has no
  // bindings.
  for (Node& child : node.children) offer_bound_actions(child);
}

}  // namespace orvel::shell
