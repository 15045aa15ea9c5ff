// Ordering by several numeric keys in turn under a tolerance.
#include "geometry/order.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>

namespace orvel::geometry {

namespace {

// Sorts one shared index list in place by recursion: each call orders its own slice by one key,
// cuts it into runs and hands each run of two or more to the next key. The reference members must
// outlive the object.
struct Refinement {
  const std::vector<std::vector<double>>& keys;
  const std::vector<double>& tolerances;
  const TieOrder& tie;
  std::vector<std::uint64_t>& order;

  double value(std::size_t key, std::uint64_t item) const {
    const std::vector<double>& row = keys[key];
    return item < row.size() ? row[item] : std::numeric_limits<double>::infinity();
  }

  double tolerance(std::size_t key) const {
    return key < tolerances.size() ? tolerances[key] : 0.0;
  }

  void refine(std::size_t begin, std::size_t end, std::size_t key) {
    const auto first = order.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = order.begin() + static_cast<std::ptrdiff_t>(end);
    // The run has tied on every key. Without a tie order it stays as the last key's sort left it.
    if (key == keys.size()) {
      if (tie) std::stable_sort(first, last, tie);
      return;
    }
    std::stable_sort(first, last, [&](std::uint64_t a, std::uint64_t b) {
      return value(key, a) < value(key, b);
    });
    const double within = tolerance(key);
    std::size_t run = begin;
    // Going one step past the last item closes the final run; the bounds test comes first, so
    // order[end] is not read.
    for (std::size_t i = begin + 1; i <= end; ++i) {
      // With tolerance 0.1, values 1.0, 1.08 and 1.16 form one run, which the next key may reorder
      // freely.
      const bool joins = i < end && value(key, order[i]) - value(key, order[i - 1]) <= within;
      if (joins) continue;
      if (i - run >= 2) refine(run, i, key + 1);
      run = i;
    }
  }
};

}  // namespace

std::vector<std::uint64_t> tolerant_order(const std::vector<std::vector<double>>& keys,
                                          const std::vector<double>& tolerances,
                                          const TieOrder& tie) {
  const std::size_t n = keys.empty() ? 0 : keys.front().size();
  std::vector<std::uint64_t> order(n);
  std::iota(order.begin(), order.end(), std::uint64_t{0});
  // Two or more items imply at least one key row, so key 0 exists.
  if (n >= 2) Refinement{keys, tolerances, tie, order}.refine(0, n, 0);
  return order;
}

}  // namespace orvel::geometry
