/*
 * Keeps the window's picture in a texture between frames and redraws only the rectangles whose
 * tile signs differ from those of the last frame kept. record makes the textures when format or
 * size changes, signs the new frame, lays background under the damaged parts, draws the UI there
 * and then shows the whole picture in the target. The signs wait in recorded_ until the caller
 * reports a good submit through keep, which moves them to shown_. After forget or release there is
 * nothing to compare with, and the next frame is drawn whole.
 */
#include "shell/desktop/presenters/gpu_kept_picture.hpp"

#include <imgui.h>
#include <webgpu/wgpu.h>

#include <string_view>

#include "shell/desktop/presenters/gpu_capture.hpp"
#include "shell/desktop/presenters/shown_frame.hpp"

namespace orvel::shell::desktop::detail {
namespace {

WGPUTexture make_texture(WGPUDevice device, std::string_view label, WGPUTextureFormat format,
                         WGPUTextureUsage usage, int width, int height) {
  WGPUTextureDescriptor descriptor = WGPU_TEXTURE_DESCRIPTOR_INIT;
  descriptor.label = text_view(label);
  descriptor.usage = usage;
  descriptor.dimension = WGPUTextureDimension_2D;
  descriptor.size = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1};
  descriptor.format = format;
  descriptor.mipLevelCount = 1;
  descriptor.sampleCount = 1;
  return wgpuDeviceCreateTexture(device, &descriptor);
}

// Copies one rectangle to the same place in the other texture. The rectangle must lie inside both,
// since a negative origin would turn into a huge unsigned one, and WebGPU wants both textures to
// have matching formats, as the two that make creates do.
void record_copy(WGPUCommandEncoder encoder, WGPUTexture from, WGPUTexture to,
                 const PixelRect& part) {
  WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  source.texture = from;
  source.origin = {static_cast<std::uint32_t>(part.x), static_cast<std::uint32_t>(part.y), 0};
  WGPUTexelCopyTextureInfo destination = source;
  destination.texture = to;
  const WGPUExtent3D extent{static_cast<std::uint32_t>(part.width),
                            static_cast<std::uint32_t>(part.height), 1};
  wgpuCommandEncoderCopyTextureToTexture(encoder, &source, &destination, &extent);
}

// A pass over `texture` that keeps what it holds (or clears it to `clear`)
// and draws the draw data, if any.
void record_pass(WGPUCommandEncoder encoder, WGPUTexture texture, UiPassStart start,
                 WGPUColor clear, ImDrawData* draw_data) {
  // The view is needed only while the pass is being recorded; the commands hold their own
  // reference to it, so it can be released before they are submitted.
  WGPUTextureView view = wgpuTextureCreateView(texture, nullptr);
  record_ui_pass(encoder, view, "orvel-ui-kept-pass", start, clear, draw_data);
  wgpuTextureViewRelease(view);
}

// Shows the kept picture texel for texel: a triangle over the whole target,
// each pixel loading its own texel, so no filtering or blending touches it.
constexpr std::string_view show_shader = R"(
@group(0) @binding(0) var picture: texture_2d<f32>;

@vertex
fn vs_whole(@builtin(vertex_index) corner: u32) -> @builtin(position) vec4<f32> {
  let x = f32((corner << 1u) & 2u);
  let y = f32(corner & 2u);
  return vec4<f32>(x * 2.0 - 1.0, 1.0 - y * 2.0, 0.0, 1.0);
}

@fragment
fn fs_texel(@builtin(position) at: vec4<f32>) -> @location(0) vec4<f32> {
  return textureLoad(picture, vec2<i32>(at.xy), 0);
}
)";

// Builds the pipeline that shows the picture. No layout is given, so WebGPU derives one from the
// shader, and make asks the pipeline for it to build the bind group. The target has no blend
// state, so each texel replaces what the target held. Null when the shader module or the pipeline
// could not be made.
WGPURenderPipeline make_show_pipeline(WGPUDevice device, WGPUTextureFormat format) {
  WGPUShaderSourceWGSL source = WGPU_SHADER_SOURCE_WGSL_INIT;
  source.code = text_view(show_shader);
  WGPUShaderModuleDescriptor module_descriptor = WGPU_SHADER_MODULE_DESCRIPTOR_INIT;
  // The WGSL text travels as a chained struct, and the chain points at a local, which has to live
  // until the module is created.
  module_descriptor.nextInChain = &source.chain;
  module_descriptor.label = text_view("orvel-ui-kept-show");
  WGPUShaderModule module = wgpuDeviceCreateShaderModule(device, &module_descriptor);
  if (module == nullptr) return nullptr;
  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = format;
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = module;
  fragment.entryPoint = text_view("fs_texel");
  fragment.targetCount = 1;
  fragment.targets = &target;
  WGPURenderPipelineDescriptor descriptor = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  descriptor.label = text_view("orvel-ui-kept-show");
  descriptor.vertex.module = module;
  descriptor.vertex.entryPoint = text_view("vs_whole");
  descriptor.fragment = &fragment;
  WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(device, &descriptor);
  wgpuShaderModuleRelease(module);
  return pipeline;
}

}  // namespace

KeptPicture::~KeptPicture() { release(); }

// Every handle is set to null after its release, so this can run on a half-made picture, twice in
// a row, or from the destructor. The signs go with the textures: new textures hold none of the old
// pixels, and signs left behind would make the next frame skip parts that were never drawn.
void KeptPicture::release() {
  if (shown_with_ != nullptr) wgpuBindGroupRelease(shown_with_);
  if (show_ != nullptr) wgpuRenderPipelineRelease(show_);
  if (picture_ != nullptr) wgpuTextureRelease(picture_);
  if (blank_ != nullptr) wgpuTextureRelease(blank_);
  shown_with_ = nullptr;
  show_ = nullptr;
  picture_ = nullptr;
  blank_ = nullptr;
  width_ = 0;
  height_ = 0;
  shown_.reset();
  recorded_.reset();
  drawn_.clear();
}

// Unlike release, this leaves the textures and the pipeline in place; only the basis for
// comparison is dropped.
void KeptPicture::forget() { shown_.reset(); }

// Moved only after the submit, because signs of a frame that never reached the texture would hide
// real changes. A frame that could not be signed passes on its empty value, so the frame after it
// is drawn whole too.
void KeptPicture::keep() { shown_ = std::move(recorded_); }

bool KeptPicture::make(WGPUDevice device, WGPUTextureFormat format, WGPUColor background, int width,
                       int height) {
  release();
  // The four usages match the four uses: drawn into by the UI pass, copied from by a capture,
  // copied into from the blank, and bound for the shader that shows it.
  picture_ = make_texture(device, "orvel-ui-kept-picture", format,
                          WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc |
                              WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding,
                          width, height);
  blank_ =
      make_texture(device, "orvel-ui-blank", format,
                   WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc, width, height);
  // show_ is non-null only if both textures and the pipeline were made, and shown_with_ only if
  // show_ was, so the one check further down covers every failure.
  show_ = picture_ != nullptr && blank_ != nullptr ? make_show_pipeline(device, format) : nullptr;
  if (show_ != nullptr) {
    WGPUBindGroupLayout layout = wgpuRenderPipelineGetBindGroupLayout(show_, 0);
    WGPUTextureView view = wgpuTextureCreateView(picture_, nullptr);
    WGPUBindGroupEntry entry = WGPU_BIND_GROUP_ENTRY_INIT;
    entry.binding = 0;
    entry.textureView = view;
    WGPUBindGroupDescriptor descriptor = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
    descriptor.label = text_view("orvel-ui-kept-show");
    descriptor.layout = layout;
    descriptor.entryCount = 1;
    descriptor.entries = &entry;
    shown_with_ = wgpuDeviceCreateBindGroup(device, &descriptor);
    // The bind group keeps its own references to the view and the layout.
    wgpuTextureViewRelease(view);
    wgpuBindGroupLayoutRelease(layout);
  }
  if (shown_with_ == nullptr) {
    release();
    return false;
  }
  // Cleared once, here; submitted ahead of the frame that first uses it.
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device, nullptr);
  record_pass(encoder, blank_, UiPassStart::cleared, background, nullptr);
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuCommandEncoderRelease(encoder);
  WGPUQueue queue = wgpuDeviceGetQueue(device);
  wgpuQueueSubmit(queue, 1, &commands);
  wgpuQueueRelease(queue);
  wgpuCommandBufferRelease(commands);
  // Set only on success. After a failure picture_ is null, so the next record tries again.
  format_ = format;
  width_ = width;
  height_ = height;
  return true;
}

bool KeptPicture::record(WGPUDevice device, WGPUCommandEncoder encoder, WGPUTextureView target,
                         WGPUTextureFormat format, WGPUColor background, ImDrawData* draw_data,
                         std::uint64_t viewport_renders, int width, int height) {
  if (picture_ == nullptr || format != format_ || width != width_ || height != height_) {
    if (!make(device, format, background, width, height)) return false;
  }
  // A texture about to be created or updated may change pixels under tiles
  // whose triangles did not change.
  recorded_ = textures_pending(draw_data) ? std::nullopt
                                          : sign_tiles(draw_data, viewport_renders, width, height);
  const PixelRect whole{0, 0, width, height};
  // Signs are needed on both sides for a comparison; if either is absent, the whole window counts
  // as damaged. An empty list means nothing changed: both drawing branches are skipped and the
  // picture is only shown again.
  drawn_ = recorded_ && shown_ ? damage_between(shown_, recorded_, most_parts)
                               : std::vector<PixelRect>{whole};
  if (drawn_.size() == 1 && drawn_.front() == whole) {
    record_pass(encoder, picture_, UiPassStart::cleared, background, draw_data);
  } else if (!drawn_.empty()) {
    // Background goes under each part first, since translucent UI drawn over its own earlier
    // pixels would build up. The copies must come before the pass, because WebGPU allows none
    // while a pass is open.
    for (const PixelRect& part : drawn_) record_copy(encoder, blank_, picture_, part);
    // A named object lives to the end of the block and so covers the recording of the pass; an
    // unnamed temporary would be gone before it.
    const DrawnOnlyIn only(*draw_data, drawn_);
    record_pass(encoder, picture_, UiPassStart::kept, background, draw_data);
  }
  // The surface's textures can only be drawn into (a copy into them is not
  // offered everywhere): a pass shows the picture.
  WGPURenderPassEncoder pass =
      begin_window_pass(encoder, target, "orvel-ui-kept-show", UiPassStart::cleared, background);
  wgpuRenderPassEncoderSetPipeline(pass, show_);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, shown_with_, 0, nullptr);
  // Three vertices without a buffer. Corners 0, 1 and 2 come out at (-1, 1), (3, 1) and (-1, -3),
  // a triangle that holds the whole clip square, so every pixel of the target is written once.
  wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  return true;
}

}  // namespace orvel::shell::desktop::detail
