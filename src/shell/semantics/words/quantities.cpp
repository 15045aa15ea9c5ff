// Quantities in the numeric locale: the workstation's kinds of number mapped
// onto the design model's display rules.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell::quantities {

namespace {

namespace display = domain::display;

// Puts a value into display text and reads typed text back, with one rule per kind of quantity.
// Every conversion but plain parsing first asks kind_of for the design model's rule and the mark
// flag, then leaves the formatting to domain::display. Typed text goes through parse, and read
// adds a trial display on top of it. Nothing here keeps state between calls.
struct Kind {
  display::Quantity display;
  bool marked;  // a rounded text carries "≈ "
};

// Kinds may share a rule and differ only in the mark: width and nominal_width both use
// millimetres. A value outside the enumeration falls to the angle rule.
Kind kind_of(Quantity quantity) {
  switch (quantity) {
    case Quantity::notches:
      return {display::Quantity::index, true};
    case Quantity::depth:
    case Quantity::coordinate:
      return {display::Quantity::design_units, true};
    case Quantity::ratio:
      return {display::Quantity::ratio, false};
    case Quantity::refractive_index:
      return {display::Quantity::refractive_index, true};
    case Quantity::percent:
      return {display::Quantity::percent, false};
    case Quantity::edge_fraction:
      return {display::Quantity::edge_fraction, true};
    case Quantity::nominal_width:
      return {display::Quantity::millimetres, false};
    case Quantity::width:
      return {display::Quantity::millimetres, true};
    case Quantity::angle:
    default:
      return {display::Quantity::angle, true};
  }
}

char separator(NumericLocale locale) { return locale == NumericLocale::de_de ? ',' : '.'; }

constexpr std::string_view approximate_sign = "\u2248";

}  // namespace

double resolution(Quantity quantity) {
  // Divides by ten once per decimal, so a kind with 2 decimals goes 1, 0.1, 0.01.
  const std::int32_t decimals = display::places(kind_of(quantity).display).decimals;
  double step = 1.0;
  for (std::int32_t i = 0; i < decimals; ++i) step /= 10.0;
  return step;
}

Shown show(Quantity quantity, double value, NumericLocale locale) {
  const Kind kind = kind_of(quantity);
  Shown shown;
  shown.text = kind.marked ? display::shown_set(kind.display, value, separator(locale))
                           : display::shown(kind.display, value, separator(locale));
  shown.rounded = display::rounded(kind.display, value);
  shown.exact = detail::decimal_text(value, locale, 1e-9);
  return shown;
}

std::string text(Quantity quantity, double value, NumericLocale locale) {
  const Kind kind = kind_of(quantity);
  // The text alone: no exact form is needed, so none is made.
  return kind.marked ? display::shown_set(kind.display, value, separator(locale))
                     : display::shown(kind.display, value, separator(locale));
}

// Compares under the kind's display rule alone; the mark flag plays no part.
bool same_shown(Quantity quantity, double a, double b) {
  return display::same_shown(kind_of(quantity).display, a, b);
}

std::string exactly(const Shown& shown) {
  if (!shown.rounded) return {};
  std::string words = " Unrounded: ";
  words.append(shown.exact).append(".");
  return words;
}

std::optional<double> parse(std::string_view text, NumericLocale locale) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.starts_with(approximate_sign)) text.remove_prefix(approximate_sign.size());
  return detail::parse_decimal(text, locale);
}

std::optional<double> read(Quantity quantity, std::string_view text, NumericLocale locale) {
  const std::optional<double> value = parse(text, locale);
  if (!value) return std::nullopt;
  // The trial text is only searched for emptiness or an exponent and then dropped, so a fixed '.'
  // serves every locale.
  const std::string shown = display::shown(kind_of(quantity).display, *value, '.');
  if (shown.empty() || shown.find('e') != std::string::npos) return std::nullopt;
  return value;
}

// The German decimal mark is already a comma, so a list there needs another sign between its
// numbers.
char list_separator(NumericLocale locale) { return locale == NumericLocale::de_de ? ';' : ','; }

bool between_notches(double fraction) {
  const double hundredth = 1.0 / 10.0 / 10.0;
  // Counts in hundredths: 0.004 rounds to 0 and is on the notch, 0.006 rounds to 1 and is off it.
  // fabs makes -0.006 count the same way.
  return std::fabs(std::round(fraction / hundredth)) >= 1.0;
}

}  // namespace orvel::shell::quantities
