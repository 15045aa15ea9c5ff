// The flat grid behind the labels' free-space tests: a test near some bounds
// meets every item whose bounds touch the same cells, however the grid grew
// to take them, and far or unplaceable items are never lost.

#include "report/detail/cell_grid.hpp"

#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace orvel::report::detail {
namespace {

struct Bounds {
  double x0, y0, x1, y1;
};

// The items a test over `b` meets, each once.
std::set<int> met(const CellGrid<int>& grid, Bounds b) {
  std::set<int> seen;
  grid.any_near(b.x0, b.y0, b.x1, b.y1, [&seen](int item) {
    seen.insert(item);
    return false;
  });
  return seen;
}

TEST(CellGrid, ATestMeetsTheItemsOfTheCellsItTouchesWhereverTheGridGrew) {
  CellGrid<int> grid(3.0);
  // Inserted so that the grid must grow left, up, right and down in turn.
  grid.insert(10.0, 10.0, 11.0, 11.0, 1);    // cell (3, 3)
  grid.insert(-40.0, 10.0, -38.0, 11.0, 2);  // cells (-14..-13, 3)
  grid.insert(10.0, -60.0, 10.5, -59.0, 3);  // cell (3, -20)
  grid.insert(95.0, 10.0, 100.0, 10.0, 4);   // cells (31..33, 3)
  grid.insert(1.0, 80.0, 8.0, 95.0, 5);      // cells (0..2, 26..31)
  grid.insert(11.0, 11.0, 10.0, 10.0, 6);    // corners given either way round
  struct Case {
    const char* name;
    Bounds b;
    std::set<int> expected;
  };
  const Case cases[] = {
      {"one cell", {9.5, 9.5, 9.6, 9.6}, {1, 6}},
      {"beside the left item", {-35.5, 9.0, -35.5, 9.0}, {}},  // cell (-12, 3)
      {"left item's far cell", {-38.5, 9.0, -38.5, 9.0}, {2}},
      {"up", {9.0, -59.5, 9.0, -59.5}, {3}},
      {"right, across its cells", {96.5, 11.0, 97.0, 11.0}, {4}},
      {"down", {7.0, 90.0, 7.0, 90.0}, {5}},
      {"a row of cells", {-50.0, 9.0, 120.0, 9.5}, {1, 2, 4, 6}},
      {"outside every item", {50.0, 50.0, 51.0, 51.0}, {}},
      {"beyond the grid", {5000.0, 5000.0, 5001.0, 5001.0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(met(grid, c.b), c.expected);
  }
}

TEST(CellGrid, FarAndUnplaceableItemsAreMetByEveryTest) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  CellGrid<int> grid(3.0);
  grid.insert(0.0, 0.0, 1.0, 1.0, 1);
  grid.insert(1e7, 1e7, 1e7 + 1.0, 1e7 + 1.0, 2);  // growing to it would take too many cells
  grid.insert(nan, 0.0, 1.0, 1.0, 3);
  grid.insert(0.0, 0.0, 1e300, 1.0, 4);
  EXPECT_EQ(met(grid, {50.0, 50.0, 51.0, 51.0}), (std::set<int>{2, 3, 4}));
  EXPECT_EQ(met(grid, {0.5, 0.5, 0.6, 0.6}), (std::set<int>{1, 2, 3, 4}));
  // Bounds that cannot be placed ask every cell.
  EXPECT_EQ(met(grid, {nan, 0.0, 1.0, 1.0}), (std::set<int>{1, 2, 3, 4}));
}

TEST(CellGrid, StopsAtTheFirstItemTheTestAccepts) {
  CellGrid<int> grid(3.0);
  EXPECT_FALSE(grid.any_near(0.0, 0.0, 1.0, 1.0, [](int) { return true; }));
  for (int k = 0; k < 5; ++k) grid.insert(0.0, 0.0, 1.0, 1.0, k);
  int asked = 0;
  EXPECT_TRUE(grid.any_near(0.0, 0.0, 1.0, 1.0, [&asked](int item) {
    ++asked;
    return item == 2;
  }));
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace orvel::report::detail
