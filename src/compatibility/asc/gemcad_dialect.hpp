#pragma once

// The constant facts of the GemCad ASCII dialect, read by both the reader and
// the writer, and the small conversions both directions share: the mirror
// token, continuation lines, the signed angle and distance, and the labels of
// GemCad's index dial.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/model.hpp"

namespace orvel::compatibility::asc {

// One labelled mark of GemCad's index dial: a notch position and the number
// shown there.
struct DialLabel {
  double position = 0.0;
  std::uint32_t index = 0;

  friend bool operator==(const DialLabel&, const DialLabel&) = default;
};

struct GemcadDialect {
  std::string_view continuation;   // bytes that begin a continuation line
  std::uint64_t indexes_per_line;  // GemCad's own wrapping; the reader takes any number
  std::string_view mirror_yes;
  std::string_view mirror_no;
  std::uint32_t index_places;     // decimals of an index GemCad keeps
  std::uint32_t angle_places;     // decimals to which GemCad tells angles apart
  std::uint32_t distance_places;  // decimals to which GemCad tells distances apart
  std::uint64_t name_width;
  std::uint64_t line_width;
  double block_kept;  // half-size of the block that shows a stone whole
  double block_lost;  // half-size of the block at which GemCad cuts a stone
  // Where each fact was observed: the note's file name and section title.
  std::span<const std::pair<std::string_view, std::string_view>> facts;

  // How many labels GemCad prints round its dial for a gear.
  static unsigned dial_label_count(unsigned gear) noexcept;
  // The labels for `notches` notches on a dial of `gear`.
  static std::vector<DialLabel> dial_labels(unsigned notches, unsigned gear);
};

const GemcadDialect& gemcad_dialect() noexcept;

// true for "y", false for "n", nothing for any other token (case-sensitive).
std::optional<bool> read_mirror(std::string_view token) noexcept;
std::string_view write_mirror(bool mirror) noexcept;

// A line that begins with a blank and holds something else continues the
// record above it.
bool continues_record(std::string_view raw_line) noexcept;

// GemCad writes no side: a pavilion angle is negative and a culet distance
// negative; every other angle and distance is written as its magnitude.
double signed_angle(domain::FacetSide side, double angle) noexcept;
double signed_distance(domain::FacetSide side, double distance) noexcept;

// The reading half: the side a written angle and distance stand for. An
// angle below 0 is a pavilion; within 1e-12 of 90 a girdle; within 1e-12 of
// 0 a culet when the distance is below 0, else a table; any other a crown.
domain::FacetSide read_side(double angle, double distance) noexcept;

}  // namespace orvel::compatibility::asc
