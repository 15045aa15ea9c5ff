#pragma once

// The GPU presenter's UI pass and its captures: the choice of the surface's
// format, alpha mode and usage (without a device), the pass that draws the
// UI, and the capture of a frame drawn into a texture of its own, for
// surfaces that cannot be copied from.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/desktop/presenters/gpu_readback.hpp"

struct ImDrawData;

namespace orvel::shell::desktop::detail {

// A label or shader text as WebGPU takes it; the text must outlive the call.
inline WGPUStringView text_view(std::string_view text) { return {text.data(), text.size()}; }

// The first offered format that is BGRA8Unorm or RGBA8Unorm, else the first
// offered; Undefined when nothing is offered.
WGPUTextureFormat choose_surface_format(std::span<const WGPUTextureFormat> offered) noexcept;
// The first offered alpha mode; Auto when none is offered.
WGPUCompositeAlphaMode choose_alpha_mode(std::span<const WGPUCompositeAlphaMode> offered) noexcept;
// How the surface's textures are used: always drawn into, and also copied
// from when the surface offers that and a capture can read its format, so
// that a capture reads the very frame presented.
WGPUTextureUsage choose_surface_usage(WGPUTextureUsage offered, WGPUTextureFormat format) noexcept;

// How a UI pass begins: with its target cleared, or with what it holds.
enum class UiPassStart { cleared, kept };

// Begins a pass labelled `label` with `target` as its one colour attachment,
// cleared to `clear` or keeping what it holds; the caller ends and releases
// the pass.
WGPURenderPassEncoder begin_window_pass(WGPUCommandEncoder encoder, WGPUTextureView target,
                                        std::string_view label, UiPassStart start,
                                        WGPUColor clear);

// Records one pass labelled `label` that clears `target` to `clear` (or
// keeps what it holds) and draws the UI's draw data into it (none: nothing
// more).
void record_ui_pass(WGPUCommandEncoder encoder, WGPUTextureView target, std::string_view label,
                    UiPassStart start, WGPUColor clear, ImDrawData* draw_data);

// Renders the draw data (none: only the clear colour) once more into a
// texture of the window surface's format, cleared to `clear`, and reads it
// back; width and height are recorded whatever the outcome.
Capture capture_frame(WGPUInstance instance, WGPUDevice device, WGPUQueue queue,
                      WGPUTextureFormat format, ImDrawData* draw_data, std::uint32_t width,
                      std::uint32_t height, WGPUColor clear);

}  // namespace orvel::shell::desktop::detail
