#pragma once

// Reading a frame back from the GPU: what a capture hands out, the layout
// of a frame in its read-back buffer and its conversion to RGBA, the wait
// for a buffer mapping (these without a device), and the read-back itself,
// whose copy is recorded into the encoder that draws the frame.

#include <webgpu/webgpu.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::shell::desktop::detail {

// One capture of the whole window, as `GpuPresenter::take_capture` hands it
// out: rows from the top, four bytes each (red, green, blue, alpha 255), no
// padding. On failure `error` holds its code and `rgba` is empty.
struct Capture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;

  friend bool operator==(const Capture&, const Capture&) = default;
};

// The codes of a failed capture.
inline constexpr std::string_view capture_presenter_failed = "gpu_presenter_failed";
inline constexpr std::string_view capture_unsupported_format = "gpu_capture_unsupported_format";
inline constexpr std::string_view capture_allocation_failed = "gpu_capture_allocation_failed";
inline constexpr std::string_view capture_readback_failed = "gpu_capture_readback_failed";

// Whether a capture can read the format: the 8-bit RGBA and BGRA formats,
// linear or sRGB.
bool capturable(WGPUTextureFormat format) noexcept;
// Bytes between rows in the read-back buffer: width x 4 rounded up to the
// 256 bytes a texture-to-buffer copy needs.
std::uint64_t capture_row_pitch(std::uint32_t width) noexcept;
// The rows of a mapped read-back buffer as RGBA with alpha 255, red and blue
// swapped for the BGRA formats. `mapped` holds `height` rows `row_pitch`
// apart; the format must be capturable.
std::vector<std::uint8_t> unpack_capture(std::span<const std::uint8_t> mapped,
                                         std::uint64_t row_pitch, std::uint32_t width,
                                         std::uint32_t height, WGPUTextureFormat format);

// How long a capture waits for its read-back before it gives up. A healthy
// device answers in milliseconds; a wedged one must not hang the UI thread.
inline constexpr std::chrono::milliseconds readback_limit{5000};

// One buffer mapping's answer. The implementation may call the map callback
// during a poll, on another thread, or after the waiter has given up (its
// callback mode allows spontaneous calls), so the answer lives in a record
// shared with the callback: a late or cancelled answer still lands in live
// memory, and the callback's share is dropped once it has run.
class MapRequest {
 public:
  MapRequest();

  // What to hand to wgpuBufferMapAsync. Each call gives the callback its own
  // share of the record, which the callback releases when it runs.
  WGPUBufferMapCallbackInfo callback_info() const;
  // Calls `poll` until the callback has run or `limit` has passed; true
  // when it ran in time.
  bool wait(const std::function<void()>& poll, std::chrono::milliseconds limit) const;
  // The status the callback reported; none before it has run.
  std::optional<WGPUMapAsyncStatus> status() const;

 private:
  struct Record;
  std::shared_ptr<Record> record_;
};

// The read-back of one frame of `width` x `height` texels in `format`: a
// buffer made up front, a copy into it recorded in the same encoder as the
// frame's drawing, and after that encoder's work is submitted, the bounded
// wait for its bytes.
class CaptureReadback {
 public:
  // Checks the format and the device's limits and makes the buffer; when
  // either fails, `failed` says so and `take` hands out the error.
  CaptureReadback(WGPUDevice device, WGPUTextureFormat format, std::uint32_t width,
                  std::uint32_t height);
  ~CaptureReadback();
  CaptureReadback(const CaptureReadback&) = delete;
  CaptureReadback& operator=(const CaptureReadback&) = delete;
  CaptureReadback(CaptureReadback&&) = delete;
  CaptureReadback& operator=(CaptureReadback&&) = delete;

  bool failed() const noexcept { return !capture_.error.empty(); }
  // Records the copy of `texture`, the frame's size and format, into the
  // buffer. Nothing on a failed read-back.
  void record_copy(WGPUCommandEncoder encoder, WGPUTexture texture) const;
  // Once the copy has been submitted: maps the buffer, waits for it at most
  // `readback_limit`, and hands out the frame (or the failure). Width and
  // height are recorded whatever the outcome.
  Capture take(WGPUInstance instance);

 private:
  WGPUDevice device_;
  WGPUTextureFormat format_;
  std::uint64_t row_pitch_;
  std::uint64_t size_;
  WGPUBuffer buffer_ = nullptr;
  Capture capture_;
};

}  // namespace orvel::shell::desktop::detail
