// libharu on this machine: a one-page PDF with a line in each of the three
// Inter weights, checked with poppler's tools (pdffonts, pdftotext,
// pdftoppm) as a reader of the file would see it.
#include <gtest/gtest.h>
#include <hpdf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void record_error(HPDF_STATUS error, HPDF_STATUS detail, void* user_data) {
  auto* errors = static_cast<std::vector<std::string>*>(user_data);
  std::ostringstream text;
  text << "libharu error 0x" << std::hex << error << " (detail " << std::dec << detail << ")";
  errors->push_back(text.str());
}

// Runs a shell command; returns its standard output and exit status.
std::pair<std::string, int> run(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  const int status = pclose(pipe);
  return {output, status};
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class DepsPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("orvel-deps-pdf-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the page; returns the font names libharu gave the three weights.
  std::vector<std::string> write_pdf(const fs::path& file) {
    std::vector<std::string> errors;
    std::vector<std::string> names;
    HPDF_Doc pdf = HPDF_New(record_error, &errors);
    EXPECT_NE(pdf, nullptr);
    if (pdf == nullptr) return names;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(pdf);
    // Whole points, so that a 72 dpi rendering has exactly this many pixels.
    HPDF_Page_SetWidth(page, 600);
    HPDF_Page_SetHeight(page, 800);
    const std::array<std::pair<const char*, const char*>, 3> lines{{
        {"Inter-Regular.ttf", "Pavilion mains in Regular"},
        {"Inter-Medium.ttf", "Girdle facets in Medium"},
        {"Inter-SemiBold.ttf", "Crown mains in SemiBold"},
    }};
    float y = 740;
    for (const auto& [font_file, text] : lines) {
      const std::string path = std::string(ORVEL_FONT_DIR) + "/" + font_file;
      const char* name = HPDF_LoadTTFontFromFile(pdf, path.c_str(), HPDF_TRUE);
      EXPECT_NE(name, nullptr) << path;
      if (name == nullptr) break;
      names.emplace_back(name);
      HPDF_Font font = HPDF_GetFont(pdf, name, "WinAnsiEncoding");
      EXPECT_NE(font, nullptr) << name;
      if (font == nullptr) break;
      HPDF_Page_BeginText(page);
      HPDF_Page_SetFontAndSize(page, font, 18);
      HPDF_Page_TextOut(page, 60, y, text);
      HPDF_Page_EndText(page);
      y -= 40;
    }
    HPDF_Page_MoveTo(page, 60, y);
    HPDF_Page_LineTo(page, 400, y);
    HPDF_Page_Stroke(page);
    EXPECT_EQ(HPDF_SaveToFile(pdf, file.c_str()), HPDF_OK);
    HPDF_Free(pdf);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return names;
  }

  fs::path folder_;
};

TEST_F(DepsPdf, EmbedsTheThreeInterWeightsAsDistinctFonts) {
  const fs::path file = folder_ / "weights.pdf";
  const std::vector<std::string> names = write_pdf(file);
  ASSERT_EQ(names.size(), 3u);
  // libharu merges fonts that share a PostScript name: each weight must keep its own.
  EXPECT_EQ(names, (std::vector<std::string>{"Inter-Regular", "Inter-Medium", "Inter-SemiBold"}));
  ASSERT_TRUE(fs::exists(file));

  const auto [fonts, status] = run("pdffonts " + quoted(file));
  ASSERT_EQ(status, 0) << fonts;
  // pdffonts prints a header of two lines, then one line per font:
  // name, type (one or two words), encoding, emb, sub, uni, object, generation.
  std::istringstream lines(fonts);
  std::string line;
  std::set<std::string> embedded;
  int count = 0;
  for (int header = 0; header < 2 && std::getline(lines, line); ++header) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    const std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    if (words.empty()) continue;
    ++count;
    ASSERT_GE(words.size(), 6u) << line;
    EXPECT_EQ(words[1], "TrueType") << line;
    EXPECT_EQ(words[words.size() - 5], "yes") << "not embedded: " << line;
    std::string name = words[0];
    // An embedded subset is named "ABCDEF+Name".
    if (const auto plus = name.find('+'); plus != std::string::npos) name = name.substr(plus + 1);
    embedded.insert(name);
  }
  EXPECT_EQ(count, 3) << fonts;
  EXPECT_EQ(embedded, (std::set<std::string>{"Inter-Regular", "Inter-Medium", "Inter-SemiBold"}))
      << fonts;
}

TEST_F(DepsPdf, ReadsBackAsTextAndAsAPngPage) {
  const fs::path file = folder_ / "page.pdf";
  ASSERT_EQ(write_pdf(file).size(), 3u);

  const auto [text, text_status] = run("pdftotext " + quoted(file) + " -");
  ASSERT_EQ(text_status, 0) << text;
  EXPECT_NE(text.find("Pavilion mains in Regular"), std::string::npos) << text;
  EXPECT_NE(text.find("Girdle facets in Medium"), std::string::npos) << text;
  EXPECT_NE(text.find("Crown mains in SemiBold"), std::string::npos) << text;

  const fs::path png = folder_ / "page.png";
  const auto [output, status] =
      run("pdftoppm -png -r 72 -singlefile " + quoted(file) + " " + quoted(folder_ / "page"));
  ASSERT_EQ(status, 0) << output;
  ASSERT_TRUE(fs::exists(png)) << output;
  std::ifstream in(png, std::ios::binary);
  std::string header(24, '\0');
  in.read(header.data(), 24);
  ASSERT_EQ(header.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR follows the signature: width and height, big-endian.
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(header[at])) << 24) |
           (std::uint32_t(std::uint8_t(header[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(header[at + 2])) << 8) |
           std::uint32_t(std::uint8_t(header[at + 3]));
  };
  EXPECT_EQ(be32(16), 600u);
  EXPECT_EQ(be32(20), 800u);

  // The same page as an uncompressed grey image: the text leaves dark pixels.
  const auto [grey_output, grey_status] =
      run("pdftoppm -gray -r 72 -singlefile " + quoted(file) + " " + quoted(folder_ / "grey"));
  ASSERT_EQ(grey_status, 0) << grey_output;
  std::ifstream grey(folder_ / "grey.pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  grey >> magic >> width >> height >> max;
  grey.get();
  ASSERT_EQ(magic, "P5");
  ASSERT_EQ(max, 255);
  std::vector<char> pixels(static_cast<std::size_t>(width) * height);
  grey.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  ASSERT_TRUE(grey) << "short PGM";
  const auto dark =
      std::count_if(pixels.begin(), pixels.end(), [](char p) { return std::uint8_t(p) < 128; });
  EXPECT_GT(dark, 500);
}

}  // namespace
