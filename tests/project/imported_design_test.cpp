// A project holding imported designs saves and loads back equal: the source
// file travels as the blob its hash names, and older text that held the
// bare digits still finds its blob. Run on the import fixtures and their
// seeded mutations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base.hpp"
#include "import/storable_fixtures.hpp"
#include "project/project.hpp"
#include "support/mutation.hpp"

namespace orvel::project {
namespace {

const archive::Limits limits{};

Project holding(std::vector<domain::Design> designs) {
  Project project;
  project.id = base::ProjectId{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  project.title = "Imported";
  project.designs = std::move(designs);
  return project;
}

// The first member in which two designs differ, for the failure message.
std::string first_difference(const domain::Design& a, const domain::Design& b) {
  if (a.id != b.id) return "id";
  if (a.stable_key != b.stable_key || a.name != b.name) return "key or name";
  if (a.gear != b.gear || a.gear_rotation != b.gear_rotation) return "gear";
  if (a.radial_fold != b.radial_fold || a.bilateral_mirror != b.bilateral_mirror) return "symmetry";
  if (a.designed_refractive_index != b.designed_refractive_index) return "refractive index";
  if (a.headings != b.headings || a.footnotes != b.footnotes ||
      a.continuation_instructions != b.continuation_instructions) {
    return "texts";
  }
  if (a.precision != b.precision) return "precision";
  if (a.cutting_sequence != b.cutting_sequence) return "cutting sequence";
  if (a.lineage != b.lineage) return "lineage";
  const domain::SourceProvenance& p = a.provenance;
  const domain::SourceProvenance& q = b.provenance;
  if (p.id != q.id || p.source_hash != q.source_hash) return "provenance hash";
  if (p.source_bytes != q.source_bytes) return "provenance bytes";
  if (p.losses != q.losses) return "provenance losses";
  if (p != q) return "provenance texts";
  if (a.tiers.size() != b.tiers.size()) return "tier count";
  for (std::size_t i = 0; i < a.tiers.size(); ++i) {
    const domain::Tier& t = a.tiers[i];
    const domain::Tier& u = b.tiers[i];
    const std::string at = "tier " + t.stable_key + " ";
    if (t.generator.listing != u.generator.listing) return at + "listing";
    if (t.generator.mast_angle_radians != u.generator.mast_angle_radians) return at + "angle";
    if (t.generator.offset != u.generator.offset) return at + "offset";
    if (t.generator != u.generator) return at + "generator";
    if (t != u) return at + "fields";
  }
  return a == b ? "" : "elsewhere";
}

// Saved and loaded: the same designs, the source bytes re-attached from
// their blob. Returns false (with a failure) when the save or load failed.
bool saves_and_loads_back(const std::vector<domain::Design>& designs) {
  const auto bytes = encode(holding(designs), limits);
  EXPECT_TRUE(bytes.has_value()) << (bytes ? ""
                                           : bytes.error()[0].code.string() + " " +
                                                 bytes.error()[0].subject);
  if (!bytes) return false;
  const auto loaded = decode(*bytes, limits);
  EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error()[0].code.string());
  if (!loaded) return false;
  EXPECT_TRUE(loaded->warnings.empty());
  EXPECT_EQ(loaded->project.designs.size(), designs.size());
  bool equal = loaded->project.designs.size() == designs.size();
  for (std::size_t i = 0; equal && i < designs.size(); ++i) {
    const std::string difference = first_difference(loaded->project.designs[i], designs[i]);
    EXPECT_EQ(difference, "") << designs[i].stable_key;
    equal = equal && difference.empty();
  }
  return equal;
}

TEST(ImportedDesigns, EveryFixtureSavesAndLoadsBackEqual) {
  std::vector<domain::Design> designs;
  int key = 0;
  for (const importing::fixture::NamedFile& file : importing::fixture::storable_files()) {
    const importing::DesignImportOutcome outcome =
        importing::fixture::import_file(file, "design-" + std::to_string(key++));
    ASSERT_TRUE(outcome.design) << file.name;
    EXPECT_TRUE(saves_and_loads_back({*outcome.design})) << file.name;
    designs.push_back(*outcome.design);
  }
  // All together, in one project: one blob each.
  EXPECT_TRUE(saves_and_loads_back(designs));
}

// A designs document written when the source hash was stored as bare
// digits: the design loads with the stored form and its source bytes, and
// a design still holding the bare form saves under the same blob.
TEST(ImportedDesigns, BareSourceHashOfOlderTextStillNamesItsBlob) {
  const importing::DesignImportOutcome outcome =
      importing::fixture::import_file(importing::fixture::storable_files().at(0));
  ASSERT_TRUE(outcome.design);
  domain::Design bare = *outcome.design;
  const std::string stored = bare.provenance.source_hash;
  ASSERT_TRUE(stored.starts_with("sha256:"));
  bare.provenance.source_hash = stored.substr(7);
  const auto bytes = encode(holding({bare}), limits);
  ASSERT_TRUE(bytes.has_value()) << bytes.error()[0].code.string();
  const auto loaded = decode(*bytes, limits);
  ASSERT_TRUE(loaded.has_value());
  ASSERT_EQ(loaded->project.designs.size(), 1U);
  EXPECT_EQ(loaded->project.designs[0].provenance.source_hash, stored);
  EXPECT_EQ(loaded->project.designs[0], *outcome.design);

  // The designs document of older text, read alone.
  document::Json object = design_json(*outcome.design);
  object["provenance"]["source_hash"] = stored.substr(7);
  const auto read = parse_design(object, false);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->provenance.source_hash, stored);
}

TEST(ImportedDesigns, MutatedFilesThatImportSaveAndLoadBack) {
  std::vector<std::string> texts;
  std::vector<std::string> names;
  for (const importing::fixture::NamedFile& file : importing::fixture::storable_files()) {
    texts.push_back(file.text);
    names.push_back(file.name);
  }
  std::size_t turn = 0;
  std::size_t imported = 0;
  const std::size_t runs = test_support::mutation_runs(1500);
  const std::size_t seen =
      test_support::run_mutations(texts, 0x70726f6a, runs, [&](std::string_view input) {
        const importing::fixture::NamedFile file{names[turn++ % names.size()], std::string(input)};
        if (::testing::Test::HasFailure()) return;  // the first failing input says enough
        const importing::DesignImportOutcome outcome = importing::fixture::import_file(file);
        if (!outcome.design) return;
        ++imported;
        ASSERT_TRUE(saves_and_loads_back({*outcome.design})) << "input:\n" << input;
      });
  EXPECT_EQ(seen, runs);
  EXPECT_GT(imported, runs / 20);
}

}  // namespace
}  // namespace orvel::project
