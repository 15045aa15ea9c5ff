// Every refusal of a file command is said in words, and its details (the
// file, the line, the reason) stay in the Diagnostics pane: opening,
// importing, saving, exporting and printing are driven with damaged files of
// every reader and with targets that cannot be written.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "archive/archive.hpp"
#include "compatibility/asc/asc_fixtures.hpp"
#include "compatibility/gcs/gcs_fixtures.hpp"
#include "file_bytes.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;
using testing::Workstation;

// Drives the file commands of a workstation model into refusals and checks what the user is told.
// A test writes a damaged file or picks a target that cannot be written; refuse then dispatches
// the command and collects the journal entries and Diagnostics rows it added, and expect_worded
// holds them against the returned errors. Cases within one test mostly share a model, so what a
// command added is measured from marks taken just before it. The phrase below marks a refusal
// without words of its own and must not turn up in any refusal checked here.
constexpr std::string_view unworded_words = "Korvand could not do that";

// Collects the rows parent first, in tree order, handing the list down and back by move. The
// pointers lead into the given tree, so they are valid only as long as that tree lives and is not
// changed.
std::vector<const Node*> diagnostic_rows(const Node& node, std::vector<const Node*> out = {}) {
  if (node.role == Role::diagnostic) out.push_back(&node);
  for (const Node& child : node.children) out = diagnostic_rows(child, std::move(out));
  return out;
}

// What one refused command left for the user: its refusal sentence, the
// codes that went without words, and the new Diagnostics rows.
struct Seen {
  std::string refusal;
  std::vector<std::string> unworded;
  std::vector<std::string> rows;  // each row's description
};

// Runs a command that is meant to fail. If it succeeds, a test failure is recorded and returned
// stays untouched, which is how the caller can tell.
Seen refuse(WorkstationModel& model, std::string_view command, const std::string& argument,
            base::Diagnostics* returned = nullptr) {
  // Both marks must be taken before the dispatch: the model may already hold entries and rows from
  // earlier cases.
  const std::uint64_t mark = model.journal_sequence();
  // The tree here is a temporary that lasts until the end of this statement, so only the count may
  // be kept, not the pointers.
  const std::size_t rows_before = diagnostic_rows(model.build_tree()).size();
  const base::Expected<void> result = model.dispatch(command, argument);
  EXPECT_FALSE(result) << command << " " << argument << " was not refused";
  if (!result && returned != nullptr) *returned = result.error();
  Seen seen;
  for (const JournalEntry& entry : model.journal_since(mark)) {
    // If a command wrote several refusals, the last one is kept.
    if (entry.kind == JournalEntry::Kind::refusal) seen.refusal = entry.words;
    if (entry.kind == JournalEntry::Kind::unworded) seen.unworded.push_back(entry.subject);
  }
  // Held in a variable because the rows point into it; their descriptions are copied out before it
  // goes.
  const Node tree = model.build_tree();
  const std::vector<const Node*> rows = diagnostic_rows(tree);
  // Relies on new rows standing behind the old ones. With 3 rows before and 5 now, rows 3 and 4
  // are the new ones.
  for (std::size_t i = rows_before; i < rows.size(); ++i) seen.rows.push_back(rows[i]->description);
  return seen;
}

// The refusal is worded, no code went without words, and the first row
// names the file and, when the reader gave one, the line.
void expect_worded(const Seen& seen, const base::Diagnostics& returned, const fs::path& file,
                   std::string_view label) {
  EXPECT_EQ(seen.refusal.find(unworded_words), std::string::npos) << label << ": " << seen.refusal;
  EXPECT_TRUE(seen.unworded.empty()) << label << ": " << ::testing::PrintToString(seen.unworded);
  // The lines below read the first row. An assertion leaves only this helper, so the caller goes
  // on with its next case.
  ASSERT_FALSE(seen.rows.empty()) << label << ": no Diagnostics row";
  EXPECT_NE(seen.rows.front().find(file.filename().string()), std::string::npos) << label << ": " << seen.rows.front();
  const base::Diagnostic* first = terms::first_error(returned);
  ASSERT_NE(first, nullptr);
  if (first->source_line > 0) {
    EXPECT_NE(seen.rows.front().find(", line " + base::decimal(first->source_line)), std::string::npos)
        << label << ": " << seen.rows.front();
  }
  EXPECT_NE(seen.rows.front().find(terms::refusal(*first)), std::string::npos) << label << ": " << seen.rows.front();
}

// One damaged design. The label, name and code are views and need text that outlives the table, as
// literals do; the bytes are owned because many are put together at run time.
struct BadFile {
  std::string_view label;
  std::string_view name;
  std::string bytes;
  std::string_view code;  // the first error the reader gives; empty: any
};

// Cuts at the middle byte, wherever that falls, even within a word or a number.
std::string half(std::string_view text) { return std::string(text.substr(0, text.size() / 2)); }

std::vector<BadFile> bad_designs() {
  using compatibility::gcs::fixture::document;
  using compatibility::gcs::fixture::table_tier;
  const std::string asc_head = "GemCad 5.0\ng 96 0.0\ny 1 n\n";
  // The length of 16 is spelled out because the text holds zero bytes, at which a plain literal
  // would end.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\x07');
  // Where the code is left empty, the reader may give whichever error it likes, but the refusal
  // still has to be in words.
  return {
      {"a picture renamed .asc", "photo.asc", png, ""},
      {"text that is no design", "notes.asc", "not a design\n", "missing_or_incorrect_header"},
      {"half a GemCad file", "half.asc", half(compatibility::asc::fixture::round_preform), ""},
      {"a gear line of the wrong form", "gear.asc", "GemCad 5.0\ng many\ny 1 n\n", "invalid_gear_record"},
      {"two gear lines", "gears.asc", asc_head + "g 96 0.0\n", "duplicate_gear_record"},
      {"a symmetry line of the wrong form", "sym.asc", "GemCad 5.0\ng 96 0.0\ny\n", "invalid_symmetry_record"},
      {"two symmetry lines", "syms.asc", asc_head + "y 1 n\n", "duplicate_symmetry_record"},
      {"an index of refraction of the wrong form", "ri.asc", asc_head + "I glass\n", "invalid_refractive_index"},
      {"two refraction lines", "ris.asc", asc_head + "I 1.5\nI 1.6\n", "duplicate_refractive_index_record"},
      {"a tier before the gear", "early.asc", "GemCad 5.0\na 41 1 96\ng 96 0\ny 1 n\n", "tier_before_gear"},
      {"a tier line without a distance", "short.asc", asc_head + "a 41\n", "invalid_tier_record"},
      {"a decimal comma", "comma.asc", asc_head + "a 41,5 1 96\n", "locale_comma_numeric_token"},
      {"an angle that is no number", "angle.asc", asc_head + "a steep 1 96\n", "invalid_tier_numeric_token"},
      {"a name without its index", "name.asc", asc_head + "a 41 1 n P1\n", "invalid_index_name"},
      {"a stray item in a tier", "item.asc", asc_head + "a 41 1 96 x\n", "invalid_tier_token"},
      {"a tier listing no index", "empty.asc", asc_head + "a 41 1\n", "empty_index_tier"},
      {"an unknown line", "line.asc", asc_head + "Z what\n", "unknown_record_prefix"},
      {"no gear", "nogear.asc", "GemCad 5.0\ny 1 n\n", "missing_gear_record"},
      {"no symmetry", "nosym.asc", "GemCad 5.0\ng 96 0.0\n", "missing_symmetry_record"},
      {"XML cut short", "half.gcs", half(document(table_tier)), ""},
      {"a document type", "dtd.gcs", "<?xml version=\"1.0\"?><!DOCTYPE x><GemCutStudio/>", "xml_dtd_disabled"},
      {"an entity", "entity.gcs", "<?xml version=\"1.0\"?><!ENTITY x \"y\"><GemCutStudio/>", ""},
      {"a stylesheet", "style.gcs", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"a\"?><GemCutStudio/>",
       "xml_stylesheet_disabled"},
      {"another root", "root.gcs", "<?xml version=\"1.0\"?><Design/>", ""},
      {"a tier without angle", "angle.gcs", document("<tier depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>"),
       "gcs_missing_tier_angle"},
      {"an angle past 180", "steep.gcs",
       document("<tier angle=\"200\" depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>"), ""},
      {"a tier without facets", "bare.gcs", document("<tier angle=\"40\" depth=\"1\" name=\"P\"/>"), "gcs_empty_tier"},
      {"no gear", "nogear.gcs", document(table_tier, ""), "gcs_missing_gear"},
      {"no tiers", "none.gcs", document(""), "gcs_empty_design"},
      {"a number that is none", "nan.gcs",
       document("<tier angle=\"forty\" depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>"), ""},
  };
}

// Each test gets a new folder and a new model, but the cases inside one test share them. The
// folder is declared first and so is removed last, after the model is gone.
class FileRefusals : public ::testing::Test {
 protected:
  test_support::TemporaryFolder folder{"korvand-file-refusals"};
  Workstation work;

  fs::path write(std::string_view name, std::string_view bytes) {
    const fs::path path = folder.path() / name;
    testing::write_bytes(path, bytes);
    return path;
  }

  // A project file of the starter Work, as Save writes it.
  std::string saved_project() {
    const fs::path path = folder.path() / "good.korvand";
    // Going through the command itself means the damage below starts from what Save really writes.
    // A failed save is only recorded here, so callers have to cope with bytes that are no project.
    EXPECT_TRUE(work.model.dispatch("project.save", path.string()));
    return testing::file_bytes(path);
  }

  // Checks one refusal from end to end. The code is compared with the first real error, not with
  // the first finding, and is skipped when empty.
  void expect_refused_in_words(std::string_view command, const fs::path& file, std::string_view label,
                               std::string_view code = {}) {
    base::Diagnostics returned;
    const Seen seen = refuse(work.model, command, file.string(), &returned);
    // Empty means that the command was not refused, which refuse has already reported. Going on
    // would dereference the null that first_error gives for an empty list.
    if (returned.empty()) return;
    if (!code.empty()) EXPECT_EQ(terms::first_error(returned)->code.text(), code) << label;
    expect_worded(seen, returned, file, label);
  }
};

TEST_F(FileRefusals, EveryBadDesignIsRefusedInWordsWithItsFileAndLine) {
  for (const BadFile& bad : bad_designs()) {
    expect_refused_in_words("project.importDesign", write(bad.name, bad.bytes), bad.label, bad.code);
  }
}

TEST_F(FileRefusals, APictureRenamedAscNamesTheFileAndTheHeaderInDiagnostics) {
  const fs::path file = write("notes.asc", "not a design\n");
  // The refusal names the command and the reason only. The file and the line appear in the
  // Diagnostics row, in front of the same words.
  const Seen seen = refuse(work.model, "project.importDesign", file.string());
  EXPECT_EQ(seen.refusal,
            "Import design refused: the file is not a GemCad ASC design (its first line is not \"GemCad 5.0\").");
  // A new model and a single refusal must give exactly one row; the assertion also guards the
  // index below.
  ASSERT_EQ(seen.rows.size(), 1u);
  EXPECT_EQ(seen.rows[0], file.string() + ", line 1: the file is not a GemCad ASC design (its first line is not "
                                          "\"GemCad 5.0\").");
}

// Damaged project files: cut short, not a container at all, and containers
// whose members are missing or damaged one by one, so every document reader
// behind Open meets bad input.
TEST_F(FileRefusals, EveryDamagedProjectIsRefusedInWords) {
  const std::string good = saved_project();
  ASSERT_FALSE(good.empty());
  // Half a container, plain text and no bytes at all are each refused as archives, before the
  // documents inside come into play.
  expect_refused_in_words("project.open", write("cut.korvand", half(good)), "cut short", "invalid_archive");
  expect_refused_in_words("project.open", write("text.korvand", "a letter, not a project\n"), "text", "invalid_archive");
  expect_refused_in_words("project.open", write("empty.korvand", ""), "empty", "invalid_archive");
  // No code is asked for here or for the folder below; it is enough that the refusal has words and
  // names the path.
  expect_refused_in_words("project.open", folder.path() / "absent.korvand", "missing");
  fs::create_directories(folder.path() / "folder.korvand");
  expect_refused_in_words("project.open", folder.path() / "folder.korvand", "a folder");

  const archive::DiagnosticContext context{"test", "test-v1"};
  // Only a view of the saved bytes, so good has to stay alive and unchanged while it is read.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(good.data()), good.size());
  const base::Expected<archive::Members> members = archive::read(bytes, archive::Limits{}, context);
  // Needed before the result is dereferenced below. It also shows that the undamaged file is a
  // readable archive, so later archive errors would not come from the start material.
  ASSERT_TRUE(members) << "the saved project reads back";
  // Packs changed members into a proper container again, so that Open gets past the archive layer
  // and meets the damaged document. If packing fails, that is recorded and empty bytes are
  // returned.
  const auto zipped = [&](const archive::Members& changed) {
    const base::Expected<archive::Bytes> out = archive::write(changed, archive::Limits{}, context);
    EXPECT_TRUE(out);
    return out ? std::string(out->begin(), out->end()) : std::string();
  };
  int made = 0;
  for (const auto& [name, content] : *members) {
    const std::string stem = "member-" + std::to_string(made++);
    // A fresh copy for each case keeps the damage to one member at a time.
    archive::Members without = *members;
    without.erase(name);
    // The label is a view of a joined temporary string, which lives until this call has ended. The
    // file name uses the counter, so it does not depend on how a member is called.
    expect_refused_in_words("project.open", write(stem + "-gone.korvand", zipped(without)), name + " missing");
    // Read as JSON, these are an object cut off after its brace, an array, an object without
    // fields and a null. Each replaces the whole content of the member.
    for (const std::string_view damage : {"{", "[]", "{}", "null"}) {
      archive::Members damaged = *members;
      damaged[name] = archive::Bytes(damage.begin(), damage.end());
      expect_refused_in_words("project.open", write(stem + "-bad.korvand", zipped(damaged)),
                              name + " as " + std::string(damage));
    }
  }
}

// Seeded damage to the bytes of each reader's good file: whatever the
// reader refuses, the refusal has words.
TEST_F(FileRefusals, DamagedBytesOfEveryReaderAreRefusedInWords) {
  const std::string project = saved_project();
  const std::vector<std::string> asc{std::string(compatibility::asc::fixture::round_preform)};
  const std::vector<std::string> gcs{
      compatibility::gcs::fixture::document(compatibility::gcs::fixture::table_tier)};
  const std::vector<std::string> projects{project};
  // The fixtures are held by pointer, so the three lists above must outlive the loop. runs is
  // passed through mutation_runs before use.
  struct Reader {
    std::string_view command;
    std::string_view extension;
    const std::vector<std::string>* fixtures;
    std::size_t runs;
  };
  for (const Reader& reader : {Reader{"project.importDesign", ".asc", &asc, 300},
                               Reader{"project.importDesign", ".gcs", &gcs, 300},
                               Reader{"project.open", ".korvand", &projects, 150}}) {
    std::size_t refused = 0;
    test_support::run_mutations(*reader.fixtures, 0x5eed0101, test_support::mutation_runs(reader.runs),
                                [&](std::string_view bytes) {
                                  const fs::path file = write("mutated" + std::string(reader.extension), bytes);
                                  // A Work of its own each time: the refusals' rows do not pile up.
                                  Workstation fresh;
                                  // Taken after the model is built, so anything it wrote to the
                                  // journal while starting is left out.
                                  const std::uint64_t mark = fresh.model.journal_sequence();
                                  const base::Expected<void> done = fresh.model.dispatch(reader.command, file.string());
                                  // Damage may leave a file that still reads. Such a run says
                                  // nothing about refusals and is not counted.
                                  if (done) return;
                                  ++refused;
                                  for (const JournalEntry& entry : fresh.model.journal_since(mark)) {
                                    // Looks at the journal only. Which error comes back depends on
                                    // the damage, so no particular code, line or row is expected.
                                    EXPECT_NE(entry.kind, JournalEntry::Kind::unworded)
                                        << reader.command << ": " << entry.subject;
                                    if (entry.kind == JournalEntry::Kind::refusal) {
                                      EXPECT_EQ(entry.words.find(unworded_words), std::string::npos) << entry.words;
                                    }
                                  }
                                });
    // Without this count, a reader that accepted each damaged file would pass with no refusal
    // checked.
    EXPECT_GT(refused, 0u) << reader.command << reader.extension;
  }
}

// Targets that cannot be written: a folder that does not exist, and a
// folder where the file should be.
TEST_F(FileRefusals, EveryUnwritableTargetIsRefusedInWords) {
  // This folder is not created anywhere in the test, so the save already fails when it opens its
  // temporary file, as the expected code shows.
  const fs::path missing = folder.path() / "no such folder";
  fs::create_directories(folder.path() / "taken.korvand");
  expect_refused_in_words("project.save", missing / "work.korvand", "save into a missing folder",
                          "temporary_file_open_failed");
  // Here the parent folder exists and the target itself is a folder, so the failure may come at
  // another step and no code is fixed.
  expect_refused_in_words("project.save", folder.path() / "taken.korvand", "save over a folder");
  for (const std::string_view command : {"report.exportAsc", "report.exportSvg", "report.exportPdf"}) {
    expect_refused_in_words(command, missing / "cut.out", command);
  }
  expect_refused_in_words("project.exportArtifact", missing / "tree.txt", "artifact into a missing folder");
  fs::create_directories(folder.path() / "taken.txt");
  expect_refused_in_words("project.exportArtifact", folder.path() / "taken.txt", "artifact over a folder");
}

TEST_F(FileRefusals, PrintingIntoAMissingFolderIsRefusedInWords) {
  // The folder given for printouts is not created, so the print command has nowhere to write.
  work.model.set_ports({nullptr, folder.path() / "no printouts"});
  const std::uint64_t mark = work.model.journal_sequence();
  EXPECT_FALSE(work.model.dispatch("report.print", ""));
  // Printing takes no file argument that a row could be checked against, so the journal is read
  // directly and the row checks are left out.
  for (const JournalEntry& entry : work.model.journal_since(mark)) {
    EXPECT_NE(entry.kind, JournalEntry::Kind::unworded) << entry.subject;
    if (entry.kind == JournalEntry::Kind::refusal) EXPECT_EQ(entry.words.find(unworded_words), std::string::npos);
  }
}

// A reader may list findings of lesser severity before the failure; the
// refusal names the failure.
TEST(FileRefusalWords, TheFirstErrorOutranksEarlierFindings) {
  base::Diagnostic warning{"unconfirmed_gear_orientation"};
  warning.severity = base::Severity::warning;
  // The severity is left at its default, which has to count as an error for the comparison below
  // to hold.
  base::Diagnostic failure{"empty_index_tier"};
  failure.source_line = 7;
  const base::Diagnostics found{warning, failure};
  // The result points into the list itself, so the list must outlive it.
  ASSERT_EQ(terms::first_error(found), &found[1]);
  const base::Diagnostics only_warning{warning};
  // With no error in the list, the first finding is taken whatever its severity. Only an empty
  // list gives null, as checked at the end, so callers have to test for it.
  EXPECT_EQ(terms::first_error(only_warning), &only_warning[0]);
  EXPECT_EQ(terms::file_refusal_detail("/a/b.asc", failure),
            "/a/b.asc, line 7: a tier lists no index (the file may be cut short).");
  EXPECT_EQ(terms::first_error(base::Diagnostics{}), nullptr);
}

}  // namespace
}  // namespace orvel::shell
