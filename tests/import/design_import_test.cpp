// Design import: the adapter chosen by content before name, the outcome
// stamped with its media type, one stone from either format, and the whole
// path run on damaged files and from several threads at once.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "import/design_import.hpp"
#include "support/mutation.hpp"

namespace orvel::importing {
namespace {

// Returns a view, not a copy: the text must outlive every use of the span. The callers here pass
// string literals or strings that live past the import call.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Leaves the request's last two fields, the design name and the declared rights, empty. The file
// name and key are taken by value so they can be moved into the request.
DesignImportOutcome import_text(std::string_view text, std::string file_name,
                                std::string key = "demo") {
  return import_design(
      DesignImportRequest{bytes_of(text), std::move(file_name), std::move(key), "", ""});
}

constexpr std::string_view asc_file = "GemCad 5.0\ng 96 0.0\ny 1 n\na 30 1 3\n";
constexpr std::string_view gcs_file =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GemCutStudio version=\"1\"><index gear=\"96\"/>"
    "<tier angle=\"0\" depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier></GemCutStudio>";

constexpr std::string_view asc_type = "text/x-gemcad-asc";
constexpr std::string_view gcs_type = "application/x-gemcutstudio+xml";

TEST(DesignImport, RegistryRows) {
  const std::span<const Adapter> rows = adapters();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].media_type, asc_type);
  EXPECT_EQ(rows[0].extension, ".asc");
  EXPECT_EQ(rows[1].media_type, gcs_type);
  EXPECT_EQ(rows[1].extension, ".gcs");
}

// Which adapter runs, by content first and by the name's extension after.
TEST(DesignImport, ChoosesTheAdapter) {
  // An empty media_type is the expectation that no adapter is chosen.
  struct Case {
    std::string text;
    std::string name;
    std::string_view media_type;
  };
  const std::string white_4100(4100, ' ');
  // Content rows: a byte order mark and leading white space are skipped, the root element's name
  // must match whole and in case, and a bare XML declaration or a leading comment decides nothing.
  // "GemCad 5.0" is 10 characters, so after 4086 spaces it ends at byte 4096 and is found, while
  // after 4087 it ends at 4097 and is not. Name rows: the extension matches in either case, ".gcs"
  // alone counts as one, and "gcs" without a dot does not.
  const std::vector<Case> cases{
      {"\xEF\xBB\xBF\n\n" + std::string(asc_file), "design.gcs", asc_type},
      {std::string(asc_file), "design.gcs", asc_type},
      {"GemCad 4.51\ng 96 0.0\ny 1 n\na 30 1 3\n", "x", asc_type},
      {std::string(gcs_file), "design.asc", gcs_type},
      {"<GemCutStudio", "x", gcs_type},
      {"  <GemCutStudio\tversion=\"1\"/>", "x", gcs_type},
      {"<?xml version=\"1.0\"?>", "x", ""},
      {"<GemCutStudioX/>", "x", ""},
      {"<gemcutstudio/>", "x", ""},
      {"<!-- c --><GemCutStudio/>", "x", ""},
      {"<!-- c --><GemCutStudio/>", "x.GCS", gcs_type},
      {"gemcad 5.0\n", "x", ""},
      {"gemcad 5.0\n", "x.Asc", asc_type},
      {white_4100 + "GemCad 5.0\n", "x", ""},
      {std::string(4087, ' ') + "GemCad 5.0\n", "x", ""},
      {std::string(4086, ' ') + "GemCad 5.0\n", "x", asc_type},
      {"", ".gcs", gcs_type},
      {"", "x.gc", ""},
      {"", "gcs", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const DesignImportOutcome outcome = import_text(c.text, c.name);
    // Compares the media type and not the status, because several of these texts choose an adapter
    // that then refuses them. The excerpt is cut to 40 characters so the rows padded with
    // thousands of spaces stay readable.
    EXPECT_EQ(outcome.media_type, c.media_type) << c.name << " " << c.text.substr(0, 40);
  }
}

TEST(DesignImport, NoAdapterIsOneRefusal) {
  const DesignImportOutcome outcome = import_text("solid cube\n", "cube.stl");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_FALSE(outcome.design.has_value());
  EXPECT_TRUE(outcome.media_type.empty());
  // Must stop the test on failure, since the next line takes a reference to element 0.
  ASSERT_EQ(outcome.diagnostics.size(), 1U);
  const base::Diagnostic& d = outcome.diagnostics[0];
  EXPECT_EQ(d.code, "unsupported_design_media_type");
  EXPECT_EQ(d.message_key, "import.unsupported_design_media_type");
  EXPECT_EQ(d.subject, "cube.stl");
  EXPECT_EQ(d.component_version, "orvel-design-import-v1");
  EXPECT_EQ(d.source_line, 0U);
}

// With empty content the extension picks the adapter, and its own diagnostic comes back in place
// of the general unsupported-type one. The media type is stamped even though no design results.
TEST(DesignImport, ChosenAdapterRefusalIsKept) {
  const DesignImportOutcome empty = import_text("", "design.gcs");
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.media_type, gcs_type);
  ASSERT_EQ(empty.diagnostics.size(), 1U);
  EXPECT_EQ(empty.diagnostics[0].code, "gcs_invalid_xml");
  // GemCad content that the reader refuses is not handed to the other adapter.
  const DesignImportOutcome refused = import_text("GemCad 5.0\n", "design.gcs");
  EXPECT_EQ(refused.media_type, asc_type);
  EXPECT_NE(base::find_diagnostic(refused.diagnostics, "missing_gear_record"), nullptr);
}

TEST(DesignImport, StampsTheMediaTypeAndPassesTheRequest) {
  const DesignImportOutcome outcome = import_design(
      DesignImportRequest{bytes_of(asc_file), "round.asc", "local-1", "Round", "mine"});
  // Ends the test if the import fails, because the lines below dereference the optional design.
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.design->provenance.source_media_type, asc_type);
  EXPECT_EQ(outcome.design->provenance.original_filename, "round.asc");
  EXPECT_EQ(outcome.design->provenance.declared_rights, "mine");
  EXPECT_EQ(outcome.design->stable_key, "local-1");
  EXPECT_EQ(outcome.design->name, "Round");
  // The compatibility entry runs the GemCad adapter whatever the name and content.
  const DesignImportOutcome forced = internal::import_asc_compatibility(
      DesignImportRequest{bytes_of(gcs_file), "x.gcs", "k", "", ""});
  EXPECT_EQ(forced.media_type, asc_type);
  EXPECT_EQ(forced.status, 2);
}

// to_chars writes the shortest text that parses back to the same double, independent of locale, so
// no precision is lost on the way into the XML. It adds no terminating zero, hence the string is
// built from the two pointers.
std::string number(double value) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The same round preform written by hand in both formats. The Gem Cut
// Studio file states each facet by its stored normal at azimuth 2 pi k / 96
// for index k, and its tier angle from +Z (a pavilion at 41.5 degrees is at
// 138.5).
std::string round_preform_gcs() {
  struct Tier {
    double angle_from_z;
    double depth;
    std::vector<int> indexes;
  };
  // Tiers and indexes follow the order of round_preform_asc, because the listings are later
  // compared for exact equality. The pavilion's 138.5 is 180 - 41.5.
  const std::vector<Tier> tiers{
      {138.5, 1.0, {96, 12, 24, 36, 48, 60, 72, 84}},
      {90, 1.05, {6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90, 96}},
      {35, 1.1, {96, 12, 24, 36, 48, 60, 72, 84}},
      {0, 0.6, {96}}};
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GemCutStudio version=\"1\">\n"
      "<index gear=\"96\"/>\n";
  for (const Tier& tier : tiers) {
    text +=
        "<tier angle=\"" + number(tier.angle_from_z) + "\" depth=\"" + number(tier.depth) + "\">";
    const double a = tier.angle_from_z * std::numbers::pi / 180.0;
    for (const int k : tier.indexes) {
      // Index 96 wraps to azimuth 0; index 12 gives pi / 4 and index 24 gives pi / 2, towards +y.
      const double z = 2.0 * std::numbers::pi * (k % 96) / 96.0;
      const double nx = tier.angle_from_z == 0 ? 0.0 : std::sin(a) * std::cos(z);
      const double ny = tier.angle_from_z == 0 ? 0.0 : std::sin(a) * std::sin(z);
      text += "<facet nx=\"" + number(nx) + "\" ny=\"" + number(ny) + "\" nz=\"" +
              number(std::cos(a)) + "\"/>";
    }
    text += "</tier>\n";
  }
  return text + "</GemCutStudio>\n";
}

// A negative angle marks the pavilion. The line " 90 96" continues the record above it: 14 indexes
// there and 2 here make the girdle's 16.
constexpr std::string_view round_preform_asc =
    "GemCad 5.0\n"
    "g 96 0.0\n"
    "y 1 n\n"
    "a -41.5 1.0 96 12 24 36 48 60 72 84\n"
    "a 90 1.05 6 12 18 24 30 36 42 48 54 60 66 72 78 84\n"
    " 90 96\n"
    "a 35 1.1 96 12 24 36 48 60 72 84\n"
    "a 0 0.6 96\n";

// Finds a tier by side so that the comparison does not depend on the order of tiers in either
// design. The reference points into the design, which must stay alive; a missing side throws and
// so fails the test.
const domain::Tier& on_side(const domain::Design& design, domain::FacetSide side) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.side == side) return tier;
  }
  throw std::logic_error("no tier on that side");
}

TEST(DesignImport, OneStoneFromEitherFormat) {
  const std::string gcs = round_preform_gcs();
  const DesignImportOutcome asc = import_text(round_preform_asc, "round.asc");
  const DesignImportOutcome xml = import_text(gcs, "round.gcs");
  ASSERT_EQ(asc.status, 0);
  ASSERT_EQ(xml.status, 0) << (xml.diagnostics.empty() ? "" : xml.diagnostics[0].message_key);
  ASSERT_EQ(asc.design->tiers.size(), 4U);
  ASSERT_EQ(xml.design->tiers.size(), 4U);
  for (const domain::FacetSide side : {domain::FacetSide::pavilion, domain::FacetSide::girdle,
                                       domain::FacetSide::crown, domain::FacetSide::table}) {
    const domain::Tier& a = on_side(*asc.design, side);
    const domain::Tier& b = on_side(*xml.design, side);
    // The angle and offset get a tolerance because one format states the angle in degrees and the
    // other also passes through sines and cosines; the index listing must agree exactly.
    EXPECT_NEAR(a.generator.mast_angle_radians, b.generator.mast_angle_radians, 1e-12);
    EXPECT_NEAR(a.generator.offset, b.generator.offset, 1e-12);
    EXPECT_EQ(a.generator.listing, b.generator.listing);
  }
  // Pins the identifier itself, so a change in how it is derived shows up here even if both
  // formats change together. It is equal across formats although file names and media types
  // differ.
  EXPECT_EQ(asc.design->id.to_string(), "869a39ee73327685661a23f1196e27d7");
  EXPECT_EQ(asc.design->id, xml.design->id);
  const DesignImportOutcome asc_again = import_text(round_preform_asc, "round.asc");
  const DesignImportOutcome xml_again = import_text(gcs, "round.gcs");
  // Whole designs are compared only within one format, since the provenance records the source
  // media type and file name.
  EXPECT_EQ(*asc.design, *asc_again.design);
  EXPECT_EQ(*xml.design, *xml_again.design);
}

// The library's folder scan imports on a worker while the interface imports
// too: results on several threads equal the result on one.
TEST(DesignImport, ReentrantAcrossThreads) {
  const std::string gcs = round_preform_gcs();
  const DesignImportOutcome asc_alone = import_text(round_preform_asc, "a.asc");
  const DesignImportOutcome gcs_alone = import_text(gcs, "a.gcs");
  std::vector<std::thread> workers;
  // One int per thread, so workers write to separate memory locations; std::vector<bool> packs its
  // elements into shared bytes and would race.
  std::vector<int> same(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The loop counter is captured by value because it changes while workers run. The rest is
    // captured by reference and outlives them thanks to the joins below.
    workers.emplace_back([&, t] {
      bool all = true;
      for (int i = 0; i < 20; ++i) {
        all = all && *import_text(round_preform_asc, "a.asc").design == *asc_alone.design;
        all = all && *import_text(gcs, "a.gcs").design == *gcs_alone.design;
      }
      same[t] = all ? 1 : 0;
    });
  }
  // Every worker must finish before its flag is read.
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(same, (std::vector<int>{1, 1, 1, 1}));
}

TEST(DesignImportMutation, SurvivesMutatedFiles) {
  const std::vector<std::string> fixtures{std::string(round_preform_asc), round_preform_gcs(),
                                          std::string(asc_file), std::string(gcs_file)};
  // The names rotate independently of the input, so damaged content meets a matching extension,
  // the other format's extension, and none at all.
  const char* names[] = {"a.asc", "a.gcs", "a", ""};
  std::size_t turn = 0;
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x696d7001, test_support::mutation_runs(3000), [&](std::string_view input) {
        const DesignImportOutcome outcome = import_text(input, names[turn++ % 4]);
        // A design is present exactly when the status is not 2, so status 1 still carries one. A
        // failed ASSERT returns from this callback only, not from the test.
        ASSERT_EQ(outcome.design.has_value(), outcome.status != 2);
        ASSERT_LE(outcome.status, 2);
      });
  // Confirms that the requested number of inputs really ran, so a run that stopped early cannot
  // pass.
  EXPECT_EQ(seen, test_support::mutation_runs(3000));
}

}  // namespace
}  // namespace orvel::importing
