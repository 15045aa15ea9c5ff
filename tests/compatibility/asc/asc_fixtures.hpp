#pragma once

// Small GemCad ASCII files written by hand for the reader and import tests.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvel::compatibility::asc::fixture {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A round preform on 96: eight pavilion mains, a culet, a girdle of
// sixteen, eight crown mains and a table.
inline constexpr std::string_view round_preform =
    "GemCad 5.0\n"
    "g 96 0.0\n"
    "y 8 y\n"
    "I 1.54\n"
    "H Round preform\n"
    "H Written by hand\n"
    "G Cut the pavilion first.\n"
    "a -41.5 1.0 96 n P1 12 24 36 48 60 72 84 G Centre point\n"
    "a 90 1.05 6 12 18 24 30 36 42 48 54 60 66 72 78 84 90 96\n"
    "a 35 1.1 96 n C1 12 24 36 48 60 72 84\n"
    "G Meet the girdle evenly.\n"
    "a 0 0.6 96 n T\n"
    "F Footnote one\n";

}  // namespace orvel::compatibility::asc::fixture
