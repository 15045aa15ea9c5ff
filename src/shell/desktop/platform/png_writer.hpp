#pragma once

// The smallest PNG that keeps a capture exact: 8-bit RGBA, no filtering, one
// image-data chunk compressed at zlib's fastest level.

#include <cstdint>
#include <filesystem>
#include <span>

namespace orvel::shell::desktop::detail {

// `pixels` holds `height` rows from the top of `width` RGBA pixels. False,
// and no file touched, for a zero size or a buffer of any other length;
// false too when the file could not be written whole and closed.
bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint8_t> pixels);

}  // namespace orvel::shell::desktop::detail
