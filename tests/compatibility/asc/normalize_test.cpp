// GemCad ASCII import: the design made from a file, its derived identifiers,
// keys and precision, and the refusals the import adds to the reader's.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "compatibility/asc/asc.hpp"
#include "compatibility/asc/asc_fixtures.hpp"
#include "geometry/reconstruction.hpp"
#include "support/solid_shape.hpp"

namespace orvel::compatibility::asc {
namespace {

using fixture::bytes_of;

ImportOutcome import_text(std::string_view text, std::string key = "demo", std::string name = {}) {
  return import_design(bytes_of(text),
                       ImportOptions{std::move(key), std::move(name), "f.asc", "cc-by"},
                       ParseLimits{});
}

const domain::Tier* tier_keyed(const domain::Design& design, std::string_view key) {
  for (const domain::Tier& tier : design.tiers) {
    if (tier.stable_key == key) return &tier;
  }
  return nullptr;
}

TEST(AscImport, RoundPreformBecomesADesign) {
  const ImportOutcome outcome = import_text(fixture::round_preform, "demo", "Round");
  ASSERT_EQ(outcome.status, 0);
  ASSERT_TRUE(outcome.design.has_value());
  const domain::Design& design = *outcome.design;
  EXPECT_EQ(design.stable_key, "demo");
  EXPECT_EQ(design.name, "Round");
  EXPECT_EQ(design.gear.count, 96U);
  EXPECT_EQ(design.radial_fold, 8U);
  EXPECT_TRUE(design.bilateral_mirror);
  EXPECT_EQ(design.designed_refractive_index, 1.54);
  ASSERT_EQ(design.tiers.size(), 4U);
  // The gate sorts tiers by key; the cutting sequence keeps the file's order.
  const domain::Tier* pavilion = tier_keyed(design, "p1");
  ASSERT_NE(pavilion, nullptr);
  EXPECT_EQ(pavilion->side, domain::FacetSide::pavilion);
  EXPECT_DOUBLE_EQ(pavilion->generator.mast_angle_radians, 41.5 * std::numbers::pi / 180.0);
  EXPECT_EQ(pavilion->generator.offset, 1.0);
  EXPECT_EQ(pavilion->original_instruction, "Centre point");
  EXPECT_EQ(pavilion->generator.original_names.size(), 8U);
  const domain::Tier* girdle = tier_keyed(design, "tier-2");
  ASSERT_NE(girdle, nullptr);
  EXPECT_TRUE(girdle->generator.original_names.empty());
  ASSERT_EQ(design.cutting_sequence.entries.size(), 4U);
  EXPECT_EQ(design.cutting_sequence.entries[0].tier_id, pavilion->id);
  EXPECT_EQ(design.cutting_sequence.entries[0].instruction, "Centre point");

  const domain::SourceProvenance& provenance = design.provenance;
  EXPECT_EQ(provenance.source_media_type, "text/x-gemcad-asc");
  EXPECT_EQ(provenance.format, "GemCad 5.0");
  EXPECT_EQ(provenance.translator_version, "orvel-asc-adapter-v1");
  EXPECT_EQ(provenance.source_convention,
            "GemCad 5.0 signed angle; normalized clockwise-from-culet");
  EXPECT_EQ(provenance.original_filename, "f.asc");
  EXPECT_EQ(provenance.declared_rights, "cc-by");
  EXPECT_EQ(provenance.source_hash.size(), 64U);
  EXPECT_EQ(provenance.source_bytes.size(), fixture::round_preform.size());
}

TEST(AscImportMends, TwoFacetsEitherSideOfOneNotchBothCut) {
  const ImportOutcome outcome = import_text(
      "GemCad 5.0\ng 96 0.0\ny 1 n\n"
      "a -42 1.0 96 12 24 36 47.8 48.2 60 72 84\n"
      "a 90 1.0 6 12 18 24 30 36 42 48 54 60 66 72 78 84 90 96\n"
      "a 35 1.0 96 12 24 36 48 60 72 84\n"
      "a 0 0.6 96\n");
  ASSERT_EQ(outcome.status, 0);
  ASSERT_TRUE(outcome.design.has_value());
  // One tier, as written: 48.2 is listed on notch 49, 0.8 below it.
  EXPECT_EQ(base::find_diagnostic(outcome.diagnostics, "asc_tier_split"), nullptr);
  ASSERT_EQ(outcome.design->tiers.size(), 4U);
  const geometry::DesignReconstruction built = geometry::reconstruct_design(*outcome.design);
  ASSERT_EQ(built.reconstruction.status, geometry::ReconstructionStatus::closed);
  const geometry::Solid& solid = *built.reconstruction.solid;
  EXPECT_EQ(test_support::manifold_fault(solid), "");
  // Nine pavilion facets, the two about notch 48 on notches 48 and 49.
  std::size_t pavilion = 0;
  std::size_t on_48 = 0;
  std::size_t on_49 = 0;
  for (const geometry::Face& face : solid.faces) {
    for (const geometry::Plane& plane : built.expansion.planes) {
      if (plane.id.to_string() != face.id || !(plane.normal.z < -0.5)) continue;
      ++pavilion;
      on_48 += face.id.ends_with("index-048") ? 1 : 0;
      on_49 += face.id.ends_with("index-049") ? 1 : 0;
    }
  }
  EXPECT_EQ(pavilion, 9U);
  EXPECT_EQ(on_48, 1U);
  EXPECT_EQ(on_49, 1U);
}

// The SHA-256 of "GemCad 5.0\ng 96 0.0\ny 1 n\na 0 1 96\n" with and without a
// byte order mark, from sha256sum: the hash covers the file as read.
TEST(AscImport, SourceHashCoversTheOriginalBytes) {
  const ImportOutcome plain = import_text("GemCad 5.0\ng 96 0.0\ny 1 n\na 0 1 96\n");
  const ImportOutcome marked = import_text("\xEF\xBB\xBFGemCad 5.0\ng 96 0.0\ny 1 n\na 0 1 96\n");
  ASSERT_TRUE(plain.design && marked.design);
  EXPECT_EQ(plain.design->provenance.source_hash,
            "7bf99422c0a0f445009e7e01b21ca79b06c4d8ac5b32ab0637e401a9a235ba1f");
  EXPECT_NE(plain.design->provenance.source_hash, marked.design->provenance.source_hash);
}

TEST(AscImport, IdentifiersFollowKeyAndContent) {
  const ImportOutcome first = import_text(fixture::round_preform, "demo");
  const ImportOutcome again = import_text(fixture::round_preform, "demo");
  const ImportOutcome other = import_text(fixture::round_preform, "other");
  ASSERT_TRUE(first.design && again.design && other.design);
  EXPECT_EQ(*first.design, *again.design);
  // The design id of "demo": the two lanes started at the design seeds, by a
  // short Python script of the mix.
  EXPECT_EQ(first.design->id.to_string(), "869a39ee73327685661a23f1196e27d7");
  EXPECT_NE(first.design->id, other.design->id);
  EXPECT_NE(first.design->tiers[0].id, other.design->tiers[0].id);
  EXPECT_NE(first.design->tiers[0].generator.id, other.design->tiers[0].generator.id);
  EXPECT_NE(first.design->cutting_sequence.entries[0].id,
            other.design->cutting_sequence.entries[0].id);
  EXPECT_EQ(first.design->provenance.id, other.design->provenance.id);
}

TEST(AscImport, TierKeysStayUnique) {
  // Names from the files' facet names: "Main 3" slugs to main-3, the two
  // "Main" to main; the third tier's first suffix would repeat main-3.
  const ImportOutcome outcome = import_text(
      "GemCad 5.0\ng 96 0.0\ny 1 n\n"
      "a 30 1 3 n Main-3 9 n Main-3\na 40 1 3 n Main 9 n Main\na 50 1 3 n Main 9 n Main\n"
      "a 60 1 3 n Main 9 n Main\n");
  ASSERT_EQ(outcome.status, 0);
  std::vector<std::string> keys;
  for (const domain::Tier& tier : outcome.design->tiers) keys.push_back(tier.stable_key);
  EXPECT_EQ(keys, (std::vector<std::string>{"main", "main-3", "main-3-3", "main-4"}));

  const ImportOutcome spaced = import_text(
      "GemCad 5.0\ng 96 0.0\ny 1 n\na 30 1 3 n Main 9 n Main\na 35 1 3\na 40 1 3\n"
      "a 50 1 3 n main 9 n main\n");
  ASSERT_EQ(spaced.status, 0);
  EXPECT_NE(tier_keyed(*spaced.design, "main-4"), nullptr);
}

TEST(AscImport, EmptyNameTakesTheKey) {
  const ImportOutcome unnamed = import_text("GemCad 5.0\ng 96 0.0\ny 1 n\na 30 1 3\n", "key-7");
  ASSERT_EQ(unnamed.status, 0);
  EXPECT_EQ(unnamed.design->name, "key-7");
  EXPECT_EQ(unnamed.design->stable_key, "key-7");
  const ImportOutcome named =
      import_text("GemCad 5.0\ng 96 0.0\ny 1 n\na 30 1 3\n", "key-7", "Oval");
  ASSERT_EQ(named.status, 0);
  EXPECT_EQ(named.design->name, "Oval");
}

TEST(AscImport, SidesAnglesAndOffsetsAreMagnitudes) {
  const ImportOutcome outcome =
      import_text("GemCad 5.0\ng 96 0.0\ny 1 n\na -41.5 1.25 96\na 0 -0.3 96\n");
  ASSERT_EQ(outcome.status, 0);
  const domain::Tier* pavilion = tier_keyed(*outcome.design, "tier-1");
  const domain::Tier* culet = tier_keyed(*outcome.design, "tier-2");
  ASSERT_TRUE(pavilion && culet);
  EXPECT_EQ(pavilion->side, domain::FacetSide::pavilion);
  EXPECT_EQ(pavilion->generator.offset, 1.25);
  EXPECT_EQ(culet->side, domain::FacetSide::culet);
  EXPECT_EQ(culet->generator.mast_angle_radians, 0.0);
  EXPECT_EQ(culet->generator.offset, 0.3);
  EXPECT_FALSE(outcome.design->designed_refractive_index.has_value());
}

TEST(AscImport, RefusalsKeepTheReadersFindings) {
  const ImportOutcome keyless = import_text("GemCad 5.0\ng 96 2\ny 1 n\na 30 1 3\n", "");
  EXPECT_EQ(keyless.status, 2);
  EXPECT_FALSE(keyless.design.has_value());
  ASSERT_EQ(keyless.diagnostics.size(), 2U);
  EXPECT_NE(base::find_diagnostic(keyless.diagnostics, "unconfirmed_gear_orientation"), nullptr);
  EXPECT_NE(base::find_diagnostic(keyless.diagnostics, "missing_import_design_key"), nullptr);

  const ImportOutcome unread = import_text("GemCad 5.0\n");
  EXPECT_EQ(unread.status, 2);
  EXPECT_EQ(unread.diagnostics.size(), 2U);
}

TEST(AscImport, WarningsTravelInTheProvenance) {
  const ImportOutcome outcome = import_text("GemCad 5.0\ng 96 2\ny 1 q\na 30 1 3\n");
  ASSERT_EQ(outcome.status, 1);
  ASSERT_TRUE(outcome.design.has_value());
  EXPECT_EQ(outcome.design->provenance.losses.size(), 2U);
  EXPECT_EQ(outcome.diagnostics.size(), 2U);
}

// A counter-clockwise gear file and its clockwise twin ("g -96", every index
// i written as -i or 96 - i) are the same stone.
TEST(AscImportMends, ClockwiseGearImportsAsItsCounterClockwiseTwin) {
  const ImportOutcome counter = import_text(
      "GemCad 5.0\ng 96 0.0\ny 4 n\na -42 1 84 60 36 12\na 0 0.5 96\na 40 1.1 90 66 42 18\n");
  const ImportOutcome clockwise = import_text(
      "GemCad 5.0\ng -96 0.0\ny 4 n\na -42 1 12 36 60 -12\na 0 0.5 0\na 40 1.1 6 30 54 78\n");
  ASSERT_EQ(counter.status, 0);
  ASSERT_EQ(clockwise.status, 0);
  ASSERT_EQ(counter.design->tiers.size(), clockwise.design->tiers.size());
  for (std::size_t i = 0; i < counter.design->tiers.size(); ++i) {
    EXPECT_EQ(counter.design->tiers[i], clockwise.design->tiers[i]) << i;
  }
  EXPECT_EQ(counter.design->gear, clockwise.design->gear);
  EXPECT_EQ(counter.design->gear_rotation, clockwise.design->gear_rotation);
}

TEST(AscImportMends, RefusesAFacetCountBeyondTheBound) {
  // A stated symmetry of four billion facets is refused before any layout.
  const ImportOutcome huge =
      import_text("GemCad 5.0\ng 4294967295 0.0\ny 4294967295 y\na 30 1 1\n");
  EXPECT_EQ(huge.status, 2);
  const base::Diagnostic* bound =
      base::find_diagnostic(huge.diagnostics, "asc_facet_count_limit_exceeded");
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->parameters, (std::vector<base::DiagnosticParameter>{{"limit", "65536"}}));
  // A mirrored tier counts its mirror images: 32,769 turns are within the
  // bound, twice that is not.
  const ImportOutcome mirrored = import_text("GemCad 5.0\ng 65538 0.0\ny 32769 y\na 30 1 1\n");
  EXPECT_EQ(mirrored.status, 2);
  EXPECT_NE(base::find_diagnostic(mirrored.diagnostics, "asc_facet_count_limit_exceeded"), nullptr);
  EXPECT_EQ(base::find_diagnostic(
                import_text("GemCad 5.0\ng 65538 0.0\ny 32769 n\na 30 1 1\n").diagnostics,
                "asc_facet_count_limit_exceeded"),
            nullptr);
  // The largest gear with a plain symmetry is laid out without trouble.
  const ImportOutcome wide =
      import_text("GemCad 5.0\ng 4294967295 0.0\ny 1 n\na 30 1 1 2 3\na -40 1 1 2 3 4294967295\n");
  EXPECT_EQ(base::find_diagnostic(wide.diagnostics, "asc_facet_count_limit_exceeded"), nullptr);
  // 256 tiers of 128 facets each (fold 64, mirrored) is 32,768: within the bound.
  std::string many = "GemCad 5.0\ng 128 0.0\ny 64 y\n";
  for (int i = 0; i < 256; ++i) many += "a " + std::to_string(10 + i * 0.25) + " 1 2\n";
  EXPECT_EQ(base::find_diagnostic(import_text(many).diagnostics, "asc_facet_count_limit_exceeded"),
            nullptr);
}

// Each kind's last place, worked by hand: angles in whole degrees with
// largest 90 give 1e-10 degree, distances largest 1 give 1e-11, whole
// indexes on 96 give 1e-10 * 2pi / 96.
TEST(AscImport, WrittenPrecision) {
  WrittenPlaces whole;
  whole.angle.largest = 90;
  whole.distance.largest = 1;
  whole.index.largest = 96;
  EXPECT_DOUBLE_EQ(written_precision(whole, 96), 1e-11);
  WrittenPlaces decimals;
  decimals.angle = {2, true, 41.5};
  decimals.distance = {4, true, 1.0};
  decimals.index = {0, false, 96};
  EXPECT_DOUBLE_EQ(written_precision(decimals, 96), 0.01 * 0.017453292519943295);
  EXPECT_EQ(written_precision(WrittenPlaces{}, 0), 1e-12);
}

}  // namespace
}  // namespace orvel::compatibility::asc
