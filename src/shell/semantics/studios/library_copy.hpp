#pragma once

// How a design from outside the Work (a library entry, a starter, a ranked
// cut) joins it: as a copy with identities of its own.

#include "domain/domain.hpp"
#include "shell/semantics/model/workstation_model.hpp"

namespace orvel::shell {

// Adds a copy of a library or starter design to the Work with fresh
// identities throughout (the Work refuses an identity it already holds);
// false when the copy or the addition was refused.
bool add_library_copy(WorkstationModel& model, const domain::Design& design);

}  // namespace orvel::shell
