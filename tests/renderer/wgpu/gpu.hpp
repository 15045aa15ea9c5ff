#pragma once

// What the WebGPU tests share: one device on the CPU Vulkan driver for the
// whole test program (each backend set up over it is cheap; a device is not),
// and the comparisons of frames.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "renderer/api/renderer.hpp"
#include "renderer/wgpu/wgpu.hpp"

namespace orvel::renderer::wgpu::testing {

// The shared context with its device; null (and a test failure) when the
// machine has no Vulkan adapter.
std::shared_ptr<Context> shared_context();

// A backend over the shared context, initialised at the given size.
std::unique_ptr<Backend> ready_backend(std::uint32_t width, std::uint32_t height);

// Renders with capture; an empty frame (and a test failure) on error.
ConformanceFrame capture(Backend& backend, const std::shared_ptr<const SceneSnapshot>& scene);

// Per pixel: whether a pixel within `radius` (each way) has another colour.
std::vector<bool> near_edges(const ConformanceFrame& frame, int radius);

}  // namespace orvel::renderer::wgpu::testing
