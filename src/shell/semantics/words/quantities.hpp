#pragma once

// Every number the workstation shows or reads back: the kind of a value
// fixes its decimals, whether trailing zeros stay and whether a rounded text
// carries "≈ "; the locale fixes the separators. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/domain.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell::quantities {

enum class Quantity : std::uint32_t {
  angle = 0,             // degrees
  notches = 1,           // a count or position in index notches
  depth = 2,             // a center-to-facet distance or other length, mm
  coordinate = 3,        // a point coordinate, mm
  ratio = 4,             // length to width and the like
  refractive_index = 5,  // a refractive index or material constant
  percent = 6,
  edge_fraction = 7,  // how far along an edge a point between two meets lies
  nominal_width = 8,  // a width in mm shown without the approximate mark
  width = 9,          // a stone's width in mm
};

// One value as shown: the display text, whether it hides a rounding, and
// the value to nine decimals (what a description offers to type back).
struct Shown {
  std::string text;
  bool rounded = false;
  std::string exact;

  friend bool operator==(const Shown&, const Shown&) = default;
};

// The smallest step the kind shows: 0.01 for an angle, 0.0001 for a depth.
double resolution(Quantity quantity);

Shown show(Quantity quantity, double value, NumericLocale locale);
std::string text(Quantity quantity, double value, NumericLocale locale);
bool same_shown(Quantity quantity, double a, double b);
// " Unrounded: " + exact + "." when the shown text is rounded, else "".
std::string exactly(const Shown& shown);

// A typed number: leading spaces and one "≈" are skipped, so a shown value
// copied back into a field reads.
std::optional<double> parse(std::string_view text, NumericLocale locale);
// A number typed into a field of the kind: `parse`, and then the field must
// be able to show the value again, so its text of the kind is not empty and
// is written in decimals (a value too large for them has no text, or one cut
// short to an exponent). Anything else gives no value: a number too large
// for its field is refused like any text that is no number.
std::optional<double> read(Quantity quantity, std::string_view text, NumericLocale locale);

// An index position wrapped into (0, gear]: notch 0 shows as the gear's
// count; a gear below 2 counts as 1.
Shown show_index(std::uint32_t index, double fraction, std::uint32_t gear, NumericLocale locale);
// One position, with " (between notches)" when it is off its notch.
std::string index_text(const domain::IndexPosition& position, NumericLocale locale);
// Indexes on their notches, going up round the gear from the first.
std::string index_list(const std::vector<std::uint32_t>& indexes, std::uint32_t gear,
                       NumericLocale locale);
// Positions in the given order; one " (between notches)" at the end when any
// is off its notch.
std::string index_list(const std::vector<domain::IndexPosition>& positions, NumericLocale locale);
// The tier's laid facets going up round its gear from the first.
std::string index_list(const domain::Tier& tier, NumericLocale locale);

// True from half a hundredth of a notch off the notch.
bool between_notches(double fraction);
bool between_notches(const domain::Tier& tier);

char list_separator(NumericLocale locale);

}  // namespace orvel::shell::quantities
