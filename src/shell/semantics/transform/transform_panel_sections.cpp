// The middle of the transform panel: what the user can set for each kind
// of transform, the index policy, the gear ranking and the RI facts of a
// tangent ratio with their notices.

#include <cmath>
#include <string>
#include <utility>

#include "base/base.hpp"
#include "domain/display.hpp"
#include "shell/semantics/commands/command_words.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/transform/transform_panel.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/tree/node_makers.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell::detail {
namespace {

using quantities::Quantity;


// Pairs each choice key with its step in degrees. The keys are written with a point whatever the
// locale, since they are compared as keys and not shown as numbers; a key and its number must be
// changed together.
constexpr std::array<std::pair<std::string_view, double>, 5> step_keys{
    {{"0.5", 0.5}, {"0.25", 0.25}, {"0.1", 0.1}, {"0.05", 0.05}, {"0.01", 0.01}}};

// These words serve as choice keys for the half rows of both rotation and rounding. Any value
// other than pavilion or crown reads as "whole".
std::string half_key(authoring::DesignHalf half) {
  return half == authoring::DesignHalf::pavilion ? "pavilion"
         : half == authoring::DesignHalf::crown  ? "crown"
                                                 : "whole";
}

// The singular is for exactly 1 or -1; 0, 0.5 and 1.5 take "notches".
std::string notch_words(double notches, NumericLocale locale) {
  return quantities::text(Quantity::notches, notches, locale) +
         (notches == 1.0 || notches == -1.0 ? " notch" : " notches");
}

// Gives null for a missing design or an id the design does not have, so callers must check before
// they read the label. The pointer belongs to the design's own list of tiers.
const domain::Tier* tier_with(const domain::Design* design, const base::TierId& id) {
  if (design == nullptr) return nullptr;
  for (const domain::Tier& tier : design->tiers) {
    if (tier.id == id) return &tier;
  }
  return nullptr;
}

}  // namespace

// The centering rows: the three axes, the point centered on, and the meet
// or the typed point it is.
void TransformPanel::center_rows() const {
  const TransformSettings& settings = session.settings();
  const char separator = quantities::list_separator(locale);
  // The letters are crossed on purpose: centerX goes with the design's y axis and centerY with its
  // x axis, because the settings use GemCad's letters, as the row's description tells the user.
  // Making the pairs look alike would put the wrong direction on both switches.
  center_axis_row("centerX", ids::transform_center_x, domain::Axis::y, settings.center_x);
  center_axis_row("centerY", ids::transform_center_y, domain::Axis::x, settings.center_y);
  center_axis_row("centerZ", ids::transform_center_z, domain::Axis::z, settings.center_z);
  // A meet comes before center_on, which may still hold another choice while on_meet is set.
  // Whatever is neither a meet, a point nor the volume shows as "bounds".
  const std::string on = settings.on_meet                                   ? "meet"
                         : settings.center_on == authoring::CenterOn::point  ? "point"
                         : settings.center_on == authoring::CenterOn::volume ? "volume"
                                                                             : "bounds";
  choice_row(ids::transform_center_on, "Center on", on,
             "Which point becomes the new center (GemCad's Center: the center of mass, (max+min)/2, or a typed "
             "point; or a meet of the stone, as GemCad's manual does for a marquise).",
             "setCenterOn");
  const std::vector<authoring::StoneMeet>& meets = session.meets();
  // The meet is kept as a position in the session's list, so it is checked against the length
  // before it is used. With no meets, or no design to name the points from, the meet line and its
  // two buttons are left out.
  if (settings.on_meet && settings.meet < meets.size() && design != nullptr) {
    const authoring::StoneMeet& meet = meets[settings.meet];
    // A meet without defining points has no place to describe, so the line then carries just its
    // number in the list.
    const std::string where =
        meet.defining ? terms::point_text(*design, domain::ConstructionPoint(*meet.defining), locale, nullptr)
                      : std::string();
    // Positions count from 0 and are shown from 1: position 0 in a list of 12 reads "(1 of 12)".
    out.push_back(status_line(std::string(ids::transform_meet), "Meet",
                              where + " (" + count_text(settings.meet + 1) + " of " + count_text(meets.size()) +
                                  ")"));
    out.push_back(session_button(ids::transform_next_meet, keyed_label("Next meet", "transform.nextMeet"),
                                 "Centers on the next meet of the stone.", "nextMeet", ""));
    out.push_back(session_button(ids::transform_previous_meet,
                                 keyed_label("Previous meet", "transform.previousMeet"),
                                 "Centers on the previous meet of the stone.", "previousMeet", ""));
  }
  // Tests on_meet as well, to agree with the order of choice above: a center_on left at point does
  // not bring up the field while a meet is the center.
  if (settings.center_on == authoring::CenterOn::point && !settings.on_meet) {
    Node point;
    point.id = ids::transform_point;
    point.role = Role::text_field;
    point.name = "Point";
    // The coordinates go in as x, y, z in the design's own order, joined by the locale's list
    // separator. The description below names that same separator and order to the user, so the two
    // must change together.
    point.value = quantities::text(Quantity::coordinate, settings.point.x, locale) + separator +
                  quantities::text(Quantity::coordinate, settings.point.y, locale) + separator +
                  quantities::text(Quantity::coordinate, settings.point.z, locale);
    point.description = "The point moved onto the axis: " + terms::point_order(session.design_gear(), locale) +
                        ", separated by \"" + separator +
                        "\" (design units; a GemCad point's x and y go in the other order).";
    point.states = {State::enabled, State::focusable};
    point.actions = {ActionKind::focus, ActionKind::set_value};
    // Built by hand, so the field's set_value action is listed above, and bound_setting gives it
    // the command that carries the typed text.
    out.push_back(bound_setting(std::move(point), "setPoint"));
  }
}

// The rounding rows: the step, the half and the tiers rounded.
void TransformPanel::round_rows() const {
  const TransformSettings& settings = session.settings();
  const char separator = quantities::list_separator(locale);
  std::string step;
  // The step is stored in radians and the keys are in degrees, so they are compared with a small
  // tolerance and not for equality. The closest two keys, 0.05 and 0.01, are about 0.0007 radians
  // apart, so no step can match two of them. A step that is unset or not in the table leaves the
  // text empty and no choice selected.
  for (const auto& [key, degrees] : step_keys) {
    if (settings.step && std::abs(*settings.step - base::radians(degrees)) <= 1e-12) step = key;
  }
  choice_row(ids::transform_step, "Step", step,
             "Each angle goes to the nearest multiple of the step (a protractor reads to about a tenth of a "
             "degree, and half a degree is a usual step). A tier on locked points keeps its meet through its "
             "first locked point; a tier without keeps its depth.",
             "setStep");
  // The same node id and setter serve the half row of a rotation; the two never meet, since the
  // session has one kind at a time.
  choice_row(ids::transform_half, "Half", half_key(settings.half), "The whole design, or one half of it.",
             "setHalf");
  Node tiers;
  tiers.id = ids::transform_round_tiers;
  tiers.role = Role::text_field;
  tiers.name = "Tiers";
  // The session keeps tier ids, and the field shows their labels. The separator is added once
  // there is text before it, so three tiers read "A, B, C" where the separator is a comma. An id
  // that the design does not have adds no label.
  for (const base::TierId& id : settings.round_tiers) {
    const domain::Tier* tier = tier_with(design, id);
    // The separator is a single char, so it is made a string first; adding a char to a literal
    // would move a pointer instead of joining text.
    if (!tiers.value.empty()) tiers.value += std::string(1, separator) + " ";
    tiers.value += tier != nullptr ? domain::tier_label(*tier) : std::string();
  }
  tiers.description = std::string("The tiers to round, by name, separated by \"") + separator +
                      "\"; empty rounds every tier of the half.";
  tiers.states = {State::enabled, State::focusable};
  tiers.actions = {ActionKind::focus, ActionKind::set_value};
  // An empty list is a valid setting with a meaning of its own, so the hint says what the empty
  // field stands for.
  tiers.hint = "empty: the whole half";
  out.push_back(bound_setting(std::move(tiers), "setRoundTiers"));
}

// Adds the rows for the session's kind, then the index policy for the two kinds that use it here,
// then the ranking. The RI facts are handed in by the caller and are used for a tangent ratio
// alone.
void TransformPanel::settings_section(const std::optional<application::RiFacts>& ri) const {
  const TransformSettings& settings = session.settings();
  const std::string gear = count_text(session.design_gear());
  const char separator = quantities::list_separator(locale);
  switch (session.kind()) {
    case TransformKind::stretch:
      number_row(ids::transform_ratio, "L/W", quantities::text(Quantity::ratio, settings.ratio, locale),
                 "The length-to-width ratio to stretch to; the design is L/W " +
                     quantities::text(Quantity::ratio, session.outline().lw(), locale) + " now. 1 keeps them equal.",
                 "setRatio");
      // The description follows the policy, because moving facets to their notches after the
      // stretch can change the width that would otherwise stay as it was.
      choice_row(ids::transform_line, "Stretch along", settings.line == IndexLine::zero ? "zero" : "quarter",
                 settings.policy == authoring::IndexPolicy::between
                     ? "The line L lies along after the stretch; the other keeps its size."
                     : "The line L lies along after the stretch; the facets then move to their nearest notch, so "
                       "the other may change too (Status gives W).",
                 "setLine");
      break;
    case TransformKind::gear:
      number_row(ids::transform_gear, "Gear", count_text(settings.gear),
                 "The index gear to put the design on; it is on " + gear + " now.", "setGear");
      break;
    case TransformKind::rotate: {
      // The lower limit of 1 keeps the division below defined for a gear of 0. On a gear of 96, 3
      // notches are 3 * 360 / 96 = 11.25 degrees.
      const double divisor = std::max<double>(session.design_gear(), 1.0);
      number_row(ids::transform_notches, "Rotate by (notches of " + gear + ")",
                 quantities::text(Quantity::notches, settings.notches, locale),
                 notch_words(settings.notches, locale) + " is " +
                     quantities::text(Quantity::angle, settings.notches * 360.0 / divisor, locale) +
                     "\u00b0. +3 adds 3 to every index (GemCad's Rotate turns the other way: its +3 subtracts 3); a "
                     "fraction puts facets between notches.",
                 "setNotches");
      choice_row(ids::transform_half, "Half", half_key(settings.half), "The whole design, or one half of it.",
                 "setHalf");
      // With the whole design chosen this row is absent, whatever keep_outline holds.
      if (settings.half != authoring::DesignHalf::whole) {
        choice_row(ids::transform_keep_outline, "Outline", settings.keep_outline ? "on" : "off",
                   "Whether only turns that keep the outline are allowed (Gem Cut Studio's Lock sym).",
                   "keepOutline");
      }
      break;
    }
    case TransformKind::center:
      center_rows();
      break;
    case TransformKind::reflect: {
      // The mirror line is optional. Until one is chosen the text is empty, so neither line shows
      // as selected.
      const std::string mirror =
          settings.mirror ? (*settings.mirror == IndexLine::zero ? "zero" : "quarter") : std::string();
      choice_row(ids::transform_mirror, "Mirror line", mirror,
                 "The line the design is reflected about (GemCad's Reflect).",
                 "setMirror");
      choice_row(ids::transform_image, "Image", settings.image == ReflectImage::mirror ? "mirror" : "axis",
                 "What replaces the other half: the mirror image, or the kept half turned through the axis.",
                 "setImage");
      // keep_half holds a value even before there is a mirror line, but the halves have no meaning
      // without one. The row therefore shows no selection until then, and its description asks for
      // the line first.
      choice_row(ids::transform_keep, "Keep",
                 settings.mirror ? (settings.keep_half ? "positive" : "negative") : "",
                 settings.mirror ? "Which half is kept, by the index at its middle."
                                 : "Which half is kept; choose a mirror line first, and each half is named by the "
                                   "index at its middle.",
                 "keepHalf");
      break;
    }
    case TransformKind::tangent_ratio: {
      const bool material = settings.reason == TangentReason::material;
      choice_row(ids::transform_reason, "Reason", material ? "material" : "proportions",
                 "Why the angles change. Each half's angles change by one ratio of tangents, tan(new) = k tan(old), "
                 "set by the angle typed for a reference tier (Tangent ratio: GemCad's New angle and Scale Z; Gem "
                 "Cut Studio's Scale Z).",
                 "setReason");
      if (material) {
        const bool ranged = design != nullptr && design->designed_ri_range.has_value();
        // An unset target RI shows as an empty field. The row exists for a change of material; for
        // a change of proportions the RI is not a setting.
        number_row(ids::transform_target_ri, "Target RI",
                   settings.target_ri ? quantities::text(Quantity::refractive_index, *settings.target_ri, locale)
                                      : std::string(),
                   ranged ? "The RI the new angles are for; it starts at the working RI. Apply makes it the "
                            "design's RI and clears its range."
                          : "The RI the new angles are for; it starts at the working RI. Apply makes it the "
                            "design's RI.",
                   "setTargetRi");
      }
      // The outcome of each half comes from the report. Without a report it is empty, and
      // half_rows then leaves out the ratio line but still gives the reference and the angle.
      half_rows("pavilion", "Pavilion", settings.pavilion, facts.pavilion_references,
                report != nullptr ? staged::pavilion(*report) : std::nullopt, ri);
      half_rows("crown", "Crown", settings.crown, facts.crown_references,
                report != nullptr ? staged::crown(*report) : std::nullopt, ri);
      if (ri) ri_rows(*ri);
      break;
    }
    case TransformKind::round_angles:
      round_rows();
      break;
  }
  // Stands after the switch because stretch and gear share the row, which puts it below their own
  // settings.
  if (session.kind() == TransformKind::stretch || session.kind() == TransformKind::gear) {
    choice_row(ids::transform_policy, "Indexes",
               settings.policy == authoring::IndexPolicy::nearest ? "nearest" : "between",
               "Whether facets keep their exact place between notches, or move to the nearest notch.", "setPolicy");
  }
  // Called for every kind; ranking() itself decides whether there is anything to show.
  ranking();
}

// A report supplies the ranking when there is one. Without it, a gear session asks the application
// about the design as it stands, so gears can be compared before there is a report; other kinds
// get no table.
void TransformPanel::ranking() const {
  std::vector<domain::GearFit> fits;
  std::vector<domain::FacetSemanticId> facets;
  const domain::Design* naming = nullptr;
  // The fits, the facets and the design that names them must come from the same source: worst_at
  // in a fit is a position in the facet list, and a facet of the report's stone is named from the
  // preview.
  if (report != nullptr) {
    fits = staged::gear_ranking(*report);
    facets = report->stone_facets;
    naming = preview;
  } else if (session.kind() == TransformKind::gear) {
    fits = application.gear_ranking(session.design_id());
    facets = application.ranked_facets(session.design_id());
    naming = design;
  }
  const TransformSettings& settings = session.settings();
  const bool stretch = session.kind() == TransformKind::stretch;
  const bool gear_session = session.kind() == TransformKind::gear;
  // An empty ranking is explained only where the reason given holds: a stretch or gear change to
  // nearest notches that is ready to apply. In other cases the section just ends without a line.
  if (fits.empty()) {
    if ((stretch || gear_session) && settings.policy == authoring::IndexPolicy::nearest &&
        session.state() == TransformSessionState::appliable) {
      out.push_back(status_line(std::string(ids::transform_ranking_none), "Gears",
                                "every facet is on a notch, so no gear is ranked."));
    }
    return;
  }
  // The title promises the least error first, but no sorting is done here: the rows keep the order
  // of the list they come from.
  Node table = panel_node(std::string(ids::transform_ranking), "Gears, least total index error first", Role::table);
  table.description =
      "Each gear's total index error over the least (GemCad's figure), the mean and worst distance of a facet from "
      "its nearest notch, the facets that sit on a notch, and the tiers whose fold the gear does not fit evenly. "
      "The counts leave out the table, which has no index direction.";
  table.states = {State::enabled};
  table.actions.clear();
  // A rotation gets the table as information, with this note as its first child. The buttons
  // further down are tied to stretch and gear sessions, so the rows carry none here.
  if (session.kind() == TransformKind::rotate) {
    table.children.push_back(
        status_line(std::string(ids::transform_ranking_note), "",
                    "For reading: a rotation keeps the design's gear."));
  }
  const char decimal = locale == NumericLocale::de_de ? ',' : '.';
  for (const domain::GearFit& fit : fits) {
    std::string text;
    // A ratio to the least total is shown when the fit has one. Otherwise an exact fit is said in
    // words, and the rest show their total in degrees.
    if (fit.relative_miss) {
      text = domain::display::shown(domain::display::Quantity::angle, *fit.relative_miss, decimal) +
             " \u00d7 the least total";
    } else if (domain::fits_exactly(fit)) {
      text = "no index error";
    } else {
      text = "total " + quantities::text(Quantity::angle, fit.total_miss_degrees, locale) + "\u00b0";
    }
    text += "; mean " + quantities::text(Quantity::angle, fit.mean_miss_degrees, locale) + "\u00b0, worst " +
            quantities::text(Quantity::angle, fit.worst_miss_degrees, locale) + "\u00b0";
    // The position is checked against the facet list before it is used, and a facet that gets no
    // name leaves the distance to stand without brackets.
    if (fit.worst_at && *fit.worst_at < facets.size()) {
      const std::string name = facet_named(facets[*fit.worst_at], {naming});
      if (!name.empty()) text += " (" + name + ")";
    }
    text += "; " + count_text(fit.on_notches) + " of " + count_text(fit.facets) + " on a notch";
    if (!fit.unheld_folds.empty()) {
      const std::vector<unsigned> folds(fit.unheld_folds.begin(), fit.unheld_folds.end());
      text += "; " + terms::folds_not_fitting(folds, fit.gear);
    }
    // The design's own gear is marked first, so it is never called staged even when the Gear field
    // holds the same number. The staged mark belongs to gear sessions, since settings.gear is not
    // what a stretch is changing.
    const bool design_gear = fit.gear == session.design_gear();
    if (design_gear) {
      text = "the design's gear; " + text;
    } else if (gear_session && fit.gear == settings.gear) {
      text = "staged; " + text;
    }
    const std::string gear = count_text(fit.gear);
    Node row = panel_node(ids::transform_ranking_row(fit.gear), "Gear " + gear, Role::row);
    row.states = {State::enabled};
    row.actions.clear();
    row.value = std::move(text);
    // In a stretch, another gear is a second step: the button sends useGear, which applies the
    // stretch before the gear change is set up. The design's own gear needs no such step.
    if (stretch && !design_gear) {
      row.children.push_back(session_button(ids::transform_ranking_use(fit.gear),
                                            "Apply, then change the gear to " + gear + "...",
                                            "Applies the stretch, then sets up the change to gear " + gear +
                                                " as its own step.",
                                            "useGear", gear));
    } else if (gear_session && !design_gear && fit.gear != settings.gear) {
      // In a gear session the button fills the field and does not apply anything. With a design on
      // 96 and 80 in the field, the rows for 96 and 80 have no button and the row for 72 offers to
      // set it.
      row.children.push_back(session_button(ids::transform_ranking_use(fit.gear), "Set the gear to " + gear,
                                            "Puts " + gear + " in the Gear field; Apply then moves the design to it.",
                                            "setGear", gear));
    }
    table.children.push_back(std::move(row));
  }
  out.push_back(std::move(table));
}

// Facts from the report come first, so that the rows and notices agree with the staged result. If
// it has none, they are worked out from the design, its stone and the target RI. Other kinds of
// transform, or a session with neither report facts nor a design, give nothing.
std::optional<application::RiFacts> TransformPanel::ri_facts() const {
  if (session.kind() != TransformKind::tangent_ratio) return std::nullopt;
  if (report != nullptr && report->ri_facts) return report->ri_facts;
  if (design == nullptr) return std::nullopt;
  // Kept in a named variable because ri_facts below takes a bare pointer to the solid, which has
  // to stay alive through that call.
  const application::StoneFacts stone = application.stone_facts(session.design_id());
  return application::ri_facts(*design, stone.solid.get(), session.settings().target_ri);
}

namespace {

// Reads working_ri without a check, so it must be set; ri_notices returns before the call when it
// is not. The same number is called the working RI or the target RI according to the reason for
// the change.
std::string ri_label(const TransformSettings& settings, const application::RiFacts& ri, NumericLocale locale) {
  return std::string(settings.reason == TangentReason::proportions ? "working RI " : "target RI ") +
         quantities::text(Quantity::refractive_index, *ri.working_ri, locale);
}

}  // namespace

// Gives one notice for each warning of the three kinds handled, in the order of the warnings, and
// passes over any other kind. Without facts or a working RI the list is empty.
std::vector<RiNotice> TransformPanel::ri_notices(const std::optional<application::RiFacts>& ri) const {
  std::vector<RiNotice> notices;
  if (!ri || !ri->working_ri) return notices;
  const std::string label = ri_label(session.settings(), *ri, locale);
  for (const application::RiWarning& warning : ri->warnings) {
    if (warning.kind == application::RiWarning::below_critical) {
      std::string text = warning.label;
      // The warning carries a label but its angle is looked up among the margins, where the first
      // equal label counts. If none is equal, the sentence still reads well without "at" and the
      // angle.
      for (const application::RiFacts::Margin& margin : ri->margins) {
        if (margin.label == warning.label) {
          text += " at " + degrees_text(margin.angle, locale);
          break;
        }
      }
      // The text shows how the limit comes about: for an RI of 1.54 the arcsine of 1/1.54 is about
      // 40.49 degrees.
      text += " is below the critical angle for the " + label + " (" +
              (ri->critical_angle ? degrees_text(*ri->critical_angle, locale) : std::string()) +
              ", the arcsine of 1/" + quantities::text(Quantity::refractive_index, *ri->working_ri, locale) + ").";
      notices.push_back({"notice.ri_below_critical", std::move(text)});
    } else if (warning.kind == application::RiWarning::outside_range) {
      // An empty range stands in when the facts hold none, so that an unset optional is not read.
      notices.push_back({"notice.ri_outside_range",
                         "The " + label + " is outside the design's RI range, " +
                             terms::ri_range_words(ri->range.value_or(domain::RiRange{}), locale) +
                             ", as entered for the design."});
    } else if (warning.kind == application::RiWarning::downward) {
      notices.push_back(
          {"notice.ri_downward",
           "The " + label + " is lower than the design's " +
               (ri->designed ? quantities::text(Quantity::refractive_index, *ri->designed, locale) : std::string()) +
               "; \"going down in RI, a tangent ratio cannot keep the pavilion's light: choose a design made for "
               "the lower RI.\""});
    }
  }
  return notices;
}

// Puts the RIs, the range and the critical angle on one line, leaving out the parts that are not
// known, then adds a row for each margin.
void TransformPanel::ri_rows(const application::RiFacts& ri) const {
  const TransformSettings& settings = session.settings();
  std::string line = ri.designed ? "designed RI " + quantities::text(Quantity::refractive_index, *ri.designed, locale)
                                 : std::string("the design states no RI");
  // A range object may be there with neither end set; it is then left out like a missing one.
  if (ri.range && (ri.range->low || ri.range->high)) line += ", range " + terms::ri_range_words(*ri.range, locale);
  // This is the RI of the named material, not ri.working_ri, which the critical angle below uses
  // and which is called the target RI when the material changes. The line can thus read: designed
  // RI 1.54; working RI 1.54; critical angle 34.62° for the target RI 1.76.
  if (ri.working.source == application::WorkingRi::named && ri.working.material) {
    line += "; working RI " + quantities::text(Quantity::refractive_index, ri.working.material->refractive_index, locale);
  }
  if (ri.working_ri && ri.critical_angle) {
    line += "; critical angle " + degrees_text(*ri.critical_angle, locale) +
            (settings.reason == TangentReason::material ? " for the target RI " : " for the working RI ") +
            quantities::text(Quantity::refractive_index, *ri.working_ri, locale);
  }
  out.push_back(status_line(std::string(ids::transform_ri), "RI", std::move(line)));
  // The row ids come from the position in the list, so a row's id stays the same only while the
  // order of the margins does.
  for (std::size_t i = 0; i < ri.margins.size(); ++i) {
    const application::RiFacts::Margin& margin = ri.margins[i];
    // The sign is put into words and the number shown without it: a margin of -1.2 reads "1.2°
    // below". A margin of exactly 0 reads "above".
    Node row = status_line(ids::transform_margin(i), "Critical angle margin",
                           margin.label + " at " + degrees_text(margin.angle, locale) + ", " +
                               degrees_text(std::abs(margin.margin), locale) + (margin.margin < 0.0 ? " below" : " above"));
    row.description =
        "Light going straight down through the table meets this facet at the facet's angle; below the critical "
        "angle it passes out through the facet (USFG).";
    // Uses the same test as the word "below" in the row's text, so the mark and the wording agree;
    // a margin of 0 carries no warning.
    row.warning = margin.margin < 0.0;
    out.push_back(std::move(row));
  }
}

}  // namespace orvel::shell::detail
