#pragma once

// Which kind of run this is: a user at the window, a smoke run or a
// scripted one.



namespace orvel::shell::desktop {
struct Options;
}  // namespace orvel::shell::desktop

namespace orvel::shell::desktop::detail {

// Whether a user is at the window: neither a smoke run nor a scripted one.
// Only such a run reads and writes the preferences and lets the studio's
// computations run on background workers.
bool interactive_run(const Options& options);

}  // namespace orvel::shell::desktop::detail
