// Machine configuration: tokens, validation, canonical text and fingerprint.

#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include "machine/detail/model_checks.hpp"

namespace orvel::machine {
namespace {

// Checks the whole error, not just its code: exactly one entry, a message key made of "machine."
// and the code, the component version and the subject. ASSERT leaves this helper and not the
// calling test, which carries on with its next line.
void expect_code(const base::Expected<void>& result, std::string_view code,
                 std::string_view subject = {}) {
  ASSERT_FALSE(result.has_value()) << "expected " << code;
  ASSERT_EQ(result.error().size(), 1u);
  EXPECT_EQ(result.error()[0].code.text(), code);
  EXPECT_EQ(result.error()[0].message_key, "machine." + std::string(code));
  EXPECT_EQ(result.error()[0].component_version, "orvel-machine-v1");
  EXPECT_EQ(result.error()[0].subject, subject);
}

// The text is copied from the written format; its hash was computed apart
// from this code with: python3 -c "import hashlib; print(hashlib.sha256(b'<text>').hexdigest())"
TEST(ConfigurationFingerprint, DefaultConfigurationHasItsGoldenTextAndHash) {
  // The canonical text has its keys in alphabetical order and no spaces. The hash depends on each
  // byte of it, so another order, spacing or token would change the fingerprint of configurations
  // already saved.
  const Configuration c;
  EXPECT_EQ(canonical_configuration(c).value(),
            R"({"cheater_control_class":"none","exact_set_policy":"show_both","gear_count":96,)"
            R"("hash_schema":"machine-configuration-v1","index_zero_identity":"zero_marked",)"
            R"("protractor_display_rounding":"nearest_tenth_degree",)"
            R"("winding_export_policy":"canonical_clockwise"})");
  // The same value stands in the golden archive of the writer test, so a deliberate change has to
  // be made in both places.
  EXPECT_EQ(configuration_hash(c).value(),
            "sha256:75592b931b3439c061b2d0a6f98accef1c9a869be832ba31b829870326f2a4ee");

  // Gear 120 with a digital offset cheater; hashed the same way by hand.
  Configuration other;
  other.gear_count = 120;
  other.cheater_control_class = CheaterControlClass::digital_offset;
  EXPECT_EQ(configuration_hash(other).value(),
            "sha256:67e7d24d4e64628c5a26d67381e88533e2dd0b4bb78dc7ef1083c6731b4f0244");
}

TEST(ConfigurationFingerprint, EveryEnumerationFieldChangesTheHash) {
  const std::string base_hash = configuration_hash(Configuration{}).value();
  // Each of the four variants differs from the default in one field, so a different hash can be
  // put down to that field. Three are enumerations and the last is the gear count.
  std::vector<Configuration> variants(4);
  variants[0].cheater_control_class = CheaterControlClass::mechanical_vernier;
  variants[1].index_zero_identity = IndexZeroIdentity::gear_count_marked;
  variants[2].protractor_display_rounding = ProtractorDisplayRounding::whole_degree;
  variants[3].gear_count = 97;
  for (const Configuration& c : variants) {
    const std::string hash = configuration_hash(c).value();
    // 71 is the 7 characters of "sha256:" plus 64 hex digits.
    EXPECT_EQ(hash.size(), 71u);
    EXPECT_NE(hash, base_hash);
    // Hashing again must give the same value, as stored hashes are compared with recomputed ones.
    EXPECT_EQ(hash, configuration_hash(c).value());
  }
}

TEST(ConfigurationValidation, SchemaBeforeGearCount) {
  Configuration c;
  c.gear_count = 0;
  expect_code(validate(c), "invalid_machine_gear_count");
  // The gear count is still 0, so two faults are present and the single error must name the
  // schema. The meaning of the other fields depends on the schema, so it is judged first.
  c.hash_schema = "machine-configuration-v2";
  expect_code(validate(c), "unsupported_machine_hash_schema", "machine-configuration-v2");
  ASSERT_FALSE(configuration_hash(c).has_value());
  EXPECT_EQ(configuration_hash(c).error()[0].code.text(), "unsupported_machine_hash_schema");
  for (const std::uint32_t gear : {1u, 4294967295u}) {
    // Resets the schema changed above, which would otherwise be refused before the gear count is
    // looked at. 1 and 4294967295 are the ends of the accepted range.
    c = Configuration{};
    c.gear_count = gear;
    EXPECT_TRUE(validate(c).has_value()) << gear;
  }
}

TEST(MachineTokens, EveryTokenParsesBackAndNothingElseDoes) {
  // The cast relies on enumerators numbered from zero without gaps, and the bound is their count
  // written by hand. A new enumerator is not covered until the bound is raised.
  for (int i = 0; i < 3; ++i) {
    const auto v = static_cast<CheaterControlClass>(i);
    EXPECT_EQ(parse_cheater_control_class(token(v)), v);
  }
  for (int i = 0; i < 4; ++i) {
    const auto r = static_cast<ProtractorDisplayRounding>(i);
    EXPECT_EQ(parse_protractor_display_rounding(token(r)), r);
    const auto k = static_cast<ProvenanceKind>(i);
    EXPECT_EQ(parse_provenance_kind(token(k)), k);
    const auto s = static_cast<SourceIdKind>(i);
    EXPECT_EQ(parse_source_id_kind(token(s)), s);
  }
  // The enumerator ends in an underscore because export is a C++ keyword; the token does not.
  EXPECT_EQ(token(ProvenanceKind::export_), "export");
  EXPECT_EQ(token(LinkState::tombstoned), "tombstoned");
  EXPECT_EQ(token(ProjectionState::stale), "stale");
  EXPECT_EQ(parse_index_zero_identity("gear_count_marked"), IndexZeroIdentity::gear_count_marked);
  EXPECT_EQ(parse_exact_set_policy("show_both"), ExactSetPolicy::show_both);
  EXPECT_EQ(parse_winding_export_policy("canonical_clockwise"),
            WindingExportPolicy::canonical_clockwise);
  EXPECT_EQ(parse_alignment_outcome("fail"), AlignmentOutcome::fail);
  // Matching is exact: case, surrounding spaces and a trailing newline each make a token unknown.
  for (const std::string_view bad : {"", "None", " none", "none ", "pass\n"}) {
    EXPECT_FALSE(parse_cheater_control_class(bad).has_value()) << bad;
    EXPECT_FALSE(parse_alignment_outcome(bad).has_value()) << bad;
  }
}

TEST(MachineTextChecks, TimestampsAndHashes) {
  // Fields are checked by range and not against the calendar, so 30 February passes while day 00
  // and month 13 do not. Second 60 is accepted for leap seconds and 61 is refused. The form is
  // fixed: capital T and Z, no fraction and no numeric offset.
  const std::pair<std::string_view, bool> stamps[] = {
      {"2026-02-30T12:00:00Z", true},
      {"2026-12-31T23:59:60Z", true},
      {"2026-13-01T00:00:00Z", false},
      {"2026-01-01T24:00:00Z", false},
      {"2026-01-01T00:60:00Z", false},
      {"2026-01-01T00:00:61Z", false},
      {"2026-01-01T00:00:00.123Z", false},
      {"2026-01-01T00:00:00z", false},
      {"2026-00-01T00:00:00Z", false},
      {"2026-01-00T00:00:00Z", false},
      {"2026-01-01 00:00:00Z", false},
      {"2026-01-01T00:00:00+00:00", false},
      {"", false},
  };
  for (const auto& [text, valid] : stamps) {
    EXPECT_EQ(detail::valid_utc_timestamp(text), valid) << text;
  }
  const std::string digits(64, 'a');
  EXPECT_TRUE(detail::valid_hash("sha256:" + digits));
  EXPECT_FALSE(detail::valid_hash("sha256:" + std::string(64, 'A')));
  EXPECT_FALSE(detail::valid_hash(digits));
  EXPECT_FALSE(detail::valid_hash("sha256:" + std::string(63, 'a')));
  // 63 digits and a "g" give the right length, so this refusal is due to the character alone.
  EXPECT_FALSE(detail::valid_hash("sha256:" + std::string(63, 'a') + "g"));
}

}  // namespace
}  // namespace orvel::machine
