#pragma once

// The analysis settings a compare snapshot is made with.

#include "optics/analysis.hpp"

namespace orvel::authoring::detail {

optics::AnalysisConfig compare_config(double refractive_index, double dispersion, unsigned samples);

}  // namespace orvel::authoring::detail
