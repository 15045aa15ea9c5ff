// The transform panel as semantic nodes: what the staged transform is, what
// it does to the design or why it does nothing, what may be changed and
// which actions are possible. Rebuilt from nothing on every call.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/base.hpp"
#include "domain/display.hpp"
#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/transform/transform_panel.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell {
namespace {

using quantities::Quantity;
using detail::count_text;
using detail::degrees_text;

// A face of the temporary blank a design starts from: a tier of the
// preform kind, whatever side it is filed under. Counts of the design's
// tiers leave them out.
bool blank_face(const domain::Tier& tier) { return tier.kind == domain::TierKind::preform; }

std::string_view kind_title(TransformKind kind) {
  switch (kind) {
    case TransformKind::stretch: return "Stretch to L/W";
    case TransformKind::gear: return "Change the gear";
    case TransformKind::rotate: return "Rotate";
    case TransformKind::center: return "Center";
    case TransformKind::reflect: return "Reflect half";
    case TransformKind::tangent_ratio: return "Tangent ratio";
    case TransformKind::round_angles: return "Round angles";
  }
  return "Transform";
}

std::string ratio_text(const geometry::Outline& outline, NumericLocale locale) {
  return quantities::text(Quantity::ratio, outline.lw(), locale);
}

// With quarter false this names the zero line, so callers that want the line L lies on pass the
// negation of long_on_zero_line().
std::string line_text(std::uint32_t gear, bool quarter) {
  return domain::line_indexes_text(gear, quarter, '.', "\u2013");
}

// Empty when there is no design or the id is not in it, so the id has to be looked up in the
// design that holds it, before or after the change.
std::string tier_label_in(const domain::Design* design, const base::TierId& id) {
  if (design == nullptr) return {};
  for (const domain::Tier& tier : design->tiers) {
    if (tier.id == id) return domain::tier_label(tier);
  }
  return {};
}

// All ids are looked up in the one design given: dropped tiers in the design before the change,
// the parts of a split in the preview.
std::string tier_names(const domain::Design* design, const std::vector<base::TierId>& ids) {
  std::string text;
  for (const base::TierId& id : ids) {
    if (!text.empty()) text += ", ";
    text += tier_label_in(design, id);
  }
  return text;
}

// Only 1 takes the singular; 0 takes the plural.
std::string counted(std::uint64_t n, std::string_view singular, std::string_view plural) {
  return count_text(n) + " " + std::string(n == 1 ? singular : plural);
}

// The node with the id among the nodes, each searched before the next,
// depth first.
const Node* find_by_id(const std::vector<Node>& nodes, std::string_view id) {
  // The pointer returned leads into these nodes and holds only until their vectors are changed.
  for (const Node& node : nodes) {
    if (node.id == id) return &node;
    if (const Node* found = find_by_id(node.children, id)) return found;
  }
  return nullptr;
}

bool round_outline(const geometry::Outline& outline) {
  // The tolerance is relative: a length of 1 with a width short of it by 1e-10 is round, one short
  // by 0.001 is not. The comparison is negated so that a NaN counts as round, which keeps the
  // sentence about L silent.
  return !(outline.length() - outline.width() > outline.length() * 1e-9);
}

// The words of the staged change after its lead clause, for the kinds that
// move the design rather than adapt its angles.
std::string motion_clauses(const TransformSession& session, const staged::Report& report,
                           const domain::Design* preview, const domain::Design* design, NumericLocale locale) {
  std::string text;
  if (!report.splits.empty()) {
    // The parts of all split tiers are added up: one tier in 2 and another in 3 reads "2 tiers
    // split into 5 parts".
    std::uint64_t parts = 0;
    for (const auto& split : report.splits) parts += split.second.size();
    text += "; " + count_text(report.splits.size()) +
            (report.splits.size() == 1 ? " tier split into " : " tiers split into ") + count_text(parts) + " parts";
  } else if (session.kind() == TransformKind::center && design != nullptr && design->lineage &&
             std::any_of(design->lineage->stages.begin(), design->lineage->stages.end(),
                         [](const domain::LineageStage& stage) { return !stage.splits.empty(); })) {
    // Centering cannot join what an earlier change split; say so rather
    // than let the count look like a fault.
    const auto tiers = std::count_if(design->tiers.begin(), design->tiers.end(), [](const domain::Tier& tier) {
      // Faces of the temporary blank are not the user's tiers and would make the count too high.
      return !blank_face(tier);
    });
    const std::string n = count_text(static_cast<std::uint64_t>(tiers));
    text += "; the " + n + " tiers stay " + n +
            " (a centering does not join parts again; Undo takes back the change that split them)";
  }
  if (!report.dropped.empty()) {
    text += "; " + count_text(report.dropped.size()) + (report.dropped.size() == 1 ? " tier dropped" : " tiers dropped");
  }
  // When the two counts agree the clause says "all"; otherwise it gives both numbers.
  if (report.on_gear_count != report.stone_facet_count) {
    text += "; " + count_text(report.on_gear_count) + " of " + count_text(report.stone_facet_count) +
            " indexed facets on a notch";
  } else {
    text += "; all " + count_text(report.on_gear_count) + " indexed facets on a notch";
  }
  // A gear change gives the preview another gear, and notches must be turned into degrees on the
  // gear they were measured on. The session's gear serves only when there is no preview.
  const std::uint32_t gear = preview != nullptr ? preview->gear.count : session.design_gear();
  if (report.off_gear_count != 0) {
    text += ", " + count_text(report.off_gear_count) + " between notches; mean error " +
            quantities::text(Quantity::angle, domain::display::degrees_of_notches(report.mean_miss, gear), locale) +
            "\u00b0";
  }
  // Ends the sentence that the caller began with its lead clause; what follows are whole
  // sentences, each with its own leading space.
  text += ".";
  const geometry::Outline& before = report.outline_before;
  const geometry::Outline& after = report.outline_after;
  // A round outline has no long side, so which line L lies on means something only when both
  // outlines are longer than wide.
  if (!round_outline(before) && !round_outline(after) && before.long_on_zero_line() != after.long_on_zero_line()) {
    text += " L moves from the " + line_text(gear, !before.long_on_zero_line()) + " line to the " +
            line_text(gear, !after.long_on_zero_line()) + " line.";
  }
  if (session.kind() == TransformKind::stretch || session.kind() == TransformKind::gear) {
    const std::string a = quantities::text(Quantity::depth, before.width(), locale);
    const std::string b = quantities::text(Quantity::depth, after.width(), locale);
    // The widths are compared as shown, so a change too small to see does not produce an arrow
    // between two equal numbers.
    if (a != b) text += " W " + a + " \u2192 " + b + ".";
  }
  if (report.rounded_facet_count != 0) {
    text += " " + count_text(report.rounded_facet_count) +
            (report.rounded_facet_count == 1 ? " facet moves" : " facets move") + " to the nearest notch (at most " +
            quantities::text(Quantity::notches, report.worst_rounding, locale) + " notch";
    // The preview is asked first and the old design second, as the facet may exist in only one of
    // them. Without a name the sentence gives the distance alone.
    const std::string name = report.worst_facet ? facet_named(*report.worst_facet, {preview, design}) : std::string();
    if (!name.empty()) text += ", " + name;
    text += ").";
  }
  // Three cases: no value says nothing, true says nothing, and only an explicit false reports a
  // lost outline.
  if (report.keeps_outline && !*report.keeps_outline) {
    text += " The outline is not kept";
    // The girdle's numbers are given only when both sides of the comparison are known; the
    // thickest is added only if it also reads differently.
    if (report.girdle && report.girdle->thinnest_before && report.girdle->thinnest_after) {
      text += ": the girdle's thinnest goes from " +
              quantities::text(Quantity::depth, *report.girdle->thinnest_before, locale) + " to " +
              quantities::text(Quantity::depth, *report.girdle->thinnest_after, locale) + " design units";
      if (report.girdle->thickest_before && report.girdle->thickest_after) {
        const std::string c = quantities::text(Quantity::depth, *report.girdle->thickest_before, locale);
        const std::string d = quantities::text(Quantity::depth, *report.girdle->thickest_after, locale);
        if (c != d) text += ", its thickest from " + c + " to " + d;
      }
    }
    text += ".";
  }
  return text;
}

std::string staged_sentence(const TransformSession& session, const staged::Report& report,
                            const domain::Design* preview, const domain::Design* design, NumericLocale locale) {
  const TransformSettings& settings = session.settings();
  const std::string reached = ratio_text(report.outline_after, locale);
  std::string lead = "L/W " + reached;
  if (report.target_lw) {
    // Asked and reached are compared as text, so the request is mentioned only where the reader
    // would see two different numbers.
    const std::string asked = quantities::text(Quantity::ratio, *report.target_lw, locale);
    if (asked != reached) lead += " (asked " + asked + ")";
  }
  std::string text;
  switch (session.kind()) {
    case TransformKind::stretch: text = lead; break;
    case TransformKind::gear: text = "Gear " + count_text(settings.gear) + "; " + lead; break;
    case TransformKind::rotate: {
      // Both 1 and -1 take the singular.
      text = "Rotates " + quantities::text(Quantity::notches, settings.notches, locale) +
             (settings.notches == 1.0 || settings.notches == -1.0 ? " notch" : " notches") + "; ";
      // Turning one half against the other can change the outline, so the new L/W is given.
      // Turning the whole stone keeps its shape, and a different L/W then comes only from
      // measuring along fixed lines, which the sentence has to explain.
      if (settings.half != authoring::DesignHalf::whole) {
        text += lead;
      } else {
        const std::string a = ratio_text(report.outline_before, locale);
        text += a == reached ? "the shape does not change"
                             : "the shape does not change, but its L/W measured along the " +
                                   line_text(session.design_gear(), false) + " and " +
                                   line_text(session.design_gear(), true) + " lines becomes " + reached + " (now " +
                                   a + ")";
      }
      break;
    }
    case TransformKind::center: text = "Centers it; " + lead; break;
    case TransformKind::reflect: text = "Reflects it; " + lead; break;
    // An adaptation gets its whole sentence from adaptation_status. The other kinds leave an open
    // lead clause, which motion_clauses continues and ends.
    case TransformKind::tangent_ratio:
    case TransformKind::round_angles:
      text = adaptation_status(report, locale, design != nullptr && design->designed_ri_range.has_value());
      break;
  }
  if (!adaptation(session.kind())) text += motion_clauses(session, report, preview, design, locale);

  const std::vector<authoring::MeetsThrough::Lost>& lost = report.meets.lost;
  if (!lost.empty()) {
    text += " " + count_text(lost.size()) + " of " + count_text(report.meets.meets_before) +
            (lost.size() == 1 ? " meets is lost" : " meets are lost") + " (see Meets lost).";
  }
  // A rounding has its own rows and status words, so its tier changes are not listed here.
  // Otherwise three are spelled out and the rest counted: five changes give three texts and "and 2
  // more tiers".
  if (!report.rounding_step) {
    const std::vector<ShownChange> changes = shown_changes(report, locale);
    if (!changes.empty()) {
      text += " Tiers change: " + changes[0].text;
      for (std::size_t i = 1; i < std::min<std::size_t>(3, changes.size()); ++i) text += "; " + changes[i].text;
      if (changes.size() > 3) {
        const std::size_t more = changes.size() - 3;
        text += "; and " + count_text(more) + (more == 1 ? " more tier" : " more tiers");
      }
      text += ".";
    }
  }
  const std::vector<std::string>& off = report.unrounded;
  if (!off.empty()) {
    std::string joined;
    // At most three names are written. Three tiers read "A, B and C", where the last comma is
    // turned into "and"; five read "A, B, C and 2 more tiers".
    for (std::size_t i = 0; i < std::min<std::size_t>(3, off.size()); ++i) {
      if (i > 0) joined += ", ";
      joined += off[i];
    }
    if (off.size() < 4) {
      if (const std::size_t comma = joined.rfind(", "); comma != std::string::npos) joined.replace(comma, 2, " and ");
    } else {
      joined += " and " + count_text(off.size() - 3) + " more tiers";
    }
    text += " " + joined + (off.size() == 1 ? " is" : " are") + " no longer on a rounding step.";
  }
  return text;
}

// The rows that explain a staged change, in the panel's order.
void explanation_rows(const WorkstationModel& model, const TransformSession& session, const staged::Report& report,
                      const domain::Design* preview, const domain::Design* design, NumericLocale locale,
                      std::vector<Node>& out) {
  // The reason for splitting is given once, ahead of the rows of the single tiers.
  if (!report.splits.empty()) {
    out.push_back(detail::status_line(std::string(ids::transform_split_reason), "Why tiers split",
                                      "A tier's facets are copies of one another under the design's symmetry; where "
                                      "the change leaves them no longer alike, each part is a tier of its own."));
    for (const auto& [tier, parts] : report.splits) {
      // The tier that splits is named from the design before the change and its parts from the
      // preview, where the new tiers exist.
      out.push_back(detail::status_line(ids::transform_split(tier), "Split",
                                        tier_label_in(design, tier) + " becomes " + tier_names(preview, parts) + "."));
    }
  }
  if (!report.dropped.empty()) {
    out.push_back(detail::status_line(std::string(ids::transform_dropped), "Would drop",
                                      tier_names(design, report.dropped) + "."));
  }
  // One row per rounded tier: the old and new angle, the size of the step, then what the tier
  // holds on to and which locked points it gives up.
  for (std::size_t i = 0; i < report.rounding_rows.size(); ++i) {
    const application::TransformReport::RoundingRow& row = report.rounding_rows[i];
    // ", " and the point in words, naming its facets from the row's tier.
    const auto point_clause = [&](const domain::ConstructionPoint& point) {
      return design == nullptr ? std::string()
                               : ", " + terms::with_article(terms::point_text(*design, point, locale, &row.tier));
    };
    std::string value = row.label + ": " + degrees_text(row.angle_before, locale) + " \u2192 " +
                        degrees_text(row.angle_after, locale) + " (" +
                        degrees_text(std::abs(row.angle_after - row.angle_before), locale) + "); ";
    if (staged::keeps_meet(row)) {
      value += "keeps its meet through its first locked point";
      if (row.kept_point) value += point_clause(*row.kept_point);
    } else {
      value += "keeps its depth";
    }
    // Points are numbered as the user knows them. If the first one is kept, the released ones
    // start at 2, so two of them read "lets go of point 2, and point 3"; if none is kept they
    // start at 1.
    for (std::size_t j = 0; j < row.released_points.size(); ++j) {
      value += (j == 0 ? "; lets go of " : ", and ") + std::string("point ") +
               count_text(j + (row.kept_point ? 2 : 1)) + point_clause(row.released_points[j]);
    }
    // Calling the first row the largest change relies on the report listing its rows in that
    // order.
    out.push_back(detail::status_line(ids::transform_rounding(i), i == 0 ? "Largest change" : "Rounded",
                                      value + "."));
  }
  std::vector<std::string> none;
  std::vector<std::string> fewer;
  for (const authoring::MeetsThrough::Tier& tier : report.meets.tiers) {
    // Tiers that meet at as many points as before, or more, are left out. A tier going from 3
    // points to 0 is listed as meeting nowhere, one going from 3 to 1 as meeting at fewer.
    if (tier.after >= tier.before) continue;
    (tier.after == 0 ? none : fewer).push_back(tier.label);
  }
  if (!report.meets.lost.empty() || !none.empty() || !fewer.empty()) {
    const std::size_t n = report.meets.lost.size();
    std::string value = count_text(n) + (n == 1 ? " meet is lost" : " meets are lost");
    // A meet can be lost without any tier's count falling, and the row then says so instead of
    // listing tiers.
    if (none.empty() && fewer.empty()) {
      value += "; no tier meets at fewer points.";
    } else {
      value += ": ";
      if (!none.empty()) value += detail::all_names(none) + (none.size() == 1 ? " meets at no point" : " meet at no point");
      if (!fewer.empty()) {
        if (!none.empty()) value += "; ";
        value += detail::all_names(fewer) + (fewer.size() == 1 ? " meets at fewer points" : " meet at fewer points");
      }
      value += ". Edit tier on the mast cuts a tier to a meet you choose.";
    }
    Node row = detail::status_line(std::string(ids::transform_meets_lost), "Meets lost", std::move(value));
    row.code = base::Code("notice.round_meets_lost");
    out.push_back(std::move(row));
  }
  // Numbered from 0 in the order of shown_changes, so the first rows repeat the changes the status
  // sentence spells out and the later ones give those it only counts.
  if (!report.rounding_step) {
    const std::vector<ShownChange> changes = shown_changes(report, locale);
    for (std::size_t i = 0; i < changes.size(); ++i) {
      out.push_back(detail::status_line(ids::transform_change(i), std::string(changes[i].label),
                                        changes[i].text + "."));
    }
  }
  // A tangent ratio usually moves angles off the half-degree step; this counts the tiers that were
  // on it and leave it, and points to the command that rounds them.
  if (session.kind() == TransformKind::tangent_ratio && design != nullptr && preview != nullptr) {
    const auto on_step = [](const domain::Tier& tier) {
      // An angle is on the 0.5 degree step when its double is a whole number: 41.5 gives 83, while
      // 41.3 gives 82.6 and misses by 0.4. The tolerance takes up the error of converting from
      // radians.
      const double twice = base::degrees(tier.generator.mast_angle_radians) * 2.0;
      return std::abs(twice - std::round(twice)) <= 1e-7;
    };
    std::uint64_t n = 0;
    for (const domain::Tier& tier : design->tiers) {
      // A tier that was off the step already has nothing to lose and is not counted.
      if (blank_face(tier) || !on_step(tier)) continue;
      const auto after = std::find_if(preview->tiers.begin(), preview->tiers.end(),
                                      [&](const domain::Tier& candidate) { return candidate.id == tier.id; });
      // A tier without a counterpart in the preview is not counted either.
      if (after != preview->tiers.end() && !on_step(*after)) ++n;
    }
    if (n != 0) {
      std::string hint = std::string(terms::command_label("transform.roundAngles")) + "...";
      const std::string key = model.key_for("transform.roundAngles", "");
      // The key is added only if the command has one, which avoids empty brackets.
      if (!key.empty()) hint += " (" + key + ")";
      out.push_back(detail::status_line(
          std::string(ids::transform_off_step), "Rounding",
          count_text(n) + (n == 1 ? " tier leaves the " : " tiers leave the ") +
              quantities::text(Quantity::angle, 0.5, locale) + "\u00b0 step; " + hint +
              (n == 1 ? " puts it on a step again." : " puts them on a step again.")));
    }
  }
  if (!report.detached.empty()) {
    out.push_back(detail::status_line(std::string(ids::transform_detached), "Would lose points",
                                      tier_names(design, report.detached) +
                                          " keep their planes and lose their locked points."));
  }
}

}  // namespace

// Needs an open session, which is dereferenced at once. The rows are added in reading order:
// status, notices, header controls, settings, explanations, copy name. The last two steps then
// adjust rows that already stand in the list.
Node WorkstationModel::transform_node() const {
  const TransformSession& open = *transform_session();
  const TransformKind kind = open.kind();
  const std::string title(kind_title(kind));
  const domain::Design* design = detail::design_in(application.project(), open.design_id());
  // The state, and with it the preview, is there only for an appliable session. The pointers lead
  // into the session and are used only within this call.
  const TransformState* state = open.appliable() ? &*open.staged() : nullptr;
  const domain::Design* preview = state != nullptr ? &state->preview.design : nullptr;
  const staged::Report* report = staged::report(open);

  Node root = detail::panel_node(std::string(ids::transform), title + " (not applied yet)", Role::panel);
  root.description = std::string("A change to the design, shown before it is made. The design does not change until "
                                 "you apply it") +
                     (kind == TransformKind::stretch ? " (a gear row applies it first)" : "") + "; " +
                     key_for("transform.cancel", "") + " cancels it.";
  std::vector<Node>& out = root.children;
  // The panel helper is given the list itself, so what its settings section adds lands among the
  // rows pushed here.
  const detail::TransformPanel panel{*this,  application, open, design, preview, report, locale,
                                     choice_facts(open.settings(), open.design_gear(), kind, design, locale), out};

  if (open.after_stretch()) {
    out.push_back(detail::status_line(std::string(ids::transform_applied), "Stretch applied",
                                      "to take it back, cancel this gear change, then choose Undo stretch"));
  }

  Node status = detail::status_line(std::string(ids::transform_status), "Status", "");
  // A refusal is shown in the status line only when it came from the very setting the session
  // refuses. Any other refusal gets a row of its own below, so neither message hides the other.
  const bool refusal_is_status = open.state() == TransformSessionState::refused && refusal &&
                                 !open.refused_setting().empty() &&
                                 refusal->command == "transform." + std::string(open.refused_setting());
  // The order of the cases counts: a staged change speaks first, then the refusal just described,
  // then the session's own refusal, then a change that moves nothing. What is left is a session
  // with nothing set, which gets a prompt.
  if (state != nullptr) {
    status.code = base::Code("status.transform");
    if (report != nullptr) status.value = staged_sentence(open, *report, preview, design, locale);
  } else if (refusal_is_status) {
    status.value = refusal->text;
    status.code = refusal->code;
  } else if (open.state() == TransformSessionState::refused) {
    // Taking the first diagnostic relies on a refused session holding at least one.
    const base::Diagnostic& first = open.staged().error().front();
    status.value = terms::refused(title, terms::refusal(first));
    status.code = first.code;
  } else if (open.state() == TransformSessionState::unchanged) {
    status.value = unchanged_fact(open, locale);
    status.code = base::Code("status.unchanged");
  } else {
    status.value = std::string(terms::transform_prompt(transform_starter(kind)));
    status.code = base::Code("status.unchanged");
  }
  out.push_back(std::move(status));

  const std::optional<application::RiFacts> ri = panel.ri_facts();
  const std::vector<detail::RiNotice> notices = panel.ri_notices(ri);
  // The index becomes part of the row's id, so an id stands for a place in the list and not for a
  // certain notice.
  for (std::size_t i = 0; i < notices.size(); ++i) {
    Node notice = detail::status_line(ids::transform_warning(i), "RI", notices[i].text);
    notice.code = notices[i].code;
    out.push_back(std::move(notice));
  }
  if (refusal && !refusal_is_status) out.push_back(refusal_node(std::string(ids::transform_refusal)));

  // For these kinds transform_block refuses Apply from its key, and the button's description has
  // to agree with that.
  const bool adapts = adaptation(kind);
  out.push_back(panel.session_button(ids::transform_apply, panel.keyed_label("Apply", "transform.apply"),
                                     adapts ? "Applies the change to this design as one undoable step; no shortcut "
                                              "(Tab reaches it)."
                                            : "Applies the change as one undoable step.",
                                     "apply", ""));
  // The name in the description is the one used when no other is passed, so the user can read it
  // before making the copy.
  out.push_back(panel.session_button(
      ids::transform_apply_copy, panel.keyed_label("Apply to a copy", "transform.applyToCopy"),
      "Makes a copy of the design" + (design != nullptr ? ", \"" + session_copy_name() + "\"," : std::string()) +
          " with the change, as one undoable step; this design is unchanged.",
      "applyToCopy", ""));
  out.push_back(panel.session_button(ids::transform_cancel, panel.keyed_label("Cancel", "transform.cancel"),
                                     open.after_stretch() ? "Discards the gear change; the stretch stays applied."
                                                          : "Discards the change; the design is unchanged.",
                                     "cancel", ""));

  // Called here so that the settings stand between the header controls and the rows that explain
  // the result.
  panel.settings_section(ri);
  if (report != nullptr) explanation_rows(*this, open, *report, preview, design, locale, out);

  if (design != nullptr) {
    // Offered only while the design is found, because the suggested name is made from its title.
    out.push_back(value_field("transform.setCopyName", std::string(ids::transform_copy_name), "Copy's name",
                              session_copy_name(),
                              "The name and title of the copy Apply to a copy makes: its file's first H line, at "
                              "most 77 characters. Change it before applying."));
  }

  // Names what is below the visible part of the panel, from counts kept with the drawn state.
  // Counts of 0, 1 and 3 give "Further down: 1 split and 3 tier changes".
  std::vector<std::string> below;
  if (drawn.transform_below[0] != 0) below.push_back(counted(drawn.transform_below[0], "more gear", "more gears"));
  if (drawn.transform_below[1] != 0) below.push_back(counted(drawn.transform_below[1], "split", "splits"));
  if (drawn.transform_below[2] != 0) below.push_back(counted(drawn.transform_below[2], "tier change", "tier changes"));
  if (!below.empty()) {
    out.push_back(
        detail::status_line(std::string(ids::transform_below), "", "Further down: " + detail::all_names(below)));
  }

  const auto id_is = [](std::string_view id) { return [id](const Node& node) { return node.id == id; }; };
  // A rounding that loses meets says so right under its header controls.
  if (kind == TransformKind::round_angles) {
    const auto cancel = std::find_if(out.begin(), out.end(), id_is(ids::transform_cancel));
    const auto lost = std::find_if(out.begin(), out.end(), id_is(ids::transform_meets_lost));
    // Moves the row only if it lies below Cancel and is not already next to it.
    if (cancel != out.end() && lost != out.end() && cancel < lost && lost != cancel + 1) {
      // Brings the one row up and shifts those between down by one, keeping their order: Cancel,
      // a, b, lost becomes Cancel, lost, a, b.
      std::rotate(cancel + 1, lost, lost + 1);
    }
  }

  // A number typed but not entered yet is announced in the status line.
  if (!drawn.draft_field.empty()) {
    // Done last, when the status text is complete and no more rows are added or moved, since the
    // pointer found here leads into the list.
    const Node* field = find_by_id(out, drawn.draft_field);
    const auto status_row = std::find_if(out.begin(), out.end(), id_is(ids::transform_status));
    // A draft equal to the value shown has nothing to announce.
    if (field != nullptr && status_row != out.end() && drawn.draft_text != field->value) {
      const std::string hint = field->name + " " + drawn.draft_text + " typed: press Enter to see the change.";
      // With nothing set the hint replaces the prompt. Otherwise the old sentence is kept after
      // "Shown now:", because the panel still shows the result of the last value entered.
      status_row->value = open.state() == TransformSessionState::nothing_set
                              ? hint
                              : hint + " Shown now: " + status_row->value;
    }
  }
  return root;
}

}  // namespace orvel::shell
