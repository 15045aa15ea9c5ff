// The bench document: its bytes, the reader's defaults and refusals, the
// migration of the older form, the write-back of unknown members and a
// seeded mutation run over the reader.

#include "project/project.hpp"

#include <gtest/gtest.h>

#include "project/detail/field_readers.hpp"
#include "support/mutation.hpp"

namespace orvel::project {
namespace {

using document::Json;

// Identifiers are read as 32 hexadecimal digits, so a repeated a, b or c makes a valid id that is
// easy to tell apart in a failure.
const std::string id_a(32, 'a');
const std::string id_b(32, 'b');
const std::string id_c(32, 'c');

// A refused text fails the test here but still returns a default document, so the caller can go on
// without reading an empty result.
bench::BenchDocument read_ok(const std::string& text) {
  const auto read = parse_bench(Json::parse(text));
  EXPECT_TRUE(read.has_value()) << text << ": " << (read ? "" : read.error()[0].code.text());
  return read.value_or(bench::BenchDocument{});
}

// Comparing the dumped text pins the member order and the form of absent values as well as the
// values: a missing pin is written as null, not left out.
TEST(BenchDocument, DefaultDocumentBytes) {
  // Written out by hand from the member table.
  EXPECT_EQ(bench_json(bench::BenchDocument{}).dump(),
            R"({"schema":"bench-v1.1","started":false,"current":null,"half_on_dop":"unknown",)"
            R"("session_cheater":"","session_grit":"","place_keeper":{"channel":"software",)"
            R"("package_version":1,"row_id":"00000000000000000000000000000000","artifact_id":""},)"
            R"("transfers":[],"checkoffs":[],"legacy_transfer_state":null})");
}

TEST(BenchDocument, RoundTripOfAFullDocument) {
  // Each top-level member except the schema is moved off its default, so a member that the writer
  // or the reader dropped would make the final comparison fail.
  bench::BenchDocument document;
  document.started = true;
  document.current = bench::PackagePin{{1, 2}, 3, "fp", {4, 5}};
  document.half_on_dop = bench::HalfOnDop::crown;
  document.session_cheater = "+1";
  document.session_grit = "1200";
  document.place_keeper = {bench::PlaceChannel::paper, 2, {6, 7}, "sheet 4"};
  document.transfers = {{"physical_transfer", bench::HalfOnDop::crown, bench::HalfOnDop::pavilion}};
  document.checkoffs = {{{8, 9}, true}, {{8, 10}, false}};
  document.legacy_transfer_state = bench::LegacyTransferState{bench::HalfOnDop::none, true};
  const Json written = bench_json(document);
  EXPECT_EQ(read_ok(written.dump()), document);
}

TEST(BenchDocument, ReaderDefaults) {
  // The schema is the one member a document must have; the rest fall back to their defaults.
  const auto bare = read_ok(R"({"schema":"bench-v1.1"})");
  EXPECT_EQ(bare, bench::BenchDocument{});
  // An empty channel and a null row id inside the place keeper both read as the default, and a
  // null pin reads as no pin. An empty transfer is still kept as a record, with its kind filled
  // in. A check-off, by contrast, needs its row id, so one is given here.
  const auto keeper =
      read_ok(R"({"schema":"bench-v1.1","place_keeper":{"channel":"","row_id":null},)"
              R"("transfers":[{}],"checkoffs":[{"row_id":")" +
              id_a + R"("}],"current":null})");
  EXPECT_EQ(keeper.place_keeper, bench::PlaceKeeper{});
  EXPECT_EQ(keeper.transfers[0].kind, "physical_transfer");
  EXPECT_EQ(keeper.transfers[0].from_half_on_dop, bench::HalfOnDop::unknown);
  EXPECT_FALSE(keeper.checkoffs[0].complete);
  EXPECT_FALSE(keeper.current.has_value());
  EXPECT_EQ(read_ok(R"({"schema":"bench-v1.1","place_keeper":{"row_id":""}})").place_keeper,
            bench::PlaceKeeper{});
}

TEST(BenchDocument, OlderFormIsMigratedWithItsWarnings) {
  struct Case {
    const char* what;
    std::string text;
    bench::HalfOnDop half;
    std::optional<bench::LegacyTransferState> legacy;
    std::vector<std::string> warnings;
  };
  // The older half always moves into the legacy state, with a missing one recorded as none. It
  // also stays the current half unless there are transfers or a stale projection, in which case
  // the current half becomes unknown. The bogus transfer value is accepted in the older form,
  // though the same kind of value is refused in the current one. In the current form the stale
  // flag has no effect.
  const std::vector<Case> cases{
      {"no half",
       R"({"schema":"bench-v1.0"})",
       bench::HalfOnDop::unknown,
       bench::LegacyTransferState{bench::HalfOnDop::none, false},
       {"bench_migrated_v1_0_to_v1_1"}},
      {"crown kept",
       R"({"schema":"bench-v1.0","half_on_dop":"crown","started":true})",
       bench::HalfOnDop::crown,
       bench::LegacyTransferState{bench::HalfOnDop::crown, false},
       {"bench_migrated_v1_0_to_v1_1"}},
      {"transfers forget the half",
       R"({"schema":"bench-v1.0","half_on_dop":"crown","started":true,)"
       R"("transfers":[{"from_half_on_dop":"crown","to_half_on_dop":"bogus"}]})",
       bench::HalfOnDop::unknown,
       bench::LegacyTransferState{bench::HalfOnDop::crown, false},
       {"bench_migrated_v1_0_to_v1_1", "bench_legacy_attachment_unknown"}},
      {"stale projection",
       R"({"schema":"bench-v1.0","half_on_dop":"pavilion","projection_stale":true})",
       bench::HalfOnDop::unknown,
       bench::LegacyTransferState{bench::HalfOnDop::pavilion, true},
       {"bench_migrated_v1_0_to_v1_1"}},
      {"current form",
       R"({"schema":"bench-v1.1","projection_stale":true})",
       bench::HalfOnDop::unknown,
       std::nullopt,
       {}},
  };
  for (const Case& c : cases) {
    // The source is kept because the warnings need it: after reading, the schema is bench-v1.1 for
    // both forms, so the result's schema no longer tells whether a migration took place.
    const Json document = Json::parse(c.text);
    const auto read = parse_bench(document);
    // This must stop the test, since the lines below read through the result.
    ASSERT_TRUE(read.has_value()) << c.what;
    EXPECT_EQ(read->schema, "bench-v1.1") << c.what;
    EXPECT_EQ(read->half_on_dop, c.half) << c.what;
    EXPECT_EQ(read->legacy_transfer_state, c.legacy) << c.what;
    std::vector<std::string> codes;
    for (const base::Diagnostic& w : bench_migration_warnings(document, *read)) {
      EXPECT_EQ(w.severity, base::Severity::warning);
      EXPECT_EQ(w.subject, "");
      codes.push_back(w.code.string());
    }
    EXPECT_EQ(codes, c.warnings) << c.what;
    // A migrated transfer loses both of its halves, even a valid one: the crown in the third case
    // comes back as unknown, just like the bogus value beside it.
    for (const bench::TransferEvent& t : read->transfers) {
      EXPECT_EQ(t.from_half_on_dop, bench::HalfOnDop::unknown) << c.what;
      EXPECT_EQ(t.to_half_on_dop, bench::HalfOnDop::unknown) << c.what;
    }
  }
}

TEST(BenchDocument, Refusals) {
  struct Case {
    std::string text;
    const char* code;
    const char* subject;
  };
  // Identifier faults name the member in the subject; the other refusals leave it empty. Halves
  // and channels are matched by exact case, so Crown and PAPER fail. A null place keeper is
  // refused although a null pin is allowed. The package version 4294967296 is one more than 32
  // bits can hold and must be refused, not wrapped to 0.
  const std::vector<Case> cases{
      {R"({})", "unsupported_bench_document", ""},
      {R"({"schema":"bench-v1.2"})", "unsupported_bench_document", ""},
      {R"({"schema":"bench-v1.1","current":{}})", "invalid_identifier", "bench.package_id"},
      {R"({"schema":"bench-v1.1","current":{"package_id":")" + id_a + R"("}})",
       "invalid_identifier", "bench.row_id"},
      {R"({"schema":"bench-v1.1","half_on_dop":"Crown"})", "invalid_bench_half_on_dop", ""},
      {R"({"schema":"bench-v1.1","legacy_transfer_state":{"half_on_dop":"top"}})",
       "invalid_bench_half_on_dop", ""},
      {R"({"schema":"bench-v1.1","place_keeper":{"channel":"PAPER"}})",
       "invalid_bench_place_channel", ""},
      {R"({"schema":"bench-v1.1","place_keeper":{"row_id":"12"}})", "invalid_identifier",
       "bench.place_keeper.row_id"},
      {R"({"schema":"bench-v1.1","transfers":[{"to_half_on_dop":"side"}]})",
       "invalid_bench_transfer_attachment", ""},
      {R"({"schema":"bench-v1.1","checkoffs":[{"complete":true}]})", "invalid_identifier",
       "bench.checkoff.row_id"},
      {R"({"schema":"bench-v1.1","started":"yes"})", "invalid_project_schema", ""},
      {R"({"schema":"bench-v1.1","place_keeper":null})", "invalid_project_schema", ""},
      {R"({"schema":"bench-v1.1","current":5})", "invalid_project_schema", ""},
      {R"({"schema":"bench-v1.1","transfers":[3]})", "invalid_project_schema", ""},
      {R"({"schema":"bench-v1.1","place_keeper":{"package_version":"2"}})",
       "invalid_project_schema", ""},
      {R"({"schema":"bench-v1.1","place_keeper":{"package_version":4294967296}})",
       "invalid_project_schema", ""},
      {R"([])", "invalid_project_schema", ""},
  };
  for (const Case& c : cases) {
    const auto read = parse_bench(Json::parse(c.text));
    ASSERT_FALSE(read.has_value()) << c.text;
    // Reading ends at the first fault. An empty pin lacks both of its ids, yet just the package id
    // is reported.
    ASSERT_EQ(read.error().size(), 1u);
    EXPECT_EQ(read.error()[0].code.text(), c.code) << c.text;
    EXPECT_EQ(read.error()[0].subject, c.subject) << c.text;
  }
}

// What a load and a save give: the written document laid over the kept text.
Json saved_again(const std::string& kept, const bench::BenchDocument& document) {
  // The kept text goes in as text and the document as freshly written JSON. The document's members
  // win, and the kept text supplies those the reader does not know.
  const auto merged = merge_bench_source(kept, bench_json(document));
  EXPECT_TRUE(merged.has_value());
  return merged.value_or(Json());
}

TEST(BenchDocument, UnknownMembersStayWithTheirRecords) {
  const std::string kept = R"({"schema":"bench-v1.1","started":true,"current":{"package_id":")" +
                           id_a + R"(","package_version":1,"package_hash":"h","row_id":")" + id_b +
                           R"(","pin_note":"p"},"transfers":[{"kind":"physical_transfer","one":1},)"
                           R"({"kind":"physical_transfer","two":2}],"checkoffs":[{"row_id":")" +
                           id_b + R"(","complete":true,"first":1},{"row_id":")" + id_c +
                           R"(","complete":false,"second":2}],"extra":{"x":1}})";
  // The parsed document carries none of the extra members (one, two, first, second, pin_note,
  // extra), so wherever they appear below they came from the kept text.
  bench::BenchDocument document = read_ok(kept);

  const Json unchanged = saved_again(kept, document);
  EXPECT_EQ(unchanged["transfers"][1]["two"], 2);
  EXPECT_EQ(unchanged["checkoffs"][1]["second"], 2);
  EXPECT_EQ(unchanged["current"]["pin_note"], "p");
  EXPECT_EQ(unchanged["extra"]["x"], 1);

  // Transfers have no identity and keep their members by position; a
  // check-off keeps those of the kept check-off of its own row.
  bench::BenchDocument removed = document;
  removed.transfers.erase(removed.transfers.begin());
  removed.checkoffs.erase(removed.checkoffs.begin());
  const Json after = saved_again(kept, removed);
  ASSERT_EQ(after["transfers"].size(), 1u);
  // The transfer that is left was the second one, but it now stands first and so takes the first
  // one's extra member; its own is gone.
  EXPECT_EQ(after["transfers"][0]["one"], 1);
  EXPECT_FALSE(after["transfers"][0].contains("two"));
  ASSERT_EQ(after["checkoffs"].size(), 1u);
  // The remaining check-off also moved to the front, but it is matched by its row id and keeps its
  // own member.
  EXPECT_EQ(after["checkoffs"][0]["second"], 2);
  EXPECT_FALSE(after["checkoffs"][0].contains("first"));

  // A pin on another package does not take the old pin's members.
  bench::BenchDocument moved = document;
  // Only the package id changes and the pin's other members stay equal, so a differing package is
  // enough to drop the note.
  moved.current->package_id = base::InstructionPackageId{9, 9};
  EXPECT_FALSE(saved_again(kept, moved)["current"].contains("pin_note"));
  const std::string moved_id = base::InstructionPackageId{9, 9}.to_string();
  EXPECT_EQ(saved_again(kept, moved)["current"]["package_id"], moved_id);
}

TEST(BenchDocument, OlderTextLosesItsFlagAndGainsTheLegacyState) {
  const std::string kept =
      R"({"schema":"bench-v1.0","half_on_dop":"crown","projection_stale":false,"old":1})";
  const Json saved = saved_again(kept, read_ok(kept));
  // The stale flag belongs to the older form and is removed on saving, whereas the unknown member
  // old is carried over.
  EXPECT_FALSE(saved.contains("projection_stale"));
  EXPECT_EQ(saved["schema"], "bench-v1.1");
  EXPECT_EQ(saved["old"], 1);
  // The kept text has no legacy state, so the member is added after the ones already there and
  // must come last.
  EXPECT_EQ(std::prev(saved.end()).key(), "legacy_transfer_state");
  EXPECT_EQ(saved["legacy_transfer_state"]["half_on_dop"], "crown");

  // The merge parses the kept text itself, so malformed text has to come back as an error and not
  // as an exception.
  const auto broken = merge_bench_source("{not json", bench_json(bench::BenchDocument{}));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error()[0].code.text(), "invalid_unknown_field");
}

TEST(BenchDocument, MutatedDocumentsNeverCrashOrThrow) {
  bench::BenchDocument full;
  full.started = true;
  full.current = bench::PackagePin{{1, 2}, 3, "fp", {4, 5}};
  full.transfers = {{"physical_transfer", bench::HalfOnDop::crown, bench::HalfOnDop::pavilion}};
  full.checkoffs = {{{8, 9}, true}};
  full.legacy_transfer_state = bench::LegacyTransferState{};
  // One fixture in each form, so that mutations reach the migration as well as the plain reader.
  const std::vector<std::string> fixtures{
      bench_json(full).dump(),
      R"({"schema":"bench-v1.0","half_on_dop":"crown","projection_stale":true,"transfers":[{}]})"};
  std::size_t accepted = 0;
  test_support::run_mutations(
      fixtures, 0x62656e6368ULL, test_support::mutation_runs(3000), [&](std::string_view text) {
        const auto parsed = parse_json(text, archive::Limits{}, "bench.json");
        // A refusal at either stage is a fine outcome for a mutated text; the run looks for
        // crashes, exceptions and failed merges.
        if (!parsed) return;
        const auto read = parse_bench(*parsed);
        if (!read) return;
        ++accepted;
        // The warnings are not checked here; the call is made so that a crash or exception inside
        // it would show.
        bench_migration_warnings(*parsed, *read);
        // A text the reader accepts must also be one its own document can be saved over.
        const auto merged = merge_bench_source(text, bench_json(*read));
        EXPECT_TRUE(merged.has_value());
      });
  // If every mutation were refused, the warnings and the merge would never run and the test would
  // pass without trying them.
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace orvel::project
