#pragma once

// A plain PNG writer for tests that want to look at a rendered frame: RGBA,
// 8 bits per channel, no filtering, one deflate stream.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace orvel::test_support {

// The PNG file's bytes; the pixels are rows from the top, four bytes each.
std::string png_bytes(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// Writes the PNG to `path`; false when the file cannot be written.
bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint8_t> rgba);

}  // namespace orvel::test_support
