// Determinism across threads: backends and reference images made at the same
// time on several threads give the bytes one alone gives. Run under
// ThreadSanitizer too, since the scenes, the material catalog and an
// instrumentation collector are shared between the threads.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "renderer/conformance/conformance.hpp"
#include "renderer/gem/gem.hpp"
#include "support/png.hpp"
#include "support/brilliant.hpp"
#include "support/stone_scene.hpp"

namespace orvel::renderer::conformance {
namespace {

namespace inst = orvel::instrumentation;

// Every comparison here is between whole results: pixel bytes, frames or report text. render_once
// makes the lone images. It starts a new backend with the scene's own display settings, renders
// once with capture and hands back the RGBA bytes, or records a failure and returns an empty
// vector. The threaded tests give each thread its own backend or its own copy of the scene and a
// result slot no other thread writes. The main thread reads those slots only after both joins.
std::vector<std::uint8_t> render_once(std::shared_ptr<const SceneSnapshot> scene, inst::Context context = {}) {
  ReferenceBackend backend(std::move(context));
  EXPECT_TRUE(backend.initialize(scene->display).has_value());
  auto result = backend.render(scene, true);
  EXPECT_TRUE(result.has_value() && result->frame.has_value());
  return result && result->frame ? result->frame->rgba : std::vector<std::uint8_t>{};
}

TEST(RendererConcurrency, TwoBackendsOnTwoThreadsMatchOneAlone) {
  const test_support::StoneScene stone = test_support::stone_scene(test_support::brilliant_193());
  // The two scenes differ in size: 160 by 120 gives 76800 bytes and 96 by 96 gives 36864. A frame
  // of the wrong scene therefore cannot equal the expected one.
  const auto brilliant = test_support::stone_view(stone, 160, 120, ViewMode::semantic);
  const auto cube = fixture_scene(96, 96);
  const std::vector<std::uint8_t> brilliant_alone = render_once(brilliant);
  const std::vector<std::uint8_t> cube_alone = render_once(cube);
  // Two empty vectors compare equal, so with an empty baseline a thread that drew nothing would
  // pass the loop at the end.
  ASSERT_FALSE(brilliant_alone.empty());

  // Both backends record into this one collector while they render. The last two checks need it to
  // have kept something and dropped nothing.
  auto collector = std::make_shared<inst::InMemoryCollector>(4096);
  const inst::Context shared(collector, std::make_shared<inst::SteadyClock>());
  constexpr int rounds = 6;
  // All six slots exist before a thread starts, so the threads only assign to elements already
  // there and neither vector can reallocate under them.
  std::vector<std::vector<std::uint8_t>> a(rounds), b(rounds);
  std::thread first([&] {
    ReferenceBackend backend(shared);
    // A failed ASSERT leaves only the lambda. The thread ends early, its remaining slots stay
    // empty, and the main thread reports them as mismatches after the joins.
    ASSERT_TRUE(backend.initialize(brilliant->display).has_value());
    for (int i = 0; i < rounds; ++i) {
      // Alternate scenes so each render replaces the held one.
      const auto scene = i % 2 == 0 ? brilliant : cube;
      auto result = backend.render(scene, true);
      ASSERT_TRUE(result.has_value());
      a[i] = result->frame->rgba;
    }
  });
  std::thread second([&] {
    ReferenceBackend backend(shared);
    ASSERT_TRUE(backend.initialize(cube->display).has_value());
    for (int i = 0; i < rounds; ++i) {
      // The opposite order to the first thread: round 0 is the cube here and the brilliant there.
      // Nothing keeps the rounds in step, so the threads may still meet on the same scene.
      const auto scene = i % 2 == 0 ? cube : brilliant;
      auto result = backend.render(scene, true);
      ASSERT_TRUE(result.has_value());
      b[i] = result->frame->rgba;
    }
  });
  first.join();
  second.join();
  for (int i = 0; i < rounds; ++i) {
    EXPECT_EQ(a[i], i % 2 == 0 ? brilliant_alone : cube_alone) << i;
    EXPECT_EQ(b[i], i % 2 == 0 ? cube_alone : brilliant_alone) << i;
  }
  EXPECT_EQ(collector->dropped(), 0u);
  EXPECT_GT(collector->size(), 0u);
}

TEST(RendererConcurrency, ConformanceRunsOnTwoThreadsAgree) {
  Report left, right;
  std::thread one([&left] {
    ReferenceBackend backend;
    left = run(backend);
  });
  std::thread two([&right] {
    ReferenceBackend backend;
    right = run(backend);
  });
  one.join();
  two.join();
  EXPECT_TRUE(left.passed());
  // Both reports are written under the same name and outcome, so a difference in the text can only
  // come from the reports themselves.
  EXPECT_EQ(report_json("a", CandidateOutcome::pass, left), report_json("a", CandidateOutcome::pass, right));
}

TEST(RendererConcurrency, GemReferenceOnTwoThreadsMatchesOneAlone) {
  // The material catalog is first used here by two threads at once.
  const test_support::StoneScene stone = test_support::stone_scene(test_support::brilliant_193());
  std::vector<ConformanceFrame> frames(2);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 2; ++i) {
    // The index is captured by value because the loop moves on while the thread runs.
    threads.emplace_back([&frames, &stone, i] {
      // Copied into a scene of the thread's own, because its material is overwritten on the next
      // line.
      auto scene = std::make_shared<SceneSnapshot>(*test_support::stone_view(stone, 48, 40, ViewMode::gem));
      scene->gem->material = gem::preview_material(*gem::find_material("diamond"));
      frames[i] = gem::reference_frame(*scene, nullptr, {0.0, 0.0});
    });
  }
  for (std::thread& t : threads) t.join();
  // The lone image is made after the joins. Made first, it would use the catalog on this thread
  // and take the concurrent first use out of the test.
  auto scene = std::make_shared<SceneSnapshot>(*test_support::stone_view(stone, 48, 40, ViewMode::gem));
  scene->gem->material = gem::preview_material(*gem::find_material("diamond"));
  const ConformanceFrame alone = gem::reference_frame(*scene, nullptr, {0.0, 0.0});
  EXPECT_EQ(frames[0], alone);
  EXPECT_EQ(frames[1], alone);
}

TEST(RendererDeterminism, BrilliantSemanticAndGemFramesRepeat) {
  const test_support::StoneScene stone = test_support::stone_scene(test_support::brilliant_193());
  EXPECT_EQ(stone.faces, 193u);
  const auto semantic = test_support::stone_view(stone, 160, 120, ViewMode::semantic);
  EXPECT_TRUE(validate(*semantic).empty());
  const std::vector<std::uint8_t> drawn = render_once(semantic);
  EXPECT_EQ(render_once(semantic), drawn);
  const auto gem_view = test_support::stone_view(stone, 80, 60, ViewMode::gem);
  EXPECT_TRUE(validate(*gem_view).empty());
  const ConformanceFrame gem_frame = gem::reference_frame(*gem_view, nullptr, {0.0, 0.0});
  EXPECT_EQ(gem::reference_frame(*gem_view, nullptr, {0.0, 0.0}), gem_frame);
  // For a person to look at, beside the test binary.
  const std::filesystem::path folder(ORVEL_RENDERER_IMAGE_DIR);
  EXPECT_TRUE(test_support::write_png(folder / "brilliant-193-semantic.png", 160, 120, drawn));
  EXPECT_TRUE(test_support::write_png(folder / "brilliant-193-gem.png", 80, 60, gem_frame.rgba));
}

}  // namespace
}  // namespace orvel::renderer::conformance
