// Test-only PNG writer over zlib.
#include "support/png.hpp"

#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace orvel::test_support {

namespace {

// Appends the most significant byte first, the order PNG uses for its integers: 258 becomes the
// bytes 0, 0, 1, 2.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xffu);
}

// The length counts the data alone, while the CRC covers the type and the data, which is why those
// two are joined first. The type must point to at least four characters.
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string png_bytes(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    throw std::invalid_argument("png_bytes: the pixels do not fill the image");
  }
  std::vector<std::uint8_t> raw;
  // Each row gains one filter byte: a 2 by 2 image has 16 pixel bytes and 18 raw ones.
  raw.reserve(rgba.size() + height);
  for (std::uint32_t row = 0; row < height; ++row) {
    raw.push_back(0);  // no filter
    const auto begin = rgba.begin() + static_cast<std::ptrdiff_t>(row) * width * 4;
    raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(width) * 4);
  }
  // Goes into compress2 as the buffer's capacity and comes back as the length used, so the string
  // is cut to it afterwards.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, raw.data(),
                static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("png_bytes: deflate failed");
  }
  packed.resize(packed_size);

  std::string header;
  put32(header, width);
  put32(header, height);
  // The list form keeps the zero bytes, where a string built from a plain literal would end at the
  // first one.
  header += std::string{8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, no filter, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", "");
  return out;
}

bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint8_t> rgba) {
  const std::string bytes = png_bytes(width, height, rgba);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so the write does nothing and the result is
  // false.
  return static_cast<bool>(file);
}

}  // namespace orvel::test_support
