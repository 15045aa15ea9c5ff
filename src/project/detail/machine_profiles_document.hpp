#pragma once

// The project's machine profiles document: which machine configuration the
// Work is bound to (its active frozen pin) and the detached snapshot pins
// kept from earlier bindings; its reader, its pin writer, the write-back of
// members this version does not know, and the migration of the legacy form.

#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "document/json.hpp"
#include "machine/machine.hpp"

namespace orvel::project {

inline constexpr std::string_view machine_profiles_schema = "machine-profiles-v1.0";
inline constexpr std::string_view legacy_machine_profiles_schema = "machine-profiles-legacy-v1";

// One pin object, members in the written order. A preserved configuration is
// written as the object it was read from, unchanged.
document::Json machine_pin_json(const machine::FrozenPin& pin);

// The whole document {"schema", "active", "detached_snapshots"} of `profiles`.
document::Json machine_profiles_json(const machine::MachineProfiles& profiles);

// Readers. Each stops at the first refusal, returned as one diagnostic. A
// member of the wrong JSON type raises the JSON library's type error, which
// the project reader turns into a failed load.
base::Expected<machine::MachineProfiles> parse_machine_profiles(const document::Json& document);
base::Expected<machine::FrozenPin> parse_machine_pin(const document::Json& pin);
base::Expected<machine::StoredConfiguration> parse_machine_configuration(
    const document::Json& configuration);

// Rewrites the freshly written `document` so that members kept from the
// document as it was loaded (`kept_text`, its compact text) survive where
// their pin, event or place is still the same. A kept text that does not
// parse, or a member of the wrong type met on the way, is
// "invalid_unknown_field" and leaves `document` unchanged.
base::Expected<void> preserve_machine_profiles_unknowns(document::Json& document,
                                                        std::string_view kept_text);

// The legacy list of profiles as pins: the selected profile active, every
// other one a detached snapshot, none bound to a machine. Appends at most one
// warning; on failure `warnings` is left as it was.
base::Expected<machine::MachineProfiles> migrate_legacy_machine_profiles(
    const document::Json& document, std::vector<base::Diagnostic>& warnings);

}  // namespace orvel::project
