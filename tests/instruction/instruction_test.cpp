// Building instruction packages: gears, remap classes, reverse printing,
// protractor rounding and the fingerprint's reaction to its inputs.

#include "instruction/instruction.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "support/design_builder.hpp"

namespace orvel::instruction {
namespace {

using test_support::degrees;

// The default angle lies off the grid of all four protractor roundings and gives a different
// result on each, so a test can tell from the angle which rounding was used.
domain::Design listed_design(std::vector<std::uint32_t> indexes, double angle = degrees(41.26)) {
  return test_support::design_of(
      "d", {test_support::listed_tier("mains", domain::FacetSide::pavilion, angle, 1.0,
                                      std::move(indexes))});
}

// The hash is the same text whatever the gear or rounding. A test that needs two pins to differ by
// hash must set configuration_hash itself.
machine::FrozenPin pin_on(std::uint32_t gear,
                          machine::ProtractorDisplayRounding rounding =
                              machine::ProtractorDisplayRounding::nearest_tenth_degree) {
  machine::FrozenPin pin;
  machine::Configuration configuration;
  configuration.gear_count = gear;
  configuration.protractor_display_rounding = rounding;
  pin.configuration = configuration;
  pin.configuration_hash = "sha256:" + std::string(64, 'c');
  return pin;
}

// A null pin stands for a build without a machine. A refused build is recorded as a failure and
// yields a default package, because ASSERT cannot be used in a function that returns a value.
InstructionPackage build(const domain::Design& design, const machine::FrozenPin* pin,
                         ProjectionInputs inputs = {}) {
  const auto package = build_package(
      BuildRequest{design, pin != nullptr ? std::optional(*pin) : std::nullopt, inputs, {0, 7}, 1});
  EXPECT_TRUE(package.has_value());
  return package.value_or(InstructionPackage{});
}

TEST(InstructionPackage, WithoutMachineOrRemapNothingIsProjected) {
  domain::Design design = listed_design({3, 48});
  design.gear.count = 0;  // read as 96
  const InstructionPackage package = build(design, nullptr);
  EXPECT_EQ(package.gear_remap_class, GearRemapClass::none);
  EXPECT_EQ(package.target_gear_count, 96u);
  EXPECT_EQ(package.machine_configuration_hash, "");
  // The fingerprint is computed again from the finished package, which already carries one. The
  // two agree only if the stored fingerprint takes no part in its own hash.
  EXPECT_EQ(package.fingerprint, package_fingerprint(package).value());
  ASSERT_EQ(package.rows.size(), 1u);
  EXPECT_EQ(package.rows[0].published_indexes, (std::vector<std::uint32_t>{3, 48}));
  // Tenth-degree protractor: 41.26 shows as 41.3.
  EXPECT_NEAR(package.rows[0].set_angle_radians, degrees(41.3), 1e-12);
  EXPECT_EQ(package.rows[0].tier_name, "mains");
  EXPECT_EQ(package.hash_schema, "instruction-package-v1");
  EXPECT_EQ(package.algorithm_version, "instruction-rows-v1");
}

// An index moves to another gear as index * target / source. From 96 to 64, index 3 gives 192 / 96
// = 2, a whole notch, so the class is exact. From 96 to 80 it gives 240 / 96 = 2.5: the package is
// fractional and keeps its indexes on 96, unless rounding is asked for, which prints 2.
TEST(InstructionPackage, GearProjectionTable) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> indexes;
    std::uint32_t machine_gear;
    ProjectionInputs inputs;
    GearRemapClass expected_class;
    std::vector<std::uint32_t> expected;
  };
  // The inputs read, in order: reverse printing, current quill, the remap class asked for, and a
  // target gear, where 0 leaves the choice to the pin. Reversed after an exact remap, 3 becomes 2
  // on the 64 gear and prints as 64 - 2 = 62, while 96 becomes 64 and stays there.
  const std::vector<Case> cases{
      {"96 to 64 on thirds", {3, 48, 96}, 64, {}, GearRemapClass::exact, {2, 32, 64}},
      {"96 to 80 rounded",
       {3, 48, 96},
       80,
       {false, false, GearRemapClass::rounded, 0},
       GearRemapClass::rounded,
       {2, 40, 80}},
      {"96 to 80 fractional", {3, 48, 96}, 80, {}, GearRemapClass::fractional, {3, 48, 96}},
      // Indexes of a fractional package stay on 96 and are reversed there:
      // 90 becomes 6, never 80 - 90.
      {"fractional in reverse",
       {3, 90, 96},
       80,
       {true, false, GearRemapClass::none, 0},
       GearRemapClass::fractional,
       {93, 6, 96}},
      {"reverse on 96",
       {24, 96, 48},
       96,
       {true, false, GearRemapClass::none, 0},
       GearRemapClass::none,
       {72, 96, 48}},
      {"exact in reverse",
       {3, 48, 96},
       64,
       {true, false, GearRemapClass::none, 0},
       GearRemapClass::exact,
       {62, 32, 64}},
      {"target overrides machine",
       {3, 48, 96},
       80,
       {false, false, GearRemapClass::none, 64},
       GearRemapClass::exact,
       {2, 32, 64}},
      {"remap asked on the same gear",
       {3},
       96,
       {false, false, GearRemapClass::exact, 0},
       GearRemapClass::exact,
       {3}},
  };
  for (const Case& c : cases) {
    const machine::FrozenPin pin = pin_on(c.machine_gear);
    const InstructionPackage package = build(listed_design(c.indexes), &pin, c.inputs);
    EXPECT_EQ(package.gear_remap_class, c.expected_class) << c.what;
    ASSERT_EQ(package.rows.size(), 1u) << c.what;
    EXPECT_EQ(package.rows[0].published_indexes, c.expected) << c.what;
    EXPECT_EQ(package.rows[0].gear_remap_class, c.expected_class) << c.what;
    EXPECT_EQ(package.machine_configuration_hash, pin.configuration_hash) << c.what;
    // Fractional and unremapped rows are still numbered on the design's 96 gear. Only exact and
    // rounded rows may be measured against the target gear.
    const std::uint32_t printed_gear =
        c.expected_class == GearRemapClass::fractional || c.expected_class == GearRemapClass::none
            ? 96u
            : package.target_gear_count;
    // Indexes run from 1 to the gear count: the full turn is written as the gear count and never
    // as 0.
    for (const std::uint32_t index : package.rows[0].published_indexes) {
      EXPECT_GE(index, 1u) << c.what;
      EXPECT_LE(index, printed_gear) << c.what;
    }
  }
}

TEST(InstructionPackage, PreservedConfigurationKeepsTheDesignsGearButItsHash) {
  machine::FrozenPin pin = pin_on(80, machine::ProtractorDisplayRounding::whole_degree);
  // The assignment replaces the whole configuration, so the 80 gear and whole degrees set by
  // pin_on are gone. Were they still used, the package would target 80 and the angle would show as
  // 41 instead of 41.3.
  pin.configuration = machine::PreservedConfiguration{"machine-configuration-v9", "{}"};
  const InstructionPackage package = build(listed_design({3}), &pin);
  EXPECT_EQ(package.target_gear_count, 96u);
  EXPECT_EQ(package.gear_remap_class, GearRemapClass::none);
  EXPECT_EQ(package.machine_configuration_hash, pin.configuration_hash);
  EXPECT_NEAR(package.rows[0].set_angle_radians, degrees(41.3), 1e-12);
}

TEST(InstructionPackage, ProtractorRounding) {
  using machine::ProtractorDisplayRounding;
  // Each expected value is the nearest multiple of the step. For half degrees, 41.26 / 0.5 = 82.52
  // rounds to 83 and gives 41.5; for quarters, 165.04 rounds to 165 and gives 41.25.
  const std::vector<std::pair<ProtractorDisplayRounding, double>> cases{
      {ProtractorDisplayRounding::whole_degree, 41.0},
      {ProtractorDisplayRounding::nearest_half_degree, 41.5},
      {ProtractorDisplayRounding::nearest_quarter_degree, 41.25},
      {ProtractorDisplayRounding::nearest_tenth_degree, 41.3}};
  for (const auto& [rounding, expected] : cases) {
    EXPECT_NEAR(set_angle_radians(degrees(41.26), rounding), degrees(expected), 1e-12);
    // The same angle goes through a whole build, which shows that the rounding is taken from the
    // pinned configuration.
    const machine::FrozenPin pin = pin_on(96, rounding);
    EXPECT_NEAR(build(listed_design({3}), &pin).rows[0].set_angle_radians, degrees(expected),
                1e-12);
  }
  // Halves go away from zero.
  EXPECT_NEAR(set_angle_radians(degrees(-40.5), ProtractorDisplayRounding::whole_degree),
              degrees(-41.0), 1e-12);
}

TEST(InstructionPackage, SmallRules) {
  // A reversed index is the gear count less the index, 96 - 24 = 72. The gear count itself maps to
  // itself, since 96 - 96 would give 0, which is no index. On a gear of 0 the index comes back
  // unchanged.
  EXPECT_EQ(reverse_print_index(24, 96), 72u);
  EXPECT_EQ(reverse_print_index(96, 96), 96u);
  EXPECT_EQ(reverse_print_index(5, 0), 5u);
  EXPECT_EQ(reverse_print_index(90, 80), 90u);  // not on the gear: never wraps
  EXPECT_EQ(classify_gear_remap(96, 64, 3), GearRemapClass::exact);
  EXPECT_EQ(classify_gear_remap(96, 80, 3), GearRemapClass::fractional);
  EXPECT_EQ(classify_gear_remap(0, 80, 3), GearRemapClass::refused);
  // The last argument allows rounding. Index 3 lands on 2.5, so it gives 2 with rounding and no
  // index without; a target gear of 0 gives none even with rounding.
  EXPECT_EQ(remapped_index(96, 80, 3, true), 2u);
  EXPECT_EQ(remapped_index(96, 80, 3, false), std::nullopt);
  EXPECT_EQ(remapped_index(96, 64, 48, false), 32u);
  EXPECT_EQ(remapped_index(96, 0, 3, true), std::nullopt);
  // A value such as 7 is written as "none" too, so the token does not show that the value was out
  // of the ordinary. Parsing is strict: the empty text and a different letter case are both
  // refused.
  EXPECT_EQ(token(GearRemapClass{0}), "none");
  EXPECT_EQ(token(GearRemapClass{7}), "none");
  EXPECT_EQ(token(GearRemapClass::refused), "refused");
  EXPECT_FALSE(parse_gear_remap_class(""));
  EXPECT_FALSE(parse_gear_remap_class("Exact"));
  EXPECT_EQ(parse_gear_remap_class("rounded"), GearRemapClass::rounded);
  EXPECT_EQ(token(PackageState{5}), "current");
  EXPECT_EQ(parse_package_state("superseded"), PackageState::superseded);
  EXPECT_FALSE(parse_package_state("Current"));
}

TEST(InstructionPackage, RefusalsAndFingerprintInputs) {
  const domain::Design design = test_support::round_design();
  // The braces set only the first two inputs, reverse printing off and current quill on. The build
  // passes on the same error code as the fingerprint does.
  const auto quill = build_package(BuildRequest{design, std::nullopt, {false, true}, {0, 1}, 1});
  ASSERT_FALSE(quill.has_value());
  EXPECT_EQ(quill.error()[0].code.text(), "current_quill_formula_unspecified");
  EXPECT_EQ(quill.error()[0].component_version, "instruction-rows-v1");

  domain::Design broken = design;
  // No tier of the design has this identifier. The diagnostic names the sequence entry that points
  // at it, not the tier that was sought.
  broken.cutting_sequence.entries[1].tier_id = base::TierId{9, 9};
  const auto missing = build_package(BuildRequest{broken, std::nullopt, {}, {0, 1}, 1});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error()[0].code.text(), "sequence_tier_missing");
  EXPECT_EQ(missing.error()[0].subject, broken.cutting_sequence.entries[1].id.to_string());

  // Rows follow the cutting sequence; the fingerprint follows design, source
  // and machine, and nothing else.
  const InstructionPackage base_package = build(design, nullptr);
  ASSERT_EQ(base_package.rows.size(), design.cutting_sequence.entries.size());
  for (std::size_t i = 0; i < base_package.rows.size(); ++i) {
    EXPECT_EQ(base_package.rows[i].sequence_entry_id, design.cutting_sequence.entries[i].id);
  }
  // Another package identifier and version leave the fingerprint alone, so building the same
  // inputs again can be recognised by it.
  EXPECT_EQ(build_package(BuildRequest{design, std::nullopt, {}, {3, 3}, 4})->fingerprint,
            base_package.fingerprint);
  domain::Design other = design;
  other.id = base::DesignId{4, 4};
  EXPECT_NE(build(other, nullptr).fingerprint, base_package.fingerprint);
  domain::Design imported = design;
  imported.provenance.source_hash = "sha256:" + std::string(64, 'e');
  EXPECT_NE(build(imported, nullptr).fingerprint, base_package.fingerprint);
  // Both pins hold the same gear and rounding and differ in the hash alone, so the fingerprint
  // must follow the pin's hash. The last check builds twice from one pin to show that the result
  // repeats.
  const machine::FrozenPin first = pin_on(96);
  machine::FrozenPin second = pin_on(96);
  second.configuration_hash = "sha256:" + std::string(64, 'd');
  EXPECT_NE(build(design, &first).fingerprint, base_package.fingerprint);
  EXPECT_NE(build(design, &first).fingerprint, build(design, &second).fingerprint);
  EXPECT_EQ(build(design, &first).fingerprint, build(design, &first).fingerprint);
}

}  // namespace
}  // namespace orvel::instruction
