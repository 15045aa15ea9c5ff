// The score that ranks library cuts for a rough and the best-first order,
// including ties within 1e-9 that chain across more than two candidates.
#include "authoring/rough_fit/detail/ranking.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvel::authoring::detail {
namespace {

TEST(RoughCutScore, YieldOpticsAndPenalty) {
  struct Case {
    double carats, heaviest, cos, leakage, fire, score;
  };
  // By hand: yield 0.45·min(c/h, 1); optics 0.55 cos + 0.25 (1 - leak) + 0.2 fire;
  // penalty 0.6 (leak - 0.25) above 0.25; score yield + 0.55 optics - penalty.
  const Case cases[] = {
      {1.0, 2.0, 0.6, 0.1, 0.2, 0.225 + 0.55 * (0.33 + 0.225 + 0.04)},
      {2.0, 2.0, 0.5, 0.45, 0.0, 0.45 + 0.55 * (0.275 + 0.1375) - 0.6 * 0.2},
      {-1.0, 2.0, 0.0, 1.0, 0.0, 0.0},  // negative share earns nothing
      {3.0, 2.0, 1.0, 0.0, 1.0, 1.0},   // clamped to 1
      {0.0, 1e-6, 0.0, 2.0, 0.0, 0.0},  // leakage clamped, then penalised to 0
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(rough_cut_score(c.carats, c.heaviest, c.cos, c.leakage, c.fire), c.score, 1e-15)
        << c.carats << " " << c.leakage;
  }
}

TEST(RoughCutOrder, BestScoreFirstAndTiesByCarats) {
  const std::vector<double> scores{0.5, 0.9, 0.7, 0.9 + 5e-10, 0.1};
  const std::vector<double> carats{1.0, 1.0, 3.0, 0.5, 9.0};
  // 1 and 3 tie within 1e-9: the heavier (1) first.
  EXPECT_EQ(rough_cut_order(scores, carats), (std::vector<std::size_t>{1, 3, 2, 0, 4}));
}

TEST(RoughCutOrder, ChainedTiesAreSettledAndRepeatable) {
  // a ~ b and b ~ c but not a ~ c: no strict weak order exists. The total
  // order puts a, b, c by score; the neighbour rule then moves the heavier
  // of each tied pair forward.
  const std::vector<double> scores{0.5 + 1.6e-9, 0.5 + 0.8e-9, 0.5, 0.2};
  const std::vector<double> carats{1.0, 2.0, 3.0, 4.0};
  const auto order = rough_cut_order(scores, carats);
  EXPECT_EQ(order, rough_cut_order(scores, carats));
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order.back(), 3u);
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const std::size_t a = order[i];
    const std::size_t b = order[i + 1];
    if (std::abs(scores[a] - scores[b]) <= 1e-9) {
      EXPECT_GE(carats[a], carats[b]) << i;
    } else {
      EXPECT_GT(scores[a], scores[b]) << i;
    }
  }
  EXPECT_TRUE(rough_cut_order({}, {}).empty());
}

}  // namespace
}  // namespace orvel::authoring::detail
