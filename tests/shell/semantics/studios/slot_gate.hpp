#pragma once

// Holding studio workers at a latch, so that every interleaving a test
// needs is forced.

#include <latch>
#include <memory>

namespace orvel::shell {

// A latch shared with the worker, so a worker left waiting by a failed
// assertion never touches a latch that is gone.
struct SlotGate {
  std::shared_ptr<std::latch> latch = std::make_shared<std::latch>(1);
  void open() const { latch->count_down(); }
};

}  // namespace orvel::shell
