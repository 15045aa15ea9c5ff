#pragma once

// The symmetry of the facets a plan prints, the symmetry a GemCad y line
// would state for them, and the words on the difference. GemCad mirrors
// about one fixed line, through index 0 (the gear's count) and its opposite;
// a stone may mirror about another line, or a file may state a line that
// does not match the stone.

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "plan/detail/cut_plan.hpp"

namespace orvel::plan {

// What a GemCad y line can state: a fold, and whether the facets mirror
// about the line through index 0.
struct FileSymmetry {
  std::uint32_t fold = 1;
  bool mirror = false;
};

// The stone's fold, whether it has a mirror and where the mirror line lies
// (the smallest line position when several lines serve).
StoneSymmetry stone_symmetry(const CutPlan& plan);

// The fold and GemCad's mirror of the printed facets.
FileSymmetry file_symmetry(const CutPlan& plan);

// The sentence beside a plan header on the two kinds of symmetry, naming
// the stone's mirror line when it has one.
std::string symmetry_description(const DesignHeader& header, char separator);

// The note shown when a plan is exported as GemCad ASCII and its stated
// symmetry differs from the stone's; empty when they agree.
std::string file_symmetry_note(const CutPlan& plan, char separator);

namespace detail {

// The printed facets of a plan as keys compared exactly: side, angle and
// offset in units of 1e-9, and the place on the gear in hundred-thousandths
// of an index step (−1 for a facet square to the axis, whose place does not
// matter).
struct PrintedFacets {
  using Key = std::tuple<std::int32_t, std::int64_t, std::int64_t, std::int64_t>;

  std::set<Key> keys;
  std::uint32_t g = 1;       // the plan's gear, at least 1
  std::int64_t modulus = 0;  // g × 100000: one full turn of position keys

  explicit PrintedFacets(const CutPlan& plan);

  // The largest divisor of the gear whose turn maps the facets onto
  // themselves; 1 without facets or on a gear below 2.
  std::uint32_t fold() const;
};

// A mirror line named by its two ends, "the 96–48 line".
std::string line_words(double line, std::uint32_t gear, char separator);

}  // namespace detail

}  // namespace orvel::plan
