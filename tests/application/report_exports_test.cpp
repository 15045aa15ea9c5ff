// The report exports in a real folder: what they ask before a file is
// replaced or removed, that a failed write leaves every earlier file as it
// was, that links are replaced and never written through, and what a
// GemCad export accounts for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "application/detail/diagnostics.hpp"
#include "file_fixture.hpp"
#include "import/design_import.hpp"
#include "report/report.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::application {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The fixed timestamp lets two exports of an unchanged Work be compared as text: the one-page test
// expects its second file to equal its first. No confirmation and no expected revision are set, so
// a test adds what it needs.
ExportReport request_to(const fs::path& path) {
  ExportReport request;
  request.path = path;
  request.generated_at = "2026-12-14T04:00:00";
  return request;
}

fs::path page(const fs::path& folder, std::uint64_t k) {
  return folder / ("plan-" + std::to_string(k) + ".svg");
}

// Returns a copy, so callers may bind it to a const reference even when the result was a
// temporary. If the call succeeded against expectation there is no error to read; an unrelated
// code is returned instead, and the caller's own check of the code fails too.
base::Diagnostic only_refusal(const base::Expected<void>& result) {
  EXPECT_FALSE(result.has_value());
  if (result.has_value()) return base::Diagnostic{base::Code("invalid_command_payload")};
  EXPECT_EQ(result.error().size(), 1u);
  return result.error().front();
}

// lstat looks at the link itself rather than its target. A path that cannot be read gives 0.
ino_t inode_of(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Renames the starter design's title, so every export after it differs.
void retitle_design(Application& work, const std::string& title) {
  commit(work, [title](project::Project& project) { project.designs.front().headings = {title}; });
}

TEST(ReportExports, AskBeforeReplacingOrRemovingAndRemoveStalePagesOnceConfirmed) {
  test_support::TemporaryFolder folder("application-exports");
  Application work = starter_work();
  const fs::path pdf = folder.path() / "plan.pdf";
  const fs::path svg = folder.path() / "plan.svg";

  ASSERT_TRUE(work.export_report_pdf(request_to(pdf)));
  std::optional<ExportOutcome> outcome = work.last_export();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->format, "pdf");
  EXPECT_EQ(outcome->written, std::vector<fs::path>{pdf});
  EXPECT_EQ(outcome->revision, 7u);
  EXPECT_EQ(outcome->design_id, starter_design().id);
  EXPECT_GE(outcome->page_count, 1u);
  // This needs the pdftoppm tool. It appends the page number and .png to the given name, so the
  // result is looked up by prefix and suffix, and it is removed again to keep it out of the folder
  // states compared below.
  EXPECT_EQ(run_tool("pdftoppm -f 1 -l 1 -r 20 -png '" + pdf.string() + "' '" +
                     (folder.path() / "render").string() + "' 2>/dev/null"),
            0);
  bool rendered = false;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("render") && name.ends_with(".png")) {
      rendered = fs::file_size(entry.path()) > 0;
      fs::remove(entry.path());
    }
  }
  EXPECT_TRUE(rendered) << "pdftoppm rendered page 1";

  ASSERT_TRUE(work.export_report_svg(request_to(svg)));
  outcome = work.last_export();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->format, "svg");
  const std::uint64_t pages = outcome->page_count;
  ASSERT_EQ(outcome->written.size(), pages);
  std::vector<fs::path> destinations;
  // The page count decides the names: one page goes to plan.svg itself, three pages go to
  // plan-1.svg to plan-3.svg.
  if (pages == 1) {
    destinations = {svg};
  } else {
    for (std::uint64_t k = 1; k <= pages; ++k) destinations.push_back(page(folder.path(), k));
    EXPECT_FALSE(fs::exists(svg)) << "a report of several pages never writes the plain name";
  }
  EXPECT_EQ(outcome->written, destinations);
  const std::string printed = file_text(destinations.front());
  ASSERT_TRUE(report::is_printout_page(printed));

  // Pages an earlier, longer export left, then a file that is no printout,
  // then another page beyond it, and a stranger at plan-9.svg.
  const std::uint64_t first = pages == 1 ? 1 : pages + 1;
  // first is the lowest page number this export does not write: 1 when it writes plan.svg, 4 when
  // it writes three pages. From there the planted files are two leftover pages, a file that ends
  // the run, and one more page that must stay because the run ended before it.
  put_file(page(folder.path(), first), printed);
  put_file(page(folder.path(), first + 1), printed);
  put_file(page(folder.path(), first + 2), "<svg>not a printout</svg>");
  put_file(page(folder.path(), first + 3), printed);
  // plan-9.svg may already be taken: with first at 7 it is the file that is no printout, with
  // first at 6 the page beyond it. Writing the note there would spoil the case.
  if (first + 2 != 9 && first + 3 != 9) put_file(page(folder.path(), 9), "a note of the user's");
  const auto before = folder_state(folder.path());

  // Asked once, naming every file, with the revision seen.
  const base::Expected<void> asked = work.export_report_svg(request_to(svg));
  const base::Diagnostic& question = only_refusal(asked);
  EXPECT_EQ(question.code, base::Code("export_overwrite_confirmation_required"));
  EXPECT_EQ(question.message_key, "application.export_overwrite_confirmation_required");
  EXPECT_EQ(question.component_version, "orvel-application-v1");
  std::vector<std::string> replaces;
  for (const fs::path& p : destinations) replaces.push_back(detail::path_utf8(p));
  std::vector<std::string> removes = {detail::path_utf8(page(folder.path(), first)),
                                      detail::path_utf8(page(folder.path(), first + 1))};
  std::vector<std::string> asked_replaces = parameters_named(question, "replaces");
  std::vector<std::string> asked_removes = parameters_named(question, "removes");
  // The replaced files are compared without regard to order: as text, plan-10.svg sorts before
  // plan-9.svg. The removed files are compared as listed, in page order.
  std::sort(replaces.begin(), replaces.end());
  std::sort(asked_replaces.begin(), asked_replaces.end());
  EXPECT_EQ(asked_replaces, replaces);
  EXPECT_EQ(asked_removes, removes);
  // The revision in the question is what a later yes sends back as expected_revision, so that the
  // answer holds for the Work the user was asked about.
  EXPECT_EQ(parameter(question, "revision"), "7");
  // Several files are joined into one subject; a question about one file, as for the PDF below,
  // has the bare file name there and the full path in its parameter.
  EXPECT_NE(question.subject.find(" and "), std::string::npos) << question.subject;
  EXPECT_EQ(folder_state(folder.path()), before) << "a question changes nothing";

  const base::Diagnostic& pdf_question = only_refusal(work.export_report_pdf(request_to(pdf)));
  EXPECT_EQ(pdf_question.subject, "plan.pdf");
  EXPECT_EQ(parameter(pdf_question, "replaces"), detail::path_utf8(pdf));

  // The user says yes: the same request with what was asked confirmed.
  const ino_t inode_before = inode_of(destinations.front());
  ExportReport confirmed = request_to(svg);
  // Both lists are confirmed path by path and overwrite_confirmed stays unset, so naming the files
  // is enough by itself, for removals as well as replacements.
  for (const std::string& p : parameters_named(question, "replaces")) {
    confirmed.confirmed_paths.emplace_back(p);
  }
  for (const std::string& p : parameters_named(question, "removes")) {
    confirmed.confirmed_paths.emplace_back(p);
  }
  confirmed.expected_revision = 7;
  confirmed.document_id = "korvand-second";
  ASSERT_TRUE(work.export_report_svg(confirmed));
  outcome = work.last_export();
  EXPECT_EQ(outcome->removed, (std::vector<fs::path>{page(folder.path(), first),
                                                     page(folder.path(), first + 1)}));
  EXPECT_FALSE(fs::exists(page(folder.path(), first)));
  EXPECT_FALSE(fs::exists(page(folder.path(), first + 1)));
  EXPECT_TRUE(fs::exists(page(folder.path(), first + 2))) << "no printout: kept";
  EXPECT_TRUE(fs::exists(page(folder.path(), first + 3))) << "beyond the run: kept";
  if (first + 2 != 9 && first + 3 != 9) {
    EXPECT_EQ(file_text(page(folder.path(), 9)), "a note of the user's");
  }
  // Writing into the old file would keep its inode; a new one shows that a fresh file took its
  // place.
  EXPECT_NE(inode_of(destinations.front()), inode_before) << "the new pages are in place";

  // A yes given to a Work that has changed since is not a yes to this one.
  retitle_design(work, "Changed meanwhile");
  // Even the blanket yes does not help: the retitling moved the Work on from revision 7, which the
  // request still expects.
  confirmed.overwrite_confirmed = true;
  const base::Diagnostic& mutated = only_refusal(work.export_report_svg(confirmed));
  EXPECT_EQ(mutated.code, base::Code("export_mutated_work"));
  EXPECT_EQ(mutated.subject, "");
}

TEST(ReportExports, AOnePageExportRemovesTheEarlierExportsPageFiles) {
  test_support::TemporaryFolder folder("application-exports");
  // A block of one tier on an A4 page makes a report of one page.
  Application work = work_of({});
  ASSERT_TRUE(work.create_design({"block", "Block", 96, {2.0, 2.0, 2.0}, std::nullopt}));
  const fs::path svg = folder.path() / "plan.svg";
  ExportReport first = request_to(svg);
  first.page_size = report::PageSize::a4;
  ASSERT_TRUE(work.export_report_svg(first));
  // The rest depends on this: with two pages the export would write plan-1.svg and plan-2.svg
  // itself, and the files planted there would not be leftovers.
  ASSERT_EQ(work.last_export()->page_count, 1u);
  const std::string printed = file_text(svg);
  // What an earlier export of a longer report left.
  put_file(page(folder.path(), 1), printed);
  put_file(page(folder.path(), 2), printed);
  ExportReport again = first;
  // No path is listed here: this flag alone covers replacing plan.svg and removing both numbered
  // pages.
  again.overwrite_confirmed = true;
  ASSERT_TRUE(work.export_report_svg(again));
  EXPECT_EQ(work.last_export()->removed,
            (std::vector<fs::path>{page(folder.path(), 1), page(folder.path(), 2)}));
  EXPECT_FALSE(fs::exists(page(folder.path(), 1)));
  EXPECT_FALSE(fs::exists(page(folder.path(), 2)));
  EXPECT_EQ(file_text(svg), printed);
}

TEST(ReportExports, AnExportIsRefusedWhenTheWorkChangedWhileItReadThePlan) {
  test_support::TemporaryFolder folder("application-exports");
  Application work = work_of({round_named("a")});
  bool edited = false;
  // The edit lands in the middle of the export, at its first reconstruction. The request carries
  // no expected revision, so the export must notice by itself that the Work is no longer the one
  // it began with.
  edit_during_first_reconstruction(work, edited, set_angle(tier_of("a-crown"), 0.5));
  const fs::path svg = folder.path() / "plan.svg";
  const base::Diagnostic refused = only_refusal(work.export_report_svg(request_to(svg)));
  ASSERT_TRUE(edited);
  EXPECT_EQ(refused.code, base::Code("export_mutated_work"));
  EXPECT_FALSE(fs::exists(svg));
  EXPECT_FALSE(work.last_export());
}

TEST(ReportExports, AConfirmedPathCountsInItsNormalForm) {
  test_support::TemporaryFolder folder("application-exports");
  Application work = starter_work();
  const fs::path pdf = folder.path() / "plan.pdf";
  ASSERT_TRUE(work.export_report_pdf(request_to(pdf)));
  ExportReport again = request_to(pdf);
  // This reduces to plan.pdf by the text of the path alone. The folder has no sub, so asking the
  // file system to resolve it would fail.
  again.confirmed_paths = {folder.path() / "." / "sub" / ".." / "plan.pdf"};
  EXPECT_TRUE(work.export_report_pdf(again));
  again.confirmed_paths = {folder.path() / "other.pdf"};
  EXPECT_FALSE(work.export_report_pdf(again));
}

// Which call of the hook fails: the last file's pass through a stage, so
// that for pages every earlier one has been staged already.
struct StageFault {
  archive::SaveStage stage;
  const char* name;
};

TEST(ReportExports, AWriteThatFailsAtAnyStageLeavesEveryEarlierFileAsItWas) {
  using archive::SaveStage;
  const StageFault faults[] = {{SaveStage::start, "start"},
                               {SaveStage::temporary_named, "temporary named"},
                               {SaveStage::temporary_written, "temporary written"},
                               {SaveStage::validated, "validated"},
                               {SaveStage::before_replace, "before replace"}};
  struct Format {
    const char* name;
    const char* file;
    base::Expected<void> (Application::*run)(const ExportReport&);
  };
  const Format formats[] = {{"svg", "plan.svg", &Application::export_report_svg},
                            {"pdf", "plan.pdf", &Application::export_report_pdf},
                            {"asc", "plan.asc", &Application::export_report_asc}};
  for (const Format& format : formats) {
    for (const StageFault& fault : faults) {
      SCOPED_TRACE(std::string(format.name) + " at " + fault.name);
      test_support::TemporaryFolder folder("application-exports");
      Application work(project_of({library_round_brilliant()}), instrumentation::Context{},
                       nullptr, {}, nullptr, nullptr);
      ExportReport request = request_to(folder.path() / format.file);
      ASSERT_TRUE((work.*format.run)(request));
      const std::size_t files = work.last_export()->written.size();
      const auto before = folder_state(folder.path());
      const std::optional<ExportOutcome> outcome_before = work.last_export();

      // The second export must differ from the first; with equal contents, a file replaced by
      // mistake could pass for the old one.
      retitle_design(work, "A later state");
      std::size_t calls = 0;
      // For three SVG pages the first four stages fail at their third call, when two pages are
      // through that stage. before_replace fails at its first call, with no replacement made yet.
      const std::size_t failing_call = fault.stage == SaveStage::before_replace ? 1 : files;
      impl(work).export_fault_hook = [&](SaveStage stage) -> std::optional<base::Diagnostic> {
        // The stage is compared first, so ++calls counts calls for the chosen stage and skips the
        // others. After the failing call the count is past the number, and the hook lets calls
        // through again.
        if (stage != fault.stage || ++calls != failing_call) return std::nullopt;
        return detail::error("export_write_failed", "injected");
      };
      // The files of the first export are in the way; without this the export would stop at the
      // question and not reach the fault.
      request.overwrite_confirmed = true;
      const base::Expected<void> failed = (work.*format.run)(request);
      ASSERT_FALSE(failed.has_value());
      EXPECT_EQ(failed.error().front().subject, "injected");
      EXPECT_EQ(folder_state(folder.path()), before) << "old files whole, no temporaries left";
      ASSERT_TRUE(work.last_export().has_value());
      EXPECT_EQ(work.last_export()->revision, outcome_before->revision) << "last export kept";

      // The hook refers to locals of this loop pass. With it gone the same request succeeds, so
      // the failure left nothing behind that blocks a retry.
      impl(work).export_fault_hook = nullptr;
      ASSERT_TRUE((work.*format.run)(request));
      EXPECT_NE(folder_state(folder.path()), before);
    }
  }
}

TEST(ReportExports, LinksAreReplacedAndNeverWrittenOrRemovedThrough) {
  test_support::TemporaryFolder folder("application-exports");
  test_support::TemporaryFolder elsewhere("application-exports-elsewhere");
  Application work = starter_work();
  const fs::path victim = elsewhere.path() / "victim.pdf";
  put_file(victim, "the user's own file");
  const fs::path pdf = folder.path() / "plan.pdf";
  fs::create_symlink(victim, pdf);

  const base::Diagnostic& question = only_refusal(work.export_report_pdf(request_to(pdf)));
  EXPECT_EQ(question.code, base::Code("export_overwrite_confirmation_required"));
  ExportReport confirmed = request_to(pdf);
  confirmed.overwrite_confirmed = true;
  ASSERT_TRUE(work.export_report_pdf(confirmed));
  EXPECT_FALSE(fs::is_symlink(pdf));
  EXPECT_TRUE(file_text(pdf).starts_with("%PDF"));
  EXPECT_EQ(file_text(victim), "the user's own file");
  struct stat status {};
  // stat would follow a link, but the check above has shown that plan.pdf is none by now. The mask
  // 0777 keeps the permission bits and drops the file type.
  ASSERT_EQ(::stat(pdf.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u) << "written owner-only";

  // A printout page elsewhere, linked where an earlier page would be: the
  // link is not a page of ours, so neither it nor its target goes.
  const fs::path svg = folder.path() / "plan.svg";
  ASSERT_TRUE(work.export_report_svg(request_to(svg)));
  const std::uint64_t pages = work.last_export()->page_count;
  const std::uint64_t first = pages == 1 ? 1 : pages + 1;
  const fs::path outside_page = elsewhere.path() / "page.svg";
  // The target holds a real printout page, so its content would qualify it for removal; being
  // reached through a link is what keeps it.
  put_file(outside_page, file_text(work.last_export()->written.front()));
  fs::create_symlink(outside_page, page(folder.path(), first));
  ExportReport svg_again = request_to(svg);
  svg_again.overwrite_confirmed = true;
  ASSERT_TRUE(work.export_report_svg(svg_again));
  EXPECT_TRUE(work.last_export()->removed.empty());
  EXPECT_TRUE(fs::is_symlink(page(folder.path(), first)));
  EXPECT_TRUE(fs::exists(outside_page));
}

TEST(ReportExports, RefusalsComeInTheirOrder) {
  test_support::TemporaryFolder folder("application-exports");
  Application empty = work_of({});
  ExportReport stale = request_to(folder.path() / "plan.pdf");
  // The request is wrong in two ways at once, no design and a revision that does not match, so the
  // code that comes back shows which check runs first.
  stale.expected_revision = 3;
  // Without a design the exports are not available at all.
  EXPECT_EQ(only_refusal(empty.export_report_pdf(stale)).code, base::Code("command_disabled"));
  EXPECT_EQ(only_refusal(empty.export_report_svg(stale)).code, base::Code("command_disabled"));
  EXPECT_EQ(only_refusal(empty.export_report_asc(stale)).code, base::Code("command_disabled"));
  // Past the registry, reports check the revision first, the GemCad export
  // the design first.
  Impl& handlers = impl(empty);
  EXPECT_EQ(only_refusal(handlers.export_pdf(stale)).code, base::Code("export_mutated_work"));
  EXPECT_EQ(only_refusal(handlers.export_svg(stale)).code, base::Code("export_mutated_work"));
  EXPECT_EQ(only_refusal(handlers.export_asc(stale)).code, base::Code("design_required"));
  // With no expected revision the revision check has nothing to compare, and the PDF export goes
  // on to the missing design.
  EXPECT_EQ(only_refusal(handlers.export_pdf(request_to(folder.path() / "p.pdf"))).code,
            base::Code("design_required"));

  Application work = starter_work();
  EXPECT_EQ(only_refusal(work.export_report_asc(stale)).code, base::Code("export_mutated_work"));
  // The export does not create missing folders: the write fails, and the subject names the full
  // destination.
  const base::Diagnostic& missing =
      only_refusal(work.export_report_pdf(request_to(folder.path() / "no-such" / "plan.pdf")));
  EXPECT_EQ(missing.code, base::Code("export_write_failed"));
  EXPECT_EQ(missing.subject, detail::path_utf8(folder.path() / "no-such" / "plan.pdf"));
  EXPECT_FALSE(work.last_export().has_value()) << "a failed export records nothing";
  EXPECT_TRUE(folder_state(folder.path()).empty());
}

TEST(ReportExports, GemcadExportWritesAFileThatReadsBackAndAccountsForItsLimits) {
  test_support::TemporaryFolder folder("application-exports");
  domain::Design design = starter_design();
  design.designed_ri_range = domain::RiRange{1.5, 1.7};
  design.working_material = domain::WorkingMaterial{"quartz", 1.544, std::nullopt};
  domain::Lineage lineage;
  lineage.relation = domain::LineageRelation::based_on;
  lineage.source_name = "Reference Cut";
  domain::LineageStage restated;
  restated.kind = domain::LineageStage::Kind::ri_restated;
  // Two lineage stages with different starting values, 1.54 and 1.60. The outcome is expected to
  // report 1.54 as designer_ri, the ri_from of the first stage, and to raise one flag for each
  // kind of stage.
  restated.values = {{"designed", 1.60}, {"ri_from", 1.54}};
  domain::LineageStage ratio;
  ratio.kind = domain::LineageStage::Kind::tangent_ratio;
  ratio.values = {{"ri_to", 1.76}, {"ri_from", 1.60}};
  lineage.stages = {restated, ratio};
  design.lineage = lineage;
  Application work(project_of({design}), instrumentation::Context{}, nullptr, {}, nullptr,
                   nullptr);

  const fs::path asc = folder.path() / "plan.asc";
  ASSERT_TRUE(work.export_report_asc(request_to(asc)));
  const std::optional<ExportOutcome> outcome = work.last_export();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->format, "ASC");
  EXPECT_EQ(outcome->written, std::vector<fs::path>{asc});
  EXPECT_EQ(outcome->page_count, 0u);
  EXPECT_EQ(outcome->block_check, BlockCheck::checked);
  EXPECT_EQ(outcome->ri_range, design.designed_ri_range);
  EXPECT_EQ(outcome->working_ri, 1.544);
  EXPECT_EQ(outcome->designer_ri, 1.54);
  EXPECT_TRUE(outcome->ri_set_here);
  EXPECT_TRUE(outcome->ri_by_tangent_ratio);
  EXPECT_FALSE(outcome->fractional_indexes);

  const std::string text = file_text(asc);
  importing::DesignImportRequest read;
  // The bytes point into text, which therefore has to stay alive until import_design has returned.
  read.bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  read.file_name = "plan.asc";
  read.design_key = "read-back";
  const importing::DesignImportOutcome back = importing::import_design(read);
  ASSERT_TRUE(back.design.has_value());
  EXPECT_EQ(back.design->tiers.size(), design.tiers.size());

  // A stone that does not close cannot be checked against GemCad's block.
  domain::Design open = starter_design();
  // Dropping the last tier together with the last sequence entry leaves the stone open while the
  // sequence still matches the tiers.
  open.tiers.pop_back();
  open.cutting_sequence.entries.pop_back();
  Application open_work(project_of({open}), instrumentation::Context{}, nullptr, {}, nullptr,
                        nullptr);
  ASSERT_TRUE(open_work.export_report_asc(request_to(folder.path() / "open.asc")));
  EXPECT_EQ(open_work.last_export()->block_check, BlockCheck::stone_open);
  // An empty differs means that no comparison was made, which is not the same as a comparison that
  // found no difference.
  EXPECT_FALSE(open_work.last_export()->gemcad.differs.has_value());
}

}  // namespace
}  // namespace orvel::application
