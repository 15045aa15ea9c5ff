/*
 * Hands out the build's stamp, a literal whose length of 64 characters is checked at compile time.
 */
#include "shell/desktop/desktop.hpp"

#ifndef ORVEL_BUILD_STAMP
#error "the build defines ORVEL_BUILD_STAMP when it is configured"
#endif

namespace orvel::shell::desktop {

static_assert(std::string_view(ORVEL_BUILD_STAMP).size() == 64);

std::string_view build_stamp() noexcept { return ORVEL_BUILD_STAMP; }

}  // namespace orvel::shell::desktop
