// Canonical hashes of designs, sequences and packages. Golden digests were
// computed with Python: hashlib.sha256(json.dumps(value, sort_keys=True,
// separators=(",", ":")).encode()).hexdigest().

#include "instruction/instruction.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/design_builder.hpp"

namespace orvel::instruction {
namespace {

// The digests pin the canonical text itself, so any change to its form moves them. A sequence
// without entries hashes like any other value and is no error.
TEST(InstructionFingerprint, GoldenDigestsOfTheCanonicalTexts) {
  EXPECT_EQ(sequence_identity_hash(domain::CuttingSequence{}).value(),
            "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");

  domain::Design design;
  design.id = base::DesignId{0, 1};
  EXPECT_EQ(design_identity_hash(design).value(),
            "98dd8b1f780341ffd2e1746a505b80a24c5506cbe3a5e236c1915a779f765c3a");

  // The hashes go in as plain text: 64 letters "s" are not hexadecimal digits, yet a digest is
  // expected.
  InstructionPackage package;
  package.design_id = base::DesignId{0, 1};
  package.design_hash = std::string(64, 'd');
  package.sequence_hash = std::string(64, 's');
  package.target_gear_count = 96;
  EXPECT_EQ(package_fingerprint(package).value(),
            "e5f3f5b60cbe4a20ed2c73a401b2b35e8190c8bfacc375c20e05bd01f342f2cc");
}

TEST(InstructionFingerprint, WhatTakesPartAndWhatDoesNot) {
  const domain::Design base_design = test_support::round_design();
  const std::string design_hash = design_identity_hash(base_design).value();
  // Each check alters its own copy of the base design. Losing a tier leaves the design hash as it
  // was, so equal design hashes do not mean equal tiers.
  domain::Design other_tiers = base_design;
  other_tiers.tiers.pop_back();
  EXPECT_EQ(design_identity_hash(other_tiers).value(), design_hash);
  domain::Design imported = base_design;
  imported.provenance.source_hash = "sha256:" + std::string(64, 'a');
  EXPECT_NE(design_identity_hash(imported).value(), design_hash);
  domain::Design renamed = base_design;
  renamed.id = base::DesignId{1, 2};
  EXPECT_NE(design_identity_hash(renamed).value(), design_hash);

  const domain::CuttingSequence& sequence = base_design.cutting_sequence;
  const std::string sequence_hash = sequence_identity_hash(sequence).value();
  // Both fields change in one copy, so one equality shows that neither the frosting nor the kind
  // of an entry takes part.
  domain::CuttingSequence frosted = sequence;
  frosted.entries[0].frosted = true;
  frosted.entries[0].kind = domain::TierKind::preform;
  EXPECT_EQ(sequence_identity_hash(frosted).value(), sequence_hash);
  domain::CuttingSequence reordered = sequence;
  std::swap(reordered.entries[0], reordered.entries[1]);
  EXPECT_NE(sequence_identity_hash(reordered).value(), sequence_hash);

  InstructionPackage package;
  package.design_hash = design_hash;
  package.target_gear_count = 96;
  const std::string fingerprint = package_fingerprint(package).value();
  // Identifier, version, state and rows change together and the fingerprint stays: equal
  // fingerprints say nothing about the rows of two packages.
  InstructionPackage renumbered = package;
  renumbered.id = base::InstructionPackageId{5, 5};
  renumbered.version = 9;
  renumbered.state = PackageState::superseded;
  renumbered.rows.resize(3);
  EXPECT_EQ(package_fingerprint(renumbered).value(), fingerprint);
  InstructionPackage reversed = package;
  reversed.reverse_print = true;
  EXPECT_NE(package_fingerprint(reversed).value(), fingerprint);
  // A set current_quill gives an error in place of a digest. ASSERT_FALSE ends the test before
  // error() is read from a result that holds a value.
  InstructionPackage quill = package;
  quill.current_quill = true;
  ASSERT_FALSE(package_fingerprint(quill).has_value());
  EXPECT_EQ(package_fingerprint(quill).error()[0].code.text(), "current_quill_formula_unspecified");
  EXPECT_EQ(package_fingerprint(quill).error()[0].message_key,
            "instruction.current_quill_formula_unspecified");

  // The byte FF occurs in no UTF-8 text, so the design hash is refused rather than made from a
  // replaced text.
  domain::Design bad = base_design;
  bad.provenance.source_hash = "\xff";
  ASSERT_FALSE(design_identity_hash(bad).has_value());
  EXPECT_EQ(design_identity_hash(bad).error()[0].code.text(), "jcs_invalid_utf8");
}

}  // namespace
}  // namespace orvel::instruction
