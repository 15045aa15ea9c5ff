#pragma once

// The machines a Work is bound to: its active pin and the detached snapshot
// pins kept from earlier bindings.

#include <optional>
#include <vector>

#include "machine/detail/frozen_pin.hpp"

namespace orvel::machine {

struct MachineProfiles {
  std::optional<FrozenPin> active;
  std::vector<FrozenPin> detached_snapshots;  // in document order

  friend bool operator==(const MachineProfiles&, const MachineProfiles&) = default;
};

}  // namespace orvel::machine
