// Frozen pins: structure, full validation and making a pin from a machine.

#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include "machine_fixture.hpp"

namespace orvel::machine {
namespace {

using fixture::sole_code_of;

// A pin that passes every check. Its hash is computed from the same configuration it carries, so
// each case below can spoil one thing and expect one code.
FrozenPin pin() {
  FrozenPin p;
  p.machine_id = fixture::id<base::MachineIdTag>(7);
  p.configuration_revision_id = fixture::id<base::MachineConfigurationRevisionIdTag>(1);
  p.configuration = fixture::configuration();
  p.configuration_hash = configuration_hash(fixture::configuration()).value();
  return p;
}

TEST(FrozenPinValidation, StructureAndFullChecks) {
  EXPECT_EQ(sole_code_of(validate(pin())), "ok");

  FrozenPin unbound = pin();
  // The machine id is optional. Leaving it out is valid, while the next case shows that an id
  // which is present but nil is refused.
  unbound.machine_id.reset();
  EXPECT_EQ(sole_code_of(validate(unbound)), "ok");

  FrozenPin nil_machine = pin();
  nil_machine.machine_id = base::MachineId{};
  EXPECT_EQ(sole_code_of(validate_structure(nil_machine)), "invalid_machine_id");

  FrozenPin nil_revision = pin();
  nil_revision.configuration_revision_id = {};
  EXPECT_EQ(sole_code_of(validate_structure(nil_revision)), "invalid_machine_configuration_revision_id");

  FrozenPin bad_hash = pin();
  // A malformed hash is caught by the structure check, without hashing the configuration.
  bad_hash.configuration_hash = "sha256:XYZ";
  EXPECT_EQ(sole_code_of(validate_structure(bad_hash)), "invalid_machine_configuration_hash");

  FrozenPin bad_copy = pin();
  // The copied events are checked too. A nil event id is reported with the general event code, not
  // one of its own.
  bad_copy.alignment_event_copies.push_back(fixture::event(1, 1));
  bad_copy.alignment_event_copies.back().alignment_event_id = {};
  EXPECT_EQ(sole_code_of(validate_structure(bad_copy)), "invalid_machine_alignment_event");

  // A preserved configuration travels: structure passes, full check refuses.
  FrozenPin preserved = pin();
  // Holds a schema name and raw text in place of a known Configuration. The full check refuses it,
  // since validating needs fields that only a known schema supplies.
  preserved.configuration = PreservedConfiguration{"machine-configuration-v2", R"({"x":1})"};
  EXPECT_FALSE(can_validate(preserved.configuration));
  EXPECT_EQ(sole_code_of(validate_structure(preserved)), "ok");
  const auto refused = validate(preserved);
  EXPECT_EQ(sole_code_of(refused), "unsupported_machine_hash_schema");
  // The subject is empty here, unlike the next case, where a Configuration with an unknown schema
  // is refused with its name, "v9".
  EXPECT_EQ(refused.error()[0].subject, "");

  FrozenPin other_schema = pin();
  std::get<Configuration>(other_schema.configuration).hash_schema = "v9";
  EXPECT_FALSE(can_validate(other_schema.configuration));
  EXPECT_EQ(validate(other_schema).error()[0].subject, "v9");

  FrozenPin edited = pin();
  // The hash still belongs to the old gear count. Both parts are well formed by themselves, so it
  // takes recomputing the hash to find the mismatch.
  std::get<Configuration>(edited.configuration).gear_count = 64;
  EXPECT_EQ(sole_code_of(validate(edited)), "machine_configuration_hash_mismatch");
}

TEST(FrozenPinFromRevision, CarriesEveryAlignmentEventAndTheStore) {
  // Three revisions and two events. The pin is made from the first revision, so the result shows
  // what is taken from that revision and what from the whole machine.
  const SavedMachine m = fixture::machine(3, 2, 1);
  const auto first = m.revisions[0].configuration_revision_id;
  const LastKnownStore store{
      "0000000000001007000000000000000"
      "7.kormachine",
      1234};
  const auto made = frozen_pin_from_revision(m, first, store);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->machine_id, m.machine_id);
  EXPECT_EQ(made->configuration_revision_id, first);
  EXPECT_EQ(made->configuration_hash, m.revisions[0].configuration_hash);
  EXPECT_EQ(made->configuration, m.revisions[0].configuration);
  EXPECT_EQ(made->last_known_store, store);
  // The second event was recorded against revision 3 and is copied as well.
  ASSERT_EQ(made->alignment_event_copies.size(), 2u);
  // Events are copied whole and in order, whichever revision they were recorded against. Filtering
  // by the pinned revision would lose the second one.
  EXPECT_EQ(made->alignment_event_copies, m.alignment_events);

  // Revision 99 is not in the machine, and the error names the id that was asked for.
  const auto missing = fixture::id<base::MachineConfigurationRevisionIdTag>(99);
  const auto not_found = frozen_pin_from_revision(m, missing, std::nullopt);
  ASSERT_FALSE(not_found.has_value());
  EXPECT_EQ(not_found.error()[0].code.text(), "machine_configuration_revision_not_found");
  EXPECT_EQ(not_found.error()[0].subject, missing.to_string());

  SavedMachine invalid = m;
  // The revision exists, so the refusal comes from validating the source machine before a pin is
  // made.
  invalid.generation = 0;
  EXPECT_EQ(frozen_pin_from_revision(invalid, first, std::nullopt).error()[0].code.text(),
            "invalid_machine_generation");
}

}  // namespace
}  // namespace orvel::machine
