// One frame: uploads of what changed, the uniform blocks, the render passes
// of the view mode, the selection mark, the pick pass and the capture.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "renderer/gem/gem.hpp"
#include "renderer/wgpu/detail/backend_impl.hpp"

namespace orvel::renderer::wgpu {

namespace {

// T stands only in the return type, so callers have to name it.
template <typename T>
Result<T> fail(std::vector<Diagnostic> diagnostics) {
  return std::unexpected(std::move(diagnostics));
}

// Stored in line vertices and in corners whose facet has no entry in the plane list.
constexpr std::uint32_t no_plane = 0xFFFFFFFFu;

using geometry::cross;
using geometry::dot;
using geometry::subtract;

// A is moved the fraction t of the way toward B, channel by channel.
Color toward(Color a, float r, float g, float b, float t) {
  // Alpha is kept. A red of 0.2 moved 0.70 of the way toward 1.0 becomes 0.2 + 0.8 * 0.70 = 0.76.
  return {a.r + (r - a.r) * t, a.g + (g - a.g) * t, a.b + (b - a.b) * t, a.a};
}

void put3(float* out, Vec3 v) {
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}

// The position is stored as given: overlays pass scene coordinates, while the mark passes points
// already in clip space. Pick id and edge mask stay 0.
detail::VertexRecord line_vertex(Vec3 position, Color color) {
  detail::VertexRecord v{};
  put3(v.position, position);
  v.color[0] = color.r;
  v.color[1] = color.g;
  v.color[2] = color.b;
  v.color[3] = color.a;
  // With the same ones at every vertex the interpolated value is 1 along the whole primitive, so
  // it never drops toward 0 as it does at a mesh triangle's edges.
  v.barycentric[0] = v.barycentric[1] = v.barycentric[2] = 1.0f;
  v.plane = no_plane;
  return v;
}

// Sorting the ends gives both triangles at an edge the same key whichever way they run along it:
// (7, 3) and (3, 7) both give 3 in the high half and 7 in the low.
std::uint64_t edge_key(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  // The cast has to come before the shift, since shifting a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

struct Vec4f {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

Vec4f vec4(Vec3 v, double w) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z),
          static_cast<float>(w)};
}

// Copied byte for byte into the uniform buffer, so the field order is the layout the shader reads:
// 16 matrix floats and eight vectors, 64 + 128 = 192 bytes. A change here needs the same change in
// the shader's block.
struct FrameBlock {
  std::array<float, 16> view_projection;
  Vec4f light, eye, params, edge_color, jitter, ray_origin, ray_x, ray_y;
};
static_assert(sizeof(FrameBlock) == detail::frame_bytes);

// The lights array holds two vectors for each light, which gives room for 32.
struct GemBlock {
  Vec4f right, up, back, material, sigma, wavelengths, spectral_norm, info;
  std::array<Vec4f, 64> lights;
};
static_assert(sizeof(GemBlock) == detail::gem_bytes);

struct PostBlock {
  Vec4f exposure, backdrop_top, backdrop_bottom, viewport;
};
static_assert(sizeof(PostBlock) == detail::post_bytes);

// Everything is derived from the camera's orthonormal basis: f looks forward, r to the right and u
// up. The size comes from `display`, so that must already match the scene's.
FrameBlock frame_block(const SceneSnapshot& scene, const DisplaySettings& display,
                       std::uint32_t sample) {
  FrameBlock block{};
  const Camera& camera = scene.camera;
  const double width = display.width;
  const double height = display.height;
  block.view_projection = view_projection(camera, width / height);
  const Vec3 f = normalized(subtract(camera.target, camera.eye));
  const Vec3 r = normalized(cross(f, camera.up));
  // r and f are perpendicular unit vectors, so u has unit length without normalizing. The camera's
  // own up vector need not be perpendicular to the view.
  const Vec3 u = cross(r, f);
  // The light is built from the camera's axes, so it turns with the view: it leans up, to the left
  // and back toward the viewer.
  const Vec3 key{0.65 * u.x - 0.45 * r.x - 0.6 * f.x, 0.65 * u.y - 0.45 * r.y - 0.6 * f.y,
                 0.65 * u.z - 0.45 * r.z - 0.6 * f.z};
  block.light = vec4(normalized(key), 0.0);
  // An orthographic view has no single eye point, so the slot then holds the direction toward the
  // viewer instead of a position. params.z carries 1 in that case.
  block.eye = camera.orthographic ? vec4({-f.x, -f.y, -f.z}, 0.0) : vec4(camera.eye, 0.0);
  block.params = {static_cast<float>(static_cast<std::uint32_t>(scene.mode)),
                  static_cast<float>(1.1 * display.scale), camera.orthographic ? 1.0f : 0.0f, 0.0f};
  block.edge_color = {0.04f, 0.05f, 0.07f, 0.85f};
  const auto jitter = gem::sample_jitter(sample);
  // Turns a shift in pixels into clip space, where the image spans 2 units and y points up instead
  // of down. A shift of 0.25 pixels each way in a 1000 x 500 image gives 0.0005 and -0.001.
  block.jitter = {static_cast<float>(2.0 * jitter[0] / width),
                  static_cast<float>(-2.0 * jitter[1] / height), 0.0f, 0.0f};
  // Half the image's height, and width, on the plane through the target.
  const double half_height =
      camera.orthographic
          ? camera.ortho_height / 2.0
          : geometry::length(subtract(camera.target, camera.eye)) * std::tan(camera.fov_y / 2.0);
  // For a target 10 units away and a 90 degree field of view, half_height is 10 * tan(45 degrees)
  // = 10; in a 1600 x 800 image half_width is then 20.
  const double half_width = half_height * width / height;
  // The target is the image's centre, and adding or subtracting ray_x and ray_y reaches the
  // image's borders on the plane through it.
  block.ray_origin = vec4(camera.target, 1.0);
  block.ray_x = vec4({r.x * half_width, r.y * half_width, r.z * half_width}, 0.0);
  block.ray_y = vec4({u.x * half_height, u.y * half_height, u.z * half_height}, 0.0);
  return block;
}

// The scene must have a gem, which is dereferenced without a check; write_uniforms calls this in
// gem mode alone.
GemBlock gem_block(const SceneSnapshot& scene, std::uint32_t sample) {
  GemBlock block{};
  const gem::TraceInput input = gem::trace_input(scene);
  const GemPreview& preview = *scene.gem;
  block.right = vec4(input.frame.right, 0.0);
  block.up = vec4(input.frame.up, 0.0);
  // The spare fourth component carries the head shadow's cosine.
  block.back = vec4(input.frame.back, input.rig.head_shadow_cos);
  // A lighting number above 7 is sent as 0.
  const auto model = static_cast<std::uint32_t>(preview.lighting);
  block.material = {static_cast<float>(preview.material.refractive_index),
                    static_cast<float>(preview.material.dispersion),
                    static_cast<float>(model <= 7 ? model : 0),
                    static_cast<float>(preview.bounce_cap)};
  block.sigma = vec4(input.absorption, 0.0);
  // The fourth component is 0 for sample 0, which a draft uses too, and 1 for the later samples.
  block.wavelengths = vec4(gem::sample_wavelengths(sample), sample == 0 ? 0.0 : 1.0);
  block.spectral_norm = vec4(gem::spectral_normalization(), 0.0);
  // Lights past the 32nd are dropped, since two vectors each fill the 64 entries.
  const std::size_t lights = std::min<std::size_t>(input.rig.lights.size(), 32);
  const std::size_t planes = preview.planes ? preview.planes->size() : 0;
  block.info = {static_cast<float>(lights), static_cast<float>(planes), 0.0f, 0.0f};
  for (std::size_t i = 0; i < lights; ++i) {
    const gem::Light& light = input.rig.lights[i];
    // Light i takes entries 2i and 2i + 1, so light 5 is in 10 and 11. Entries past the last light
    // stay zero, and info.x holds the number of lights in use.
    block.lights[2 * i] = vec4(light.direction, light.cos_outer);
    block.lights[2 * i + 1] = {static_cast<float>(light.cos_inner),
                               static_cast<float>(light.intensity), 0.0f, 0.0f};
  }
  return block;
}

// `viewport.z`: for a draft, which fills the top left quarter, the traced
// image's pixels per target pixel each way (1/2); 0 for a whole image.
PostBlock post_block(const SceneSnapshot& scene, const DisplaySettings& display, bool draft) {
  PostBlock block{};
  // Exposure falls back to 1 for a scene without a gem.
  block.exposure = {static_cast<float>(scene.gem ? scene.gem->exposure : 1.0), 0.0f, 0.0f, 0.0f};
  block.backdrop_top = vec4(gem::backdrop(0.0), 0.0);
  block.backdrop_bottom = vec4(gem::backdrop(1.0), 0.0);
  block.viewport = {static_cast<float>(display.width), static_cast<float>(display.height),
                    draft ? 0.5f : 0.0f, 0.0f};
  return block;
}

// True when the two scenes' gem samples are the same: the same stone seen
// the same way in the same image, lit and traced alike. The selection, the
// hovered facet, the facet styles and the overlays are no part of it.
bool traces_alike(const SceneSnapshot& a, const SceneSnapshot& b) {
  // A scene outside gem mode matches nothing, so the sample count restarts there. Mesh and planes
  // compare by pointer: an equal copy merely costs a new trace. Anything new that affects a traced
  // sample has to be compared here too, or samples of different images would be averaged together.
  if (a.mode != ViewMode::gem || b.mode != ViewMode::gem || !a.gem || !b.gem) return false;
  const GemPreview& x = *a.gem;
  const GemPreview& y = *b.gem;
  return a.mesh == b.mesh && a.camera == b.camera && a.display == b.display &&
         x.planes == y.planes && x.material == y.material && x.lighting == y.lighting &&
         x.head_shadow == y.head_shadow && x.bounce_cap == y.bounce_cap &&
         x.exposure == y.exposure && x.samples == y.samples;
}

// A pass over one colour attachment and an optional depth attachment.
struct Pass {
  // Open from construction to destruction, so the enclosing scope sets the length of the pass. An
  // encoder can have one pass open at a time and can't be finished while one is, which is why
  // consecutive passes sit in their own braces.
  WGPURenderPassEncoder encoder = nullptr;

  Pass(WGPUCommandEncoder commands, std::string_view label, WGPUTextureView view,
       WGPUTextureView resolve, WGPULoadOp load, WGPUStoreOp store, WGPUColor clear,
       WGPUTextureView depth) {
    WGPURenderPassColorAttachment attachment = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
    attachment.view = view;
    attachment.resolveTarget = resolve;
    attachment.loadOp = load;
    attachment.storeOp = store;
    attachment.clearValue = clear;
    WGPURenderPassDepthStencilAttachment depth_attachment =
        WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
    depth_attachment.view = depth;
    // Depth starts at the far value 1 and is thrown away at the end, so no pass can build on the
    // depth of an earlier one.
    depth_attachment.depthLoadOp = WGPULoadOp_Clear;
    depth_attachment.depthStoreOp = WGPUStoreOp_Discard;
    depth_attachment.depthClearValue = 1.0f;
    WGPURenderPassDescriptor descriptor = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
    descriptor.label = {label.data(), label.size()};
    descriptor.colorAttachmentCount = 1;
    descriptor.colorAttachments = &attachment;
    // A null depth view leaves the pass without a depth attachment; the structure filled above is
    // then ignored.
    descriptor.depthStencilAttachment = depth != nullptr ? &depth_attachment : nullptr;
    encoder = wgpuCommandEncoderBeginRenderPass(commands, &descriptor);
  }
  ~Pass() {
    // The pass must be ended before its encoder is released.
    wgpuRenderPassEncoderEnd(encoder);
    wgpuRenderPassEncoderRelease(encoder);
  }
  // A copy would end and release the same encoder twice.
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
};

// In the pick target this clear value reads as 0, no triangle, because pick ids start at 1.
constexpr WGPUColor transparent{0.0, 0.0, 0.0, 0.0};

}  // namespace

Backend::Impl::VertexKey Backend::Impl::VertexKey::of(const SceneSnapshot& scene) {
  VertexKey key;
  key.mesh = scene.mesh;
  key.facet_styles = scene.facet_styles;
  // Null both for a scene without a gem and for a gem without planes; matches() derives it the
  // same way.
  key.planes = scene.gem ? scene.gem->planes : nullptr;
  key.selected = scene.selected;
  key.hovered = scene.hovered;
  key.mode = scene.mode;
  key.overlays = scene.overlays;
  return key;
}

// The camera is left out because the vertices are stored in scene coordinates, so a view change
// alone needs no upload. The pointer comparisons come first and spare the longer ones over
// selection and overlays when they already differ.
bool Backend::Impl::VertexKey::matches(const SceneSnapshot& scene) const {
  const auto scene_planes = scene.gem ? scene.gem->planes : nullptr;
  return mesh == scene.mesh && facet_styles == scene.facet_styles && planes == scene_planes &&
         selected == scene.selected && hovered == scene.hovered && mode == scene.mode &&
         overlays == scene.overlays;
}

bool Backend::Impl::take_device_failure(std::string_view stage, std::vector<Diagnostic>& out) {
  if (!context) return false;
  // Loss is checked before ordinary errors. It moves the backend to the lost state, so later
  // render calls stop at their state check, and the diagnostic is also kept in the status.
  if (context->device_lost()) {
    status.state = DeviceState::lost;
    status.diagnostics = {
        error(DiagnosticCode::device_lost, std::string(stage), context->take_error(), true)};
    out = status.diagnostics;
    return true;
  }
  // An ordinary error fails this frame but leaves the device state as it was. Empty text means
  // that nothing went wrong.
  std::string text = context->take_error();
  if (text.empty()) return false;
  out.push_back(error(DiagnosticCode::frame_failed, std::string(stage), std::move(text), false));
  return true;
}

bool Backend::Impl::upload_planes(const std::shared_ptr<const std::vector<FacetPlane>>& planes) {
  // The second test matters for a null list: it equals the initial null, but nothing has been
  // recorded for it yet.
  if (planes == uploaded_planes && uploaded_planes) return true;
  const std::size_t count = planes ? planes->size() : 0;
  // The buffer grows but doesn't shrink. After 60 planes a list of 40 reuses it and leaves 20 old
  // entries at the end; the plane count in the gem uniforms tells how many are current.
  if (count > plane_capacity) {
    detail::Buffer grown =
        make_buffer("orvel-gem-planes", WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst,
                    detail::plane_bytes * count);
    if (!grown) return false;
    // The new buffer has to be in the member before the bind group is made. Until that succeeds
    // `grown` keeps the old buffer alive, so it can be put back.
    std::swap(planes_buffer, grown);
    const std::uint64_t previous_capacity = std::exchange(plane_capacity, count);
    if (!create_bind_group()) {
      std::swap(planes_buffer, grown);
      plane_capacity = previous_capacity;
      // Binds the restored buffer again, so the bind group and planes_buffer agree.
      create_bind_group();
      return false;  // `grown` now holds the new buffer and releases it
    }
  }
  if (count > 0) {
    std::vector<float> packed(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      const FacetPlane& plane = (*planes)[i];
      packed[i * 4] = static_cast<float>(plane.normal.x);
      packed[i * 4 + 1] = static_cast<float>(plane.normal.y);
      packed[i * 4 + 2] = static_cast<float>(plane.normal.z);
      packed[i * 4 + 3] = static_cast<float>(plane.offset);
    }
    // The queue copies the data during the call, so `packed` may go out of scope before the
    // commands run.
    wgpuQueueWriteBuffer(queue(), planes_buffer.get(), 0, packed.data(),
                         packed.size() * sizeof(float));
  }
  // Recorded after the upload, so a failed attempt is tried again on the next frame.
  uploaded_planes = planes;
  ++counts.planes;
  return true;
}

// Expands the mesh into three separate records per triangle and the overlays into line pairs. Both
// lists are built in memory first, so a scene refused for its size leaves the existing buffers in
// place.
bool Backend::Impl::upload_scene(const std::shared_ptr<const SceneSnapshot>& scene_pointer) {
  const SceneSnapshot& scene = *scene_pointer;
  const MeshSnapshot& mesh = *scene.mesh;
  const bool engineering = scene.mode == ViewMode::engineering;
  // The pick target holds a triangle's number + 1 in 24 bits: a larger mesh
  // would pick the wrong triangle. Nor may the vertex buffer outgrow what
  // the device allows in one buffer.
  WGPULimits limits = WGPU_LIMITS_INIT;
  // If the limits can't be read, 2^28 bytes is assumed. At 3 * 64 = 192 bytes a triangle that
  // admits 1,398,101 triangles.
  const std::uint64_t most_bytes = wgpuDeviceGetLimits(device(), &limits) == WGPUStatus_Success
                                       ? limits.maxBufferSize
                                       : std::uint64_t{1} << 28;
  // The largest mesh allowed has 2^24 - 1 triangles, whose last pick id, 0xFFFFFF, just fits in 24
  // bits.
  if (mesh.triangles.size() >= (std::size_t{1} << 24) ||
      mesh.triangles.size() * 3 * detail::vertex_bytes > most_bytes) {
    return false;
  }

  // The keys are views into the scene's facet names, so the map must not outlive the scene. For a
  // facet styled twice the first style stays, as emplace doesn't overwrite.
  std::unordered_map<std::string_view, Color> styles;
  if (engineering && scene.facet_styles) {
    for (const FacetStyle& style : *scene.facet_styles) styles.emplace(style.facet, style.color);
  }
  std::unordered_map<std::string_view, std::uint32_t> plane_of;
  if (scene.gem && scene.gem->planes) {
    const auto& planes = *scene.gem->planes;
    for (std::size_t i = 0; i < planes.size(); ++i) {
      plane_of.emplace(planes[i].facet, static_cast<std::uint32_t>(i));  // the first one wins
    }
  }
  // Maps each undirected edge to the triangles that use it, so that the loop below can tell a
  // facet's border from the seams inside it.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> edges;
  edges.reserve(mesh.triangles.size() * 3);
  for (std::uint32_t i = 0; i < mesh.triangles.size(); ++i) {
    const Triangle& t = mesh.triangles[i];
    edges[edge_key(t.b, t.c)].push_back(i);
    edges[edge_key(t.c, t.a)].push_back(i);
    edges[edge_key(t.a, t.b)].push_back(i);
  }

  std::vector<detail::VertexRecord> vertices;
  vertices.reserve(mesh.triangles.size() * 3);
  for (std::uint32_t i = 0; i < mesh.triangles.size(); ++i) {
    const Triangle& t = mesh.triangles[i];
    const bool selected =
        std::find(scene.selected.begin(), scene.selected.end(), t.facet) != scene.selected.end();
    const bool hovered = scene.hovered && *scene.hovered == t.facet;
    Color color;
    // The engineering view starts from the facet's own style, or its plain semantic colour, and
    // mixes the highlights in. Hover comes second, so it tints a selected facet too: a red of 0.5
    // becomes 0.85 by selection and then about 0.55 by hover.
    if (engineering) {
      const auto style = styles.find(t.facet);
      color = style != styles.end() ? style->second : semantic_color(t.facet, false, false);
      if (selected) color = toward(color, 1.0f, 0.72f, 0.16f, 0.70f);
      if (hovered) color = toward(color, 0.18f, 0.88f, 1.0f, 0.45f);
    } else {
      color = semantic_color(t.facet, selected, hovered);
    }
    const std::array<std::uint32_t, 3> corners{t.a, t.b, t.c};
    const Vec3& p0 = mesh.vertices[t.a].position;
    const Vec3& p1 = mesh.vertices[t.b].position;
    const Vec3& p2 = mesh.vertices[t.c].position;
    // One flat normal serves the whole triangle, taken from its winding.
    Vec3 normal = normalized(cross(subtract(p1, p0), subtract(p2, p0)));
    Vec3 sum;
    for (const std::uint32_t c : corners) {
      const Vec3& n = mesh.vertices[c].normal;
      sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
    }
    // The vertex normals decide which side is outside, so a triangle wound the other way still
    // gets an outward normal.
    if (dot(normal, sum) < 0.0) normal = {-normal.x, -normal.y, -normal.z};

    std::uint32_t mask = 0;
    for (std::uint32_t j = 0; j < 3; ++j) {
      // Edge j lies opposite corner j: for j = 0 it joins corners 1 and 2. The key was entered by
      // the loop above, so the lookup below adds nothing to the map.
      const std::uint64_t key = edge_key(corners[(j + 1) % 3], corners[(j + 2) % 3]);
      bool inner = false;
      for (const std::uint32_t other : edges[key]) {
        if (other != i && mesh.triangles[other].facet == t.facet) inner = true;
      }
      // An edge with no second triangle of the same facet counts as a border. If the edges
      // opposite corners 0 and 2 are borders, the mask is 1 + 4 = 5.
      if (!inner) mask |= 1u << j;
    }
    const auto plane = plane_of.find(t.facet);
    // Corners are not shared between triangles, because the normal, pick id, edge mask and
    // barycentric values belong to one triangle.
    for (std::uint32_t j = 0; j < 3; ++j) {
      detail::VertexRecord v{};
      put3(v.position, mesh.vertices[corners[j]].position);
      put3(v.normal, normal);
      v.color[0] = color.r;
      v.color[1] = color.g;
      v.color[2] = color.b;
      v.color[3] = color.a;
      v.barycentric[j] = 1.0f;
      // Offset by one so that 0 is left to mean background.
      v.pick_id = i + 1;
      v.edges = mask;
      v.plane = plane != plane_of.end() ? plane->second : no_plane;
      vertices.push_back(v);
    }
  }

  std::vector<detail::VertexRecord> lines;
  for (const Overlay& overlay : scene.overlays) {
    if (overlay.kind != OverlayKind::polyline && overlay.kind != OverlayKind::measurement) continue;
    // Two vertices per point is slightly more than the points can produce, so the test holds
    // before anything is added.
    if ((lines.size() + 2 * overlay.points.size()) * detail::vertex_bytes > most_bytes)
      return false;
    // Each pair of neighbouring points becomes a separate line, so four points give three lines
    // and six vertices. Fewer than two points give none.
    for (std::size_t k = 1; k < overlay.points.size(); ++k) {
      lines.push_back(line_vertex(overlay.points[k - 1], overlay.color));
      lines.push_back(line_vertex(overlay.points[k], overlay.color));
    }
  }

  // Nothing below refuses the scene for its size, so the old buffers can go now, before the new
  // ones are allocated.
  release_scene();
  const WGPUBufferUsage usage = WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst;
  if (!vertices.empty()) {
    mesh_vertices =
        make_buffer("orvel-mesh-vertices", usage, vertices.size() * detail::vertex_bytes);
    if (mesh_vertices) {
      wgpuQueueWriteBuffer(queue(), mesh_vertices.get(), 0, vertices.data(),
                           vertices.size() * detail::vertex_bytes);
    }
  }
  if (!lines.empty()) {
    overlay_vertices =
        make_buffer("orvel-overlay-vertices", usage, lines.size() * detail::vertex_bytes);
    if (overlay_vertices) {
      wgpuQueueWriteBuffer(queue(), overlay_vertices.get(), 0, lines.data(),
                           lines.size() * detail::vertex_bytes);
    }
  }
  // A valid scene has at least one triangle, so the mesh buffer is needed.
  if (!mesh_vertices || (!lines.empty() && !overlay_vertices)) {
    // Drops whichever buffer was made, so a mesh isn't kept without its overlays.
    release_scene();
    return false;
  }
  mesh_vertex_count = static_cast<std::uint32_t>(vertices.size());
  overlay_vertex_count = static_cast<std::uint32_t>(lines.size());
  // Set once the buffers are filled; from here on, scenes that match this key skip the upload.
  vertex_key = VertexKey::of(scene);
  ++counts.vertices;
  return true;
}

// Turns the selection's outline into screen-aligned quads of constant pixel width. They depend on
// the camera and the image size, unlike the mesh vertices, so they are kept per scene and not
// under vertex_key.
bool Backend::Impl::build_mark(const std::shared_ptr<const SceneSnapshot>& scene) {
  if (mark_scene == scene && mark_sequence == scene->sequence) return true;
  mark_scene = scene;
  mark_sequence = scene->sequence;
  mark_vertices.reset();
  mark_vertex_count = 0;
  ++counts.marks;
  const std::vector<OutlineSegment> segments = selection_outline(*scene);
  if (segments.empty()) return true;

  const double width = display.width;
  const double height = display.height;
  const std::array<float, 16> m = view_projection(scene->camera, width / height);
  // The widths below are full widths in pixels, hence the half. At scale 1 the lines are 7 and 2.5
  // pixels wide, and a smaller scale doesn't thin them further.
  const double s = std::max(display.scale, 1.0) * 0.5;
  struct Screen {
    double x, y;
  };
  const auto to_screen = [&](Vec3 p, Screen& out) {
    // The matrix is stored by columns, so a row is read in steps of four. The depth row is skipped
    // because the mark is drawn without depth.
    const double cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // A point at or behind the eye has no usable projection, and dividing by a w near zero would
    // throw it far off.
    if (cw <= 1e-9) return false;
    // Clip x of 0.5 in an 800 pixel wide image lands at 600. Clip y points up while pixel rows run
    // down, hence the minus sign.
    out = {(0.5 + 0.5 * cx / cw) * width, (0.5 - 0.5 * cy / cw) * height};
    return true;
  };
  // The inverse of the mapping above, back from pixels to clip space.
  const auto clip = [&](double x, double y) {
    return Vec3{2.0 * x / width - 1.0, 1.0 - 2.0 * y / height, 0.0};
  };

  std::vector<detail::VertexRecord> vertices;
  const struct {
    double half_width;
    Color color;
  } passes[2] = {{7.0 * s, {0.02f, 0.025f, 0.035f, 1.0f}}, {2.5 * s, {1.0f, 0.86f, 0.46f, 1.0f}}};
  // The wide dark lines for all segments come before the narrow light ones. With no depth buffer
  // later triangles cover earlier ones, so the light core is not cut by a neighbour's dark rim.
  for (const auto& pass : passes) {
    const double h = pass.half_width;
    for (const OutlineSegment& segment : segments) {
      Screen a{}, b{};
      // A segment with either end behind the eye is dropped whole, not clipped.
      if (!to_screen(segment.start, a) || !to_screen(segment.end, b)) continue;
      const double dx = b.x - a.x;
      const double dy = b.y - a.y;
      const double length = std::sqrt(dx * dx + dy * dy);
      // A segment seen end-on has no direction, so x is used; the result is a square of side 2h
      // instead of a division by zero.
      const double ux = length > 1e-9 ? dx / length : 1.0;
      const double uy = length > 1e-9 ? dy / length : 0.0;
      const double nx = -uy;
      const double ny = ux;
      // Each end is pushed out by half the width, so that segments meeting at an angle overlap and
      // leave no notch.
      const Screen a2{a.x - h * ux, a.y - h * uy};
      const Screen b2{b.x + h * ux, b.y + h * uy};
      // Two triangles that share the diagonal from the start's minus side to the end's plus
      // side... both wound through the same pair of corners.
      const Vec3 corners[6] = {
          clip(a2.x - h * nx, a2.y - h * ny), clip(a2.x + h * nx, a2.y + h * ny),
          clip(b2.x + h * nx, b2.y + h * ny), clip(a2.x - h * nx, a2.y - h * ny),
          clip(b2.x + h * nx, b2.y + h * ny), clip(b2.x - h * nx, b2.y - h * ny)};
      for (const Vec3& corner : corners) vertices.push_back(line_vertex(corner, pass.color));
    }
  }
  // Every segment may have been dropped; the count is then still 0 and encode_mark draws nothing.
  if (vertices.empty()) return true;
  mark_vertices =
      make_buffer("orvel-mark-vertices", WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst,
                  vertices.size() * detail::vertex_bytes);
  if (!mark_vertices) return false;
  wgpuQueueWriteBuffer(queue(), mark_vertices.get(), 0, vertices.data(),
                       vertices.size() * detail::vertex_bytes);
  mark_vertex_count = static_cast<std::uint32_t>(vertices.size());
  return true;
}

// Queue writes take effect before any commands submitted after them, so each block holds one value
// per submission. That is why a frame traces at most one sample: a second write before the submit
// would replace the first for both.
void Backend::Impl::write_uniforms(const SceneSnapshot& scene, std::uint32_t sample, bool draft) {
  const FrameBlock frame = frame_block(scene, display, sample);
  wgpuQueueWriteBuffer(queue(), frame_uniforms.get(), 0, &frame, sizeof frame);
  if (scene.mode == ViewMode::gem) {
    const GemBlock gem = gem_block(scene, sample);
    wgpuQueueWriteBuffer(queue(), gem_uniforms.get(), 0, &gem, sizeof gem);
    const PostBlock post = post_block(scene, display, draft);
    wgpuQueueWriteBuffer(queue(), post_uniforms.get(), 0, &post, sizeof post);
  }
}

void Backend::Impl::encode_gem_sample(WGPUCommandEncoder encoder, std::uint32_t sample,
                                      bool draft) {
  // A draft halves the viewport each way and so fills a quarter of the pixels. The load
  // operation's clear isn't limited by the viewport and still covers the whole target.
  const auto quarter = [&](WGPURenderPassEncoder pass) {
    if (!draft) return;
    wgpuRenderPassEncoderSetViewport(pass, 0.0f, 0.0f, static_cast<float>(display.width) / 2.0f,
                                     static_cast<float>(display.height) / 2.0f, 0.0f, 1.0f);
  };
  {
    // The mesh is drawn with the cover pipeline first, then a single triangle with the gem
    // pipeline, both into the same colour and depth attachments. The result is stored because the
    // resolve pass reads it.
    Pass pass(encoder, "orvel-gem-pass", hdr_msaa.view.get(), nullptr, WGPULoadOp_Clear,
              WGPUStoreOp_Store, transparent, msaa_depth.view.get());
    quarter(pass.encoder);
    wgpuRenderPassEncoderSetBindGroup(pass.encoder, 0, stone_bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderSetPipeline(pass.encoder, cover_pipeline.get());
    wgpuRenderPassEncoderSetVertexBuffer(pass.encoder, 0, mesh_vertices.get(), 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderDraw(pass.encoder, mesh_vertex_count, 1, 0, 0);
    wgpuRenderPassEncoderSetPipeline(pass.encoder, gem_pipeline.get());
    wgpuRenderPassEncoderDraw(pass.encoder, 3, 1, 0, 0);
  }
  {
    Pass pass(encoder, "orvel-resolve-pass", hdr.view.get(), nullptr, WGPULoadOp_Clear,
              WGPUStoreOp_Store, transparent, nullptr);
    quarter(pass.encoder);
    wgpuRenderPassEncoderSetPipeline(pass.encoder, resolve_pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass.encoder, 0, resolve_bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass.encoder, 3, 1, 0, 0);
  }
  {
    // Sample 0 clears what earlier scenes or a draft left behind; later samples have to load the
    // sum they add to.
    Pass pass(encoder, "orvel-accumulate-pass", accumulation.view.get(), nullptr,
              sample == 0 ? WGPULoadOp_Clear : WGPULoadOp_Load, WGPUStoreOp_Store, transparent,
              nullptr);
    quarter(pass.encoder);
    // The share that a running mean gives its newest member: 1 for sample 0, 1/2 for sample 1, 1/4
    // for sample 3. All samples then count equally, whatever the total will be.
    const double weight = 1.0 / (static_cast<double>(sample) + 1.0);
    const WGPUColor constant{weight, weight, weight, weight};
    wgpuRenderPassEncoderSetPipeline(pass.encoder, accumulate_pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass.encoder, 0, post_hdr_bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderSetBlendConstant(pass.encoder, &constant);
    wgpuRenderPassEncoderDraw(pass.encoder, 3, 1, 0, 0);
  }
  // Drafts are counted apart, since they add nothing to the accumulated samples.
  ++(draft ? counts.drafts : counts.samples);
}

// Rebuilds the final image from the accumulation, even in a frame that traced nothing. This also
// removes the previous mark, which is drawn on the final image and leaves the accumulation
// untouched.
void Backend::Impl::encode_tonemap(WGPUCommandEncoder encoder) {
  Pass pass(encoder, "orvel-tonemap-pass", color.view.get(), nullptr, WGPULoadOp_Clear,
            WGPUStoreOp_Store, {0.0, 0.0, 0.0, 1.0}, nullptr);
  wgpuRenderPassEncoderSetPipeline(pass.encoder, tonemap_pipeline.get());
  wgpuRenderPassEncoderSetBindGroup(pass.encoder, 0, post_accumulation_bind_group.get(), 0,
                                    nullptr);
  wgpuRenderPassEncoderDraw(pass.encoder, 3, 1, 0, 0);
}

void Backend::Impl::encode_engineering(WGPUCommandEncoder encoder, const SceneSnapshot& scene) {
  const Color& c = scene.display.clear;
  // Drawing goes to the multisampled target and is resolved into the final image when the pass
  // ends, so the multisampled content itself can be discarded.
  Pass pass(encoder, "orvel-color-pass", msaa_color.view.get(), color.view.get(), WGPULoadOp_Clear,
            WGPUStoreOp_Discard, {c.r, c.g, c.b, c.a}, msaa_depth.view.get());
  wgpuRenderPassEncoderSetPipeline(pass.encoder, mesh_pipeline.get());
  wgpuRenderPassEncoderSetBindGroup(pass.encoder, 0, stone_bind_group.get(), 0, nullptr);
  wgpuRenderPassEncoderSetVertexBuffer(pass.encoder, 0, mesh_vertices.get(), 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderDraw(pass.encoder, mesh_vertex_count, 1, 0, 0);
  // Without lines there is no overlay buffer to bind. The bind group set above stays in force for
  // this draw.
  if (overlay_vertex_count > 0) {
    wgpuRenderPassEncoderSetPipeline(pass.encoder, overlay_pipeline.get());
    wgpuRenderPassEncoderSetVertexBuffer(pass.encoder, 0, overlay_vertices.get(), 0,
                                         WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderDraw(pass.encoder, overlay_vertex_count, 1, 0, 0);
  }
}

// Loads the image instead of clearing it, so it must follow the tonemap or engineering pass, both
// of which clear the same target.
void Backend::Impl::encode_mark(WGPUCommandEncoder encoder) {
  if (mark_vertex_count == 0) return;
  Pass pass(encoder, "orvel-mark-pass", color.view.get(), nullptr, WGPULoadOp_Load,
            WGPUStoreOp_Store, transparent, nullptr);
  wgpuRenderPassEncoderSetPipeline(pass.encoder, mark_pipeline.get());
  wgpuRenderPassEncoderSetVertexBuffer(pass.encoder, 0, mark_vertices.get(), 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderDraw(pass.encoder, mark_vertex_count, 1, 0, 0);
}

// Draws the ids at full size even when the gem image is a draft, using the frame uniforms written
// for this frame. They stay in the target while later frames show the same scene.
void Backend::Impl::encode_pick(WGPUCommandEncoder encoder) {
  Pass pass(encoder, "orvel-pick-pass", pick_target.view.get(), nullptr, WGPULoadOp_Clear,
            WGPUStoreOp_Store, transparent, pick_depth.view.get());
  wgpuRenderPassEncoderSetPipeline(pass.encoder, pick_pipeline.get());
  wgpuRenderPassEncoderSetBindGroup(pass.encoder, 0, stone_bind_group.get(), 0, nullptr);
  wgpuRenderPassEncoderSetVertexBuffer(pass.encoder, 0, mesh_vertices.get(), 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderDraw(pass.encoder, mesh_vertex_count, 1, 0, 0);
  ++counts.picks;
}

// Checks, uploads, encodes and submits one frame. The sample count, draft flag and last scene
// advance at the very end, so a frame that fails on the way isn't counted as traced.
Result<FrameResult> Backend::Impl::render(std::shared_ptr<const SceneSnapshot> scene,
                                          bool capture) {
  // Must come before the state check, which would otherwise still see a ready backend after its
  // device has gone.
  notice_released_device("render");
  if (status.state != DeviceState::ready) return fail<FrameResult>(not_ready("render"));
  if (!scene) {
    return fail<FrameResult>({error(DiagnosticCode::invalid_input, "render", "null scene", false)});
  }
  // The code below dereferences the mesh and the gem without checks of its own, so validation has
  // to come first.
  if (std::vector<Diagnostic> findings = validate(*scene); !findings.empty()) {
    return fail<FrameResult>(std::move(findings));
  }
  std::vector<Diagnostic> failure;
  // Collects an error left over from before this frame; the call at the end collects those the
  // frame itself caused.
  if (take_device_failure("render", failure)) return fail<FrameResult>(std::move(failure));
  // Comes before the uploads and uniforms, which work with the stored display size and the targets
  // made for it.
  if (scene->display.width != display.width || scene->display.height != display.height) {
    auto resized = resize(scene->display);
    if (!resized) return fail<FrameResult>(std::move(resized.error()));
  }
  const bool gem_mode = scene->mode == ViewMode::gem;
  if (gem_mode && !upload_planes(scene->gem->planes)) {
    return fail<FrameResult>(
        {error(DiagnosticCode::frame_failed, "render", "gem plane upload failed", false)});
  }
  // The upload runs when there is no key yet or the key no longer matches.
  if (!(vertex_key && vertex_key->matches(*scene)) && !upload_scene(scene)) {
    return fail<FrameResult>(
        {error(DiagnosticCode::frame_failed, "render", "vertex upload failed", false)});
  }
  const std::uint32_t target = gem_mode ? scene->gem->samples : 1;
  const bool new_scene = scene != last_scene;
  // A new scene that traces just what the last one did (another selection,
  // which only the mark shows) keeps the samples traced so far.
  if (new_scene && !(last_scene && traces_alike(*scene, *last_scene))) {
    sample_count = 0;
    drafted = false;
  }
  // A draft stands in for the first sample of a scene; it is traced once.
  const bool draft = gem_mode && first_frame_draft && sample_count == 0 && !drafted;
  // With drafts on and two samples wanted, the first frame draws the draft, the second sample 0
  // and the third sample 1. Later frames trace nothing and repeat the tonemap.
  const bool adds_sample = gem_mode && sample_count < target && !draft;
  // Frames that add no sample use sample 0's uniforms, so the engineering view has the same jitter
  // every time.
  const std::uint32_t sample = adds_sample ? sample_count : 0;
  write_uniforms(*scene, sample, draft);

  detail::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
  if (!encoder) {
    return fail<FrameResult>(
        {error(DiagnosticCode::frame_failed, "render", "command encoder failed", false)});
  }
  if (!build_mark(scene)) {
    return fail<FrameResult>(
        {error(DiagnosticCode::frame_failed, "render", "mark upload failed", false)});
  }
  if (gem_mode) {
    // For a draft the count is 0, so it clears the accumulation with full weight. The real sample
    // 0 clears it again, so the draft never enters the mean.
    if (adds_sample || draft) encode_gem_sample(encoder.get(), sample_count, draft);
    encode_tonemap(encoder.get());
  } else {
    encode_engineering(encoder.get(), *scene);
  }
  encode_mark(encoder.get());
  // Runs for each new scene object, even one that keeps its samples, because the mesh or view may
  // have changed.
  if (new_scene) encode_pick(encoder.get());

  const std::uint32_t width = display.width;
  const std::uint32_t height = display.height;
  // WebGPU wants the rows of a texture copy to start at multiples of 256 bytes. A width of 100
  // needs 400 bytes and is padded to 512; a width of 64 needs exactly 256.
  const std::uint32_t bytes_per_row = (width * 4 + 255) / 256 * 256;
  detail::Buffer readback;
  if (capture) {
    readback = make_readback(static_cast<std::uint64_t>(bytes_per_row) * height);
    if (!readback) {
      return fail<FrameResult>(
          {error(DiagnosticCode::frame_failed, "render", "readback buffer failed", false)});
    }
    WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
    source.texture = color.texture.get();
    source.mipLevel = 0;
    source.origin = {0, 0, 0};
    source.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyBufferInfo destination = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
    destination.buffer = readback.get();
    destination.layout.offset = 0;
    destination.layout.bytesPerRow = bytes_per_row;
    destination.layout.rowsPerImage = height;
    const WGPUExtent3D extent{width, height, 1};
    wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
  }
  detail::CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  if (!commands) {
    return fail<FrameResult>(
        {error(DiagnosticCode::frame_failed, "render", "command encoding failed", false)});
  }
  const WGPUCommandBuffer submitted = commands.get();
  wgpuQueueSubmit(queue(), 1, &submitted);

  FrameResult result;
  if (capture) {
    // Has to follow the submit, which carries the copy into this buffer. The padded row length is
    // passed along with the width so that the rows can be told from their padding.
    auto rows = map_rows(readback.get(), static_cast<std::uint64_t>(bytes_per_row) * height,
                         bytes_per_row, width, height);
    if (!rows) return fail<FrameResult>(std::move(rows.error()));
    ConformanceFrame frame;
    frame.width = width;
    frame.height = height;
    frame.rgba = std::move(*rows);
    result.frame = std::move(frame);
  }
  // Checked before the counters below move, so a sample that hit a device error is not counted.
  if (take_device_failure("render", failure)) return fail<FrameResult>(std::move(failure));

  if (adds_sample) ++sample_count;
  drafted = drafted || draft;
  // The scene pointer is moved from here and must not be used below.
  last_scene = std::move(scene);
  ++status.frames_submitted;
  status.frames_completed = status.frames_submitted;
  status.samples_accumulated = gem_mode ? sample_count : 0;
  status.samples_target = gem_mode ? target : 0;
  // Copied after the updates, so the caller sees the counts including this frame.
  result.status = status;
  return result;
}

Result<FrameResult> Backend::render(std::shared_ptr<const SceneSnapshot> scene, bool capture) {
  return impl_->render(std::move(scene), capture);
}

}  // namespace orvel::renderer::wgpu
