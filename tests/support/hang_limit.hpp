#pragma once
// How long a test waits for work that is sure to end before it calls the
// wait a hang. The limit ends a hung test; it never times a healthy one.
// ThreadSanitizer runs code several times slower than the other builds: a
// scripted run on the 193-facet brilliant takes about a minute there on an
// idle machine, and the longest scripted runs (the studios' keys after
// overlays) take 170 to 180 s while the suite runs two tests to a
// processor, so its limit is longer. Under AddressSanitizer the longest
// scripted runs take 30 to 40 s on an idle machine and pass 60 s while the
// suite runs two tests to a processor beside the ThreadSanitizer tree's
// build. Each limit is about three times the longest healthy run seen.
#include <chrono>

namespace orvel::test_support {

#if defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::seconds hang_limit{600};
#else
inline constexpr std::chrono::seconds hang_limit{180};
#endif

}  // namespace orvel::test_support
