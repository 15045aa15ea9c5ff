/*
 * Reaches the studio workers through the held frame context, aborting when none is held.
 */
#include "shell/desktop/studios/studio_async_slot.hpp"

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {

// The reference is valid only while the workers live.
bool& studio_async_flag() noexcept { return frame_context().studio_workers->background; }

std::shared_ptr<StudioWorkers> studio_workers() { return frame_context().studio_workers; }

}  // namespace orvel::shell::desktop::detail
