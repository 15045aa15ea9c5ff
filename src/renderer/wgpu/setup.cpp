// The backend's set-up and tear-down: shader modules, layouts, pipelines,
// uniform and storage buffers, the offscreen targets, and their release.
#include <array>
#include <utility>

#include "renderer/gem/gem.hpp"
#include "renderer/wgpu/detail/backend_impl.hpp"
#include "renderer/wgpu/detail/shaders.hpp"
#include "renderer/wgpu/detail/text.hpp"

namespace orvel::renderer::wgpu {

using detail::view_of;

namespace {

// T cannot be deduced from the argument, so each caller names the value type of the Result it
// returns.
template <typename T>
Result<T> fail(std::vector<Diagnostic> diagnostics) {
  return std::unexpected(std::move(diagnostics));
}

// The scene vertex layout: one 64-byte record per vertex.
constexpr std::array<WGPUVertexAttribute, 7> scene_attributes{{
    {nullptr, WGPUVertexFormat_Float32x3, 0, 0},
    {nullptr, WGPUVertexFormat_Float32x3, 12, 1},
    {nullptr, WGPUVertexFormat_Float32x4, 24, 2},
    {nullptr, WGPUVertexFormat_Float32x3, 40, 3},
    {nullptr, WGPUVertexFormat_Uint32, 52, 4},
    {nullptr, WGPUVertexFormat_Uint32, 56, 5},
    {nullptr, WGPUVertexFormat_Uint32, 60, 6},
}};
// The mark reads position and colour from the same records.
constexpr std::array<WGPUVertexAttribute, 2> mark_attributes{{
    {nullptr, WGPUVertexFormat_Float32x3, 0, 0},
    {nullptr, WGPUVertexFormat_Float32x4, 24, 1},
}};

// Holds what differs between the pipelines; make_pipeline fills in the rest. Shapes are copied and
// then adjusted, so a change to a base shape reaches the ones derived from it. Handles, views and
// pointers are borrowed and must stay alive until make_pipeline returns.
struct PipelineShape {
  std::string_view label;
  WGPUPipelineLayout layout = nullptr;
  WGPUShaderModule module = nullptr;
  std::string_view vertex_entry;
  std::string_view fragment_entry;
  const WGPUVertexAttribute* attributes = nullptr;  // null: no vertex buffer
  std::size_t attribute_count = 0;
  WGPUPrimitiveTopology topology = WGPUPrimitiveTopology_TriangleList;
  WGPUFrontFace front_face = WGPUFrontFace_CCW;
  WGPUCullMode cull = WGPUCullMode_None;
  // When this is false, depth_write and depth_compare have no effect, because no depth state is
  // attached.
  bool depth = false;
  bool depth_write = false;
  WGPUCompareFunction depth_compare = WGPUCompareFunction_Less;
  std::uint32_t samples = 1;
  WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;
  const WGPUBlendState* blend = nullptr;
  bool color_write = true;
};

// Returns an empty handle when the layout or module is missing, so create_pipelines can carry on
// and test the results together at its end. The descriptor points at local structs, which live
// until the creation call returns.
detail::RenderPipeline make_pipeline(WGPUDevice device, const PipelineShape& shape) {
  if (shape.layout == nullptr || shape.module == nullptr) return {};
  WGPUVertexBufferLayout buffer = WGPU_VERTEX_BUFFER_LAYOUT_INIT;
  buffer.stepMode = WGPUVertexStepMode_Vertex;
  // The stride is a whole vertex record even when a pipeline reads only part of it, as the mark
  // does with two attributes.
  buffer.arrayStride = detail::vertex_bytes;
  buffer.attributeCount = shape.attribute_count;
  buffer.attributes = shape.attributes;

  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = shape.format;
  target.blend = shape.blend;
  // An empty write mask keeps the colour target in the pipeline, as its pass requires, while
  // leaving the colours unchanged.
  target.writeMask = shape.color_write ? WGPUColorWriteMask_All : WGPUColorWriteMask_None;
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = shape.module;
  fragment.entryPoint = view_of(shape.fragment_entry);
  fragment.targetCount = 1;
  fragment.targets = &target;

  WGPUDepthStencilState depth = WGPU_DEPTH_STENCIL_STATE_INIT;
  depth.format = WGPUTextureFormat_Depth32Float;
  depth.depthWriteEnabled = shape.depth_write ? WGPUOptionalBool_True : WGPUOptionalBool_False;
  depth.depthCompare = shape.depth_compare;

  WGPURenderPipelineDescriptor descriptor = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  descriptor.label = view_of(shape.label);
  descriptor.layout = shape.layout;
  descriptor.vertex.module = shape.module;
  descriptor.vertex.entryPoint = view_of(shape.vertex_entry);
  // A shape without attributes declares no vertex buffer, so its vertex shader must form positions
  // without vertex input.
  descriptor.vertex.bufferCount = shape.attributes != nullptr ? 1 : 0;
  descriptor.vertex.buffers = shape.attributes != nullptr ? &buffer : nullptr;
  descriptor.primitive.topology = shape.topology;
  descriptor.primitive.stripIndexFormat = WGPUIndexFormat_Undefined;
  descriptor.primitive.frontFace = shape.front_face;
  descriptor.primitive.cullMode = shape.cull;
  descriptor.depthStencil = shape.depth ? &depth : nullptr;
  descriptor.multisample.count = shape.samples;
  descriptor.multisample.mask = 0xFFFFFFFFu;
  descriptor.multisample.alphaToCoverageEnabled = WGPU_FALSE;
  descriptor.fragment = &fragment;
  return detail::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

// Describes one buffer slot. A nonzero min_size makes the size check happen when the bind group is
// created; zero would put it off until the draw.
WGPUBindGroupLayoutEntry buffer_entry(std::uint32_t binding, WGPUShaderStage visibility,
                                      WGPUBufferBindingType type, std::uint64_t min_size) {
  WGPUBindGroupLayoutEntry entry = WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT;
  entry.binding = binding;
  entry.visibility = visibility;
  entry.buffer.type = type;
  entry.buffer.hasDynamicOffset = WGPU_FALSE;
  entry.buffer.minBindingSize = min_size;
  return entry;
}

// The unfilterable type means that texels are loaded directly and not through a filtering sampler.
// WebGPU also rules out the filterable float type for multisampled textures, so one setting serves
// both cases.
WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding, bool multisampled) {
  WGPUBindGroupLayoutEntry entry = WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT;
  entry.binding = binding;
  entry.visibility = WGPUShaderStage_Fragment;
  entry.texture.sampleType = WGPUTextureSampleType_UnfilterableFloat;
  entry.texture.viewDimension = WGPUTextureViewDimension_2D;
  entry.texture.multisampled = multisampled ? WGPU_TRUE : WGPU_FALSE;
  return entry;
}

detail::BindGroupLayout make_layout(WGPUDevice device, std::string_view label,
                                    const WGPUBindGroupLayoutEntry* entries, std::size_t count) {
  WGPUBindGroupLayoutDescriptor descriptor = WGPU_BIND_GROUP_LAYOUT_DESCRIPTOR_INIT;
  descriptor.label = view_of(label);
  descriptor.entryCount = count;
  descriptor.entries = entries;
  return detail::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

// A null group gives a layout with no bind groups, which the mark pipeline wants. A group layout
// that failed to be created would look the same here, so create_pipelines tests those layouts
// separately.
detail::PipelineLayout make_pipeline_layout(WGPUDevice device, std::string_view label,
                                            WGPUBindGroupLayout group) {
  WGPUPipelineLayoutDescriptor descriptor = WGPU_PIPELINE_LAYOUT_DESCRIPTOR_INIT;
  descriptor.label = view_of(label);
  descriptor.bindGroupLayoutCount = group != nullptr ? 1 : 0;
  descriptor.bindGroupLayouts = group != nullptr ? &group : nullptr;
  return detail::PipelineLayout(wgpuDeviceCreatePipelineLayout(device, &descriptor));
}

// Binds from the start of the buffer. The size must lie within the buffer and reach the minimum
// given in the matching layout entry.
WGPUBindGroupEntry buffer_binding(std::uint32_t binding, WGPUBuffer buffer, std::uint64_t size) {
  WGPUBindGroupEntry entry = WGPU_BIND_GROUP_ENTRY_INIT;
  entry.binding = binding;
  entry.buffer = buffer;
  entry.offset = 0;
  entry.size = size;
  return entry;
}

WGPUBindGroupEntry view_binding(std::uint32_t binding, WGPUTextureView view) {
  WGPUBindGroupEntry entry = WGPU_BIND_GROUP_ENTRY_INIT;
  entry.binding = binding;
  entry.textureView = view;
  return entry;
}

// An empty result stands for a missing layout as well as a failed creation; callers test the
// handle. Binding numbers in the entries must match those in the layout.
detail::BindGroup make_bind_group(WGPUDevice device, std::string_view label,
                                  WGPUBindGroupLayout layout, const WGPUBindGroupEntry* entries,
                                  std::size_t count) {
  if (layout == nullptr) return {};
  WGPUBindGroupDescriptor descriptor = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  descriptor.label = view_of(label);
  descriptor.layout = layout;
  descriptor.entryCount = count;
  descriptor.entries = entries;
  return detail::BindGroup(wgpuDeviceCreateBindGroup(device, &descriptor));
}

// Makes the texture only. The view stays empty until create_targets adds it, and a texture that
// could not be made shows up there as a missing view.
Backend::Impl::Target make_target(WGPUDevice device, std::string_view label,
                                  const DisplaySettings& settings, WGPUTextureFormat format,
                                  std::uint32_t samples, WGPUTextureUsage usage) {
  WGPUTextureDescriptor descriptor = WGPU_TEXTURE_DESCRIPTOR_INIT;
  descriptor.label = view_of(label);
  descriptor.usage = usage;
  descriptor.dimension = WGPUTextureDimension_2D;
  descriptor.size = {settings.width, settings.height, 1};
  descriptor.format = format;
  descriptor.mipLevelCount = 1;
  descriptor.sampleCount = samples;
  Backend::Impl::Target target;
  target.texture.reset(wgpuDeviceCreateTexture(device, &descriptor));
  return target;
}

// Builds an informational entry for a successful set-up, with the stage fixed to initialize.
// Unlike error, it takes the context by reference and so needs one to exist.
Diagnostic note(const Context& context, DiagnosticCode code, std::string message,
                bool recoverable) {
  Diagnostic d;
  d.code = code;
  d.severity = severity_note;
  d.stage = "initialize";
  d.message = std::move(message);
  d.backend = context.backend();
  d.adapter = context.adapter_name();
  d.driver = context.driver();
  d.recoverable = recoverable;
  return d;
}

}  // namespace

// Does no GPU work. An owning backend starts with a null context and makes one in initialize; a
// sharing backend keeps the given context across releases.
Backend::Impl::Impl(std::shared_ptr<Context> shared, bool owns)
    : context(std::move(shared)),
      owns_context(owns) {
  status.state = DeviceState::uninitialized;
}

Backend::Impl::~Impl() {
  release_gpu();
  status.state = DeviceState::stopped;
}

// Asks the context on every call, so a device dropped by the context's owner is noticed. Null
// covers both a missing context and a context without a device.
WGPUDevice Backend::Impl::device() const { return context ? context->device() : nullptr; }
WGPUQueue Backend::Impl::queue() const { return context ? context->queue() : nullptr; }

// Also works without a context, as when creating one has failed; the backend, adapter and driver
// fields then keep their defaults.
Diagnostic Backend::Impl::error(DiagnosticCode code, std::string stage, std::string reason,
                                bool recoverable) const {
  Diagnostic d;
  d.code = code;
  d.severity = severity_error;
  d.stage = std::move(stage);
  d.message = std::string(implementation_name) + " renderer operation failed.";
  if (context) {
    d.backend = context->backend();
    d.adapter = context->adapter_name();
    d.driver = context->driver();
  }
  d.reason = std::move(reason);
  d.recoverable = recoverable;
  return d;
}

// Acts only on a ready backend. It has to run before the state test in resize, so that not_ready
// then reports a recoverable loss.
void Backend::Impl::notice_released_device(std::string_view stage) {
  // The owner of a shared context may drop its device under a ready backend;
  // that is a loss, recovered from like any other, never a crash.
  if (status.state == DeviceState::ready && device() == nullptr) {
    status.state = DeviceState::lost;
    status.diagnostics = {
        error(DiagnosticCode::device_lost, std::string(stage), "device lost", true)};
  }
}

// Only a lost device is reported as recoverable. The uninitialized, failed and stopped states
// share the other answer.
std::vector<Diagnostic> Backend::Impl::not_ready(std::string stage) const {
  if (status.state == DeviceState::lost) {
    return {error(DiagnosticCode::device_lost, std::move(stage), "device lost", true)};
  }
  return {error(DiagnosticCode::initialization_failed, std::move(stage), "renderer is not ready",
                false)};
}

// The WGSL text travels in a struct chained to the descriptor, so source has to stay alive until
// the creation call returns.
detail::ShaderModule Backend::Impl::make_shader(std::string_view label,
                                                std::string_view wgsl) const {
  WGPUShaderSourceWGSL source = WGPU_SHADER_SOURCE_WGSL_INIT;
  source.code = view_of(wgsl);
  WGPUShaderModuleDescriptor descriptor = WGPU_SHADER_MODULE_DESCRIPTOR_INIT;
  descriptor.nextInChain = &source.chain;
  descriptor.label = view_of(label);
  return detail::ShaderModule(wgpuDeviceCreateShaderModule(device(), &descriptor));
}

// The buffer starts unmapped, so contents come from queue writes or GPU copies, and both need
// CopyDst in the usage.
detail::Buffer Backend::Impl::make_buffer(std::string_view label, WGPUBufferUsage usage,
                                          std::uint64_t size) const {
  WGPUBufferDescriptor descriptor = WGPU_BUFFER_DESCRIPTOR_INIT;
  descriptor.label = view_of(label);
  descriptor.usage = usage;
  descriptor.size = size;
  descriptor.mappedAtCreation = WGPU_FALSE;
  return detail::Buffer(wgpuDeviceCreateBuffer(device(), &descriptor));
}

// Rebuilds everything from the start: release the old resources, obtain a device, then create
// pipelines and targets. It can be called in any state, which makes it the way back after a loss,
// a failure or a shutdown. Once the extent is accepted, a failure leaves the backend in the failed
// state without GPU resources.
Result<RenderStatus> Backend::Impl::initialize(const DisplaySettings& settings) {
  // The extent is checked before anything is released, so a refused call
  // leaves a working backend working.
  if (settings.width == 0 || settings.height == 0) {
    return fail<RenderStatus>(
        {error(DiagnosticCode::invalid_input, "initialize", "zero offscreen extent", false)});
  }
  // Saved before the state changes, because the recovery note below depends on whether the device
  // had been lost.
  const DeviceState previous = status.state;
  // For an owning backend this also drops the context, so each set-up gets a new device. A shared
  // context survives.
  release_gpu();
  last_scene.reset();

  // Stores the same diagnostics in status and in the returned error. They are copied into status
  // first because the return moves them away.
  const auto refuse = [this](std::vector<Diagnostic> diagnostics) {
    status.state = DeviceState::failed;
    status.diagnostics = diagnostics;
    return fail<RenderStatus>(std::move(diagnostics));
  };

  std::vector<Diagnostic> set_up_notes;
  if (owns_context) {
    auto created = Context::create(0);
    if (!created) return refuse(std::move(created.error()));
    context = std::move(*created);
    auto requested = context->request_device(nullptr);
    if (!requested) {
      std::vector<Diagnostic> diagnostics = std::move(requested.error());
      // Drops the new context, so a failed backend does not hold on to one without a usable
      // device.
      release_gpu();
      return refuse(std::move(diagnostics));
    }
    set_up_notes = std::move(requested->diagnostics);
  } else if (!context || context->device() == nullptr) {
    return refuse({error(DiagnosticCode::initialization_failed, "initialize",
                         "shared context has no device", false)});
  }

  // The order matters: the bind groups made with the targets use post_uniforms, post_layout and
  // resolve_layout, which create_pipelines makes.
  if (create_pipelines() && create_targets(settings)) {
    display = settings;
    // A fresh status is filled and then assigned whole, so diagnostics from an earlier failure or
    // loss do not carry over.
    RenderStatus ready;
    ready.state = DeviceState::ready;
    ready.backend = context->backend();
    ready.backend_name = std::string(name(ready.backend));
    ready.adapter = context->adapter_name();
    ready.driver = context->driver();
    ready.available = true;
    ready.fallback = false;
    if (owns_context) {
      ready.diagnostics = std::move(set_up_notes);
    } else {
      ready.diagnostics.push_back(
          note(*context, DiagnosticCode::adapter_selected,
               std::string(implementation_name) + " renderer uses the shared device.", false));
    }
    if (previous == DeviceState::lost) {
      ready.diagnostics.push_back(note(
          *context, DiagnosticCode::recovery_succeeded,
          std::string(implementation_name) + " recreated the device and all GPU resources.", true));
    }
    status = std::move(ready);
    return status;
  }

  // The context's own error text is preferred, and it has to be fetched before release_gpu can
  // drop the context.
  std::string reason = context->take_error();
  if (reason.empty()) reason = "pipeline or target creation failed";
  // The diagnostic is made while the context's adapter texts are still held.
  Diagnostic failure = error(DiagnosticCode::initialization_failed, "initialize", reason, false);
  release_gpu();
  return refuse({std::move(failure)});
}

// Replaces only the size-dependent targets; pipelines, buffers and device stay. A zero extent is
// refused before anything is released, so the present targets remain usable.
Result<RenderStatus> Backend::Impl::resize(const DisplaySettings& settings) {
  notice_released_device("resize");
  if (status.state != DeviceState::ready) return fail<RenderStatus>(not_ready("resize"));
  if (settings.width == 0 || settings.height == 0) {
    return fail<RenderStatus>(
        {error(DiagnosticCode::invalid_input, "resize", "zero offscreen extent", false)});
  }
  // With the extent unchanged, the targets and last_scene are kept, so pick still works on the
  // frame already drawn. The other settings are taken over.
  if (settings.width == display.width && settings.height == display.height) {
    display = settings;
    return status;
  }
  // The recorded scene belongs to pixels of the old extent. Dropping it makes pick refuse until a
  // scene is recorded again.
  last_scene.reset();
  if (!create_targets(settings)) {
    // The old targets are gone: nothing may draw until the backend is set up
    // again.
    Diagnostic failure =
        error(DiagnosticCode::frame_failed, "resize", "offscreen target recreation failed", false);
    // create_targets can stop with some of the new targets made; this clears them.
    release_targets();
    status.state = DeviceState::failed;
    status.diagnostics = {failure};
    return fail<RenderStatus>({std::move(failure)});
  }
  display = settings;
  return status;
}

// Leaves the backend stopped but reusable: initialize makes a new context for an owning backend
// and goes on using a shared one.
void Backend::Impl::shutdown() {
  release_gpu();
  last_scene.reset();
  status.state = DeviceState::stopped;
}

// Creates everything that does not depend on the frame extent. The buffers and stone_layout are
// tested midway because the bind group needs them; the pipelines and remaining objects are tested
// together at the end. On false, some objects may exist, and initialize releases them.
bool Backend::Impl::create_pipelines() {
  const WGPUDevice dev = device();
  stone_shader = make_shader("orvel-stone-wgsl", detail::stone_wgsl);
  post_shader = make_shader("orvel-post-wgsl", detail::post_wgsl);
  resolve_shader = make_shader("orvel-resolve-wgsl", detail::resolve_wgsl);

  const WGPUShaderStage fragment = WGPUShaderStage_Fragment;
  // The binding numbers here must agree with create_bind_group and with the stone shader. The
  // frame uniforms are the only entry the vertex stage can see. For the planes, the minimum is a
  // single plane, so the same layout accepts a larger buffer.
  const std::array<WGPUBindGroupLayoutEntry, 4> stone_entries{
      buffer_entry(0, fragment | WGPUShaderStage_Vertex, WGPUBufferBindingType_Uniform,
                   detail::frame_bytes),
      buffer_entry(1, fragment, WGPUBufferBindingType_Uniform, detail::gem_bytes),
      buffer_entry(2, fragment, WGPUBufferBindingType_ReadOnlyStorage, detail::plane_bytes),
      buffer_entry(3, fragment, WGPUBufferBindingType_ReadOnlyStorage, 16)};
  stone_layout = make_layout(dev, "orvel-stone-layout", stone_entries.data(), stone_entries.size());
  const std::array<WGPUBindGroupLayoutEntry, 2> post_entries{
      texture_entry(0, false),
      buffer_entry(1, fragment, WGPUBufferBindingType_Uniform, detail::post_bytes)};
  post_layout = make_layout(dev, "orvel-post-layout", post_entries.data(), post_entries.size());
  stone_pipeline_layout =
      make_pipeline_layout(dev, "orvel-stone-pipeline-layout", stone_layout.get());
  post_pipeline_layout = make_pipeline_layout(dev, "orvel-post-pipeline-layout", post_layout.get());

  const WGPUBufferUsage uniform = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
  const WGPUBufferUsage storage = WGPUBufferUsage_Storage | WGPUBufferUsage_CopyDst;
  frame_uniforms = make_buffer("orvel-frame-uniforms", uniform, detail::frame_bytes);
  gem_uniforms = make_buffer("orvel-gem-uniforms", uniform, detail::gem_bytes);
  post_uniforms = make_buffer("orvel-post-uniforms", uniform, detail::post_bytes);
  // Must match the size of planes_buffer, because create_bind_group multiplies it by plane_bytes
  // to get the bound range.
  plane_capacity = 1;
  planes_buffer = make_buffer("orvel-gem-planes", storage, detail::plane_bytes);
  spectrum_buffer = make_buffer("orvel-spectrum", storage, detail::spectrum_bytes);
  if (spectrum_buffer) {
    const std::vector<Vec3> table = gem::spectral_table();
    // Each colour takes four floats, since a three-float vector in a WGSL storage array has a
    // 16-byte stride. Entry 2 starts at float 8, byte 32, and the fourth float stays zero.
    std::vector<float> rows(table.size() * 4, 0.0f);
    for (std::size_t i = 0; i < table.size(); ++i) {
      rows[i * 4] = static_cast<float>(table[i].x);
      rows[i * 4 + 1] = static_cast<float>(table[i].y);
      rows[i * 4 + 2] = static_cast<float>(table[i].z);
    }
    // The queue copies the rows during this call, so the local vector may go afterwards. The table
    // must fit within spectrum_bytes.
    wgpuQueueWriteBuffer(queue(), spectrum_buffer.get(), 0, rows.data(),
                         rows.size() * sizeof(float));
  }
  if (!frame_uniforms || !gem_uniforms || !post_uniforms || !planes_buffer || !spectrum_buffer ||
      !stone_layout) {
    return false;
  }
  if (!create_bind_group()) return false;

  // Computes new × c + old × (1 − c), with c the blend constant set while drawing. If c is 1/n for
  // the nth sample, the target holds the mean: an old mean of 4 over three samples and a new value
  // of 8 give 2 + 3 = 5.
  const WGPUBlendState running_mean{
      {WGPUBlendOperation_Add, WGPUBlendFactor_Constant, WGPUBlendFactor_OneMinusConstant},
      {WGPUBlendOperation_Add, WGPUBlendFactor_Constant, WGPUBlendFactor_OneMinusConstant}};
  // Common base for the pipelines that use the stone shader. It has no label or fragment entry, so
  // each copy must set its own.
  PipelineShape scene;
  scene.layout = stone_pipeline_layout.get();
  scene.module = stone_shader.get();
  scene.vertex_entry = "vs_main";
  scene.attributes = scene_attributes.data();
  scene.attribute_count = scene_attributes.size();

  PipelineShape mesh = scene;
  mesh.label = "orvel-mesh-pipeline";
  mesh.fragment_entry = "fs_color";
  mesh.depth = true;
  mesh.depth_write = true;
  mesh.samples = detail::msaa_samples;
  mesh_pipeline = make_pipeline(dev, mesh);

  // The always-true comparison draws the lines over whatever is in front of them, and they leave
  // depth unchanged. The depth state itself stays on, because a pipeline must match the depth
  // attachment of its pass.
  PipelineShape overlay = mesh;
  overlay.label = "orvel-overlay-pipeline";
  overlay.fragment_entry = "fs_overlay";
  overlay.topology = WGPUPrimitiveTopology_LineList;
  overlay.depth_write = false;
  overlay.depth_compare = WGPUCompareFunction_Always;
  overlay_pipeline = make_pipeline(dev, overlay);

  // The gem pass: the stone's front faces mark the samples it covers in
  // depth, then one screen-wide triangle traces just those.
  PipelineShape cover = mesh;
  cover.label = "orvel-cover-pipeline";
  cover.fragment_entry = "fs_cover";
  cover.cull = WGPUCullMode_Back;
  cover.format = WGPUTextureFormat_RGBA16Float;
  cover.color_write = false;
  cover_pipeline = make_pipeline(dev, cover);

  // Copied from the cover shape to keep its sample count and colour format, which must match
  // wherever both are used in one pass.
  PipelineShape gem = cover;
  gem.label = "orvel-gem-pipeline";
  gem.vertex_entry = "vs_gem_screen";
  gem.fragment_entry = "fs_gem";
  // The copied shape still carries the scene attributes; clearing them removes the vertex buffer
  // from this pipeline.
  gem.attributes = nullptr;
  gem.attribute_count = 0;
  gem.cull = WGPUCullMode_None;
  gem.depth_write = false;
  // Passes where the triangle lies deeper than the stored value. For a triangle at depth 1.0, a
  // sample covered at 0.4 is traced, while one still cleared to 1.0 is skipped. Depth writes are
  // off, so the coverage stays as it was.
  gem.depth_compare = WGPUCompareFunction_Greater;
  gem.color_write = true;
  gem_pipeline = make_pipeline(dev, gem);

  // Starts from scene and not from mesh to stay at one sample: ids must not be averaged between
  // triangles, and the target must be copyable to a buffer. The integer format keeps the bytes
  // exactly as pick reads them.
  PipelineShape pick = scene;
  pick.label = "orvel-pick-pipeline";
  pick.fragment_entry = "fs_pick";
  pick.depth = true;
  pick.depth_write = true;
  pick.format = WGPUTextureFormat_RGBA8Uint;
  pick_pipeline = make_pipeline(dev, pick);

  // Base for the passes over a whole image: no vertex buffer, no depth and a single sample.
  PipelineShape fullscreen;
  fullscreen.layout = post_pipeline_layout.get();
  fullscreen.module = post_shader.get();
  fullscreen.vertex_entry = "vs_fullscreen";

  PipelineShape accumulate = fullscreen;
  accumulate.label = "orvel-accumulate-pipeline";
  accumulate.fragment_entry = "fs_copy";
  accumulate.format = WGPUTextureFormat_RGBA16Float;
  // Points at a local, which is enough because the pipeline is created before this function
  // returns.
  accumulate.blend = &running_mean;
  accumulate_pipeline = make_pipeline(dev, accumulate);

  // Keeps the default RGBA8Unorm format, which is that of the colour target.
  PipelineShape tonemap = fullscreen;
  tonemap.label = "orvel-tonemap-pipeline";
  tonemap.fragment_entry = "fs_tonemap";
  tonemap_pipeline = make_pipeline(dev, tonemap);

  // The resolve pass needs its own layout because a multisampled texture cannot be bound to the
  // single-sample slot of post_layout.
  const WGPUBindGroupLayoutEntry resolve_entry = texture_entry(0, true);
  resolve_layout = make_layout(dev, "orvel-resolve-layout", &resolve_entry, 1);
  resolve_pipeline_layout =
      make_pipeline_layout(dev, "orvel-resolve-pipeline-layout", resolve_layout.get());
  PipelineShape resolve;
  resolve.label = "orvel-resolve-pipeline";
  resolve.layout = resolve_pipeline_layout.get();
  resolve.module = resolve_shader.get();
  resolve.vertex_entry = "vs_fullscreen";
  resolve.fragment_entry = "fs_resolve";
  resolve.format = WGPUTextureFormat_RGBA16Float;
  // Without this test, a failed layout would give a pipeline layout with no groups, and the
  // pipeline would be built against the wrong interface.
  if (resolve_layout) resolve_pipeline = make_pipeline(dev, resolve);

  mark_shader = make_shader("orvel-mark-wgsl", detail::mark_wgsl);
  // The mark has no bind groups; its input comes from the vertex records alone.
  mark_pipeline_layout = make_pipeline_layout(dev, "orvel-mark-pipeline-layout", nullptr);
  PipelineShape mark;
  mark.label = "orvel-mark-pipeline";
  mark.layout = mark_pipeline_layout.get();
  mark.module = mark_shader.get();
  mark.vertex_entry = "vs_mark";
  mark.fragment_entry = "fs_mark";
  mark.attributes = mark_attributes.data();
  mark.attribute_count = mark_attributes.size();
  mark_pipeline = make_pipeline(dev, mark);

  // resolve_layout needs no test here, since resolve_pipeline stays empty without it. The same
  // holds for the mark's shader and pipeline layout.
  return mark_pipeline && stone_shader && post_shader && post_layout && stone_pipeline_layout &&
         post_pipeline_layout && mesh_pipeline && overlay_pipeline && cover_pipeline &&
         gem_pipeline && pick_pipeline && accumulate_pipeline && tonemap_pipeline &&
         resolve_pipeline;
}

// A bind group keeps referring to the buffers it was made with, so this has to run again whenever
// planes_buffer is replaced. plane_capacity must be updated first, because it sets the bound size.
bool Backend::Impl::create_bind_group() {
  stone_bind_group.reset();
  const std::array<WGPUBindGroupEntry, 4> entries{
      buffer_binding(0, frame_uniforms.get(), detail::frame_bytes),
      buffer_binding(1, gem_uniforms.get(), detail::gem_bytes),
      buffer_binding(2, planes_buffer.get(), detail::plane_bytes * plane_capacity),
      buffer_binding(3, spectrum_buffer.get(), detail::spectrum_bytes)};
  stone_bind_group = make_bind_group(device(), "orvel-stone-bind-group", stone_layout.get(),
                                     entries.data(), entries.size());
  return static_cast<bool>(stone_bind_group);
}

// Frees the old targets before making new ones, so the two sets are not held together. The old
// ones are therefore gone even when this returns false, and the caller has to release whatever was
// made. The pipelines' layouts and post_uniforms must already exist.
bool Backend::Impl::create_targets(const DisplaySettings& settings) {
  release_targets();
  const WGPUDevice dev = device();
  // An extent beyond the device's limit would give invalid textures that
  // only an asynchronous error reports; it is refused here instead.
  WGPULimits limits = WGPU_LIMITS_INIT;
  // If the limits cannot be read, the check is skipped and creation goes ahead. An extent equal to
  // the limit is accepted.
  if (wgpuDeviceGetLimits(dev, &limits) == WGPUStatus_Success &&
      (settings.width > limits.maxTextureDimension2D ||
       settings.height > limits.maxTextureDimension2D)) {
    return false;
  }
  const WGPUTextureUsage attachment = WGPUTextureUsage_RenderAttachment;
  const WGPUTextureUsage binding = WGPUTextureUsage_TextureBinding;
  msaa_color = make_target(dev, "orvel-msaa-color", settings, WGPUTextureFormat_RGBA8Unorm,
                           detail::msaa_samples, attachment);
  // This target is drawn to, can be bound as a texture by whoever uses color_view, and can be
  // copied out for a readback.
  color = make_target(dev, "orvel-color", settings, WGPUTextureFormat_RGBA8Unorm, 1,
                      attachment | binding | WGPUTextureUsage_CopySrc);
  msaa_depth = make_target(dev, "orvel-msaa-depth", settings, WGPUTextureFormat_Depth32Float,
                           detail::msaa_samples, attachment);
  // CopySrc is what allows pick to copy a texel out of this target.
  pick_target = make_target(dev, "orvel-pick", settings, WGPUTextureFormat_RGBA8Uint, 1,
                            attachment | WGPUTextureUsage_CopySrc);
  pick_depth =
      make_target(dev, "orvel-pick-depth", settings, WGPUTextureFormat_Depth32Float, 1, attachment);
  hdr_msaa = make_target(dev, "orvel-hdr-msaa", settings, WGPUTextureFormat_RGBA16Float,
                         detail::msaa_samples, attachment | binding);
  hdr = make_target(dev, "orvel-hdr", settings, WGPUTextureFormat_RGBA16Float, 1,
                    attachment | binding);
  accumulation = make_target(dev, "orvel-accumulation", settings, WGPUTextureFormat_RGBA16Float, 1,
                             attachment | binding);
  // A missing texture is passed over here and caught by the last loop through its empty view. A
  // new target has to be added to this list, to that loop and to release_targets.
  for (Target* target : {&msaa_color, &color, &msaa_depth, &pick_target, &pick_depth, &hdr_msaa,
                         &hdr, &accumulation}) {
    if (target->texture) target->view.reset(wgpuTextureCreateView(target->texture.get(), nullptr));
  }
  // Two bind groups share one layout and one uniform buffer and differ only in the image read, so
  // a post pass changes its source by changing the group. They are made here because they refer to
  // views that go with the targets.
  if (hdr.view && accumulation.view) {
    const std::array<WGPUBindGroupEntry, 2> over_hdr{
        view_binding(0, hdr.view.get()),
        buffer_binding(1, post_uniforms.get(), detail::post_bytes)};
    post_hdr_bind_group = make_bind_group(dev, "orvel-post-bind-group", post_layout.get(),
                                          over_hdr.data(), over_hdr.size());
    const std::array<WGPUBindGroupEntry, 2> over_accumulation{
        view_binding(0, accumulation.view.get()),
        buffer_binding(1, post_uniforms.get(), detail::post_bytes)};
    post_accumulation_bind_group =
        make_bind_group(dev, "orvel-post-bind-group", post_layout.get(), over_accumulation.data(),
                        over_accumulation.size());
  }
  if (hdr_msaa.view) {
    const WGPUBindGroupEntry entry = view_binding(0, hdr_msaa.view.get());
    resolve_bind_group =
        make_bind_group(dev, "orvel-resolve-bind-group", resolve_layout.get(), &entry, 1);
  }
  for (const Target* target : {&msaa_color, &color, &msaa_depth, &pick_target, &pick_depth,
                               &hdr_msaa, &hdr, &accumulation}) {
    if (!target->view) return false;
  }
  return post_hdr_bind_group && post_accumulation_bind_group && resolve_bind_group;
}

// The bind groups go first because they refer to the views, and each view goes before its texture.
// Repeating the call on empty targets changes nothing.
void Backend::Impl::release_targets() {
  post_hdr_bind_group.reset();
  post_accumulation_bind_group.reset();
  resolve_bind_group.reset();
  for (Target* target : {&msaa_color, &color, &msaa_depth, &pick_target, &pick_depth, &hdr_msaa,
                         &hdr, &accumulation}) {
    target->view.reset();
    target->texture.reset();
  }
  // Goes back to zero together with the accumulation texture, whose contents are lost here.
  sample_count = 0;
}

// The counts, the key and the mark's scene and sequence are cleared with the buffers, so none of
// them goes on describing vertex data that is gone.
void Backend::Impl::release_scene() {
  mesh_vertices.reset();
  overlay_vertices.reset();
  mark_vertices.reset();
  mesh_vertex_count = 0;
  overlay_vertex_count = 0;
  mark_vertex_count = 0;
  mark_scene.reset();
  mark_sequence = 0;
  vertex_key.reset();
}

// Releases users before what they use: scene and targets, bind group and buffers, pipelines,
// layouts, shaders, and the context last. It does not touch status, display or last_scene, so
// callers set the state and drop the scene themselves. A second call finds empty handles and has
// no further effect.
void Backend::Impl::release_gpu() {
  release_scene();
  release_targets();
  stone_bind_group.reset();
  spectrum_buffer.reset();
  planes_buffer.reset();
  // Zero matches the missing buffer; create_pipelines sets it to one again along with a new
  // buffer.
  plane_capacity = 0;
  uploaded_planes.reset();
  post_uniforms.reset();
  gem_uniforms.reset();
  frame_uniforms.reset();
  for (detail::RenderPipeline* pipeline :
       {&mesh_pipeline, &overlay_pipeline, &mark_pipeline, &pick_pipeline, &cover_pipeline,
        &gem_pipeline, &accumulate_pipeline, &tonemap_pipeline, &resolve_pipeline}) {
    pipeline->reset();
  }
  for (detail::PipelineLayout* layout : {&stone_pipeline_layout, &post_pipeline_layout,
                                         &resolve_pipeline_layout, &mark_pipeline_layout}) {
    layout->reset();
  }
  stone_layout.reset();
  post_layout.reset();
  resolve_layout.reset();
  stone_shader.reset();
  post_shader.reset();
  resolve_shader.reset();
  mark_shader.reset();
  // A shared context's device belongs to its owner and stays.
  if (owns_context) context.reset();
}

// An owning backend has no device until initialize is called.
Backend::Backend() : impl_(std::make_unique<Impl>(nullptr, true)) {}
// A sharing backend expects the context to have a device by the time initialize runs, and it never
// requests one itself.
Backend::Backend(std::shared_ptr<Context> context)
    : impl_(std::make_unique<Impl>(std::move(context), false)) {}
// Defaulted here, where Impl is a complete type, as destroying the unique_ptr requires.
Backend::~Backend() = default;

Result<RenderStatus> Backend::initialize(const DisplaySettings& settings) {
  return impl_->initialize(settings);
}
Result<RenderStatus> Backend::resize(const DisplaySettings& settings) {
  return impl_->resize(settings);
}
void Backend::shutdown() { impl_->shutdown(); }

// The view is borrowed. It ends with a change of extent, a new set-up or a shutdown, so callers
// should fetch it again after these. Null is returned when the backend is not ready or its shared
// device has gone.
WGPUTextureView Backend::color_view() const noexcept {
  const bool ready = impl_->status.state == DeviceState::ready && impl_->device() != nullptr;
  return ready ? impl_->color.view.get() : nullptr;
}
// Refers to the live status, which later calls change; copy it to keep a snapshot.
const RenderStatus& Backend::status() const noexcept { return impl_->status; }
UploadCounts Backend::upload_counts() const noexcept { return impl_->counts; }
void Backend::set_first_frame_draft(bool on) noexcept { impl_->first_frame_draft = on; }

}  // namespace orvel::renderer::wgpu
