#pragma once

// Holding studio workers at a latch, and the process-wide studio mode set
// for one test, so that every interleaving a test needs is forced.

#include <latch>
#include <memory>

#include "shell/desktop/studios/studio_async_slot.hpp"

namespace orvel::shell::desktop::detail {

// A latch shared with the worker, so a worker left waiting by a failed
// assertion never touches a latch that is gone.
struct SlotGate {
  std::shared_ptr<std::latch> latch = std::make_shared<std::latch>(1);
  void open() const { latch->count_down(); }
};

// Sets the process-wide mode for one test and puts the old one back.
struct SlotModeGuard {
  bool saved = studio_async_flag();
  explicit SlotModeGuard(bool background) { studio_async_flag() = background; }
  ~SlotModeGuard() { studio_async_flag() = saved; }
};

}  // namespace orvel::shell::desktop::detail
