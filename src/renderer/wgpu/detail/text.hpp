#pragma once

// Texts crossing the WebGPU C interface, both ways.

#include <webgpu/webgpu.h>

#include <string>
#include <string_view>

namespace orvel::renderer::wgpu::detail {

// An owned copy: null gives an empty text, the null-terminated marker a
// text up to its first zero byte.
inline std::string owned(WGPUStringView text) {
  if (text.data == nullptr) return {};
  if (text.length == WGPU_STRLEN) return std::string(text.data);
  return std::string(text.data, text.length);
}

inline WGPUStringView view_of(std::string_view text) { return {text.data(), text.size()}; }

}  // namespace orvel::renderer::wgpu::detail
