// The shader programs. The gem trace is the single-precision twin of the gem
// module's double-precision model: every constant here is stated there too,
// and the two must change together.
#include "renderer/wgpu/detail/shaders.hpp"

namespace orvel::renderer::wgpu::detail {

// Holds the WGSL source of four shader modules as raw strings; the matching structs and bindings
// are the contract with the code that builds the pipelines. The stone can be drawn as plain shaded
// triangles, as pick ids packed into bytes, or as a ray trace. For the trace, fs_cover first lays
// the stone's depth, then fs_gem runs on a screen triangle at the far plane and writes linear
// radiance with alpha 1, or all zeros where the ray misses. fs_resolve folds four samples into
// radiance premultiplied by coverage, the form fs_tonemap divides back out before blending over
// the backdrop. Marks are passed through untransformed.
const std::string_view stone_wgsl = R"wgsl(
struct Frame {
  view_projection : mat4x4f,
  light : vec4f,
  eye : vec4f,
  params : vec4f,      // x view mode, y edge width in pixels, z 1 when orthographic
  edge_color : vec4f,  // a is the strength
  jitter : vec4f,
  // The point of the plane through the camera's target, square to its
  // axis, that the unjittered centre of the image looks at, and its steps
  // across and up per unit of x and y in clip space.
  ray_origin : vec4f,
  ray_x : vec4f,
  ray_y : vec4f,
};

struct Gem {
  right : vec4f,
  up : vec4f,
  back : vec4f,          // w the cosine of the head-shadow half angle
  material : vec4f,      // index at D, B-G dispersion, lighting model, bounce cap
  sigma : vec4f,
  wavelengths : vec4f,   // w 1 for spectral sampling
  spectral_norm : vec4f,
  info : vec4f,          // light count, plane count
  lights : array<vec4f, 64>,
};

@group(0) @binding(0) var<uniform> frame : Frame;
@group(0) @binding(1) var<uniform> gem : Gem;
@group(0) @binding(2) var<storage, read> planes : array<vec4f>;
@group(0) @binding(3) var<storage, read> spectrum : array<vec4f>;

struct VertexInput {
  @location(0) position : vec3f,
  @location(1) normal : vec3f,
  @location(2) color : vec4f,
  @location(3) barycentric : vec3f,
  @location(4) pick_id : u32,
  @location(5) edges : u32,
  @location(6) plane : u32,
};

struct VertexOutput {
  @builtin(position) clip : vec4f,
  @location(0) color : vec4f,
  @location(1) normal : vec3f,
  @location(2) world : vec3f,
  @location(3) barycentric : vec3f,
  @location(4) @interpolate(flat) pick_id : u32,
  @location(5) @interpolate(flat) edges : u32,
  @location(6) @interpolate(flat) plane : u32,
};

@vertex
fn vs_main(input : VertexInput) -> VertexOutput {
  var out : VertexOutput;
  var clip = frame.view_projection * vec4f(input.position, 1.0);
  // A sub-pixel shift of the whole image.
  clip = vec4f(clip.xy + frame.jitter.xy * clip.w, clip.z, clip.w);
  out.clip = clip;
  out.color = input.color;
  out.normal = input.normal;
  out.world = input.position;
  out.barycentric = input.barycentric;
  out.pick_id = input.pick_id;
  out.edges = input.edges;
  out.plane = input.plane;
  return out;
}

@fragment
fn fs_color(input : VertexOutput) -> @location(0) vec4f {
  // Derivatives need uniform control flow: taken before any branch.
  let width = max(fwidth(input.barycentric) * frame.params.y, vec3f(1e-6));
  if (frame.params.x < 0.5) {
    return input.color;
  }
  let n = normalize(input.normal);
  let l = normalize(frame.light.xyz);
  var v = normalize(frame.eye.xyz - input.world);
  if (frame.params.z > 0.5) {
    v = normalize(frame.eye.xyz);
  }
  let key = max(dot(n, l), 0.0);
  let facing = max(dot(n, v), 0.0);
  let h = normalize(l + v);
  let specular = pow(max(dot(n, h), 0.0), 64.0) * 0.30;
  var rgb = input.color.rgb * (0.16 + 0.56 * key + 0.30 * facing) + vec3f(specular);
  let mask = vec3f(f32(input.edges & 1u), f32((input.edges >> 1u) & 1u),
                   f32((input.edges >> 2u) & 1u));
  let near = (vec3f(1.0) - smoothstep(vec3f(0.0), width, input.barycentric)) * mask;
  let edge = max(near.x, max(near.y, near.z));
  rgb = mix(rgb, frame.edge_color.rgb, edge * frame.edge_color.a);
  return vec4f(rgb, input.color.a);
}

@fragment
fn fs_overlay(input : VertexOutput) -> @location(0) vec4f {
  return input.color;
}

@fragment
fn fs_pick(input : VertexOutput) -> @location(0) vec4u {
  let id = input.pick_id;
  return vec4u(id & 255u, (id >> 8u) & 255u, (id >> 16u) & 255u, 255u);
}

fn refractive_index(lambda : f32) -> f32 {
  if (!(gem.material.y > 0.0)) {
    return gem.material.x;
  }
  let fraunhofer_d = 589.3;
  let fraunhofer_g = 430.8;
  let fraunhofer_b = 686.7;
  let inverse_square = 1.0 / (lambda * lambda);
  let inverse_d = 1.0 / (fraunhofer_d * fraunhofer_d);
  let spread = 1.0 / (fraunhofer_g * fraunhofer_g) - 1.0 / (fraunhofer_b * fraunhofer_b);
  return gem.material.x + gem.material.y * (inverse_square - inverse_d) / spread;
}

fn fresnel(cos_incident : f32, n_incident : f32, n_transmitted : f32) -> f32 {
  let cos_i = clamp(cos_incident, 0.0, 1.0);
  let sin_t = n_incident / n_transmitted * sqrt(max(0.0, 1.0 - cos_i * cos_i));
  if (sin_t >= 1.0) {
    return 1.0;
  }
  let cos_t = sqrt(max(0.0, 1.0 - sin_t * sin_t));
  let rs = (n_incident * cos_i - n_transmitted * cos_t) / (n_incident * cos_i + n_transmitted * cos_t);
  let rp = (n_incident * cos_t - n_transmitted * cos_i) / (n_incident * cos_t + n_transmitted * cos_i);
  return 0.5 * (rs * rs + rp * rp);
}

fn model_number() -> u32 {
  // Every number above 6 is the jeweler-spot row.
  return min(u32(max(gem.material.z, 0.0)), 7u);
}

fn dome_grey(model : u32, local : vec3f) -> f32 {
  let c = local.z;
  switch model {
    case 0u: {
      if (c > 0.0) { return 0.10 + 0.20 * c; }
      return 0.015;
    }
    case 1u, 5u: {
      if (c > 0.0) { return 1.0; }
      return 0.0;
    }
    case 2u: {
      if (c > 0.0) { return c; }
      return 0.0;
    }
    case 3u: {
      if (c > 0.0) { return 2.0 * c * sqrt(max(0.0, 1.0 - c * c)); }
      return 0.0;
    }
    case 4u: {
      return 0.30 + 0.20 * sin(7.1 * local.x + 2.3) * sin(6.3 * local.y + 1.1) *
                        sin(5.7 * local.z + 0.7);
    }
    case 6u: {
      if (c > 0.0) { return 0.78 + 0.22 * c; }
      return 1.25;
    }
    default: {
      if (c > 0.0) { return 0.04 + 0.08 * c; }
      return 0.01;
    }
  }
}

fn dome_rgb(local : vec3f) -> vec3f {
  let model = model_number();
  let c = local.z;
  if (model == 5u) {
    if (!(c > 0.0)) { return vec3f(0.0); }
    if (c >= 0.9659258262890683) { return vec3f(0.08, 0.28, 1.05); }
    if (c >= 0.7071067811865476) { return vec3f(1.12, 0.08, 0.08); }
    return vec3f(0.08, 0.88, 0.22);
  }
  if (model == 6u) {
    if (!(c > 0.0)) { return vec3f(1.25); }
    let k = 0.78 + 0.22 * c;
    return vec3f(1.18 * k, 0.24 * k, 0.42 * k);
  }
  return vec3f(dome_grey(model, local));
}

fn environment(direction : vec3f) -> vec3f {
  let local = vec3f(dot(direction, gem.right.xyz), dot(direction, gem.up.xyz),
                    dot(direction, gem.back.xyz));
  let c = local.z;
  let model = model_number();
  if (model == 6u) {
    // The scope's own dark window round the viewer, at least 15 degrees wide.
    if (c > min(gem.back.w, 0.9659258262890683)) { return vec3f(0.02, 0.02, 0.03); }
  } else if (model != 5u) {
    if (c > gem.back.w) { return vec3f(0.0); }
  }
  var radiance = dome_rgb(local);
  let count = min(u32(max(gem.info.x, 0.0)), 32u);
  for (var i = 0u; i < count; i = i + 1u) {
    let shape = gem.lights[2u * i];
    let power = gem.lights[2u * i + 1u];
    let alignment = dot(local, shape.xyz);
    if (alignment > shape.w) {
      radiance = radiance + vec3f(smoothstep(shape.w, power.x, alignment) * power.y);
    }
  }
  return radiance;
}

struct Hit {
  t : f32,
  plane : i32,
};

// The nearest plane the ray leaves through, never `skip`; ties go to the
// first plane.
fn leave(position : vec3f, direction : vec3f, skip : u32) -> Hit {
  var best = 3.0e38;
  var winner = -1;
  let count = u32(max(gem.info.y, 0.0));
  for (var i = 0u; i < count; i = i + 1u) {
    let plane = planes[i];
    let den = dot(plane.xyz, direction);
    if (den > 1e-6 && i != skip) {
      let t = (plane.w - dot(plane.xyz, position)) / den;
      if (t < best) {
        best = t;
        winner = i32(i);
      }
    }
  }
  return Hit(max(best, 0.0), winner);
}

fn trace(point : vec3f, view : vec3f, entry : u32, lambda : f32) -> vec3f {
  let n = refractive_index(lambda);
  let entry_normal = planes[entry].xyz;
  let reflectance = fresnel(max(-dot(view, entry_normal), 1e-6), 1.0, n);
  var radiance = environment(reflect(view, entry_normal)) * reflectance;
  var direction = view;
  let inside = refract(view, entry_normal, 1.0 / n);
  if (any(inside != vec3f(0.0))) {
    direction = inside;
  }
  var weight = vec3f(1.0 - reflectance);
  var position = point;
  var current = entry;
  let cap = u32(max(gem.material.w, 0.0));
  for (var bounce = 0u; bounce < cap; bounce = bounce + 1u) {
    let hit = leave(position, direction, current);
    if (hit.plane < 0) {
      break;
    }
    weight = weight * exp(-gem.sigma.xyz * hit.t);
    position = position + direction * hit.t;
    let normal = planes[u32(hit.plane)].xyz;
    let inner = fresnel(dot(direction, normal), n, 1.0);
    if (inner < 1.0) {
      let out = refract(direction, -normal, n);
      if (any(out != vec3f(0.0))) {
        radiance = radiance + weight * (1.0 - inner) * environment(out);
      }
    }
    weight = weight * inner;
    direction = reflect(direction, normal);
    current = u32(hit.plane);
    if (max(weight.x, max(weight.y, weight.z)) < 1e-4) {
      break;
    }
  }
  return radiance;
}

fn pixel_hash(v : u32) -> u32 {
  let state = v * 747796405u + 2891336453u;
  let word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
  return (word >> 22u) ^ word;
}

fn spectral_rgb(lambda : f32) -> vec3f {
  let position = clamp(lambda - 400.0, 0.0, 300.0);
  let lower = floor(position);
  let upper = min(lower + 1.0, 300.0);
  return mix(spectrum[u32(lower)].xyz, spectrum[u32(upper)].xyz, position - lower);
}

// Marks the samples the stone covers in the depth buffer; no colour.
@fragment
fn fs_cover(input : VertexOutput) -> @location(0) vec4f {
  return vec4f(0.0);
}

struct ScreenOutput {
  @builtin(position) clip : vec4f,
  @location(0) world : vec3f,
};

// One triangle over the whole target at the far plane, so that a depth test
// of "greater" lets through just the samples the stone covered: the trace
// runs once a pixel, where the stone's own small triangles would run it for
// every triangle that touches the pixel's block. Each corner carries a point
// on its pixel's ray; the points are affine in clip space, so plain
// interpolation keeps every pixel's point on its own ray.
@vertex
fn vs_gem_screen(@builtin(vertex_index) i : u32) -> ScreenOutput {
  let uv = vec2f(f32((i << 1u) & 2u), f32(i & 2u));
  let corner = uv * 2.0 - 1.0;
  let unjittered = corner - frame.jitter.xy;
  var out : ScreenOutput;
  out.clip = vec4f(corner, 1.0, 1.0);
  out.world = frame.ray_origin.xyz + unjittered.x * frame.ray_x.xyz +
              unjittered.y * frame.ray_y.xyz;
  return out;
}

@fragment
fn fs_gem(input : ScreenOutput) -> @location(0) vec4f {
  var view = normalize(input.world - frame.eye.xyz);
  if (frame.params.z > 0.5) {
    view = -normalize(frame.eye.xyz);
  }
  // Enter the convex solid along this pixel's ray: under multisampling an
  // edge sample the stone covers can belong to a pixel whose ray misses it,
  // and such a ray shows the backdrop.
  var entry = -3.0e38;
  var exit = 3.0e38;
  var entry_plane = -1;
  let count = u32(max(gem.info.y, 0.0));
  for (var i = 0u; i < count; i = i + 1u) {
    let plane = planes[i];
    let den = dot(plane.xyz, view);
    let inside = plane.w - dot(plane.xyz, input.world);
    if (abs(den) < 1e-9) {
      if (inside < 0.0) {
        return vec4f(0.0);
      }
      continue;
    }
    let t = inside / den;
    if (den < 0.0) {
      if (t > entry) {
        entry = t;
        entry_plane = i32(i);
      }
    } else {
      exit = min(exit, t);
    }
  }
  if (entry_plane < 0 || entry > exit) {
    return vec4f(0.0);
  }
  let point = input.world + view * entry;
  let plane = u32(entry_plane);
  // Without dispersion every wavelength sees the same index and so follows
  // the same path: one trace stands for all three.
  let one_path = !(gem.material.y > 0.0);
  let spectral = gem.wavelengths.w >= 0.5;
  // The per-pixel rotation of the stratum offset turns a sample's colour
  // error into noise that averages out instead of tinting the frame.
  var offset = 0.0;
  if (spectral) {
    let pixel = vec2u(input.clip.xy);
    offset = fract((gem.wavelengths.x - 400.0) / 100.0 +
                   f32(pixel_hash(pixel.x + pixel.y * 65536u)) / 4294967296.0);
  }
  // The trace is called from this one place: each call is compiled in
  // full, and on a processor driver compiling costs as much as tracing.
  var rgb = vec3f(0.0);
  var one_radiance = vec3f(0.0);
  let paths = select(3u, 1u, one_path);
  for (var k = 0u; k < paths; k = k + 1u) {
    // One path traces at the first wavelength, spectral or not.
    var lambda = gem.wavelengths[k];
    if (spectral && !one_path) {
      lambda = 400.0 + 100.0 * (f32(k) + offset);
    }
    let traced = trace(point, view, plane, lambda);
    if (one_path) {
      one_radiance = traced;
    } else if (spectral) {
      rgb = rgb + traced * spectral_rgb(lambda);
    } else {
      rgb[k] = traced[k];
    }
  }
  if (one_path && spectral) {
    for (var k = 0u; k < 3u; k = k + 1u) {
      let lambda = 400.0 + 100.0 * (f32(k) + offset);
      rgb = rgb + one_radiance * spectral_rgb(lambda);
    }
  } else if (one_path) {
    rgb = one_radiance;
  }
  if (spectral) {
    rgb = rgb * gem.spectral_norm.xyz;
  }
  return vec4f(rgb, 1.0);
}
)wgsl";

// Draw vs_fullscreen with three vertices and no vertex buffer: indices 0, 1, 2 give corners
// (-1,-1), (3,-1), (-1,3), which cover the target without a diagonal seam. In fs_tonemap
// viewport.y is the divisor for the backdrop gradient and must not be zero; viewport.z scales
// target pixels to source texels, so 0.5 sends 10.5 to texel 5, and zero or less means 1. The
// division by alpha must come before the tone curve, which is not linear: red 0.5 at alpha 0.25 is
// radiance 2. The backdrop skips the curve and the sRGB encoding, so its colours must already be
// encoded for display.
const std::string_view post_wgsl = R"wgsl(
struct Post {
  exposure : vec4f,
  backdrop_top : vec4f,
  backdrop_bottom : vec4f,
  viewport : vec4f,
};

@group(0) @binding(0) var source : texture_2d<f32>;
@group(0) @binding(1) var<uniform> post : Post;

@vertex
fn vs_fullscreen(@builtin(vertex_index) i : u32) -> @builtin(position) vec4f {
  let uv = vec2f(f32((i << 1u) & 2u), f32(i & 2u));
  return vec4f(uv * 2.0 - 1.0, 0.0, 1.0);
}

@fragment
fn fs_copy(@builtin(position) position : vec4f) -> @location(0) vec4f {
  return textureLoad(source, vec2i(position.xy), 0);
}

fn tonemap(x : f32) -> f32 {
  let y = max(x, 0.0);
  // Past this the products overflow, where the curve has long reached 1.
  if (y > 1e18) {
    return 1.0;
  }
  return clamp(y * (2.51 * y + 0.03) / (y * (2.43 * y + 0.59) + 0.14), 0.0, 1.0);
}

fn encode_srgb(x : f32) -> f32 {
  let c = clamp(x, 0.0, 1.0);
  if (c <= 0.0031308) {
    return 12.92 * c;
  }
  return 1.055 * pow(c, 1.0 / 2.4) - 0.055;
}

@fragment
fn fs_tonemap(@builtin(position) position : vec4f) -> @location(0) vec4f {
  let traced = select(1.0, post.viewport.z, post.viewport.z > 0.0);
  let hdr = textureLoad(source, vec2i(position.xy * traced), 0);
  let v = clamp(position.y / post.viewport.y, 0.0, 1.0);
  let backdrop = mix(post.backdrop_top.rgb, post.backdrop_bottom.rgb, v);
  if (hdr.a <= 0.0) {
    return vec4f(backdrop, 1.0);
  }
  let radiance = max(hdr.rgb / hdr.a, vec3f(0.0)) * post.exposure.x;
  let stone = vec3f(encode_srgb(tonemap(radiance.r)), encode_srgb(tonemap(radiance.g)),
                    encode_srgb(tonemap(radiance.b)));
  return vec4f(mix(backdrop, stone, clamp(hdr.a, 0.0, 1.0)), 1.0);
}
)wgsl";

// The loop and the division by 4 are fixed, so the source must have exactly four samples per
// pixel; change both together with the sample count. Any sample with alpha above zero counts as
// fully covered, which fits the 0 or 1 that fs_gem writes, and empty samples add to neither sum
// nor weight. Two covered greys of 1 and 3 weigh 0.5 and 0.25, so their mean is 1.25 / 0.75, about
// 1.67 rather than 2; at coverage 0.5 the output is about 0.83 with alpha 0.5. The early return
// keeps an uncovered pixel from dividing zero by zero.
const std::string_view resolve_wgsl = R"wgsl(
@group(0) @binding(0) var source : texture_multisampled_2d<f32>;

@vertex
fn vs_fullscreen(@builtin(vertex_index) i : u32) -> @builtin(position) vec4f {
  let uv = vec2f(f32((i << 1u) & 2u), f32(i & 2u));
  return vec4f(uv * 2.0 - 1.0, 0.0, 1.0);
}

// Weights of 1 / (1 + luminance) keep one very bright sample from swamping
// the pixel's edge; the result is radiance premultiplied by coverage.
@fragment
fn fs_resolve(@builtin(position) position : vec4f) -> @location(0) vec4f {
  var sum = vec3f(0.0);
  var weight = 0.0;
  var covered = 0.0;
  for (var s = 0; s < 4; s = s + 1) {
    let c = textureLoad(source, vec2i(position.xy), s);
    if (c.a > 0.0) {
      let w = 1.0 / (1.0 + dot(c.rgb, vec3f(0.2126, 0.7152, 0.0722)));
      sum = sum + c.rgb * w;
      weight = weight + w;
      covered = covered + 1.0;
    }
  }
  if (covered == 0.0) {
    return vec4f(0.0);
  }
  let coverage = covered / 4.0;
  return vec4f(sum / weight * coverage, coverage);
}
)wgsl";

// Positions must arrive already in clip space, since no matrix or jitter is applied here: (0, 0)
// is the centre of the target and (-1, 1) its top left corner. The z given is dropped and depth
// set to 0, the near plane, so marks cannot be ordered among themselves by their z. Colours are
// interpolated across the triangle and written without tone curve or sRGB encoding, so the caller
// supplies them in the form the target stores; what alpha does depends on the blend state of the
// pipeline.
const std::string_view mark_wgsl = R"wgsl(
struct MarkOutput {
  @builtin(position) position : vec4f,
  @location(0) color : vec4f,
};

@vertex
fn vs_mark(@location(0) position : vec3f, @location(1) color : vec4f) -> MarkOutput {
  return MarkOutput(vec4f(position.xy, 0.0, 1.0), color);
}

@fragment
fn fs_mark(input : MarkOutput) -> @location(0) vec4f {
  return input.color;
}
)wgsl";

}  // namespace orvel::renderer::wgpu::detail
