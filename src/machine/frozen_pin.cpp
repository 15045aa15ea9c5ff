// Frozen pins: their checks and their making from a saved machine.

#include "machine/detail/frozen_pin.hpp"

#include <algorithm>

#include "machine/detail/model_checks.hpp"

namespace orvel::machine {

namespace {

template <class Tag>
bool nil(const base::Id128<Tag>& id) noexcept {
  return id.high == 0 && id.low == 0;
}

}  // namespace

// The null test must come first: a preserved configuration makes `get_if` return null, and the
// schema is read through that pointer.
bool can_validate(const StoredConfiguration& configuration) noexcept {
  const auto* known = std::get_if<Configuration>(&configuration);
  return known != nullptr && known->hash_schema == configuration_hash_schema;
}

// Never looks at the configuration, so a pin whose configuration this version can only preserve
// still passes. The first failed check decides the finding.
base::Expected<void> validate_structure(const FrozenPin& pin) {
  // An absent identifier is legal, for a snapshot not bound to a stored machine; a present but nil
  // one is refused.
  if (pin.machine_id && nil(*pin.machine_id)) return detail::refuse("invalid_machine_id");
  if (nil(pin.configuration_revision_id)) {
    return detail::refuse("invalid_machine_configuration_revision_id");
  }
  if (!detail::valid_hash(pin.configuration_hash)) {
    return detail::refuse("invalid_machine_configuration_hash");
  }
  // An event may name a revision other than the pinned one, because a pin carries the events of
  // the whole machine. Only nil identifiers are refused here.
  for (const AlignmentEvent& event : pin.alignment_event_copies) {
    if (nil(event.alignment_event_id) || nil(event.configuration_revision_id)) {
      return detail::refuse("invalid_machine_alignment_event");
    }
  }
  return {};
}

base::Expected<void> validate(const FrozenPin& pin) {
  if (auto structure = validate_structure(pin); !structure) return structure;
  // A preserved configuration leaves nothing to hash, so it gets its own finding and is not
  // reported as a mismatch.
  const auto* known = std::get_if<Configuration>(&pin.configuration);
  if (known == nullptr) return detail::refuse("unsupported_machine_hash_schema");
  auto hash = configuration_hash(*known);
  if (!hash) return std::unexpected(std::move(hash.error()));
  if (*hash != pin.configuration_hash) return detail::refuse("machine_configuration_hash_mismatch");
  return {};
}

base::Expected<FrozenPin> frozen_pin_from_revision(const SavedMachine& machine,
                                                   base::MachineConfigurationRevisionId revision_id,
                                                   std::optional<LastKnownStore> store) {
  // The whole machine is checked, not just the wanted revision: a bad hash in any other revision
  // also refuses the pin.
  if (auto valid = validate(machine); !valid) return std::unexpected(std::move(valid.error()));
  const auto found = std::find_if(
      machine.revisions.begin(), machine.revisions.end(),
      [&](const ConfigurationRevision& r) { return r.configuration_revision_id == revision_id; });
  if (found == machine.revisions.end()) {
    return detail::refuse<FrozenPin>("machine_configuration_revision_not_found",
                                     revision_id.to_string());
  }
  if (std::holds_alternative<PreservedConfiguration>(found->configuration)) {
    return detail::refuse<FrozenPin>("unsupported_machine_configuration_schema",
                                     revision_id.to_string());
  }
  FrozenPin pin;
  pin.machine_id = machine.machine_id;
  pin.configuration_revision_id = revision_id;
  pin.configuration_hash = found->configuration_hash;
  pin.configuration = found->configuration;
  // Taken as the caller gave it; neither validation of a pin reads this field.
  pin.last_known_store = std::move(store);
  // Not filtered by `revision_id`: events recorded against other revisions come along too.
  pin.alignment_event_copies = machine.alignment_events;
  // The finished pin goes through its own checks, so a caller receives either a pin that passes
  // `validate` or a finding.
  if (auto valid = validate(pin); !valid) return std::unexpected(std::move(valid.error()));
  return pin;
}

}  // namespace orvel::machine
