#pragma once

// The vocabulary every module speaks: findings (diagnostics) and the
// expected-or-findings result, tagged identifiers, text that is the same on
// every machine (hashes, numbers, slugs), strict UTF-8, degrees and radians,
// and what the processor offers beyond the instruction set every build
// assumes.

#include "base/angle.hpp"
#include "base/diagnostic.hpp"
#include "base/id.hpp"
#include "base/processor.hpp"
#include "base/stable.hpp"
#include "base/utc_time.hpp"
#include "base/utf8.hpp"
