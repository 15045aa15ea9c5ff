// The score of a library cut for a rough and the best-first order.
#include "authoring/rough_fit/detail/ranking.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace orvel::authoring::detail {

double rough_cut_score(double stone_carats, double heaviest_carats, double cos_brightness,
                       double leakage, double fire) {
  const double share = stone_carats / heaviest_carats;
  const double yield = share < 0.0 ? 0.0 : 0.45 * std::min(share, 1.0);
  const double optics =
      0.55 * cos_brightness + 0.25 * (1.0 - std::clamp(leakage, 0.0, 1.0)) + 0.2 * fire;
  const double penalty = leakage > 0.25 ? 0.6 * (leakage - 0.25) : 0.0;
  return std::clamp(yield + 0.55 * optics - penalty, 0.0, 1.0);
}

std::vector<std::size_t> rough_cut_order(std::span<const double> scores,
                                         std::span<const double> carats) {
  std::vector<std::size_t> order(scores.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (scores[a] != scores[b]) return scores[a] > scores[b];
    if (carats[a] != carats[b]) return carats[a] > carats[b];
    return a < b;
  });
  // Neighbours whose scores tie within 1e-9 go heavier first. Each swap
  // removes one pair out of carat order, so the passes end.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
      const std::size_t a = order[i];
      const std::size_t b = order[i + 1];
      if (std::abs(scores[a] - scores[b]) <= 1e-9 && carats[b] > carats[a]) {
        std::swap(order[i], order[i + 1]);
        swapped = true;
      }
    }
  }
  return order;
}

}  // namespace orvel::authoring::detail
