#pragma once

// The WGSL text of the backend's four shader modules.

#include <string_view>

namespace orvel::renderer::wgpu::detail {

// Mesh shading, overlays, pick ids and the gem ray trace.
extern const std::string_view stone_wgsl;
// The fullscreen copy that accumulates samples and the tonemap.
extern const std::string_view post_wgsl;
// The multisample resolve of the gem's radiance.
extern const std::string_view resolve_wgsl;
// The selection outline, already in clip space.
extern const std::string_view mark_wgsl;

}  // namespace orvel::renderer::wgpu::detail
