/*
 * Loads a binary grey page and looks up its pixels: a file whose magic, size or pixel count does
 * not fit becomes a 0 by 0 image, for which every lookup gives 255, so a failed load reads as a
 * white page.
 */
#include "support/pgm.hpp"

#include <cstddef>
#include <fstream>
#include <iterator>

namespace orvel::test_support {

int GrayImage::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 255;
  return static_cast<unsigned char>(
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)]);
}

GrayImage read_pgm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  GrayImage image;
  in >> magic >> image.width >> image.height >> max;
  // Drops the one whitespace byte that ends the header; left in, it would shift every pixel by
  // one.
  in.get();
  image.pixels.assign(std::istreambuf_iterator<char>(in), {});
  if (magic != "P5" || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() <
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return {};
  }
  return image;
}

}  // namespace orvel::test_support
