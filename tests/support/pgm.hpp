#pragma once

// A reader of the 8-bit grey PGM pages that pdftoppm renders, for tests that
// look at printed pages pixel by pixel.

#include <filesystem>
#include <string>

namespace orvel::test_support {

struct GrayImage {
  int width = 0;
  int height = 0;
  std::string pixels;  // rows from the top, one byte a pixel
  // The grey level at (x, y); white outside the page.
  int at(int x, int y) const;
};

// The page in `path`; an empty image when the file is not a whole binary
// PGM.
GrayImage read_pgm(const std::filesystem::path& path);

}  // namespace orvel::test_support
