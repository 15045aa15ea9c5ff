#pragma once

// What the desktop adds to the studios' states: the Rough Studio's state as
// the workstation keeps it, which withdraws its overlay from the 3-D
// viewport when it goes. The studios' states themselves are the model's
// own. UI thread only.

#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// The one kind of Rough Studio state whose overlay the viewport is given:
// it withdraws that overlay when it goes, when it is the one published, so
// the viewport never draws from a state that is gone.
struct RoughStudioPanelState : RoughStudioState {
  using RoughStudioState::RoughStudioState;
  RoughStudioPanelState(RoughStudioPanelState&&) = default;
  RoughStudioPanelState& operator=(RoughStudioPanelState&&) = default;
  ~RoughStudioPanelState();
};

}  // namespace orvel::shell::desktop::detail
