// The viewport's per-frame costs on the 193-facet brilliant:
// - a sync with nothing changed (target: under 10 µs, no allocation);
// - the stone from an already reconstructed solid (target: under 1 ms);
// - label candidates and placement at 1280 x 800 (target: under 1 ms);
// - resident memory over 10,000 renders with rock on, a new scene every
//   frame and the old ones released (target: flat).
//
//   taskset -c 3 build/release/bench/viewport/orvel_bench_viewport
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <unistd.h>

#include "support/brilliant.hpp"
#include "support/starter_project.hpp"
#include "viewport/viewport.hpp"

// Every allocation of the process is counted, so a run of calls tells how
// many it made.
namespace {
std::atomic<std::int64_t> allocations{0};
}  // namespace

// New and delete stay out of line: inlined, GCC would see a pointer from
// malloc meet operator delete, or one from operator new meet free, and
// take either for a mismatched allocation.
[[gnu::noinline]] void* operator new(std::size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (pointer == nullptr) throw std::bad_alloc();
  allocations.fetch_add(1, std::memory_order_relaxed);
  return pointer;
}
void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { operator delete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace orvel::viewport {
namespace {

// A backend that draws nothing and keeps only the last scene, as a real one
// does; gem samples accumulate one per render of the same scene.
class NullBackend final : public renderer::Backend {
 public:
  renderer::Result<renderer::RenderStatus> initialize(const renderer::DisplaySettings&) override {
    return status_;
  }
  renderer::Result<renderer::RenderStatus> resize(const renderer::DisplaySettings&) override {
    return status_;
  }
  renderer::Result<renderer::FrameResult> render(std::shared_ptr<const renderer::SceneSnapshot> scene,
                                                 bool) override {
    status_.samples_accumulated = scene == last_ ? status_.samples_accumulated + 1 : 1;
    status_.samples_target = scene->gem ? scene->gem->samples : 0;
    last_ = std::move(scene);
    return renderer::FrameResult{status_, std::nullopt};
  }
  renderer::Result<std::optional<renderer::PickResult>> pick(renderer::PickQuery) const override {
    return std::optional<renderer::PickResult>{};
  }
  renderer::Result<renderer::RenderStatus> inject_conformance_fault(renderer::ConformanceFault) override {
    return status_;
  }
  void shutdown() override { last_.reset(); }

 private:
  renderer::RenderStatus status_;
  std::shared_ptr<const renderer::SceneSnapshot> last_;
};

application::Application brilliant_work() {
  project::Project project = test_support::starter_project(false);
  project.designs.push_back(test_support::brilliant_193());
  return application::Application(std::move(project), instrumentation::Context{}, nullptr, {},
                                   nullptr, nullptr);
}

double resident_megabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void IdleSync(benchmark::State& state) {
  application::Application app = brilliant_work();
  const domain::Design& design = *app.current_design();
  app.set_selection(design.tiers.front().id, application::SelectionSource::viewport, false);
  Controller controller(true);
  controller.sync(app);
  if (!controller.stone()) state.SkipWithError("no stone");
  const std::int64_t before = allocations.load();
  for (auto _ : state) controller.sync(app);
  state.counters["allocations_per_sync"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(IdleSync)->Unit(benchmark::kMicrosecond);

void StoneFromSolid193(benchmark::State& state) {
  const geometry::DesignReconstruction built =
      geometry::reconstruct_design(test_support::brilliant_193());
  if (!built.reconstruction.solid) {
    state.SkipWithError("no solid");
    return;
  }
  for (auto _ : state) {
    StoneView view = stone_from_solid(*built.reconstruction.solid, built.expansion.planes, 1);
    benchmark::DoNotOptimize(view);
  }
  state.counters["faces"] = static_cast<double>(built.reconstruction.solid->faces.size());
}
BENCHMARK(StoneFromSolid193)->Unit(benchmark::kMicrosecond);

void LabelsAt1280x800(benchmark::State& state) {
  application::Application app = brilliant_work();
  std::unordered_map<std::string, FacetName> names;
  for (const domain::FacetInstance& facet : domain::expand_facets(*app.current_design()).facets) {
    names[facet.semantic_id.to_string()] = {facet.semantic_id.index_key, "tier", "1", "id"};
  }
  Controller controller(false);
  controller.set_facet_names(std::move(names));
  controller.sync(app);
  NullBackend backend;
  if (!controller.render(backend, {1280, 800, 1.0, 0.0, false}).rendered) {
    state.SkipWithError("no scene");
    return;
  }
  std::size_t kept = 0;
  std::size_t offered = 0;
  for (auto _ : state) {
    const std::vector<FacetLabel> labels = controller.facet_labels();
    std::vector<LabelCandidate> candidates;
    candidates.reserve(labels.size());
    for (const FacetLabel& label : labels) {
      candidates.push_back({label.facet_id, label.anchor, label.priority, label.triangles});
    }
    const std::vector<LabelBox> boxes(candidates.size(), LabelBox{28.0, 14.0});
    const std::vector<std::size_t> placed = place_labels(candidates, boxes, 2.0);
    offered = labels.size();
    kept = placed.size();
    benchmark::DoNotOptimize(placed);
  }
  state.counters["candidates"] = static_cast<double>(offered);
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(LabelsAt1280x800)->Unit(benchmark::kMicrosecond);

void ResidentOverRockingRenders(benchmark::State& state) {
  application::Application app = brilliant_work();
  NullBackend backend;
  double start = 0.0;
  double end = 0.0;
  for (auto _ : state) {
    Controller controller(true);
    controller.sync(app);
    PreviewSettings rocking = controller.preview();
    rocking.rock = true;
    controller.set_preview(rocking);
    double clock = 0.0;
    for (int i = 0; i < 100; ++i) controller.render(backend, {1280, 800, 1.0, clock += 1.0 / 60.0, false});
    start = resident_megabytes();
    for (int i = 0; i < 10'000; ++i) {
      if (!controller.render(backend, {1280, 800, 1.0, clock += 1.0 / 60.0, false}).rebuilt) {
        state.SkipWithError("rock did not rebuild");
        return;
      }
    }
    end = resident_megabytes();
  }
  state.counters["resident_start_MiB"] = start;
  state.counters["resident_end_MiB"] = end;
  state.counters["growth_MiB"] = end - start;
}
BENCHMARK(ResidentOverRockingRenders)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel::viewport
