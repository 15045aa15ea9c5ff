// The row builders the transform panel's settings share: choice groups,
// buttons bound to transform commands, setting rows that show their own
// refusal, the centre axes and the two halves of a tangent ratio.

#include <algorithm>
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
#include "shell/semantics/words/terms.hpp"

namespace orvel::shell::detail {
namespace {


// Gives the number without a degree sign, so the text can be a field's value or a command's
// argument; degrees_text adds the sign for text that is only read.
std::string angle_number(double degrees, NumericLocale locale) {
  return quantities::text(quantities::Quantity::angle, degrees, locale);
}

// Gives null when there is no design, when no tier is chosen, or when the chosen id is not among
// the design's tiers. The pointer points into design->tiers, so it holds only while that list is
// left unchanged.
const domain::Tier* tier_of(const domain::Design* design, const std::optional<base::TierId>& id) {
  if (design == nullptr || !id) return nullptr;
  for (const domain::Tier& tier : design->tiers) {
    if (tier.id == *id) return &tier;
  }
  return nullptr;
}

}  // namespace

// The id is moved into the node first, and the child ids are then built from node.id, because the
// parameter is spent by that time. When no key equals the selected text, as with an empty string
// for a setting not yet made, no child is marked and the value is not filled in. The buttons have
// no bindings yet; bound_setting adds them.
Node choice_node(std::string id, std::string name, std::string_view selected, std::string description,
                 const std::vector<Choice>& choices) {
  Node node;
  node.id = std::move(id);
  node.role = Role::choice_group;
  node.name = std::move(name);
  node.description = std::move(description);
  node.states = {State::enabled};
  for (const Choice& choice : choices) {
    Node child = button_node(ids::transform_choice(node.id, choice.key), choice.label, choice.description, true, {});
    if (choice.key == selected) {
      child.states.push_back(State::selected);
      node.value = choice.label;
    }
    node.children.push_back(std::move(child));
  }
  return node;
}

// Takes radians, where angle_number takes degrees: a quarter of pi comes out as 45 with the sign,
// in the decimals and locale that quantities::text uses for an angle.
std::string degrees_text(double radians, NumericLocale locale) {
  return angle_number(base::degrees(radians), locale) + "\u00b0";
}

// A command without a key keeps its plain label. With a key K, "Next meet" becomes "Next meet
// (K)".
std::string TransformPanel::keyed_label(std::string_view label, std::string_view command) const {
  const std::string key = model.key_for(command, "");
  return key.empty() ? std::string(label) : std::string(label) + " (" + key + ")";
}

// The model is asked about the same action and argument that the button will send, so whether it
// is enabled and what it does cannot drift apart. The action comes without its "transform."
// prefix, which is added for the binding alone. A refusal gives the button its text and the node
// its code.
Node TransformPanel::session_button(std::string_view id, std::string name, std::string description,
                                    std::string_view action, std::string argument) const {
  const std::optional<base::Diagnostic> refusal = model.transform_block(action, argument);
  Node node = button_node(std::string(id), std::move(name), std::move(description), !refusal,
                          refusal ? terms::refusal(*refusal) : std::string());
  // The argument is moved away here, so this has to stay after the transform_block check that
  // reads it.
  node = bound(std::move(node), ActionKind::invoke, "transform." + std::string(action), std::move(argument), false);
  if (refusal) node.code = refusal->code;
  return node;
}

// The last step for a setting's row: the row gets a set_value binding, and its children, if it has
// them, get invoke bindings to the same command with their own key as argument. The setting is
// passed without the "transform." prefix, in the form that refused_setting is compared with.
Node TransformPanel::bound_setting(Node node, std::string_view setting) const {
  // The refused text goes into the draft and leaves the value alone, so the row holds both the
  // setting as it stands and what was typed. The name check keeps the mark off the rows of other
  // settings.
  if (session.state() == TransformSessionState::refused && session.refused_setting() == setting) {
    node.states.push_back(State::invalid);
    node.draft = std::string(session.refused_text());
  }
  model.mark_refusal(node);
  const std::string command = "transform." + std::string(setting);
  node.bindings.push_back(Binding{ActionKind::set_value, command, "", true});
  for (Node& child : node.children) {
    // Reads the key back out of the id that choice_node built with ids::transform_choice, so the
    // children must keep those ids. An id that does not parse gives an empty argument.
    const std::string_view key = ids::parse_transform_choice(node.id, child.id).value_or("");
    child.bindings.push_back(Binding{ActionKind::invoke, command, std::string(key), false});
  }
  return node;
}

// The setter's name picks the list of choices as well as the command they send, so the selected
// text must be one of the keys that choices() gives for that setter.
void TransformPanel::choice_row(std::string_view id, std::string name, std::string_view selected,
                                std::string description, std::string_view setter) const {
  out.push_back(bound_setting(
      choice_node(std::string(id), std::move(name), selected, std::move(description), choices(setter, facts)),
      setter));
}

// The value arrives already formatted for the locale; callers pass an empty string for a setting
// that has no number yet.
void TransformPanel::number_row(std::string_view id, std::string name, std::string value, std::string description,
                                std::string_view setter) const {
  out.push_back(bound_setting(
      field_node(std::string(id), std::move(name), std::move(value), std::move(description), false, false), setter));
}

// The axis decides the label and the description, while the setting decides the command. The two
// are separate because center_rows pairs the centerX setting with the y axis.
void TransformPanel::center_axis_row(std::string_view setting, std::string_view id, domain::Axis axis,
                                     bool on) const {
  const std::uint32_t gear = session.design_gear();
  const std::string description =
      axis == domain::Axis::z
          ? "Whether the stone moves along the dop axis until its center is at height 0."
          : "Whether the stone moves along this line until its center is on the axis (GemCad's letters as in "
            "its top view, with index " +
                count_text(gear) + " at the bottom).";
  choice_row(id, terms::direction_label(axis, gear, locale), on ? "on" : "off", description, setting);
}

// Adds the reference row and the angle field, then, where they apply, the fill button, the note on
// a higher RI and the ratio. A half other than "crown" is handled as the pavilion, and the word
// itself goes into the descriptions.
void TransformPanel::half_rows(std::string_view half, std::string_view title, const HalfSetting& setting,
                               const std::vector<Choice>& references,
                               const std::optional<application::TransformReport::HalfOutcome>& outcome,
                               const std::optional<application::RiFacts>& ri) const {
  const bool crown = half == "crown";
  // This can be null even though setting.reference holds an id, when the design has no such tier.
  // The label is then empty, the texts below fall back to the title, and the angle has no tier to
  // start its steps from.
  const domain::Tier* reference = tier_of(design, setting.reference);
  const std::string label = reference != nullptr ? domain::tier_label(*reference) : std::string();
  const std::string angle_verb = crown ? "setCrownAngle" : "setPavilionAngle";
  const bool material = session.settings().reason == TangentReason::material;

  // The selected key is the tier id as text, so the entries in references need keys in that same
  // form for one of them to show as selected.
  out.push_back(bound_setting(
      choice_node(std::string(crown ? ids::transform_crown_reference : ids::transform_pavilion_reference),
                  std::string(title) + " reference",
                  setting.reference ? setting.reference->to_string() : std::string(),
                  crown ? "The crown tier whose angle you type; the rest of the crown follows by the same ratio. At "
                          "first the tier with the largest facet seen from above, not the table (GemRay's key facet)."
                        : "The pavilion tier whose angle you type; the rest of the pavilion follows by the same "
                          "ratio. At first the tier of lowest angle, not the culet (GemRay's key facet).",
                  references),
      crown ? "setCrownReference" : "setPavilionReference"));

  Node angle = field_node(
      std::string(crown ? ids::transform_crown_angle : ids::transform_pavilion_angle),
      (label.empty() ? std::string(title) : label) + " angle (degrees)",
      setting.angle ? angle_number(base::degrees(*setting.angle), locale) : std::string(),
      "The angle " + (label.empty() ? std::string("the reference") : label) +
          " is to reach, in degrees; every tier of the " + std::string(half) +
          " follows by the same ratio. Empty leaves the " + std::string(half) + " as it is.",
      false, true);
  // Steps start from the typed angle or, while the field is empty, from the reference tier's
  // present angle. With a tier at 42 degrees and nothing typed, the increment sends 42.5 and the
  // decrement 41.5.
  std::optional<double> from;
  if (setting.angle) {
    from = base::degrees(*setting.angle);
  } else if (reference != nullptr) {
    from = base::degrees(reference->generator.mast_angle_radians);
  }
  if (from) {
    // What is sent is the whole new angle as text in the panel's locale, not the half degree of
    // difference.
    angle = bound(std::move(angle), ActionKind::increment, "transform." + angle_verb,
                  angle_number(*from + 0.5, locale), false);
    angle = bound(std::move(angle), ActionKind::decrement, "transform." + angle_verb,
                  angle_number(*from - 0.5, locale), false);
  } else {
    // Without a starting angle there is no number to bind to a step, so the two step actions are
    // taken off the field.
    std::erase_if(angle.actions,
                  [](ActionKind kind) { return kind == ActionKind::increment || kind == ActionKind::decrement; });
  }
  out.push_back(bound_setting(std::move(angle), angle_verb));

  if (material) {
    // The pair holds the pavilion's fill first and the crown's second. A missing fill does not
    // drop the button; its description then says "an angle" in place of the number.
    const auto [pavilion_fill, crown_fill] = fills_of(design, session.settings());
    const std::optional<double> fill = crown ? crown_fill : pavilion_fill;
    const std::string_view command = crown ? "transform.useIndexRatio" : "transform.useCriticalMargin";
    const std::string fill_text = fill ? degrees_text(*fill, locale) : std::string("an angle");
    // command_label gets the full command name, but session_button puts the "transform." prefix on
    // by itself, so the prefix is cut off for it.
    out.push_back(session_button(
        crown ? ids::transform_crown_fill : ids::transform_pavilion_fill, std::string(terms::command_label(command)),
        "Puts " + fill_text +
            (crown ? " in the field: the reference's tangent times the ratio of RIs, the designed RI over the "
                     "target RI"
                   : " in the field: the critical angle for the target RI, the arcsine of 1/RI, plus 1.5\u00b0") +
            ". Nothing changes until you apply it.",
        command.substr(std::string_view("transform.").size()), ""));
  }

  // Tied to the pavilion so that the note comes once, not once for each half. Both RIs must be
  // known and the working one strictly higher: from 1.54 to 1.76 shows the note, from 1.54 to 1.54
  // does not.
  if (!crown && material && ri && ri->designed && ri->working_ri && *ri->working_ri > *ri->designed) {
    Node note = status_line(std::string(ids::transform_pavilion_upward), "Going up in RI",
                            "Going up in RI, the pavilion can stay as it is unless a tier is near or below the "
                            "new critical angle; the crown may be lowered to suit.");
    note.description =
        "A material of higher RI keeps more light in the same pavilion, so the usual advice is to leave the "
        "pavilion alone and change only what the critical angle or the look of the crown calls for.";
    out.push_back(std::move(note));
  }

  // The row shows k with the two angles it comes from. A reference going from 40 to 42 degrees has
  // k of about 0.9004 / 0.8391, or 1.073.
  if (outcome) {
    Node ratio;
    ratio.id = crown ? ids::transform_crown_ratio : ids::transform_pavilion_ratio;
    ratio.role = Role::status;
    ratio.name = "Ratio";
    ratio.states = {State::read_only};
    // display::shown is given a decimal character where quantities::text is given the locale,
    // hence the choice of comma or point here.
    ratio.value = domain::display::shown(domain::display::Quantity::tangent_ratio, staged::k(*outcome),
                                         locale == NumericLocale::de_de ? ',' : '.') +
                  " (tan " + degrees_text(staged::ref_to(*outcome), locale) + " / tan " +
                  degrees_text(staged::ref_from(*outcome), locale) + ")";
    out.push_back(std::move(ratio));
  }
}

}  // namespace orvel::shell::detail
