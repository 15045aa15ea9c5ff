#pragma once

// Ordering by several numeric keys in turn, values within a tolerance of
// their neighbour counting as equal, so items that differ only by rounding
// noise keep a stable order decided by the next key or by the caller.

#include <cstdint>
#include <functional>
#include <vector>

namespace orvel::geometry {

// Whether item `first` goes before item `second`; may be empty.
using TieOrder = std::function<bool(std::uint64_t first, std::uint64_t second)>;

// The item indexes in order. `keys` holds one row per key with one value per
// item (the first row gives the item count); `tolerances` one tolerance per
// key. Items are sorted stably by the first key and cut into runs whose
// neighbouring values lie within the key's tolerance (a chain: the ends of a
// run may differ by more); each run of two or more is ordered by the next key
// the same way, and after the last key by `tie`. A missing value reads as
// +infinity and a missing tolerance as 0.
std::vector<std::uint64_t> tolerant_order(const std::vector<std::vector<double>>& keys,
                                          const std::vector<double>& tolerances,
                                          const TieOrder& tie);

}  // namespace orvel::geometry
