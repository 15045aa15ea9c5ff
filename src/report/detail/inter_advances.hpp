#pragma once

// The advance widths the report measures text with: Inter Regular at 2048
// units per em, held in the program so that every measure is the same on
// every machine and no font file is opened to lay a page out.

#include <array>
#include <cstdint>

namespace orvel::report::detail {

struct Advance {
  std::uint16_t code_point;
  std::uint16_t advance;
};

// Sorted by code point, strictly rising.
extern const std::array<Advance, 2821> inter_advances;

// What a code point the table does not hold measures (the missing glyph).
inline constexpr std::uint16_t missing_advance = 1344;
inline constexpr double units_per_em = 2048.0;

}  // namespace orvel::report::detail
