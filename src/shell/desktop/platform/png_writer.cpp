// The capture writer: signature, IHDR, one IDAT, IEND. Built whole in
// memory and written in one go; deflate runs once over rows sized in
// advance, which keeps a step's image cheap at the largest window sizes.
#include <zlib.h>

#include <array>
#include <fstream>
#include <string_view>
#include <vector>

#include "shell/desktop/platform/png_writer.hpp"

namespace orvel::shell::desktop::detail {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type,
               std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the type and the data, never the length.
  uLong crc = crc32(0L, Z_NULL, 0);
  const std::size_t covered = out.size() - type_at;
  crc = crc32(crc, out.data() + type_at, static_cast<uInt>(covered));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool write_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
               std::span<const std::uint8_t> pixels) {
  if (width == 0 || height == 0) return false;
  const std::uint64_t row_bytes = std::uint64_t{width} * 4;
  if (pixels.size() != row_bytes * height) return false;
  // zlib counts in 32-bit units; a larger image cannot go through one call.
  const std::uint64_t raw_size = (row_bytes + 1) * height;
  if (raw_size > 0xFFFFFFFFull / 2) return false;

  std::vector<std::uint8_t> raw(static_cast<std::size_t>(raw_size));
  for (std::uint32_t row = 0; row < height; ++row) {
    std::uint8_t* at = raw.data() + static_cast<std::size_t>(row) * (row_bytes + 1);
    at[0] = 0;  // no filter
    const std::uint8_t* from = pixels.data() + static_cast<std::size_t>(row) * row_bytes;
    std::copy(from, from + row_bytes, at + 1);
  }

  z_stream stream{};
  if (deflateInit(&stream, 1) != Z_OK) return false;
  std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(raw.size())));
  stream.next_in = raw.data();
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  const std::size_t packed_size = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return false;

  std::vector<std::uint8_t> file{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  file.reserve(file.size() + packed_size + 64);
  std::vector<std::uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", std::span<const std::uint8_t>(packed.data(), packed_size));
  put_chunk(file, "IEND", {});

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  return !out.fail() && !out.bad();
}

}  // namespace orvel::shell::desktop::detail
