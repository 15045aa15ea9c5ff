#pragma once

// A Work's frozen pin: a self-contained copy of one configuration revision of
// one machine, so that the Work still opens and plans with the machine's
// settings when the store is absent or has moved on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "machine/configuration.hpp"
#include "machine/detail/saved_machine.hpp"

namespace orvel::machine {

// Where the machine's archive was found when the pin was made.
struct LastKnownStore {
  std::string locator_hint;  // the archive's file name in the store
  std::uint64_t expected_archive_size = 0;

  friend bool operator==(const LastKnownStore&, const LastKnownStore&) = default;
};

struct FrozenPin {
  // Absent for a snapshot not bound to a stored machine.
  std::optional<base::MachineId> machine_id;
  base::MachineConfigurationRevisionId configuration_revision_id{};
  std::string configuration_hash;
  StoredConfiguration configuration;
  std::optional<LastKnownStore> last_known_store;
  std::vector<AlignmentEvent> alignment_event_copies;

  friend bool operator==(const FrozenPin&, const FrozenPin&) = default;
};

// True for a known configuration of the known hash schema: only then can a
// pin be checked against its hash. Anything else travels unchanged.
bool can_validate(const StoredConfiguration& configuration) noexcept;

// Identifiers, the hash's form and the copied events' identifiers.
base::Expected<void> validate_structure(const FrozenPin& pin);

// `validate_structure`, then the configuration must be known and hash to the
// pin's hash.
base::Expected<void> validate(const FrozenPin& pin);

// A pin of revision `revision_id` of a fully valid machine, carrying copies of
// all of the machine's alignment events.
base::Expected<FrozenPin> frozen_pin_from_revision(const SavedMachine& machine,
                                                   base::MachineConfigurationRevisionId revision_id,
                                                   std::optional<LastKnownStore> store);

}  // namespace orvel::machine
