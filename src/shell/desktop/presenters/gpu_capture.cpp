// Captures of the whole window: the UI rendered once more into a texture,
// copied to a buffer and read back under a time limit.
#include <imgui.h>
#include <imgui_impl_wgpu.h>
#include <webgpu/wgpu.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "shell/desktop/presenters/gpu_capture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// The pause between two polls of a read-back: short beside the capture's
// budget, long enough that the wait does not spin a core.
constexpr std::chrono::microseconds poll_pause{100};

WGPUStringView text_view(std::string_view text) { return {text.data(), text.size()}; }

bool bgra(WGPUTextureFormat format) noexcept {
  return format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

}  // namespace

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

bool capturable(WGPUTextureFormat format) noexcept {
  return bgra(format) || format == WGPUTextureFormat_RGBA8Unorm ||
         format == WGPUTextureFormat_RGBA8UnormSrgb;
}

std::uint64_t capture_row_pitch(std::uint32_t width) noexcept {
  const std::uint64_t bytes = std::uint64_t{width} * 4;
  return (bytes + 255) / 256 * 256;
}

std::vector<std::uint8_t> unpack_capture(std::span<const std::uint8_t> mapped,
                                         std::uint64_t row_pitch, std::uint32_t width,
                                         std::uint32_t height, WGPUTextureFormat format) {
  const bool swap = bgra(format);
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  std::uint8_t* out = rgba.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = mapped.data() + y * row_pitch;
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
      out[0] = swap ? in[2] : in[0];
      out[1] = in[1];
      out[2] = swap ? in[0] : in[2];
      out[3] = 255;
    }
  }
  return rgba;
}

struct MapRequest::Record {
  std::mutex mutex;
  std::optional<WGPUMapAsyncStatus> status;
};

MapRequest::MapRequest() : record_(std::make_shared<Record>()) {}

WGPUBufferMapCallbackInfo MapRequest::callback_info() const {
  WGPUBufferMapCallbackInfo info = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowSpontaneous;
  info.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* share, void*) {
    // The callback's own share: taken over and dropped here, so the record
    // lives exactly as long as its last holder.
    const std::unique_ptr<std::shared_ptr<Record>> held(static_cast<std::shared_ptr<Record>*>(share));
    const std::shared_ptr<Record> record = *held;
    std::lock_guard lock(record->mutex);
    record->status = status;
  };
  info.userdata1 = new std::shared_ptr<Record>(record_);
  info.userdata2 = nullptr;
  return info;
}

bool MapRequest::wait(const std::function<void()>& poll, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    poll();
    if (status().has_value()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(poll_pause);
  }
}

std::optional<WGPUMapAsyncStatus> MapRequest::status() const {
  std::lock_guard lock(record_->mutex);
  return record_->status;
}

void record_ui_pass(WGPUCommandEncoder encoder, WGPUTextureView target, std::string_view label,
                    WGPUColor clear, ImDrawData* draw_data) {
  WGPURenderPassColorAttachment color = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  color.view = target;
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color.loadOp = WGPULoadOp_Clear;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = clear;
  WGPURenderPassDescriptor pass_descriptor = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  pass_descriptor.label = text_view(label);
  pass_descriptor.colorAttachmentCount = 1;
  pass_descriptor.colorAttachments = &color;
  WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor);
  if (draw_data != nullptr) ImGui_ImplWGPU_RenderDrawData(draw_data, pass);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
}

Capture capture_frame(WGPUInstance instance, WGPUDevice device, WGPUQueue queue,
                      WGPUTextureFormat format, ImDrawData* draw_data, std::uint32_t width,
                      std::uint32_t height, WGPUColor clear) {
  Capture capture{width, height, {}, {}};
  if (!capturable(format)) {
    capture.error = capture_unsupported_format;
    return capture;
  }
  const std::uint64_t row_pitch = capture_row_pitch(width);
  const std::uint64_t size = row_pitch * height;
  // An object beyond the device's limits is an invalid handle, not a null
  // one, and submitting work on it aborts the process: such a frame gets no
  // capture instead.
  WGPULimits limits = WGPU_LIMITS_INIT;
  if (wgpuDeviceGetLimits(device, &limits) != WGPUStatus_Success || width == 0 || height == 0 ||
      width > limits.maxTextureDimension2D || height > limits.maxTextureDimension2D ||
      size > limits.maxBufferSize) {
    capture.error = capture_allocation_failed;
    return capture;
  }

  WGPUTextureDescriptor texture_descriptor = WGPU_TEXTURE_DESCRIPTOR_INIT;
  texture_descriptor.label = text_view("orvel-ui-capture");
  texture_descriptor.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  texture_descriptor.dimension = WGPUTextureDimension_2D;
  texture_descriptor.size = {width, height, 1};
  texture_descriptor.format = format;
  texture_descriptor.mipLevelCount = 1;
  texture_descriptor.sampleCount = 1;
  WGPUTexture texture = wgpuDeviceCreateTexture(device, &texture_descriptor);
  WGPUBufferDescriptor buffer_descriptor = WGPU_BUFFER_DESCRIPTOR_INIT;
  buffer_descriptor.label = text_view("orvel-ui-capture-readback");
  buffer_descriptor.usage = WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead;
  buffer_descriptor.size = size;
  WGPUBuffer buffer = wgpuDeviceCreateBuffer(device, &buffer_descriptor);
  if (texture == nullptr || buffer == nullptr) {
    if (texture != nullptr) wgpuTextureRelease(texture);
    if (buffer != nullptr) wgpuBufferRelease(buffer);
    capture.error = capture_allocation_failed;
    return capture;
  }

  WGPUTextureView view = wgpuTextureCreateView(texture, nullptr);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(device, nullptr);
  record_ui_pass(encoder, view, "orvel-ui-capture-pass", clear, draw_data);
  WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  source.texture = texture;
  source.mipLevel = 0;
  source.origin = {0, 0, 0};
  WGPUTexelCopyBufferInfo destination = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
  destination.buffer = buffer;
  destination.layout.bytesPerRow = static_cast<std::uint32_t>(row_pitch);
  destination.layout.rowsPerImage = height;
  const WGPUExtent3D extent{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &extent);
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuCommandEncoderRelease(encoder);
  wgpuQueueSubmit(queue, 1, &commands);
  wgpuCommandBufferRelease(commands);

  // Polled by the clock rather than by one blocking poll: a device that
  // never finishes the copy costs a few seconds and a failed capture, not
  // the UI thread.
  const MapRequest map;
  wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, size, map.callback_info());
  const bool answered = map.wait(
      [&] {
        wgpuDevicePoll(device, WGPU_FALSE, nullptr);
        wgpuInstanceProcessEvents(instance);
      },
      readback_limit);
  const bool mapped = answered && map.status() == WGPUMapAsyncStatus_Success;
  const auto* range =
      mapped ? static_cast<const std::uint8_t*>(wgpuBufferGetConstMappedRange(buffer, 0, size))
             : nullptr;
  if (range == nullptr) {
    capture.error = capture_readback_failed;
  } else {
    capture.rgba = unpack_capture({range, static_cast<std::size_t>(size)}, row_pitch, width,
                                  height, format);
  }
  if (mapped) wgpuBufferUnmap(buffer);
  // A mapping still pending is cancelled with the buffer; its callback then
  // finds the shared record, not this frame.
  wgpuBufferRelease(buffer);
  wgpuTextureViewRelease(view);
  wgpuTextureRelease(texture);
  return capture;
}

}  // namespace orvel::shell::desktop::detail
