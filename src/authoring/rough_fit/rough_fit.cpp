// Judging a stone's placement in a rough, the search for the heaviest
// placement that keeps the margin, and the rough seen from the stone.
#include "authoring/rough_fit/rough_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "authoring/rough_fit/detail/prepared_stone.hpp"
#include "base/base.hpp"
#include "geometry/geometry.hpp"

namespace orvel::authoring {

namespace detail {

namespace {

using geometry::Vec3;


// Places a cut stone inside a rough mesh, judges the placement, searches for the widest one that
// keeps the margin, and maps the rough back into the stone's coordinates. prepare_stone first
// centres the solid's vertices and divides them by the stone's width, so a pose afterwards needs
// only a width, a rotation and an offset. Distances come from a TriangleIndex built once per call
// from the rough. The automatic fit runs Search over orientations, then offsets, then small turns,
// and hands its winner to evaluate_with, which also serves evaluate_rough_fit.
Vec3 apply(const std::array<double, 9>& m, Vec3 v) {
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// Expects v centred and divided by the stone's width, as prepare_stone leaves it. The turn is then
// about the box centre, and that centre lands exactly on offset.
Vec3 place(const std::array<double, 9>& r, Vec3 offset, double width, Vec3 v) {
  const Vec3 turned = apply(r, {width * v.x, width * v.y, width * v.z});
  return {offset.x + turned.x, offset.y + turned.y, offset.z + turned.z};
}

using geometry::finite;

}  // namespace

// Row-major product Rz(yaw) Ry(pitch) Rx(roll), so roll acts on the stone first and yaw last. With
// yaw 90 and the others 0, the first column (entries 0, 3, 6) is (0, 1, 0): the stone's x axis
// ends up along y. rough_in_stone_model_space relies on this layout to read the transpose.
std::array<double, 9> rotation(double yaw_degrees, double pitch_degrees, double roll_degrees) {
  const double a = base::radians(yaw_degrees);
  const double b = base::radians(pitch_degrees);
  const double c = base::radians(roll_degrees);
  const double ca = std::cos(a), sa = std::sin(a);
  const double cb = std::cos(b), sb = std::sin(b);
  const double cc = std::cos(c), sc = std::sin(c);
  return {ca * cb,
          ca * sb * sc - sa * cc,
          ca * sb * cc + sa * sc,
          sa * cb,
          sa * sb * sc + ca * cc,
          sa * sb * cc - ca * sc,
          -sb,
          cb * sc,
          cb * cc};
}

PreparedStone prepare_stone(const geometry::Solid& solid) {
  PreparedStone stone;
  if (solid.vertices.empty()) return stone;
  Vec3 low = solid.vertices.front().position;
  Vec3 high = low;
  for (const geometry::Vertex& vertex : solid.vertices) {
    const Vec3 p = vertex.position;
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  stone.centre = {(low.x + high.x) / 2.0, (low.y + high.y) / 2.0, (low.z + high.z) / 2.0};
  // The measured outline gives width and length. Where the measurement fails or is practically
  // zero, the box's x and y extents stand in, and the 1e-6 floor keeps the divisions by width
  // below from dividing by zero.
  const auto dimensions = geometry::measure(solid, 1e-9);
  const double measured_width = dimensions ? dimensions->outline.width() : 0.0;
  const double measured_length = dimensions ? dimensions->outline.length() : 0.0;
  stone.width = measured_width > 1e-6 ? measured_width : std::max(high.x - low.x, 1e-6);
  stone.length = measured_length > 1e-6 ? measured_length : std::max(high.y - low.y, 1e-6);
  stone.height = std::max(high.z - low.z, 1e-6);
  double sum = 0.0;
  const std::size_t count = solid.vertices.size();
  for (const geometry::Triangle& t : solid.triangles) {
    // A triangle with an index past the vertex list is left out of the volume instead of reading
    // out of bounds.
    if (t.corners[0] >= count || t.corners[1] >= count || t.corners[2] >= count) continue;
    const Vec3 a = solid.vertices[t.corners[0]].position;
    const Vec3 b = solid.vertices[t.corners[1]].position;
    const Vec3 c = solid.vertices[t.corners[2]].position;
    sum += a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) +
           a.z * (b.x * c.y - b.y * c.x);
  }
  // Dividing by the width cubed makes the volume at any width w simply w³ times this value. A
  // solid of volume 8 and width 2 stores 1, so at 6 mm it has 216 mm³. The absolute value makes
  // the result the same for inward and outward winding.
  stone.unit_volume = std::abs(sum) / 6.0 / (stone.width * stone.width * stone.width);
  stone.vertices.reserve(count);
  for (const geometry::Vertex& vertex : solid.vertices) {
    const Vec3 p = vertex.position;
    // All three axes are divided by the width, not each by its own extent, so the stone keeps its
    // proportions.
    stone.vertices.push_back({(p.x - stone.centre.x) / stone.width,
                              (p.y - stone.centre.y) / stone.width,
                              (p.z - stone.centre.z) / stone.width});
  }
  return stone;
}

// Takes the smallest signed clearance over the placed vertices; the stone's edges and faces are
// not sampled. A stone without vertices, or a minimum that is not finite, gives -1e9, which reads
// as far outside the rough.
double min_clearance_for_pose(const TriangleIndex& index, const PreparedStone& stone,
                              const RoughPlacement& placement) {
  if (stone.vertices.empty()) return -1e9;
  const auto r = rotation(placement.yaw_degrees, placement.pitch_degrees, placement.roll_degrees);
  double lowest = std::numeric_limits<double>::infinity();
  for (const Vec3 v : stone.vertices) {
    lowest =
        std::min(lowest, index.signed_clearance(place(r, placement.offset, placement.width_mm, v)));
  }
  return std::isfinite(lowest) ? lowest : -1e9;
}

namespace {

// The search over poses: every probe asks whether the stone at a pose and a
// trial width keeps the clearance, which is what comparing the pose's
// smallest clearance with the margin decides, answered vertex by vertex
// with the one that failed last asked first.
class Search {
 public:
  // The index and the stone are held by reference and must outlive the search.
  Search(const TriangleIndex& index, const PreparedStone& stone, double clearance)
      : index_(index),
        stone_(stone),
        clearance_(clearance) {}

  // Starts at the vertex that failed last and wraps round: with 5 vertices and a last failure at 3
  // the order is 3, 4, 0, 1, 2. Neighbouring poses tend to fail at the same vertex, so a misfit is
  // often found on the first query. The order changes only the cost, not the answer. With no
  // vertices everything would fit, which auto_fit_max_carat rules out beforehand.
  bool fits(Vec3 offset, const std::array<double, 9>& r, double width) {
    const std::size_t count = stone_.vertices.size();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = (k + last_failed_) % count;
      const Vec3 p = place(r, offset, width, stone_.vertices[i]);
      if (!finite(p) || !index_.keeps_clearance(p, clearance_)) {
        last_failed_ = i;
        return false;
      }
    }
    return true;
  }

  // Bisects the width at a fixed pose, taking for granted that a pose which fits at one width also
  // fits at smaller ones. low is either 0 or a width that passed fits, so the result is never an
  // untested guess; 0 means no probe fitted. Fifteen halvings of a range of 22 mm leave a step of
  // about 0.0007 mm.
  double largest_width(Vec3 offset, std::array<double, 3> angles, double start) {
    const auto r = rotation(angles[0], angles[1], angles[2]);
    double low = 0.0;
    // If even the starting width fits, the range is doubled once; the doubled end itself is not
    // tested.
    double high = fits(offset, r, start) ? 2.0 * start : start;
    for (int i = 0; i < 15; ++i) {
      const double middle = (low + high) / 2.0;
      if (fits(offset, r, middle)) {
        low = middle;
      } else {
        high = middle;
      }
    }
    return low;
  }

 private:
  const TriangleIndex& index_;
  const PreparedStone& stone_;
  double clearance_;
  // Carried over from one pose to the next on purpose, as a hint for where fits begins.
  std::size_t last_failed_ = 0;
};

}  // namespace

}  // namespace detail

// One point is answered by a single pass over the triangles: building the
// index would cost more than it saves.
double rough_signed_clearance_mm(const RoughMesh& rough, const geometry::Vec3& point) {
  return detail::brute_signed_clearance(rough, point);
}

namespace {

// Measures a pose in full, where Search only answers yes or no. The index must have been built
// from this same rough, and the stone must come from prepare_stone.
RoughFitEvaluation evaluate_with(const RoughMesh& rough, const detail::TriangleIndex& index,
                                 const detail::PreparedStone& stone,
                                 const RoughPlacement& placement, double specific_gravity) {
  RoughFitEvaluation fit;
  fit.evaluated = true;
  const double sg = std::max(specific_gravity, 0.0);
  const double w = placement.width_mm;
  fit.rough_volume_mm3 = rough.volume_mm3();
  fit.stone_volume_mm3 = w * w * w * stone.unit_volume;
  // One mm³ at specific gravity 1 weighs a milligram, which is 0.005 carat; 100 mm³ at 3.5 gives
  // 1.75 carats.
  fit.rough_carats = fit.rough_volume_mm3 * sg * 0.005;
  fit.stone_carats = fit.stone_volume_mm3 * sg * 0.005;
  fit.yield_percent =
      fit.rough_volume_mm3 > 1e-9 ? fit.stone_volume_mm3 * 100.0 / fit.rough_volume_mm3 : 0.0;
  // Length and depth follow the width in the solid's own ratio: a solid 4 wide and 8 long, placed
  // at 6 mm, is 12 mm long.
  fit.stone_length_mm = w * stone.length / stone.width;
  fit.stone_width_mm = w;
  fit.stone_depth_mm = w * stone.height / stone.width;
  const auto r =
      detail::rotation(placement.yaw_degrees, placement.pitch_degrees, placement.roll_degrees);
  double lowest = std::numeric_limits<double>::infinity();
  fit.placed_vertices.reserve(stone.vertices.size());
  fit.vertex_clear.reserve(stone.vertices.size());
  fit.vertex_inside.reserve(stone.vertices.size());
  for (const geometry::Vec3 v : stone.vertices) {
    const geometry::Vec3 scaled{w * v.x, w * v.y, w * v.z};
    // The same formula as detail::place, so the vertices judged here lie where the search probed
    // them.
    const geometry::Vec3 p{
        placement.offset.x + (r[0] * scaled.x + r[1] * scaled.y + r[2] * scaled.z),
        placement.offset.y + (r[3] * scaled.x + r[4] * scaled.y + r[5] * scaled.z),
        placement.offset.z + (r[6] * scaled.x + r[7] * scaled.y + r[8] * scaled.z)};
    fit.placed_vertices.push_back(p);
    const double clearance = index.signed_clearance(p);
    const bool clear = clearance >= placement.clearance_mm;
    fit.vertex_clear.push_back(clear);
    // A vertex exactly on the surface has clearance 0 and counts as inside.
    fit.vertex_inside.push_back(clearance >= 0.0);
    if (clearance < placement.clearance_mm) ++fit.vertices_below_clearance;
    lowest = std::min(lowest, clearance);
  }
  fit.min_clearance_mm = std::isfinite(lowest) ? lowest : 0.0;
  fit.inside = fit.min_clearance_mm >= 0.0;
  fit.clear = fit.min_clearance_mm >= placement.clearance_mm;
  // How much clearance is lacking at the worst vertex: a margin of 0.15 with a lowest clearance of
  // -0.05 falls short by 0.20. It is 0 when the margin is kept.
  fit.shortfall_mm = std::max(placement.clearance_mm - fit.min_clearance_mm, 0.0);
  return fit;
}

}  // namespace

RoughFitEvaluation evaluate_rough_fit(const RoughMesh& rough, const geometry::Solid& solid,
                                      const RoughPlacement& placement, double specific_gravity) {
  // The negated comparison also turns away a NaN width. The default result has evaluated false,
  // which tells it apart from a judged placement that does not fit.
  if (rough.vertices.empty() || rough.triangles.empty() || solid.vertices.empty() ||
      !(placement.width_mm > 0.0)) {
    return {};
  }
  const detail::TriangleIndex index(rough);
  return evaluate_with(rough, index, detail::prepare_stone(solid), placement, specific_gravity);
}

// A greedy search in three stages, each starting from the best pose so far, so it finds a good
// local placement and not a proven optimum. For one stone, volume grows with the cube of the
// width, so the widest fit is also the heaviest.
AutoFitResult auto_fit_max_carat(const RoughMesh& rough, const geometry::Solid& solid,
                                 double clearance_mm, double specific_gravity) {
  AutoFitResult result;
  // A negative or NaN margin becomes 0.
  const double clearance = clearance_mm > 0.0 ? clearance_mm : 0.0;
  result.placement.clearance_mm = clearance;
  if (rough.vertices.empty() || rough.triangles.empty() || solid.vertices.empty()) return result;

  const detail::PreparedStone stone = detail::prepare_stone(solid);
  const detail::TriangleIndex index(rough);
  detail::Search search(index, stone, clearance);
  const auto extent = rough.extent_mm();
  // Start width and step sizes scale with the rough's largest extent, taken as at least 1. An
  // extent of 20 mm gives a start of 22 mm and shifts of 1.6, 0.6 and 0.2 mm.
  const double e = std::max({extent[0], extent[1], extent[2], 1.0});
  const double start = std::max(1.1 * e, 0.5);

  // Yaw, pitch and roll in degrees. On equal widths the earlier row stays, because only a strictly
  // larger width replaces it.
  constexpr std::array<std::array<double, 3>, 12> orientations{{{0, 0, 0},
                                                                {45, 0, 0},
                                                                {90, 0, 0},
                                                                {0, 180, 0},
                                                                {45, 180, 0},
                                                                {0, 90, 0},
                                                                {90, 90, 0},
                                                                {0, 0, 90},
                                                                {90, 0, 90},
                                                                {45, 90, 0},
                                                                {0, 45, 0},
                                                                {0, 0, 45}}};
  // The orientations are all tried at the origin, which is the middle of the box for a centred
  // rough.
  geometry::Vec3 offset{};
  std::array<double, 3> angles{};
  double best = 0.0;
  for (const auto& row : orientations) {
    const double width = search.largest_width(offset, row, start);
    if (width > best) {
      best = width;
      angles = row;
    }
  }

  for (const double step : {0.08 * e, 0.03 * e, 0.01 * e}) {
    // At most six rounds per step size, so the cost is bounded; a round without a gain moves on to
    // the finer step early.
    for (int round = 0; round < 6; ++round) {
      bool taken = false;
      for (int axis = 0; axis < 3; ++axis) {
        for (const double sign : {-1.0, 1.0}) {
          // Each trial starts from the current offset, so an accepted shift is the base for the
          // very next one.
          geometry::Vec3 trial = offset;
          (axis == 0 ? trial.x : axis == 1 ? trial.y : trial.z) += sign * step;
          const double width = search.largest_width(trial, angles, start);
          // Gains of 1e-4 mm or less are ignored, so differences near the bisection's resolution
          // do not keep the rounds going.
          if (width > best + 1e-4) {
            best = width;
            offset = trial;
            taken = true;
          }
        }
      }
      if (!taken) break;
    }
  }

  // One pass per step, with each accepted turn kept for the next trial. The offset stays fixed
  // from here on.
  for (const double step : {12.0, 4.0}) {
    for (int which = 0; which < 3; ++which) {
      for (const double sign : {-1.0, 1.0}) {
        std::array<double, 3> trial = angles;
        trial[which] += sign * step;
        const double width = search.largest_width(offset, trial, start);
        if (width > best + 1e-4) {
          best = width;
          angles = trial;
        }
      }
    }
  }

  result.placement.offset = offset;
  result.placement.yaw_degrees = angles[0];
  result.placement.pitch_degrees = angles[1];
  result.placement.roll_degrees = angles[2];
  // Backs off slightly from the last width that passed: 5.4321 becomes 5.4301. The floor of 0.1
  // applies even when nothing fitted and best is 0, so evaluation.clear has to be read to know
  // whether the margin is kept.
  result.placement.width_mm = std::max(best - 0.002, 0.1);
  result.evaluation = evaluate_with(rough, index, stone, result.placement, specific_gravity);
  return result;
}

// Undoes the placement in reverse order: subtract the offset, turn back, rescale, add the stone's
// centre. The output keeps the rough's vertex order, so the rough's triangle indices remain valid
// for it.
std::vector<geometry::Vec3> rough_in_stone_model_space(const RoughMesh& rough,
                                                       const geometry::Solid& solid,
                                                       const RoughPlacement& placement) {
  if (rough.vertices.empty() || rough.triangles.empty() || solid.vertices.empty() ||
      !(placement.width_mm > 1e-6)) {
    return {};
  }
  const detail::PreparedStone stone = detail::prepare_stone(solid);
  const auto r =
      detail::rotation(placement.yaw_degrees, placement.pitch_degrees, placement.roll_degrees);
  // Model units per placed millimetre. A solid 2 wide placed at 6 mm gives 1/3, so a rough point 3
  // mm from the offset lands 1 unit from the stone's centre.
  const double s = stone.width / placement.width_mm;
  std::vector<geometry::Vec3> mapped;
  mapped.reserve(rough.vertices.size());
  for (const geometry::Vec3 v : rough.vertices) {
    const geometry::Vec3 d{v.x - placement.offset.x, v.y - placement.offset.y,
                           v.z - placement.offset.z};
    // Rᵀ d: the rotation is orthonormal, so its transpose undoes it.
    const geometry::Vec3 back{r[0] * d.x + r[3] * d.y + r[6] * d.z,
                              r[1] * d.x + r[4] * d.y + r[7] * d.z,
                              r[2] * d.x + r[5] * d.y + r[8] * d.z};
    mapped.push_back(
        {stone.centre.x + s * back.x, stone.centre.y + s * back.y, stone.centre.z + s * back.z});
  }
  return mapped;
}

}  // namespace orvel::authoring
