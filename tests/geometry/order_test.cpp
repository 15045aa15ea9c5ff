// Tests of ordering by several keys under a tolerance.
#include "geometry/order.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace orvel::geometry {
namespace {

using ::testing::ElementsAre;

TEST(TolerantOrder, RunsWithinToleranceFallToTheNextKeyOrTheTie) {
  EXPECT_THAT(tolerant_order({{0, 1e-10, -1}}, {1e-9}, {}), ElementsAre(2u, 0u, 1u));
  const TieOrder larger_first = [](std::uint64_t a, std::uint64_t b) { return a > b; };
  EXPECT_THAT(tolerant_order({{0, 1e-10, -1}}, {1e-9}, larger_first), ElementsAre(2u, 1u, 0u));

  // 0, 0.6e-9 and 1.2e-9 chain into one run, which the second key orders.
  EXPECT_THAT(tolerant_order({{1.2e-9, 0, 0.6e-9, 5}, {0, 3, 1, 0}}, {1e-9, 0.5}, {}),
              ElementsAre(0u, 2u, 1u, 3u));
  // Separated by more than the tolerance, the second key is never asked.
  EXPECT_THAT(tolerant_order({{0, 2e-9, 4e-9}, {9, 5, 1}}, {1e-9, 0.5}, {}),
              ElementsAre(0u, 1u, 2u));
}

TEST(TolerantOrder, TrivialOrdersNeverAskTheTie) {
  int asked = 0;
  const TieOrder counting = [&](std::uint64_t, std::uint64_t) {
    ++asked;
    return false;
  };
  EXPECT_TRUE(tolerant_order({}, {}, counting).empty());
  EXPECT_THAT(tolerant_order({{4.0}}, {1.0}, counting), ElementsAre(0u));
  EXPECT_THAT(tolerant_order({{1, 5, 9}}, {1.0}, counting), ElementsAre(0u, 1u, 2u));
  EXPECT_EQ(asked, 0);
}

TEST(TolerantOrder, MissingValuesAndTolerancesDoNotReadOutOfRange) {
  // The second row lacks the third value, which reads as +infinity; the
  // missing second tolerance is 0.
  EXPECT_THAT(tolerant_order({{0, 0, 0}, {2, 1}}, {0.5}, {}), ElementsAre(1u, 0u, 2u));
}

TEST(TolerantOrder, ValuesExactlyOneToleranceApartOrTiedJoinOneRun) {
  // 0.5 − 0 is exactly the tolerance (every value here is a binary
  // fraction): one run, which the second key orders.
  EXPECT_THAT(tolerant_order({{0.5, 0.0}, {0, 1}}, {0.5, 0.0}, {}), ElementsAre(0u, 1u));
  // The next double above the tolerance apart: two runs, by the first key.
  EXPECT_THAT(tolerant_order({{std::nextafter(0.5, 1.0), 0.0}, {0, 1}}, {0.5, 0.0}, {}),
              ElementsAre(1u, 0u));
  // Exact ties join even under a tolerance of 0, for the next key or the tie.
  EXPECT_THAT(tolerant_order({{1.0, 1.0, 1.0}, {5, 2, 3}}, {0.0, 0.0}, {}),
              ElementsAre(1u, 2u, 0u));
  const TieOrder larger_first = [](std::uint64_t a, std::uint64_t b) { return a > b; };
  EXPECT_THAT(tolerant_order({{1.0, 1.0}}, {0.0}, larger_first), ElementsAre(1u, 0u));
}

}  // namespace
}  // namespace orvel::geometry
