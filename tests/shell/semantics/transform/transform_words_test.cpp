// The words of a staged transform, pinned as reviewed text: the shown
// changes, the status sentence of the two adaptations and every fact that
// explains why nothing moves.
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/design_builder.hpp"
#include "transform_fixture.hpp"

namespace orvel::shell {
namespace {

using test_support::degrees;
using Report = application::TransformReport;

// Reads the whole file in binary, so line endings are compared exactly as they are stored. A file
// that can't be opened yields an empty string instead of an error, and the caller then sees it as
// a mismatch with any non-empty text.
std::string words_data(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name),
                     std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Compares with the reviewed file; a differing text is left beside the
// build for review.
void expect_words_golden(const std::string& got, std::string_view name) {
  const std::string expected = words_data(name);
  // The non-fatal check lets the function go on and write the built text to disk. An ASSERT here
  // would return first and leave nothing to compare by hand.
  EXPECT_EQ(got, expected);
  if (got != expected) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // failure message names it. Binary mode keeps the bytes identical to the compared string, so
    // the file can replace the reviewed one without altering line endings.
    std::ofstream(::testing::TempDir() + std::string(name), std::ios::binary) << got;
    ADD_FAILURE() << "the words as built are in " << ::testing::TempDir() << name;
  }
}

// Angles are given in plain degrees and converted here; offsets are passed through as they are.
// The offset defaults are all 1.0, so a case that names angles alone describes parts whose
// distance stays put. The order is before, least after, greatest after, for the angle first and
// then for the offset.
Report::TierChange tier_change(std::string label, std::uint64_t count, double before, double least,
                               double greatest, double at = 1.0, double nearest = 1.0,
                               double farthest = 1.0, bool resolved = false) {
  Report::TierChange change;
  change.label = std::move(label);
  change.count = count;
  change.angle_before = degrees(before);
  change.angle_min = degrees(least);
  change.angle_max = degrees(greatest);
  change.offset_before = at;
  change.offset_min = nearest;
  change.offset_max = farthest;
  change.resolved = resolved;
  return change;
}

// Filled by position, so the locale stays last and a case in en-US can leave it out.
struct ChangeCase {
  const char* title;
  std::vector<Report::TierChange> changes;
  NumericLocale locale = NumericLocale::en_us;
};

// Joins all cases into one text in the order listed, which makes titles and order part of the
// pinned file: adding, renaming or moving a case changes the reviewed text too.
std::string shown_changes_text() {
  // The numbers sit around the display's rounding. In the case without rows, 0.001 becomes 0.002
  // to 0.004 and 0.50001 becomes 0.50002 to 0.50004: the values differ but their texts do not.
  // There the starting angle is already inexact, unlike the exact 0.0 of the case before it, so
  // the approximate mark does not change either. The Culet entry adds that a tier solved again
  // without moving gives no row.
  const std::vector<ChangeCase> cases{
      {"a range of two angles", {tier_change("Crown mains", 1, 41.0, 40.5, 41.2)}},
      {"three parts at their least and greatest",
       {tier_change("Crown mains", 3, 41.0, 40.0, 40.3)}},
      {"parts that share one angle", {tier_change("Stars", 2, 41.0, 40.5, 40.5)}},
      {"a rounded least end, solved again",
       {tier_change("Pavilion mains", 2, 40.8, 39.97123, 40.12, 1.0, 1.0, 1.0, true)}},
      {"both ends rounded", {tier_change("Breaks", 2, 40.8, 39.97123, 40.12345)}},
      {"a distance only", {tier_change("Girdle", 1, 90.0, 90.0, 90.0, 1.0, 1.04, 1.04)}},
      {"a distance range over parts",
       {tier_change("Girdle", 4, 90.0, 90.0, 90.0, 1.0, 0.98, 1.0212345)}},
      {"an angle and a distance: the angle alone",
       {tier_change("Bezels", 1, 35.0, 36.0, 36.0, 1.0, 1.2, 1.2)}},
      // The approximate mark is part of the text: an exact angle moved by
      // less than the display shows still reads as a change.
      {"an exact angle moved below the display", {tier_change("Table", 1, 0.0, 0.001, 0.004)}},
      {"texts that stay the same give no row",
       {tier_change("Table", 1, 0.001, 0.002, 0.004, 0.50001, 0.50002, 0.50004),
        tier_change("Culet", 3, 45.0, 45.0, 45.0, 1.0, 1.0, 1.0, true)}},
      {"in de-DE",
       {tier_change("Crown mains", 2, 41.0, 40.5, 41.25),
        tier_change("Girdle", 1, 90, 90, 90, 1, 1.5, 1.5)},
       NumericLocale::de_de},
  };
  std::string out;
  for (const ChangeCase& c : cases) {
    // A fresh report for each case keeps tier changes from leaking into the next one; all other
    // fields stay at their defaults.
    Report report;
    report.tier_changes = c.changes;
    out += "# " + std::string(c.title) + "\n";
    // A case without rows leaves just its title line, so an unexpected row would show up as a
    // difference in the file.
    for (const ShownChange& row : shown_changes(report, c.locale)) {
      out += std::string(row.label) + "\t" + row.text + "\n";
    }
  }
  return out;
}

TEST(TransformWords, ShownChangesAsReviewed) {
  expect_words_golden(shown_changes_text(), "transform_shown_changes.txt");
}

// The angle after rounding is stated by the caller, not computed from a step, so a case must pick
// values that agree with the step it gives to rounding_report.
Report::RoundingRow rounding_row(std::string label, double before, double after, bool keeps_meet) {
  Report::RoundingRow row;
  row.label = std::move(label);
  row.angle_before = degrees(before);
  row.angle_after = degrees(after);
  row.kept_meet = keeps_meet;
  return row;
}

// The ratio is taken as given and is not derived from the two angles. The cases can therefore
// choose a ratio for its number of decimals alone.
Report::HalfOutcome ratio_half(std::string reference, double from, double to, double ratio) {
  return Report::HalfOutcome{std::move(reference), degrees(from), degrees(to), ratio};
}

// An absent critical angle leaves the field unset, which is a different case from having no RI
// facts at all. The margins come in by value so that their names can be moved out in the loop. The
// middle value of each margin is 0.0 throughout, so these cases do not exercise it.
application::RiFacts margin_facts(std::optional<double> critical,
                                  std::vector<std::pair<std::string, double>> margins) {
  application::RiFacts facts;
  if (critical) facts.critical_angle = degrees(*critical);
  for (auto& [name, margin] : margins) {
    facts.margins.push_back({std::move(name), 0.0, degrees(margin)});
  }
  return facts;
}

// Takes a report by value and hands it back with one lost meet added, so it can wrap any of the
// report builders inside a return statement.
Report lost_a_meet(Report report) {
  report.meets.lost.push_back({7, {"a", "b", "c"}});
  return report;
}

// The report is a function, so each case can build its report in several steps, such as setting
// the girdle afterwards, and it runs when the loop reaches it. Fields are filled by position: a
// case that sets the locale must also spell out has_ri_range.
struct StatusCase {
  const char* title;
  std::function<Report()> report;
  bool has_ri_range = false;
  NumericLocale locale = NumericLocale::en_us;
};

// Sets the rounding fields and no others; an empty row list still carries the step, which is what
// the first status case relies on.
Report rounding_report(double step, std::vector<Report::RoundingRow> rows) {
  Report report;
  report.rounding_step = degrees(step);
  report.rounding_rows = std::move(rows);
  return report;
}

// Each argument may be absent on its own, so the cases can combine a missing half, a reason, a
// target RI and RI facts freely. Nothing here checks that the combination is consistent.
Report ratio_report(std::optional<Report::HalfOutcome> pavilion,
                    std::optional<Report::HalfOutcome> crown, std::optional<int> reason,
                    std::optional<double> target_ri, std::optional<application::RiFacts> facts) {
  Report report;
  report.pavilion_ratio = std::move(pavilion);
  report.crown_ratio = std::move(crown);
  report.ratio_reason = reason;
  report.target_ri = target_ri;
  report.ri_facts = std::move(facts);
  return report;
}

// Covers both adaptations in one text, rounding first and then the tangent ratio, with each branch
// of the sentence reached by leaving out or adding one fact.
std::string status_text() {
  const std::vector<StatusCase> cases{
      {"rounding, no rows", [] { return rounding_report(0.5, {}); }},
      {"rounding, one row keeping its meet",
       [] { return rounding_report(0.25, {rounding_row("Crown mains", 41.13, 41.25, true)}); }},
      {"rounding, rows of both kinds",
       [] {
         // Two rows keep their meet and two do not, in alternating order, so the sentence has to
         // sort them by the flag and not by position. All four follow the step of 0.1: 40.96 goes
         // up to 41.0 and 42.03 down to 42.0.
         return rounding_report(0.1, {rounding_row("Pavilion mains", 40.96, 41.0, true),
                                      rounding_row("Breaks", 42.03, 42.0, false),
                                      rounding_row("Stars", 20.01, 20.0, true),
                                      rounding_row("Halves", 41.99, 42.0, false)});
       }},
      {"rounding, depth only",
       [] { return rounding_report(0.05, {rounding_row("Girdle", 89.98, 90.0, false)}); }},
      {"the worked example",
       [] {
         // The margin of the reference is the new angle less the critical angle: 39.9 - 34.62 =
         // 5.28. Breaks comes first with a larger margin, so taking the first entry would give 8.0
         // instead.
         return ratio_report(ratio_half("Pavilion mains", 40.8, 39.9, 0.9712), std::nullopt, 0,
                             1.76,
                             margin_facts(34.62, {{"Breaks", 8.0}, {"Pavilion mains", 5.28}}));
       }},
      {"both halves absent, proportions with a target RI",
       [] {
         return lost_a_meet(ratio_report(std::nullopt, std::nullopt, 1, 1.76,
                                         margin_facts(34.62, {{"Pavilion mains", 5.28}})));
       }},
      {"both halves, another material, no margin named after the reference, a range",
       [] {
         // None of the margins carries the name of either reference tier, and the lowest value,
         // -0.75, is shared by Halves and Mains. This pins what is said when no margin matches by
         // name and two tie below zero.
         return ratio_report(
             ratio_half("Pavilion mains", 40.8, 41.5, 1.02345),
             ratio_half("Crown mains", 35.0, 33.0, 0.9273), 0, 2.417,
             margin_facts(24.44, {{"Breaks", 1.2}, {"Halves", -0.75}, {"Mains", -0.75}}));
       },
       true},
      {"another material, no critical angle",
       [] {
         // The RI facts are present but hold neither a critical angle nor margins; the last of the
         // material cases passes no facts at all.
         return ratio_report(std::nullopt, ratio_half("Crown mains", 35.0, 33.0, 0.9273), 0, 1.54,
                             margin_facts(std::nullopt, {}));
       }},
      {"another material, an empty margin list",
       [] {
         return ratio_report(ratio_half("Pavilion mains", 43.0, 42.0, 0.9712), std::nullopt, 0, 1.5,
                             margin_facts(41.81, {}));
       }},
      {"another material without RI facts",
       [] {
         return ratio_report(ratio_half("Pavilion mains", 43.0, 42.0, 0.9712), std::nullopt, 0, 1.5,
                             std::nullopt);
       }},
      {"the girdle keeps its thickness",
       [] {
         Report report = ratio_report(ratio_half("Pavilion mains", 43.0, 42.0, 0.9712),
                                      std::nullopt, 1, std::nullopt, std::nullopt);
         // The four values are the thinnest before and after, then the thickest before and after.
         // Here both pairs are equal, 0.03 and 0.05, so neither end moves.
         report.girdle = application::GirdleChange{0.03, 0.03, 0.05, 0.05};
         return report;
       }},
      {"the girdle's thinnest and thickest move",
       [] {
         Report report =
             lost_a_meet(ratio_report(std::nullopt, ratio_half("Crown mains", 35.0, 34.0, 0.9612),
                                      1, std::nullopt, std::nullopt));
         // Both ends move, 0.03 to 0.0275 and 0.05 to 0.0612345; the last value has more decimals
         // than the others, so its rounding is pinned as well.
         report.girdle = application::GirdleChange{0.03, 0.0275, 0.05, 0.0612345};
         return report;
       }},
      {"the girdle's thinnest moves, its thickest is unknown",
       [] {
         Report report = ratio_report(std::nullopt, ratio_half("Crown mains", 35.0, 34.0, 0.9612),
                                      1, std::nullopt, std::nullopt);
         // The thickest has a value after, 0.06, but none before, so there is no pair to compare
         // and just the thinnest, 0.03 to 0.02, can be told as a move.
         report.girdle = application::GirdleChange{0.03, 0.02, std::nullopt, 0.06};
         return report;
       }},
      {"in de-DE",
       [] {
         // Both halves, a target RI and a critical angle appear together, so the decimal comma is
         // pinned in each kind of number at once.
         return ratio_report(ratio_half("Pavilion mains", 40.8, 39.9, 0.9712),
                             ratio_half("Crown mains", 34.5, 33.25, 0.95), 0, 1.76,
                             margin_facts(34.62, {{"Pavilion mains", 5.28}}));
       },
       false, NumericLocale::de_de},
  };
  std::string out;
  for (const StatusCase& c : cases) {
    out += "# " + std::string(c.title) + "\n" +
           adaptation_status(c.report(), c.locale, c.has_ri_range) + "\n";
  }
  return out;
}

TEST(TransformWords, AdaptationStatusAsReviewed) {
  expect_words_golden(status_text(), "transform_status.txt");
}

// The tangent ratio is shown as a ratio (four decimals, zeros trimmed, never
// marked); the RI as the shell's refractive index (three decimals, zeros
// trimmed down to two, marked when rounded).
TEST(TransformWords, TheRatioAndTheRiAreShownEachByItsOwnRule) {
  struct Row {
    double k;
    double ri;
    NumericLocale locale;
    const char* ratio_text;
    const char* ri_text;
  };
  // The closing semicolon and space belong to the search text, since they stop a longer number
  // from matching: "ratio 0.95;" is not found in "ratio 0.9500;". The inputs show both rules:
  // 0.971234 is cut to 0.9712 without a mark, while 1.7654 becomes 1.765 with one, and 2.417 needs
  // no mark because three decimals hold it exactly.
  const Row rows[] = {
      {0.95, 1.5, NumericLocale::en_us, "ratio 0.95;", "For RI 1.50 "},
      {1.0, 2.417, NumericLocale::en_us, "ratio 1;", "For RI 2.417 "},
      {0.971234, 1.7654, NumericLocale::en_us, "ratio 0.9712;", "For RI \u2248 1.765 "},
      {0.95, 1.5, NumericLocale::de_de, "ratio 0,95;", "For RI 1,50 "},
      {1.23456, 1.76, NumericLocale::de_de, "ratio 1,2346;", "For RI 1,76 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ratio_text);
    const Report report = ratio_report(ratio_half("Pavilion mains", 41.0, 40.0, row.k),
                                       std::nullopt, 0, row.ri, margin_facts(34.0, {}));
    // The whole sentence is attached to both checks, so a failure shows what was written and not
    // merely that the part is missing.
    const std::string status = adaptation_status(report, row.locale, false);
    EXPECT_NE(status.find(row.ratio_text), std::string::npos) << status;
    EXPECT_NE(status.find(row.ri_text), std::string::npos) << status;
  }
}

// A session of the kind on the starter with the settings changed; nothing
// is previewed, the facts read the settings alone.
TransformSession fact_session(const application::Application& work, TransformKind kind,
                              const std::function<void(TransformSettings&)>& change) {
  TransformSession session = testing::begun(work, kind);
  // The settings are changed in a local copy and reach the session through stage, along with the
  // preview function.
  TransformSettings settings = session.settings();
  change(settings);
  // The preview function fails on every request, so no case can depend on a previewed design.
  session.stage(
      TransformPreview([](application::PreviewRequest) {
        return base::failure<application::AuthoringPreview>(transform_error("authoring_no_change"));
      }),
      settings, "test");
  return session;
}

// The change is applied to the settings the session starts with, so a case states just what
// differs from them.
struct FactCase {
  const char* title;
  TransformKind kind;
  std::function<void(TransformSettings&)> change;
  NumericLocale locale = NumericLocale::en_us;
};

std::string facts_text() {
  // For cases about the starting settings: the session is still staged, but with nothing altered.
  const auto same = [](TransformSettings&) {};
  const std::vector<FactCase> cases{
      {"stretch", TransformKind::stretch, same},
      {"stretch in de-DE", TransformKind::stretch, same, NumericLocale::de_de},
      {"gear", TransformKind::gear, same},
      {"rotate", TransformKind::rotate, same},
      {"center, nothing on", TransformKind::center, same},
      {"center, X and Z in the volume mode", TransformKind::center,
       [](TransformSettings& s) { s.center_x = s.center_z = true; }},
      {"center, all three on in the volume mode", TransformKind::center,
       [](TransformSettings& s) { s.center_x = s.center_y = s.center_z = true; }},
      {"center, Y on a typed point", TransformKind::center,
       [](TransformSettings& s) {
         s.center_y = true;
         s.center_on = authoring::CenterOn::point;
       }},
      {"center, Z on a meet", TransformKind::center,
       [](TransformSettings& s) {
         s.center_z = true;
         s.on_meet = true;
         s.center_on = authoring::CenterOn::point;
       }},
      {"center, X and Y in the middle mode", TransformKind::center,
       [](TransformSettings& s) {
         s.center_x = s.center_y = true;
         s.center_on = authoring::CenterOn::bounds;
       }},
      {"reflect, no mirror", TransformKind::reflect, same},
      {"reflect on the quarter line", TransformKind::reflect,
       [](TransformSettings& s) { s.mirror = IndexLine::quarter; }},
      {"tangent ratio, no angle", TransformKind::tangent_ratio, same},
      {"tangent ratio, an angle", TransformKind::tangent_ratio,
       [](TransformSettings& s) { s.pavilion.angle = degrees(43.0); }},
      {"round angles, no step", TransformKind::round_angles, same},
      {"round angles, a step", TransformKind::round_angles,
       [](TransformSettings& s) { s.step = degrees(0.25); }},
      {"round angles, a step in de-DE", TransformKind::round_angles,
       [](TransformSettings& s) { s.step = degrees(0.123); }, NumericLocale::de_de},
  };
  // One starter application serves every case. Each case begins its own session from it through a
  // const reference, so settings changed in one case do not carry over to the next.
  const application::Application work = testing::starter_work();
  std::string out;
  for (const FactCase& c : cases) {
    out += "# " + std::string(c.title) + "\n" +
           unchanged_fact(fact_session(work, c.kind, c.change), c.locale) + "\n";
  }
  return out;
}

TEST(TransformWords, UnchangedFactsAsReviewed) {
  expect_words_golden(facts_text(), "transform_unchanged_facts.txt");
}

TEST(TransformWords, AFacetIsNamedFromTheFirstDesignThatHasIt) {
  const domain::Design starter = test_support::starter_design();
  const domain::Expansion expansion = domain::expand_facets(starter);
  // Stops the test here, because taking the front of an empty list would be undefined.
  ASSERT_FALSE(expansion.facets.empty());
  const domain::FacetInstance& facet = expansion.facets.front();
  const std::string label = terms::facet_label(starter, facet);
  // Without this check an empty label would let the lookup below pass even if it found nothing.
  ASSERT_FALSE(label.empty());
  // The null entry comes first on purpose: it must be skipped and the search must go on to the
  // starter design.
  EXPECT_EQ(facet_named(facet.semantic_id, {nullptr, &starter}), label);
  EXPECT_EQ(facet_named(facet.semantic_id, {}), "");
  domain::FacetSemanticId stray = facet.semantic_id;
  // Changing the index key alone makes an id that the starter does not hold, which shows that the
  // key takes part in the match and that an unknown facet gives an empty name.
  stray.index_key = "index-999";
  EXPECT_EQ(facet_named(stray, {&starter}), "");
}

// Checks the fields that should stay empty as well as those that are set, so an action, child or
// description added to the status line fails here.
TEST(TransformWords, TheStatusLineIsAReadOnlyStatusNode) {
  const Node line = detail::status_line("transform.status", "Status", "Nothing moves.");
  EXPECT_EQ(line.id, "transform.status");
  EXPECT_EQ(line.role, Role::status);
  EXPECT_EQ(line.name, "Status");
  EXPECT_EQ(line.value, "Nothing moves.");
  // The type is taken from the member itself, so the check does not depend on which container
  // holds the states. The extra parentheses keep the braced value a single macro argument if more
  // states are listed.
  EXPECT_EQ(line.states, (decltype(line.states){State::read_only}));
  EXPECT_TRUE(line.children.empty());
  EXPECT_TRUE(line.actions.empty());
  EXPECT_TRUE(line.description.empty());
}

}  // namespace
}  // namespace orvel::shell
