#pragma once

// How the gem preview looks, in double precision: the preview materials and
// their body tints, the viewer-fixed lighting rigs and sky domes, a ray's
// refraction, Fresnel reflection, dispersion and absorption inside the stone,
// the spectral sampling, the tone map and the backdrop. The GPU preview takes
// its uniforms from these functions and reproduces the same model per pixel
// in single precision; `reference_frame` renders the whole reference image
// that it approximates. Every constant of the model lives here once.
//
// Everything is a pure function of its arguments, safe on any thread; the
// catalog is built once on first use and read-only afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "optics/materials.hpp"
#include "optics/optics.hpp"
#include "renderer/api/renderer.hpp"

namespace orvel::renderer::gem {

// One row of the optics material table with its preview body tint.
struct CatalogMaterial {
  const optics::MaterialConstants* constants = nullptr;
  Color tint{1.0f, 1.0f, 1.0f, 1.0f};
};

// A spot light fixed to the viewer: direction in view-frame coordinates
// (x right, y up, z toward the viewer), the cosines of its outer and inner
// half angles, and its intensity.
struct Light {
  Vec3 direction;
  double cos_outer = 1.0;
  double cos_inner = 1.0;
  double intensity = 0.0;

  friend bool operator==(const Light&, const Light&) = default;
};

struct Rig {
  LightingModel model = LightingModel::studio;
  std::vector<Light> lights;
  double head_shadow_cos = 1.0;  // 1: no head shadow

  friend bool operator==(const Rig&, const Rig&) = default;
};

// `back` points from the stone toward the viewer.
struct ViewFrame {
  Vec3 right;
  Vec3 up;
  Vec3 back;

  friend bool operator==(const ViewFrame&, const ViewFrame&) = default;
};

// Everything one trace needs, taken once from a scene.
struct TraceInput {
  std::shared_ptr<const std::vector<FacetPlane>> planes;
  std::vector<optics::Plane> equations;  // in plane-list order
  GemMaterial material;
  Vec3 absorption;  // per unit length, red, green, blue
  Rig rig;
  ViewFrame frame;
  std::uint32_t bounce_cap = 1;
};

struct Ray {
  Vec3 origin;
  Vec3 direction;
};

// Materials.

// One row per optics material, in the optics table's order.
std::span<const CatalogMaterial> material_catalog();
// The row whose optics key equals `key` exactly, or null.
const CatalogMaterial* find_material(std::string_view key);
// The scene material of a row, with path scale 1.
GemMaterial preview_material(const CatalogMaterial& material);
// 5 b / a for two positive sizes of the previewed stone, else 1: the path
// length over which a tint channel is the transmittance.
double reference_path_length(double a, double b) noexcept;

// The preview model.

ViewFrame view_frame(const Camera& camera) noexcept;
Rig rig(LightingModel model, double head_shadow_half_angle);
// Per channel -ln(tint) / path scale.
Vec3 absorption(const GemMaterial& material) noexcept;
// The grey and the coloured sky dome over a view-frame direction.
double dome(LightingModel model, Vec3 local) noexcept;
Vec3 dome_rgb(LightingModel model, Vec3 local) noexcept;
// Radiance arriving from a world direction.
double environment(const Rig& rig, const ViewFrame& frame, Vec3 direction) noexcept;
Vec3 environment_rgb(const Rig& rig, const ViewFrame& frame, Vec3 direction) noexcept;

// Linear sRGB of the CIE 1931 colour-matching functions at a wavelength in
// nanometres; negative components are kept.
Vec3 spectral_rgb(double wavelength_nm) noexcept;
// spectral_rgb at 400 to 700 nm in steps of 1 nm: 301 rows.
std::vector<Vec3> spectral_table();
// 100 over the trapezoidal sum of each column of the table, so that three
// stratified wavelengths of a flat spectrum average to white.
Vec3 spectral_normalization();
// The three wavelengths (nm) of progressive sample `sample`.
Vec3 sample_wavelengths(std::uint32_t sample) noexcept;
// The sub-pixel offset of progressive sample `sample`, in pixels.
std::array<double, 2> sample_jitter(std::uint32_t sample) noexcept;

// The trace input of a scene that has gem preview input.
TraceInput trace_input(const SceneSnapshot& scene);
// Where a ray from outside enters the stone: the distance and the plane.
std::optional<std::pair<double, std::size_t>> enter(const std::vector<FacetPlane>& planes,
                                                     Vec3 origin, Vec3 direction);
// The RGB radiance a ray brings back that enters the stone at `point`
// through plane `entry_plane`, at one wavelength.
Vec3 trace(const TraceInput& input, Vec3 point, Vec3 direction, std::size_t entry_plane,
           double wavelength_nm);

double tonemap(double x) noexcept;
double encode_srgb(double x) noexcept;
// The backdrop at height v (0 top, 1 bottom).
Vec3 backdrop(double v) noexcept;

// The camera ray through a point of the image, origin top left, y down.
Ray pixel_ray(const SceneSnapshot& scene, double px, double py) noexcept;

// The reference image of a gem scene, one sample per pixel, offset by
// `jitter` pixels. When `entries` is given it receives, per pixel, the plane
// the pixel's ray entered through, or -1. The scene must have gem preview
// input; a frame whose byte count would not fit in a size_t throws
// std::length_error.
ConformanceFrame reference_frame(const SceneSnapshot& scene, std::vector<int>* entries,
                                 std::array<double, 2> jitter);

}  // namespace orvel::renderer::gem
