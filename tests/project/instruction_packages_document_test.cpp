// The instruction packages document: round trips, defaults, refusals, the
// write-back of unknown members by record and a seeded mutation run.

#include "project/project.hpp"

#include <gtest/gtest.h>

#include "project/detail/field_readers.hpp"
#include "support/mutation.hpp"

namespace orvel::project {
namespace {

using document::Json;
namespace ins = instruction;

// Fills a row with values that must survive a round trip. The number goes into the entry
// identifier and also decides frost: row 1 is odd and not frosted, row 2 is even and frosted, so a
// package with both covers the two written forms.
ins::InstructionRow row_of(std::uint64_t n, std::string name) {
  ins::InstructionRow row;
  row.sequence_entry_id = base::SequenceEntryId{0, n};
  row.tier_name = std::move(name);
  row.side = domain::FacetSide::girdle;
  row.exact_angle_radians = 0.71;
  row.set_angle_radians = 0.7;
  row.published_indexes = {3, 9, 96};
  row.kind = domain::TierKind::float_;
  row.gear_remap_class = ins::GearRemapClass::rounded;
  row.frost = n % 2 == 0;
  return row;
}

// The number is both halves of the identifier and also the version, so packages with different
// numbers are different records. The rows, however, carry entry identifiers 1 and 2 in each
// package, so a row can be told apart only together with its package. The write-back test below
// depends on that.
ins::InstructionPackage package_of(std::uint64_t n, ins::PackageState state) {
  ins::InstructionPackage package;
  package.id = base::InstructionPackageId{n, n};
  package.version = static_cast<std::uint32_t>(n);
  package.state = state;
  package.fingerprint = std::string(64, 'f');
  package.design_id = base::DesignId{7, 7};
  package.design_hash = "d";
  package.sequence_hash = "s";
  package.machine_configuration_hash = "sha256:" + std::string(64, 'c');
  package.reverse_print = true;
  package.gear_remap_class = ins::GearRemapClass::rounded;
  package.target_gear_count = 80;
  package.rows = {row_of(1, "Pavilion"), row_of(2, "Girdle")};
  return package;
}

// The current package is number 3 and the superseded ones are 1 and 2, in that order. Tests that
// index superseded[0] and superseded[1] rely on this.
ins::InstructionPackages full_packages() {
  return ins::InstructionPackages{
      package_of(3, ins::PackageState::current),
      {package_of(1, ins::PackageState::superseded), package_of(2, ins::PackageState::superseded)}};
}

TEST(InstructionPackagesDocument, RoundTripAndMemberOrder) {
  const ins::InstructionPackages packages = full_packages();
  const Json written = instruction_packages_json(packages);
  // Goes through dumped text instead of handing `written` over directly, so the reader sees what
  // it would see in a saved document.
  const auto read = parse_instruction_packages(Json::parse(written.dump()));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, packages);
  std::vector<std::string> keys;
  // Collects the names in the order in which the object holds them. Comparing vectors checks that
  // order as well as the set, so a reordered writer fails here.
  for (const auto& item : written["current"].items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "version", "state", "hash_schema", "algorithm_version",
                                      "fingerprint", "design_id", "design_hash", "sequence_hash",
                                      "machine_configuration_hash", "projection", "rows"}));
  // These four values are plain fields of the package struct but are nested under "projection" in
  // the document.
  EXPECT_EQ(written["current"]["projection"].dump(),
            R"({"reverse_print":true,"current_quill":false,"gear_remap_class":"rounded",)"
            R"("target_gear_count":80})");
  // Frost is written as null or "frosted", not as a boolean. Row 0 was built with number 1 (odd,
  // not frosted) and row 1 with number 2 (even, frosted).
  EXPECT_EQ(written["current"]["rows"][0]["frost"], nullptr);
  EXPECT_EQ(written["current"]["rows"][1]["frost"], "frosted");
  EXPECT_EQ(written["current"]["rows"][0]["kind"], "float");
}

TEST(InstructionPackagesDocument, DefaultsOfAnAlmostEmptyPackage) {
  for (const char* text :
       {R"({"schema":"instruction-packages-v1.0"})",
        R"({"schema":"instruction-packages-v1.0","current":null,"superseded":null})"}) {
    // Both texts must give the same empty value: a null "current" or "superseded" counts as an
    // absent one.
    const auto read = parse_instruction_packages(Json::parse(text));
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, ins::InstructionPackages{});
  }
  const std::string upper_id = "ABCDEF00-0000-0000-0000-000000000001";
  // Only the two identifiers are given real values here. Null rows read as no rows, and the
  // members left out take the defaults checked below, among them version 1 and the state current.
  const auto package = parse_instruction_package(
      Json{{"id", upper_id}, {"design_id", std::string(32, '1')}, {"rows", nullptr}});
  ASSERT_TRUE(package.has_value());
  EXPECT_EQ(package->id.to_string(), "abcdef00000000000000000000000001");
  EXPECT_EQ(package->version, 1u);
  EXPECT_EQ(package->state, ins::PackageState::current);
  EXPECT_EQ(package->hash_schema, "");
  EXPECT_EQ(package->algorithm_version, "");
  EXPECT_EQ(package->fingerprint, "");
  EXPECT_FALSE(package->reverse_print);
  EXPECT_FALSE(package->current_quill);
  EXPECT_EQ(package->gear_remap_class, ins::GearRemapClass::none);
  EXPECT_EQ(package->target_gear_count, 0u);
  EXPECT_TRUE(package->rows.empty());
}

TEST(InstructionPackagesDocument, Refusals) {
  const std::string id(32, 'a');
  // Both this text and `row` are left without their closing brace, so a case can append further
  // members. The case has to close them itself or go through with_row.
  const std::string package = R"({"id":")" + id + R"(","design_id":")" + id + R"(")";
  const std::string row = R"({"sequence_entry_id":")" + id + R"(","tier_name":"T")";
  // Appends fields to the open row and then closes the row, the rows array, the package and the
  // document, in that order. Fields must start with a comma unless they are empty.
  const auto with_row = [&](const std::string& fields) {
    return R"({"schema":"instruction-packages-v1.0","current":)" + package + R"(,"rows":[)" + row +
           fields + "}]}}";
  };
  struct Case {
    std::string text;
    const char* code;
    const char* subject;
  };
  // Each case is otherwise good up to the member it breaks, which pins the order of the checks: a
  // row with neither side nor kind is refused for its side, and one with a side only for its kind.
  // Refusals of a row's tokens carry its tier name "T" as subject. The superseded row has no
  // tier_name, so its subject is empty.
  std::vector<Case> cases{
      {R"({})", "unsupported_instruction_packages_document", ""},
      {R"({"schema":"instruction-packages-v1.1"})", "unsupported_instruction_packages_document",
       ""},
      {R"({"schema":"instruction-packages-v1.0","current":{"design_id":")" + id + R"("}})",
       "invalid_identifier", "instruction.package.id"},
      {R"({"schema":"instruction-packages-v1.0","current":{"id":")" + id + R"("}})",
       "invalid_identifier", "instruction.package.design_id"},
      {R"({"schema":"instruction-packages-v1.0","current":)" + package + R"(,"state":"Current"}})",
       "invalid_instruction_package_state", ""},
      {R"({"schema":"instruction-packages-v1.0","current":)" + package +
           R"(,"projection":{"gear_remap_class":"close"}}})",
       "invalid_instruction_projection_class", ""},
      {R"({"schema":"instruction-packages-v1.0","current":)" + package +
           R"(,"rows":[{"side":"crown"}]}})",
       "invalid_identifier", "instruction.row.id"},
      {with_row(""), "invalid_instruction_row_side", "T"},
      {with_row(R"(,"side":"crown")"), "invalid_instruction_row_kind", "T"},
      {with_row(R"(,"side":"crown","kind":"meet","gear_remap_class":"Exact")"),
       "invalid_instruction_remap_class", "T"},
      {with_row(R"(,"side":"crown","kind":"meet","frost":"Frosted")"), "invalid_instruction_frost",
       "T"},
      {with_row(R"(,"side":"crown","kind":"meet","published_indexes":null)"),
       "invalid_project_schema", ""},
      {R"({"schema":"instruction-packages-v1.0","current":)" + package + R"(,"version":"2"}})",
       "invalid_project_schema", ""},
      {R"({"schema":"instruction-packages-v1.0","current":)" + package + R"(},"superseded":[)" +
           package + R"(,"rows":[{"sequence_entry_id":")" + id + R"(","side":"top"}]}]})",
       "invalid_instruction_row_side", ""},
      {R"({"schema":"instruction-packages-v1.0","current":7})", "invalid_project_schema", ""},
  };
  // A count or index that a 32-bit field cannot hold as written is refused,
  // never read as another number (-1 as gear 4294967295, 2.5 as 2).
  for (const char* number : {"-1", "2.5", "4294967296"}) {
    // 4294967296 is 2^32, one more than the largest 32-bit value, and would wrap to 0 if it were
    // cut down.
    const std::string n = number;
    cases.push_back({R"({"schema":"instruction-packages-v1.0","current":)" + package +
                         R"(,"version":)" + n + "}}",
                     "invalid_project_schema", ""});
    cases.push_back({R"({"schema":"instruction-packages-v1.0","current":)" + package +
                         R"(,"projection":{"target_gear_count":)" + n + "}}}",
                     "invalid_project_schema", ""});
    // The bad number follows a valid index 3, so checking just the first element of the array
    // would not be enough.
    cases.push_back({with_row(R"(,"side":"crown","kind":"meet","published_indexes":[3,)" + n +
                              "]"),
                     "invalid_project_schema", ""});
  }
  for (const Case& c : cases) {
    const auto read = parse_instruction_packages(Json::parse(c.text));
    ASSERT_FALSE(read.has_value()) << c.text;
    // The reader stops at its first refusal and reports that alone, even where a case lacks
    // several members.
    ASSERT_EQ(read.error().size(), 1u);
    EXPECT_EQ(read.error()[0].code.text(), c.code) << c.text;
    EXPECT_EQ(read.error()[0].subject, c.subject) << c.text;
  }
  // A row without side and kind fails on its side first; the row read with
  // frost null is not frosted and writes null back.
  const auto null_frost = parse_instruction_packages(
      Json::parse(with_row(R"(,"side":"crown","kind":"meet","frost":null)")));
  ASSERT_TRUE(null_frost.has_value());
  EXPECT_FALSE(null_frost->current->rows[0].frost);
}

// The kept text of a load, with unknown members on the document, on each
// package, on its projection and on each row.
std::string kept_text() {
  // The marks name their origin: "row-2-of-3" is row 2 of package 3. As the packages share row
  // identifiers, a mark that ends up in the wrong package shows up by its text.
  Json document = instruction_packages_json(full_packages());
  document["top"] = "t";
  document["current"]["note"] = "current-3";
  document["current"]["projection"]["dial"] = 1;
  document["current"]["rows"][0]["mark"] = "row-1-of-3";
  document["current"]["rows"][1]["mark"] = "row-2-of-3";
  document["superseded"][0]["note"] = "superseded-1";
  document["superseded"][1]["note"] = "superseded-2";
  document["superseded"][1]["rows"][1]["mark"] = "row-2-of-2";
  return document.dump();
}

Json saved_again(const ins::InstructionPackages& packages) {
  // Plays a save after a load: the packages are written afresh, then the unknown members of the
  // kept text are merged in. A failed merge is recorded by the check, and the null fallback avoids
  // reading a value that is not there.
  const auto merged =
      merge_instruction_packages_source(kept_text(), instruction_packages_json(packages));
  EXPECT_TRUE(merged.has_value());
  return merged.value_or(Json());
}

TEST(InstructionPackagesDocument, UnknownMembersStayWithTheirRecords) {
  const Json unchanged = saved_again(full_packages());
  // Compares dumped text, so an unchanged save must keep the unknown members in their places and
  // not merely somewhere in the object.
  EXPECT_EQ(unchanged.dump(), Json::parse(kept_text()).dump());

  // The current package is replaced by a new one and moves to superseded;
  // package 1 is dropped; package 3 loses its first row.
  ins::InstructionPackages next = full_packages();
  // Copied before next.current is overwritten below, because this record lives on as a superseded
  // package.
  ins::InstructionPackage old_current = *next.current;
  old_current.state = ins::PackageState::superseded;
  // With its first row gone, the remaining row moves from index 1 to index 0. Its mark can follow
  // only if rows are matched by entry identifier and not by position.
  old_current.rows.erase(old_current.rows.begin());
  next.current = package_of(4, ins::PackageState::current);
  // The list is built from copies before the assignment replaces the vector, so reading
  // next.superseded[1] here is sound. Package 2 moves to index 0 and package 3 takes index 1.
  next.superseded = {next.superseded[1], old_current};
  const Json saved = saved_again(next);

  EXPECT_EQ(saved["top"], "t");
  // Package 4 stands where package 3 stood and has rows with the same identifiers, yet it inherits
  // nothing: members belong to the package's identity, not to the "current" slot.
  EXPECT_FALSE(saved["current"].contains("note"));
  EXPECT_FALSE(saved["current"]["projection"].contains("dial"));
  for (const Json& row : saved["current"]["rows"]) EXPECT_FALSE(row.contains("mark"));
  ASSERT_EQ(saved["superseded"].size(), 2u);
  EXPECT_EQ(saved["superseded"][0]["note"], "superseded-2");
  EXPECT_EQ(saved["superseded"][0]["rows"][1]["mark"], "row-2-of-2");
  EXPECT_EQ(saved["superseded"][1]["note"], "current-3");
  EXPECT_EQ(saved["superseded"][1]["projection"]["dial"], 1);
  // State is a known member, so the new value wins over the "current" in the kept text. Merging
  // only brings back what the writer does not know.
  EXPECT_EQ(saved["superseded"][1]["state"], "superseded");
  ASSERT_EQ(saved["superseded"][1]["rows"].size(), 1u);
  EXPECT_EQ(saved["superseded"][1]["rows"][0]["mark"], "row-2-of-3");

  // Whatever was merged reads back as the packages that were saved.
  const auto read = parse_instruction_packages(saved);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, next);
}

TEST(InstructionPackagesDocument, MutatedDocumentsNeverCrashOrThrow) {
  const std::vector<std::string> fixtures{
      kept_text(), instruction_packages_json(ins::InstructionPackages{}).dump()};
  std::size_t accepted = 0;
  test_support::run_mutations(
      fixtures, 0x696e7374ULL, test_support::mutation_runs(3000), [&](std::string_view text) {
        // A mutated text may be refused by the JSON parser or by the package reader, and both are
        // fine. No exception is caught here, unlike in the machine profiles test: this reader has
        // to return a wrong JSON type as a refusal.
        const auto parsed = parse_json(text, archive::Limits{}, "instruction_packages.json");
        if (!parsed) return;
        const auto read = parse_instruction_packages(*parsed);
        if (!read) return;
        ++accepted;
        // The mutated text itself serves as the kept source, so the merge also meets damaged
        // unknown members. It must succeed for a text the reader accepted, and must not alter what
        // is read back.
        const auto merged =
            merge_instruction_packages_source(text, instruction_packages_json(*read));
        ASSERT_TRUE(merged.has_value());
        const auto again = parse_instruction_packages(*merged);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *read);
      });
  // Guards against an empty pass in which the mutated texts were all refused and the round trip
  // was never tried.
  EXPECT_GT(accepted, 0u);
}

}  // namespace
}  // namespace orvel::project
