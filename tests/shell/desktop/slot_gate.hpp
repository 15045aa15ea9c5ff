#pragma once

// Holding studio workers at a latch, and the studio mode of the run's
// workers set for one test, so that every interleaving a test needs is
// forced.

#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/semantics/studios/slot_gate.hpp"

namespace orvel::shell::desktop::detail {

// Sets the mode of the workers the frame context keeps for one test and
// puts the old one back.
struct SlotModeGuard {
  bool saved = studio_async_flag();
  explicit SlotModeGuard(bool background) { studio_async_flag() = background; }
  ~SlotModeGuard() { studio_async_flag() = saved; }
};

}  // namespace orvel::shell::desktop::detail
