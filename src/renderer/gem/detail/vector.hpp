#pragma once

// The one piece of vector arithmetic the gem model's sources need beyond the
// stone frame's own (geometry's add, subtract, scaled, dot and cross, and the
// renderer's normalized): the product channel by channel, for radiance and
// weights carried as vectors.

#include "renderer/api/renderer.hpp"

namespace orvel::renderer::gem::detail {

inline Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace orvel::renderer::gem::detail
