#pragma once

// Cutting plans: the printable account of one design that the faceter
// follows at the bench (a plain value the application assembles from a
// design and its stone), its header and size lines, row codes and small
// text builders, the symmetry notes, the words every plan is made of, what
// GemCad will show of a plan written for it, and the checks over plans.

#include "plan/detail/cut_plan.hpp"
#include "plan/detail/differences.hpp"
#include "plan/detail/gemcad_view.hpp"
#include "plan/detail/wording.hpp"
#include "plan/header_lines.hpp"
#include "plan/row_codes.hpp"
#include "plan/symmetry_notes.hpp"
