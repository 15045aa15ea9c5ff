// What the tier on the mast would do to the rest of the stone, told before
// anything is cut: a knife-edge girdle, meets other tiers sat on, tiers cut
// away, blank faces brought back, points of other tiers cut off, the tiers
// that follow or are held, a fold the gear cannot hold evenly, and the
// assessment's own warnings as notes.

#include <set>
#include <string>
#include <vector>

#include "authoring/kernel/kernel.hpp"
#include "shell/semantics/live/live_block.hpp"
#include "shell/semantics/live/live_panel.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {

namespace {

// Linear search by id. The pointer points into design.tiers, so it holds only while that design
// lives and its tier list is unchanged; null means the design has no such tier, and callers test
// for it.
const domain::Tier* tier_in(const domain::Design& design, const base::TierId& id) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

// A tier the design does not hold is shown by its id, so a row about it still names something.
std::string label_of(const domain::Design& design, const base::TierId& id) {
  const domain::Tier* tier = tier_in(design, id);
  return tier != nullptr ? domain::tier_label(*tier) : id.to_string();
}

// The separator goes in only once the text holds something, so callers start from an empty string
// and get no leading separator: "A", then "B" with ", " gives "A, B".
void join(std::string& text, std::string_view separator, const std::string& entry) {
  if (!text.empty()) text += separator;
  text += entry;
}

// The warning flag does more than mark the row: LivePanel::panel_rank puts flagged nodes in rank
// 3, above the ordinary fields, whatever order they were pushed in.
Node warning_node(std::string id, std::string name, std::string value, std::string description) {
  Node node = detail::status_node(std::move(id), std::move(name), std::move(value));
  node.description = std::move(description);
  node.warning = true;
  return node;
}

// The folds that divide the gear nearest below and above one that does not.
std::pair<std::uint32_t, std::uint32_t> even_folds_around(std::uint32_t fold, std::uint32_t gear) {
  // Divisors are walked upward, so below is overwritten until the last one under the fold, and the
  // first one over it ends the loop. For fold 7 on a gear of 96 the divisors 1, 2, 3, 4, 6 pass
  // through below and 8 stops the walk, giving 6 and 8. With no divisor above the fold, above
  // stays at the gear itself.
  std::uint32_t below = 1;
  std::uint32_t above = gear;
  for (std::uint32_t d = 1; d <= gear; ++d) {
    if (gear % d != 0) continue;
    if (d < fold) below = d;
    if (d > fold) {
      above = d;
      break;
    }
  }
  return {below, above};
}

}  // namespace

// Runs twice for one panel: live_facet_node calls it with after_fields false before the fields are
// built and true after them. The later sort is stable, so within one rank the rows of the first
// call stay ahead of those of the second.
void LivePanel::live_cost_nodes(const LiveFacetSession& live, const CommitOutcome& outcome, bool after_fields,
                                       std::vector<Node>& out) const {
  // Every row here is read from the last evaluation; without one neither call adds anything, the
  // uneven fold warning included.
  if (!live.live()) return;
  const LiveState& state = *live.live();
  const authoring::LiveAssessment& assessment = state.assessment;
  const domain::Design& design = live.stone().design();
  const authoring::Mast& mast = live.mast();
  const std::string& name = live.name();
  const domain::Tier* own = model.own_tier();
  const base::TierId* own_id = own != nullptr ? &own->id : nullptr;
  const CommitKind kind = outcome.kind;
  // Costs are told only when Cut would really change the stone. While a meet is being picked, or
  // when the outcome is refused, unchanged or cuts nothing, these rows are left out; the uneven
  // fold warning and the notes at the end do not depend on this.
  const bool real = !model.slot.picking && (kind == CommitKind::cuts || kind == CommitKind::cuts_away || kind == CommitKind::armed);

  if (!after_fields) {
    if (real && assessment.knife_edges > 0) {
      // One girdle tier among those cut away is enough for the stronger sentence. Preform tiers do
      // not count, since losing a girdle face of the temporary blank is not losing the stone's
      // girdle.
      const bool girdle_gone = std::ranges::any_of(assessment.away_tiers, [&](const base::TierId& id) {
        const domain::Tier* tier = tier_in(design, id);
        return tier != nullptr && tier->side == domain::FacetSide::girdle && tier->kind != domain::TierKind::preform;
      });
      const std::uint64_t k = assessment.knife_edges;
      out.push_back(warning_node(
          std::string(ids::live_facet_girdle), "",
          girdle_gone ? std::string("Leaves no girdle.")
                      : "Cuts the girdle to a knife edge at " + base::decimal(k) + (k == 1 ? " corner" : " corners") +
                            " (no thickness there).",
          "A facet meets the other side of the stone where the girdle was, so the stone has no girdle there and "
          "would chip in setting. The cut is allowed."));
    }
    // The way back is offered only while editing, because only then is there an earlier tier to
    // return to.
    if (real && !assessment.meets_lost.empty()) {
      auto [summary, detail_words] = terms::meets_lost(design, assessment.meets_lost, model.locale, own_id);
      std::string value = summary + ". ";
      if (live.editing()) value += model.key_for("liveFacet.escape", "") + " twice leaves " + name + " as it was.";
      out.push_back(warning_node(std::string(ids::live_facet_meets_lost), "No longer meets", std::move(value),
                                 std::move(detail_words)));
    }
    // The first call ends here; everything below belongs to the second one.
    return;
  }

  const application::AuthoringReport& report = state.report;
  if (real && !assessment.away_tiers.empty()) {
    std::string labels;
    for (const base::TierId& id : assessment.away_tiers) join(labels, ", ", label_of(design, id));
    Node node = detail::status_node(std::string(ids::live_facet_cut_away), "Cuts away entirely", std::move(labels));
    // The row is shown for every tier cut away, but it warns only when authored_cut_away finds
    // some. Its place does not hang on the flag, as panel_rank also ranks this id 3 by name.
    node.warning = !detail::authored_cut_away(live).empty();
    out.push_back(std::move(node));
  }
  if (real && !report.preform_uncovered.empty()) {
    std::string labels;
    for (const base::TierId& id : report.preform_uncovered) join(labels, ", ", label_of(design, id));
    out.push_back(warning_node(std::string(ids::live_facet_blank_back), "Brings back blank faces", std::move(labels),
                               "The tier no longer cuts these temporary faces of the virtual blank away; another "
                               "tier will have to."));
  }
  // The value lists the points briefly while the description gets one full sentence for each, both
  // built in the same pass so they stay in the same order.
  if (real && !report.points_cut_off.empty()) {
    std::string value;
    std::string description;
    for (const application::AuthoringReport::PointCutOff& cut : report.points_cut_off) {
      const std::string label = label_of(design, cut.tier);
      // Points are counted from zero in the report and from one in words: point 0 reads "point 1".
      const std::string point = base::decimal(cut.point + 1);
      join(value, ", ", label + "'s point " + point);
      join(description, " ",
           label + " is built through point " + point + ", which this cut removes; " + label +
               " keeps its place but no longer meets there.");
    }
    out.push_back(warning_node(std::string(ids::live_facet_references_cut), "Cuts away a locked point",
                               std::move(value), std::move(description)));
  }

  if (real) {
    std::string held;
    std::string follows;
    // Inside this loop outcome is a single tier's result and hides the commit outcome of the
    // parameter list; kind was copied from that one beforehand.
    for (const authoring::TierOutcome& outcome : report.outcomes) {
      // The tier on the mast has an outcome of its own, which must not be listed as following
      // itself.
      if (outcome.tier == state.tier_id) continue;
      const std::string label = label_of(design, outcome.tier);
      if (outcome.status == authoring::OutcomeStatus::held) {
        // The constraint is read from the design before the cut, so only tiers that follow now and
        // would stop are named. One that was already held loses nothing and is passed over.
        if (authoring::constraint(design, outcome.tier).state == authoring::ConstraintState::following) {
          join(held, "; ", label + " (its meet with " + name + " goes off the stone)");
        }
      } else if (outcome.status == authoring::OutcomeStatus::solved) {
        std::string entry = label + " follows " + name;
        // The distances come from two designs: the stone's for where the follower is and the
        // evaluated one for where it would go. If either lacks the tier, the entry stays at
        // "follows" without numbers.
        const domain::Tier* before = tier_in(design, outcome.tier);
        const domain::Tier* after = tier_in(state.design, outcome.tier);
        if (before != nullptr && after != nullptr) {
          entry += ": center-to-facet distance from " +
                   quantities::text(quantities::Quantity::depth, before->generator.offset, model.locale) + " to " +
                   quantities::text(quantities::Quantity::depth, after->generator.offset, model.locale);
        }
        join(follows, "; ", entry);
      } else {
        join(follows, "; ", label + " follows " + name + " but cannot, and keeps its place");
      }
    }
    // When the evaluation reports nothing about other tiers, the followers recorded in the design
    // are still named, so the dependency stays visible before the edit moves anything. A tier with
    // no counterpart in the design has none to read.
    if (held.empty() && follows.empty() && own != nullptr) {
      for (const base::TierId& id : authoring::readout(design, own->id).followers) {
        join(follows, "; ", label_of(design, id) + " follows " + name);
      }
    }
    // Held tiers are a warning and rank 3; those that merely move along are a plain status row,
    // which panel_rank puts after the warnings at 4.
    if (!held.empty()) {
      Node node = warning_node(std::string(ids::live_facet_followers_kept), "Will be held", held + ".",
                               "A tier that follows this one is held where it is when the meet it follows goes off "
                               "the stone; Follow again, or editing it and locking it on a meet, makes it follow "
                               "again.");
      node.code = base::Code("live-facet.followers-kept");
      out.push_back(std::move(node));
    }
    if (!follows.empty()) {
      Node node = detail::status_node(std::string(ids::live_facet_followers), "Followers", std::move(follows));
      node.description =
          "A Korvand extension: a tier locked to this tier's meets moves with it when it is edited. Neither GemCad "
          "nor Gem Cut Studio keeps meets: each cut there is independent, and a meet is redone by hand (GemCad "
          "p.55).";
      out.push_back(std::move(node));
    }
  }

  // Note ids are built from the code, so a code is let through once; a second note with it would
  // give two nodes the same id.
  std::set<std::string> noted;
  // A nonzero nearest_fold means the fold asked for does not divide the gear and the facets were
  // set at the nearest notches. For 7 on a gear of 96 the text ends by offering 6-fold and 8-fold.
  if (const std::uint32_t uneven = mast.nearest_fold; uneven != 0) {
    const std::uint32_t gear = mast.gear;
    const auto [below, above] = even_folds_around(uneven, gear);
    out.push_back(warning_node(ids::live_facet_note("uneven_fold"), "Uneven spacing",
                               base::decimal(uneven) + "-fold does not divide the " + base::decimal(gear) +
                                   " gear: the facets are at the nearest notches (" +
                                   quantities::index_list(mast.indexes, gear, model.locale) +
                                   ") and are not evenly spaced. " + base::decimal(below) + "-fold and " +
                                   base::decimal(above) + "-fold divide it evenly.",
                               ""));
    // Recorded so that a finding carrying the same code does not add a second node under this id.
    noted.insert("uneven_fold");
  }
  for (const base::Diagnostic& finding : assessment.findings) {
    const std::string words = terms::note(finding);
    // The test for words comes first, so a finding without any neither shows nor uses up its code.
    // Among findings with the same code the first with words wins.
    if (words.empty() || !noted.insert(finding.code.string()).second) continue;
    Node node = detail::status_node(ids::live_facet_note(finding.code.string()), "Note", words + ".");
    node.code = finding.code;
    out.push_back(std::move(node));
  }
}

}  // namespace orvel::shell
