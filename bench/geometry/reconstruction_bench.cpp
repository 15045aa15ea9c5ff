// Reconstruction time against plane count, for brilliant-like stones and
// random polytopes, side by side with qhull's half-space intersection of the
// same planes (the `Qhull` benchmarks), and the plain triple-by-triple vertex
// enumeration for comparison. Run from a release build on one core, the
// two side by side and repeated, for example
//   taskset -c 2 build/release/bench/geometry/orvel_bench_geometry
//     --benchmark_filter='Compared_(Ours|Qhull)/|Sweep' --benchmark_repetitions=7
//     --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "geometry/reconstruction.hpp"
#include "geometry/detail/vertex_candidates.hpp"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace {

using namespace orvel::geometry;

constexpr double pi = std::numbers::pi;

double radians(double degrees) { return degrees * pi / 180.0; }

Plane facet(const std::string& tier, int index, orvel::domain::FacetSide side, double angle,
            double azimuth, double offset) {
  Plane plane;
  plane.normal = facet_normal(side, radians(angle), azimuth);
  plane.offset = offset;
  plane.id.design_key = "bench";
  plane.id.tier_key = tier;
  plane.id.generator_key = tier;
  plane.id.index_key = "index-" + std::to_string(1000 + index);
  return plane;
}

// A round brilliant with `fold` mains: pavilion mains, lower girdle facets,
// girdle, upper girdle facets, crown mains, stars and the table, 9·fold + 1
// planes in all (7·fold + 1 without the girdle facets, the classic 57 at
// fold 8), every one of them a face. The girdle has apothem 1, the
// table lies at 0.34; the stars and lower girdle facets are placed so that
// they cut the corners between the mains whatever the fold.
std::vector<Plane> brilliant(int fold, bool girdle_facets = true) {
  using orvel::domain::FacetSide;
  const double step = 2.0 * pi / fold;
  const double table = 0.34;
  // The crown mains cut the table into a polygon of this apothem; the stars
  // cut its corners halfway out.
  const double table_apothem = (0.583 - std::cos(radians(34.5)) * table) / std::sin(radians(34.5));
  const double star_reach = table_apothem * (1.0 + 0.5 * (1.0 / std::cos(step / 2) - 1.0));
  const double star = std::sin(radians(22.0)) * star_reach + std::cos(radians(22.0)) * table;
  // At a girdle corner the pavilion mains leave the girdle at this height;
  // the lower girdle facets meet the corner 0.01 higher.
  const double corner = 1.0 / std::cos(step / 4);
  const double main_leaves = (std::sin(radians(40.75)) - 0.651) / std::cos(radians(40.75));
  const double lower_girdle =
      std::sin(radians(42.0)) * corner - std::cos(radians(42.0)) * (main_leaves + 0.01);
  std::vector<Plane> planes;
  for (int k = 0; k < fold; ++k) {
    planes.push_back(facet("pavilion-main", k, FacetSide::pavilion, 40.75, k * step, 0.651));
    planes.push_back(facet("crown-main", k, FacetSide::crown, 34.5, k * step, 0.583));
    planes.push_back(facet("star", k, FacetSide::crown, 22.0, (k + 0.5) * step, star));
    for (int half = 0; half < 2; ++half) {
      const double beside = (k + 0.25 + 0.5 * half) * step;
      planes.push_back(
          facet("lower-girdle", 2 * k + half, FacetSide::pavilion, 42.0, beside, lower_girdle));
      planes.push_back(facet("upper-girdle", 2 * k + half, FacetSide::crown, 42.0, beside, 0.680));
      if (girdle_facets) {
        planes.push_back(
            facet("girdle", 2 * k + half, FacetSide::girdle, 90.0, (k + 0.5 * half) * step, 1.0));
      }
    }
  }
  planes.push_back(facet("table", 0, FacetSide::table, 0.0, 0.0, table));
  return planes;
}

// A brilliant as a design file writes it: the pavilion mains at angles that
// differ round the stone (an oval's), each placed to pass through one culet
// point, then every angle (in degrees) and offset written to `decimals`.
// The mains then meet in a cluster of corners instead of one point.
std::vector<Plane> rounded_culet(int fold, int decimals) {
  std::vector<Plane> planes = brilliant(fold);
  const double scale = std::pow(10.0, decimals);
  const auto written = [&](double value) { return std::round(value * scale) / scale; };
  const double culet = -0.651 / std::cos(radians(40.75));
  for (Plane& p : planes) {
    const Vec3 n = p.normal;
    const double across = std::hypot(n.x, n.y);
    const double azimuth = std::atan2(n.y, n.x);
    double angle = std::atan2(across, std::fabs(n.z)) * 180.0 / pi;
    if (p.id.tier_key == "pavilion-main") {
      angle += 0.37 * std::cos(2.0 * azimuth);
      p.offset = -culet * std::cos(radians(angle));
    }
    const double a = radians(written(angle));
    const double up = n.z < 0.0 ? -1.0 : 1.0;
    p.normal = across > 0.0 ? Vec3{std::sin(a) * std::cos(azimuth), std::sin(a) * std::sin(azimuth),
                                   up * std::cos(a)}
                            : Vec3{0.0, 0.0, up};
    p.offset = written(p.offset);
  }
  return planes;
}

// 512 planes: the rounded-culet brilliant of 505 and seven preform facets of
// a larger stone around it that no longer touch it.
std::vector<Plane> rounded_512() {
  std::vector<Plane> planes = rounded_culet(56, 4);
  for (int k = 0; k < 7; ++k) {
    planes.push_back(
        facet("preform", k, orvel::domain::FacetSide::pavilion, 45.0, 2.0 * pi * k / 7.0, 1.5));
  }
  return planes;
}

// Planes with random normals at distances drawn from [near, far]: a wide
// range leaves most planes redundant, a narrow one makes nearly every plane
// a face.
std::vector<Plane> random_polytope(int count, double near, double far) {
  std::mt19937_64 random(static_cast<unsigned>(count));
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::uniform_real_distribution<double> distance(near, far);
  std::vector<Plane> planes;
  for (int i = 0; i < count; ++i) {
    Vec3 n{gauss(random), gauss(random), gauss(random)};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    Plane plane;
    plane.normal = {n.x / len, n.y / len, n.z / len};
    plane.offset = distance(random);
    plane.id.design_key = "bench";
    plane.id.tier_key = "random";
    plane.id.generator_key = "random";
    plane.id.index_key = "index-" + std::to_string(1000 + i);
    planes.push_back(std::move(plane));
  }
  return planes;
}

void run(benchmark::State& state, const std::vector<Plane>& planes) {
  ReconstructionOptions options = design_reconstruction_options();
  // The sweep goes past the plane limit of designs.
  options.plane_limit = std::max<std::uint64_t>(options.plane_limit, planes.size());
  const Reconstruction check = reconstruct(planes, options);
  if (check.status != ReconstructionStatus::closed) {
    state.SkipWithError("the planes do not close");
    return;
  }
  for (auto _ : state) {
    Reconstruction r = reconstruct(planes, options);
    benchmark::DoNotOptimize(r);
  }
  state.counters["planes"] = static_cast<double>(planes.size());
  state.counters["faces"] = static_cast<double>(check.solid->faces.size());
  state.counters["vertices"] = static_cast<double>(check.solid->vertices.size());
}

// qhull's half-space intersection of the planes about the origin (which
// lies inside every input here), with its default merging: the count of
// intersection vertices, which is qhull's count of facets of the dual hull,
// or none when qhull fails. `halfspaces` is room the caller keeps.
std::optional<std::size_t> qhull_intersection(const std::vector<Plane>& planes,
                                              std::vector<coordT>& halfspaces) {
  halfspaces.clear();
  for (const Plane& p : planes) {
    halfspaces.insert(halfspaces.end(), {p.normal.x, p.normal.y, p.normal.z, -p.offset});
  }
  char command[] = "qhull H0,0,0";
  qhT context;
  qhT* qh = &context;
  QHULL_LIB_CHECK
  qh_zero(qh, stderr);
  const int failed = qh_new_qhull(qh, 4, static_cast<int>(planes.size()), halfspaces.data(), False,
                                  command, nullptr, stderr);
  const auto vertices = static_cast<std::size_t>(qh->num_facets);
  qh_freeqhull(qh, !qh_ALL);
  int current_long = 0;
  int total_long = 0;
  qh_memfreeshort(qh, &current_long, &total_long);
  if (failed != 0) return std::nullopt;
  return vertices;
}

void run_qhull(benchmark::State& state, const std::vector<Plane>& planes) {
  std::vector<coordT> halfspaces;
  std::size_t vertices = 0;
  for (auto _ : state) {
    const std::optional<std::size_t> found = qhull_intersection(planes, halfspaces);
    if (!found) {
      state.SkipWithError("qhull failed");
      return;
    }
    vertices = *found;
  }
  state.counters["planes"] = static_cast<double>(planes.size());
  state.counters["vertices"] = static_cast<double>(vertices);
}

// The inputs measured against qhull, by name: brilliants of 57, 73, 190 and
// 505 planes, 512 random planes tangent to the unit sphere (all faces),
// 512 random planes at distances 0.99 to 1 and 0.5 to 1.5 (most of them
// redundant), the 73-plane brilliant with its culet rounded to four
// decimals, and the 512-plane stone rounded to four decimals.
std::vector<Plane> compared_input(int which) {
  switch (which) {
    case 7:
      return rounded_culet(8, 4);
    case 8:
      return rounded_512();
    case 0:
      return brilliant(8, false);
    case 1:
      return brilliant(8);
    case 2:
      return brilliant(21);
    case 3:
      return brilliant(56);
    case 4:
      return random_polytope(512, 1.0, 1.0);
    case 5:
      return random_polytope(512, 0.99, 1.0);
    default:
      return random_polytope(512, 0.5, 1.5);
  }
}

void BM_Compared_Ours(benchmark::State& state) {
  run(state, compared_input(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Compared_Ours)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

void BM_Compared_Qhull(benchmark::State& state) {
  run_qhull(state, compared_input(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Compared_Qhull)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// The same inputs in eight orientations about the origin, taken in turn:
// a loop over one input lets the processor learn every branch of it, which
// flatters small inputs, while a designer's edits and an optimizer's
// candidates are never the same twice.
std::vector<std::vector<Plane>> turned_inputs(int which) {
  const std::vector<Plane> planes = compared_input(which);
  std::vector<std::vector<Plane>> turned;
  for (int v = 0; v < 8; ++v) {
    const double a = 0.37 * v;
    const double b = 0.21 * v;
    std::vector<Plane> copy = planes;
    for (Plane& p : copy) {
      const Vec3 n = p.normal;
      const Vec3 r{n.x * std::cos(a) - n.y * std::sin(a), n.x * std::sin(a) + n.y * std::cos(a),
                   n.z};
      p.normal = {r.x, r.y * std::cos(b) - r.z * std::sin(b),
                  r.y * std::sin(b) + r.z * std::cos(b)};
    }
    turned.push_back(std::move(copy));
  }
  return turned;
}

void BM_Compared_OursTurned(benchmark::State& state) {
  const std::vector<std::vector<Plane>> inputs = turned_inputs(static_cast<int>(state.range(0)));
  const ReconstructionOptions options = design_reconstruction_options();
  for (const std::vector<Plane>& planes : inputs) {
    if (reconstruct(planes, options).status != ReconstructionStatus::closed) {
      state.SkipWithError("the planes do not close");
      return;
    }
  }
  std::size_t next = 0;
  for (auto _ : state) {
    Reconstruction r = reconstruct(inputs[next], options);
    benchmark::DoNotOptimize(r);
    next = (next + 1) % inputs.size();
  }
}
BENCHMARK(BM_Compared_OursTurned)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

void BM_Compared_QhullTurned(benchmark::State& state) {
  const std::vector<std::vector<Plane>> inputs = turned_inputs(static_cast<int>(state.range(0)));
  std::vector<coordT> halfspaces;
  std::size_t next = 0;
  for (auto _ : state) {
    if (!qhull_intersection(inputs[next], halfspaces)) {
      state.SkipWithError("qhull failed");
      return;
    }
    next = (next + 1) % inputs.size();
  }
}
BENCHMARK(BM_Compared_QhullTurned)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// Folds 4, 7, 14, 28 and 56 give 37, 64, 127, 253 and 505 planes.
void BM_ReconstructBrilliant(benchmark::State& state) {
  run(state, brilliant(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ReconstructBrilliant)
    ->ArgsProduct({{4, 7, 14, 28, 56}})
    ->Unit(benchmark::kMillisecond);

// The size sweep side by side: brilliants of folds 8 … 222, 73 to 1,999
// planes, ours and qhull's; the growth exponent is the slope of log time
// against log planes.
const std::vector<std::int64_t> sweep_folds{8, 14, 28, 56, 111, 222};
const std::vector<std::int64_t> rounded_sweep_folds{8, 28, 56, 111, 222};
const std::vector<std::int64_t> random_sizes{32, 64, 128, 256, 512};

void BM_Sweep_Ours(benchmark::State& state) {
  run(state, brilliant(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Sweep_Ours)->ArgsProduct({sweep_folds})->Unit(benchmark::kMicrosecond);

void BM_Sweep_Qhull(benchmark::State& state) {
  run_qhull(state, brilliant(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Sweep_Qhull)->ArgsProduct({sweep_folds})->Unit(benchmark::kMicrosecond);

// The same sweep with the culets rounded to four decimals, as design files
// write them: all pavilion mains meet in a cluster of corners instead of
// one point.
void BM_SweepRounded_Ours(benchmark::State& state) {
  run(state, rounded_culet(static_cast<int>(state.range(0)), 4));
}
BENCHMARK(BM_SweepRounded_Ours)->ArgsProduct({rounded_sweep_folds})->Unit(benchmark::kMicrosecond);

void BM_SweepRounded_Qhull(benchmark::State& state) {
  run_qhull(state, rounded_culet(static_cast<int>(state.range(0)), 4));
}
BENCHMARK(BM_SweepRounded_Qhull)->ArgsProduct({rounded_sweep_folds})->Unit(benchmark::kMicrosecond);

void BM_ReconstructRandom(benchmark::State& state) {
  run(state, random_polytope(static_cast<int>(state.range(0)), 0.5, 1.5));
}
BENCHMARK(BM_ReconstructRandom)->ArgsProduct({random_sizes})->Unit(benchmark::kMillisecond);

void BM_ReconstructRandomAllFaces(benchmark::State& state) {
  run(state, random_polytope(static_cast<int>(state.range(0)), 0.99, 1.0));
}
BENCHMARK(BM_ReconstructRandomAllFaces)->ArgsProduct({random_sizes})->Unit(benchmark::kMillisecond);

// The plain enumeration the pruned one must agree with, for scale.
void BM_TripleByTripleCandidates(benchmark::State& state) {
  const std::vector<Plane> planes = random_polytope(static_cast<int>(state.range(0)), 0.99, 1.0);
  std::vector<detail::HalfSpace> half_spaces;
  for (const Plane& p : planes) half_spaces.push_back({p.normal, p.offset});
  const TolerancePolicy policy = TolerancePolicy::version_1();
  for (auto _ : state) {
    auto candidates =
        detail::vertex_candidates_by_triples(half_spaces, policy, *default_predicates());
    benchmark::DoNotOptimize(candidates);
  }
  state.counters["planes"] = static_cast<double>(planes.size());
}
BENCHMARK(BM_TripleByTripleCandidates)
    ->ArgsProduct({{32, 64, 128, 256}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The vertex search alone on the compared inputs, in the order the
// reconstruction takes the planes.
void BM_Compared_Candidates(benchmark::State& state) {
  std::vector<Plane> planes = compared_input(static_cast<int>(state.range(0)));
  std::stable_sort(planes.begin(), planes.end(), [](const Plane& a, const Plane& b) {
    return a.id.to_string() < b.id.to_string();
  });
  // Unit normals as the reconstruction makes them.
  std::vector<detail::HalfSpace> half_spaces;
  for (const Plane& p : planes) {
    const double len =
        std::sqrt(p.normal.x * p.normal.x + p.normal.y * p.normal.y + p.normal.z * p.normal.z);
    half_spaces.push_back({{p.normal.x / len, p.normal.y / len, p.normal.z / len}, p.offset / len});
  }
  const TolerancePolicy policy = TolerancePolicy::version_1();
  for (auto _ : state) {
    auto candidates = detail::vertex_candidates(half_spaces, policy, *default_predicates());
    benchmark::DoNotOptimize(candidates);
  }
}
BENCHMARK(BM_Compared_Candidates)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
}  // namespace
