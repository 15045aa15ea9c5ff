#pragma once

// Lineage in English. One recorded stage becomes a short name ("the
// reflection") and a list of clauses; one change becomes a phrase. Two forms
// share the wording: the on-screen form (display rounding, "≈ " marks,
// degrees with "°", arrows, a middle dot before an index) and the written
// form a cutting plan keeps (plain decimals, " degrees", " to ", tier names
// without blanks, lengths at the plan's GemCad scale). Pure functions.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "application/lineage.hpp"
#include "domain/display.hpp"
#include "domain/model.hpp"
#include "plan/plan.hpp"

namespace orvel::application {

// The form in which lineage is worded.
struct LineageWords {
  bool written = false;     // the plain form a cutting plan keeps
  bool list_names = false;  // name split and dropped tiers instead of counting them
  char decimal_separator = '.';
  std::function<std::string(double)> length;  // a length in design units
  std::function<std::string(double)> angle;   // an angle given in radians
  // A change of depth (before, after); when empty, length, arrow, length.
  std::function<std::string(double, double)> depth;
  // When set, every tier name the wording mentions is appended, in order.
  std::vector<std::string>* names_used = nullptr;
  // Optional, and last so that the fields above keep their order: both ends
  // of a recorded change of a length (design units) or an angle (radians),
  // as `length` or `angle` writes them, told apart by more decimals where
  // those would write them alike. When empty, each end is written by
  // `length` or `angle` alone. Both makers set it.
  std::function<std::array<std::string, 2>(domain::display::Quantity, double, double)> ends;
};

namespace detail {
// A number with at most four decimals, trailing zeros and a bare point
// dropped; never "-0".
std::string plain_number(double value);
// Two such numbers, with the fewest more decimals that tell them apart when
// they differ but would be written alike.
std::array<std::string, 2> plain_apart(double from, double to);
}  // namespace detail

// A short noun phrase for the stage ("the move to gear 80").
std::string stage_name(const domain::LineageStage& stage, char decimal_separator);

// The on-screen words; the depth formatter reads `plan`, which must outlive
// the words.
LineageWords shown_lineage_words(char decimal_separator, const plan::CutPlan& plan);

// One change as clauses, and as one phrase of those clauses joined by "; ".
std::vector<std::string> lineage_clauses(const LineageChange& change, const LineageWords& words);
std::string lineage_phrase(const LineageChange& change, const LineageWords& words);

// Every change's clauses in the written form, lengths multiplied by `scale`.
// `names` (may be null) receives the tier names the clauses mention; `count`
// (may be null) the clause count of the last change.
std::vector<std::string> changes_clauses(const std::vector<LineageChange>& changes,
                                         std::vector<std::string>* names, std::size_t* count,
                                         double scale);

// The changes on screen, each phrase joined by "; "; empty for none.
std::string shown_changes(const std::vector<LineageChange>& changes, char decimal_separator,
                          const plan::CutPlan& plan);

}  // namespace orvel::application
