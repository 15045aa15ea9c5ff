/*
 * Sets up a Vulkan-backed WebGPU context, builds backends on it and turns rendered scenes into
 * frames whose colour edges can be masked. Failures are recorded with EXPECT, so the calling test
 * carries on and must cope with the fallback value.
 */
#include "renderer/wgpu/gpu.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvel::renderer::wgpu::testing {

std::shared_ptr<Context> shared_context() {
  // Initialised on the first call only, so a failed attempt leaves null for the rest of the
  // process and is not retried.
  static const std::shared_ptr<Context> context = []() -> std::shared_ptr<Context> {
    auto created = Context::create(backend_vulkan);
    if (!created) return nullptr;
    if (!(*created)->request_device(nullptr)) return nullptr;
    return *created;
  }();
  // Outside the initialiser, so every test that asks for a missing context fails, not just the
  // first.
  EXPECT_NE(context, nullptr) << "no Vulkan adapter for the WebGPU tests";
  return context;
}

std::unique_ptr<Backend> ready_backend(std::uint32_t width, std::uint32_t height) {
  auto backend = std::make_unique<Backend>(shared_context());
  DisplaySettings settings;
  settings.width = width;
  settings.height = height;
  const auto started = backend->initialize(settings);
  EXPECT_TRUE(started.has_value()) << (started ? "" : started.error().front().reason);
  return backend;
}

ConformanceFrame capture(Backend& backend, const std::shared_ptr<const SceneSnapshot>& scene) {
  auto rendered = backend.render(scene, true);
  EXPECT_TRUE(rendered.has_value()) << (rendered ? "" : rendered.error().front().reason);
  if (!rendered || !rendered->frame) return {};
  return std::move(*rendered->frame);
}

std::vector<bool> near_edges(const ConformanceFrame& frame, int radius) {
  const int width = static_cast<int>(frame.width);
  const int height = static_cast<int>(frame.height);
  std::vector<bool> near(frame.rgba.size() / 4, false);
  // Takes pixel indices and compares exactly, alpha included: at width 4, pixel (2, 1) is index 6,
  // values 24 to 27.
  const auto same = [&](int a, int b) {
    for (int k = 0; k < 4; ++k) {
      if (frame.rgba[a * 4 + k] != frame.rgba[b * 4 + k]) return false;
    }
    return true;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int at = y * width + x;
      // The break below leaves only the dx loop; testing near[at] here ends the rows too.
      for (int dy = -radius; dy <= radius && !near[at]; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          // Neighbours outside the frame are skipped, so its border alone never counts as an edge.
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          if (!same(at, ny * width + nx)) {
            near[at] = true;
            break;
          }
        }
      }
    }
  }
  return near;
}

}  // namespace orvel::renderer::wgpu::testing
