#pragma once

// Designs generated from a handful of proportions: finished designs of five
// cut families (round brilliant, step cut, Portuguese brilliant, cut-corner
// cushion brilliant, triangular brilliant) and the five level-girdle
// preforms a faceter shapes before cutting them.

#include "authoring/generators/detail/family.hpp"
#include "authoring/generators/detail/preform.hpp"
