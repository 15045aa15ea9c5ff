// Importing design files into the Work: the starter Work replaced, a later
// import added as a step, the reader's warnings kept for the caller, every
// refusal leaving the Work as it was, and thousands of damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "application/detail/diagnostics.hpp"
#include "file_fixture.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application {
namespace {

using namespace testing;
namespace fs = std::filesystem;

const fs::path data_folder = ORVEL_APPLICATION_TEST_DATA;

// The key serves both as the design's key and, with .asc added, as the file name. An empty key
// gives a payload without a design key, which the refusal test below relies on.
ImportDesignBytes payload_of(const std::string& text, const std::string& key) {
  ImportDesignBytes payload;
  payload.bytes.assign(text.begin(), text.end());
  payload.file_name = key + ".asc";
  payload.design_key = key;
  payload.declared_rights = "user-provided";
  return payload;
}

// The fixture's text is stored as Windows-1252, so importing it also exercises the conversion to
// UTF-8 and the warning that reports it.
std::string clockwise_1252() { return file_text(data_folder / "clockwise-1252.asc"); }

bool has_code(const std::vector<base::Diagnostic>& diagnostics, std::string_view code) {
  return base::find_diagnostic(diagnostics, code) != nullptr;
}

// The starter is untouched, so the import takes its place instead of joining it: one design
// remains, the revision goes from 7 to 8 and there is nothing to undo. The new design is both
// current and selected. The reader's warnings are collected from the last authoring report, as the
// import itself succeeds.
TEST(ImportCommand, AFirstImportReplacesTheStarterKeepsItsWarningsAndPrints) {
  test_support::TemporaryFolder folder("application-import");
  Application work = starter_work();
  ASSERT_TRUE(work.import_design(payload_of(clockwise_1252(), "clockwise")));

  ASSERT_EQ(work.project().designs.size(), 1u);
  const domain::Design& design = work.project().designs.front();
  EXPECT_EQ(design.stable_key, "clockwise");
  EXPECT_EQ(work.current_design()->id, design.id);
  EXPECT_EQ(work.selection().primary, SelectionObject(design.id));
  EXPECT_EQ(work.revision(), 8u);
  EXPECT_FALSE(work.can_undo()) << "the import is where the Work starts";
  const AuthoringReport report = work.last_authoring_report();
  EXPECT_TRUE(has_code(report.warnings, "asc_text_read_as_windows_1252"));
  for (const base::Diagnostic& warning : report.warnings) {
    EXPECT_EQ(warning.severity, base::Severity::warning) << warning.code.text();
  }

  // The imported design prints with its text made UTF-8.
  ExportReport request;
  request.path = folder.path() / "plan.pdf";
  ASSERT_TRUE(work.export_report_pdf(request));
  request.path = folder.path() / "plan.svg";
  ASSERT_TRUE(work.export_report_svg(request));
  EXPECT_EQ(work.last_export()->design_id, design.id);
  const fs::path text = folder.path() / "plan.txt";
  // The check needs the pdftotext program on the machine; any exit code but 0 fails the test. The
  // quotes keep a path with spaces in one piece. In the source file the letter ä is one byte and
  // in UTF-8 two, so the name is found only if the text was converted on its way to the page.
  ASSERT_EQ(run_tool("pdftotext -enc UTF-8 '" + (folder.path() / "plan.pdf").string() + "' '" +
                     text.string() + "'"),
            0);
  EXPECT_NE(file_text(text).find("Klärchen"), std::string::npos);
}

// GemCad writes its girdle at -90. Imported, it is a girdle in its own place
// in the cutting order: counted as one, printed as one, and left where it is
// when only the pavilion is turned.
TEST(ImportCommand, AGirdleWrittenAtMinusNinetyIsAGirdle) {
  // Eight pavilion facets, sixteen girdle facets, eight crown facets and a table. The header line
  // below counts them as 8 + 8 + 1 = 17 plus 16 girdles, 33 in all; a girdle taken for a pavilion
  // tier would be counted with the 17.
  const std::string text =
      "GemCad 5.0\n"
      "g 96 0.0\n"
      "y 8 y\n"
      "I 1.54\n"
      "H Girdle below zero\n"
      "a -41.5 1.0 96 n P1 12 24 36 48 60 72 84\n"
      "a -90 1.05 6 12 18 24 30 36 42 48 54 60 66 72 78 84 90 96\n"
      "a 35 0.9 96 n C1 12 24 36 48 60 72 84\n"
      "a 0 0.6 96 n T\n";
  test_support::TemporaryFolder folder("application-import-girdle");
  Application work = starter_work();
  ASSERT_TRUE(work.import_design(payload_of(text, "girdle-below")));
  const domain::Design& design = work.project().designs.front();
  ASSERT_EQ(design.cutting_sequence.entries.size(), 4u);
  // The sequence follows the file: pavilion first, girdle second. The ids are copied, so they can
  // still find the same tiers in the design after it has been turned.
  const base::TierId girdle = design.cutting_sequence.entries[1].tier_id;
  const base::TierId pavilion = design.cutting_sequence.entries[0].tier_id;
  // The id must belong to the design passed in, since the search result is used without a check
  // for the end. The written return type makes this a reference; without it each call would copy
  // the tier.
  const auto tier = [&](const domain::Design& d, const base::TierId& id) -> const domain::Tier& {
    return *std::find_if(d.tiers.begin(), d.tiers.end(),
                         [&](const domain::Tier& t) { return t.id == id; });
  };
  EXPECT_EQ(tier(design, girdle).side, domain::FacetSide::girdle);

  const plan::CutPlan plan = work.cut_plan(design.id);
  ASSERT_EQ(plan.steps.size(), 4u);
  EXPECT_EQ(plan.steps[1].side, domain::FacetSide::girdle);
  EXPECT_EQ(plan.steps[1].facets.size(), 16u);
  // The text stays empty when the header has no such line, so a missing line fails the comparison
  // too.
  std::string facets;
  for (const plan::KeyedLine& line : plan::header_lines(plan, '.')) {
    if (line.key == "header.facets") facets = line.text;
  }
  EXPECT_EQ(facets, "17 + 16 girdles = 33 facets");

  ExportReport request;
  request.path = folder.path() / "plan.pdf";
  ASSERT_TRUE(work.export_report_pdf(request));
  const fs::path text_file = folder.path() / "plan.txt";
  ASSERT_EQ(run_tool("pdftotext -enc UTF-8 '" + request.path.string() + "' '" +
                     text_file.string() + "'"),
            0);
  const std::string printed = file_text(text_file);
  // The girdle prints as 90.00 without the minus sign of the file, and under its own name. The
  // second search makes sure that no other part of the plan still calls it a pavilion tier.
  EXPECT_NE(printed.find(plan.steps[1].label + ": girdle 90.00\u00b0"), std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("pavilion 90.00"), std::string::npos);

  // These are copies, not references: the design is about to change, and the comparison needs the
  // listings from before. The pavilion's listing must differ afterwards, which shows that the turn
  // took place and that the girdle was really left out of it.
  const auto girdle_before = tier(design, girdle).generator.listing;
  const auto pavilion_before = tier(design, pavilion).generator.listing;
  ASSERT_TRUE(work.transform_design(
      "design.rotate",
      {design.id, authoring::Rotate{2.0, authoring::DesignHalf::pavilion},
       authoring::IndexPolicy::between}));
  const domain::Design& turned = work.project().designs.front();
  EXPECT_EQ(tier(turned, girdle).generator.listing, girdle_before);
  EXPECT_NE(tier(turned, pavilion).generator.listing, pavilion_before);
}

// The edit comes first because an untouched starter would be replaced. With the edit in place the
// import is added beside the starter as one step, with the design's title as the subject of its
// label.
TEST(ImportCommand, ALaterImportIsAStepAndDuplicatesAreRefused) {
  Application work = starter_work();
  commit(work, set_angle(starter_design().tiers.front().id, 0.7));
  const std::uint64_t revision = work.revision();
  ASSERT_TRUE(work.import_design(payload_of(clockwise_1252(), "clockwise")));
  ASSERT_EQ(work.project().designs.size(), 2u);
  EXPECT_EQ(work.revision(), revision + 1);
  EXPECT_EQ(work.undo_label(), "project.importDesign|Rundschliff für Klärchen – 41°");
  EXPECT_EQ(work.current_design()->stable_key, "clockwise");

  const project::Project before = work.project();
  // The same bytes under the same key give the identity of a design already in the Work. The
  // refusal names that design by its id, and the project stays equal to the copy taken just
  // before.
  const auto duplicate = work.import_design(payload_of(clockwise_1252(), "clockwise"));
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error(),
            base::Diagnostics{detail::error("duplicate_design_identity",
                                            work.project().designs.back().id.to_string())});
  EXPECT_EQ(work.project(), before);

  ASSERT_TRUE(work.undo());
  ASSERT_EQ(work.project().designs.size(), 1u);
  EXPECT_EQ(work.project().designs.front().stable_key, "desktop-starter");
  EXPECT_TRUE(work.can_undo()) << "the edit before the import stays";
}

// The GemCad entry kept for earlier callers reads every file as GemCad and
// goes past the registry, so a first import through it is an undoable step.
TEST(ImportCommand, TheGemCadEntryReadsOnlyGemCadAndLeavesTheHistoryAsItWas) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<GemCutStudio version=\"1.0\">\n"
      "  <index gear=\"64\"/>\n"
      "  <render refractive_index=\"1.54\"/>\n"
      "  <tier angle=\"139\" depth=\"1\" name=\"P\">\n"
      "    <facet index_angle=\"0\"/><facet index_angle=\"90\"/>\n"
      "    <facet index_angle=\"180\"/><facet index_angle=\"270\"/>\n"
      "  </tier>\n"
      "  <tier angle=\"41\" depth=\"1\" name=\"C\">\n"
      "    <facet index_angle=\"0\"/><facet index_angle=\"90\"/>\n"
      "    <facet index_angle=\"180\"/><facet index_angle=\"270\"/>\n"
      "  </tier>\n"
      "  <tier angle=\"0\" depth=\"0.6\" name=\"T\"><facet index_angle=\"0\"/></tier>\n"
      "</GemCutStudio>\n";
  ImportDesignBytes studio = payload_of(xml, "studio");
  // The helper gives every payload an .asc name; this one gets the ending that fits its content.
  studio.file_name = "studio.gcs";

  Application work = starter_work();
  // With this edit the starter is no longer untouched, so the later import through the command
  // adds a second design. The edit's label also serves as a mark that the refused import left the
  // history alone.
  commit(work, set_angle(starter_design().tiers.front().id, 0.7));
  const project::Project before = work.project();
  const std::string label = work.undo_label();
  const auto refused = internal::AbiCompatibilityAccess::import_asc(work, studio);
  ASSERT_FALSE(refused.has_value()) << "Gem Cut Studio XML is not GemCad";
  EXPECT_FALSE(refused.error().empty());
  EXPECT_EQ(work.project(), before);
  EXPECT_EQ(work.undo_label(), label);
  // The same bytes through the command are read as what they are.
  ASSERT_TRUE(work.import_design(studio));
  EXPECT_EQ(work.project().designs.size(), 2u);

  // Into the untouched starter: the starter design makes way, but the
  // import is a step that undo takes back.
  Application fresh = starter_work();
  ASSERT_TRUE(internal::AbiCompatibilityAccess::import_asc(fresh,
                                                           payload_of(clockwise_1252(), "clockwise")));
  ASSERT_EQ(fresh.project().designs.size(), 1u);
  EXPECT_EQ(fresh.current_design()->stable_key, "clockwise");
  // The command's import into the same untouched starter leaves nothing to undo, as the first test
  // shows. This entry differs in just that, and undo brings the starter design back.
  ASSERT_TRUE(fresh.can_undo());
  ASSERT_TRUE(fresh.undo());
  EXPECT_EQ(fresh.project().designs.front().stable_key, "desktop-starter");
}

// A reader that refuses without a word still gives a refusal that names
// the file, never an empty one the workstation could not word.
TEST(ImportCommand, ARefusalWithoutFindingsNamesTheFile) {
  // An empty list of findings is replaced by one error with the file name as its subject. A list
  // that has findings passes through unchanged, without the file name added.
  EXPECT_EQ(detail::import_refusal({}, "rough.gem"),
            base::Diagnostics{detail::error("unsupported_design_media_type", "rough.gem")});
  const base::Diagnostics findings{detail::error("missing_import_design_key", "")};
  EXPECT_EQ(detail::import_refusal(findings, "rough.gem"), findings);
}

TEST(ImportCommand, RefusalsLeaveTheWorkAsItWas) {
  test_support::TemporaryFolder folder("application-import");
  Application work = starter_work();
  // An accepted solid is put in place so that a refused import that dropped it would be noticed; a
  // starter without one could not show the loss.
  impl(work).accepted_solid = geometry::Solid{};
  const project::Project before = work.project();
  const auto unchanged = [&] {
    EXPECT_EQ(work.project(), before);
    EXPECT_EQ(work.revision(), 7u);
    EXPECT_TRUE(work.accepted_geometry().has_value());
    EXPECT_FALSE(work.can_undo());
  };

  // Not a design file; no key.
  EXPECT_FALSE(work.import_design(payload_of("no design here", "nothing")));
  unchanged();
  EXPECT_FALSE(work.import_design(payload_of(clockwise_1252(), "")));
  unchanged();

  // The design source's refusals pass on as they are.
  Impl& state = impl(work);
  // The error is compared with what the source itself reports for the same path, so the import may
  // neither reword it nor add to it.
  const auto missing = state.import_file(ImportDesignFile{folder.path() / "none.asc", "k", "", ""});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), state.design_source->read(folder.path() / "none.asc").error());
  const fs::path large = folder.path() / "large.asc";
  put_file(large, "GemCad 5.0\n");
  // Growing the file to one byte past the limit gives the smallest size that must be refused,
  // without building the content in memory. The first line is a proper GemCad header, so the size
  // is what is wrong with it.
  fs::resize_file(large, design_source_byte_limit + 1);
  const auto too_large = state.import_file(ImportDesignFile{large, "k", "", ""});
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().front().code, base::Code("design_source_byte_limit_exceeded"));
  unchanged();

  // An autosave that cannot be written.
  put_file(folder.path() / "file", "a file, not a folder");
  // The parent of this path is a plain file, so nothing can be written below it. The design itself
  // is good, as the first test shows, and the failure comes only from the autosave. The import
  // must then be taken back whole, with the encoding warning it would have reported.
  work.set_autosave_path(folder.path() / "file" / "work.korvand");
  EXPECT_FALSE(work.import_design(payload_of(clockwise_1252(), "clockwise")));
  unchanged();
  EXPECT_TRUE(work.last_authoring_report().warnings.empty()) << "no warnings of a refused import";
}

TEST(ImportCommand, AFileTheNextSaveCouldNotHoldIsRefusedUpFront) {
  // An archive holds 128 members, six of them fixed: 122 blobs fill it.
  project::Project project = project_of({round_named("a")});
  for (int i = 0; i < 122; ++i) {
    project::Blob blob;
    // Each blob gets different bytes through its number. Members are named by the hash of their
    // content, so equal blobs would fall on one name and not fill the archive.
    blob.bytes = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7};
    project.blobs.push_back(blob);
  }
  Application work(project, instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
  const auto refused = work.import_design(payload_of(clockwise_1252(), "clockwise"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().front().code, base::Code("archive_entry_count_limit_exceeded"));
  EXPECT_EQ(work.project().designs.size(), 1u);

  // With 121 blobs and the six fixed members, 127 places are taken and the source of the imported
  // design gets the last one. One blob more and the same import is refused, so the two cases stand
  // on either side of the limit.
  project.blobs.pop_back();
  Application roomy(project, instrumentation::Context{}, nullptr, {}, nullptr, nullptr);
  EXPECT_TRUE(roomy.import_design(payload_of(clockwise_1252(), "clockwise")));
}

// A user who deletes an imported design and shares the file must not share
// the design's source with it, also when the Work was opened from a file.
TEST(ImportCommand, ARemovedDesignLeavesNoSourceInTheSavedFile) {
  test_support::TemporaryFolder folder("application-import");
  const fs::path path = folder.path() / "work.korvand";
  const std::string source =
      "GemCad 5.0\ng 96 0.0\ny 1 n\na -42 1 12 36 60 84\na 40 1.2 96 24 48 72\na 0 0.7 96\n";
  // Saved sources are members named by their hash; the first seven characters of the hash text are
  // not part of that name. The check looks for the name in the raw bytes of the file. It has to be
  // found once after the first save, or its absence later would prove nothing.
  const std::string member = "blobs/" + base::sha256(std::string_view(source)).substr(7);
  const auto holds_source = [&] { return file_text(path).find(member) != std::string::npos; };

  Application work = work_of({round_named("a")});
  ASSERT_TRUE(work.import_design(payload_of(source, "gem")));
  const base::DesignId gem = work.project().designs.back().id;
  ASSERT_TRUE(work.save(path, project::SaveOptions{}));
  ASSERT_TRUE(holds_source()) << "the imported design travels with its source";

  // Opening the file gives a Work that knows the source only from the archive. Removing the design
  // and saving to the same path must then drop the member as well, and loading once more confirms
  // that no loose blob is left.
  auto opened = Application::open(path, archive::Limits{}, instrumentation::Context{}, nullptr,
                                  nullptr, nullptr);
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->project().blobs.empty()) << "the source lives on its design alone";
  ASSERT_TRUE(opened->remove_design({gem}));
  ASSERT_TRUE(opened->save(path, project::SaveOptions{}));
  EXPECT_FALSE(holds_source());
  const auto reloaded = project::load(path, archive::Limits{});
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(reloaded->project.designs.size(), 1u);
  EXPECT_TRUE(reloaded->project.blobs.empty());

  // Undone, the design comes back with its source.
  ASSERT_TRUE(opened->undo());
  // The file on disk was overwritten without the source, so what is saved now can only have come
  // from the entry that undo restored.
  ASSERT_TRUE(opened->save(path, project::SaveOptions{}));
  EXPECT_TRUE(holds_source());
}

TEST(ImportCommand, ReadsAFileThroughTheDesignSource) {
  test_support::TemporaryFolder folder("application-import");
  const fs::path path = folder.path() / "Clockwise Cut.asc";
  put_file(path, clockwise_1252());
  Application work = work_of({round_named("a")});
  // The key and the file's name differ here on purpose: the provenance must keep the name as it is
  // on disk, with its capitals and its space, and not one built from the key.
  ASSERT_TRUE(impl(work).import_file(ImportDesignFile{path, "clockwise", "", "user-provided"}));
  EXPECT_EQ(work.project().designs.back().provenance.original_filename, "Clockwise Cut.asc");
}

TEST(ImportCommand, DamagedFilesNeverCrashAndAddAtMostOneDesign) {
  const std::vector<std::string> fixtures = {clockwise_1252()};
  std::size_t imported = 0;
  test_support::run_mutations(fixtures, 0x1e47, test_support::mutation_runs(1500),
                              [&](std::string_view input) {
                                // Each damaged file gets its own empty Work, so the outcome can be
                                // checked exactly: one design at revision 8 when the import
                                // succeeds, none at revision 7 when it is refused. Anything
                                // between would be a half-done import.
                                Application work = work_of({});
                                const bool ok =
                                    work.import_design(payload_of(std::string(input), "damaged"))
                                        .has_value();
                                imported += ok ? 1 : 0;
                                ASSERT_EQ(work.project().designs.size(), ok ? 1u : 0u);
                                ASSERT_EQ(work.revision(), ok ? 8u : 7u);
                              });
  // At least one damaged file must still import, otherwise only the refusals would have been
  // tested.
  EXPECT_GT(imported, 0u);
}

}  // namespace
}  // namespace orvel::application
