#pragma once

// The GPU presenter's UI pass and its captures: the choice of the surface's
// format and alpha mode, the layout of a captured frame in its read-back
// buffer and its conversion to RGBA, the wait for a buffer mapping (all four
// without a device), the pass that draws the UI, and the capture itself.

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

struct ImDrawData;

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

// The first offered format that is BGRA8Unorm or RGBA8Unorm, else the first
// offered; Undefined when nothing is offered.
WGPUTextureFormat choose_surface_format(std::span<const WGPUTextureFormat> offered) noexcept;
// The first offered alpha mode; Auto when none is offered.
WGPUCompositeAlphaMode choose_alpha_mode(std::span<const WGPUCompositeAlphaMode> offered) noexcept;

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

// Records one pass labelled `label` that clears `target` to `clear` and
// draws the UI's draw data into it (none: only the clear).
void record_ui_pass(WGPUCommandEncoder encoder, WGPUTextureView target, std::string_view label,
                    WGPUColor clear, ImDrawData* draw_data);

// Renders the draw data (none: only the clear colour) once more into a
// texture of the window surface's format, cleared to `clear`, and reads it
// back; width and height are recorded whatever the outcome.
Capture capture_frame(WGPUInstance instance, WGPUDevice device, WGPUQueue queue,
                      WGPUTextureFormat format, ImDrawData* draw_data, std::uint32_t width,
                      std::uint32_t height, WGPUColor clear);

}  // namespace orvel::shell::desktop::detail
