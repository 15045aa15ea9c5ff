// The wording registry: its rows against the register of codes, the phrases
// easy to get wrong, the rules that read parameters, the review listing and
// the sentence helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/listed_codes.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::terms {
namespace {

// Looks up the wording for diagnostic codes and checks it against fixed phrases. This helper
// builds a diagnostic from a listed name, which must exist because the lookup is dereferenced
// unchecked, and `words_of` passes it to `text` together with the code's position. `refusal` and
// `note` word a diagnostic for the user and record codes without words in one list shared by the
// process. `take_unworded` empties that list, so a test that inspects it drains it first. The last
// tests cover the complete listing and damaged parameters.
base::Diagnostic diagnostic(std::string_view name, std::vector<base::DiagnosticParameter> parameters = {},
                            std::string subject = {}) {
  base::Diagnostic out{*base::Code::listed(name)};
  out.parameters = std::move(parameters);
  out.subject = std::move(subject);
  return out;
}

// An unknown name fails the expectation and yields an empty string, and the diagnostic is then
// never built, so its unchecked lookup is not reached. Some phrases are rightly empty, which is
// why the missing code has to be reported here and not left to the caller's comparison.
std::string words_of(std::string_view name, std::vector<base::DiagnosticParameter> parameters = {},
                     std::string subject = {}) {
  const std::optional<Code> code = code_of(name);
  EXPECT_TRUE(code.has_value()) << name;
  return code ? text(*code, diagnostic(name, std::move(parameters), std::move(subject))) : std::string();
}

// A `Code` is a position in the register, so the wording table must follow the same order row for
// row. A row inserted or moved on one side only would give codes their neighbours' words.
TEST(Terms, RowsNameTheWholeRegisterInItsOrder) {
  const auto& listed = base::detail::listed_codes;
  // Has to stop the test when the sizes differ, since the loop below uses one position for both
  // tables.
  ASSERT_EQ(table_size(), listed.size());
  for (std::size_t position = 0; position < listed.size(); ++position) {
    const auto code = static_cast<Code>(position);
    EXPECT_EQ(code_name(code), listed[position]) << position;
    EXPECT_EQ(code_of(listed[position]), code) << listed[position];
  }
  EXPECT_FALSE(code_of("no_such_code").has_value());
  // Names match exactly: a trailing blank is not trimmed away.
  EXPECT_FALSE(code_of("design_required ").has_value());
}

TEST(Terms, KindsLieInTheirRunsAndAppendedCodesFollowThem) {
  struct Run {
    // Both ends belong to the run. The runs join without gaps, from 0 to 227, so those 228
    // positions are all covered.
    std::size_t first, last;
    std::string_view kind;
  };
  // Since kinds are pinned to positions, a code inserted in the middle would push each later one
  // along and break these bounds. New codes go at the end of the register.
  for (const Run& run : {Run{0, 174, "refusal"}, Run{175, 184, "status"}, Run{185, 195, "warning"},
                         Run{196, 208, "notice"}, Run{209, 227, "note"}}) {
    for (std::size_t position = run.first; position <= run.last; ++position) {
      EXPECT_EQ(kind_of(static_cast<Code>(position)), run.kind) << position;
    }
  }
  // The last run is internal but for the refusals of reading and writing
  // files, which are worded.
  for (std::size_t position = 228; position <= 680; ++position) {
    const std::string_view kind = kind_of(static_cast<Code>(position));
    EXPECT_TRUE(kind == "internal" || kind == "refusal") << position;
    // Called without parameters or subject, so each of these refusals must have a phrase that
    // stands even when the details are absent.
    if (kind == "refusal") EXPECT_FALSE(words_of(code_name(static_cast<Code>(position))).empty()) << position;
  }
  for (std::string_view name : {"invalid_archive", "missing_or_incorrect_header", "empty_index_tier",
                                "temporary_file_open_failed", "gcs_invalid_xml", "missing_manifest"}) {
    EXPECT_EQ(kind_of(*code_of(name)), "refusal") << name;
    EXPECT_TRUE(worded(name)) << name;
  }
  for (std::string_view name : {"accessibility_backend", "window_creation_failed", "unknown_shell_command"}) {
    EXPECT_EQ(kind_of(*code_of(name)), "internal") << name;
  }
  // The codes raised beyond the first 681 of the register: the import warnings
  // reach the user as notes, the failures of reading and writing files as
  // refusals, the window's own finding stays internal.
  EXPECT_EQ(code_name(static_cast<Code>(681)), "report_date_invalid");
  EXPECT_EQ(kind_of(*code_of("report_date_invalid")), "refusal");
  EXPECT_EQ(kind_of(*code_of("asc_facet_count_limit_exceeded")), "refusal");
  EXPECT_EQ(kind_of(*code_of("window.bounds_not_finite")), "internal");
  for (std::string_view name : {"asc_text_read_as_windows_1252", "asc_repeated_index",
                                "gcs_index_angle_convention_assumed", "gcs_invalid_frosting", "design_text_not_utf8",
                                "asc_tier_split", "refractive_index_out_of_range"}) {
    EXPECT_EQ(kind_of(*code_of(name)), "note") << name;
    EXPECT_TRUE(worded(name)) << name;
    EXPECT_FALSE(words_of(name).empty()) << name;
  }
  EXPECT_FALSE(worded("accessibility_backend"));
  EXPECT_FALSE(worded("no_such_code"));
  // Being worded does not mean having a fixed phrase: this code's own row is empty in the listing
  // at the end, yet it counts as worded, unlike an internal code or an unknown name.
  EXPECT_TRUE(worded("status.touches"));
}

TEST(Terms, PhrasesEasyToGetWrong) {
  struct Case {
    std::string_view name;
    std::string_view words;
  };
  // An empty phrase is a real expectation here. Codes such as `status.cuts` say nothing by
  // themselves and speak only when the diagnostic brings finished words. An internal code does get
  // a sentence from `text`, the generic one.
  const Case cases[] = {
      {"construction_flat",
       "the points lie level, so the facet would lie flat; lock a point higher or lower, or set \"With two locked "
       "points, solve\" to index (angle kept)"},
      {"transform_open", "Apply or cancel the transform first."},
      {"live_facet_blocked", "Cut or cancel the tier on the mast first."},
      {"live_facet_between_notches",
       "The index falls between notches, as GemCad allows. Cut it with a cheater, or unlock a point and round the "
       "base index to a notch"},
      {"project_open_design_file",
       "the file a.asc is a design, not a Korvand project; File \u203a Import design... adds it to the Work"},
      {"no_live_facet", "no tier is on the mast; Ctrl+Shift+C or Ctrl+Shift+P starts one"},
      {"live_facet_cuts_away_tier", ""},
      {"live_facet_meets_lost", ""},
      {"status.cuts", ""},
      {"notice.ri_downward", ""},
      {"inspector.tier.held", ""},
      {"accessibility_backend", "Korvand could not do that (details in Diagnostics)"},
      {"point_not_on_surface", "a locked edge point lies inside the stone"},
      {"construction_facet_not_found", "a locked point names a facet its tier does not have"},
  };
  for (const Case& c : cases) {
    // Only the project case gets a subject, because its phrase names the file. The others must
    // read correctly without one.
    EXPECT_EQ(words_of(c.name, {}, c.name == "project_open_design_file" ? "a.asc" : ""), c.words) << c.name;
  }
  // Parameters are found by name, so their order here does not matter. The phrase adds the degree
  // sign itself: "0.5" becomes "0.5°".
  EXPECT_EQ(words_of("rounding_makes_flat", {{"step", "0.5"}, {"tier", "Crown mains"}, {"to", "0"}}),
            "rounded to 0.5\u00b0 steps, Crown mains would be at 0\u00b0, not between 0 and 90 degrees; choose "
            "another step, or list the other tiers in Tiers");
  // Shared phrases stay shared.
  const std::vector<std::vector<std::string_view>> shared = {
      {"design_required", "live_facet_needs_design"},
      {"command_disabled", "command_unavailable"},
      {"invalid_construction", "invalid_construction_branch"},
      {"invalid_gear_count", "invalid_machine_gear", "invalid_target_gear"},
      {"invalid_live_facet_angle", "invalid_tier_angle", "mast_angle_out_of_range", "numeric_value_out_of_range"},
      {"invalid_live_facet_depth", "invalid_tier_offset", "tier_offset_required"},
  };
  // Comparing with the group's first name alone would also pass if all phrases were empty, so each
  // one is checked for content too.
  for (const auto& group : shared) {
    for (std::string_view name : group) {
      EXPECT_EQ(words_of(name), words_of(group.front())) << name;
      EXPECT_FALSE(words_of(name).empty()) << name;
    }
  }
}

TEST(Terms, ParameterRules) {
  struct Case {
    std::string_view name;
    std::vector<base::DiagnosticParameter> parameters;
    // What the subject means depends on the code. It is a file path for read failures, while for
    // the hand-off codes "notice.openFolder" switches the sentence from the PDF to a folder.
    std::string subject;
    std::string_view words;
  };
  // A read failure names only what follows the last slash or backslash, while an unsupported type
  // keeps the whole path and judges the extension in either case, so "OLD.GEM" counts as .gem. A
  // count or repeat of 1 selects the singular. A missing separator falls back to semicolons, but
  // an unfamiliar one such as "blanks" is named without an example. Missing tier names become "the
  // tier" and "a tier's".
  const std::vector<Case> cases = {
      {"design_source_read_failed", {}, "/home/a/designs/oval.asc", "the file oval.asc could not be read"},
      {"design_source_unreadable", {}, "C:\\designs\\cut\\oval.gcs", "the file oval.gcs could not be read"},
      {"design_source_read_failed", {}, "", "the design file could not be read"},
      {"design_source_read_failed", {}, "plain.asc", "the file plain.asc could not be read"},
      {"unsupported_design_media_type", {}, "/x/OLD.GEM",
       "the file /x/OLD.GEM is in GemCad's own .gem format, which Korvand does not read; open it in GemCad and save "
       "it as GemCad ASC (.asc), or in Gem Cut Studio as .gcs, then import that file"},
      {"unsupported_design_media_type", {}, "rough.Stl",
       "the file rough.Stl is a mesh, not a faceting design; Import design reads GemCad ASC (.asc) and Gem Cut Studio "
       "(.gcs) designs"},
      {"unsupported_design_media_type", {}, "",
       "that file is not a design Korvand reads; Import design reads GemCad ASC (.asc) and Gem Cut Studio (.gcs) "
       "designs"},
      {"invalid_live_facet_point", {{"separator", "commas"}}, "",
       "type a point as three numbers separated by commas, such as 0.1, 0.2, 0.3"},
      {"invalid_live_facet_point", {{"separator", "semicolons"}}, "",
       "type a point as three numbers separated by semicolons, such as 0,1; 0,2; 0,3"},
      {"invalid_live_facet_point", {}, "", "type a point as three numbers separated by semicolons, such as 0,1; 0,2; 0,3"},
      {"invalid_live_facet_point", {{"separator", "blanks"}}, "", "type a point as three numbers separated by blanks"},
      {"rotation_breaks_outline", {{"repeats", "1"}}, "",
       "that turn changes the outline; turn by a step the outline repeats at, or choose Let it change (it repeats "
       "every 1 notch)"},
      {"rotation_breaks_outline", {{"repeats", "2"}}, "",
       "that turn changes the outline; turn by a step the outline repeats at, or choose Let it change (it repeats "
       "every 2 notches)"},
      {"rotation_breaks_outline", {}, "",
       "that turn changes the outline; turn by a step the outline repeats at, or choose Let it change"},
      {"tier_same_facet", {{"tier_name", "Crown"}, {"other_name", "Table"}, {"count", "1"}}, "",
       "Crown would lie on Table's facet, which is already cut; change the angle, index, or distance"},
      {"tier_same_facet", {{"count", "3"}}, "",
       "the tier would lie on a tier's 3 facets, which are already cut; change the angle, index, or distance"},
      {"os_handoff_failed", {{"why", "no viewer"}, {"path", "/tmp/p.pdf"}}, "report.print",
       "the system could not open the PDF (no viewer); it is written to /tmp/p.pdf: open it there to print"},
      {"os_handoff_failed", {{"folder", "/tmp/out"}, {"path", "/tmp/p.pdf"}}, "notice.openFolder",
       "the system could not open the folder /tmp/out"},
      {"os_handoff_unavailable", {}, "", "this Korvand has no way to hand a PDF to the system; export the PDF instead"},
      {"os_handoff_unavailable", {}, "notice.openFolder", "this Korvand has no way to hand a folder to the system"},
      {"os_handoff_unavailable", {{"path", "/tmp/p.pdf"}}, "",
       "no program to open a PDF was found; the PDF is written to /tmp/p.pdf: open it there to print"},
      {"os_handoff_unavailable", {{"tried", "open"}}, "notice.openFolder", "no program to open a folder was found (open)"},
      {"invalid_transform_value", {{"setting", "setPoint"}}, "",
       "that value cannot be read; type three numbers, one for each direction"},
      {"invalid_transform_value", {{"setting", "setPoint"}, {"example", "1, 2, 3"}}, "",
       "that value cannot be read; type three numbers, one for each direction, such as 1, 2, 3"},
      {"invalid_transform_value", {{"setting", "setGear"}}, "", "that value cannot be read; type a whole number, such as 120"},
      {"design_busy", {{"open", "tier"}}, "",
       "a change is open on this design: a tier is on the mast; cut or cancel it first"},
      {"design_busy", {{"open", "other"}}, "", "a change is open on this design"},
      {"asc_tiers_not_held", {{"tiers", "1d and 2d"}}, "",
       "the file would read back as another design: 1d and 2d would come back as more tiers, as facets of one tier "
       "lie too close together to take a notch each on the gear; change to a finer gear (Transform, Change the "
       "gear) and export again"},
      {"asc_tiers_not_held", {}, "",
       "the file would read back as another design: a tier would come back as more tiers, as facets of one tier "
       "lie too close together to take a notch each on the gear; change to a finer gear (Transform, Change the "
       "gear) and export again"},
      {"tier_facets_exceed_gear", {}, "",
       "on this gear, a tier would have three facets within one notch, more than it can list apart; choose another "
       "gear, or Nearest notch, which merges them"},
      {"invalid_live_facet_index", {{"gear", "96"}}, "",
       "type a whole index from 0 to 96 (0 and 96 are the same notch); an index between notches comes only from "
       "locked points"},
      {"tier_move_breaks_construction", {{"built", "Stars"}}, "", "a tier is cut after the tiers it is built through"},
      {"live_facet_angle_locked", {{"point", "2"}}, "", "Point 2 sets the angle; unlock Point 2 to type an angle"},
      {"mirror_field_not_gemcad", {{"field", "q"}}, "",
       "its y line's mirror mark \"q\" is read as no mirror, as GemCad reads it, so the design opens without its mirror"},
      {"adaptation_apply_no_key", {}, "",
       " does not apply an adaptation; choose Apply (Tab reaches it), or Apply to a copy ()"},
      // The first parameter of a name counts; an empty one reads as absent.
      {"rotation_breaks_outline", {{"repeats", ""}, {"repeats", "2"}}, "",
       "that turn changes the outline; turn by a step the outline repeats at, or choose Let it change"},
      // Finished words win over any kind, an internal code included.
      {"design_required", {{"words", "custom words"}}, "", "custom words"},
      {"status.cuts", {{"words", "cuts 8 facets"}}, "", "cuts 8 facets"},
      {"unexpected_exception", {{"words", "said anyway"}}, "", "said anyway"},
      {"design_required", {{"words", ""}}, "", "open or start a design first"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(words_of(c.name, c.parameters, c.subject), c.words) << c.name << " " << c.subject;
  }
  // Beyond the table the words are the generic ones.
  EXPECT_EQ(text(static_cast<Code>(60000), diagnostic("design_required")),
            "Korvand could not do that (details in Diagnostics)");
}

TEST(Terms, RefusalsAndNotesRecordWhatHasNoWords) {
  (void)take_unworded();
  // Finished words do not help an internal code here: `refusal` answers with the generic sentence
  // and records the code, whereas `text` in the parameter cases uses such words as they are.
  EXPECT_EQ(refusal(diagnostic("unexpected_exception", {{"words", "ignored"}})),
            "Korvand could not do that (details in Diagnostics)");
  EXPECT_EQ(refusal(diagnostic("unexpected_exception")), "Korvand could not do that (details in Diagnostics)");
  EXPECT_EQ(refusal(diagnostic("design_required")), "open or start a design first");
  // An empty phrase belonging to a note is intended silence and is not recorded. The internal code
  // on the next line also yields nothing, but its name is recorded.
  EXPECT_EQ(note(diagnostic("live_facet_cuts_nothing")), "");
  EXPECT_EQ(note(diagnostic("accessibility_backend")), "");
  EXPECT_EQ(note(diagnostic("flat_tier_tilted")), "a table or culet tier is no longer flat");
  // Names come back in the order of the calls with repeats kept, so the two refusals of the same
  // code give two entries. Taking them leaves the list empty, as the next check confirms.
  EXPECT_EQ(take_unworded(),
            (std::vector<std::string>{"unexpected_exception", "unexpected_exception", "accessibility_backend"}));
  EXPECT_TRUE(take_unworded().empty());
}

// Two threads add 500 names each, one directly and one through `refusal`, while the main thread
// keeps taking the list away. A name lost or copied twice between adding and taking would show in
// the counts.
TEST(Terms, UnwordedCodesFromTwoThreadsAreAllKept) {
  (void)take_unworded();
  constexpr int per_thread = 500;
  std::vector<std::string> taken;
  std::thread writer([] {
    for (int i = 0; i < per_thread; ++i) record_unworded("from_writer");
  });
  std::thread other([] {
    for (int i = 0; i < per_thread; ++i) (void)refusal(diagnostic("unexpected_exception"));
  });
  // How many names these 50 rounds catch depends on scheduling, so nothing is checked until the
  // threads have ended.
  for (int i = 0; i < 50; ++i) {
    for (std::string& name : take_unworded()) taken.push_back(std::move(name));
  }
  writer.join();
  other.join();
  // The last take must come after both joins. Before them, a thread could still add names that
  // nobody collects, and the counts would fall short.
  for (std::string& name : take_unworded()) taken.push_back(std::move(name));
  EXPECT_EQ(std::count(taken.begin(), taken.end(), "from_writer"), per_thread);
  EXPECT_EQ(std::count(taken.begin(), taken.end(), "unexpected_exception"), per_thread);
  // Both counts could be right with a stray entry beside them; the total of 1000 rules that out.
  EXPECT_EQ(taken.size(), 2u * per_thread);
}

// `refused` lowers the first letter of a reason but leaves names alone: "The stone" becomes "the
// stone", while "GemCad", "Ctrl+J" and "Point 2" stay. "Pointless" is lowered, so "Point" must be
// matched as a whole word. A full stop is added only where none stands. `with_reason` trims the
// blanks after the text before joining, but returns it untouched when the reason is empty. A title
// is the part before the first dot, with underscores as blanks, and "update" becomes "Updates".
TEST(Terms, SentenceHelpers) {
  struct Case {
    std::string got;
    std::string_view want;
  };
  const Case cases[] = {
      {refused("Cut tier", "the tier cuts nothing yet"), "Cut tier refused: the tier cuts nothing yet."},
      {refused("", ""), "That action refused: ."},
      {refused("Export", "GemCad cannot hold it"), "Export refused: GemCad cannot hold it."},
      {refused("Jump", "Ctrl+J is taken."), "Jump refused: Ctrl+J is taken."},
      {refused("Jump", "Point 2 sets it"), "Jump refused: Point 2 sets it."},
      {refused("Jump", "The stone is open"), "Jump refused: the stone is open."},
      {refused("Jump", "Pointless"), "Jump refused: pointless."},
      {with_reason("", "x"), "Unavailable: X."},
      {with_reason("Cuts the tier.  ", "open or start a design first"),
       "Cuts the tier. Unavailable: Open or start a design first."},
      {with_reason("Cuts the tier", "busy."), "Cuts the tier. Unavailable: Busy."},
      {with_reason("Cuts the tier  ", ""), "Cuts the tier  "},
      {diagnostic_title("update.service_unavailable"), "Updates"},
      {diagnostic_title("renderer.fallback_active"), "Renderer"},
      {diagnostic_title("live_facet.cancelled"), "Live facet"},
      {diagnostic_title("application"), "Application"},
      {diagnostic_title(".x"), ""},
      {diagnostic_title("updates.x"), "Updates"},
      {sentence("a b"), "A b"},
      {sentence(""), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(Terms, RegistryListsTheWordedRows) {
  const std::vector<RegisteredText> entries = registry();
  // The worded rows of the first 681, the appended notes and refusals (the
  // preview's two last), and the refusals of reading and writing files.
  ASSERT_EQ(entries.size(), 228u + 11u + 203u);
  EXPECT_EQ(entries.front(), (RegisteredText{"construction_facet_not_found", "refusal"}));
  // The first 228 entries line up with positions 0 to 227 of the register, so index 227 is the
  // last of the early notes.
  EXPECT_EQ(entries[227], (RegisteredText{"point_not_on_surface", "note"}));
  EXPECT_EQ(entries[entries.size() - 3], (RegisteredText{"asc_tiers_not_held", "refusal"}));
  EXPECT_EQ(entries.back(), (RegisteredText{"head_shadow_invalid", "refusal"}));
}

TEST(Terms, ListingMarksEveryVaryingPhrase) {
  const std::string listing = list_terms();
  // Opened as binary so that line ends are not translated and the comparison stays byte for byte.
  std::ifstream golden(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/list_terms.txt", std::ios::binary);
  // Stops here when the file cannot be opened; otherwise the comparison would run against an empty
  // text and print the whole listing as a difference.
  ASSERT_TRUE(golden) << "golden listing missing";
  std::stringstream want;
  want << golden.rdbuf();
  EXPECT_EQ(listing, want.str());
  // Each row is the name, a blank, the kind, a tab and the phrase. A phrase that varies with
  // parameters or subject is written as a star, and an empty one leaves nothing after the tab. The
  // line end is part of each search text, so a longer phrase does not pass.
  for (std::string_view line : {"design_required refusal\topen or start a design first\n",
                                "design_source_read_failed refusal\t*\n", "design_busy refusal\t*\n",
                                "mirror_field_not_gemcad note\t*\n", "invalid_transform_value refusal\t*\n",
                                "os_handoff_failed refusal\t*\n", "status.touches status\t\n",
                                "live_facet_meets_lost note\t\n",
                                "transform_open refusal\tApply or cancel the transform first.\n"}) {
    EXPECT_NE(listing.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace orvel::shell::terms

#include "support/mutation.hpp"

namespace orvel::shell::terms {
namespace {

// Paths, names and numbers in parameters come from files and the user:
// damaged ones still give a phrase with its fixed pieces in place.
TEST(Terms, DamagedParametersStillGiveWholePhrases) {
  // The fixed seed starts each execution from the same state, so a failing value can be met again.
  test_support::Mutator mutator(0x7e4d5);
  const std::vector<std::string> seeds{"/home/a/designs/oval.asc", "C:\\cut\\OLD.GEM", "3", "commas", "setPoint"};
  const std::size_t runs = test_support::mutation_runs(2000);
  for (std::size_t run = 0; run < runs; ++run) {
    // The seeds take turns by remainder: with five of them, run 7 starts from the third, "3".
    const std::string value = mutator.mutate(seeds[run % seeds.size()], seeds);
    const base::Diagnostic read_failed = diagnostic("design_source_read_failed", {}, value);
    const std::string words = text(*code_of("design_source_read_failed"), read_failed);
    ASSERT_TRUE(words.ends_with(" could not be read")) << words;
    // Repeats the rule for file names independently of the code under test: in
    // "/home/a/designs/oval.asc" the last slash is at 15, so the tail starts at 16 and is
    // "oval.asc". Without any slash the whole value is the name.
    const std::string tail = value.substr(value.find_last_of("/\\") == std::string::npos ? 0 : value.find_last_of("/\\") + 1);
    // An empty subject has a sentence of its own, "the design file could not be read", which the
    // check above already accepts by its ending.
    if (!value.empty()) {
      ASSERT_EQ(words, "the file " + tail + " could not be read");
    }
    for (std::string_view name : {"tier_same_facet", "invalid_live_facet_point", "rotation_breaks_outline",
                                  "unsupported_design_media_type", "invalid_transform_value", "os_handoff_failed"}) {
      // The same damaged value goes in under each name and as the subject, so one diagnostic
      // serves all six codes and each picks the parameters it reads.
      const base::Diagnostic damaged =
          diagnostic(name,
                     {{"count", value}, {"separator", value}, {"repeats", value}, {"setting", value},
                      {"example", value}, {"why", value}, {"path", value}},
                     value);
      // Only a non-empty phrase is asked for, because the value may select a different sentence,
      // such as the singular for "1" or the one without an example for an unfamiliar separator.
      ASSERT_FALSE(text(*code_of(name), damaged).empty()) << name;
    }
  }
}

}  // namespace
}  // namespace orvel::shell::terms
