// A ray through the stone and the reference image made of such rays.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "renderer/gem/detail/vector.hpp"
#include "renderer/gem/gem.hpp"

namespace orvel::renderer::gem {

using detail::mul;
using geometry::add;
using geometry::dot;
using geometry::scaled;

namespace {

// Follows single rays through the stone and assembles them into an image. reference_frame takes
// one TraceInput from the scene, casts a pixel_ray per pixel, finds the facet it enters by and
// calls trace once per colour channel. trace splits the ray into a mirrored and a refracted part,
// then follows the refracted one from facet to facet, gathering the light that comes in at each.
// Facets are named by index throughout, so the equations must keep the order of the plane list.
std::vector<optics::Plane> equations_of(const std::vector<FacetPlane>& planes) {
  std::vector<optics::Plane> out;
  out.reserve(planes.size());
  for (const FacetPlane& plane : planes) out.push_back({plane.normal, plane.offset});
  return out;
}

// Rounded to the nearest byte, halves away from zero; NaN counts as 0.
std::uint8_t to_byte(double channel) {
  const double c = channel > 0.0 ? std::min(channel, 1.0) : 0.0;
  // The clamp above bounds the product at 255, so the cast cannot overflow; 0.5 gives 127.5 and
  // rounds to 128.
  return static_cast<std::uint8_t>(std::round(c * 255.0));
}

}  // namespace

TraceInput trace_input(const SceneSnapshot& scene) {
  TraceInput input;
  const GemPreview& gem = scene.gem.value();
  input.planes = gem.planes;
  // Without a plane list the equations stay empty: reference_frame then draws only the backdrop,
  // and trace returns black.
  if (gem.planes) input.equations = equations_of(*gem.planes);
  input.material = gem.material;
  input.absorption = absorption(gem.material);
  input.rig = rig(gem.lighting, gem.head_shadow);
  input.frame = view_frame(scene.camera);
  input.bounce_cap = gem.bounce_cap;
  return input;
}

std::optional<std::pair<double, std::size_t>> enter(const std::vector<FacetPlane>& planes,
                                                     Vec3 origin, Vec3 direction) {
  // The equations are rebuilt on every call; reference_frame avoids that by passing its prepared
  // list straight to optics::enter.
  const std::vector<optics::Plane> equations = equations_of(planes);
  const auto hit = optics::enter(equations, origin, direction);
  if (!hit) return std::nullopt;
  return std::pair{hit->t, hit->plane};
}

Vec3 trace(const TraceInput& input, Vec3 point, Vec3 direction, std::size_t entry_plane,
           double wavelength_nm) {
  const std::span<const optics::Plane> planes = input.equations;
  if (entry_plane >= planes.size()) return {};
  const double n = optics::refractive_index(input.material.refractive_index,
                                            input.material.dispersion, wavelength_nm);
  const Vec3 entry_normal = planes[entry_plane].normal;
  // The ray runs against the outward normal, hence the minus sign; the floor keeps a grazing ray's
  // cosine above zero.
  const double reflectance =
      optics::fresnel_unpolarized(std::max(-dot(direction, entry_normal), 1e-6), 1.0, n);
  const Vec3 mirrored = optics::reflect(direction, entry_normal);
  Vec3 radiance = scaled(environment_rgb(input.rig, input.frame, mirrored), reflectance);

  if (const auto refracted =
          optics::refract(direction, entry_normal, 1.0 / n)) {
    direction = *refracted;
  }
  // What was not mirrored goes inside. The channels start equal and only absorption drives them
  // apart.
  Vec3 weight{1.0 - reflectance, 1.0 - reflectance, 1.0 - reflectance};
  Vec3 position = point;
  std::size_t current = entry_plane;

  for (std::uint32_t bounce = 0; bounce < input.bounce_cap; ++bounce) {
    const auto exit = optics::exit(planes, position, direction, current);
    if (!exit) break;
    const Vec3& a = input.absorption;
    // Each leg dims by its own length: a tint of 0.5 at path scale 1 gives a coefficient of 0.693,
    // and a leg of 2 leaves 0.25.
    weight = {weight.x * std::exp(-a.x * exit->t), weight.y * std::exp(-a.y * exit->t),
              weight.z * std::exp(-a.z * exit->t)};
    position = add(position, scaled(direction, exit->t));

    const Vec3 normal = planes[exit->plane].normal;
    // From inside, the ray runs along the outward normal, so the cosine needs no sign change and
    // the indices swap. A result of 1 is total internal reflection, where nothing passes the
    // facet.
    const double inner = optics::fresnel_unpolarized(dot(direction, normal), n, 1.0);
    if (inner < 1.0) {
      // refract is given a normal that faces the ray, as on entry, so the outward one is flipped.
      if (const auto out = optics::refract(direction, scaled(normal, -1.0), n)) {
        const Vec3 light = environment_rgb(input.rig, input.frame, *out);
        radiance = add(radiance, mul(scaled(weight, 1.0 - inner), light));
      }
    }
    weight = scaled(weight, inner);
    direction = optics::reflect(direction, normal);
    current = exit->plane;
    // Whatever is still to come is scaled by this weight, so a path this faint is dropped before
    // the bounce cap.
    if (std::max({weight.x, weight.y, weight.z}) < 1e-4) break;
  }
  return radiance;
}

Ray pixel_ray(const SceneSnapshot& scene, double px, double py) noexcept {
  const Camera& camera = scene.camera;
  const ViewFrame frame = view_frame(camera);
  const Vec3 f{-frame.back.x, -frame.back.y, -frame.back.z};
  const double width = scene.display.width;
  const double height = scene.display.height;
  const double aspect = width / height;
  // In a 200 by 100 image the top left corner maps to (-2, 1) and the centre to (0, 0).
  const double sx = aspect * (2.0 * px / width - 1.0);
  const double sy = 1.0 - 2.0 * py / height;
  // An orthographic camera shifts the origin and keeps one direction; a perspective one keeps the
  // origin and tilts the direction.
  if (camera.orthographic) {
    const double h = camera.ortho_height / 2.0;
    return {add(add(camera.eye, scaled(frame.up, sy * h)), scaled(frame.right, sx * h)), f};
  }
  const double t = std::tan(camera.fov_y / 2.0);
  return {camera.eye, normalized(add(add(f, scaled(frame.up, sy * t)), scaled(frame.right, sx * t)))};
}

ConformanceFrame reference_frame(const SceneSnapshot& scene, std::vector<int>* entries,
                                 std::array<double, 2> jitter) {
  ConformanceFrame frame;
  frame.width = scene.display.width;
  frame.height = scene.display.height;
  const std::size_t width = frame.width;
  const std::size_t height = frame.height;
  // 2^32 - 1 pixels each way would wrap the byte count round 2^64.
  if (width != 0 && height > std::numeric_limits<std::size_t>::max() / 4 / width) {
    throw std::length_error("reference_frame: the frame is too large");
  }
  frame.rgba.assign(width * height * 4, 0);
  if (entries) entries->assign(width * height, -1);

  const TraceInput input = trace_input(scene);
  // trace_input has already thrown if the scene holds no gem.
  const double exposure = scene.gem->exposure;
  const auto shade = [exposure](double c) {
    return encode_srgb(tonemap(std::max(exposure * c, 0.0)));
  };
  for (std::size_t y = 0; y < height; ++y) {
    const double v = std::min((static_cast<double>(y) + 0.5) / static_cast<double>(height), 1.0);
    const Vec3 back = backdrop(v);
    for (std::size_t x = 0; x < width; ++x) {
      const Ray ray = pixel_ray(scene, jitter[0] + static_cast<double>(x) + 0.5,
                                jitter[1] + static_cast<double>(y) + 0.5);
      // A miss keeps the backdrop, which reaches to_byte without passing through shade.
      Vec3 color = back;
      const auto hit = input.equations.empty()
                           ? std::nullopt
                           : optics::enter(input.equations, ray.origin,
                                           ray.direction);
      const std::size_t pixel = y * width + x;
      if (hit) {
        const Vec3 point = add(ray.origin, scaled(ray.direction, hit->t));
        // Dispersion bends each wavelength differently, so every channel has its own trace and
        // keeps only its own component. The wavelengths equal those of sample 0 in
        // sample_wavelengths.
        color = {shade(trace(input, point, ray.direction, hit->plane, 650.0).x),
                 shade(trace(input, point, ray.direction, hit->plane, 510.0).y),
                 shade(trace(input, point, ray.direction, hit->plane, 475.0).z)};
        if (entries) (*entries)[pixel] = static_cast<int>(hit->plane);
      }
      std::uint8_t* out = frame.rgba.data() + pixel * 4;
      out[0] = to_byte(color.x);
      out[1] = to_byte(color.y);
      out[2] = to_byte(color.z);
      out[3] = 255;
    }
  }
  return frame;
}

}  // namespace orvel::renderer::gem
