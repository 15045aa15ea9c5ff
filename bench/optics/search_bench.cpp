// Speed of the exit search alone, per search, on the chains of reflections
// a trace makes: a grid of parallel rays enters the stone and each is
// mirrored from face to face, so that the walk meets rays as an analysis
// gives them, neighbour after neighbour. The chains are made once with the
// plain scan; each run answers all of their exits. Counters report the
// nanoseconds per search, the share of searches whose first face was the
// one left through (1 - steps per search, near enough), and the planes
// whose distance was worked out per search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "optics/detail/stone_walk.hpp"
#include "support/brilliant.hpp"
#include "support/optic_stone.hpp"

namespace {

using namespace orvel;
using optics::Vec3;
using optics::detail::StoneWalk;
using optics::detail::WalkMemory;

struct Exit {
  Vec3 origin;
  Vec3 direction;
  std::size_t skip = 0;
  bool first = false;  // the first exit of a chain, right after its entry
};

// `count` planes tangent to a spheroid flattened like a stone, as in the
// analysis benchmarks.
std::vector<optics::Plane> spheroid(std::size_t count) {
  std::vector<optics::Plane> planes;
  const double golden = M_PI * (3.0 - std::sqrt(5.0));
  for (std::size_t i = 0; i < count; ++i) {
    const double z = 1.0 - (static_cast<double>(i) + 0.5) * 2.0 / static_cast<double>(count);
    const double r = std::sqrt(1.0 - z * z);
    const double a = golden * static_cast<double>(i);
    const Vec3 n{r * std::cos(a), r * std::sin(a), z};
    planes.push_back({n, std::sqrt(n.x * n.x + n.y * n.y + 0.36 * n.z * n.z)});
  }
  return planes;
}

std::vector<optics::Plane> stone_planes(std::int64_t which) {
  if (which == 0) return test_support::optic_stone(test_support::brilliant_design()).planes;
  return spheroid(static_cast<std::size_t>(which));
}

// A 64 x 64 grid of rays straight down and, for variety, one tilted by
// 20 degrees; each ray that enters is bent in as through an index of 1.76
// and mirrored up to 12 times.
std::vector<Exit> chains(const std::vector<optics::Plane>& planes) {
  std::vector<Exit> exits;
  double extent = 0.0;
  for (const optics::Plane& p : planes) extent = std::max(extent, std::abs(p.offset));
  for (const double tilt : {0.0, 20.0}) {
    const double a = tilt * M_PI / 180.0;
    const Vec3 down{-std::sin(a), 0.0, -std::cos(a)};
    for (int row = 0; row < 64; ++row) {
      for (int column = 0; column < 64; ++column) {
        const Vec3 start{extent * (-1.1 + 2.2 * (column + 0.5) / 64.0),
                         extent * (1.1 - 2.2 * (row + 0.5) / 64.0), 0.0};
        const Vec3 from = optics::subtract(start, optics::scale(down, 4.0 * extent));
        const auto entry = optics::enter(planes, from, down);
        if (!entry) continue;
        Vec3 p = optics::add(from, optics::scale(down, entry->t));
        const auto inside = optics::refract(down, planes[entry->plane].normal, 1.0 / 1.76);
        if (!inside) continue;
        Vec3 d = optics::normalized(*inside);
        std::size_t left = entry->plane;
        for (int bounce = 0; bounce < 12; ++bounce) {
          exits.push_back({p, d, left, bounce == 0});
          const auto hit = optics::exit(planes, p, d, left);
          if (!hit) break;
          p = optics::add(p, optics::scale(d, hit->t));
          d = optics::normalized(optics::reflect(d, optics::scale(planes[hit->plane].normal, -1.0)));
          left = hit->plane;
        }
      }
    }
  }
  return exits;
}

// Times `pass` (one pass over `searches` searches with a fresh memory,
// returning a sum of the planes found so that nothing is optimised away)
// and reports the time per search and, per search, the walk's steps and
// planes tested.
template <class Pass>
void time_searches(benchmark::State& state, const StoneWalk& walk, std::size_t searches,
                   const Pass& pass) {
  std::size_t sum = 0;
  std::uint64_t steps = 0;
  std::uint64_t tests = 0;
  for (auto _ : state) {
    WalkMemory memory(walk);
    sum += pass(memory);
    steps = memory.steps;
    tests = memory.plane_tests;
  }
  benchmark::DoNotOptimize(sum);
  const auto count = static_cast<double>(searches);
  state.counters["ns_per_search"] =
      benchmark::Counter(count * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["steps_per_search"] = static_cast<double>(steps) / count;
  state.counters["planes_per_search"] = static_cast<double>(tests) / count;
}

void search(benchmark::State& state, StoneWalk::Method method) {
  const std::vector<optics::Plane> planes = stone_planes(state.range(0));
  const std::vector<Exit> exits = chains(planes);
  const StoneWalk walk(planes, method);
  time_searches(state, walk, exits.size(), [&](WalkMemory& memory) {
    std::size_t sum = 0;
    for (const Exit& e : exits) {
      if (e.first) memory.start_ray(e.skip);
      sum += walk.exit_hit(e.origin, e.direction, e.skip, memory).plane;
    }
    return sum;
  });
}

// 0 is the 57-facet brilliant; other arguments are spheroids of so many
// planes.
void BM_ExitSearchWalk(benchmark::State& state) { search(state, StoneWalk::Method::walk); }
BENCHMARK(BM_ExitSearchWalk)->Arg(0)->Arg(193)->Arg(505)->Unit(benchmark::kMillisecond);

void BM_ExitSearchScan(benchmark::State& state) { search(state, StoneWalk::Method::scan); }
BENCHMARK(BM_ExitSearchScan)->Arg(0)->Arg(193)->Arg(505)->Unit(benchmark::kMillisecond);

// Speed of the entry search alone: 64 x 64 grids of parallel rays from
// outside, as an analysis casts them for each view, straight down and
// tilted by 10 to 40 degrees about several azimuths; about a third of the
// rays miss the stone. Counters as for the exit search.
void entry_search(benchmark::State& state, StoneWalk::Method method) {
  const std::vector<optics::Plane> planes = stone_planes(state.range(0));
  double extent = 0.0;
  for (const optics::Plane& p : planes) extent = std::max(extent, std::abs(p.offset));
  struct Ray {
    Vec3 origin;
    Vec3 direction;
  };
  std::vector<Ray> rays;
  for (const double tilt : {0.0, 10.0, 25.0, 40.0}) {
    for (const double azimuth : {0.0, 50.0, 130.0}) {
      if (tilt == 0.0 && azimuth != 0.0) continue;
      const double a = tilt * M_PI / 180.0;
      const double b = azimuth * M_PI / 180.0;
      const Vec3 down{-std::sin(a) * std::cos(b), -std::sin(a) * std::sin(b), -std::cos(a)};
      const Vec3 u = optics::normalized(optics::cross({0.0, 1.0, 0.0}, down));
      const Vec3 v = optics::cross(down, u);
      for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 64; ++column) {
          const Vec3 start =
              optics::add(optics::scale(u, extent * (-1.1 + 2.2 * (column + 0.5) / 64.0)),
                          optics::scale(v, extent * (1.1 - 2.2 * (row + 0.5) / 64.0)));
          rays.push_back({optics::subtract(start, optics::scale(down, 4.0 * extent)), down});
        }
      }
    }
  }
  const StoneWalk walk(planes, method);
  time_searches(state, walk, rays.size(), [&](WalkMemory& memory) {
    std::size_t sum = 0;
    for (const Ray& r : rays) sum += walk.entry_hit(r.origin, r.direction, memory).plane;
    return sum;
  });
}

void BM_EntrySearchWalk(benchmark::State& state) { entry_search(state, StoneWalk::Method::walk); }
BENCHMARK(BM_EntrySearchWalk)->Arg(0)->Arg(193)->Arg(505)->Unit(benchmark::kMillisecond);

void BM_EntrySearchScan(benchmark::State& state) { entry_search(state, StoneWalk::Method::scan); }
BENCHMARK(BM_EntrySearchScan)->Arg(0)->Arg(193)->Arg(505)->Unit(benchmark::kMillisecond);

}  // namespace
