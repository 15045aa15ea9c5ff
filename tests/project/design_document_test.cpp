// The designs document's design object: round trips, the legacy cutting
// order, the refusal tables and a seeded mutation run over the reader.

#include "project/project.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "support/design_builder.hpp"
#include "domain/domain.hpp"
#include "support/mutation.hpp"
#include "project/detail/design_parts.hpp"
#include "project/detail/field_readers.hpp"

namespace orvel::project {
namespace {

using document::Json;
using test_support::degrees;
using test_support::tier_by_key;
using test_support::tier_id_for;

domain::MeetPoint meet_of(std::uint32_t a, std::uint32_t b, std::uint32_t girdle) {
  return domain::MeetPoint{{domain::FacetReference{tier_id_for("pavilion-mains"), a, 96},
                            domain::FacetReference{tier_id_for("pavilion-mains"), b, 96},
                            domain::FacetReference{tier_id_for("girdle"), girdle, 96}}};
}

domain::SourceTier source_tier(std::string key, std::vector<domain::ListedIndex> listing) {
  return domain::SourceTier{key, key + " name", domain::FacetSide::pavilion,
                            0.7, 1.25,          std::move(listing)};
}

// The round stone with everything the design object can carry: a held
// two-point construction through a between point and a fixed point, a
// two-stage lineage, fractions off the notches, a gear rotation and a
// precision. Returned as the gate returns it.
domain::Design rich_design() {
  domain::Design design = test_support::round_design();
  design.gear_rotation = 3;
  design.precision = 0.001;
  design.designed_refractive_index = 1.54;
  design.designed_ri_range = domain::RiRange{1.5, std::nullopt};
  design.working_material = domain::WorkingMaterial{"quartz", 1.544, 0.013};
  design.planning_size = domain::PlanningSize{8.0, std::nullopt};
  design.headings = {"Round", "second"};
  design.footnotes = {"note"};

  const std::vector<std::uint32_t> pavilion =
      domain::tier_indexes(tier_by_key(design, "pavilion-mains"));
  const std::vector<std::uint32_t> girdle = domain::tier_indexes(tier_by_key(design, "girdle"));
  domain::Tier& crown = tier_by_key(design, "crown-mains");
  crown.generator.construction = domain::Construction{
      domain::ConstructionKind::angle_two_points,
      true,
      {domain::BetweenPoint{meet_of(pavilion[0], pavilion[1], girdle[0]),
                            meet_of(pavilion[1], pavilion[2], girdle[1]), 0.25},
       domain::FixedPoint{0.1, -0.2, 0.3}},
      -1};
  crown.instruction_predates_stage = 1;
  crown.continuation_instructions = {"then polish"};
  crown.expected_orbit_size = 16;

  domain::Tier& table = tier_by_key(design, "table");
  table.generator.listing = {domain::ListedIndex{96, 0.25}};
  table.generator.angle_rounding_step_radians = degrees(0.5);

  domain::Lineage lineage;
  lineage.relation = domain::LineageRelation::based_on;
  lineage.source_design_id = base::DesignId{7, 9};
  lineage.source_design_key = "round-source";
  lineage.source_topology_hash = "sha256:source";
  lineage.note = "made smaller";
  lineage.source_tiers = {source_tier("p", {{3, 0.0}, {9, 0.0}}),
                          source_tier("q", {{4, 0.5}, {10, 0.0}})};
  domain::LineageStage rotated;
  rotated.kind = domain::LineageStage::Kind::rotated;
  rotated.values = {{"half", 1.0}, {"gear", 12.5}};
  rotated.tiers_before = {source_tier("p", {{3, 0.25}})};
  rotated.tiers_after = {source_tier("p", {{4, 0.25}})};
  domain::LineageStage regeared;
  regeared.kind = domain::LineageStage::Kind::regeared;
  regeared.names = {"a", "b"};
  regeared.splits = {domain::TierSplit{"p", {"p1", "p2"}}};
  regeared.dropped = {"q"};
  regeared.meets_lost_tiers = {"Crown mains"};
  regeared.meets_lost_tier_keys = {"crown-mains"};
  lineage.stages = {rotated, regeared};
  design.lineage = lineage;

  base::Diagnostic loss{base::Code("saved_code_unknown")};
  loss.severity = base::Severity::warning;
  loss.message_key = "import.kept";
  loss.parameters = {{"name", "value"}};
  loss.related_semantic_ids = {"a.b"};
  loss.subject = "s";
  loss.source_line = 12;
  design.provenance.losses = {loss};
  design.provenance.source_media_type = "application/octet-stream";

  auto canonical = domain::canonicalize_design(design);
  if (!canonical) {
    ADD_FAILURE() << "fixture refused by the gate: " << canonical.error()[0].code.text() << " "
                  << canonical.error()[0].subject;
    return design;
  }
  return *canonical;
}

Json rich_json() { return design_json(rich_design()); }

TEST(DesignDocument, RoundTripKeepsEveryMemberAndEveryByte) {
  const domain::Design design = rich_design();
  const Json written = design_json(design);
  const auto read = parse_design(written, false);
  ASSERT_TRUE(read.has_value()) << read.error()[0].code.text() << " " << read.error()[0].subject;
  EXPECT_EQ(*read, design);
  EXPECT_EQ(design_json(*read).dump(), written.dump());

  // The stored bytes read and written again are the same bytes.
  const std::string bytes = written.dump();
  const auto reparsed = parse_json(bytes, archive::Limits{}, "designs.json");
  ASSERT_TRUE(reparsed.has_value());
  const auto again = parse_design(*reparsed, false);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(design_json(*again).dump(), bytes);
}

TEST(DesignDocument, WritesMembersInOrderAndConditionalOnesOnlyWhenSet) {
  const auto plain = domain::canonicalize_design(test_support::round_design());
  ASSERT_TRUE(plain.has_value());
  const Json object = design_json(*plain);
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id", "stable_key", "name", "geometry_kind", "gear", "symmetry",
                      "designed_refractive_index", "designed_ri_range", "working_material",
                      "planning_size", "headings", "continuation_instructions", "footnotes",
                      "tiers", "cutting_sequence", "provenance", "lineage"}));
  EXPECT_TRUE(object["lineage"].is_null());
  const Json& tier = object["tiers"][0];
  EXPECT_FALSE(tier.contains("continuation_instructions"));
  EXPECT_TRUE(tier["generator"]["fractions"].is_null());
  EXPECT_TRUE(tier["generator"]["construction"].is_null());
  EXPECT_TRUE(tier["expected_orbit_size"].is_null());

  const Json rich = rich_json();
  EXPECT_EQ(rich["gear_rotation"], 3);
  EXPECT_EQ(rich["precision"], 0.001);
  EXPECT_EQ(std::prev(rich.end()).key(), "precision");
}

TEST(DesignDocument, ConstructionIsWrittenInItsOrderWithTheHeldState) {
  const Json rich = rich_json();
  Json construction;
  for (const Json& tier : rich["tiers"]) {
    if (tier["stable_key"] == "crown-mains") construction = tier["generator"]["construction"];
  }
  ASSERT_TRUE(construction.is_object());
  std::vector<std::string> keys;
  for (const auto& item : construction.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "points", "branch", "state"}));
  EXPECT_EQ(construction["branch"], -1);
  EXPECT_EQ(construction["state"], "held");
  EXPECT_EQ(construction["points"][0]["from"]["kind"], "meet");
  EXPECT_TRUE(construction["points"][1]["position"][0].is_number_float());
}

TEST(DesignDocument, FractionsFromTheAzimuthCountOnTheTiersGear) {
  // pi/96 on a gear of 96 is half a notch; on a gear of 48 a quarter. By
  // hand: (pi/96) * g / (2 pi) = g/192, with g = 1 for gears below 2.
  for (const auto& [gear, expected] :
       {std::pair{96u, 0.5}, std::pair{48u, 0.25}, std::pair{2u, 2.0 / 192},
        std::pair{1u, 1.0 / 192}, std::pair{0u, 1.0 / 192}}) {
    const Json generator = {{"indexes", {3, 9}},
                            {"continuous_azimuth_radians", std::numbers::pi / 96}};
    const auto listing = listed_from_json(generator, gear);
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing->size(), 2u);
    EXPECT_NEAR((*listing)[0].fraction, expected, 1e-15) << gear;
    EXPECT_EQ((*listing)[1].index, 9u);
  }
  EXPECT_FALSE(listed_from_json(Json{{"indexes", {3, 9}}, {"fractions", {0.5}}}, 96));
  EXPECT_TRUE(fractions_json({{3, 0.0}, {4, 0.0}}).is_null());
  EXPECT_EQ(fractions_json({{3, 0.0}, {4, 0.5}}), Json({0.0, 0.5}));
}

// A legacy design: three tiers whose own numbers give the cutting order.
Json legacy_design(bool with_sequence) {
  const auto canonical = domain::canonicalize_design(test_support::design_of(
      "legacy",
      {test_support::listed_tier("a", domain::FacetSide::pavilion, degrees(40), 1.0, {96, 48}),
       test_support::listed_tier("b", domain::FacetSide::girdle, degrees(90), 1.0,
                                 {96, 24, 48, 72}),
       test_support::listed_tier("c", domain::FacetSide::crown, degrees(30), 1.0, {96, 48})}));
  EXPECT_TRUE(canonical.has_value());
  Json object = design_json(*canonical);
  if (!with_sequence) object.erase("cutting_sequence");
  const std::vector<std::pair<std::string, int>> positions{{"a", 2}, {"b", 0}, {"c", 0}};
  for (Json& tier : object["tiers"]) {
    for (const auto& [key, position] : positions) {
      if (tier["stable_key"] == key) tier["cutting_sequence"] = position;
    }
    tier["original_instruction"] = "cut " + tier["stable_key"].get<std::string>();
  }
  return object;
}

TEST(DesignDocument, LegacyDesignTakesItsCuttingOrderFromTheTiers) {
  const Json object = legacy_design(false);
  const auto first = parse_design(object, true);
  const auto second = parse_design(object, true);
  ASSERT_TRUE(first.has_value()) << first.error()[0].code.text();
  ASSERT_TRUE(second.has_value());
  const auto& entries = first->cutting_sequence.entries;
  ASSERT_EQ(entries.size(), 3u);
  // Positions 2, 0, 0 in "tiers" order a, b, c: b and c keep their order.
  const std::vector<std::string> keys{"b", "c", "a"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].tier_id, tier_id_for(keys[i]));
    EXPECT_EQ(entries[i].id,
              base::SequenceEntryId::from_stable_name("sequence-entry", "legacy/" + keys[i]));
    EXPECT_EQ(entries[i].instruction, "cut " + keys[i]);
    EXPECT_FALSE(entries[i].frosted);
  }
  EXPECT_EQ(first->cutting_sequence, second->cutting_sequence);

  const auto current = parse_design(object, false);
  ASSERT_FALSE(current.has_value());
  EXPECT_EQ(current.error()[0].code.text(), "missing_cutting_sequence_document");

  // A legacy document whose design has its own sequence reads it instead.
  const auto own = parse_design(legacy_design(true), true);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->cutting_sequence.entries[0].tier_id, tier_id_for("a"));
}

TEST(DesignDocument, SchemaTagsAndTheirForms) {
  for (const char* tag : {"designs-v1.0", "designs-v1.1"}) {
    EXPECT_EQ(designs_form(tag), DesignsForm::legacy) << tag;
  }
  for (const char* tag :
       {"designs-v1.2", "designs-v1.3", "designs-v1.4", "designs-v1.5", "designs-v1.6"}) {
    EXPECT_EQ(designs_form(tag), DesignsForm::current) << tag;
  }
  for (const char* tag : {"designs-v1.7", "designs-v2.0", "Designs-v1.6", ""}) {
    EXPECT_FALSE(designs_form(tag)) << tag;
  }
}

// Where a tier or a generator of the rich design stands in its JSON.
Json& tier_named(Json& design, std::string_view key) {
  for (Json& tier : design["tiers"]) {
    if (tier["stable_key"] == key) return tier;
  }
  throw std::out_of_range("no tier");
}

struct Edit {
  const char* what;
  std::function<void(Json&)> change;
  const char* code;
  const char* subject;
};

TEST(DesignDocument, RefusalsCarryTheirCodeAndSubject) {
  const auto crown = [](Json& d) -> Json& { return tier_named(d, "crown-mains"); };
  const auto generator = [&](Json& d) -> Json& { return crown(d)["generator"]; };
  const std::vector<Edit> edits{
      {"design id missing", [](Json& d) { d.erase("id"); }, "invalid_identifier", "design.id"},
      {"design id short", [](Json& d) { d["id"] = "abc"; }, "invalid_identifier", "design.id"},
      {"ri range not object", [](Json& d) { d["designed_ri_range"] = 1.5; }, "invalid_ri_range",
       "round"},
      {"ri bound a string", [](Json& d) { d["designed_ri_range"]["high"] = "x"; },
       "invalid_ri_range", "round"},
      {"catalog id null", [](Json& d) { d["working_material"]["catalog_id"] = nullptr; },
       "invalid_working_material", "round"},
      {"no refractive index", [](Json& d) { d["working_material"].erase("refractive_index"); },
       "invalid_working_material", "round"},
      {"dispersion a string", [](Json& d) { d["working_material"]["dispersion"] = "x"; },
       "invalid_working_material", "round"},
      {"no width", [](Json& d) { d["planning_size"].erase("width_mm"); }, "invalid_planning_size",
       "round"},
      {"gravity a string", [](Json& d) { d["planning_size"]["specific_gravity"] = "x"; },
       "invalid_specific_gravity", "round"},
      {"tier id", [&](Json& d) { crown(d)["id"] = 5; }, "invalid_identifier", "tier.id"},
      {"side", [&](Json& d) { crown(d)["side"] = "Crown"; }, "invalid_facet_side", "crown-mains"},
      {"side absent", [&](Json& d) { crown(d).erase("side"); }, "invalid_facet_side",
       "crown-mains"},
      {"kind absent", [&](Json& d) { crown(d).erase("kind"); }, "invalid_tier_kind", "crown-mains"},
      {"kind 3", [&](Json& d) { crown(d)["kind"] = 3; }, "invalid_tier_kind", "crown-mains"},
      {"mark -1", [&](Json& d) { crown(d)["instruction_predates_stage"] = -1; },
       "invalid_instruction_mark", "crown-mains"},
      {"mark 2.5", [&](Json& d) { crown(d)["instruction_predates_stage"] = 2.5; },
       "invalid_instruction_mark", "crown-mains"},
      {"mark 1.0", [&](Json& d) { crown(d)["instruction_predates_stage"] = 1.0; },
       "invalid_instruction_mark", "crown-mains"},
      {"mark 2^32", [&](Json& d) { crown(d)["instruction_predates_stage"] = 4294967296ULL; },
       "invalid_instruction_mark", "crown-mains"},
      {"generator absent", [&](Json& d) { crown(d).erase("generator"); }, "invalid_identifier",
       "generator.id"},
      {"fractions length",
       [&](Json& d) {
         generator(d)["fractions"] = {0.5, 0.5};
       },
       "invalid_index_fractions", "crown-mains"},
      {"representation absent", [&](Json& d) { generator(d).erase("representation"); },
       "invalid_index_representation", "crown-mains"},
      {"representation 2", [&](Json& d) { generator(d)["representation"] = 2; },
       "invalid_index_representation", "crown-mains"},
      {"rounding step a string",
       [&](Json& d) { generator(d)["angle_rounding_step_radians"] = "x"; },
       "invalid_angle_rounding_step", "crown-mains"},
      {"construction not object", [&](Json& d) { generator(d)["construction"] = 1; },
       "invalid_construction", "crown-mains"},
      {"no sequence", [](Json& d) { d.erase("cutting_sequence"); },
       "missing_cutting_sequence_document", ""},
      {"sequence schema", [](Json& d) { d["cutting_sequence"]["schema"] = "cutting-sequence-v2"; },
       "unsupported_cutting_sequence_document", ""},
      {"entry id", [](Json& d) { d["cutting_sequence"]["entries"][0]["id"] = nullptr; },
       "invalid_identifier", "cutting_sequence.entry.id"},
      {"entry tier id", [](Json& d) { d["cutting_sequence"]["entries"][0].erase("tier_id"); },
       "invalid_identifier", "cutting_sequence.entry.tier_id"},
      {"entry kind", [](Json& d) { d["cutting_sequence"]["entries"][0]["kind"] = "Meet"; },
       "invalid_cutting_sequence_kind", ""},
      {"entry frost", [](Json& d) { d["cutting_sequence"]["entries"][0]["frost"] = "yes"; },
       "invalid_cutting_sequence_frost", ""},
      {"no provenance", [](Json& d) { d.erase("provenance"); }, "invalid_identifier",
       "provenance.id"},
      {"lineage not object", [](Json& d) { d["lineage"] = "x"; }, "invalid_lineage", "round"},
      {"no geometry kind", [](Json& d) { d.erase("geometry_kind"); }, "unsupported_geometry_kind",
       ""},
      // Wrong JSON kinds where a default applies fail the whole read.
      {"name a number", [](Json& d) { d["name"] = 5; }, "invalid_project_schema", ""},
      {"gear negative", [](Json& d) { d["gear"] = -96; }, "invalid_project_schema", ""},
      {"gear fractional", [](Json& d) { d["gear"] = 96.5; }, "invalid_project_schema", ""},
      {"gear past 32 bits", [](Json& d) { d["gear"] = 4294967296ULL; }, "invalid_project_schema",
       ""},
      {"symmetry null", [](Json& d) { d["symmetry"] = nullptr; }, "invalid_project_schema", ""},
      {"tier not object", [](Json& d) { d["tiers"][0] = 1; }, "invalid_project_schema", ""},
      {"index a string", [&](Json& d) { generator(d)["indexes"][0] = "3"; },
       "invalid_project_schema", ""},
      {"loss not object", [](Json& d) { d["provenance"]["losses"][0] = 1; },
       "invalid_project_schema", ""},
      {"design not object", [](Json& d) { d = Json::array(); }, "invalid_project_schema", ""},
  };
  for (const Edit& edit : edits) {
    Json object = rich_json();
    edit.change(object);
    const auto read = parse_design(object, false);
    ASSERT_FALSE(read.has_value()) << edit.what;
    EXPECT_EQ(read.error()[0].code.text(), edit.code) << edit.what;
    EXPECT_EQ(read.error()[0].subject, edit.subject) << edit.what;
  }
}

TEST(DesignDocument, LenientMembersReadWithoutARefusal) {
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::function<void(const domain::Design&)> check;
  };
  const std::vector<Case> cases{
      {"precision 0.5", [](Json& d) { d["precision"] = 0.5; },
       [](const domain::Design& d) { EXPECT_EQ(d.precision, 1e-12); }},
      {"precision 1e-13", [](Json& d) { d["precision"] = 1e-13; },
       [](const domain::Design& d) { EXPECT_EQ(d.precision, 1e-12); }},
      {"precision text", [](Json& d) { d["precision"] = "0.001"; },
       [](const domain::Design& d) { EXPECT_EQ(d.precision, 1e-12); }},
      // The kept range is open at both ends: 0.01 itself falls back.
      {"precision 0.01", [](Json& d) { d["precision"] = 0.01; },
       [](const domain::Design& d) { EXPECT_EQ(d.precision, 1e-12); }},
      {"precision 0.0099", [](Json& d) { d["precision"] = 0.0099; },
       [](const domain::Design& d) { EXPECT_EQ(d.precision, 0.0099); }},
      {"gear written as 96.0", [](Json& d) { d["gear"] = 96.0; },
       [](const domain::Design& d) { EXPECT_EQ(d.gear.count, 96u); }},
      {"catalog id absent", [](Json& d) { d["working_material"].erase("catalog_id"); },
       [](const domain::Design& d) { EXPECT_EQ(d.working_material->catalog_id, ""); }},
      {"media type from format",
       [](Json& d) {
         d["provenance"]["source_media_type"] = "";
         d["provenance"]["format"] = "GemCad 5.0";
       },
       [](const domain::Design& d) {
         EXPECT_EQ(d.provenance.source_media_type, "text/x-gemcad-asc");
       }},
      {"media type fallback", [](Json& d) { d["provenance"]["source_media_type"] = ""; },
       [](const domain::Design& d) {
         EXPECT_EQ(d.provenance.source_media_type, "application/octet-stream");
       }},
      {"unregistered loss code",
       [](Json& d) { d["provenance"]["losses"][0]["code"] = "no_such_code_anywhere"; },
       [](const domain::Design& d) {
         EXPECT_EQ(d.provenance.losses[0].code.text(), "saved_code_unknown");
         EXPECT_EQ(d.provenance.losses[0].message_key, "import.kept");
         EXPECT_EQ(d.provenance.losses[0].parameters.size(), 1u);
       }},
      {"frost null", [](Json& d) { d["cutting_sequence"]["entries"][0]["frost"] = nullptr; },
       [](const domain::Design& d) { EXPECT_FALSE(d.cutting_sequence.entries[0].frosted); }},
      {"registered loss code",
       [](Json& d) { d["provenance"]["losses"][0]["code"] = "invalid_lineage"; },
       [](const domain::Design& d) {
         EXPECT_EQ(d.provenance.losses[0].code.text(), "invalid_lineage");
       }},
  };
  for (const Case& c : cases) {
    Json object = rich_json();
    c.change(object);
    const auto read = parse_design(object, false);
    ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error()[0].code.text();
    c.check(*read);
  }
}

// -------------------------------------------------------------------------
// Constructions

TEST(DesignConstruction, RefusalsOfTheReader) {
  const std::string id(32, 'a');
  const std::string ref = R"({"tier_id":")" + id + R"(","index":3,"gear":96})";
  const std::string meet = R"({"kind":"meet","facets":[)" + ref + "," + ref + "," + ref + "]}";
  struct Case {
    std::string text;
    const char* code;  // empty: accepted
    const char* subject;
  };
  const std::vector<Case> cases{
      {"[]", "invalid_construction", "k"},
      {R"({"points":[]})", "invalid_construction", "k"},
      {R"({"kind":"four_points","points":[]})", "invalid_construction", "k"},
      {R"({"kind":"three_points"})", "invalid_construction", "k"},
      {R"({"kind":"three_points","points":[],"branch":1.0})", "invalid_construction", "k"},
      {R"({"kind":"three_points","points":[],"branch":2})", "invalid_construction", "k"},
      {R"({"kind":"three_points","points":[],"branch":"1"})", "invalid_construction", "k"},
      {R"({"kind":"three_points","points":[],"state":"Held"})", "invalid_construction", "k"},
      {R"({"kind":"three_points","points":[],"state":true})", "invalid_construction", "k"},
      {R"({"kind":"three_points","points":[1],"state":"bad"})", "invalid_construction", "k"},
      {R"({"kind":"three_points","points":[],"branch":-1,"state":"follows"})", "", ""},
      {R"({"kind":"three_points","points":[1]})", "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"edge"}]})", "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"fixed","position":[1,2]}]})",
       "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"fixed","position":[1,2,3,4]}]})",
       "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"fixed","position":[0,0,1]}]})", "", ""},
      {R"({"kind":"three_points","points":[{"kind":"meet","facets":[)" + ref + "," + ref + "]}]}",
       "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"meet","facets":[)" + ref + "," + ref +
           R"(,{"tier_id":")" + id + R"(","index":3.0,"gear":96}]}]})",
       "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"meet","facets":[)" + ref + "," + ref +
           R"(,{"tier_id":")" + id + R"(","index":-1,"gear":96}]}]})",
       "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"meet","facets":[)" + ref + "," + ref +
           R"(,{"tier_id":")" + id + R"(","index":3,"gear":4294967296}]}]})",
       "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"meet","facets":[)" + ref + "," + ref +
           R"(,{"tier_id":"abc","index":3,"gear":96}]}]})",
       "invalid_identifier", "construction.tier_id"},
      {R"({"kind":"three_points","points":[{"kind":"between","from":{"facets":[]},"to":)" + meet +
           R"(,"ratio":0.5}]})",
       "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"between","from":)" + meet + R"(,"to":)" + meet +
           R"(,"ratio":"0.5"}]})",
       "invalid_construction_point", "k"},
      {R"({"kind":"three_points","points":[{"kind":"between","from":)" + meet + R"(,"to":)" + meet +
           R"(,"ratio":2}]})",
       "", ""},
  };
  for (const Case& c : cases) {
    const auto read = detail::parse_construction(Json::parse(c.text), "k");
    if (std::string_view(c.code).empty()) {
      EXPECT_TRUE(read.has_value()) << c.text;
      continue;
    }
    ASSERT_FALSE(read.has_value()) << c.text;
    ASSERT_EQ(read.error().size(), 1u);
    EXPECT_EQ(read.error()[0].code.text(), c.code) << c.text;
    EXPECT_EQ(read.error()[0].subject, c.subject) << c.text;
  }
}

TEST(DesignConstruction, FollowsIsReadButNeverWrittenAndIntegersBecomeFloats) {
  const auto read = detail::parse_construction(
      Json::parse(R"({"kind":"angle_index_point","points":[{"kind":"fixed","position":[0,0,1]}],)"
                  R"("state":"follows"})"),
      "k");
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->held);
  EXPECT_EQ(read->branch, 0);
  const Json written = detail::construction_json(*read);
  EXPECT_FALSE(written.contains("state"));
  EXPECT_EQ(written.dump(),
            R"({"kind":"angle_index_point","points":[{"kind":"fixed","position":[0.0,0.0,1.0]}],)"
            R"("branch":0})");
}

// -------------------------------------------------------------------------
// Lineage

TEST(DesignLineage, StageValuesUseWordsOnlyForListedWholeValues) {
  domain::LineageStage stage;
  // "point" 2 is one past its two words, so it stays a number.
  stage.values = {{"half", 1.0}, {"gear", 12.0}, {"line", 1.5}, {"keep", 3.0},
                  {"on", -1.0},  {"point", 2.0}, {"half", 2.0}};
  stage.tiers_before = {source_tier("p", {})};
  const Json written = detail::stage_json(stage, detail::index_step(96));
  // "half" keeps its first place and takes its last value.
  EXPECT_EQ(written["values"].dump(),
            R"({"half":"pavilion","gear":12.0,"line":1.5,"keep":3.0,"on":-1.0,"point":2.0})");
  std::vector<std::string> keys;
  for (const auto& item : written.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "values", "names", "splits", "dropped",
                                            "tiers_after", "tiers_before"}));
}

TEST(DesignLineage, SourceTierAzimuthAndFractionsUseTheDesignsStep) {
  // Hand value: 0.25 of one step of a 96 gear is 0.25 * 2 * pi / 96.
  const Json written =
      detail::source_tier_json(source_tier("p", {{3, 0.25}, {9, 0.25}}), detail::index_step(96));
  EXPECT_DOUBLE_EQ(written["continuous_azimuth_radians"].get<double>(),
                   0.25 * 2 * std::numbers::pi / 96);
  EXPECT_DOUBLE_EQ(detail::index_step(0), 2 * std::numbers::pi);
  EXPECT_DOUBLE_EQ(detail::index_step(1), 2 * std::numbers::pi);

  Json lineage = {
      {"relation", "based_on"},
      {"source_tiers",
       Json::array({{{"side", "crown"},
                     {"indexes", {3, 9}},
                     {"continuous_azimuth_radians", 0.25 * 2 * std::numbers::pi / 96}}})}};
  const auto read = detail::parse_lineage(lineage, "d", 96);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->source_tiers[0].listing.size(), 2u);
  EXPECT_NEAR(read->source_tiers[0].listing[1].fraction, 0.25, 1e-15);
}

TEST(DesignLineage, RefusalsOfTheReader) {
  struct Case {
    const char* text;
    const char* code;  // empty: accepted
    const char* subject;
  };
  const std::vector<Case> cases{
      {R"([])", "invalid_lineage", "d"},
      {R"({"relation":"copied"})", "invalid_lineage", "d"},
      {R"({})", "invalid_lineage", "d"},
      {R"({"relation":"original","note":null})", "invalid_lineage", "d"},
      {R"({"relation":"original"})", "", ""},
      {R"({"relation":"original","source_tiers":null})", "invalid_lineage", "d"},
      {R"({"relation":"original","stages":{}})", "invalid_lineage", "d"},
      {R"({"relation":"original","source_tiers":[{"side":"top"}]})", "invalid_lineage", "d"},
      {R"({"relation":"original","source_tiers":[{"side":"crown","indexes":[1,2,3],)"
       R"("fractions":[0,0.5]}]})",
       "invalid_index_fractions", "d"},
      {R"({"relation":"original","source_design_id":"12"})", "invalid_identifier",
       "lineage.source_design_id"},
      {R"({"relation":"original","source_design_id":null})", "", ""},
      {R"({"relation":"original","stages":[{"kind":"bent"}]})", "invalid_lineage", "d"},
      {R"({"relation":"original","stages":[{"kind":"rotated","values":{"half":"top"}}]})",
       "invalid_lineage", "d"},
      {R"({"relation":"original","stages":[{"kind":"rotated","values":{"gear":"12"}}]})",
       "invalid_lineage", "d"},
      {R"({"relation":"original","stages":[{"kind":"rotated","values":{"gear":12,"half":2}}]})", "",
       ""},
      {R"({"relation":"original","stages":[{"kind":"rotated","values":{"gear":true}}]})",
       "invalid_lineage", "d"},
  };
  for (const Case& c : cases) {
    const auto read = detail::parse_lineage(Json::parse(c.text), "d", 96);
    if (std::string_view(c.code).empty()) {
      EXPECT_TRUE(read.has_value()) << c.text;
      continue;
    }
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error()[0].code.text(), c.code) << c.text;
    EXPECT_EQ(read.error()[0].subject, c.subject) << c.text;
  }
  // A source tier name of the wrong kind fails the whole load instead.
  Json object = rich_json();
  object["lineage"]["source_tiers"][0]["name"] = 5;
  const auto read = parse_design(object, false);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error()[0].code.text(), "invalid_project_schema");
}

TEST(DesignLineage, OriginalLineageWritesAllNineMembers) {
  const Json written = detail::lineage_json(domain::Lineage{}, 96);
  EXPECT_EQ(written.dump(),
            R"({"relation":"original","source_design_id":null,"source_design_key":"",)"
            R"("source_hash":"","source_name":"","source_topology_hash":"","note":"",)"
            R"("source_tiers":[],"stages":[]})");
}

// -------------------------------------------------------------------------

TEST(DesignDocument, MutatedDesignsNeverCrashOrThrow) {
  const std::vector<std::string> fixtures{
      rich_json().dump(), legacy_design(false).dump(),
      design_json(*domain::canonicalize_design(test_support::round_design())).dump()};
  std::size_t read = 0;
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x6465736967ULL, test_support::mutation_runs(3000), [&](std::string_view text) {
        const auto parsed = parse_json(text, archive::Limits{}, "designs.json");
        if (!parsed) return;
        for (const bool legacy : {false, true}) {
          const auto design = parse_design(*parsed, legacy);
          if (design) {
            ++read;
            // What was accepted writes and reads back the same.
            const auto again = parse_design(design_json(*design), false);
            EXPECT_TRUE(again.has_value());
          } else {
            EXPECT_FALSE(design.error().empty());
          }
        }
      });
  EXPECT_GT(seen, 0u);
  EXPECT_GT(read, 0u);
}

}  // namespace
}  // namespace orvel::project
