#pragma once

// A flat grid of square cells over a view's figure, each cell holding the
// items whose bounds touch it, so that a free-space test asks only the items
// near the box it tests instead of every item of the view. An item is kept
// in every cell its bounds touch; a test asks the cells its own bounds touch
// and gets every item that can overlap them (an item may come more than
// once, which an any-of test does not mind).
//
// The grid grows to take each new item. An item so far from the others that
// growing would cost too many cells is kept in a short list that every test
// reads whole, so nothing is ever lost to the grid's extent.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvel::report::detail {

template <class Item>
class CellGrid {
 public:
  explicit CellGrid(double cell) : cell_(cell) {}

  // Keeps `item` in every cell the bounds [x0, x1] x [y0, y1] touch.
  void insert(double x0, double y0, double x1, double y1, const Item& item) {
    const Span s = span_of(x0, y0, x1, y1);
    if (!s.valid || !cover(s)) {
      far_.push_back(item);
      return;
    }
    for (std::int64_t r = s.r0; r <= s.r1; ++r) {
      for (std::int64_t c = s.c0; c <= s.c1; ++c) cells_[index(c, r)].push_back(item);
    }
  }

  // True as soon as `test` is true of an item kept in a cell that the
  // bounds [x0, x1] x [y0, y1] touch (or of a far item).
  template <class Test>
  bool any_near(double x0, double y0, double x1, double y1, Test&& test) const {
    for (const Item& item : far_) {
      if (test(item)) return true;
    }
    if (cells_.empty()) return false;
    const Span s = span_of(x0, y0, x1, y1);
    if (!s.valid) {
      // Bounds that cannot be placed on the grid are asked of every cell.
      for (const std::vector<Item>& items : cells_) {
        for (const Item& item : items) {
          if (test(item)) return true;
        }
      }
      return false;
    }
    const std::int64_t c0 = std::max(s.c0, col0_);
    const std::int64_t c1 = std::min(s.c1, col0_ + cols_ - 1);
    const std::int64_t r0 = std::max(s.r0, row0_);
    const std::int64_t r1 = std::min(s.r1, row0_ + rows_ - 1);
    for (std::int64_t r = r0; r <= r1; ++r) {
      for (std::int64_t c = c0; c <= c1; ++c) {
        for (const Item& item : cells_[index(c, r)]) {
          if (test(item)) return true;
        }
      }
    }
    return false;
  }

 private:
  // A grid far larger than any page's figure; beyond it items go to the
  // far list.
  static constexpr std::int64_t most_cells = std::int64_t{1} << 20;
  // Coordinates beyond this many cells from the origin are not placed.
  static constexpr double most_reach = 1e9;
  static constexpr std::int64_t spare = 8;

  struct Span {
    bool valid = false;
    std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  };

  Span span_of(double x0, double y0, double x1, double y1) const {
    const double lo_x = std::floor(std::min(x0, x1) / cell_);
    const double hi_x = std::floor(std::max(x0, x1) / cell_);
    const double lo_y = std::floor(std::min(y0, y1) / cell_);
    const double hi_y = std::floor(std::max(y0, y1) / cell_);
    const auto placed = [](double v) { return std::abs(v) <= most_reach; };
    if (!(placed(lo_x) && placed(hi_x) && placed(lo_y) && placed(hi_y))) return {};
    return {true, static_cast<std::int64_t>(lo_x), static_cast<std::int64_t>(lo_y),
            static_cast<std::int64_t>(hi_x), static_cast<std::int64_t>(hi_y)};
  }

  std::size_t index(std::int64_t c, std::int64_t r) const {
    return static_cast<std::size_t>((r - row0_) * cols_ + (c - col0_));
  }

  // Grows the grid to hold the span; false, with nothing changed, when that
  // would take more than `most_cells`.
  bool cover(const Span& s) {
    if (!cells_.empty() && s.c0 >= col0_ && s.c1 < col0_ + cols_ && s.r0 >= row0_ &&
        s.r1 < row0_ + rows_) {
      return true;
    }
    std::int64_t c0 = s.c0, c1 = s.c1, r0 = s.r0, r1 = s.r1;
    if (!cells_.empty()) {
      c0 = std::min(c0, col0_);
      c1 = std::max(c1, col0_ + cols_ - 1);
      r0 = std::min(r0, row0_);
      r1 = std::max(r1, row0_ + rows_ - 1);
    }
    // Room to spare on every side, so that a figure growing item by item
    // seldom moves the grid.
    const auto fits = [](std::int64_t cols, std::int64_t rows) {
      return cols <= most_cells && rows <= most_cells && cols * rows <= most_cells;
    };
    if (fits(c1 - c0 + 1 + 2 * spare, r1 - r0 + 1 + 2 * spare)) {
      c0 -= spare;
      c1 += spare;
      r0 -= spare;
      r1 += spare;
    }
    const std::int64_t cols = c1 - c0 + 1;
    const std::int64_t rows = r1 - r0 + 1;
    if (!fits(cols, rows)) return false;
    std::vector<std::vector<Item>> grown(static_cast<std::size_t>(cols * rows));
    for (std::int64_t r = 0; r < rows_; ++r) {
      for (std::int64_t c = 0; c < cols_; ++c) {
        grown[static_cast<std::size_t>((row0_ + r - r0) * cols + (col0_ + c - c0))] =
            std::move(cells_[static_cast<std::size_t>(r * cols_ + c)]);
      }
    }
    cells_ = std::move(grown);
    col0_ = c0;
    row0_ = r0;
    cols_ = cols;
    rows_ = rows;
    return true;
  }

  double cell_;
  std::int64_t col0_ = 0;
  std::int64_t row0_ = 0;
  std::int64_t cols_ = 0;
  std::int64_t rows_ = 0;
  std::vector<std::vector<Item>> cells_;
  std::vector<Item> far_;
};

}  // namespace orvel::report::detail
