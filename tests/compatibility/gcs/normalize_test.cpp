// Gem Cut Studio import: facet planes from stored normals, vertices and
// angles; their checks against each other; listings on the gear; keys,
// identifiers and the notes for what the design cannot hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "compatibility/gcs/gcs.hpp"
#include "compatibility/gcs/gcs_fixtures.hpp"

namespace orvel::compatibility::gcs {
namespace {

using fixture::bytes_of;
using fixture::document;

ImportOutcome import_text(std::string_view text, std::string key = "demo") {
  return import_design(bytes_of(text), ImportOptions{std::move(key), "", "f.gcs", ""},
                       ParseLimits{});
}

const base::Diagnostic* find(const ImportOutcome& outcome, std::string_view code) {
  return base::find_diagnostic(outcome.diagnostics, code);
}

std::string number(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// A facet given by its stored normal at tier angle a (degrees) and azimuth z
// (radians), at depth d.
std::string stored_facet(double a, double z) {
  const double r = a * std::numbers::pi / 180.0;
  return "<facet nx=\"" + number(std::sin(r) * std::cos(z)) + "\" ny=\"" +
         number(std::sin(r) * std::sin(z)) + "\" nz=\"" + number(std::cos(r)) + "\"/>";
}

TEST(GcsImport, TableFromItsStoredNormal) {
  const ImportOutcome outcome = import_text(
      document("<tier angle=\"0\" depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>"));
  ASSERT_EQ(outcome.status, 0);
  const domain::Design& design = *outcome.design;
  ASSERT_EQ(design.tiers.size(), 1U);
  const domain::Tier& tier = design.tiers[0];
  EXPECT_EQ(tier.side, domain::FacetSide::table);
  EXPECT_EQ(tier.stable_key, "tier-1");
  EXPECT_EQ(tier.name, "tier-1");
  EXPECT_EQ(tier.generator.mast_angle_radians, 0.0);
  EXPECT_EQ(tier.generator.offset, 1.0);
  EXPECT_EQ(tier.generator.listing, (std::vector<domain::ListedIndex>{{96, 0.0}}));
  EXPECT_EQ(design.provenance.source_media_type, "application/x-gemcutstudio+xml");
  EXPECT_EQ(design.provenance.format, "Gem Cut Studio XML");
  EXPECT_EQ(design.provenance.source_convention,
            "GCS +Z degrees; -Y index zero, azimuth 270+i on the crown and 270-i on the girdle and "
            "pavilion; stored normal plane authority");
  EXPECT_EQ(design.gear_rotation, 0);
  EXPECT_EQ(design.radial_fold, 1U);
}

TEST(GcsImport, PavilionFromAnglesAndVertices) {
  // Tier angle 139 from +Z: a pavilion facet of mast angle 41 degrees. Index
  // angle 0 points the normal towards -Y, so two vertices give the offset.
  const ImportOutcome outcome = import_text(
      document("<tier angle=\"139\" name=\"P\"><facet index_angle=\"0\"><vertex x=\"0\" y=\"-1\" "
               "z=\"0\"/><vertex x=\"0.5\" y=\"-1\" z=\"0\"/></facet></tier>"));
  ASSERT_EQ(outcome.status, 1);
  const base::Diagnostic* assumed = find(outcome, "gcs_index_angle_convention_assumed");
  ASSERT_NE(assumed, nullptr);
  EXPECT_EQ(assumed->severity, base::Severity::warning);
  EXPECT_EQ(assumed->subject, "tier.p.facet.1");
  const domain::Tier& tier = outcome.design->tiers[0];
  EXPECT_EQ(tier.side, domain::FacetSide::pavilion);
  EXPECT_NEAR(tier.generator.mast_angle_radians, 41.0 * std::numbers::pi / 180.0, 1e-12);
  EXPECT_NEAR(tier.generator.offset, std::sin(139.0 * std::numbers::pi / 180.0), 1e-12);
  // Azimuth 3pi/2: position 72 on 96.
  ASSERT_EQ(tier.generator.listing.size(), 1U);
  EXPECT_EQ(tier.generator.listing[0].index, 72U);
  EXPECT_NEAR(tier.generator.listing[0].fraction, 0.0, 1e-9);
}

// Index 0 points towards -Y; the index angle turns counter-clockwise (seen
// from above) on the crown, clockwise on the girdle and pavilion.
TEST(GcsImport, IndexAngleConvention) {
  struct Case {
    double tier_angle;
    double index_angle;
    std::uint32_t listed;  // on a gear of 96
  };
  for (const Case& c : {Case{35, 0, 72}, Case{35, 15, 76}, Case{35, 90, 96}, Case{90, 15, 68},
                        Case{90, 90, 48}, Case{139, 15, 68}, Case{139, 300, 88}}) {
    const std::string tier = "<tier angle=\"" + number(c.tier_angle) +
                             "\" depth=\"1\"><facet index_angle=\"" + number(c.index_angle) +
                             "\"/></tier>";
    const ImportOutcome outcome = import_text(document(tier));
    ASSERT_EQ(outcome.status, 1) << tier;
    EXPECT_NE(find(outcome, "gcs_index_angle_convention_assumed"), nullptr) << tier;
    const domain::ListedIndex entry = outcome.design->tiers[0].generator.listing.at(0);
    EXPECT_EQ(entry.index, c.listed) << tier;
    EXPECT_NEAR(entry.fraction, 0.0, 1e-9) << tier;
  }
}

TEST(GcsImport, ListingFractions) {
  const double step = 2.0 * std::numbers::pi / 96.0;
  const ImportOutcome outcome =
      import_text(document("<tier angle=\"50\" depth=\"1\">" + stored_facet(50, 5.25 * step) +
                           "</tier>"
                           "<tier angle=\"60\" depth=\"1\">" +
                           stored_facet(60, 2.0 * std::numbers::pi - 1e-6) + "</tier>"));
  ASSERT_EQ(outcome.status, 0);
  const domain::Design& design = *outcome.design;
  EXPECT_EQ(design.tiers[0].generator.listing[0].index, 5U);
  EXPECT_NEAR(design.tiers[0].generator.listing[0].fraction, 0.25, 1e-9);
  EXPECT_EQ(design.tiers[1].generator.listing[0].index, 96U);
  EXPECT_LT(design.tiers[1].generator.listing[0].fraction, 0.0);
}

// A place half-way between two notches lists the lower notch with +0.5, as
// the GemCad reader and every other listing do.
TEST(GcsImport, AHalfNotchListsTheLowerNotch) {
  const ImportOutcome outcome = import_text(
      document("<tier angle=\"90\" depth=\"1\"><facet nx=\"0\" ny=\"1\" nz=\"0\"/>"
               "<facet nx=\"0\" ny=\"-1\" nz=\"0\"/></tier>",
               "<index gear=\"90\"/>"));
  ASSERT_EQ(outcome.status, 0);
  const auto& listing = outcome.design->tiers[0].generator.listing;
  ASSERT_EQ(listing.size(), 2U);
  EXPECT_EQ(listing[0].index, 22U);
  EXPECT_EQ(listing[0].fraction, 0.5);
  EXPECT_EQ(listing[1].index, 67U);
  EXPECT_EQ(listing[1].fraction, 0.5);
}

// One facet stated twice, the second a billionth of a radian short of the
// first: on a gear where the first lies half-way between notches, both list
// the same notch and the tier is refused as listing it twice, on every gear.
TEST(GcsImport, OneFacetTwiceIsRefusedOnEveryGear) {
  const std::string girdle =
      "<tier angle=\"90\" depth=\"1\" name=\"Girdle\"><facet nx=\"0\" ny=\"1\" nz=\"0\"/>"
      "<facet nx=\"1e-9\" ny=\"1\" nz=\"0\"/></tier>";
  std::vector<std::uint32_t> gears;
  for (std::uint32_t gear = 1; gear <= 400; ++gear) gears.push_back(gear);
  for (const std::uint32_t gear : {1022U, 65534U, 1000002U}) gears.push_back(gear);
  for (const std::uint32_t gear : gears) {
    const ImportOutcome outcome =
        import_text(document(girdle, "<index gear=\"" + std::to_string(gear) + "\"/>"));
    EXPECT_EQ(outcome.status, 2) << "gear " << gear;
    const base::Diagnostic* twice = find(outcome, "duplicate_tier_index");
    ASSERT_NE(twice, nullptr) << "gear " << gear;
    EXPECT_EQ(twice->subject, "girdle") << "gear " << gear;
  }
}

// A corner of a crown facet at 30 degrees pointing along +X at offset 1,
// standing `off` outside its plane.
std::string crown_vertex(double y, double z, double off) {
  const double s = std::sin(std::numbers::pi / 6.0);
  const double c = std::cos(std::numbers::pi / 6.0);
  const double x = (1.0 + off - c * z) / s;
  return "<vertex x=\"" + number(x) + "\" y=\"" + number(y) + "\" z=\"" + number(z) + "\"/>";
}

// Vertices are held to 1e-4 of the stone's size (here the farthest vertex,
// about 2.3 from the origin): a welded display mesh merges corners. Where the
// stored normal and the tier depth state the plane, a corner beyond that is
// reported and the plane kept; where the corners give the offset, it refuses.
TEST(GcsImport, StoredNormalDecidesAndVerticesConfirm) {
  // Crown facet at 30 degrees pointing along +X, offset 1.
  const double s = std::sin(std::numbers::pi / 6.0);
  const double c = std::cos(std::numbers::pi / 6.0);
  const auto vertex = crown_vertex;
  const std::string normal = "nx=\"" + number(s) + "\" ny=\"0\" nz=\"" + number(c) + "\"";
  struct Case {
    const char* depth;  // the tier's depth attribute, or none
    double off;         // how far the second vertex stands off the plane
    const char* code;   // the finding, or none
    base::Severity severity;
    double offset;  // the tier's offset when imported
  };
  for (const Case& k :
       {Case{"", 0.0, nullptr, base::Severity::note, 1.0},
        Case{"", 1e-5, nullptr, base::Severity::note, 1.0 + 0.5e-5},
        Case{"", 1e-3, "gcs_vertex_plane_disagreement", base::Severity::error, 0.0},
        Case{" depth=\"1\"", 1e-5, nullptr, base::Severity::note, 1.0},
        Case{" depth=\"1\"", 1e-3, "gcs_vertex_plane_disagreement", base::Severity::warning, 1.0},
        Case{" depth=\"1.1\"", 0.0, "gcs_vertex_plane_disagreement", base::Severity::warning,
             1.1}}) {
    const std::string text =
        document(std::string("<tier angle=\"30\" name=\"C\"") + k.depth + "><facet " + normal +
                 ">" + vertex(0, 0, 0) + vertex(1, 0.1, k.off) + "</facet></tier>");
    const ImportOutcome outcome = import_text(text);
    const std::string label = std::string(k.depth) + " " + number(k.off);
    if (k.code == nullptr) {
      ASSERT_EQ(outcome.status, 0) << label;
    } else {
      const base::Diagnostic* d = find(outcome, k.code);
      ASSERT_NE(d, nullptr) << label;
      EXPECT_EQ(d->severity, k.severity) << label;
      EXPECT_EQ(d->subject, "tier.c.facet.1") << label;
    }
    if (outcome.design) {
      EXPECT_NEAR(outcome.design->tiers[0].generator.offset, k.offset, 1e-12);
    }
  }
}

// A tier of facets given by their corners alone, as Gem Cut Studio's welded
// display mesh stores them: a corner a few 1e-5 off its plane still
// imports, on the plane fitted to all the corners.
TEST(GcsImport, AWeldedMeshInAVertexOnlyTierImports) {
  const auto vertex = crown_vertex;
  for (const double off : {0.0, 2e-5, -3e-5}) {
    const std::string text = document(
        "<tier angle=\"30\" name=\"C\"><facet>" + vertex(-0.5, 0.0, 0.0) + vertex(0.5, 0.0, 0.0) +
        vertex(0.5, 0.1, off) + vertex(-0.5, 0.1, 0.0) + "</facet></tier>");
    const ImportOutcome outcome = import_text(text);
    ASSERT_EQ(outcome.status, 0) << off;
    ASSERT_TRUE(outcome.design.has_value()) << off;
    ASSERT_EQ(outcome.design->tiers.size(), 1U) << off;
    EXPECT_NEAR(outcome.design->tiers[0].generator.offset, 1.0, 1e-4) << off;
  }
}

// A stored normal, or a normal fitted to the corners, decides the plane: an
// index angle that disagrees is reported and left aside.
TEST(GcsImport, DisagreeingIndexAngleWarns) {
  struct Case {
    std::string tier;
    const char* code;
  };
  const std::vector<Case> cases{
      {"<tier angle=\"30\" depth=\"1\"><facet nx=\"-0.5\" ny=\"0\" nz=\"0.8660254037844386\" "
       "index_angle=\"0\"/></tier>",
       "gcs_stored_normal_index_disagreement"},
      // Corners wound to face -X; index 0 on the girdle would face -Y.
      {"<tier angle=\"90\" depth=\"1\"><facet index_angle=\"0\"><vertex x=\"-1\" y=\"0\" "
       "z=\"0\"/><vertex x=\"-1\" y=\"0\" z=\"1\"/><vertex x=\"-1\" y=\"1\" z=\"0\"/></facet></tier>",
       "gcs_vertex_index_disagreement"},
  };
  for (const Case& c : cases) {
    const ImportOutcome outcome = import_text(document(c.tier));
    EXPECT_EQ(outcome.status, 1) << c.tier;
    const base::Diagnostic* d = find(outcome, c.code);
    ASSERT_NE(d, nullptr) << c.tier;
    EXPECT_EQ(d->severity, base::Severity::warning);
    EXPECT_EQ(d->subject, "tier.tier-1.facet.1");
    ASSERT_TRUE(outcome.design.has_value());
    // The plane points towards -X, as the normal or the corners say.
    EXPECT_EQ(outcome.design->tiers[0].generator.listing.at(0).index, 48U) << c.tier;
  }
}

TEST(GcsImport, PlaneRefusals) {
  struct Case {
    std::string tiers;
    const char* code;
  };
  const std::vector<Case> cases{
      {"<tier angle=\"30\"><facet/></tier>", "gcs_facet_plane_unresolved"},
      {"<tier angle=\"30\" depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"0\"/></tier>",
       "gcs_facet_plane_unresolved"},
      {"<tier angle=\"30\" depth=\"1\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>",
       "gcs_stored_normal_index_disagreement"},
      {"<tier angle=\"30\"><facet index_angle=\"10\"/></tier>", "gcs_missing_depth"},
      // Corners off the plane fitted to them, or the fitted plane off the
      // tier depth, by more than 1e-4 of the stone's size.
      {"<tier angle=\"0\"><facet><vertex x=\"0\" y=\"0\" z=\"1\"/><vertex x=\"1\" y=\"0\" "
       "z=\"1\"/><vertex x=\"1\" y=\"1\" z=\"1.01\"/><vertex x=\"0\" y=\"1\" z=\"1\"/></facet></tier>",
       "gcs_vertex_plane_disagreement"},
      {"<tier angle=\"0\" depth=\"1.01\"><facet><vertex x=\"0\" y=\"0\" z=\"1\"/><vertex x=\"1\" "
       "y=\"0\" z=\"1\"/><vertex x=\"0\" y=\"1\" z=\"1\"/></facet></tier>",
       "gcs_vertex_depth_disagreement"},
      // Corners that fit a plane, but not one at the tier angle.
      {"<tier angle=\"10\"><facet><vertex x=\"0\" y=\"0\" z=\"1\"/><vertex x=\"1\" y=\"0\" "
       "z=\"1\"/><vertex x=\"0\" y=\"1\" z=\"1\"/></facet></tier>",
       "gcs_stored_normal_index_disagreement"},
      // Two table facets at different heights.
      {"<tier angle=\"0\" name=\"T\"><facet nx=\"0\" ny=\"0\" nz=\"1\"><vertex x=\"0\" y=\"0\" "
       "z=\"1\"/></facet><facet nx=\"0\" ny=\"0\" nz=\"1\"><vertex x=\"0\" y=\"0\" "
       "z=\"2\"/></facet></tier>",
       "gcs_tier_plane_disagreement"},
  };
  for (const Case& c : cases) {
    const ImportOutcome outcome = import_text(document(c.tiers));
    EXPECT_EQ(outcome.status, 2) << c.code << " " << c.tiers;
    EXPECT_FALSE(outcome.design.has_value());
    EXPECT_NE(find(outcome, c.code), nullptr) << c.code << " " << c.tiers;
  }
}

TEST(GcsImport, NotesForWhatTheDesignCannotHold) {
  const ImportOutcome outcome = import_text(document(
      "<tier angle=\"0\" depth=\"1\" visible=\"false\" guide=\"true\"><facet nx=\"0\" ny=\"0\" "
      "nz=\"1\" frosting=\"1\"/></tier><render dispersion=\"0.04\" density=\"3.5\"/>"));
  ASSERT_EQ(outcome.status, 0);
  std::vector<std::string> fields;
  for (const base::Diagnostic& d : outcome.diagnostics) {
    ASSERT_EQ(d.code, "gcs_preserved_source_metadata");
    EXPECT_EQ(d.severity, base::Severity::note);
    ASSERT_GE(d.parameters.size(), 2U);
    EXPECT_EQ(d.parameters[1].name, "reason");
    EXPECT_EQ(d.parameters[1].value, "preserved_source_metadata_not_native_design");
    fields.push_back(d.parameters[0].value);
    // The facet's frosting keeps its value as written.
    if (d.parameters.size() == 3) {
      EXPECT_EQ(d.parameters[0].value, "tier.tier-1.facet.1.frosting");
      EXPECT_EQ(d.parameters[2], (base::DiagnosticParameter{"value", "1"}));
    }
  }
  std::sort(fields.begin(), fields.end());
  EXPECT_EQ(fields, (std::vector<std::string>{"render.density", "render.dispersion",
                                              "tier.tier-1.facet.1.frosting", "tier.tier-1.guide",
                                              "tier.tier-1.visible"}));
  EXPECT_EQ(outcome.design->provenance.losses.size(), 5U);

  // In a frosted tier only the facet that is not frosted differs.
  const ImportOutcome frosted = import_text(
      document("<tier angle=\"0\" depth=\"1\" frosting=\"true\"><facet nx=\"0\" ny=\"0\" nz=\"1\" "
               "frosting=\"true\"/><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>"));
  std::vector<std::string> frosted_fields;
  for (const base::Diagnostic& d : frosted.diagnostics) {
    if (d.code == "gcs_preserved_source_metadata") frosted_fields.push_back(d.parameters[0].value);
  }
  EXPECT_EQ(frosted_fields, std::vector<std::string>{"tier.tier-1.facet.2.frosting"});
}

// A normal made from vertices, with no index angle, is turned to face the
// side its tier angle says, whichever way the vertices run: up for a table,
// down for a pavilion facet at tier angle 139 (mast angle 41).
TEST(GcsImport, VertexNormalTurnedOutwards) {
  const double a = 139.0 * std::numbers::pi / 180.0;
  // Points of the plane with normal (sin a, 0, cos a) at offset 1.
  const auto pavilion = [&](double y, double z) {
    return "<vertex x=\"" + number((1.0 - std::cos(a) * z) / std::sin(a)) + "\" y=\"" + number(y) +
           "\" z=\"" + number(z) + "\"/>";
  };
  struct Case {
    double tier_angle;
    std::string corners;
    domain::FacetSide side;
    double mast_degrees;
  };
  const std::vector<Case> cases{
      {0,
       "<vertex x=\"0\" y=\"0\" z=\"1\"/><vertex x=\"0\" y=\"1\" z=\"1\"/><vertex x=\"1\" y=\"0\" "
       "z=\"1\"/>",
       domain::FacetSide::table, 0},
      {0,
       "<vertex x=\"0\" y=\"0\" z=\"1\"/><vertex x=\"1\" y=\"0\" z=\"1\"/><vertex x=\"0\" y=\"1\" "
       "z=\"1\"/>",
       domain::FacetSide::table, 0},
      {139, pavilion(0, 0) + pavilion(1, 0) + pavilion(0, -0.5), domain::FacetSide::pavilion, 41},
      {139, pavilion(0, 0) + pavilion(0, -0.5) + pavilion(1, 0), domain::FacetSide::pavilion, 41},
  };
  for (const Case& c : cases) {
    const ImportOutcome outcome = import_text(document(
        "<tier angle=\"" + number(c.tier_angle) + "\"><facet>" + c.corners + "</facet></tier>"));
    ASSERT_EQ(outcome.status, 0) << c.corners;
    const domain::Tier& tier = outcome.design->tiers[0];
    EXPECT_EQ(tier.side, c.side) << c.corners;
    EXPECT_NEAR(tier.generator.mast_angle_radians, c.mast_degrees * std::numbers::pi / 180.0,
                1e-12);
    // Facing outwards puts the plane at offset 1, not -1, and a pavilion
    // normal pointing along +X lists at index 96.
    EXPECT_NEAR(tier.generator.offset, 1.0, 1e-12) << c.corners;
    EXPECT_EQ(tier.generator.listing.at(0).index, 96U) << c.corners;
  }
}

// The tier's frosting is the cutting-sequence entry's: "1" or any level
// above 0 frosts it.
TEST(GcsImport, TierFrostingFrostsItsEntry) {
  struct Case {
    const char* frosting;
    bool frosted;
  };
  for (const Case& c : {Case{"1", true}, Case{"true", true}, Case{"0.5", true}, Case{"0", false},
                        Case{"false", false}, Case{"7", false}}) {
    const ImportOutcome outcome =
        import_text(document(std::string("<tier angle=\"0\" depth=\"1\" frosting=\"") + c.frosting +
                             "\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>"));
    ASSERT_TRUE(outcome.design.has_value()) << c.frosting;
    ASSERT_EQ(outcome.design->cutting_sequence.entries.size(), 1U);
    EXPECT_EQ(outcome.design->cutting_sequence.entries[0].frosted, c.frosted) << c.frosting;
  }
}

// A frosting level the design's yes or no cannot hold ("0.5") is kept as a
// note with its text; "1" and the other plain answers are held as they are.
TEST(GcsImport, OnlyAFrostingLevelBetweenTheAnswersIsNoted) {
  struct Case {
    const char* frosting;
    bool noted;
  };
  for (const Case& c : {Case{"1", false}, Case{"0.5", true}, Case{"true", false}, Case{"0", false},
                        Case{"0.25", true}}) {
    const std::string frosting = std::string(" frosting=\"") + c.frosting + "\"";
    const ImportOutcome outcome = import_text(document("<tier angle=\"0\" depth=\"1\"" + frosting +
                                                       "><facet nx=\"0\" ny=\"0\" nz=\"1\"" +
                                                       frosting + "/></tier>"));
    ASSERT_TRUE(outcome.design.has_value()) << c.frosting;
    std::vector<std::string> noted;
    for (const base::Diagnostic& d : outcome.diagnostics) {
      if (d.code != "gcs_preserved_source_metadata") continue;
      noted.push_back(d.parameters[0].value);
      ASSERT_EQ(d.parameters.size(), 3U) << c.frosting;
      EXPECT_EQ(d.parameters[2], (base::DiagnosticParameter{"value", c.frosting}));
    }
    std::sort(noted.begin(), noted.end());
    const std::vector<std::string> expected =
        c.noted ? std::vector<std::string>{"tier.tier-1.facet.1.frosting", "tier.tier-1.frosting"}
                : std::vector<std::string>{};
    EXPECT_EQ(noted, expected) << c.frosting;
  }
}

TEST(GcsImport, TierKeysAndIdentifiers) {
  const std::string text =
      document("<tier angle=\"40\" depth=\"1\" name=\"Main\">" + stored_facet(40, 0) +
               "</tier>"
               "<tier angle=\"50\" depth=\"1\" name=\"main\">" +
               stored_facet(50, 0) +
               "</tier>"
               "<tier angle=\"60\" depth=\"1\">" +
               stored_facet(60, 0) +
               "</tier>"
               "<tier angle=\"70\" depth=\"1\" name=\"Main 2\">" +
               stored_facet(70, 0) +
               "</tier>"
               "<tier angle=\"80\" depth=\"1\" name=\"MAIN\">" +
               stored_facet(80, 0) +
               "</tier>"
               "<tier angle=\"30\" depth=\"1\" name=\"Main 7\">" +
               stored_facet(30, 0) +
               "</tier>"
               "<tier angle=\"20\" depth=\"1\" name=\"mAIN\">" +
               stored_facet(20, 0) + "</tier>");
  const ImportOutcome first = import_text(text);
  ASSERT_EQ(first.status, 0);
  std::vector<std::string> keys;
  for (const domain::Tier& tier : first.design->tiers) keys.push_back(tier.stable_key);
  std::sort(keys.begin(), keys.end());
  // main, main-2, tier-3, then "Main 2" slugs to the taken main-2 and takes
  // main-2-4; MAIN takes main-5; "Main 7" takes main-7, so the last, mAIN,
  // finds main and main-7 taken and takes main-7-7.
  EXPECT_EQ(keys, (std::vector<std::string>{"main", "main-2", "main-2-4", "main-5", "main-7",
                                            "main-7-7", "tier-3"}));

  const ImportOutcome again = import_text(text);
  const ImportOutcome other = import_text(text, "other");
  EXPECT_EQ(*first.design, *again.design);
  EXPECT_EQ(first.design->id.to_string(), "869a39ee73327685661a23f1196e27d7");
  EXPECT_NE(first.design->tiers[0].id, other.design->tiers[0].id);
  EXPECT_NE(first.design->tiers[0].generator.id, other.design->tiers[0].generator.id);
  EXPECT_EQ(first.design->provenance.id, other.design->provenance.id);
}

TEST(GcsImport, EmptyKeyRefusesAfterTheParseFindings) {
  const ImportOutcome outcome = import_text(
      document(std::string(fixture::table_tier) + std::string(fixture::table_tier)), "");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.diagnostics.size(), 2U);
  EXPECT_NE(find(outcome, "missing_import_design_key"), nullptr);
  EXPECT_NE(find(outcome, "gcs_duplicate_tier_name"), nullptr);
}

}  // namespace
}  // namespace orvel::compatibility::gcs
