// The surface's format, alpha mode and usage, the UI pass, and the capture
// of a frame drawn once more into a texture of its own.
#include <imgui.h>
#include <imgui_impl_wgpu.h>
#include <webgpu/wgpu.h>

#include <string>

#include "shell/desktop/presenters/gpu_capture.hpp"

namespace orvel::shell::desktop::detail {

// Formats are compared exactly, so an sRGB variant of either one is taken only as the fallback.
// Offered BGRA8UnormSrgb and then RGBA8Unorm, the second is chosen; offered the sRGB format alone,
// that one is.
WGPUTextureFormat choose_surface_format(std::span<const WGPUTextureFormat> offered) noexcept {
  for (const WGPUTextureFormat format : offered) {
    if (format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_RGBA8Unorm) {
      return format;
    }
  }
  return offered.empty() ? WGPUTextureFormat_Undefined : offered.front();
}

WGPUCompositeAlphaMode choose_alpha_mode(std::span<const WGPUCompositeAlphaMode> offered) noexcept {
  return offered.empty() ? WGPUCompositeAlphaMode_Auto : offered.front();
}

WGPUTextureUsage choose_surface_usage(WGPUTextureUsage offered, WGPUTextureFormat format) noexcept {
  // Both conditions must hold before the copy bit is asked for: a usage the surface does not offer
  // cannot be configured, and a format that capturable refuses would gain nothing from it.
  const bool copied = (offered & WGPUTextureUsage_CopySrc) != 0 && capturable(format);
  return WGPUTextureUsage_RenderAttachment |
         (copied ? WGPUTextureUsage_CopySrc : WGPUTextureUsage_None);
}

WGPURenderPassEncoder begin_window_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                                        std::string_view label, UiPassStart start,
                                        WGPUColor clear) {
  WGPURenderPassColorAttachment color = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  color.view = target;
  // WebGPU wants the slice left undefined for a view that is not three-dimensional.
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  // The clear value below is set either way, but it is read only when the load operation is a
  // clear.
  color.loadOp = start == UiPassStart::cleared ? WGPULoadOp_Clear : WGPULoadOp_Load;
  // Without the store, the pixels drawn would be lost at the end of the pass, and a later copy or
  // kept pass would have nothing to read.
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = clear;
  WGPURenderPassDescriptor pass_descriptor = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  pass_descriptor.label = text_view(label);
  pass_descriptor.colorAttachmentCount = 1;
  pass_descriptor.colorAttachments = &color;
  return wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor);
}

void record_ui_pass(WGPUCommandEncoder encoder, WGPUTextureView target, std::string_view label,
                    UiPassStart start, WGPUColor clear, ImDrawData* draw_data) {
  // The pass is ended before this returns, so the caller can go on to record a copy or another
  // pass in the same encoder, which WebGPU refuses while a pass is open.
  WGPURenderPassEncoder pass = begin_window_pass(encoder, target, label, start, clear);
  if (draw_data != nullptr) ImGui_ImplWGPU_RenderDrawData(draw_data, pass);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
}

Capture capture_frame(WGPUInstance instance, WGPUDevice device, WGPUQueue queue,
                      WGPUTextureFormat format, ImDrawData* draw_data, std::uint32_t width,
                      std::uint32_t height, WGPUColor clear) {
  CaptureReadback readback(device, format, width, height);
  // A readback that could not be set up hands out its result here, before any texture or encoder
  // has been made, so there is nothing to release.
  if (readback.failed()) return readback.take(instance);

  WGPUTextureDescriptor texture_descriptor = WGPU_TEXTURE_DESCRIPTOR_INIT;
  texture_descriptor.label = text_view("orvel-ui-capture");
  // Drawn into by the pass and then copied from by the readback.
  texture_descriptor.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  texture_descriptor.dimension = WGPUTextureDimension_2D;
  texture_descriptor.size = {width, height, 1};
  texture_descriptor.format = format;
  texture_descriptor.mipLevelCount = 1;
  texture_descriptor.sampleCount = 1;
  WGPUTexture texture = wgpuDeviceCreateTexture(device, &texture_descriptor);
  if (texture == nullptr) return Capture{width, height, {}, std::string(capture_allocation_failed)};

  WGPUTextureView view = wgpuTextureCreateView(texture, nullptr);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device, nullptr);
  record_ui_pass(encoder, view, "orvel-ui-capture-pass", UiPassStart::cleared, clear, draw_data);
  // Recorded after the pass in the same encoder, so the copy sees the finished picture.
  readback.record_copy(encoder, texture);
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuCommandEncoderRelease(encoder);
  wgpuQueueSubmit(queue, 1, &commands);
  wgpuCommandBufferRelease(commands);
  // The copy must be on the queue before its result is asked for, so this follows the submit. The
  // view and texture are released only once the readback is done.
  Capture capture = readback.take(instance);
  wgpuTextureViewRelease(view);
  wgpuTextureRelease(texture);
  return capture;
}

}  // namespace orvel::shell::desktop::detail
