// The widgets' benchmarks draw as a run does, into a frame context the
// process holds for as long as it runs; the desktop refuses to draw
// without one.
#include "shell/desktop/widgets/frame_context.hpp"

namespace {

namespace detail = orvel::shell::desktop::detail;

detail::FrameContext context;
const detail::FrameContextHold hold{context};

}  // namespace
