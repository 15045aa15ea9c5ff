// Opening and saving the Work through the real project file, and reading
// design files through the default design source.
#include <gtest/gtest.h>

#include <fstream>

#include "application/detail/diagnostics.hpp"
#include "project/project.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"
#include "work_fixture.hpp"

namespace orvel::application {
namespace {

using namespace testing;

// Binary mode keeps the bytes as given. Opening the stream this way also empties a file already
// there, which the mutation test relies on when it writes one path again and again. The stream
// closes on return, so a reader called next finds the whole content.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Default limits, an empty context and three null arguments leave the path and the file behind it
// as all that differs from one call to the next.
base::Expected<Application> open_at(const std::filesystem::path& path) {
  return Application::open(path, archive::Limits{}, instrumentation::Context{}, nullptr, nullptr,
                           nullptr);
}

TEST(ProjectFiles, SaveAndReopenGiveTheSameRevisionCurrentDesignAndSelection) {
  test_support::TemporaryFolder folder("application-files");
  const std::filesystem::path path = folder.path() / "work.korvand";
  Application work = work_of({round_named("a"), round_named("b")});
  // The commit gives the Work a step to undo and an angle of its own. Without it the later checks
  // on the history and on 0.55 would prove nothing about saving.
  commit(work, set_angle(tier_of("a-crown"), 0.55));
  ASSERT_TRUE(work.save(path, project::SaveOptions{})) << "save";
  EXPECT_TRUE(impl(work).opened_or_saved);
  EXPECT_TRUE(work.can_undo()) << "saving keeps the history";

  auto reopened = open_at(path);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(reopened->revision(), work.revision());
  ASSERT_EQ(reopened->project().designs.size(), 2u);
  EXPECT_EQ(angle_of(*reopened, tier_of("a-crown")), 0.55);
  // The file holds two designs and the opened Work stands on the first, "a". Its selection names
  // that same design, with design_entry as the source.
  EXPECT_EQ(reopened->current_design()->id, design_id_of("a"));
  EXPECT_EQ(reopened->selection().primary, SelectionObject(design_id_of("a")));
  EXPECT_EQ(reopened->selection().source, SelectionSource::design_entry);
  // The revision travels in the file but the history does not: the reopened Work has nothing to
  // undo and its history token is 0, even though its revision equals that of the Work that was
  // saved.
  EXPECT_FALSE(reopened->can_undo());
  EXPECT_EQ(reopened->history_token(), 0u);
  EXPECT_TRUE(impl(*reopened).opened_or_saved);

  // Saved again unchanged and opened once more: the same again.
  ASSERT_TRUE(reopened->save(path, project::SaveOptions{}));
  // A second round trip shows that saving a Work that was itself opened, with no edit between,
  // neither raises the revision nor moves the selection.
  auto again = open_at(path);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->revision(), work.revision());
  EXPECT_EQ(again->selection(), reopened->selection());
}

TEST(ProjectFiles, OpeningAProjectWithoutDesignsSelectsNothing) {
  test_support::TemporaryFolder folder("application-files");
  const std::filesystem::path path = folder.path() / "empty.korvand";
  Application work = work_of({});
  ASSERT_TRUE(work.save(path, project::SaveOptions{}));
  auto opened = open_at(path);
  ASSERT_TRUE(opened.has_value());
  // With no designs the current design is a null pointer, not an error, so a caller has to check
  // it before use. The selection then equals a default-built one.
  EXPECT_EQ(opened->current_design(), nullptr);
  EXPECT_EQ(opened->selection(), SelectionModel{});
}

TEST(ProjectFiles, ADesignFileOpenedAsAProjectIsNamedAsSuch) {
  test_support::TemporaryFolder folder("application-files");
  // The mixed spellings hold the rule that the ending is matched without regard to case: ".ASC",
  // ".asc" and ".GcS" all lead to the same finding.
  for (const char* name : {"Cut.ASC", "cut.asc", "Brilliant.GcS"}) {
    SCOPED_TRACE(name);
    write_file(folder.path() / name, "GemCad design, not an archive\n");
    const auto opened = open_at(folder.path() / name);
    ASSERT_FALSE(opened.has_value());
    ASSERT_EQ(opened.error().size(), 1u);
    EXPECT_EQ(opened.error()[0].code, base::Code("project_open_design_file"));
    EXPECT_EQ(opened.error()[0].message_key, "application.project_open_design_file");
    // The subject is the bare file name, without the folder it was opened from.
    EXPECT_EQ(opened.error()[0].subject, name);
  }
  // The bytes are the same as in the loop above, so the name alone decides which finding is given.
  write_file(folder.path() / "cut.txt", "GemCad design, not an archive\n");
  const auto text = open_at(folder.path() / "cut.txt");
  ASSERT_FALSE(text.has_value());
  // Loading directly gives the expected findings, so this check holds whatever their wording, as
  // long as opening passes them on unchanged.
  const auto direct = project::load(folder.path() / "cut.txt", archive::Limits{});
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(text.error(), direct.error()) << "other names get the project file's own findings";
}

TEST(ProjectFiles, SavingEndsTheUntouchedStarterAndAutosavingDoesNot) {
  test_support::TemporaryFolder folder("application-files");
  // The starter is built by hand here: the design's stable key and the project's id both come from
  // "desktop-starter".
  domain::Design design = round_named("starter");
  design.stable_key = "desktop-starter";
  project::Project project = project_of({design});
  project.id = base::ProjectId::from_stable_name("project", "desktop-starter");
  Application work(project, {}, nullptr, {}, nullptr, nullptr);
  const std::filesystem::path path = folder.path() / "starter.korvand";
  // The autosave has to come before the save. Once the save has ended the untouched state, a later
  // autosave could no longer show that it leaves that state alone.
  ASSERT_TRUE(work.autosave(path, project::SaveOptions{}));
  EXPECT_TRUE(std::filesystem::exists(project::autosave_path(path)));
  EXPECT_TRUE(impl(work).untouched_starter(work.project()));
  ASSERT_TRUE(work.save(path, project::SaveOptions{}));
  EXPECT_FALSE(impl(work).untouched_starter(work.project()));
}

TEST(ProjectFiles, AFailedSaveChangesNothing) {
  test_support::TemporaryFolder folder("application-files");
  Application work = work_of({round_named("a")});
  // The parent folder does not exist, so the save cannot write its file. Revision 7 below is the
  // one the fixture's Work starts with.
  EXPECT_FALSE(work.save(folder.path() / "no-such-folder" / "w.korvand", project::SaveOptions{}));
  EXPECT_FALSE(impl(work).opened_or_saved);
  EXPECT_EQ(work.revision(), 7u);
}

// The spans of opening and saving and the archive-size gauge, as one
// collector sees them.
struct Measured {
  // Must stay declared above the context: members are initialised in declaration order, and the
  // context takes its share of this pointer while it is being built.
  std::shared_ptr<instrumentation::InMemoryCollector> collector =
      std::make_shared<instrumentation::InMemoryCollector>(64);
  instrumentation::Context context{collector, std::make_shared<instrumentation::SteadyClock>()};

  // The outcome of every span of this scope, in order.
  std::vector<std::optional<instrumentation::MetadataValue>> outcomes(std::string_view scope) const {
    // Each span of the scope adds one element, even one without an outcome, which adds an empty
    // optional. Comparing the whole vector therefore checks the number of spans as well as how
    // they ended.
    std::vector<std::optional<instrumentation::MetadataValue>> found;
    for (const instrumentation::Record& record : collector->snapshot()) {
      const auto* span = std::get_if<instrumentation::SpanRecord>(&record);
      if (span == nullptr || instrumentation::name(span->scope) != scope) continue;
      std::optional<instrumentation::MetadataValue> outcome;
      // The entries are read only up to the count. Were the outcome key present twice, the later
      // value would win.
      for (std::size_t i = 0; i < span->metadata.count; ++i) {
        if (span->metadata.entries[i].key == instrumentation::MetadataKey::outcome) {
          outcome = span->metadata.entries[i].value;
        }
      }
      found.push_back(outcome);
    }
    return found;
  }
  std::vector<double> archive_bytes() const {
    std::vector<double> values;
    for (const instrumentation::Record& record : collector->snapshot()) {
      const auto* gauge = std::get_if<instrumentation::GaugeRecord>(&record);
      if (gauge != nullptr &&
          instrumentation::name(gauge->metric) == "resource.project.archive_bytes") {
        values.push_back(gauge->value);
      }
    }
    return values;
  }
};

TEST(ProjectFiles, SpansAndTheArchiveGaugeRecordWhatSucceeded) {
  using instrumentation::MetadataValue;
  test_support::TemporaryFolder folder("application-files");
  const std::filesystem::path path = folder.path() / "measured.korvand";
  Measured measured;
  Application work(project_of({round_named("a")}), measured.context, nullptr, {}, nullptr, nullptr);
  // The failing save runs first, while no size has been recorded, so the empty list below can only
  // speak for that failure.
  EXPECT_FALSE(work.save(folder.path() / "missing" / "w.korvand", project::SaveOptions{}));
  EXPECT_TRUE(measured.archive_bytes().empty()) << "a failed save sets no size";
  ASSERT_TRUE(work.save(path, project::SaveOptions{}));
  ASSERT_TRUE(work.autosave(path, project::SaveOptions{}));
  ASSERT_TRUE(Application::open(path, archive::Limits{}, measured.context, nullptr, nullptr,
                                nullptr));
  EXPECT_FALSE(Application::open(folder.path() / "none.korvand", archive::Limits{},
                                 measured.context, nullptr, nullptr, nullptr));

  using Outcomes = std::vector<std::optional<MetadataValue>>;
  EXPECT_EQ(measured.outcomes("application.project.save"),
            (Outcomes{MetadataValue::failure, MetadataValue::success}));
  EXPECT_EQ(measured.outcomes("application.project.autosave"), Outcomes{MetadataValue::success});
  EXPECT_EQ(measured.outcomes("application.project.open"),
            (Outcomes{MetadataValue::success, MetadataValue::failure}));
  const double saved = static_cast<double>(std::filesystem::file_size(path));
  const double autosaved =
      static_cast<double>(std::filesystem::file_size(project::autosave_path(path)));
  // Three sizes from five calls: save, autosave and the successful open, in that order. The open
  // reads the file the save wrote, so the first size comes again at the end. The failed save and
  // the failed open add nothing.
  EXPECT_EQ(measured.archive_bytes(), (std::vector<double>{saved, autosaved, saved}));
}

TEST(DesignSource, ReadsUpToEightMebibytesAndRefusesOneByteMore) {
  test_support::TemporaryFolder folder("application-source");
  const auto source = detail::make_filesystem_design_source();
  const std::filesystem::path at_limit = folder.path() / "at-limit.asc";
  const std::filesystem::path over = folder.path() / "over.asc";
  // 8 x 1024 x 1024 = 8,388,608 bytes, exactly the limit. The differing first and last bytes show
  // that neither end was lost in reading.
  std::string bytes(8'388'608, 'x');
  bytes.front() = 'G';
  bytes.back() = 'z';
  write_file(at_limit, bytes);
  // One more byte makes 8,388,609, the smallest size that has to be refused.
  bytes.push_back('!');
  write_file(over, bytes);

  const auto read = source->read(at_limit);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 8'388'608u);
  EXPECT_EQ(read->front(), std::uint8_t{'G'});
  EXPECT_EQ(read->back(), std::uint8_t{'z'});

  struct Row {
    std::filesystem::path path;
    base::Code code;
  };
  // A folder given as the path gets the same code as a missing file, while the file that is too
  // long has a code of its own.
  for (const Row& row : {Row{over, "design_source_byte_limit_exceeded"},
                         Row{folder.path() / "missing.asc", "design_source_unreadable"},
                         Row{folder.path(), "design_source_unreadable"}}) {
    SCOPED_TRACE(row.path.string());
    const auto refused = source->read(row.path);
    ASSERT_FALSE(refused.has_value());
    ASSERT_EQ(refused.error().size(), 1u);
    EXPECT_EQ(refused.error()[0].code, row.code);
    EXPECT_EQ(refused.error()[0].subject, detail::path_utf8(row.path));
    EXPECT_EQ(refused.error()[0].component_version, "orvel-application-v1");
  }

  const std::filesystem::path empty = folder.path() / "empty.asc";
  write_file(empty, "");
  // An empty file is a successful read of zero bytes, not an unreadable source.
  const auto nothing = source->read(empty);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_TRUE(nothing->empty());
}

// Opening reads bytes from outside the program: damaged project files give
// findings, never a crash, a hang or an escaped exception.
TEST(ProjectFiles, OpeningDamagedArchivesNeverCrashes) {
  test_support::TemporaryFolder folder("application-mutation");
  // The mutations start from a valid encoded project, so that damaged copies can stay close to a
  // real archive.
  const auto encoded = project::encode(project_of({round_named("a")}), archive::Limits{});
  ASSERT_TRUE(encoded.has_value());
  const std::vector<std::string> fixtures{std::string(encoded->begin(), encoded->end())};
  const std::filesystem::path path = folder.path() / "damaged.korvand";
  std::size_t opened = 0;
  test_support::run_mutations(fixtures, 0x41a11ce, test_support::mutation_runs(2000),
                              [&](std::string_view bytes) {
                                write_file(path, bytes);
                                const auto work = open_at(path);
                                // Either result is accepted, since some damage may leave a
                                // readable project. An opened Work must let its current design be
                                // asked for, and a refused file must come with at least one
                                // finding.
                                if (work) {
                                  ++opened;
                                  (void)work->current_design();
                                } else {
                                  EXPECT_FALSE(work.error().empty());
                                }
                              });
  SUCCEED() << opened << " damaged files still opened";
}

}  // namespace
}  // namespace orvel::application
