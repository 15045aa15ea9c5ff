// The Gem Cut Studio reader: its hardening against what an XML processor
// could fetch, expand or include, its limits, and what it keeps of a file.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compatibility/gcs/gcs.hpp"
#include "compatibility/gcs/gcs_fixtures.hpp"
#include "support/mutation.hpp"

namespace orvel::compatibility::gcs {
namespace {

using fixture::bytes_of;
using fixture::document;
using namespace std::string_literals;

// Runs short XML texts through parse and checks the status, the findings and the intermediate
// result in ir. Status 0 means nothing worse than a note, 1 a warning with the result kept, and 2
// a refusal. Hardening and limit failures are expected as a single finding, while faults in values
// are gathered so that several can be reported from one file. Each test builds its own text and
// limits and shares nothing with the others. The last test sends mutated files through both parse
// and import_design and holds them to the same rule: a result is present exactly when the status
// is not 2.
ParseOutcome read(std::string_view text, const ParseLimits& limits = {}) {
  return parse(bytes_of(text), limits);
}

// Null means that no finding has the code, so tests assert on the pointer before reading through
// it. Where the outcome is a temporary, the pointer is compared within the same expression and not
// kept.
const base::Diagnostic* find(const ParseOutcome& outcome, std::string_view code) {
  return base::find_diagnostic(outcome.diagnostics, code);
}

// The depth counts the root, which is why both loops start at 1: nested(3) is the root with two x
// elements inside it, and nested(33) holds 32 of them. Opening and closing tags must run the same
// number of times to keep the text well formed.
std::string nested(int depth) {
  std::string text = "<GemCutStudio>";
  for (int i = 1; i < depth; ++i) text += "<x>";
  for (int i = 1; i < depth; ++i) text += "</x>";
  return text + "</GemCutStudio>";
}

// Each refused with exactly its one code before any value is read.
TEST(GcsReader, HardeningTable) {
  struct Case {
    std::string text;
    const char* code;
  };
  // 4097 two-byte characters, 8194 bytes in all. The limits test reads 4096 of the same character,
  // so the two together pin the attribute bound to within one character; change them as a pair.
  const std::string multibyte_4097 = [] {
    std::string v;
    for (int i = 0; i < 4097; ++i) v += "\xC3\xA9";
    return v;
  }();
  // The first case holds both a DOCTYPE and an external entity, and the entity code is the one
  // expected. A DOCTYPE inside a comment is refused too, although an XML tree would hold no such
  // declaration. Of the encoding names, mixed case and the spelling without a hyphen are refused.
  // Texts with a NUL need an explicit length or the s suffix, since a plain literal converted to
  // std::string would end at the NUL; the length 16 is the NUL plus the 15 characters of the empty
  // root element.
  const std::vector<Case> cases{
      {"<!DOCTYPE g [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><GemCutStudio>&e;</GemCutStudio>",
       "xml_external_entity_disabled"},
      {"<!DOCTYPE GemCutStudio><GemCutStudio/>", "xml_dtd_disabled"},
      {"<!-- <!DOCTYPE x> --><GemCutStudio/>", "xml_dtd_disabled"},
      {"<?xml-stylesheet href=\"a.xsl\"?><GemCutStudio/>", "xml_stylesheet_disabled"},
      {document("<xi:include href=\"other.xml\"/>"), "xml_xinclude_disabled"},
      {document("<tier angle=\"1\"><include xmlns=\"http://www.w3.org/2001/XInclude\"/></tier>"),
       "xml_xinclude_disabled"},
      {nested(33), "xml_depth_limit_exceeded"},
      {document("<info title=\"" + multibyte_4097 + "\"/>"), "xml_attribute_limit_exceeded"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><GemCutStudio/>",
       "gcs_unsupported_encoding"},
      {"<?xml version=\"1.0\" encoding=\"Utf-8\"?><GemCutStudio/>", "gcs_unsupported_encoding"},
      {"<?xml version=\"1.0\" encoding=\"UTF8\"?><GemCutStudio/>", "gcs_unsupported_encoding"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8?><GemCutStudio/>", "gcs_unsupported_encoding"},
      {"<GemCutStudio title=\"\xE9\"/>", "gcs_unsupported_encoding"},
      {"<GemCutStudio title=\"\xC0\xAF\"/>", "gcs_unsupported_encoding"},      // overlong
      {"<GemCutStudio title=\"\xED\xA0\x80\"/>", "gcs_unsupported_encoding"},  // surrogate
      {std::string("\0<GemCutStudio/>", 16), "gcs_unsupported_encoding"},
      // A NUL anywhere, where the tree parser would stop and leave the rest
      // of the file unread.
      {"\xEF\xBB\xBF\0<GemCutStudio/>"s, "gcs_unsupported_encoding"},
      {document(std::string(fixture::table_tier) + "\0<tier angle=\"90\"><facet/></tier>"s),
       "gcs_unsupported_encoding"},
      {document("<info title=\"a\0b\"/>"s + std::string(fixture::table_tier)),
       "gcs_unsupported_encoding"},
      {document(fixture::table_tier) + "\0"s, "gcs_unsupported_encoding"},
      {"<GemCutStudio><tier>", "gcs_invalid_xml"},
      {"", "gcs_invalid_xml"},
      {"<Gem/>", "gcs_missing_or_incorrect_root"},
  };
  for (const Case& c : cases) {
    const ParseOutcome outcome = read(c.text);
    EXPECT_EQ(outcome.status, 2) << c.code;
    // Asserted before the first entry is read, since indexing an empty vector is undefined. The
    // exact count also shows that a refused file is not searched for further findings: a root
    // without a gear, as in several cases, gets no second report.
    ASSERT_EQ(outcome.diagnostics.size(), 1U) << c.code << ": " << c.text.substr(0, 80);
    EXPECT_EQ(outcome.diagnostics[0].code, c.code) << c.text.substr(0, 80);
    // The prefix goes before the whole code, even one that starts with xml_: xml_dtd_disabled
    // becomes gcs.xml_dtd_disabled.
    EXPECT_EQ(outcome.diagnostics[0].message_key, std::string("gcs.") + c.code);
    EXPECT_EQ(outcome.diagnostics[0].component_version, "orvel-gcs-adapter-v1");
  }
}

// The declarations read as UTF-8: either spelling of the name, either quote,
// or no encoding at all.
TEST(GcsReader, AcceptedDeclarations) {
  for (const char* declaration :
       {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
        "<?xml version='1.0' encoding='utf-8'?>", "<?xml version=\"1.0\"?>", ""}) {
    // Assembled by hand because document always writes its own declaration. The empty entry makes
    // the text begin directly with the root element.
    const std::string text = std::string(declaration) + "<GemCutStudio><index gear=\"96\"/>" +
                             std::string(fixture::table_tier) + "</GemCutStudio>";
    const ParseOutcome outcome = read(text);
    EXPECT_EQ(outcome.status, 0) << declaration;
    // Status 0 would still allow notes, so the list itself is checked to be empty.
    EXPECT_TRUE(outcome.diagnostics.empty()) << declaration;
  }
}

TEST(GcsReader, SizeDepthAndCountLimits) {
  const std::string text = document(fixture::table_tier);
  ParseLimits limits;
  // The byte limit is inclusive: a text exactly as long as the limit reads, and lowering the limit
  // by one byte refuses the same text.
  limits.max_bytes = text.size();
  EXPECT_EQ(read(text, limits).status, 0);
  limits.max_bytes = text.size() - 1;
  EXPECT_EQ(read(text, limits).diagnostics.at(0).code, "gcs_byte_limit_exceeded");

  // 32 levels are allowed, and the hardening table refuses 33. Only the absence of the depth code
  // is checked, because a root with nothing but x elements has neither gear nor tiers and cannot
  // read cleanly.
  EXPECT_EQ(find(read(nested(32)), "xml_depth_limit_exceeded"), nullptr);
  // Nesting far past the limit, to the byte limit, is refused without
  // walking (or recursing) deeper than the limit.
  const ParseOutcome deep = read(nested(1'000'000));
  ASSERT_EQ(deep.diagnostics.size(), 1U);
  EXPECT_EQ(deep.diagnostics[0].code, "xml_depth_limit_exceeded");

  struct Case {
    // A pointer to member lets one loop lower a different limit in each case while the other
    // limits keep their defaults.
    std::uint64_t ParseLimits::*limit;
    const char* code;
  };
  for (const Case& c : {Case{&ParseLimits::max_elements, "xml_element_limit_exceeded"},
                        Case{&ParseLimits::max_tiers, "gcs_tier_limit_exceeded"},
                        Case{&ParseLimits::max_facets, "gcs_facet_limit_exceeded"},
                        Case{&ParseLimits::max_vertices, "gcs_vertex_limit_exceeded"}}) {
    ParseLimits small;
    // Member access binds tighter than the pointer-to-member operator, so this sets the field of
    // small that c.limit points to.
    small.*c.limit = 1;
    // Holds two tiers, two facets and two vertices, so a limit of 1 is passed by the second of
    // whichever kind is limited. The second tier is also empty, which ValueFindings shows to be a
    // finding of its own; the single diagnostic expected below therefore also shows that a limit
    // is reported alone.
    const std::string two = document(
        "<tier angle=\"0\" depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"1\"><vertex x=\"0\" y=\"0\" "
        "z=\"1\"/><vertex x=\"1\" y=\"0\" z=\"1\"/></facet><facet/></tier><tier angle=\"1\"/>");
    const ParseOutcome outcome = read(two, small);
    ASSERT_EQ(outcome.diagnostics.size(), 1U) << c.code;
    EXPECT_EQ(outcome.diagnostics[0].code, c.code);
  }

  std::string multibyte_4096;
  for (int i = 0; i < 4096; ++i) multibyte_4096 += "\xC3\xA9";
  // This attribute is 8192 bytes long and must still read with status 0. The table tier is there
  // because a document without tiers is refused as empty.
  EXPECT_EQ(
      read(document(std::string(fixture::table_tier) + "<info title=\"" + multibyte_4096 + "\"/>"))
          .status,
      0);
}

// Coordinates and depths up to a billion in size read; one a little past it
// is refused, whichever attribute holds it.
TEST(GcsReader, TheCoordinateBoundIsABillion) {
  for (const char* value : {"1e9", "-1e9", "1.0000001e9", "-1.0000001e9"}) {
    // The expectation is taken from the spelling: the two values at the bound are written without
    // a decimal point and the two beyond it with one. 1.0000001e9 is 1000000100, a hundred too
    // large. A new value such as 5.0e8 would be misjudged as outside, so keep to this spelling or
    // replace the test.
    const bool within = std::string_view(value).find('.') == std::string_view::npos;
    const std::string v(value);
    // The same value is placed in turn in a tier depth, a vertex coordinate and a component of a
    // stored normal, three places that the reader must bound alike.
    for (const std::string& body :
         {"<tier angle=\"0\" depth=\"" + v + "\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>",
          "<tier angle=\"0\" depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"1\"><vertex x=\"" + v +
              "\" y=\"0\" z=\"1\"/></facet></tier>",
          "<tier angle=\"0\" depth=\"1\"><facet nx=\"0\" ny=\"" + v + "\" nz=\"1\"/></tier>"}) {
      const ParseOutcome outcome = read(document(body));
      // Compares presence with expectation in both directions, so a missing refusal and a needless
      // one both fail. The status is left out, as only this one code matters here.
      EXPECT_EQ(find(outcome, "gcs_coordinate_limit_exceeded") == nullptr, within) << body;
    }
  }
}

TEST(GcsReader, ReadsWhatTheFileSays) {
  // Starts with a UTF-8 byte order mark, which must neither disturb the declaration after it nor
  // vanish from the kept source. The gear is written 096 and must read as decimal 96.
  const std::string text =
      "\xEF\xBB\xBF" +
      document(
          "<info title=\"Oval\" author=\"A\" date=\"2020\"/>"
          "<tier angle=\"139\" depth=\"1.5\" name=\"P\" instructions=\"first\" guide=\"1\">"
          "<facet nx=\"0.1\" ny=\"0.2\" nz=\"-0.7\" index_angle=\"12.5\" frosting=\"true\">"
          "<vertex x=\"1\" y=\"2\" z=\"3\"/></facet></tier>"
          "<render refractive_index=\"1.76\" dispersion=\"0.018\" density=\"4\"/>",
          "<index gear=\"096\" base=\"0\" symmetry=\"8\" mirror=\"1\"/>");
  const ParseOutcome outcome = read(text);
  ASSERT_EQ(outcome.status, 0);
  const ParseIr& ir = *outcome.ir;
  EXPECT_EQ(ir.format, "Gem Cut Studio XML");
  EXPECT_EQ(ir.version, 1.0);
  EXPECT_EQ(ir.gear, 96U);
  EXPECT_EQ(ir.symmetry, 8.0);
  EXPECT_EQ(ir.refractive_index, 1.76);
  // Title and author appear as bare text in the first two places; other attributes follow with
  // their name in front, as the date does.
  EXPECT_EQ(ir.info_lines, (std::vector<std::string>{"Oval", "A", "date: 2020"}));
  // Only the names are listed, and the refractive index is absent because it has a field of its
  // own.
  EXPECT_EQ(ir.render_metadata, (std::vector<std::string>{"render.dispersion", "render.density"}));
  ASSERT_EQ(ir.tiers.size(), 1U);
  const ParsedTier& tier = ir.tiers[0];
  EXPECT_EQ(tier.angle_degrees, 139.0);
  EXPECT_EQ(tier.depth, 1.5);
  EXPECT_EQ(tier.name, "P");
  EXPECT_EQ(tier.instructions, "first");
  // The tier does not write this attribute, so true is the default; guide is written as 1 in the
  // text.
  EXPECT_TRUE(tier.visible);
  EXPECT_TRUE(tier.guide);
  ASSERT_EQ(tier.facets.size(), 1U);
  // The squares of these components sum to 0.54, so this is not a unit vector. The reader keeps it
  // as written and does not scale it.
  EXPECT_EQ(tier.facets[0].stored_normal, (geometry::Vec3{0.1, 0.2, -0.7}));
  EXPECT_EQ(tier.facets[0].index_angle, 12.5);
  EXPECT_TRUE(tier.facets[0].frosting);
  EXPECT_EQ(tier.facets[0].vertices, (std::vector<ParsedVertex>{{1, 2, 3}}));
  // The source is kept byte for byte, including the three bytes of the mark, so its length equals
  // that of the input and not of the text after the mark.
  ASSERT_EQ(ir.source.size(), text.size());
  EXPECT_EQ(ir.source[0], 0xEF);
}

// A refractive index the workstation would refuse to be typed is not taken
// from a file either: the file opens and reads as if the attribute were
// missing, and a worded warning names the value. A text that is no finite
// number still refuses the file.
TEST(GcsReaderMends, RefractiveIndexOutsideTheRangeIsNotTaken) {
  struct Case {
    std::string value;
    int status;
    std::optional<double> taken;
    std::string_view code;  // the diagnostic raised, or empty
  };
  // The lower bound is exclusive: 1.0 is not taken and 1.0001 is. No upper bound shows up even at
  // 1e300. 1e999 is beyond the range of a double and refuses the file like NaN, whereas a finite
  // number out of range costs only a warning.
  const std::vector<Case> cases{
      {"0.5", 1, std::nullopt, "refractive_index_out_of_range"},
      {"1.0", 1, std::nullopt, "refractive_index_out_of_range"},
      {"0", 1, std::nullopt, "refractive_index_out_of_range"},
      {"-1.5", 1, std::nullopt, "refractive_index_out_of_range"},
      {"1.0001", 0, 1.0001, ""},
      {"2.417", 0, 2.417, ""},
      {"1e300", 0, 1e300, ""},
      {"1e999", 2, std::nullopt, "non_finite_numeric_token"},
      {"NaN", 2, std::nullopt, "non_finite_numeric_token"},
  };
  for (const Case& c : cases) {
    const ParseOutcome outcome =
        read(document(std::string(fixture::table_tier) + "<render refractive_index=\"" +
                      c.value + "\"/>"));
    EXPECT_EQ(outcome.status, c.status) << c.value;
    // A refused file has no result to look into, so the index is compared only for statuses 0 and
    // 1.
    if (c.status < 2) {
      ASSERT_TRUE(outcome.ir) << c.value;
      EXPECT_EQ(outcome.ir->refractive_index, c.taken) << c.value;
    }
    // Cases that expect no finding end here, after checking that nothing at all was reported.
    if (c.code.empty()) {
      EXPECT_TRUE(outcome.diagnostics.empty()) << c.value;
      continue;
    }
    const base::Diagnostic* found = find(outcome, c.code);
    ASSERT_NE(found, nullptr) << c.value;
    // Only the warning has its wording key, subject and parameters checked. The value must come
    // back as the text in the file, so 1.0 stays 1.0 and is not printed anew from the parsed
    // number.
    if (c.status == 1) {
      EXPECT_EQ(found->severity, base::Severity::warning);
      EXPECT_EQ(found->message_key, "gcs.refractive_index_out_of_range");
      EXPECT_EQ(found->subject, "refractive_index");
      EXPECT_EQ(found->parameters,
                (std::vector<base::DiagnosticParameter>{{"value", c.value}}));
    }
  }
  // Not taken is as if not written: an earlier render element's index stays.
  const ParseOutcome later = read(document(std::string(fixture::table_tier) +
                                           "<render refractive_index=\"1.76\"/>"
                                           "<render refractive_index=\"0.5\"/>"));
  ASSERT_TRUE(later.ir);
  // The second element brings a warning but does not clear the 1.76 read before it.
  EXPECT_EQ(later.ir->refractive_index, 1.76);
}

TEST(GcsReader, InfoLines) {
  struct Case {
    const char* info;
    std::vector<std::string> lines;
  };
  // The first place belongs to the title and the second to the author, so an absent one is filled
  // with an empty line when something follows: a lone footer2 lands in the third place after two
  // empty lines. Nothing is padded at the end, so a lone title gives one line and an empty element
  // gives none.
  for (const Case& c : {Case{"<info/>", {}}, Case{"<info title=\"T\"/>", {"T"}},
                        Case{"<info author=\"A\"/>", {"", "A"}},
                        Case{"<info footer2=\"z\"/>", {"", "", "footer2: z"}}}) {
    const ParseOutcome outcome = read(document(std::string(fixture::table_tier) + c.info));
    ASSERT_EQ(outcome.status, 0) << c.info;
    EXPECT_EQ(outcome.ir->info_lines, c.lines) << c.info;
  }
}

// Reading findings: every one collected, each with its code.
TEST(GcsReader, ValueFindings) {
  struct Case {
    std::string body;
    std::string index;
    const char* code;
  };
  const std::string gear = "<index gear=\"96\"/>";
  // A gear is accepted only as plain decimal digits for a number from 1 up to what 32 bits hold;
  // 4294967296 is two to the power 32, the first value too large. A decimal comma has a code of
  // its own, apart from other unreadable numbers such as one with a trailing space. The duplicate
  // index case puts its second index element in the body, after the one document writes.
  const std::vector<Case> cases{
      {std::string(fixture::table_tier), "<index gear=\"+96\"/>", "gcs_missing_gear"},
      {std::string(fixture::table_tier), "<index gear=\"9.6\"/>", "gcs_missing_gear"},
      {std::string(fixture::table_tier), "<index gear=\" 96\"/>", "gcs_missing_gear"},
      {std::string(fixture::table_tier), "<index gear=\"0\"/>", "gcs_missing_gear"},
      {std::string(fixture::table_tier), "<index gear=\"4294967296\"/>", "gcs_missing_gear"},
      {std::string(fixture::table_tier), "", "gcs_missing_gear"},
      {std::string(fixture::table_tier) + gear, gear, "gcs_duplicate_index"},
      {"", gear, "gcs_empty_design"},
      {"<tier depth=\"1\"><facet/></tier>", gear, "gcs_missing_tier_angle"},
      {"<tier angle=\"180.0001\"><facet/></tier>", gear, "gcs_tier_angle_out_of_range"},
      {"<tier angle=\"-1\"><facet/></tier>", gear, "gcs_tier_angle_out_of_range"},
      {"<tier angle=\"1\" depth=\"0,5\"><facet/></tier>", gear, "locale_comma_numeric_token"},
      {"<tier angle=\"1\" depth=\"0.5 \"><facet/></tier>", gear, "non_finite_numeric_token"},
      {"<tier angle=\"1\"><facet><vertex x=\"2e9\" y=\"0\" z=\"0\"/></facet></tier>", gear,
       "gcs_coordinate_limit_exceeded"},
      {"<tier angle=\"1\"><facet><vertex x=\"0\" y=\"-2e9\" z=\"0\"/></facet></tier>", gear,
       "gcs_coordinate_limit_exceeded"},
      {"<tier angle=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"-2e9\"/></tier>", gear,
       "gcs_coordinate_limit_exceeded"},
      {"<tier angle=\"1\" visible=\"TRUE\"><facet/></tier>", gear, "gcs_invalid_boolean"},
      {"<tier angle=\"1\"><facet nx=\"0\" ny=\"1\"/></tier>", gear, "gcs_incomplete_stored_normal"},
      {"<tier angle=\"1\"><facet><vertex x=\"0\" y=\"0\"/></facet></tier>", gear,
       "gcs_missing_vertex_coordinate"},
      {"<tier angle=\"1\"/>", gear, "gcs_empty_tier"},
      {"<tier angle=\"1\"><facet><edge/></facet></tier>", gear, "gcs_unknown_geometry_element"},
      {"<shape/>", gear, "gcs_unknown_geometry_element"},
  };
  for (const Case& c : cases) {
    const ParseOutcome outcome = read(document(c.body, c.index));
    EXPECT_EQ(outcome.status, 2) << c.code << " " << c.body;
    // Looks for the code among the findings without counting them, since one body may break
    // several rules at once.
    EXPECT_NE(find(outcome, c.code), nullptr) << c.code << " " << c.body;
  }
  // A missing index element alone gives exactly one finding, and so does a
  // gear of 0 (not a second one after the root's children).
  EXPECT_EQ(read(document(fixture::table_tier, "")).diagnostics.size(), 1U);
  EXPECT_EQ(read(document(fixture::table_tier, "<index gear=\"0\"/>")).diagnostics.size(), 1U);
  // A tier depth is bounded as a coordinate.
  EXPECT_NE(find(read(document("<tier angle=\"0\" depth=\"2e9\"><facet/></tier>")),
                 "gcs_coordinate_limit_exceeded"),
            nullptr);
  // No coordinate bound on angles.
  EXPECT_EQ(
      read(document("<tier angle=\"180\" depth=\"1\"><facet index_angle=\"2e9\"/></tier>")).status,
      0);
}

// Frosting is a level from 0 to 1; frosted above 0. Anything else is a
// warning and not frosted, never a refusal, and the value is kept as written.
TEST(GcsReader, FrostingLevels) {
  struct Case {
    const char* value;
    bool frosted;
    bool warned;
  };
  // Covers the words, the two ends, levels between them and rejected spellings. 2 and -0.5 are not
  // clamped to the nearest end; they count as not frosted and are warned about.
  for (const Case& c :
       {Case{"0", false, false}, Case{"1", true, false}, Case{"true", true, false},
        Case{"false", false, false}, Case{"0.5", true, false}, Case{"0.0", false, false},
        Case{"1e-3", true, false}, Case{"1.0", true, false}, Case{"2", false, true},
        Case{"-0.5", false, true}, Case{"0,5", false, true}, Case{"TRUE", false, true},
        Case{"", false, true}, Case{"nan", false, true}, Case{"0.5 ", false, true}}) {
    const std::string frosting = std::string(" frosting=\"") + c.value + "\"";
    // The same attribute goes on the tier and on its facet, so each rejected value must give two
    // warnings, the tier's first and then the facet's. The tier name T becomes the lower-case key
    // t in their subjects.
    const ParseOutcome outcome =
        read(document("<tier angle=\"0\" depth=\"1\" name=\"T\"" + frosting +
                      "><facet nx=\"0\" ny=\"0\" nz=\"1\"" + frosting + "/></tier>"));
    ASSERT_TRUE(outcome.ir.has_value()) << c.value;
    // A note would leave the status at 0 and an error would make it 2, so 1 fixes the severity at
    // a warning.
    EXPECT_EQ(outcome.status, c.warned ? 1 : 0) << c.value;
    const ParsedTier& tier = outcome.ir->tiers.at(0);
    EXPECT_EQ(tier.frosting, c.frosted) << c.value;
    EXPECT_EQ(tier.frosting_text, c.value);
    ASSERT_EQ(tier.facets.size(), 1U) << c.value;
    EXPECT_EQ(tier.facets[0].frosting, c.frosted) << c.value;
    EXPECT_EQ(tier.facets[0].frosting_text, c.value);
    if (c.warned) {
      ASSERT_EQ(outcome.diagnostics.size(), 2U) << c.value;
      EXPECT_EQ(outcome.diagnostics[0].code, "gcs_invalid_frosting");
      EXPECT_EQ(outcome.diagnostics[0].severity, base::Severity::warning);
      EXPECT_EQ(outcome.diagnostics[0].subject, "tier.t");
      EXPECT_EQ(outcome.diagnostics[1].subject, "tier.t.facet.1");
    }
  }
}

// A finding about a facet names it by its tier's key (the key the import
// gives that tier) and its place in the tier, and a tier whose facets were
// dropped for their own findings is not also reported empty.
TEST(GcsReader, FacetFindingsNameTheirFacet) {
  // The key of the first tier is main, so the second, whose name makes the same key, takes its
  // number and becomes main-2, and the third has no name and becomes tier-3. The names Main and
  // main differ in case and draw no duplicate-name warning, although their keys clash. The first
  // facet of the second tier is sound, yet it still counts, so the faulty ones are numbers 2 to 4.
  const ParseOutcome outcome = read(document(
      "<tier angle=\"0\" depth=\"1\" name=\"Main\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>"
      "<tier angle=\"10\" name=\"main\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/>"
      "<facet nx=\"0\" nz=\"1\"/><facet><vertex x=\"1\" y=\"0\"/></facet>"
      "<facet index_angle=\"x\"><edge/></facet></tier>"
      "<tier angle=\"20\"><facet ny=\"1\"/></tier>"));
  std::vector<std::string> found;
  for (const base::Diagnostic& d : outcome.diagnostics)
    found.push_back(d.code.string() + " " + d.subject);
  // The whole list is compared, so an extra finding fails as well. The order is by code and then
  // by subject, not by place in the file: tier-3 comes before facet 3 of main-2. Facet 4 appears
  // twice, once for its unreadable index angle and once for the edge element, whose name is added
  // to the subject.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "gcs_incomplete_stored_normal tier.main-2.facet.2",
                       "gcs_incomplete_stored_normal tier.tier-3.facet.1",
                       "gcs_missing_vertex_coordinate tier.main-2.facet.3",
                       "gcs_unknown_geometry_element tier.main-2.facet.4.edge",
                       "non_finite_numeric_token tier.main-2.facet.4",
                   }));
}

TEST(GcsReader, DuplicateTierNameWarnsAndKeepsBoth) {
  const ParseOutcome outcome =
      read(document(std::string(fixture::table_tier) + std::string(fixture::table_tier)));
  EXPECT_EQ(outcome.status, 1);
  ASSERT_TRUE(outcome.ir.has_value());
  EXPECT_EQ(outcome.ir->tiers.size(), 2U);
  const base::Diagnostic* warning = find(outcome, "gcs_duplicate_tier_name");
  ASSERT_NE(warning, nullptr);
  // The subject here is the name as written, not the lower-case key that facet findings use.
  EXPECT_EQ(warning->subject, "Table");
}

TEST(GcsReader, IncompleteVertexEndsTheFacetsVertexList) {
  const ParseOutcome outcome = read(document(
      "<tier angle=\"0\" depth=\"1\"><facet><vertex x=\"0\" y=\"0\" z=\"1\"/><vertex x=\"1\" "
      "y=\"0\"/><vertex x=\"0\" y=\"1\" z=\"1\"/></facet></tier>"));
  // The bad vertex stands between two complete ones, and the file is refused; it is not read with
  // the remaining two corners.
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(find(outcome, "gcs_missing_vertex_coordinate"), nullptr);
  // Reading stops at the first incomplete vertex: a second one is not looked at.
  const ParseOutcome twice =
      read(document("<tier angle=\"0\" depth=\"1\"><facet><vertex x=\"1\" y=\"0\"/><vertex x=\"0\" "
                    "y=\"1\"/></facet></tier>"));
  // A count of 1 also shows that the tier is not reported as empty once its only facet has failed.
  ASSERT_EQ(twice.diagnostics.size(), 1U);
  EXPECT_EQ(twice.diagnostics[0].code, "gcs_missing_vertex_coordinate");
}

TEST(GcsReaderMutation, SurvivesMutatedFiles) {
  // Starting texts for the mutations. They range from a single table to files with a byte order
  // mark, metadata, index angles, stored normals and bare corners, so that changed copies can
  // reach different branches of the reader and of the import.
  const std::vector<std::string> fixtures{
      document(fixture::table_tier),
      "\xEF\xBB\xBF" +
          document("<info title=\"T\" author=\"A\" header1=\"h\"/><tier angle=\"139\" "
                   "depth=\"1\"><facet index_angle=\"3.75\"><vertex x=\"1\" y=\"0\" "
                   "z=\"-0.5\"/></facet></tier><render refractive_index=\"1.5\" clarity=\"1\"/>",
                   "<index gear=\"120\" mirror=\"0\"/>"),
      document(
          "<tier angle=\"90\" name=\"G\" visible=\"0\" frosting=\"true\"><facet nx=\"1\" ny=\"0\" "
          "nz=\"0\"><vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"1\" z=\"0\"/><vertex "
          "x=\"1\" y=\"0\" z=\"1\"/></facet></tier>"),
      // As Gem Cut Studio writes: frosting levels, a welded corner, index
      // angles beside stored normals, and corners alone.
      document(
          "<tier angle=\"90\" depth=\"1\" name=\"G\" frosting=\"0.5\"><facet nx=\"0\" ny=\"-1\" "
          "nz=\"0\" index_angle=\"0\" frosting=\"0.25\"><vertex x=\"0\" y=\"-1.00001\" z=\"0\"/>"
          "<vertex x=\"1\" y=\"-1\" z=\"0\"/><vertex x=\"0\" y=\"-1\" z=\"1\"/></facet></tier>"
          "<tier angle=\"139\" name=\"P\"><facet><vertex x=\"1.5243\" y=\"0\" z=\"0\"/><vertex "
          "x=\"1.5243\" y=\"1\" z=\"0\"/><vertex x=\"1.1928\" y=\"0\" z=\"-0.5\"/></facet>"
          "<facet index_angle=\"15\"><vertex x=\"0\" y=\"-1\" z=\"0\"/></facet></tier>"),
      // One facet twice, half-way between notches of the 90 gear.
      document("<tier angle=\"90\" depth=\"1\"><facet nx=\"0\" ny=\"1\" nz=\"0\"/><facet "
               "nx=\"1e-9\" ny=\"1\" nz=\"0\"/></tier>",
               "<index gear=\"90\"/>")};
  // The seed is fixed, while the number of runs comes from mutation_runs. A failed ASSERT inside
  // the lambda returns from the lambda alone, which is why it must return void and why a failure
  // does not leave the test function directly.
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x67637301, test_support::mutation_runs(4000), [](std::string_view input) {
        const ParseOutcome outcome = read(input);
        // Compares two booleans, so it fails both for a refusal that still carries a result and
        // for an accepted file without one.
        ASSERT_EQ(outcome.ir.has_value(), outcome.status != 2);
        // The design key must not be empty: an empty key refuses the import whatever the file
        // says, and the planes and listings would then go untested. The import reads the bytes
        // again itself and does not take the outcome above.
        ImportOutcome imported = import_design(bytes_of(input), {"m", "", "", ""}, ParseLimits{});
        ASSERT_EQ(imported.design.has_value(), imported.status != 2);
      });
  // Guards against a run that ends early or does nothing. The expected count goes through the same
  // function as the requested one, so the two stay equal when that function changes the number.
  EXPECT_EQ(seen, test_support::mutation_runs(4000));
}

}  // namespace
}  // namespace orvel::compatibility::gcs
