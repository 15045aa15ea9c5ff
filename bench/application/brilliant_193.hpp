#pragma once

// The tests' 193-facet round brilliant, by the name the application's
// benchmarks call it.
#include "support/brilliant.hpp"

namespace orvel::application {
using test_support::brilliant_193;
}  // namespace orvel::application
