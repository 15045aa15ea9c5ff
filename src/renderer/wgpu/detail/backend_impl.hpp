/*
 * Move-only handles own the GPU objects, so replacing a member releases its predecessor. The
 * render path compares the incoming scene with vertex_key, uploaded_planes and mark_scene to
 * choose which buffers to rebuild, and with last_scene to choose whether the sample count carries
 * on. The encode methods record passes into an encoder that the caller finishes and submits. The
 * context is declared first among the data members, so implicit destruction drops the GPU handles
 * before this object's share of the context.
 */
#pragma once

// The WebGPU backend's private state, shared by its set-up, frame, picking
// and readback sources.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "renderer/wgpu/wgpu.hpp"

namespace orvel::renderer::wgpu {

namespace detail {

// Move-only owner of one WebGPU object: released when destroyed or replaced.
template <typename T, void (*Release)(T)>
class Handle {
 public:
  Handle() = default;
  // Takes over a reference that the caller already owns; no reference is added, so the caller must
  // not release it as well.
  explicit Handle(T handle) noexcept : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    // Empties the source before releasing what this object held, so exactly one of the two is left
    // to release the moved handle.
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }

  // Without an argument this empties the handle. The argument must not be the handle already held,
  // which would be released and then kept.
  void reset(T handle = nullptr) noexcept {
    if (handle_ != nullptr) Release(handle_);
    handle_ = handle;
  }
  // Lends the raw handle; it stays owned here and must not be released by the caller.
  T get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

 private:
  T handle_ = nullptr;
};

using ShaderModule = Handle<WGPUShaderModule, wgpuShaderModuleRelease>;
using BindGroupLayout = Handle<WGPUBindGroupLayout, wgpuBindGroupLayoutRelease>;
using PipelineLayout = Handle<WGPUPipelineLayout, wgpuPipelineLayoutRelease>;
using RenderPipeline = Handle<WGPURenderPipeline, wgpuRenderPipelineRelease>;
using BindGroup = Handle<WGPUBindGroup, wgpuBindGroupRelease>;
using Buffer = Handle<WGPUBuffer, wgpuBufferRelease>;
using Texture = Handle<WGPUTexture, wgpuTextureRelease>;
using TextureView = Handle<WGPUTextureView, wgpuTextureViewRelease>;
using CommandEncoder = Handle<WGPUCommandEncoder, wgpuCommandEncoderRelease>;
using CommandBuffer = Handle<WGPUCommandBuffer, wgpuCommandBufferRelease>;

// Sizes of the uniform blocks and of one vertex record, in bytes.
inline constexpr std::uint64_t frame_bytes = 192;
// Eight leading vectors and 64 light vectors of 16 bytes each: (8 + 64) * 16 = 1152.
inline constexpr std::uint64_t gem_bytes = 1152;
inline constexpr std::uint64_t post_bytes = 64;
// A plane is packed as four floats, its normal and then its offset.
inline constexpr std::uint64_t plane_bytes = 16;
inline constexpr std::uint64_t spectrum_rows = 301;
inline constexpr std::uint64_t spectrum_bytes = spectrum_rows * 16;
inline constexpr std::uint64_t vertex_bytes = 64;
inline constexpr std::uint32_t msaa_samples = 4;

// One 64-byte vertex record as sixteen little-endian words.
struct VertexRecord {
  float position[3];
  float normal[3];
  float color[4];
  // Mesh corners have a single 1 at their own index; line vertices have 1 in all three places.
  float barycentric[3];
  // The triangle's index + 1; 0 for line vertices.
  std::uint32_t pick_id;
  // Bit j is set when the edge opposite corner j borders another facet or nothing.
  std::uint32_t edges;
  std::uint32_t plane;
};
// Buffers are sized as count * vertex_bytes and filled by a raw copy, so padding here would shift
// every later record.
static_assert(sizeof(VertexRecord) == vertex_bytes);

}  // namespace detail

class Backend::Impl {
 public:
  // What the scene vertex buffers were built from.
  struct VertexKey {
    // The three shared pointers are compared by address, not content. Holding them here also keeps
    // the old objects alive, so a new object can't reuse an address and pass for the old one.
    std::shared_ptr<const MeshSnapshot> mesh;
    std::shared_ptr<const std::vector<FacetStyle>> facet_styles;
    std::shared_ptr<const std::vector<FacetPlane>> planes;
    std::vector<std::string> selected;
    std::optional<std::string> hovered;
    ViewMode mode = ViewMode::semantic;
    std::vector<Overlay> overlays;

    // This and matches() must cover the same fields; one left out of either would leave stale
    // vertices on screen or break the reuse.
    static VertexKey of(const SceneSnapshot& scene);
    bool matches(const SceneSnapshot& scene) const;
  };

  // The view is declared after its texture, so it is released first on destruction.
  struct Target {
    detail::Texture texture;
    detail::TextureView view;
  };

  Impl(std::shared_ptr<Context> context, bool owns);
  ~Impl();

  // Set-up.
  Result<RenderStatus> initialize(const DisplaySettings& settings);
  Result<RenderStatus> resize(const DisplaySettings& settings);
  void shutdown();
  Diagnostic error(DiagnosticCode code, std::string stage, std::string reason,
                   bool recoverable) const;
  std::vector<Diagnostic> not_ready(std::string stage) const;
  // A ready backend whose shared device is gone becomes lost.
  void notice_released_device(std::string_view stage);
  detail::ShaderModule make_shader(std::string_view label, std::string_view wgsl) const;
  detail::Buffer make_buffer(std::string_view label, WGPUBufferUsage usage,
                             std::uint64_t size) const;
  bool create_pipelines();
  bool create_targets(const DisplaySettings& settings);
  // Needed again whenever planes_buffer is replaced, because a bind group refers to one particular
  // buffer.
  bool create_bind_group();
  void release_gpu();
  void release_targets();
  void release_scene();
  WGPUDevice device() const;
  WGPUQueue queue() const;

  // Frames.
  Result<FrameResult> render(std::shared_ptr<const SceneSnapshot> scene, bool capture);
  // Returns true when the frame must fail; a lost device replaces `out`, any other error is
  // appended to it.
  bool take_device_failure(std::string_view stage, std::vector<Diagnostic>& out);
  bool upload_planes(const std::shared_ptr<const std::vector<FacetPlane>>& planes);
  bool upload_scene(const std::shared_ptr<const SceneSnapshot>& scene);
  bool build_mark(const std::shared_ptr<const SceneSnapshot>& scene);
  void write_uniforms(const SceneSnapshot& scene, std::uint32_t sample, bool draft);
  // A draft traces into the top left quarter of the targets.
  void encode_gem_sample(WGPUCommandEncoder encoder, std::uint32_t sample, bool draft);
  void encode_tonemap(WGPUCommandEncoder encoder);
  void encode_engineering(WGPUCommandEncoder encoder, const SceneSnapshot& scene);
  void encode_mark(WGPUCommandEncoder encoder);
  void encode_pick(WGPUCommandEncoder encoder);

  // Picking, readback and faults.
  Result<std::optional<PickResult>> pick(PickQuery query) const;
  Result<RenderStatus> inject_conformance_fault(ConformanceFault fault);
  detail::Buffer make_readback(std::uint64_t size) const;
  Result<std::vector<std::uint8_t>> map_rows(WGPUBuffer buffer, std::uint64_t size,
                                             std::uint32_t bytes_per_row, std::uint32_t width,
                                             std::uint32_t height) const;

  // 1.
  std::shared_ptr<Context> context;
  bool owns_context = false;
  // 2.
  detail::ShaderModule stone_shader;
  detail::ShaderModule post_shader;
  detail::ShaderModule resolve_shader;
  detail::BindGroupLayout resolve_layout;
  detail::PipelineLayout resolve_pipeline_layout;
  detail::RenderPipeline resolve_pipeline;
  detail::BindGroup resolve_bind_group;
  // 3.
  detail::BindGroupLayout stone_layout;
  detail::BindGroupLayout post_layout;
  detail::PipelineLayout stone_pipeline_layout;
  detail::PipelineLayout post_pipeline_layout;
  // 4.
  detail::RenderPipeline mesh_pipeline;
  detail::RenderPipeline overlay_pipeline;
  detail::RenderPipeline mark_pipeline;
  detail::PipelineLayout mark_pipeline_layout;
  detail::ShaderModule mark_shader;
  detail::RenderPipeline pick_pipeline;
  detail::RenderPipeline cover_pipeline;
  detail::RenderPipeline gem_pipeline;
  detail::RenderPipeline accumulate_pipeline;
  detail::RenderPipeline tonemap_pipeline;
  // 5.
  detail::Buffer frame_uniforms;
  detail::Buffer gem_uniforms;
  detail::Buffer post_uniforms;
  detail::Buffer planes_buffer;
  // Counted in planes, not bytes. A shorter list reuses the buffer, so this may exceed the current
  // plane count.
  std::uint64_t plane_capacity = 0;
  detail::Buffer spectrum_buffer;
  detail::BindGroup stone_bind_group;
  // 6.
  Target msaa_color;
  // The final image: the tonemap or the engineering resolve fills it, the mark is drawn over it,
  // and a capture copies from it.
  Target color;
  Target msaa_depth;
  Target pick_target;
  Target pick_depth;
  // A gem sample goes from here to hdr by the resolve pass, and from there into accumulation by a
  // weighted blend.
  Target hdr_msaa;
  Target hdr;
  Target accumulation;
  detail::BindGroup post_hdr_bind_group;
  detail::BindGroup post_accumulation_bind_group;
  // 7.
  detail::Buffer mesh_vertices;
  std::uint32_t mesh_vertex_count = 0;
  detail::Buffer overlay_vertices;
  detail::Buffer mark_vertices;
  std::uint32_t mark_vertex_count = 0;
  std::shared_ptr<const SceneSnapshot> mark_scene;
  // Checked along with the pointer, so a changed sequence number rebuilds the mark even for the
  // same scene object.
  std::uint64_t mark_sequence = 0;
  std::uint32_t overlay_vertex_count = 0;
  // Empty means that no upload can be reused, so the next frame uploads.
  std::optional<VertexKey> vertex_key;
  std::shared_ptr<const std::vector<FacetPlane>> uploaded_planes;
  // 8.
  std::uint32_t sample_count = 0;
  // The scene of the last frame that succeeded. The pick pass runs when the incoming pointer
  // differs from it.
  std::shared_ptr<const SceneSnapshot> last_scene;
  // Whether a scene's trace starts with a draft, and whether the current
  // scene has had it.
  bool first_frame_draft = false;
  bool drafted = false;
  // 9.
  DisplaySettings display;
  // 10.
  RenderStatus status;
  // Raised as uploads and passes happen, so reuse between frames shows as counts that stand still.
  UploadCounts counts;
};

}  // namespace orvel::renderer::wgpu
