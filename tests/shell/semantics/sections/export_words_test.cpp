// The notice after an export or a print, as reviewed sentences: the report
// formats name their files and pages; a GemCad file says what it leaves out
// and what GemCad shows differently.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plan/plan.hpp"
#include "shell/semantics/sections/export_words.hpp"
#include "support/temporary_folder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using application::ExportOutcome;

// Builds the outcome of a report export for a design titled "Star". With no files given the path
// falls back to star.svg, which a case can then replace.
ExportOutcome words_report(std::string format, std::vector<std::filesystem::path> written, std::uint64_t pages) {
  ExportOutcome outcome;
  outcome.format = std::move(format);
  // The path is read from the list before the next line moves the list away; the other way round,
  // the first file would be lost.
  outcome.path = written.empty() ? std::filesystem::path("/w/star.svg") : written.front();
  outcome.written = std::move(written);
  outcome.page_count = pages;
  outcome.design_title = "Star";
  return outcome;
}

// Sets no list of files and no page count: the sentence for an ASC file is built from the path,
// the title and the facts a case adds.
ExportOutcome words_gemcad() {
  ExportOutcome outcome;
  outcome.format = "ASC";
  outcome.path = "/w/star.asc";
  outcome.design_title = "Star";
  return outcome;
}

// The sentence that closes each ASC notice, taken from the plan library so that a change of its
// wording there does not break these cases. Held as a string so that literals can be joined to it.
const std::string words_header(plan::header_not_in_file());

// Covers one file against several, one removed page against two, and a missing title or list of
// files, each as a whole sentence.
TEST(ExportWords, ReportFormatsNameTheirFilesAndPages) {
  struct Case {
    const char* name;
    ExportOutcome outcome;
    // False when the Work has changed since the export: the sentence then opens with "before the
    // latest change:" and goes on in lower case.
    bool current;
    std::string words;
  };
  // Two files for two pages read as "a file each", whereas three pages in a single file give just
  // the number of pages.
  ExportOutcome removed_one = words_report("svg", {"/w/s-1.svg", "/w/s-2.svg"}, 2);
  removed_one.removed = {"/w/s-3.svg"};
  // The same export with a second removed page, to show the wording turn from "a page ... was
  // removed" to "pages ... were removed".
  ExportOutcome removed_two = removed_one;
  removed_two.removed = {"/w/s-3.svg", "/w/s-4.svg"};
  ExportOutcome untitled = words_report("pdf", {"/w/x.pdf"}, 1);
  // Without a title the words "for" and the quoted name both go, leaving no empty quotation marks.
  untitled.design_title.clear();
  ExportOutcome no_list = words_report("pdf", {}, 2);
  // The list of files is empty, so the notice has to name the destination path instead.
  no_list.path = "/w/plain.pdf";
  // A saved report is named by its file name alone, as /w/star.svg becomes star.svg. A print keeps
  // its whole path.
  const std::vector<Case> cases{
      {"three pages in one file", words_report("svg", {"/w/star.svg"}, 3), true,
       "Cutting instructions for \u201cStar\u201d written to star.svg (3 pages)."},
      {"stale revision", words_report("svg", {"/w/star.svg"}, 3), false,
       "before the latest change: cutting instructions for \u201cStar\u201d written to star.svg (3 pages)."},
      {"print with its whole path", words_report("print", {"/prints/star-7-1.pdf"}, 1), true,
       "Cutting instructions for \u201cStar\u201d written to /prints/star-7-1.pdf (1 page) and handed to the system "
       "to open for printing."},
      {"two files, one earlier page removed", removed_one, true,
       "Cutting instructions for \u201cStar\u201d written to s-1.svg and s-2.svg (2 pages, a file each). s-3.svg, a "
       "page an earlier export of this name wrote, was removed."},
      {"two earlier pages removed", removed_two, true,
       "Cutting instructions for \u201cStar\u201d written to s-1.svg and s-2.svg (2 pages, a file each). s-3.svg and "
       "s-4.svg, pages an earlier export of this name wrote, were removed."},
      {"three files", words_report("svg", {"/w/a-1.svg", "/w/a-2.svg", "/w/a-3.svg"}, 3), true,
       "Cutting instructions for \u201cStar\u201d written to a-1.svg, a-2.svg and a-3.svg (3 pages, a file each)."},
      {"no design name", untitled, true, "Cutting instructions written to x.pdf (1 page)."},
      {"no list of files: the destination", no_list, true,
       "Cutting instructions for \u201cStar\u201d written to plain.pdf (2 pages)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::export_notice(c.outcome, c.current, NumericLocale::en_us), c.words) << c.name;
    // The same words are expected for both locales, since these sentences hold whole numbers and
    // no decimals.
    EXPECT_EQ(detail::export_notice(c.outcome, c.current, NumericLocale::de_de), c.words) << c.name;
  }
}

TEST(ExportWords, AGemCadFileSaysWhatItCannotHold) {
  struct Case {
    const char* name;
    ExportOutcome outcome;
    NumericLocale locale;
    std::string words;
  };
  // Built in a lambda that is called at once, so the list can be const although its cases are put
  // together step by step and in a loop.
  const std::vector<Case> cases = [] {
    std::vector<Case> out;
    out.push_back({"minimal", words_gemcad(), NumericLocale::en_us,
                   "ASC of \u201cStar\u201d written to star.asc; nothing left out. " + words_header});

    ExportOutcome long_name = words_gemcad();
    // The first name is 45 bytes long and is cut to 40 with an ellipsis. The second has 17 bytes
    // and is kept whole, accents included. A semicolon separates the two.
    long_name.unshown_texts = {std::string(45, 'n'), "Pavillon \u00e9toil\u00e9"};
    out.push_back({"a 45-letter name cut to 40", long_name, NumericLocale::en_us,
                   "ASC of \u201cStar\u201d written to star.asc; nothing left out; kept as written, with letters "
                   "GemCad may not show: \u201c" +
                       std::string(40, 'n') + "\u2026\u201d; \u201cPavillon \u00e9toil\u00e9\u201d. " + words_header});

    // Byte 40 is inside "é": the name is cut before the character.
    ExportOutcome inside = words_gemcad();
    // In UTF-8 the 39 letters fill bytes 1 to 39 and the accented letter takes bytes 40 and 41. A
    // cut at 40 bytes would keep half of it, so 39 letters remain.
    inside.unshown_texts = {std::string(39, 'e') + "\u00e9" + "tail"};
    out.push_back({"never inside a character", inside, NumericLocale::en_us,
                   "ASC of \u201cStar\u201d written to star.asc; nothing left out; kept as written, with letters "
                   "GemCad may not show: \u201c" +
                       std::string(39, 'e') + "\u2026\u201d. " + words_header});

    ExportOutcome rounding = words_gemcad();
    rounding.fractional_indexes = true;
    rounding.gemcad.index_places_exceeded = true;
    // Two decimal places move an index by at most half of 0.01, which is the 0.005 of a notch in
    // the sentence.
    rounding.gemcad.index_places = 2;
    // Written with scale_places digits: 0.8123 at 2 places reads 0.81.
    rounding.gemcad.scale = 0.8123;
    rounding.gemcad.scale_places = 2;
    rounding.working_ri = 1.54;
    // Both locales share one outcome. The three decimals change their separator, and the English
    // words around them stay as they are.
    for (const NumericLocale locale : {NumericLocale::en_us, NumericLocale::de_de}) {
      const bool de = locale == NumericLocale::de_de;
      out.push_back({de ? "de-DE rounding" : "en-US rounding", rounding, locale,
                     std::string("ASC of \u201cStar\u201d written to star.asc; indexes between notches are written as "
                                 "decimals, which GemCad reads, and a GemCad save rounds them to 2 decimal places (up "
                                 "to ") +
                         (de ? "0,005" : "0.005") + " of a notch); nothing left out; the working RI " +
                         (de ? "1,54" : "1.54") + " is Korvand's, not written. Scaled by " + (de ? "0,81" : "0.81") +
                         " to fit GemCad's starting block: angles, indexes and proportions are unchanged. " +
                         words_header});
    }

    ExportOutcome lines = words_gemcad();
    lines.gemcad.long_line_numbers = {4, 9, 12};
    // Runs in parallel with long_line_numbers, one entry for each line. An empty entry has no tier
    // name, so the words fall back to the line's number in the file.
    lines.gemcad.long_lines = {{}, {}, {}};
    out.push_back({"three long lines without tier names", lines, NumericLocale::en_us,
                   "ASC of \u201cStar\u201d written to star.asc; nothing left out; line 4 of the file, line 9 of the "
                   "file and line 12 of the file are longer than the 511 characters GemCad 1.09 reads at once; a "
                   "name across character 511 is cut. " +
                       words_header});

    // Sets many facts at once to pin the order of the clauses and the punctuation between them:
    // semicolons inside the first sentence, then separate sentences for the starting block, the
    // different stone and the symmetry.
    ExportOutcome full = words_gemcad();
    full.design_title.clear();
    full.left_out = {"the girdle's note", "the name Upper halves (a GemCad name is one word)"};
    full.ri_range = domain::RiRange{1.54, 1.55};
    full.ri_set_here = true;
    full.ri_by_tangent_ratio = true;
    // The value written differs from the designer's, so the notice gives both: 1.76 as set here
    // and 1.54 as the designer's.
    full.written_ri = 1.76;
    full.designer_ri = 1.54;
    // The notice counts the names of these three kinds, here 2, 1 and 2, and does not spell them
    // out. export_renamed lists them.
    full.one_word_names = {"UpperHalves", "LowerHalves"};
    full.gemcad.long_names = {"Extraordinarily"};
    full.gemcad.long_label_names = {"Breaks1", "Stars1"};
    full.gemcad.joined = {"Mains and Breaks"};
    full.gemcad.long_line_numbers = {7};
    // This line has a tier name, so the words say "Girdle's line (64 facets)" and leave out line
    // number 7.
    full.gemcad.long_lines = {{"Girdle", 64}};
    full.block_check = application::BlockCheck::blank_faces_remain;
    // In each pair the design's value comes first and GemCad's second. The facet counts are added
    // up: 16 + 48 gives 64 and 16 + 40 gives 56, hence "56 facets instead of 64". The ratios 1.0
    // and 1.25 are written with three decimals, and the last list names the tiers that are not
    // cut.
    full.gemcad.differs = plan::GemcadView::Differs{{16, 48}, {16, 40}, 1.0, 1.25, {"Girdle", "Breaks"}};
    // Taken over as it stands, as a sentence of its own before the closing one.
    full.symmetry_note = "GemCad shows 8-fold symmetry.";
    out.push_back({"every fact", full, NumericLocale::en_us,
                   "ASC written to star.asc; left out of the file and the cutting steps: the girdle's note; the name "
                   "Upper halves (a GemCad name is one word); the RI range 1.54\u20131.55 is not in the file (an ASC "
                   "has no place for it); I 1.76 was set in Korvand by the tangent ratio (the designer's was 1.54); "
                   "2 names written as one word, as GemCad's are; 1 name over 10 characters: GemCad shows these; "
                   "its Edit Tier asks for 10 characters or fewer before it changes such a tier; 2 names are over "
                   "10 characters only with the index written after a one-facet tier's name: GemCad shows them; its "
                   "Edit Tier asks for 10 characters or fewer before it changes such a tier; GemCad opens Mains and "
                   "Breaks as one tier: their angle and distance are the same to GemCad's decimal places; Girdle's "
                   "line (64 facets) is longer than the 511 characters GemCad 1.09 reads at once; a name across "
                   "character 511 is cut. GemCad's starting block is not checked, and the file is not scaled to it, "
                   "until the stone is finished: faces of the virtual blank are still on it. GemCad will show "
                   "another stone: its starting block, 1.1300 design units from the center, does not hold this "
                   "design, so it never cuts Girdle and Breaks; GemCad shows L/W 1.250 instead of 1.000, and 56 facets "
                   "instead of 64; a GemCad save drops those facets and moves the names after them onto other "
                   "facets. GemCad shows 8-fold symmetry. " +
                       words_header});

    ExportOutcome cleared = words_gemcad();
    cleared.ri_set_here = true;
    out.push_back({"designed RI cleared, none given", cleared, NumericLocale::en_us,
                   "ASC of \u201cStar\u201d written to star.asc; nothing left out; the designed RI was cleared in "
                   "Korvand, so the file has no I line (the designer gave none). " +
                       words_header});

    ExportOutcome open = words_gemcad();
    // An open stone has its own reason for the missing check, "it does not close", where the case
    // above speaks of faces of the virtual blank.
    open.block_check = application::BlockCheck::stone_open;
    // A scale is given on purpose. It must not appear in the words, because the unfinished check
    // takes precedence over it.
    open.gemcad.scale = 2.0;
    open.gemcad.scale_places = 1;
    out.push_back({"an open stone is not scaled", open, NumericLocale::en_us,
                   "ASC of \u201cStar\u201d written to star.asc; nothing left out. GemCad's starting block is not "
                   "checked, and the file is not scaled to it, until the stone is finished: it does not close. " +
                       words_header});
    return out;
  }();
  for (const Case& c : cases) {
    // No case sets a revision, and the expected words have no "before the latest change", so the
    // notice is asked for here as the current one.
    EXPECT_EQ(detail::export_notice(c.outcome, c.outcome.revision == 0, c.locale), c.words) << c.name;
  }
  ExportOutcome stale = words_gemcad();
  // Only the opening is compared: being out of date changes the start of the sentence, and the
  // cases above cover the rest.
  EXPECT_TRUE(detail::export_notice(stale, false, NumericLocale::en_us)
                  .starts_with("before the latest change: ASC of \u201cStar\u201d written to star.asc;"));
}

// Where the notice gives counts, this text gives the names themselves. It is empty when there are
// none, and a kind without names leaves no heading behind.
TEST(ExportWords, TheRenamesListEachKindOfName) {
  ExportOutcome outcome = words_gemcad();
  EXPECT_EQ(detail::export_renamed(outcome), "");
  outcome.gemcad.long_label_names = {"Breaks1"};
  EXPECT_EQ(detail::export_renamed(outcome), "Over 10 characters only with the index: Breaks1.");
  outcome.one_word_names = {"UpperHalves", "LowerHalves", "Stars"};
  outcome.gemcad.long_names = {"Extraordinarily"};
  // The order is fixed by the function and not by when the lists were filled: the names that are
  // too long only with the index were set first and still come last.
  EXPECT_EQ(detail::export_renamed(outcome),
            "Names written as one word: UpperHalves, LowerHalves, Stars. Names over 10 characters: "
            "Extraordinarily. Over 10 characters only with the index: Breaks1.");
}

// Runs a real export through the model, where the cases above hand finished outcomes to the
// wording functions.
TEST(ExportWords, TheModelWordsItsLastExport) {
  // Declared before the Work so that it is destroyed after it: the folder still exists while the
  // Work shuts down.
  const test_support::TemporaryFolder folder("korvand-words");
  testing::Workstation work;
  // Before the first export both texts are empty, not a notice about nothing.
  EXPECT_EQ(work.model.export_words(), "");
  EXPECT_EQ(work.model.export_renames(), "");
  // The command takes the whole destination path as its argument, while the notice shows just the
  // file name.
  ASSERT_TRUE(work.model.dispatch("report.exportAsc", (folder.path() / "starter.asc").string()));
  const std::string words = work.model.export_words();
  EXPECT_TRUE(words.starts_with("ASC of \u201cReference Cut\u201d written to starter.asc;")) << words;
  EXPECT_TRUE(words.ends_with(". " + words_header) || words.ends_with(" " + words_header)) << words;
  // A later change makes the notice say it is about the Work before it.
  const domain::Tier& tier = work.application.current_design()->tiers.front();
  // No second export runs. The same export is worded again, now as one made before this change.
  ASSERT_TRUE(work.application.set_tier_angle(tier.id, 0.7, std::nullopt, true));
  EXPECT_TRUE(work.model.export_words().starts_with("before the latest change: ASC of")) << work.model.export_words();
}

}  // namespace
}  // namespace orvel::shell
