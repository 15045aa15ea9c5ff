// Seeded random scenes, valid and broken, through validation, the reference
// backend, picking, the selection outline and the gem reference image: every
// scene is either refused with exactly its validation findings or drawn into
// a frame of its size, and nothing crashes, hangs or throws. Set
// ORVEL_MUTATION_RUNS to run longer by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "renderer/conformance/conformance.hpp"
#include "renderer/gem/gem.hpp"
#include "support/mutation.hpp"

namespace orvel::renderer::conformance {
namespace {

// Draws random scenes from one seeded engine and holds the answers about each against one another:
// what validation finds, what the backend does and, for a drawn gem scene, what the gem image
// holds. SceneMaker gives most fields a sane value with high probability and now and then an
// awkward one, so refused and drawable scenes both come up. Its helpers all advance the same
// engine, so adding, dropping or reordering a single draw changes what follows. The test keeps one
// maker and one backend for all runs.
class SceneMaker {
 public:
  explicit SceneMaker(std::uint64_t seed) : engine_(seed) {}

  std::shared_ptr<const SceneSnapshot> make() {
    auto scene = std::make_shared<SceneSnapshot>();
    scene->sequence = engine_();
    if (chance(0.98)) scene->mesh = mesh();
    scene->camera.orthographic = chance(0.5);
    // Seven camera fields each keep their usual range with probability 0.97, so all seven do in
    // about 0.97 to the seventh, or 81 percent, of the scenes.
    scene->camera.eye = chance(0.97) ? Vec3{3.0 + small(), -2.0 + small(), 2.0 + small()} : point();
    scene->camera.target = chance(0.97) ? Vec3{small(), small(), small()} : point();
    scene->camera.up = chance(0.97) ? Vec3{0.0, 0.0, 1.0} : point();
    scene->camera.fov_y = chance(0.97) ? 0.3 + std::abs(small()) * 0.3 : number();
    scene->camera.ortho_height = chance(0.97) ? 1.0 + std::abs(small()) : number();
    scene->camera.near = chance(0.97) ? 0.01 : number();
    scene->camera.far = chance(0.97) ? 100.0 : number();
    // Both ends can be drawn, so a side is 0 about once in 41 scenes. No frame has more than 1600
    // pixels.
    scene->display.width = static_cast<std::uint32_t>(pick(0, 40));
    scene->display.height = static_cast<std::uint32_t>(pick(0, 40));
    scene->display.scale = chance(0.97) ? 1.0 + std::abs(small()) : number();
    scene->display.clear = color();
    // The count is drawn once, as the loop's start value; in the condition it would be drawn again
    // on every pass.
    for (int i = pick(0, 3); i > 0; --i) scene->selected.push_back(facet());
    if (chance(0.5)) scene->hovered = facet();
    for (int i = pick(0, 3); i > 0; --i) scene->overlays.push_back(overlay());
    scene->mode = static_cast<ViewMode>(pick(0, 3));
    // Drawn whatever the mode is, so a gem view may lack its preview and another view may carry
    // one.
    if (chance(0.7)) scene->gem = gem(scene->mesh);
    return scene;
  }

 private:
  // The distributions are built anew for each draw and keep no state of their own. The standard
  // leaves their algorithms open, so one seed can give other scenes with another standard library.
  bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < p; }
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  double small() { return std::uniform_real_distribution<double>(-2.0, 2.0)(engine_); }

  double number() {
    static constexpr double pool[] = {0.0, -0.0, 1.0, -1.0, 0.5, 3.0, -7.0, 1e-300,
                                      std::numeric_limits<double>::denorm_min(), 1e300, -1e300,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(), 1e7, -1e7};
    // Half the draws are ordinary values between -2 and 2, and half come from the sixteen in the
    // pool. A NaN therefore turns up about once in 32 calls.
    if (chance(0.5)) return small();
    return pool[pick(0, static_cast<int>(std::size(pool)) - 1)];
  }

  Vec3 point() { return {number(), number(), number()}; }
  Vec3 near_point() { return chance(0.98) ? Vec3{small(), small(), small()} : point(); }

  Color color() {
    const auto channel = [this] { return chance(0.99) ? static_cast<float>(std::abs(small()) / 2.0) : static_cast<float>(number()); };
    return {channel(), channel(), channel(), channel()};
  }

  std::string facet() {
    static const char* ids[] = {"a", "b", "c", "facet.table"};
    // With only four ids repeats are common, and a selected or hovered facet may be one that no
    // triangle of the mesh has.
    return chance(0.02) ? "" : ids[pick(0, 3)];
  }

  std::shared_ptr<const MeshSnapshot> mesh() {
    auto mesh = std::make_shared<MeshSnapshot>();
    const int vertices = pick(0, 8);
    for (int i = 0; i < vertices; ++i) mesh->vertices.push_back({near_point(), near_point()});
    for (int i = pick(0, 12); i > 0; --i) {
      // An empty mesh would give -1, and a range from 0 to -1 breaks the distribution's
      // precondition, hence the max. The bound 12 allows corners past the end, as the highest
      // valid index is 7.
      const int top = chance(0.98) ? std::max(vertices - 1, 0) : 12;
      mesh->triangles.push_back({static_cast<std::uint32_t>(pick(0, top)), static_cast<std::uint32_t>(pick(0, top)),
                                 static_cast<std::uint32_t>(pick(0, top)), facet()});
    }
    return mesh;
  }

  Overlay overlay() {
    Overlay o;
    o.kind = static_cast<OverlayKind>(pick(0, 4));
    o.id = chance(0.98) ? "overlay" : "";
    // The inner draw picks the lower bound: usually 2 to 4 points, and in one overlay of twenty 0
    // to 4.
    for (int i = pick(chance(0.95) ? 2 : 0, 4); i > 0; --i) o.points.push_back(near_point());
    o.text = chance(0.97) ? "text" : "";
    o.color = color();
    o.width = chance(0.98) ? 1.0f : static_cast<float>(number());
    return o;
  }

  GemPreview gem(const std::shared_ptr<const MeshSnapshot>& mesh) {
    GemPreview g;
    auto planes = std::make_shared<std::vector<FacetPlane>>();
    if (chance(0.95) && mesh) {
      // Planes for the mesh's facets, round a small box.
      const Vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
      int k = 0;
      for (const char* id : {"a", "b", "c", "facet.table", "x", "y"}) {
        // k steps through the normals in time with the ids, so a gets +x and y gets -z. The two
        // lists must stay equally long, or the index would run past the normals.
        planes->push_back({normals[k++], 0.5 + std::abs(small()), id});
      }
    }
    // The extra plane may repeat an id that already has one.
    if (chance(0.05)) planes->push_back({point(), number(), facet()});
    // A null list is a different case from the empty one left when the planes above were skipped.
    g.planes = chance(0.98) ? planes : nullptr;
    const auto catalog = gem::material_catalog();
    // Needs a catalog with at least one entry, for the same reason as the max in mesh.
    g.material = gem::preview_material(catalog[static_cast<std::size_t>(pick(0, static_cast<int>(catalog.size()) - 1))]);
    if (chance(0.03)) g.material.refractive_index = number();
    if (chance(0.03)) g.material.path_scale = number();
    // Comes after the rare draw and replaces it half of the time, so an awkward scale survives in
    // about 1.5 percent of previews.
    if (chance(0.5)) g.material.path_scale = 0.2 + std::abs(small());
    g.lighting = static_cast<LightingModel>(pick(0, 9));
    g.head_shadow = chance(0.97) ? std::abs(small()) * 0.5 : number();
    // The rare range reaches past the usual one at both ends, to 0 and up to 70; the sample count
    // below does the same.
    g.bounce_cap = static_cast<std::uint32_t>(chance(0.97) ? pick(1, 64) : pick(0, 70));
    g.exposure = chance(0.97) ? 1.0 + std::abs(small()) : number();
    g.samples = static_cast<std::uint32_t>(chance(0.97) ? pick(1, 1024) : pick(0, 2000));
    return g;
  }

  std::mt19937_64 engine_;
};

TEST(RandomScenes, RefusedExactlyOrDrawnWithoutFault) {
  SceneMaker maker(0x5eed5ce7e5ull);
  ReferenceBackend backend;
  // Started once with default settings. The scenes bring displays of their own, and a drawn frame
  // must have the scene's size, with no resize in between.
  ASSERT_TRUE(backend.initialize(DisplaySettings{}).has_value());
  const std::size_t runs = test_support::mutation_runs(3000);
  std::size_t drawn = 0, refused = 0, gem_frames = 0;
  for (std::size_t run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    const auto scene = maker.make();
    const std::vector<Diagnostic> findings = validate(*scene);
    // Worked out before the findings are looked at, so the outline code also runs on scenes that
    // are then refused.
    const auto outline = selection_outline(*scene);
    const auto result = backend.render(scene, true);
    if (!findings.empty()) {
      ASSERT_FALSE(result.has_value());
      // The same findings in the same order, not merely some error.
      EXPECT_EQ(result.error(), findings);
      ++refused;
      continue;
    }
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->frame.has_value());
    const ConformanceFrame& frame = *result->frame;
    ASSERT_EQ(frame.width, scene->display.width);
    ASSERT_EQ(frame.rgba.size(), static_cast<std::size_t>(frame.width) * frame.height * 4);
    EXPECT_EQ(frame.hash(), hash_frame(frame.rgba));
    ++drawn;
    // The middle pixel. The outer result must succeed, while an empty inner one only means that
    // nothing was hit there.
    const auto picked = backend.pick({frame.width / 2, frame.height / 2});
    ASSERT_TRUE(picked.has_value());
    if (picked->has_value()) {
      EXPECT_LT((*picked)->triangle, scene->mesh->triangles.size());
    }
    if (scene->mode == ViewMode::gem) {
      std::vector<int> entries;
      // The run number picks the jitter, so the sample offset is not the same one for every image.
      const ConformanceFrame image = gem::reference_frame(*scene, &entries, gem::sample_jitter(static_cast<std::uint32_t>(run)));
      ASSERT_EQ(image.rgba.size(), frame.rgba.size());
      // Starts at 3 and steps by 4, so it visits the alpha byte of each pixel.
      for (std::size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255);
      // The size is cast to int because in an unsigned comparison a negative entry would turn into
      // a huge number.
      for (const int e : entries) ASSERT_LT(e, static_cast<int>(scene->gem->planes->size()));
      ++gem_frames;
    }
  }
  // The maker reaches both outcomes and the gem image often enough to count.
  EXPECT_GT(drawn, runs / 20);
  // With 3000 runs the floors are 150 drawn, 150 refused and 30 gem images, each to be exceeded.
  EXPECT_GT(refused, runs / 20);
  EXPECT_GT(gem_frames, runs / 100);
}

}  // namespace
}  // namespace orvel::renderer::conformance
