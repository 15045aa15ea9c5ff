#pragma once

// The facet arrangement of a design, apart from its angles and depths: two
// designs with equal hashes have the same sides, gears and facet indexes.

#include <string>

#include "domain/model.hpp"

namespace orvel::domain {

// 64 lower-case hexadecimal digits of the SHA-256 of one line per tier
// (side, gear, sorted indexes), the lines sorted. Independent of tier order,
// keys, names, angles, depths, fractions and constructions. Lineages store
// and compare exactly this text.
std::string topology_hash(const Design& design);

}  // namespace orvel::domain
