#pragma once

// Arithmetic of the index gear: places between notches written as an index
// and a fraction, moving a place to another gear, evenly spaced notches and
// the reference lines of the gear.
//
// A notch position p is a real number counted in notches: its integer part
// is the index, its remainder the fraction; p and p + count are the same
// place. Indexes run 1..count, and the notch at azimuth 0 is index count,
// never 0. Every function here guards a gear of 0 by using 1 in its place
// (or returns its input), so none divides by zero and none reports; only
// `IndexGear::canonical_index` and `azimuth_radians` (with the design
// model) refuse a place.

#include <array>
#include <cstdint>
#include <vector>

#include "domain/model.hpp"

namespace orvel::domain {

// A place moved to another gear.
struct Remapped {
  IndexPosition position;  // on the new gear
  IndexPosition nearest;   // the nearest notch of the new gear, fraction 0
  bool between_notches = false;

  friend bool operator==(const Remapped&, const Remapped&) = default;
};

// The axes of the stone's frame.
enum class Axis : std::uint32_t {
  y = 0,
  x = 1,
  z = 2,
};

inline constexpr std::array<Axis, 3> frame_axes{Axis::y, Axis::x, Axis::z};

struct FrameAxis {
  bool second_line = false;  // the gear's line through the quarter notches
  bool on_gear = false;      // lies in the plane of the gear
  char letter = '?';

  friend bool operator==(const FrameAxis&, const FrameAxis&) = default;
};

// Two places on the gear closer than this many notches are one place, and a
// place closer than this below the count is the count itself.
inline constexpr double place_tolerance = 1e-9;

// x notches reduced into [0, max(gear, 1)), with a place less than
// `place_tolerance` below the count read as 0.
double wrapped_place(double x, std::uint32_t gear) noexcept;

// position × 2π / max(gear, 1): a notch position as a turn in radians.
double listed_turn(double position, std::uint32_t gear) noexcept;

// A notch position as index 1..gear and a fraction in (−0.5, 0.5]; a place
// half-way between notches belongs to the lower one with fraction +0.5. A
// non-finite position has no notch: it gives index gear with the position
// itself as fraction, so the value stays visibly non-finite.
ListedIndex listed_index(double position, std::uint32_t gear) noexcept;

// The same place counted on `new_gear`, with its nearest notch there.
Remapped remap(const IndexPosition& position, std::uint32_t new_gear) noexcept;

// True when the fraction shows as at least 0.01 at two decimals.
bool between_notches(const IndexPosition& position) noexcept;

// Each index on its notch (fraction 0), same order.
std::vector<ListedIndex> on_notches(const std::vector<std::uint32_t>& indexes);

// The indexes of a listing, same order.
std::vector<std::uint32_t> notches(const std::vector<ListedIndex>& listing);

// `count` evenly spaced places from `start`, each rounded to a notch, each
// followed by its mirror image when `mirror` is set; every notch once, in
// order of first appearance. A count of 0 gives the start notch alone.
std::vector<std::uint32_t> nearest_notches(std::uint32_t gear, std::uint32_t start,
                                           std::uint32_t count, bool mirror);

// The indexes in the order met when turning up from `start` (stable).
std::vector<std::uint32_t> ordered_indexes(std::vector<std::uint32_t> indexes, std::uint32_t start,
                                           std::uint32_t gear);

// The two ends of the gear's first line (count to half) or second line
// (quarter to three quarters).
std::array<IndexPosition, 2> line_ends(std::uint32_t gear, bool second_line) noexcept;

FrameAxis frame_axis(Axis axis) noexcept;

}  // namespace orvel::domain
