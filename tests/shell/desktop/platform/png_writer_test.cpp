// The capture images: exact PNG framing, refusals that leave no file, and
// pixels that come back unchanged through zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/desktop/platform/png_writer.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, which the signature check in png_chunks then reports.
Bytes png_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// PNG numbers are big-endian: the bytes 0, 0, 1, 2 give 258. Each byte is widened to 32 unsigned
// bits before its shift, because a plain byte would be promoted to a signed int. The index is not
// checked here, so a caller must know that four bytes follow it.
std::uint32_t png_u32(const Bytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

struct PngChunk {
  std::string type;
  Bytes data;
};

// A reader of the writer's own form: the signature, then chunks whose CRC
// must hold.
std::vector<PngChunk> png_chunks(const Bytes& bytes) {
  const Bytes signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_TRUE(bytes.size() >= 8 && std::equal(signature.begin(), signature.end(), bytes.begin()));
  std::vector<PngChunk> chunks;
  std::size_t at = 8;
  // Twelve bytes is the smallest chunk: length, type and CRC of four bytes each around empty data.
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = png_u32(bytes, at);
    // A length that runs past the end stops the loop before iterators are formed beyond the
    // buffer. The position then falls short of the file size and the check after the loop fails.
    if (at + 12 + length > bytes.size()) break;
    PngChunk chunk{std::string(bytes.begin() + at + 4, bytes.begin() + at + 8),
                   Bytes(bytes.begin() + at + 8, bytes.begin() + at + 8 + length)};
    // The CRC covers the type and the data but not the length field, hence the start at 4 and the
    // count of 4 + length.
    const uLong crc = crc32(0L, bytes.data() + at + 4, 4 + length);
    EXPECT_EQ(png_u32(bytes, at + 8 + length), static_cast<std::uint32_t>(crc)) << chunk.type;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  // Equality here means that nothing trails the last chunk and no chunk is cut short.
  EXPECT_EQ(at, bytes.size());
  return chunks;
}

// The buffer has one byte more than expected, so a stream holding one byte too many shows up as a
// longer result instead of fitting by accident. The result is cut to the length zlib reports.
Bytes png_inflate(const Bytes& packed, std::size_t size) {
  Bytes raw(size + 1);
  uLongf length = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &length, packed.data(), packed.size()), Z_OK);
  raw.resize(length);
  return raw;
}

TEST(PngWriter, OnePixelHasTheExactChunks) {
  const test_support::TemporaryFolder folder("png-writer");
  const std::filesystem::path path = folder.path() / "one.png";
  ASSERT_TRUE(detail::write_png(path, 1, 1, Bytes{255, 0, 0, 255}));
  const Bytes bytes = png_bytes(path);
  const std::vector<PngChunk> chunks = png_chunks(bytes);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  // Width 1 and height 1, then 8 bits per channel, colour type 6 for RGBA, and zeros for
  // compression, filter and interlace.
  EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "IDAT");
  // One row is a filter byte of 0 followed by the four bytes of its pixel.
  EXPECT_EQ(png_inflate(chunks[1].data, 5), (Bytes{0, 255, 0, 0, 255}));
  EXPECT_EQ(chunks[2].type, "IEND");
  const Bytes iend(bytes.end() - 12, bytes.end());
  EXPECT_EQ(iend, (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(PngWriter, RefusesWrongSizesAndLeavesNoFile) {
  const test_support::TemporaryFolder folder("png-writer");
  struct Refused {
    const char* label;
    std::uint32_t width;
    std::uint32_t height;
    std::size_t bytes;
  };
  // Four bytes per pixel are required, so 2 by 2 takes exactly 16 and 3 by 2 takes 24. The zero
  // cases pass zero bytes, which does match their product, so they are refused for the dimension
  // itself.
  const std::vector<Refused> cases{
      {"one byte short", 2, 2, 15}, {"one byte long", 2, 2, 17}, {"zero width", 0, 2, 0},
      {"zero height", 2, 0, 0},     {"rows swapped", 3, 2, 12},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.label);
    const std::filesystem::path path = folder.path() / (std::string(c.label) + ".png");
    EXPECT_FALSE(detail::write_png(path, c.width, c.height, Bytes(c.bytes, 7)));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // The writer does not make a missing parent folder; it reports failure.
  EXPECT_FALSE(detail::write_png(folder.path() / "missing" / "a.png", 1, 1, Bytes(4, 1)));
}

TEST(PngWriter, AWindowSizedImageInflatesBackToItsRows) {
  const test_support::TemporaryFolder folder("png-writer");
  constexpr std::uint32_t width = 1280;
  constexpr std::uint32_t height = 800;
  Bytes pixels(std::size_t{width} * height * 4);
  // A fixed start value gives the same noisy pixels on every run; the unsigned arithmetic wraps by
  // definition.
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : pixels) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  const std::filesystem::path path = folder.path() / "big.png";
  // An older file of the name is replaced, not appended to.
  { std::ofstream(path) << std::string(10'000'000, 'x'); }
  // The pixels take 4,096,000 bytes, well under the 10,000,000 already in the file, so leftovers
  // of the old content would make png_chunks fail on its end check.
  ASSERT_TRUE(detail::write_png(path, width, height, pixels));
  const std::vector<PngChunk> chunks = png_chunks(png_bytes(path));
  ASSERT_EQ(chunks.size(), 3u);
  const Bytes raw = png_inflate(chunks[1].data, std::size_t{height} * (width * 4 + 1));
  ASSERT_EQ(raw.size(), std::size_t{height} * (width * 4 + 1));
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::size_t at = std::size_t{row} * (width * 4 + 1);
    // Filter 0 stores a row as it is, which is what allows the direct comparison with the source
    // pixels below.
    ASSERT_EQ(raw[at], 0) << row;
    ASSERT_TRUE(std::equal(raw.begin() + at + 1, raw.begin() + at + 1 + width * 4,
                           pixels.begin() + std::size_t{row} * width * 4))
        << row;
  }
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
