// Frames of the WebGPU backend against the CPU references: the semantic
// fixture against the reference backend, the gem preview against the gem
// reference image; progressive accumulation, skipped uploads and picking.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "renderer/conformance/conformance.hpp"
#include "renderer/gem/gem.hpp"
#include "renderer/wgpu/gpu.hpp"
#include "renderer/wgpu/wgpu.hpp"
#include "support/png.hpp"
#include "support/brilliant.hpp"
#include "support/stone_scene.hpp"

namespace orvel::renderer::wgpu {
namespace {

using conformance::fixture_scene;
using testing::capture;
using testing::near_edges;
using testing::ready_backend;

ConformanceFrame reference_capture(const std::shared_ptr<const SceneSnapshot>& scene) {
  conformance::ReferenceBackend reference;
  EXPECT_TRUE(reference.initialize(scene->display).has_value());
  auto rendered = reference.render(scene, true);
  EXPECT_TRUE(rendered.has_value());
  return rendered && rendered->frame ? *rendered->frame : ConformanceFrame{};
}

void keep(const std::string& name, const ConformanceFrame& frame) {
  test_support::write_png(std::filesystem::path(ORVEL_RENDERER_IMAGE_DIR) / name, frame.width,
                          frame.height, frame.rgba);
}

// The nearest pixel to (x, y), within 6 pixels, that lies away from every
// colour edge of the reference frame.
std::optional<PickQuery> interior_near(const std::vector<bool>& edge, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t x, std::uint32_t y) {
  for (int r = 0; r <= 6; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        const int nx = static_cast<int>(x) + dx;
        const int ny = static_cast<int>(y) + dy;
        if (nx < 0 || ny < 0 || nx >= static_cast<int>(width) || ny >= static_cast<int>(height)) {
          continue;
        }
        if (!edge[static_cast<std::size_t>(ny) * width + nx]) {
          return PickQuery{static_cast<std::uint32_t>(nx), static_cast<std::uint32_t>(ny)};
        }
      }
    }
  }
  return std::nullopt;
}

// Away from colour edges the two backends agree to within 2 per channel on
// at least 99 % of the pixels, and pick the same facet at a 5 x 5 grid of
// interior points (where the facets are too small to have an interior near
// a grid point, that point is left out unless `whole_grid`).
void expect_agreement(const std::shared_ptr<const SceneSnapshot>& scene, const std::string& name,
                      bool whole_grid, int least_hits) {
  auto backend = ready_backend(scene->display.width, scene->display.height);
  const ConformanceFrame gpu = capture(*backend, scene);
  const ConformanceFrame cpu = reference_capture(scene);
  ASSERT_EQ(gpu.rgba.size(), cpu.rgba.size());
  keep(name + "-webgpu.png", gpu);
  keep(name + "-reference.png", cpu);
  const std::vector<bool> edge = near_edges(cpu, 2);
  std::size_t compared = 0;
  std::size_t close = 0;
  for (std::size_t pixel = 0; pixel < edge.size(); ++pixel) {
    if (edge[pixel]) continue;
    ++compared;
    bool near = true;
    for (int k = 0; k < 4; ++k) {
      near = near && std::abs(int(gpu.rgba[pixel * 4 + k]) - int(cpu.rgba[pixel * 4 + k])) <= 2;
    }
    close += near;
  }
  ASSERT_GT(compared, edge.size() / 2) << name;
  EXPECT_GE(close * 100, compared * 99) << name << ": " << close << " of " << compared;
  ::testing::Test::RecordProperty(name + "_close_permille",
                                  std::to_string(close * 1000 / compared));

  conformance::ReferenceBackend reference;
  ASSERT_TRUE(reference.initialize(scene->display).has_value());
  ASSERT_TRUE(reference.render(scene, false).has_value());
  const std::uint32_t width = scene->display.width;
  const std::uint32_t height = scene->display.height;
  int hits = 0;
  for (std::uint32_t i = 1; i <= 5; ++i) {
    for (std::uint32_t j = 1; j <= 5; ++j) {
      const auto at = interior_near(edge, width, height, width * i / 6, height * j / 6);
      if (!whole_grid && !at) continue;
      ASSERT_TRUE(at.has_value());
      const auto gpu_pick = backend->pick(*at);
      const auto cpu_pick = reference.pick(*at);
      ASSERT_TRUE(gpu_pick.has_value()) << gpu_pick.error().front().reason;
      ASSERT_TRUE(cpu_pick.has_value());
      ASSERT_EQ(gpu_pick->has_value(), cpu_pick->has_value()) << at->x << "," << at->y;
      if (gpu_pick->has_value()) {
        EXPECT_EQ((*gpu_pick)->facet, (*cpu_pick)->facet) << at->x << "," << at->y;
        ++hits;
      }
    }
  }
  EXPECT_GE(hits, least_hits) << name;
}

TEST(WgpuFrame, SemanticFixtureAgreesWithTheReferenceBackend) {
  expect_agreement(fixture_scene(96, 96), "fixture-96", true, 9);
  // A width whose rows need padding in the copy: 300 pixels are 1200 bytes,
  // read from rows of 1280.
  expect_agreement(fixture_scene(300, 64), "fixture-300", true, 5);
}

TEST(WgpuFrame, SemanticStoneAgreesWithTheReferenceBackend) {
  const auto stone = test_support::stone_scene(test_support::brilliant_193());
  expect_agreement(test_support::stone_view(stone, 160, 120, ViewMode::semantic), "brilliant",
                   false, 5);
}

// The lit colour of a flat facet seen by an orthographic camera, as the
// mesh shader works it out, in bytes.
std::array<int, 3> lit(const Camera& camera, Vec3 n, Color c) {
  const auto unit = [](Vec3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vec3{v.x / l, v.y / l, v.z / l};
  };
  const auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  const auto cross = [](Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const Vec3 f = unit({camera.target.x - camera.eye.x, camera.target.y - camera.eye.y,
                       camera.target.z - camera.eye.z});
  const Vec3 r = unit(cross(f, camera.up));
  const Vec3 u = cross(r, f);
  const Vec3 l = unit({0.65 * u.x - 0.45 * r.x - 0.6 * f.x, 0.65 * u.y - 0.45 * r.y - 0.6 * f.y,
                       0.65 * u.z - 0.45 * r.z - 0.6 * f.z});
  const Vec3 v{-f.x, -f.y, -f.z};
  const double key = std::max(dot(n, l), 0.0);
  const double facing = std::max(dot(n, v), 0.0);
  const Vec3 h = unit({l.x + v.x, l.y + v.y, l.z + v.z});
  const double specular = std::pow(std::max(dot(n, h), 0.0), 64.0) * 0.30;
  const double shade = 0.16 + 0.56 * key + 0.30 * facing;
  const auto byte = [&](double channel) {
    return static_cast<int>(std::lround(std::clamp(channel * shade + specular, 0.0, 1.0) * 255.0));
  };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

TEST(WgpuFrame, EngineeringModeLightsStyledSelectedAndHoveredFacets) {
  auto scene = std::make_shared<SceneSnapshot>(*fixture_scene(96, 96));
  scene->mode = ViewMode::engineering;
  // Every facet grey but the west one, which falls back to its semantic colour.
  auto styles = std::make_shared<std::vector<FacetStyle>>();
  for (const char* facet : {"facet.table", "facet.north", "facet.east", "facet.south"}) {
    styles->push_back({facet, {0.5f, 0.5f, 0.5f, 1.0f}});
  }
  scene->facet_styles = styles;
  auto backend = ready_backend(96, 96);
  const ConformanceFrame gpu = capture(*backend, scene);
  keep("engineering-webgpu.png", gpu);

  // Where each facet lies, from the reference backend's semantic frame.
  auto semantic = std::make_shared<SceneSnapshot>(*scene);
  semantic->mode = ViewMode::semantic;
  const ConformanceFrame cpu = reference_capture(semantic);
  const std::vector<bool> edge = near_edges(cpu, 3);
  conformance::ReferenceBackend reference;
  ASSERT_TRUE(reference.initialize(scene->display).has_value());
  ASSERT_TRUE(reference.render(semantic, false).has_value());

  const struct {
    const char* facet;
    Vec3 normal;
    Color color;
  } cases[] = {
      {"facet.table", {0, 0, 1}, {0.85f, 0.654f, 0.262f, 1.0f}},   // selected: toward amber
      {"facet.north", {0, 1, 0}, {0.356f, 0.671f, 0.725f, 1.0f}},  // hovered: toward cyan
      {"facet.east", {1, 0, 0}, {0.5f, 0.5f, 0.5f, 1.0f}},
  };
  for (const auto& c : cases) {
    const std::array<int, 3> want = lit(scene->camera, c.normal, c.color);
    int checked = 0;
    for (std::uint32_t pixel = 0; pixel < 96u * 96u; ++pixel) {
      if (edge[pixel]) continue;
      const auto picked = reference.pick({pixel % 96, pixel / 96});
      if (!picked || !picked->has_value() || (*picked)->facet != c.facet) continue;
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(gpu.rgba[pixel * 4 + k], want[k], 2) << c.facet << " channel " << k;
      }
      if (++checked == 20) break;
    }
    EXPECT_EQ(checked, 20) << c.facet;
  }
  // Without the selection outline and the axis, the boundary between the
  // north and east faces shows as a dark edge line across the stone.
  auto plain = std::make_shared<SceneSnapshot>(*scene);
  plain->sequence = scene->sequence + 1;
  plain->selected.clear();
  plain->hovered.reset();
  plain->overlays.clear();
  const ConformanceFrame lines = capture(*backend, plain);
  keep("engineering-plain-webgpu.png", lines);
  const int darkest_face = std::min(lit(scene->camera, {0, 1, 0}, {0.5f, 0.5f, 0.5f, 1.0f})[0],
                                    lit(scene->camera, {1, 0, 0}, {0.5f, 0.5f, 0.5f, 1.0f})[0]);
  int dark = 0;
  for (std::uint32_t pixel = 0; pixel < 96u * 96u; ++pixel) {
    const auto picked = reference.pick({pixel % 96, pixel / 96});
    if (!picked || !picked->has_value()) continue;  // only on the stone
    const std::uint8_t* p = &lines.rgba[pixel * 4];
    if (p[0] < darkest_face - 10 && p[1] < darkest_face - 10 && p[2] < darkest_face - 10) ++dark;
  }
  EXPECT_GT(dark, 20);
}

std::shared_ptr<SceneSnapshot> gem_scene(std::uint32_t width, std::uint32_t height,
                                         std::uint32_t samples) {
  static const auto stone = test_support::stone_scene(test_support::brilliant_193());
  auto scene = std::make_shared<SceneSnapshot>(
      *test_support::stone_view(stone, width, height, ViewMode::gem));
  scene->gem->samples = samples;
  return scene;
}

// The mean absolute difference, over 255, of the colour channels of the
// pixels whose 3 x 3 neighbourhood is all stone: the edges' coverage is the
// GPU's multisampling, which the reference does not have.
double stone_error(const ConformanceFrame& gpu, const ConformanceFrame& cpu,
                   const std::vector<int>& entries) {
  const int width = static_cast<int>(cpu.width);
  const int height = static_cast<int>(cpu.height);
  double error = 0.0;
  std::size_t pixels = 0;
  for (int y = 1; y + 1 < height; ++y) {
    for (int x = 1; x + 1 < width; ++x) {
      bool stone = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) stone = stone && entries[(y + dy) * width + x + dx] >= 0;
      }
      if (!stone) continue;
      ++pixels;
      for (int k = 0; k < 3; ++k) {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4 + k;
        error += std::abs(int(gpu.rgba[at]) - int(cpu.rgba[at]));
      }
    }
  }
  EXPECT_GT(pixels, 1000u);
  return pixels == 0 ? 1.0 : error / (3.0 * pixels) / 255.0;
}

// A colourless stone with dispersion, on which each wavelength follows its
// own path, and a tinted one without, on which one path serves all three.
struct MaterialCase {
  std::string name;
  GemMaterial material;
};

std::vector<MaterialCase> material_cases() {
  return {{"gem", {"Diamond", 2.417, 0.044, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0}},
          {"gem-tinted-no-dispersion", {"Tinted", 1.54, 0.0, {0.95f, 0.2f, 0.3f, 1.0f}, 1.0}}};
}

TEST(WgpuFrame, OneGemSampleMatchesTheReferenceImage) {
  for (const MaterialCase& test : material_cases()) {
    SCOPED_TRACE(test.name);
    // Without a selection: the reference image has no selection outline.
    const auto scene = gem_scene(96, 96, 1);
    scene->selected.clear();
    scene->gem->material = test.material;
    auto backend = ready_backend(96, 96);
    const ConformanceFrame gpu = capture(*backend, scene);
    std::vector<int> entries;
    const ConformanceFrame cpu = gem::reference_frame(*scene, &entries, gem::sample_jitter(0));
    ASSERT_EQ(gpu.rgba.size(), cpu.rgba.size());
    keep(test.name + "-webgpu.png", gpu);
    keep(test.name + "-reference.png", cpu);

    const double mean = stone_error(gpu, cpu, entries);
    RecordProperty(test.name + "_mean_absolute_error_of_255", std::to_string(mean * 255.0));
    EXPECT_LE(mean, 3.0 / 255.0) << "mean absolute error " << mean * 255.0 << "/255";

    // Off the stone both show the same backdrop.
    EXPECT_EQ(gpu.rgba[0], cpu.rgba[0]);
    EXPECT_EQ(gpu.rgba[(95 * 96) * 4 + 2], cpu.rgba[(95 * 96) * 4 + 2]);
  }
}

// Each pixel of a gem sample traces the ray through its own centre, for a
// perspective and an orthographic camera, one looking at a point off the
// stone's centre among them, and the stone's silhouette keeps the coverage
// of the samples the stone covers: there the pixel blends the stone with
// the backdrop where the reference, which does not multisample, shows the
// stone alone.
TEST(WgpuFrame, EveryPixelTracesItsOwnRayAndTheSilhouetteKeepsItsCoverage) {
  struct CameraCase {
    const char* name;
    bool orthographic;
    Vec3 target;
  };
  const CameraCase cases[] = {{"perspective", false, {0.0, 0.0, 0.0}},
                              {"perspective-off-centre", false, {0.25, -0.15, 0.1}},
                              {"orthographic", true, {0.0, 0.0, 0.0}},
                              {"orthographic-off-centre", true, {-0.2, 0.1, -0.1}}};
  for (const CameraCase& test : cases) {
    SCOPED_TRACE(test.name);
    const auto scene = gem_scene(96, 96, 1);
    scene->selected.clear();
    scene->gem->material = material_cases()[1].material;
    scene->camera.orthographic = test.orthographic;
    scene->camera.ortho_height = 2.6;
    scene->camera.target = test.target;
    auto backend = ready_backend(96, 96);
    const ConformanceFrame gpu = capture(*backend, scene);
    std::vector<int> entries;
    const ConformanceFrame cpu = gem::reference_frame(*scene, &entries, gem::sample_jitter(0));
    ASSERT_EQ(gpu.rgba.size(), cpu.rgba.size());
    keep(std::string("gem-camera-") + test.name + "-webgpu.png", gpu);
    const double mean = stone_error(gpu, cpu, entries);
    RecordProperty(std::string(test.name) + "_mean_absolute_error_of_255",
                   std::to_string(mean * 255.0));
    // Rounding alone parts the two by a hundredth of a level; a ray off by
    // a fraction of a pixel parts them by whole levels.
    EXPECT_LE(mean, 0.5 / 255.0) << "mean absolute error " << mean * 255.0 << "/255";

    std::size_t outline = 0;
    std::size_t blended = 0;
    for (int y = 1; y + 1 < 96; ++y) {
      for (int x = 1; x + 1 < 96; ++x) {
        const auto at = static_cast<std::size_t>(y * 96 + x);
        if (entries[at] < 0) continue;
        if (entries[at - 1] >= 0 && entries[at + 1] >= 0 && entries[at - 96] >= 0 &&
            entries[at + 96] >= 0) {
          continue;
        }
        ++outline;
        int apart = 0;
        for (int k = 0; k < 3; ++k) {
          apart = std::max(apart, std::abs(int(gpu.rgba[at * 4 + k]) - int(cpu.rgba[at * 4 + k])));
        }
        blended += apart > 8;
      }
    }
    // About a fifth of the outline's pixels are partly covered; traced
    // over every sample of the pixel, none would be.
    EXPECT_GT(outline, 100u);
    EXPECT_GE(blended * 10, outline) << blended << " of " << outline << " outline pixels blended";
  }
}

// Without dispersion every sample's wavelengths follow the path of the
// first sample's, so the settled image is the one-sample reference up to
// the spectral sampling's colour noise, which the samples average out.
TEST(WgpuFrame, WithoutDispersionTheSettledImageAgreesWithTheReference) {
  const auto scene = gem_scene(96, 96, 8);
  scene->selected.clear();
  scene->gem->material = material_cases()[1].material;
  auto backend = ready_backend(96, 96);
  for (int n = 1; n < 8; ++n) ASSERT_TRUE(backend->render(scene, false).has_value());
  const ConformanceFrame gpu = capture(*backend, scene);
  EXPECT_EQ(backend->status().samples_accumulated, 8u);
  std::vector<int> entries;
  const ConformanceFrame cpu = gem::reference_frame(*scene, &entries, gem::sample_jitter(0));
  ASSERT_EQ(gpu.rgba.size(), cpu.rgba.size());
  keep("gem-tinted-settled-webgpu.png", gpu);
  const double mean = stone_error(gpu, cpu, entries);
  RecordProperty("settled_mean_absolute_error_of_255", std::to_string(mean * 255.0));
  EXPECT_LE(mean, 6.0 / 255.0) << "mean absolute error " << mean * 255.0 << "/255";
}

TEST(WgpuFrame, EightSamplesAccumulateAndThenTheImageStays) {
  const auto scene = gem_scene(48, 48, 8);
  auto backend = ready_backend(48, 48);
  std::string first_hash;
  for (std::uint32_t n = 1; n <= 8; ++n) {
    auto rendered = backend->render(scene, n == 1 || n == 8);
    ASSERT_TRUE(rendered.has_value());
    EXPECT_EQ(rendered->status.samples_accumulated, n);
    EXPECT_EQ(rendered->status.samples_target, 8u);
    if (n == 1) first_hash = rendered->frame->hash();
  }
  const ConformanceFrame settled = capture(*backend, scene);
  EXPECT_NE(settled.hash(), first_hash);  // the samples did change the image
  EXPECT_EQ(backend->status().samples_accumulated, 8u);
  const std::uint64_t traced = backend->upload_counts().samples;
  for (int extra = 0; extra < 2; ++extra) EXPECT_EQ(capture(*backend, scene).hash(), settled.hash());
  EXPECT_EQ(backend->upload_counts().samples, traced);  // no more tracing
  keep("gem-8-samples.png", settled);
}

// A new scene object that traces what the last one traced (the same stone,
// camera, image and light) keeps its samples and uploads nothing, even
// with another selection, which only the mark and the vertex colours show;
// another camera starts the samples over.
TEST(WgpuFrame, ANewSceneTracedAlikeKeepsItsSamplesAndRepicks) {
  const auto scene = gem_scene(48, 48, 4);
  auto backend = ready_backend(48, 48);
  ASSERT_TRUE(backend->render(scene, false).has_value());
  const auto second = backend->render(scene, false);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->status.samples_accumulated, 2u);
  const UploadCounts before = backend->upload_counts();
  EXPECT_EQ(before.planes, 1u);
  EXPECT_EQ(before.vertices, 1u);
  EXPECT_EQ(before.picks, 1u);

  auto again = std::make_shared<SceneSnapshot>(*scene);  // shares mesh, styles and planes
  again->sequence = scene->sequence + 1;
  const auto kept = backend->render(again, false);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->status.samples_accumulated, 3u);
  const UploadCounts after = backend->upload_counts();
  EXPECT_EQ(after.planes, before.planes);
  EXPECT_EQ(after.vertices, before.vertices);
  EXPECT_EQ(after.picks, before.picks + 1);
  EXPECT_EQ(after.marks, before.marks + 1);

  // Another selection is another set of vertex colours, and the same trace.
  auto selected = std::make_shared<SceneSnapshot>(*again);
  selected->sequence = again->sequence + 1;
  selected->selected.clear();
  const auto reselected = backend->render(selected, false);
  ASSERT_TRUE(reselected.has_value());
  EXPECT_EQ(reselected->status.samples_accumulated, 4u);
  EXPECT_EQ(backend->upload_counts().vertices, before.vertices + 1);
  EXPECT_EQ(backend->upload_counts().planes, before.planes);

  auto turned = std::make_shared<SceneSnapshot>(*selected);
  turned->sequence = selected->sequence + 1;
  turned->camera.eye.x += 0.1;
  const auto restarted = backend->render(turned, false);
  ASSERT_TRUE(restarted.has_value());
  EXPECT_EQ(restarted->status.samples_accumulated, 1u);
}

// Only what the samples depend on starts them over: each change below, made
// to a settled scene, traces from sample 0 again.
TEST(WgpuFrame, EveryInputOfTheTraceStartsTheSamplesOver) {
  const auto scene = gem_scene(32, 32, 2);
  const struct {
    const char* name;
    std::function<void(SceneSnapshot&)> change;
  } cases[] = {
      {"camera", [](SceneSnapshot& s) { s.camera.fov_y += 0.01; }},
      {"stone", [](SceneSnapshot& s) {
         s.gem->planes = std::make_shared<std::vector<FacetPlane>>(*s.gem->planes);
       }},
      {"mesh", [](SceneSnapshot& s) { s.mesh = std::make_shared<MeshSnapshot>(*s.mesh); }},
      {"material", [](SceneSnapshot& s) { s.gem->material.refractive_index += 0.01; }},
      {"lighting", [](SceneSnapshot& s) { s.gem->lighting = LightingModel::iso_preview; }},
      {"head shadow", [](SceneSnapshot& s) { s.gem->head_shadow += 0.1; }},
      {"bounce cap", [](SceneSnapshot& s) { s.gem->bounce_cap += 1; }},
      {"exposure", [](SceneSnapshot& s) { s.gem->exposure *= 1.5; }},
      {"sample target", [](SceneSnapshot& s) { s.gem->samples += 1; }},
      {"background", [](SceneSnapshot& s) { s.display.clear.r += 0.1f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto backend = ready_backend(32, 32);
    for (int n = 0; n < 2; ++n) ASSERT_TRUE(backend->render(scene, false).has_value());
    ASSERT_EQ(backend->status().samples_accumulated, 2u);
    auto changed = std::make_shared<SceneSnapshot>(*scene);
    changed->sequence = scene->sequence + 1;
    c.change(*changed);
    const auto rendered = backend->render(changed, false);
    ASSERT_TRUE(rendered.has_value());
    EXPECT_EQ(rendered->status.samples_accumulated, 1u);
  }
}

// With drafts on, a new scene object first shows the stone traced at half
// size, counting no sample; the samples then refine to the image a backend
// without drafts shows. A new scene object that traces the same stone the
// same way keeps the samples; one seen otherwise drafts again and restarts
// at sample 0.
TEST(WgpuFrame, ADraftCountsNoSampleAndRefinesToTheSameImage) {
  const auto scene = gem_scene(48, 48, 4);
  auto plain = ready_backend(48, 48);
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(plain->render(scene, false).has_value());
  const ConformanceFrame expected = capture(*plain, scene);
  EXPECT_EQ(plain->upload_counts().drafts, 0u);

  auto drafting = ready_backend(48, 48);
  drafting->set_first_frame_draft(true);
  const ConformanceFrame draft = capture(*drafting, scene);
  EXPECT_EQ(drafting->status().samples_accumulated, 0u);
  EXPECT_EQ(drafting->status().samples_target, 4u);
  EXPECT_EQ(drafting->upload_counts().drafts, 1u);
  EXPECT_EQ(drafting->upload_counts().samples, 0u);
  // The draft fills the whole image: the stone stands in its middle, and
  // its corner shows the backdrop as the finished image's corner does.
  const std::size_t middle = (24 * 48 + 24) * 4;
  const std::size_t corner = (47 * 48 + 47) * 4;
  ASSERT_EQ(draft.rgba.size(), 48u * 48u * 4u);
  const auto pixel = [](const ConformanceFrame& frame, std::size_t at) {
    return std::vector<std::uint8_t>(frame.rgba.begin() + static_cast<std::ptrdiff_t>(at),
                                     frame.rgba.begin() + static_cast<std::ptrdiff_t>(at) + 3);
  };
  EXPECT_NE(pixel(draft, middle), pixel(draft, 0));
  EXPECT_EQ(pixel(draft, corner), pixel(expected, corner));
  EXPECT_NE(draft.hash(), expected.hash());

  for (int n = 0; n < 3; ++n) ASSERT_TRUE(drafting->render(scene, false).has_value());
  EXPECT_EQ(drafting->status().samples_accumulated, 3u);
  EXPECT_EQ(capture(*drafting, scene).hash(), expected.hash());
  EXPECT_EQ(drafting->status().samples_accumulated, 4u);
  EXPECT_EQ(drafting->upload_counts().drafts, 1u);
  EXPECT_EQ(drafting->upload_counts().samples, 4u);

  auto again = std::make_shared<SceneSnapshot>(*scene);  // the same stone, traced the same way
  again->sequence = scene->sequence + 1;
  EXPECT_EQ(capture(*drafting, again).hash(), expected.hash());
  EXPECT_EQ(drafting->upload_counts().drafts, 1u);
  EXPECT_EQ(drafting->upload_counts().samples, 4u);

  auto turned = std::make_shared<SceneSnapshot>(*again);
  turned->sequence = again->sequence + 1;
  turned->camera.eye.x += 0.1;
  ASSERT_TRUE(drafting->render(turned, false).has_value());
  EXPECT_EQ(drafting->upload_counts().drafts, 2u);
  EXPECT_EQ(drafting->status().samples_accumulated, 0u);
  ASSERT_TRUE(drafting->render(turned, false).has_value());
  EXPECT_EQ(drafting->upload_counts().drafts, 2u);
  EXPECT_EQ(drafting->status().samples_accumulated, 1u);
}

TEST(WgpuFrame, PicksOnlyWhatTheLastFrameShows) {
  auto backend = ready_backend(96, 96);
  const auto before = backend->pick({10, 10});
  ASSERT_FALSE(before.has_value());
  EXPECT_EQ(before.error()[0].reason, "pick outside rendered frame");

  const auto scene = fixture_scene(96, 96);
  ASSERT_TRUE(backend->render(scene, false).has_value());
  const auto outside = backend->pick({96, 10});
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error()[0].code, DiagnosticCode::invalid_input);
  EXPECT_EQ(outside.error()[0].stage, "pick");

  const auto backdrop = backend->pick({1, 1});
  ASSERT_TRUE(backdrop.has_value());
  EXPECT_FALSE(backdrop->has_value());

  const auto centre = backend->pick({48, 48});
  ASSERT_TRUE(centre.has_value() && centre->has_value());
  EXPECT_EQ((*centre)->facet, "facet.north");
  const std::uint32_t t = (*centre)->triangle;
  const MeshSnapshot& mesh = *scene->mesh;
  const Triangle& triangle = mesh.triangles[t];
  EXPECT_DOUBLE_EQ((*centre)->point.z, mesh.vertices[triangle.a].position.z / 3.0 +
                                           mesh.vertices[triangle.b].position.z / 3.0 +
                                           mesh.vertices[triangle.c].position.z / 3.0);

  // Without the north face the same pixel cannot name it any more.
  auto fewer = std::make_shared<SceneSnapshot>(*scene);
  auto mesh_without = std::make_shared<MeshSnapshot>(mesh);
  std::erase_if(mesh_without->triangles,
                [](const Triangle& x) { return x.facet == "facet.north"; });
  fewer->mesh = mesh_without;
  fewer->hovered.reset();
  fewer->sequence = scene->sequence + 1;
  ASSERT_TRUE(backend->render(fewer, false).has_value());
  const auto after = backend->pick({48, 48});
  ASSERT_TRUE(after.has_value());
  if (after->has_value()) {
    EXPECT_NE((*after)->facet, "facet.north");
    EXPECT_LT((*after)->triangle, mesh_without->triangles.size());
  }
}

TEST(WgpuFrame, OverlaysBeyondTheDeviceBufferLimitFailTheFrameCleanly) {
  auto backend = ready_backend(32, 32);
  const auto scene = fixture_scene(32, 32);
  ASSERT_TRUE(backend->render(scene, false).has_value());
  WGPULimits limits = WGPU_LIMITS_INIT;
  ASSERT_EQ(wgpuDeviceGetLimits(testing::shared_context()->device(), &limits), WGPUStatus_Success);
  auto huge = std::make_shared<SceneSnapshot>(*scene);
  huge->sequence = scene->sequence + 1;
  Overlay line = conformance::measurement_overlay();
  line.points.assign(limits.maxBufferSize / 128 + 1, Vec3{0.0, 0.0, 0.5});
  huge->overlays.push_back(std::move(line));
  const auto refused = backend->render(huge, false);
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().size(), 1u);
  EXPECT_EQ(refused.error()[0].code, DiagnosticCode::frame_failed);
  EXPECT_EQ(refused.error()[0].reason, "vertex upload failed");
  // The device took no harm and the earlier scene still draws.
  EXPECT_EQ(backend->status().state, DeviceState::ready);
  EXPECT_TRUE(backend->render(scene, false).has_value());
}

}  // namespace
}  // namespace orvel::renderer::wgpu
