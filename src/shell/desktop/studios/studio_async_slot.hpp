#pragma once

// The run's studio workers as the desktop reaches them: the counts and mode
// its studio slots share, kept in the frame context the run (or a test that
// draws without a run) holds. UI thread only.

#include <memory>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// The workers of the run whose frame context is held; a studio slot is made
// with a share of them.
std::shared_ptr<StudioWorkers> studio_workers();

// True runs studio work on background workers, false runs it inside the
// submission. Set once at the start of a run.
bool& studio_async_flag() noexcept;

}  // namespace orvel::shell::desktop::detail
