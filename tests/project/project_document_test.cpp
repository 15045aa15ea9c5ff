// The project document: writing, reading with its refusals and warnings,
// the older format minors and a seeded mutation run over the reader.

#include "project/project.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "project/detail/field_readers.hpp"
#include "support/mutation.hpp"

namespace orvel::project {
namespace {

using document::Json;

// The tests take one small valid document, alter it through a callback and give the result to the
// schema check or the reader. check_project_schema deals with the tag, while read_project_document
// deals with the other members and compares the identifier with the one the manifest gave. Text
// passes through parse_json, the check and the reader in that order, as in the round trip and the
// mutation run; the table tests call one step directly.
const std::string lower_id = "0123456789abcdef0123456789abcdef";

// Each call parses a new document, so a change made for one case never reaches the next. `change`
// must hold a callable: calling an empty std::function throws.
Json document_with(std::function<void(Json&)> change) {
  Json document = Json::parse(R"({"schema":"project-v1.7","project_id":")" + lower_id +
                              R"(","title":"T","notes":"N","revision":4,"envelope_kind":"none"})");
  change(document);
  return document;
}

TEST(NewProject, HoldsItsIdentifierTitleAndMomentAndNothingElse) {
  const base::ProjectId id{0x0123456789abcdefULL, 0x0123456789abcdefULL};
  // Four members are set; the comparison of whole projects then fails if new_project gives another
  // compared member a value other than its default.
  Project expected;
  expected.id = id;
  expected.title = "Untitled";
  expected.created_at = "2026-08-22T00:00:00Z";
  expected.last_saved_at = "2026-08-22T00:00:00Z";
  EXPECT_EQ(new_project(id, "Untitled", "2026-08-22T00:00:00Z"), expected);
}

TEST(ProjectDocument, WritesSixMembersThenKeptOnesAndReadsThemBack) {
  Project project;
  project.id = base::ProjectId{0x0123456789abcdefULL, 0x0123456789abcdefULL};
  project.title = "Ring";
  project.notes = "two stones";
  // The largest 64-bit value has 20 digits, more than a double can hold exactly, so it comes back
  // unchanged only if it stays an integer in both directions.
  project.revision = std::numeric_limits<std::uint64_t>::max();
  project.project_unknown = {{"later", R"({"a":[1,2]})"}, {"title", R"("shadowed")"}};
  const Json written = project_document_json(project);
  // The known "title" wins over a kept member of the same key.
  EXPECT_EQ(written.dump(),
            R"({"schema":"project-v1.7","project_id":")" + lower_id +
                R"(","title":"Ring","notes":"two stones","revision":18446744073709551615,)"
                R"("envelope_kind":"none","later":{"a":[1,2]}})");

  // Reading starts from the dumped text instead of `written`, so the parser's handling of numbers
  // and nested values is part of the round trip.
  const auto reparsed = parse_json(written.dump(), archive::Limits{}, "project.json");
  ASSERT_TRUE(reparsed.has_value());
  ASSERT_TRUE(check_project_schema(*reparsed).has_value());
  const auto read = read_project_document(*reparsed, lower_id);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->id, project.id);
  EXPECT_EQ(read->title, "Ring");
  EXPECT_EQ(read->notes, "two stones");
  EXPECT_EQ(read->revision, std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(read->warnings.empty());
  EXPECT_FALSE(read->envelope_defaulted);
  // One kept member comes back of the two put in: the shadowed title was never written, and
  // "later" returns as the same compact text that was kept.
  ASSERT_EQ(read->unknown.size(), 1u);
  EXPECT_EQ(read->unknown[0], (document::UnknownField{"later", R"({"a":[1,2]})"}));
}

TEST(ProjectDocument, EveryAcceptedTagReadsAlikeAndOthersAreRefused) {
  for (int minor = 0; minor <= 7; ++minor) {
    const std::string tag = "project-v1." + std::to_string(minor);
    EXPECT_TRUE(check_project_schema(document_with([&](Json& d) { d["schema"] = tag; }))) << tag;
  }
  for (const Json& tag : {Json("project-v1.8"), Json("project-v2.0"), Json(""), Json(17)}) {
    const auto checked = check_project_schema(document_with([&](Json& d) { d["schema"] = tag; }));
    ASSERT_FALSE(checked) << tag.dump();
    EXPECT_EQ(checked.error()[0].code.text(), "unsupported_project_document");
    EXPECT_EQ(checked.error()[0].subject, "");
  }
  EXPECT_FALSE(check_project_schema(document_with([](Json& d) { d.erase("schema"); })));
}

TEST(ProjectDocument, ReadingRules) {
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::string manifest_id;
    const char* code;  // empty: read succeeds
    std::string subject;
  };
  // The digits of lower_id in capitals. A document may spell its identifier this way because it is
  // read into lower case, but the manifest's text is not folded: with capitals on both sides the
  // row below expects a mismatch.
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
  // A member present with the wrong type is refused instead of defaulting, so a null envelope_kind
  // fails here although an absent one passes in the next test.
  const std::vector<Case> cases{
      {"upper case id", [&](Json& d) { d["project_id"] = upper; }, lower_id, "", ""},
      {"dashed id", [&](Json& d) { d["project_id"] = "01234567-89ab-cdef-0123-456789abcdef"; },
       lower_id, "", ""},
      {"manifest in upper case", [&](Json& d) { d["project_id"] = upper; }, upper,
       "project_identity_mismatch", ""},
      {"other manifest id", [](Json&) {}, std::string(32, '0'), "project_identity_mismatch", ""},
      {"31 digits", [](Json& d) { d["project_id"] = lower_id.substr(1); }, lower_id,
       "invalid_identifier", "project.id"},
      {"number id", [](Json& d) { d["project_id"] = 5; }, lower_id, "invalid_identifier",
       "project.id"},
      {"absent id", [](Json& d) { d.erase("project_id"); }, lower_id, "invalid_identifier",
       "project.id"},
      {"other envelope", [](Json& d) { d["envelope_kind"] = "sealed"; }, lower_id,
       "unsupported_envelope_kind", "sealed"},
      {"title a number", [](Json& d) { d["title"] = 5; }, lower_id, "invalid_project_schema", ""},
      {"revision a string", [](Json& d) { d["revision"] = "4"; }, lower_id,
       "invalid_project_schema", ""},
      {"revision negative", [](Json& d) { d["revision"] = -1; }, lower_id, "invalid_project_schema",
       ""},
      {"envelope null", [](Json& d) { d["envelope_kind"] = nullptr; }, lower_id,
       "invalid_project_schema", ""},
  };
  for (const Case& c : cases) {
    const auto read = read_project_document(document_with(c.change), c.manifest_id);
    if (std::string_view(c.code).empty()) {
      ASSERT_TRUE(read.has_value()) << c.what;
      EXPECT_EQ(read->id.to_string(), lower_id) << c.what;
      continue;
    }
    ASSERT_FALSE(read.has_value()) << c.what;
    ASSERT_EQ(read.error().size(), 1u);
    EXPECT_EQ(read.error()[0].code.text(), c.code) << c.what;
    EXPECT_EQ(read.error()[0].subject, c.subject) << c.what;
  }
}

TEST(ProjectDocument, EnvelopeDefaultsWithAWarningAndAbsentTextsReadEmpty) {
  // An absent member and an empty string both count as no envelope given: reading succeeds, but
  // the flag is set and one warning is added.
  for (const auto& change : std::vector<std::function<void(Json&)>>{
           [](Json& d) { d.erase("envelope_kind"); }, [](Json& d) { d["envelope_kind"] = ""; }}) {
    const auto read = read_project_document(document_with(change), lower_id);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->envelope_defaulted);
    ASSERT_EQ(read->warnings.size(), 1u);
    EXPECT_EQ(read->warnings[0].code.text(), "project_migrated_envelope_none");
    EXPECT_EQ(read->warnings[0].severity, base::Severity::warning);
    EXPECT_EQ(read->warnings[0].subject, "");
  }
  // Title, notes and revision are left out here and envelope_kind is given, so the empty texts and
  // revision 0 come without a warning, even under the tag of minor 0.
  const auto bare = read_project_document(
      Json{{"schema", "project-v1.0"}, {"project_id", lower_id}, {"envelope_kind", "none"}},
      lower_id);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->title, "");
  EXPECT_EQ(bare->notes, "");
  EXPECT_EQ(bare->revision, 0u);
  EXPECT_TRUE(bare->warnings.empty());
}

TEST(ProjectDocument, FormatMinorsDecideWhichDocumentsAreRequired) {
  struct Row {
    std::uint64_t minor;
    bool machine_profiles, instruction_packages, bench, from_v1_0;
  };
  // Requirements add up: minor 3 brings the machine profiles, 4 the instruction packages and 5 the
  // bench, and later rows keep them. Minor 4 thus expects true, true, false. The migration flag is
  // set for minor 0 and no other row.
  for (const Row& row : std::vector<Row>{{0, false, false, false, true},
                                         {1, false, false, false, false},
                                         {2, false, false, false, false},
                                         {3, true, false, false, false},
                                         {4, true, true, false, false},
                                         {5, true, true, true, false},
                                         {7, true, true, true, false}}) {
    const auto requirements = document_requirements(row.minor);
    ASSERT_TRUE(requirements.has_value()) << row.minor;
    EXPECT_EQ(requirements->machine_profiles, row.machine_profiles) << row.minor;
    EXPECT_EQ(requirements->instruction_packages, row.instruction_packages) << row.minor;
    EXPECT_EQ(requirements->bench, row.bench) << row.minor;
    EXPECT_EQ(requirements->migrated_from_v1_0, row.from_v1_0) << row.minor;
  }
  const auto refused = document_requirements(8);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error()[0].code.text(), "unsupported_project_minor");
  EXPECT_EQ(refused.error()[0].subject, "8");
  // The subject is the minor in decimal, and the top of the 64-bit range must print in full
  // without wrapping or turning negative.
  EXPECT_EQ(document_requirements(std::numeric_limits<std::uint64_t>::max()).error()[0].subject,
            "18446744073709551615");
}

TEST(ProjectDocument, MutatedDocumentsNeverCrashOrThrow) {
  const std::vector<std::string> fixtures{document_with([](Json&) {}).dump(),
                                          document_with([](Json& d) {
                                            // An unknown member with nested values lets mutations
                                            // reach the part of the reader that keeps what it does
                                            // not know.
                                            d["extra"] = {{"a", {1, 2.5, nullptr}}};
                                          }).dump()};
  // Counts the texts that pass all three steps; without the final check on it, the run could pass
  // while every mutation was stopped before the reader.
  std::size_t accepted = 0;
  test_support::run_mutations(
      fixtures, 0x70726f6aULL, test_support::mutation_runs(3000), [&](std::string_view text) {
        const auto parsed = parse_json(text, archive::Limits{}, "project.json");
        if (!parsed || !check_project_schema(*parsed)) return;
        const auto read = read_project_document(*parsed, lower_id);
        if (read) ++accepted;
        else
          EXPECT_EQ(read.error().size(), 1u);
      });
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace orvel::project
