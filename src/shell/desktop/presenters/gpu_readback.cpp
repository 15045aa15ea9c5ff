// Reading a frame back: its buffer made within the device's limits, the
// copy into it, and the wait for its bytes under a time limit.
#include "shell/desktop/presenters/gpu_readback.hpp"

#include <webgpu/wgpu.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace orvel::shell::desktop::detail {
namespace {

// The pause between two polls of a read-back: short beside the capture's
// budget, long enough that the wait does not spin a core.
constexpr std::chrono::microseconds poll_pause{100};

bool bgra(WGPUTextureFormat format) noexcept {
  return format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

}  // namespace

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
    const std::unique_ptr<std::shared_ptr<Record>> held(
        static_cast<std::shared_ptr<Record>*>(share));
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

CaptureReadback::CaptureReadback(WGPUDevice device, WGPUTextureFormat format, std::uint32_t width,
                                 std::uint32_t height)
    : device_(device),
      format_(format),
      row_pitch_(capture_row_pitch(width)),
      size_(row_pitch_ * height),
      capture_{width, height, {}, {}} {
  if (!capturable(format)) {
    capture_.error = capture_unsupported_format;
    return;
  }
  // An object beyond the device's limits is an invalid handle, not a null
  // one, and submitting work on it aborts the process: such a frame gets no
  // capture instead.
  WGPULimits limits = WGPU_LIMITS_INIT;
  if (wgpuDeviceGetLimits(device, &limits) != WGPUStatus_Success || width == 0 || height == 0 ||
      width > limits.maxTextureDimension2D || height > limits.maxTextureDimension2D ||
      size_ > limits.maxBufferSize) {
    capture_.error = capture_allocation_failed;
    return;
  }
  WGPUBufferDescriptor descriptor = WGPU_BUFFER_DESCRIPTOR_INIT;
  constexpr std::string_view label = "orvel-ui-capture-readback";
  descriptor.label = {label.data(), label.size()};
  descriptor.usage = WGPUBufferUsage_CopyDst | WGPUBufferUsage_MapRead;
  descriptor.size = size_;
  buffer_ = wgpuDeviceCreateBuffer(device, &descriptor);
  if (buffer_ == nullptr) capture_.error = capture_allocation_failed;
}

CaptureReadback::~CaptureReadback() {
  // A mapping still pending is cancelled with the buffer; its callback then
  // finds the shared record, not this frame.
  if (buffer_ != nullptr) wgpuBufferRelease(buffer_);
}

void CaptureReadback::record_copy(WGPUCommandEncoder encoder, WGPUTexture texture) const {
  if (failed()) return;
  WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  source.texture = texture;
  source.mipLevel = 0;
  source.origin = {0, 0, 0};
  WGPUTexelCopyBufferInfo destination = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
  destination.buffer = buffer_;
  destination.layout.bytesPerRow = static_cast<std::uint32_t>(row_pitch_);
  destination.layout.rowsPerImage = capture_.height;
  const WGPUExtent3D extent{capture_.width, capture_.height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &destination, &extent);
}

Capture CaptureReadback::take(WGPUInstance instance) {
  if (failed()) return capture_;
  // Polled by the clock rather than by one blocking poll: a device that
  // never finishes the copy costs a few seconds and a failed capture, not
  // the UI thread.
  const MapRequest map;
  wgpuBufferMapAsync(buffer_, WGPUMapMode_Read, 0, size_, map.callback_info());
  const bool answered = map.wait(
      [&] {
        wgpuDevicePoll(device_, WGPU_FALSE, nullptr);
        wgpuInstanceProcessEvents(instance);
      },
      readback_limit);
  const bool mapped = answered && map.status() == WGPUMapAsyncStatus_Success;
  const auto* range =
      mapped ? static_cast<const std::uint8_t*>(wgpuBufferGetConstMappedRange(buffer_, 0, size_))
             : nullptr;
  Capture taken{capture_.width, capture_.height, {}, {}};
  if (range == nullptr) {
    taken.error = capture_readback_failed;
  } else {
    taken.rgba = unpack_capture({range, static_cast<std::size_t>(size_)}, row_pitch_,
                                capture_.width, capture_.height, format_);
  }
  if (mapped) wgpuBufferUnmap(buffer_);
  return taken;
}

}  // namespace orvel::shell::desktop::detail
