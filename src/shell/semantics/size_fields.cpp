// The planning size and weight fields. The width is the one size that may be
// solved rather than typed, so it alone carries the approximate mark when
// its shown figure hides a rounding.

#include "shell/semantics/detail/size_fields.hpp"

#include "shell/semantics/detail/quantities.hpp"

namespace orvel::shell::detail {

// Keeps the planning size and weight fields in one fixed table and turns a cut plan into the text
// each field shows. size_field_values walks the same table that size_field_specs returns, so a row
// added there gets its value without further code, and the row's key links the label to the text.
// The table is a static constant, so the returned reference stays good for the life of the
// program.
const std::array<SizeFieldSpec, 8>& size_field_specs() {
  using application::SizeField;
  static constexpr std::array<SizeFieldSpec, 8> specs{{
      {"length", "Length (mm)", "L at the planning size: setting it sets W through the design's L/W.",
       SizeField::length},
      {"width", "Width (mm)",
       "in mm: the planning size. The design itself does not change; empty clears the size. ≈: solved from L/W, "
       "shown rounded (or from the weight); Length, measured at it, has none.",
       SizeField::width},
      {"crown", "Crown (mm)",
       "C at the planning size, top to the lowest crown-girdle point (GemCad's C, not GIA's).", SizeField::crown},
      {"pavilion", "Pavilion (mm)",
       "P at the planning size, the highest pavilion-girdle point to the bottom (GemCad's P, not GIA's).",
       SizeField::pavilion},
      {"girdle", "Girdle (mm)", "The girdle, H − C − P, at the planning size.", SizeField::girdle},
      {"height", "Height (mm)", "H, the full height (C + girdle + P).", SizeField::height},
      {"weight", "Ideal weight (ct)",
       "The ideal weight, volume in mm³ × SG × 0.005 with no allowances (GemCad's formula); setting it sets W.",
       SizeField::weight},
      {"sg", "SG",
       "The specific gravity the weight is read with: typed here, else the usual SG of the material named in "
       "Working RI. Empty uses the material's. W is kept when the SG changes; the weight follows.",
       SizeField::specific_gravity},
  }};
  return specs;
}

std::map<std::string, std::string> size_field_values(const plan::CutPlan& plan, NumericLocale locale) {
  const char separator = locale == NumericLocale::de_de ? ',' : '.';
  std::map<std::string, std::string> values;
  for (const SizeFieldSpec& spec : size_field_specs()) {
    const application::SizeFieldValue value = application::size_field_value(plan, spec.field);
    std::string text;
    if (value.value) {
      // The width is formatted with the locale itself, because its text may need the approximate
      // mark. The other fields need only the decimal separator, a comma under de_de and a point
      // otherwise.
      text = spec.key == "width" ? quantities::text(quantities::Quantity::width, *value.value, locale)
                                 : domain::display::shown(value.quantity, *value.value, separator);
    }
    // A field without a value still gets an entry, with empty text, so a reader finds every key of
    // the table in the map.
    values.emplace(spec.key, std::move(text));
  }
  return values;
}

}  // namespace orvel::shell::detail
