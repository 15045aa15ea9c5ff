// The refractive index, material and planning size commands: a typed text
// becomes one request to the application. A text that shows the value
// already held changes nothing, so committing a field whose rounded text
// was not edited never replaces the exact value by its rounded form.

#include <algorithm>

#include "optics/materials.hpp"
#include "shell/semantics/commands/material_commands.hpp"
#include "shell/semantics/tree/node_ids.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell::detail {

namespace {

using quantities::Quantity;

// The "almost equal" sign. size_command looks for it at the start of a typed width to tell the
// text as shown from a number typed anew.
constexpr std::string_view approximate_sign = "\u2248";
// The preview's index when the design names none.
constexpr double default_ri = 1.54;

// Wraps a single diagnostic in the list that base::Expected carries as its error. Callers pass the
// offending text as the subject, or nothing when no design is open.
base::Expected<void> fail(base::Code code, std::string subject) {
  return std::unexpected(std::vector<base::Diagnostic>{shell_error(code, std::move(subject))});
}

char separator(NumericLocale locale) { return locale == NumericLocale::de_de ? ',' : '.'; }

// The default covers all the plain lengths, so a new size field is refused as a planning size
// unless it gets a case.
base::Code size_refusal(application::SizeField field) {
  switch (field) {
    case application::SizeField::specific_gravity:
      return "specific_gravity_invalid";
    case application::SizeField::weight:
      return "planning_weight_invalid";
    default:
      return "planning_size_invalid";
  }
}

// Trims for itself, so callers may pass the text as typed.
std::optional<double> read_ri(std::string_view text, NumericLocale locale) {
  return quantities::read(Quantity::refractive_index, trimmed(text), locale);
}

// The held value itself when the text is its display text, so an unedited
// field keeps every decimal.
std::optional<double> read_ri_keeping(std::string_view text, std::optional<double> current,
                                      NumericLocale locale) {
  // The comparison is between texts, not numbers: the same value typed with another count of
  // decimals does not match, is read afresh and replaces the held one.
  if (current && trimmed(text) == quantities::text(Quantity::refractive_index, *current, locale))
    return current;
  return read_ri(text, locale);
}

// Both sides are already trimmed. One may be empty, which leaves that end of the range open.
struct RangeSides {
  std::string low;
  std::string high;
};

// The two sides of a typed range: an en dash, then " to", then a hyphen.
std::optional<RangeSides> range_sides(const std::string& text) {
  std::size_t at = std::string::npos;
  std::size_t width = 0;
  if (text.size() >= 3) {
    // The marks are tried by priority, not by position, and the width counts bytes: the en dash
    // takes three in UTF-8, so "1.54–1.55" is cut at 4 and resumes at 7. The word needs its
    // leading space, so a trimmed "to 1.76" has no mark and is refused, while "1.54 to" is a range
    // open at the top.
    for (std::string_view mark : {std::string_view("\u2013"), std::string_view(" to")}) {
      at = text.find(mark);
      width = mark.size();
      if (at != std::string::npos) break;
    }
  }
  if (at == std::string::npos) {
    // The first hyphen divides, so in "-1.55" it opens the low side and is not read as a minus
    // sign.
    at = text.find('-');
    width = 1;
  }
  if (at == std::string::npos) return std::nullopt;
  return RangeSides{trimmed(std::string_view(text).substr(0, at)),
                    trimmed(std::string_view(text).substr(at + width))};
}

base::Expected<void> ri_range_command(application::Application& application, NumericLocale locale,
                                      const domain::Design& design,
                                      const std::optional<domain::RiRange>& current,
                                      const std::string& text) {
  // Empty text removes the range. The caller has trimmed it, so spaces alone count as empty.
  if (text.empty())
    return application.dispatch(
        {"design.setRiRange", application::SetRiRange{design.id, std::nullopt}});
  const std::optional<RangeSides> sides = range_sides(text);
  // A lone mark such as "-" has two empty sides and is refused; it does not clear the range.
  if (!sides || (sides->low.empty() && sides->high.empty())) return fail("ri_range_invalid", text);
  domain::RiRange range;
  // Reads one side into its place in the range. An empty side succeeds and stays unset; false
  // means that something was typed which does not read.
  const auto side = [&](const std::string& typed, std::optional<double> held,
                        std::optional<double>& out) {
    if (typed.empty()) return true;
    out = read_ri_keeping(typed, held, locale);
    return out.has_value();
  };
  // Each side is matched with its own held value, so editing one end leaves the other end's exact
  // decimals alone.
  if (!side(sides->low, current ? current->low : std::nullopt, range.low) ||
      !side(sides->high, current ? current->high : std::nullopt, range.high)) {
    return fail("ri_range_invalid", text);
  }
  return application.dispatch({"design.setRiRange", application::SetRiRange{design.id, range}});
}

// What one of the four working-material commands makes of the text: the
// material kept, a catalogue material, a typed RI, none, or a refusal.
struct MaterialChoice {
  // Tells apart two results without a material: not refused, the empty material is sent on and
  // clears the working one; refused, nothing is dispatched.
  bool refused = false;
  std::optional<domain::WorkingMaterial> material;
};

// The row's key becomes catalog_id. The code below tells a catalogue material from a typed one by
// whether that id is empty.
std::optional<domain::WorkingMaterial> catalogue_row(std::string_view text) {
  const optics::MaterialConstants* row = catalog_material(text);
  if (row == nullptr) return std::nullopt;
  return domain::WorkingMaterial{std::string(row->key), row->refractive_index, row->dispersion};
}

std::optional<domain::WorkingMaterial> typed_ri(std::string_view text,
                                                const std::optional<domain::WorkingMaterial>& own,
                                                NumericLocale locale) {
  const std::optional<double> ri = read_ri(text, locale);
  if (!ri) return std::nullopt;
  // A typed RI keeps the dispersion of a typed material; a catalogue
  // material's dispersion belongs to that material alone.
  const std::optional<double> dispersion =
      own && own->catalog_id.empty() ? own->dispersion : std::nullopt;
  // Over a typed material with dispersion 0.02, typing 1.70 gives 1.70 with 0.02; over a catalogue
  // material it gives 1.70 with no dispersion.
  return domain::WorkingMaterial{"", *ri, dispersion};
}

// Only decides; ri_command does the dispatching. Each branch tests first for a text that keeps the
// present material, since reading that text as a number would store its rounded form.
MaterialChoice material_choice(std::string_view command, const std::string& text,
                               const domain::Design& design, const application::RiFacts& facts,
                               NumericLocale locale) {
  const std::optional<domain::WorkingMaterial>& own = design.working_material;
  const auto shown_ri = [&](double ri) {
    return quantities::text(Quantity::refractive_index, ri, locale);
  };
  // A catalogue name wins over a number, and only the number path looks at the material the design
  // has now.
  const auto catalogue_or_typed = [&]() -> std::optional<domain::WorkingMaterial> {
    if (std::optional<domain::WorkingMaterial> row = catalogue_row(text)) return row;
    return typed_ri(text, own, locale);
  };
  if (command == "design.setWorkingRi") {
    // Holds for typed materials only. When a catalogue material is set, typing its displayed index
    // goes on to be read as a new typed RI, which cuts the tie to the catalogue.
    if (own && own->catalog_id.empty() && text == shown_ri(own->refractive_index))
      return {false, own};
    if (std::optional<domain::WorkingMaterial> chosen = catalogue_or_typed())
      return {false, chosen};
    // Reached once neither the catalogue nor the number reader took the text: empty then means no
    // working material, and anything else is refused.
    if (text.empty()) return {false, std::nullopt};
    return {true, std::nullopt};
  }
  if (command == "viewport.material") {
    if (text == "Working RI") return {false, own};
    if (std::optional<domain::WorkingMaterial> chosen = catalogue_or_typed())
      return {false, chosen};
    // Matched by prefix, so whatever follows these words in a menu label does not matter. Either
    // choice removes the working material.
    if (text.empty() || text.starts_with("Designed RI") || text.starts_with("Default RI"))
      return {false, std::nullopt};
    return {true, std::nullopt};
  }
  if (command == "viewport.refractive_index") {
    // The field can show an index the design does not own. With no material in effect it shows
    // 1.54, and committing that text must return own, which is empty, or the default would become
    // a working material.
    const double in_effect =
        facts.working.material ? facts.working.material->refractive_index : default_ri;
    if (text == shown_ri(in_effect)) return {false, own};
    if (std::optional<domain::WorkingMaterial> chosen = catalogue_or_typed())
      return {false, chosen};
    return {true, std::nullopt};
  }
  // "viewport.dispersion"
  if (text == "dispersion: none given (the preview shows no fire)") return {false, own};
  // Dispersion is displayed and read in the format of the refractive index, so the comparison must
  // use that format too.
  if (own && own->dispersion && text == shown_ri(*own->dispersion)) return {false, own};
  const std::optional<double> dispersion = read_ri(text, locale);
  if (!dispersion) return {true, std::nullopt};
  const application::WorkingRi in_effect = application::working_material(design);
  const double ri = in_effect.material ? in_effect.material->refractive_index : default_ri;
  // A typed dispersion makes a typed material: the id is emptied even if a catalogue material was
  // in effect, and its index is carried over. With nothing in effect, 0.02 gives index 1.54 and
  // dispersion 0.02.
  return {false, domain::WorkingMaterial{"", ri, dispersion}};
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to it and
// its text views stay valid. Keys must be unique: size_command takes the first match, and
// size_field_values would drop a later duplicate.
const std::array<SizeFieldSpec, 8>& size_field_specs() {
  using application::SizeField;
  static const std::array<SizeFieldSpec, 8> specs{{
      {"length", "Length (mm)",
       "L at the planning size: setting it sets W through the design's L/W.", SizeField::length},
      {"width", "Width (mm)",
       "in mm: the planning size. The design itself does not change; empty clears the size. "
       "\u2248: solved from L/W, shown rounded (or from the weight); Length, measured at it, "
       "has none.",
       SizeField::width},
      {"crown", "Crown (mm)",
       "C at the planning size, top to the lowest crown-girdle point (GemCad's C, not GIA's).",
       SizeField::crown},
      {"pavilion", "Pavilion (mm)",
       "P at the planning size, the highest pavilion-girdle point to the bottom (GemCad's P, "
       "not GIA's).",
       SizeField::pavilion},
      {"girdle", "Girdle (mm)", "The girdle, H \u2212 C \u2212 P, at the planning size.",
       SizeField::girdle},
      {"height", "Height (mm)", "H, the full height (C + girdle + P).", SizeField::height},
      {"weight", "Ideal weight (ct)",
       "The ideal weight, volume in mm\u00b3 \u00d7 SG \u00d7 0.005 with no allowances (GemCad's "
       "formula); setting it sets W.",
       SizeField::weight},
      {"sg", "SG",
       "The specific gravity the weight is read with: typed here, else the usual SG of the "
       "material named in Working RI. Empty uses the material's. W is kept when the SG changes; "
       "the weight follows.",
       SizeField::specific_gravity},
  }};
  return specs;
}

// Every row gets an entry, so a caller finds each key even when the plan has no value for it.
std::map<std::string, std::string> size_field_values(const plan::CutPlan& plan,
                                                     NumericLocale locale) {
  std::map<std::string, std::string> values;
  for (const SizeFieldSpec& row : size_field_specs()) {
    const application::SizeFieldValue current = application::size_field_value(plan, row.field);
    std::string text;
    if (current.value) {
      // Only the width is ever solved rather than typed, so only it says so.
      text = row.field == application::SizeField::width
                 ? quantities::text(Quantity::width, *current.value, locale)
                 : domain::display::shown(current.quantity, *current.value, separator(locale));
    }
    values.emplace(row.key, std::move(text));
  }
  return values;
}

// The field is named in one of two ways. If the acting node is a size field, its id gives the key
// and the whole argument is the value; otherwise the argument holds both, as in "width 8.5".
base::Expected<void> size_command(application::Application& application, NumericLocale locale,
                                  std::string_view acting_node, std::string argument) {
  const domain::Design* design = application.current_design();
  if (design == nullptr) return fail("live_facet_needs_design", "");

  std::string key;
  std::string text;
  if (const std::optional<std::string_view> field = ids::parse_inspector_design_size_field(acting_node)) {
    key = std::string(*field);
    text = trimmed(argument);
  } else {
    const std::string whole = trimmed(argument);
    const std::size_t space = whole.find(' ');
    // Without a space the whole text is the key and the value is empty, so "width" alone clears
    // the width.
    key = whole.substr(0, space);
    text = space == std::string::npos ? std::string()
                                      : trimmed(std::string_view(whole).substr(space + 1));
  }
  const auto& specs = size_field_specs();
  const auto row = std::find_if(specs.begin(), specs.end(),
                                [&](const SizeFieldSpec& spec) { return spec.key == key; });
  if (row == specs.end()) return fail("size_field_unknown", std::move(argument));

  std::optional<double> value;
  // An empty text leaves the value unset, which is the request to clear the field and not an
  // error.
  if (!text.empty()) {
    // Every size row shows two decimals, as the width does.
    value = quantities::read(Quantity::width, text, locale);
    if (!value) return fail(size_refusal(row->field), text);
  }
  const application::SizeFieldValue current =
      application::size_field_value(application.cut_plan(design->id), row->field);
  // Clearing a field that has no value succeeds without a request to the application.
  if (!value && !current.value) return {};
  // Values that look alike count as unedited: a crown held as 2.4963 and typed as 2.5 both show
  // 2.50, so the exact one stays.
  if (value && current.value &&
      domain::display::same_shown(current.quantity, *value, *current.value)) {
    // A rounded width shown as solved is kept unless typed without its mark.
    const bool rounded_width = row->field == application::SizeField::width &&
                               domain::display::rounded(current.quantity, *current.value);
    // With a width held as 8.0374, "≈8.04" is the shown text and changes nothing, while "8.04"
    // without the sign is a deliberate entry and is dispatched.
    if (!rounded_width || text.starts_with(approximate_sign)) return {};
  }
  return application.dispatch(
      {"design.setDimensions", application::SetDimensions{design->id, row->field, value}});
}

// Designed RI and range go out under their own commands. The others, viewport commands included,
// are reduced by material_choice to one design.setWorkingRi request. The design must be checked
// first, as the facts are read through its pointer.
base::Expected<void> ri_command(application::Application& application, NumericLocale locale,
                                std::string_view command, std::string argument) {
  const domain::Design* design = application.current_design();
  if (design == nullptr) return fail("live_facet_needs_design", "");
  const std::string text = trimmed(argument);
  const application::RiFacts facts = application::ri_facts(*design, nullptr, std::nullopt);

  if (command == "design.setDesignedRi") {
    if (text.empty())
      return application.dispatch(
          {std::string(command), application::SetDesignedRi{design->id, {}}});
    // Matching against the designed value held now keeps its exact decimals; the request is still
    // sent, with that same value.
    const std::optional<double> ri = read_ri_keeping(text, facts.designed, locale);
    if (!ri) return fail("ri_invalid", text);
    return application.dispatch({std::string(command), application::SetDesignedRi{design->id, ri}});
  }
  if (command == "design.setRiRange")
    return ri_range_command(application, locale, *design, facts.range, text);

  const MaterialChoice choice = material_choice(command, text, *design, facts, locale);
  if (choice.refused) {
    // All three remaining RI and material commands share one code; only dispersion has its own.
    return fail(command == "viewport.dispersion" ? base::Code("dispersion_invalid") : base::Code("ri_invalid"), text);
  }
  // Sent also when the present material is kept, and with no material when the choice is to clear
  // it.
  return application.dispatch(
      {"design.setWorkingRi", application::SetWorkingRi{design->id, choice.material}});
}

}  // namespace orvel::shell::detail
