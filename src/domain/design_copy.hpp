#pragma once

// An independent copy of a design with fresh identities, as a fork makes.

#include "base/base.hpp"
#include "domain/model.hpp"

namespace orvel::domain {

// A copy with a fresh design id, provenance id (only when it was set), tier
// and generator ids and sequence-entry ids, drawn in that order, with every
// construction reference and sequence entry carried over to the new tier
// ids; then passed through the gate, whose result it returns.
base::Expected<Design> copy_design(const Design& design, base::IdGenerator& ids);

}  // namespace orvel::domain
