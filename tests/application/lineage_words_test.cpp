// The English of lineage stages and changes, on screen and written.

#include "application/lineage_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/angle.hpp"
#include "domain/display.hpp"
#include "plan/plan.hpp"

namespace orvel::application {
namespace {

using domain::LineageStage;
using StageKind = LineageStage::Kind;
using Strings = std::vector<std::string>;

// Builds a stage from the parts that vary between the rows. `values` is a list of keyed numbers,
// so a row supplies just the keys its wording needs, and leaving one out is itself a case: a
// `ri_restated` stage with no keys yields no clauses at all. Splits and dropped tiers stay at
// their defaults here; `with_splits` adds them afterwards.
LineageStage stage_of(StageKind kind, std::vector<std::pair<std::string, double>> values,
                      Strings names = {}) {
  LineageStage stage;
  stage.kind = kind;
  // The numbers are found by key and not by place: the tables give `notches` before `half` in one
  // row and after it in others, and the text comes out the same way.
  stage.values = std::move(values);
  // Names, unlike values, go by position, and what a position means depends on the kind. For
  // `forked` the second name is the source of the copy; for `depth_kept` the order is the tier
  // that moved, the tier it passed, then the tier that loses its locked points; for
  // `tangent_ratio` with both halves it is the crown tier, then the pavilion tier. Swapping two
  // names in a row therefore changes the expected sentence.
  stage.names = std::move(names);
  return stage;
}

// Wraps a stage in the change record the wording functions accept. Kind and stage have to be set
// together: a change of kind `stage` that carries no stage is worded by its label instead, which
// the `stage_without_stage` rows check. The label is left unset here, since the words then come
// from the stage.
LineageChange change_of(LineageStage stage) {
  LineageChange change;
  change.kind = LineageChange::Kind::stage;
  change.stage = std::move(stage);
  return change;
}

// Runs one change through the written path by handing `changes_clauses` a list of one. The scale
// 1.0 leaves lengths as recorded, so a depth of 0.8 is written as 0.8, and the null third argument
// declines the clause count. `names` may stay null when a test has no interest in the names used.
Strings written_clauses(const LineageChange& change, Strings* names = nullptr) {
  return changes_clauses({change}, names, nullptr, 1.0);
}

// One stage with both of its expected wordings. The expectations are lists because a stage can
// give several clauses, such as the turn followed by "2 meets lost", or none. Keeping both forms
// in one row makes a change to either of them show up beside the other.
struct StageCase {
  // Becomes the last part of the test's name through the lambda at the end of the table, so it
  // must be unique within the suite and made of letters, digits and underscores; GoogleTest
  // rejects other characters.
  const char* name;
  LineageStage stage;
  // The screen form keeps tier names as the user typed them and uses typographic signs: a middle
  // dot before an index, an en dash in ranges, an arrow between two ends and the degree sign. A
  // ratio that had to be rounded is marked, so L/W 1.23456 reads "≈ 1.235".
  Strings screen;
  // The written form stays in plain ASCII: "to" for the arrow, a hyphen for the dash, "degrees"
  // for the sign and no rounding mark. Spaces are taken out of tier names, so "Crown mains"
  // becomes "Crownmains", and a copy does not name its source: "copied from Source cut" is written
  // as just "copied".
  Strings written;
};

// GoogleTest finds this overload through the argument's namespace when it prints a parameter.
// Without it, a failing row would be reported as a dump of the struct's bytes. It has to sit in
// the same namespace as the type it prints.
void PrintTo(const StageCase& c, std::ostream* out) { *out << c.name; }

class StageWording : public ::testing::TestWithParam<StageCase> {};

// Checks a row along both routes: the screen words go straight to `lineage_clauses`, while the
// written ones pass through `changes_clauses`, which picks its own formatters. The plan is a
// default one with no planned size, so nothing in the screen text depends on a width in
// millimetres.
TEST_P(StageWording, OnScreenAndWritten) {
  const StageCase& c = GetParam();
  const plan::CutPlan plan;
  EXPECT_EQ(lineage_clauses(change_of(c.stage), shown_lineage_words('.', plan)), c.screen);
  EXPECT_EQ(written_clauses(change_of(c.stage)), c.written);
}

// Records hold angles in radians while the sentences give degrees, so the rows must convert on the
// way in. The value for 41 then reads "41.00°" on screen and "41 degrees" when written.
const double deg41 = base::radians(41.0);
const double deg43 = base::radians(43.0);

// Adds two splits and one dropped tier to a finished stage, replacing whatever lists it had. The
// counts differ on purpose in the expected text: 2 tiers split into 2 + 3 = 5 parts, and 1 tier
// dropped, so a mix-up of tiers and parts would show, and the singular "tier" is covered too.
LineageStage with_splits(LineageStage stage) {
  stage.splits = {{"Mains", {"Mains A", "Mains B"}}, {"Breaks", {"B1", "B2", "B3"}}};
  stage.dropped = {"Old star"};
  return stage;
}

// Several keys choose words instead of supplying a number. On gear 96, `line` 0 is the 96-48 line;
// `keep` 1 then names the half toward 24, a quarter of the gear, and `keep` 0 the half toward 72.
// `axes` adds up bits: 3 gives X and Y, 7 gives height as well. `half` is 1 for the crown and 2
// for the pavilion. A missing key is worded as well: no `ri_to` reads "RI ?", and a range with no
// upper bound reads "1.50 and above".
INSTANTIATE_TEST_SUITE_P(
    LineageWords, StageWording,
    ::testing::Values(
        StageCase{"rotated_minus_one",
                  stage_of(StageKind::rotated, {{"notches", -1}, {"line_gear", 96}}),
                  {"rotated -1 notch of 96 (each index -1)"},
                  {"rotated -1 notch of 96 (each index -1)"}},
        StageCase{"rotated_zero", stage_of(StageKind::rotated, {{"notches", 0}, {"line_gear", 96}}),
                  {"rotated 0 notches of 96 (each index +0)"},
                  {"rotated 0 notches of 96 (each index +0)"}},
        StageCase{"rotated_crown_losing_meets",
                  stage_of(StageKind::rotated, {{"notches", 3},
                                           {"line_gear", 96},
                                           {"half", 1},
                                           {"outline", 0},
                                           {"meets_lost", 2}}),
                  {"rotated 3 notches of 96 (each index +3) (the crown), letting the outline change",
                   "2 meets lost"},
                  {"rotated 3 notches of 96 (each index +3) (the crown), letting the outline change",
                   "2 meets lost"}},
        StageCase{"rotated_facets_moved",
                  stage_of(StageKind::rotated, {{"notches", 2.5}, {"rounded", 1}}),
                  {"rotated 2.5 notches, 1 facet moved to the nearest notch"},
                  {"rotated 2.5 notches, 1 facet moved to the nearest notch"}},
        StageCase{"centered_point_no_gear",
                  stage_of(StageKind::centered, {{"line_gear", 0}, {"on", 2}, {"axes", 3}}),
                  {"centered on the point (0.0000, 0.0000, 0.0000) on X and Y"},
                  {"centered on the point (0.0000, 0.0000, 0.0000) on X and Y"}},
        StageCase{"centered_meet",
                  stage_of(StageKind::centered,
                           {{"line_gear", 96},
                            {"on", 2},
                            {"meet", 1},
                            {"meet_0", 3},
                            {"meet_gear_0", 96},
                            {"meet_1", 5},
                            {"meet_gear_1", 96}},
                           {"Crown mains", "Girdle"}),
                  {"centered on the meet of Crown mains \u00B7 3 and Girdle \u00B7 5"},
                  {"centered on the meet of Crownmains3 and Girdle5"}},
        StageCase{"centered_middle_by_gear",
                  stage_of(StageKind::centered, {{"line_gear", 96}, {"on", 0}, {"axes", 7}}),
                  {"centered along the 96\u201348 line, along the 24\u201372 line and in height on its middle"},
                  {"centered along the 96-48 line, along the 24-72 line and in height on its middle"}},
        StageCase{"reflected_keep_first",
                  stage_of(StageKind::reflected, {{"line_gear", 96}, {"line", 0}, {"keep", 1}}),
                  {"reflected about the 96\u201348 line, keeping the half toward 24"},
                  {"reflected about the 96-48 line, keeping the half toward 24"}},
        StageCase{"reflected_keep_second",
                  stage_of(StageKind::reflected, {{"line_gear", 96}, {"line", 0}, {"keep", 0}}),
                  {"reflected about the 96\u201348 line, keeping the half toward 72"},
                  {"reflected about the 96-48 line, keeping the half toward 72"}},
        StageCase{"reflected_no_gear", stage_of(StageKind::reflected, {{"line", 0}}),
                  {"reflected about the line through index 0, keeping one half"},
                  {"reflected about the line through index 0, keeping one half"}},
        StageCase{"reflected_through_axis",
                  stage_of(StageKind::reflected, {{"line", 1}, {"point", 1}}),
                  {"reflected through the axis, keeping one half"},
                  {"reflected through the axis, keeping one half"}},
        StageCase{"tangent_ratio_crown_only",
                  stage_of(StageKind::tangent_ratio,
                           {{"crown_k", 1.1},
                            {"reason", 0},
                            {"ri_to", 1.54},
                            {"crown_ref_from", deg41},
                            {"crown_ref_to", deg43}},
                           {"Crown mains"}),
                  {"tangent ratio for RI 1.54: crown ratio 1.1, Crown mains 41.00\u00B0 \u2192 43.00\u00B0",
                   "the pavilion unchanged"},
                  {"tangent ratio for RI 1.54: crown ratio 1.1, Crownmains 41 degrees to 43 degrees",
                   "the pavilion unchanged"}},
        StageCase{"tangent_ratio_notes",
                  stage_of(StageKind::tangent_ratio, {{"pavilion_k", 0.95},
                                                 {"reason", 0},
                                                 {"ri_from", 1.76},
                                                 {"range_low", 1.5}}),
                  {"tangent ratio for RI ? (was designed for 1.76; range 1.50 and above cleared): "
                   "pavilion ratio 0.95",
                   "the crown unchanged"},
                  {"tangent ratio for RI ? (was designed for 1.76; range 1.50 and above cleared): "
                   "pavilion ratio 0.95",
                   "the crown unchanged"}},
        StageCase{"angles_rounded_one_tier",
                  stage_of(StageKind::angles_rounded,
                           {{"rounded", 1}, {"step", base::radians(0.5)}, {"followers", 2}}),
                  {"1 tier rounded to 0.50\u00B0 steps",
                   "2 tiers built on it solved again from their locked points"},
                  {"1 tier rounded to 0.5 degrees steps",
                   "2 tiers built on it solved again from their locked points"}},
        StageCase{"angles_rounded_kept",
                  stage_of(StageKind::angles_rounded,
                           {{"rounded", 3},
                            {"step", base::radians(1.0)},
                            {"half", 2},
                            {"worst", base::radians(0.25)},
                            {"kept_meet", 1},
                            {"kept_depth", 2}},
                           {"Pav mains"}),
                  {"3 tiers rounded to 1.00\u00B0 steps (the pavilion), the largest change Pav mains (0.25\u00B0)",
                   "1 kept its meet, 2 kept their depth"},
                  {"3 tiers rounded to 1 degrees steps (the pavilion), the largest change Pavmains (0.25 degrees)",
                   "1 kept its meet, 2 kept their depth"}},
        StageCase{"regeared_with_splits",
                  with_splits(stage_of(StageKind::regeared, {{"gear", 80}, {"lw", 1.0}, {"solved", 1}})),
                  {"moved to gear 80 (indexes on the nearest notch), reaching L/W 1.000",
                   "1 tier solved again from its locked points", "2 tiers split into 5 parts",
                   "1 tier dropped"},
                  {"moved to gear 80 (indexes on the nearest notch), reaching L/W 1.000",
                   "1 tier solved again from its locked points", "2 tiers split into 5 parts",
                   "1 tier dropped"}},
        StageCase{"stretched_rounded_ratio",
                  stage_of(StageKind::stretched, {{"lw", 1.23456}, {"line", 1}, {"between", 1}}),
                  {"stretched to L/W \u2248 1.235, L along the quarter line (indexes between notches)"},
                  {"stretched to L/W 1.235, L along the quarter line (indexes between notches)"}},
        StageCase{"forked", stage_of(StageKind::forked, {}, {"Copy", "Source cut"}),
                  {"copied from Source cut"}, {"copied"}},
        StageCase{"flipped_names",
                  stage_of(StageKind::flipped, {}, {"Crown mains", "pavilion"}),
                  {"crown and pavilion swapped (the model, not a transfer)",
                   "names kept: Crown mains is now on the pavilion"},
                  {"crown and pavilion swapped (the model, not a transfer)",
                   "names kept: Crownmains is now on the pavilion"}},
        StageCase{"depth_kept",
                  stage_of(StageKind::depth_kept, {}, {"Star facets", "Crown mains", "Upper halves"}),
                  {"Star facets moved past Crown mains",
                   "Upper halves keeps its depth and loses its locked points"},
                  {"Starfacets moved past Crownmains",
                   "Upperhalves keeps its depth and loses its locked points"}},
        StageCase{"ri_restated",
                  stage_of(StageKind::ri_restated, {{"designed", 1},
                                               {"ri_from", 1.54},
                                               {"ri_to", 1.76},
                                               {"range", 1},
                                               {"low_from", 1.5},
                                               {"high_from", 1.6},
                                               {"low_to", 1.5}}),
                  {"designed RI changed, 1.54 \u2192 1.76",
                   "RI range changed, 1.50\u20131.60 \u2192 1.50 and above"},
                  {"designed RI changed, 1.54 to 1.76", "RI range changed, 1.50-1.60 to 1.50 and above"}},
        // A change smaller than the shown digits shows the digits that
        // differ: a recorded change never reads as none.
        StageCase{"ri_restated_by_a_hair",
                  stage_of(StageKind::ri_restated, {{"designed", 1},
                                               {"ri_from", 10.0},
                                               {"ri_to", 9.9999},
                                               {"range", 1},
                                               {"low_from", 1.5},
                                               {"high_from", 1.6},
                                               {"low_to", 1.5},
                                               {"high_to", 1.60001}}),
                  {"designed RI changed, 10.00 \u2192 9.9999",
                   "RI range changed, 1.50\u20131.60 \u2192 1.50\u20131.60001"},
                  {"designed RI changed, 10.00 to 9.9999", "RI range changed, 1.50-1.60 to 1.50-1.60001"}},
        StageCase{"tangent_ratio_reference_by_a_hair",
                  stage_of(StageKind::tangent_ratio, {{"ri_to", 1.54},
                                                 {"crown_k", 1.0},
                                                 {"crown_ref_from", deg41},
                                                 {"crown_ref_to", base::radians(41.00001)}},
                           {"Crown mains"}),
                  {"tangent ratio for RI 1.54: crown ratio 1, Crown mains 41.00000\u00B0 \u2192 41.00001\u00B0",
                   "the pavilion unchanged"},
                  {"tangent ratio for RI 1.54: crown ratio 1, Crownmains 41 degrees to 41.00001 degrees",
                   "the pavilion unchanged"}},
        // A range with a high bound only, moved: a change, not a restatement.
        StageCase{"ri_range_high_side_only",
                  stage_of(StageKind::ri_restated, {{"range", 1}, {"high_from", 1.6}, {"high_to", 1.7}}),
                  {"RI range changed, up to 1.60 \u2192 up to 1.70"},
                  {"RI range changed, up to 1.60 to up to 1.70"}},
        // The bound that stays keeps the digits it shows; only bounds that
        // would show alike take more.
        StageCase{"ri_range_low_end_kept",
                  stage_of(StageKind::ri_restated, {{"range", 1},
                                               {"low_from", 1.54},
                                               {"high_from", 1.6},
                                               {"low_to", 1.54},
                                               {"high_to", 1.7}}),
                  {"RI range changed, 1.54\u20131.60 \u2192 1.54\u20131.70"},
                  {"RI range changed, 1.54-1.60 to 1.54-1.70"}},
        StageCase{"ri_restated_nothing", stage_of(StageKind::ri_restated, {}), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the long form of splits and drops. With `list_names` set, the tiers are named one by one,
// where the `regeared_with_splits` row gets the short form "2 tiers split into 5 parts" from the
// same lists. The names gathered along the way are checked as well as the clauses.
TEST(LineageWords, ListedNamesNameEverySplitAndDroppedTier) {
  LineageWords words = shown_lineage_words('.', plan::CutPlan{});
  words.list_names = true;
  Strings names;
  // The words keep a bare pointer to this vector and append to it while clauses are built, so it
  // must outlive the calls that use `words`.
  words.names_used = &names;
  // A centered stage without any values reads "centered on its bounds", which keeps the first
  // clause short and free of tier names. The names checked below can then come from the splits and
  // the dropped tier alone.
  const LineageStage stage = with_splits(stage_of(StageKind::centered, {}));
  EXPECT_EQ(lineage_clauses(change_of(stage), words),
            (Strings{"centered on its bounds", "Mains split into Mains A, Mains B",
                     "Breaks split into B1, B2, B3", "Old star dropped"}));
  // The order follows the text: a split tier, then its parts, then the next split tier, and the
  // dropped tier last. Names keep their spaces here because these are screen words; the written
  // form would record "MainsA".
  EXPECT_EQ(names, (Strings{"Mains", "Mains A", "Mains B", "Breaks", "B1", "B2", "B3", "Old star"}));
}

// `stage_name` gives a noun phrase for use inside another sentence, so it leaves out details such
// as lost meets or the gear of a turn. The comma separator shows that the caller's choice reaches
// the numbers: -2.5 notches becomes "-2,5". An RI keeps a third digit when it has one (1.544 gives
// "1,544"), while a step of 0.5 degrees is filled out to "0,50". Stages without names or values
// still get a phrase, and the cast value 42 checks the general fallback for an unrecognised kind.
TEST(LineageWords, StageNames) {
  const std::vector<std::pair<LineageStage, std::string>> table{
      {stage_of(StageKind::stretched, {{"lw", 1.5}}), "the stretch to L/W 1,500"},
      {stage_of(StageKind::regeared, {{"gear", 80}}), "the move to gear 80"},
      {stage_of(StageKind::rotated, {{"half", 1}, {"notches", 1}}), "the turn of the crown by 1 notch"},
      {stage_of(StageKind::rotated, {{"half", 2}, {"notches", -2.5}}),
       "the turn of the pavilion by -2,5 notches"},
      {stage_of(StageKind::centered, {}), "the centering"},
      {stage_of(StageKind::reflected, {}), "the reflection"},
      {stage_of(StageKind::flipped, {}), "the swap of crown and pavilion"},
      {stage_of(StageKind::depth_kept, {}), "the move of a tier"},
      {stage_of(StageKind::depth_kept, {}, {"Star facets"}), "the move of Star facets"},
      {stage_of(StageKind::tangent_ratio, {{"ri_to", 1.544}}), "the tangent ratio for RI 1,544"},
      {stage_of(StageKind::tangent_ratio, {{"reason", 1}}), "the tangent ratio for proportions"},
      {stage_of(StageKind::angles_rounded, {{"step", base::radians(0.5)}}), "the rounding to 0,50\u00B0 steps"},
      {stage_of(StageKind::forked, {}), "the copy"},
      {stage_of(StageKind::ri_restated, {}), "the RI change"},
      {stage_of(static_cast<StageKind>(42), {}), "a change in Korvand"},
  };
  for (const auto& [stage, expected] : table) EXPECT_EQ(stage_name(stage, ','), expected);
}

// `plain_number` rounds to four decimals and then drops trailing zeros, so 0.12345 gives "0.1235"
// and 41.0 gives "41". Trimming must stop at the decimal point, or 100 would shrink to "1". A tiny
// negative such as -0.00004 rounds to zero and must lose its sign too, as must -0.0 itself. The
// row for 1e20 demands full digits without an exponent; that value is beyond a 64-bit integer, so
// going through one would break it.
TEST(LineageWords, PlainNumberNeverWritesMinusZero) {
  const std::vector<std::pair<double, std::string>> table{
      {2.5, "2.5"},   {41.0, "41"},        {100.0, "100"},  {1.5, "1.5"},  {0.000049, "0"},
      {0.00004, "0"}, {-0.00001, "0"},     {-0.00004, "0"}, {-0.0, "0"},   {-2.25, "-2.25"},
      {0.12345, "0.1235"}, {1e20, "100000000000000000000"}};
  // The input is streamed into the failure message because several rows expect the same "0", and
  // the two strings alone would not tell which one failed.
  for (const auto& [value, expected] : table) EXPECT_EQ(detail::plain_number(value), expected) << value;
}

// Follows the minus-zero rule through a whole sentence instead of the number formatter alone. The
// start angle of -1e-7 radians is about -0.0000057 degrees, which disappears at four decimals and
// has to read "0 degrees". The other end is 42 degrees, so the two already look different and no
// extra digits are called for.
TEST(LineageWords, AChangeOfAHairReadsAsZeroDegreesNotMinusZero) {
  LineageChange change;
  change.kind = LineageChange::Kind::reangled;
  change.label = "Crown";
  change.before = -1e-7;
  change.after = base::radians(42.0);
  EXPECT_EQ(written_clauses(change), Strings{"Crown re-angled (0 degrees to 42 degrees)"});
}

// One change that is not a stage, with its expected words. A single string is enough for each
// form, since such a change makes one clause, where a stage may make several.
struct ChangeCase {
  const char* name;
  LineageChange change;
  std::string screen;
  std::string written;
  // Names are expected as they appear in the written text, without the index: "Crownmains3"
  // records "Crownmains". When a file name serves as the subject it is recorded whole, as in "G
  // 3".
  Strings written_names;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// Builds a change to one tier. The unit of `before` and `after` depends on the kind: radians for
// `reangled`, design units for the depth kinds. Their defaults of zero suit kinds such as `added`
// or `reindexed`, whose sentences show no values.
LineageChange tier_change(LineageChange::Kind kind, std::string label, double before = 0.0,
                          double after = 0.0) {
  LineageChange change;
  change.kind = kind;
  change.label = std::move(label);
  change.before = before;
  change.after = after;
  return change;
}

// Narrows a change to one index of its tier. It takes the change by value and hands it back, so it
// can be wrapped around `tier_change` inside a table row. The fraction of 0.0 means the index sits
// on a whole notch and prints as "3"; `SubjectsOfAChange` moves it to 3.25 afterwards. `other` is
// the tier named after "as" in "recut deeper as New tier".
LineageChange at_index(LineageChange change, std::uint32_t index, std::string file_name = {},
                       std::string other = {}) {
  change.index = domain::IndexPosition{index, 0.0, 96};
  change.file_name = std::move(file_name);
  change.other_label = std::move(other);
  return change;
}

class ChangeWording : public ::testing::TestWithParam<ChangeCase> {};

// The screen side is compared as one joined phrase and the written side as a list that must hold
// exactly one clause, so a stray second clause would fail the test. The names vector starts empty
// for each row and therefore holds just what this change recorded.
TEST_P(ChangeWording, OnScreenAndWritten) {
  const ChangeCase& c = GetParam();
  const plan::CutPlan plan;
  EXPECT_EQ(lineage_phrase(c.change, shown_lineage_words('.', plan)), c.screen);
  Strings names;
  EXPECT_EQ(written_clauses(c.change, &names), Strings{c.written});
  EXPECT_EQ(names, c.written_names);
}

using CK = LineageChange::Kind;

// The "hair" rows pin how digits grow until both ends differ. From 41 to 41.001 degrees the screen
// pads both ends, "41.000° → 41.001°", while the written form lengthens only the end that needs
// it, "41 degrees to 41.001 degrees". For 41.00001 even four decimals would look alike, so a fifth
// appears. A smaller depth value is the deeper cut: 0.8 to 0.7 is deeper, 1.0 to 1.1 shallower.
// When another tier is named, the written subject is "Pavmains index 12" even though a file name
// is given.
INSTANTIATE_TEST_SUITE_P(
    LineageWords, ChangeWording,
    ::testing::Values(
        ChangeCase{"added", tier_change(CK::added, "Star facets"), "Star facets added",
                   "Starfacets added", {"Starfacets"}},
        ChangeCase{"removed", tier_change(CK::removed, "Old"), "Old removed", "Old removed", {"Old"}},
        ChangeCase{"cut_away", tier_change(CK::cut_away, "Lost tier"), "Lost tier cut away",
                   "Losttier cut away", {"Losttier"}},
        ChangeCase{"reindexed", tier_change(CK::reindexed, "Mains"), "Mains re-indexed",
                   "Mains re-indexed", {"Mains"}},
        ChangeCase{"reangled_at_index",
                   at_index(tier_change(CK::reangled, "Crown mains", deg41, base::radians(42.0)), 3),
                   "Crown mains \u00B7 3 re-angled (41.00\u00B0 \u2192 42.00\u00B0)",
                   "Crownmains3 re-angled (41 degrees to 42 degrees)",
                   {"Crownmains"}},
        ChangeCase{"recut_deeper", tier_change(CK::recut_deeper, "Pavilion", 0.8, 0.7),
                   "Pavilion recut deeper (0.8000 \u2192 0.7000 design units)",
                   "Pavilion recut deeper (0.8 to 0.7)",
                   {"Pavilion"}},
        ChangeCase{"recut_deeper_by_new_tier",
                   at_index(tier_change(CK::recut_deeper, "Pav mains", 0.8, 0.7), 12, "PM12",
                            "New tier"),
                   "Pav mains \u00B7 12 recut deeper as New tier (0.8000 \u2192 0.7000 design units)",
                   "Pavmains index 12 recut deeper as Newtier (0.8 to 0.7)",
                   {"Pavmains", "Newtier"}},
        ChangeCase{"file_name_as_subject",
                   at_index(tier_change(CK::reindexed, "Girdle facets"), 3, "G 3"),
                   "Girdle facets \u00B7 3 re-indexed", "G 3 re-indexed", {"G 3"}},
        ChangeCase{"cut_shallower", tier_change(CK::cut_shallower, "Girdle", 1.0, 1.1),
                   "Girdle cut shallower (1.0000 \u2192 1.1000 design units)",
                   "Girdle cut shallower (1 to 1.1)",
                   {"Girdle"}},
        ChangeCase{"reangled_by_a_hair", tier_change(CK::reangled, "Crown", deg41, base::radians(41.001)),
                   "Crown re-angled (41.000\u00B0 \u2192 41.001\u00B0)", "Crown re-angled (41 degrees to 41.001 degrees)",
                   {"Crown"}},
        ChangeCase{"reangled_by_less_than_the_written_digits",
                   tier_change(CK::reangled, "Crown", deg41, base::radians(41.00001)),
                   "Crown re-angled (41.00000\u00B0 \u2192 41.00001\u00B0)",
                   "Crown re-angled (41 degrees to 41.00001 degrees)", {"Crown"}},
        ChangeCase{"cut_shallower_by_a_hair", tier_change(CK::cut_shallower, "Girdle", 1.0, 1.00001),
                   "Girdle cut shallower (1.00000 \u2192 1.00001 design units)", "Girdle cut shallower (1 to 1.00001)",
                   {"Girdle"}},
        ChangeCase{"stage_without_stage", tier_change(CK::stage, "Whatever"), "Whatever", "Whatever",
                   {"Whatever"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Words a caller builds from the record's documented fields alone: its own
// length and angle formatters, no depth formatter and no `ends`. Every
// stage kind and change kind is worded with them, each end of a change by
// the record's own formatter.
LineageWords own_words(bool written, char separator, Strings* names) {
  using domain::display::Quantity;
  // Starts from a default record, so whatever is not assigned below stays unset; the test checks
  // this for `ends`. A depth then goes through the plain length formatter, which is why the rows
  // expect "0,8000 → 0,7000" with no unit after it.
  LineageWords words;
  words.written = written;
  words.list_names = false;
  words.decimal_separator = separator;
  if (written) {
    words.length = [](double x) { return detail::plain_number(x); };
    // The record passes radians, so the formatter converts before it prints. With four decimals at
    // most, 41 and 41.00001 degrees both come out as "41 degrees", which the `reangled_by_a_hair`
    // row expects.
    words.angle = [](double x) { return detail::plain_number(base::degrees(x)) + " degrees"; };
  } else {
    // The separator is captured by value because the lambda is stored in the returned record and
    // is called after this function has ended; a reference to the parameter would dangle by then.
    words.length = [separator](double x) {
      return domain::display::shown_set(Quantity::design_units, x, separator);
    };
    // The degree sign is added after the number, so a rounding mark from `shown_set` stays in
    // front: 41.00001 degrees reads "≈ 41,00°".
    words.angle = [separator](double x) {
      return domain::display::shown_set(Quantity::angle, base::degrees(x), separator) + "\u00B0";
    };
  }
  // The pointer is stored as given and may be null, which turns collecting off. Otherwise the
  // caller's vector has to live as long as the returned words are in use.
  words.names_used = names;
  return words;
}

// One change of either sort, a stage or a single tier, with the words expected from caller-made
// formatters. Both texts are lists, because the stage rows can give two clauses. The screen text
// uses a decimal comma and the written one a point, so a separator fixed somewhere inside the
// wording would show up.
struct OwnWordsCase {
  const char* name;
  LineageChange change;
  Strings screen;  // with a decimal comma
  Strings written;
  Strings written_names;
};

void PrintTo(const OwnWordsCase& c, std::ostream* out) { *out << c.name; }

class WordsOfTheRecordsOwnFields : public ::testing::TestWithParam<OwnWordsCase> {};

// Words the same change twice, on screen without collecting names and then written with
// collecting. The written half calls `lineage_clauses` directly rather than `changes_clauses`,
// because the latter would supply its own formatters and bypass the ones under test.
TEST_P(WordsOfTheRecordsOwnFields, WordEveryKindWithoutEnds) {
  const OwnWordsCase& c = GetParam();
  const LineageWords screen = own_words(false, ',', nullptr);
  // A precondition of the table, not a result: if `ends` were set, the ends of a change would be
  // worded through it and the expectations below would no longer fit. The fatal form of the check
  // stops the row at once.
  ASSERT_FALSE(screen.ends);
  EXPECT_EQ(lineage_clauses(c.change, screen), c.screen);
  std::string phrase;
  // Rebuilds the phrase from the expected clauses, with "; " between them and none in front of the
  // first. This ties `lineage_phrase` to `lineage_clauses` without a second expected text in each
  // row.
  for (const std::string& clause : c.screen) phrase += (phrase.empty() ? "" : "; ") + clause;
  EXPECT_EQ(lineage_phrase(c.change, screen), phrase);

  Strings names;
  const LineageWords written = own_words(true, '.', &names);
  EXPECT_EQ(lineage_clauses(c.change, written), c.written);
  EXPECT_EQ(names, c.written_names);
}

// Besides the kinds, these rows fix which numbers are padded: L/W always shows three decimals
// here, "1,500", while ratios and notches stay short, "1,1" and "2,5". Missing keys again select
// wording. A stretch without `line` runs "along the line through index 0", and a new range with
// just `high_to` reads "up to 1,70". `tangent_ratio` with `reason` 1 says "for proportions" and
// needs no RI. An index follows the written name directly in "Mains5", but becomes "Pavmains index
// 12" when another tier is named.
INSTANTIATE_TEST_SUITE_P(
    LineageWords, WordsOfTheRecordsOwnFields,
    ::testing::Values(
        OwnWordsCase{"stretched", change_of(stage_of(StageKind::stretched, {{"lw", 1.5}})),
                     {"stretched to L/W 1,500, L along the line through index 0 (indexes on the nearest notch)"},
                     {"stretched to L/W 1.500, L along the line through index 0 (indexes on the nearest notch)"},
                     {}},
        OwnWordsCase{"regeared", change_of(stage_of(StageKind::regeared, {{"gear", 80}, {"lw", 1.2}})),
                     {"moved to gear 80 (indexes on the nearest notch), reaching L/W 1,200"},
                     {"moved to gear 80 (indexes on the nearest notch), reaching L/W 1.200"},
                     {}},
        OwnWordsCase{"rotated",
                     change_of(stage_of(StageKind::rotated, {{"notches", 2.5}, {"line_gear", 96}})),
                     {"rotated 2,5 notches of 96 (each index +2,5)"},
                     {"rotated 2.5 notches of 96 (each index +2.5)"},
                     {}},
        OwnWordsCase{"centered", change_of(stage_of(StageKind::centered, {{"on", 1}, {"axes", 4}})),
                     {"centered on its volume on Z"}, {"centered on its volume on Z"}, {}},
        OwnWordsCase{"reflected", change_of(stage_of(StageKind::reflected, {{"point", 1}})),
                     {"reflected through the axis, keeping one half"},
                     {"reflected through the axis, keeping one half"},
                     {}},
        OwnWordsCase{"flipped", change_of(stage_of(StageKind::flipped, {{"back", 1}})),
                     {"crown and pavilion swapped back (the model, not a transfer)"},
                     {"crown and pavilion swapped back (the model, not a transfer)"},
                     {}},
        OwnWordsCase{"depth_kept",
                     change_of(stage_of(StageKind::depth_kept, {},
                                        {"Star facets", "Crown mains", "Upper halves"})),
                     {"Star facets moved past Crown mains",
                      "Upper halves keeps its depth and loses its locked points"},
                     {"Starfacets moved past Crownmains",
                      "Upperhalves keeps its depth and loses its locked points"},
                     {"Starfacets", "Crownmains", "Upperhalves"}},
        OwnWordsCase{"tangent_ratio",
                     change_of(stage_of(StageKind::tangent_ratio,
                                        {{"crown_k", 1.1},
                                         {"pavilion_k", 0.95},
                                         {"reason", 1},
                                         {"crown_ref_from", deg41},
                                         {"crown_ref_to", deg43},
                                         {"pav_ref_from", deg43},
                                         {"pav_ref_to", base::radians(41.5)}},
                                        {"Crown mains", "Pavilion mains"})),
                     {"tangent ratio for proportions: crown ratio 1,1, Crown mains 41,00\u00B0 \u2192 43,00\u00B0",
                      "pavilion ratio 0,95, Pavilion mains 43,00\u00B0 \u2192 41,50\u00B0"},
                     {"tangent ratio for proportions: crown ratio 1.1, Crownmains 41 degrees to 43 degrees",
                      "pavilion ratio 0.95, Pavilionmains 43 degrees to 41.5 degrees"},
                     {"Crownmains", "Pavilionmains"}},
        OwnWordsCase{"angles_rounded",
                     change_of(stage_of(StageKind::angles_rounded,
                                        {{"rounded", 2},
                                         {"step", base::radians(0.5)},
                                         {"worst", base::radians(0.25)}},
                                        {"Pav mains"})),
                     {"2 tiers rounded to 0,50\u00B0 steps, the largest change Pav mains (0,25\u00B0)"},
                     {"2 tiers rounded to 0.5 degrees steps, the largest change Pavmains (0.25 degrees)"},
                     {"Pavmains"}},
        OwnWordsCase{"forked", change_of(stage_of(StageKind::forked, {}, {"Copy", "Source cut"})),
                     {"copied from Source cut"}, {"copied"}, {}},
        OwnWordsCase{"ri_restated",
                     change_of(stage_of(StageKind::ri_restated, {{"designed", 1},
                                                                {"ri_from", 1.54},
                                                                {"ri_to", 1.76},
                                                                {"range", 1},
                                                                {"low_from", 1.5},
                                                                {"high_from", 1.6},
                                                                {"high_to", 1.7}})),
                     {"designed RI changed, 1,54 \u2192 1,76", "RI range changed, 1,50\u20131,60 \u2192 up to 1,70"},
                     {"designed RI changed, 1.54 to 1.76", "RI range changed, 1.50-1.60 to up to 1.70"},
                     {}},
        OwnWordsCase{"added", tier_change(LineageChange::Kind::added, "Star facets"), {"Star facets added"},
                     {"Starfacets added"}, {"Starfacets"}},
        OwnWordsCase{"removed", tier_change(LineageChange::Kind::removed, "Old"), {"Old removed"},
                     {"Old removed"}, {"Old"}},
        OwnWordsCase{"cut_away", tier_change(LineageChange::Kind::cut_away, "Lost tier"),
                     {"Lost tier cut away"}, {"Losttier cut away"}, {"Losttier"}},
        OwnWordsCase{"reangled",
                     at_index(tier_change(LineageChange::Kind::reangled, "Crown mains", deg41,
                                          base::radians(42.0)),
                              3),
                     {"Crown mains \u00B7 3 re-angled (41,00\u00B0 \u2192 42,00\u00B0)"},
                     {"Crownmains3 re-angled (41 degrees to 42 degrees)"},
                     {"Crownmains"}},
        // Without `ends` the record's own formatter decides the digits; on
        // screen its mark still tells a rounded end.
        OwnWordsCase{"reangled_by_a_hair",
                     tier_change(LineageChange::Kind::reangled, "Crown", deg41, base::radians(41.00001)),
                     {"Crown re-angled (41,00\u00B0 \u2192 \u2248 41,00\u00B0)"},
                     {"Crown re-angled (41 degrees to 41 degrees)"},
                     {"Crown"}},
        OwnWordsCase{"reindexed", at_index(tier_change(LineageChange::Kind::reindexed, "Mains"), 5),
                     {"Mains \u00B7 5 re-indexed"}, {"Mains5 re-indexed"}, {"Mains"}},
        OwnWordsCase{"recut_deeper",
                     at_index(tier_change(LineageChange::Kind::recut_deeper, "Pav mains", 0.8, 0.7), 12, "",
                              "New tier"),
                     {"Pav mains \u00B7 12 recut deeper as New tier (0,8000 \u2192 0,7000)"},
                     {"Pavmains index 12 recut deeper as Newtier (0.8 to 0.7)"},
                     {"Pavmains", "Newtier"}},
        OwnWordsCase{"cut_shallower", tier_change(LineageChange::Kind::cut_shallower, "Girdle", 1.0, 1.1),
                     {"Girdle cut shallower (1,0000 \u2192 1,1000)"}, {"Girdle cut shallower (1 to 1.1)"},
                     {"Girdle"}},
        OwnWordsCase{"stage_without_stage", tier_change(LineageChange::Kind::stage, "Whatever"),
                     {"Whatever"}, {"Whatever"}, {"Whatever"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets the two subjects side by side. `subject` goes by the label and index even when a file name
// is present, and takes the caller's separator. `written_subject` prefers the file name; failing
// that it joins the label without spaces to the index, using a decimal point.
TEST(LineageWords, SubjectsOfAChange) {
  const LineageChange named = at_index(tier_change(CK::added, "Crown mains"), 3, "CM3");
  EXPECT_EQ(named.subject(','), "Crown mains \u00B7 3");
  EXPECT_EQ(named.written_subject(), "CM3");
  LineageChange between = at_index(tier_change(CK::added, "Crown mains"), 3);
  // Moves the position a quarter of a notch past 3, so the index must print its fraction: "3,25"
  // on screen with the comma asked for, "3.25" in the written subject.
  between.index->fraction = 0.25;
  EXPECT_EQ(between.subject(','), "Crown mains \u00B7 3,25");
  EXPECT_EQ(between.written_subject(), "Crownmains3.25");
  // With no index set, the subject is the bare label, with its space removed and no number after
  // it.
  EXPECT_EQ(tier_change(CK::added, "Crown mains").written_subject(), "Crownmains");
}

// Compares the two ways of wording a list of changes. `shown_changes` returns one string in which
// changes, and the clauses within a change, are both joined by "; ". `changes_clauses` returns the
// clauses flat and takes a scale. An empty list gives an empty string in one and an empty list in
// the other.
TEST(LineageWords, ShownChangesJoinPhrasesAndScaleOnlyTheWrittenLengths) {
  const plan::CutPlan plan;
  EXPECT_EQ(shown_changes({}, '.', plan), "");
  const std::vector<LineageChange> changes{
      tier_change(CK::cut_shallower, "Girdle", 1.0, 1.1),
      change_of(stage_of(StageKind::rotated, {{"notches", 3}, {"meets_lost", 1}}))};
  EXPECT_EQ(shown_changes(changes, ',', plan),
            "Girdle cut shallower (1,0000 \u2192 1,1000 design units); rotated 3 notches; 1 meet lost");

  Strings names;
  // Starts at a number the call could not produce from these changes, so a count that was never
  // written cannot pass for a correct one.
  std::size_t count = 99;
  // The scale multiplies depths: 1.0 and 1.1 become 0.5 and 0.55 at a scale of 0.5. The turn of 3
  // notches and the lost meet are not lengths and stay as they were. Nor does the turn name a
  // tier, so "Girdle" is the one name collected.
  EXPECT_EQ(changes_clauses(changes, &names, &count, 0.5),
            (Strings{"Girdle cut shallower (0.5 to 0.55)", "rotated 3 notches", "1 meet lost"}));
  EXPECT_EQ(count, 2u);  // the clauses of the last change
  EXPECT_EQ(names, Strings{"Girdle"});

  count = 7;
  EXPECT_TRUE(changes_clauses({}, nullptr, &count, 1.0).empty());
  EXPECT_EQ(count, 7u);  // left as it was
  // Both output pointers may be null at once. The total of 3 is one clause for the girdle and two
  // for the turn, in contrast to the count of 2 above, which covers the last change alone.
  EXPECT_EQ(changes_clauses(changes, nullptr, nullptr, 1.0).size(), 3u);
}

TEST(LineageWords, ShownDepthAddsMillimetresAtThePlanningWidth) {
  plan::CutPlan plan;
  geometry::Dimensions dimensions;
  dimensions.outline = {2.0, 2.0};
  plan.header.dimensions = dimensions;
  plan.planned_size = plan::PlannedSize{};
  plan.planned_size->size.width_mm = 8.0;
  EXPECT_EQ(lineage_phrase(tier_change(CK::cut_shallower, "Girdle", 1.0, 1.1),
                           shown_lineage_words('.', plan)),
            "Girdle cut shallower (1.0000 \u2192 1.1000 design units; 0.40 mm at W 8.00 mm)");
}

}  // namespace
}  // namespace orvel::application
