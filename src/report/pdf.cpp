// PDF encoding of a laid-out report through libharu.

#include "report/detail/pdf.hpp"

#include <hpdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "report/detail/error.hpp"
#include "report/detail/text_form.hpp"
#include "report/detail/figure_audit.hpp"
#include "report/detail/layout.hpp"
#include "report/detail/text_measure.hpp"

#ifndef ORVEL_REPORT_FONT_FILE
#error "ORVEL_REPORT_FONT_FILE must name the installed Inter-Regular.ttf"
#endif

namespace orvel::report {
namespace {

constexpr double points_per_mm = 72.0 / 25.4;
constexpr HPDF_REAL font_size = 9.92126f;
constexpr HPDF_REAL text_leading = 14.173228f;
constexpr std::size_t read_chunk = 4096;

// libharu reports every error through this handler; it only raises the flag
// so that the document is refused as a whole.
void on_error(HPDF_STATUS, HPDF_STATUS, void* user_data) {
  if (user_data != nullptr) *static_cast<bool*>(user_data) = true;
}

// The number at the start of bytes [from, from + length) when the text
// reaches `needed` bytes.
void read_field(std::string_view text, std::size_t from, std::size_t length, int& field) {
  if (text.size() < from + length) return;
  const std::string_view span = text.substr(from, length);
  std::size_t at = 0;
  const bool negative = !span.empty() && span[0] == '-';
  if (negative) ++at;
  if (at >= span.size() || span[at] < '0' || span[at] > '9') return;
  int value = 0;
  for (; at < span.size() && span[at] >= '0' && span[at] <= '9'; ++at) {
    value = value * 10 + (span[at] - '0');
  }
  field = negative ? -value : value;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

HPDF_Date to_hpdf(const PdfDate& d) {
  HPDF_Date date{};
  date.year = d.year;
  date.month = d.month;
  date.day = d.day;
  date.hour = d.hour;
  date.minutes = d.minutes;
  date.seconds = d.seconds;
  date.ind = '+';
  date.off_hour = 0;
  date.off_minutes = 0;
  return date;
}

// The text-extraction map our UTF-8 font needs: every code in the content
// is the character's own UTF-16 unit, so each code maps to itself. libharu
// 2.3.0 gives this font a character-collection map (`begincidrange`) as its
// ToUnicode stream, which readers reject; this one says the same in the
// operators a ToUnicode map may use. Ranges keep to one high byte each, as
// bfrange requires, and leave out the surrogate units no code can be.
std::string identity_to_unicode() {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::vector<std::string> ranges;
  for (unsigned high = 0; high < 0x100; ++high) {
    if (high >= 0xD8 && high <= 0xDF) continue;
    const std::string h{hex[high >> 4], hex[high & 15]};
    ranges.push_back("<" + h + "00> <" + h + "FF> <" + h + "00>\n");
  }
  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // At most 100 entries to a block.
  for (std::size_t at = 0; at < ranges.size(); at += 100) {
    const std::size_t count = std::min<std::size_t>(100, ranges.size() - at);
    map += std::to_string(count) + " beginbfrange\n";
    for (std::size_t k = at; k < at + count; ++k) map += ranges[k];
    map += "endbfrange\n";
  }
  map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return map;
}

// Puts the identity map in the font's ToUnicode stream in place of the one
// libharu wrote; false when the font has no such stream to rewrite.
bool mend_to_unicode(HPDF_Font font) {
  auto* stream_dict =
      static_cast<HPDF_Dict>(HPDF_Dict_GetItem(font, "ToUnicode", HPDF_OCLASS_DICT));
  if (stream_dict == nullptr || stream_dict->stream == nullptr) return false;
  HPDF_MemStream_FreeData(stream_dict->stream);
  static const std::string map = identity_to_unicode();
  return HPDF_Stream_Write(stream_dict->stream, reinterpret_cast<const HPDF_BYTE*>(map.data()),
                           static_cast<HPDF_UINT>(map.size())) == HPDF_OK;
}

base::Expected<std::vector<std::uint8_t>> refused(HPDF_Doc doc, base::Code code) {
  if (doc != nullptr) HPDF_Free(doc);
  return base::failure<std::vector<std::uint8_t>>(detail::error(code));
}

void draw_page(HPDF_Doc doc, HPDF_Font font, const Page& laid, PageGeometry geometry) {
  const double k = points_per_mm;
  const double top = geometry.height * k;
  const double text_width_limit = geometry.width - 2.0 * margin_mm;
  HPDF_Page page = HPDF_AddPage(doc);
  HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(geometry.width * k));
  HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(geometry.height * k));
  HPDF_Page_BeginText(page);
  HPDF_Page_SetFontAndSize(page, font, font_size);
  HPDF_Page_SetTextLeading(page, text_leading);
  int scaling = 100;
  for (const LaidElement& element : laid.elements) {
    HPDF_Page_SetTextMatrix(page, 1, 0, 0, 1, static_cast<HPDF_REAL>(element.x * k),
                            static_cast<HPDF_REAL>(top - element.y * k));
    for (std::size_t n = 0; n < element.lines.size(); ++n) {
      const std::string& line = element.lines[n];
      const double width = text_width(line);
      const int wanted = width > text_width_limit
                             ? static_cast<int>(std::floor(100.0 * text_width_limit / width))
                             : 100;
      if (wanted != scaling) {
        HPDF_Page_SetHorizontalScalling(page, static_cast<HPDF_REAL>(wanted));
        scaling = wanted;
      }
      // Bytes that are not well-formed UTF-8 show as the replacement
      // character, as on the SVG page, rather than as whatever glyphs
      // libharu's encoder would make of them.
      const std::string shown = detail::printable(line);
      if (n == 0) {
        HPDF_Page_ShowText(page, shown.c_str());
      } else {
        HPDF_Page_ShowTextNextLine(page, shown.c_str());
      }
    }
  }
  HPDF_Page_EndText(page);
  for (const LaidPath& path : laid.paths) {
    HPDF_Page_SetLineWidth(page, path.width > 0.0 ? static_cast<HPDF_REAL>(path.width * k) : 1.0f);
    if (path.points.size() < 2) continue;
    HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(path.points[0].first * k),
                     static_cast<HPDF_REAL>(top - path.points[0].second * k));
    for (std::size_t n = 1; n < path.points.size(); ++n) {
      HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(path.points[n].first * k),
                       static_cast<HPDF_REAL>(top - path.points[n].second * k));
    }
    if (path.closed) {
      HPDF_Page_ClosePathStroke(page);
    } else {
      HPDF_Page_Stroke(page);
    }
  }
  for (const FigureDot& dot : laid.dots) {
    HPDF_Page_Circle(page, static_cast<HPDF_REAL>(dot.x * k),
                     static_cast<HPDF_REAL>(top - dot.y * k),
                     static_cast<HPDF_REAL>(dot.diameter * 0.5 * k));
    HPDF_Page_Fill(page);
  }
}

// One document made from the report: its bytes or its refusal, and whether
// libharu's writer of the embedded font was what failed.
struct Attempt {
  base::Expected<std::vector<std::uint8_t>> bytes;
  bool font_writer_failed = false;
};

// `spare` (UTF-8, may be empty) is one more glyph marked as used, drawn
// nowhere.
Attempt make_document(const TypedReport& report, const std::string& font_path,
                      const PdfDate& date, std::string_view spare) {
  bool flag = false;
  HPDF_Doc doc = HPDF_New(on_error, &flag);
  if (doc == nullptr) return {refused(nullptr, "pdf_create_failed")};
  HPDF_SetCompressionMode(doc, HPDF_COMP_NONE);
  if (HPDF_UseUTFEncodings(doc) != HPDF_OK) return {refused(doc, "pdf_encoder_failed")};
  const char* font_name = HPDF_LoadTTFontFromFile(doc, font_path.c_str(), HPDF_TRUE);
  if (font_name == nullptr || flag) return {refused(doc, "pdf_font_failed")};
  HPDF_Font font = HPDF_GetFont(doc, font_name, "UTF-8");
  if (font == nullptr || flag) return {refused(doc, "pdf_font_failed")};
  if (!mend_to_unicode(font) || flag) return {refused(doc, "pdf_font_failed")};

  const PageGeometry geometry = page_geometry(report.page_size);
  for (const Page& page : lay_out(report, geometry)) draw_page(doc, font, page, geometry);

  HPDF_SetInfoAttr(doc, HPDF_INFO_TITLE, "Korvand Instruction Report");
  HPDF_SetInfoAttr(doc, HPDF_INFO_CREATOR, "Korvand");
  HPDF_SetInfoAttr(doc, HPDF_INFO_KEYWORDS, report.document_id.c_str());
  if (!report.date.empty()) {
    HPDF_SetInfoDateAttr(doc, HPDF_INFO_CREATION_DATE, to_hpdf(date));
    HPDF_SetInfoDateAttr(doc, HPDF_INFO_MOD_DATE, to_hpdf(date));
  }
  // Measuring a glyph is what marks it as used in the embedded font.
  if (!spare.empty()) {
    HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(spare.data()),
                        static_cast<HPDF_UINT>(spare.size()));
  }
  if (flag) return {refused(doc, "pdf_encode_failed")};

  if (HPDF_SaveToStream(doc) != HPDF_OK) {
    const bool font_writer = HPDF_GetError(doc) == HPDF_INVALID_OBJECT;
    return {refused(doc, "pdf_encode_failed"), font_writer};
  }
  const HPDF_UINT32 size = HPDF_GetStreamSize(doc);
  std::vector<std::uint8_t> bytes(size, 0);
  HPDF_ResetStream(doc);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    HPDF_UINT32 chunk = static_cast<HPDF_UINT32>(std::min(bytes.size() - filled, read_chunk));
    const HPDF_STATUS status = HPDF_ReadFromStream(doc, bytes.data() + filled, &chunk);
    if (status != HPDF_OK || chunk == 0) {
      return {refused(doc, "pdf_read_failed")};
    }
    filled += chunk;
  }
  if (bytes.empty()) return {refused(doc, "pdf_read_failed")};
  HPDF_Free(doc);
  if (flag) return {base::failure<std::vector<std::uint8_t>>(detail::error("pdf_encode_failed"))};
  return {std::move(bytes)};
}

}  // namespace

PdfDate parse_date(std::string_view text) {
  PdfDate date;
  read_field(text, 0, 4, date.year);
  read_field(text, 5, 2, date.month);
  read_field(text, 8, 2, date.day);
  read_field(text, 11, 2, date.hour);
  read_field(text, 14, 2, date.minutes);
  read_field(text, 17, 2, date.seconds);
  return date;
}

bool is_valid(const PdfDate& d) {
  if (d.year < 0 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int last = days[d.month - 1] + (d.month == 2 && leap(d.year) ? 1 : 0);
  return d.day <= last && d.hour >= 0 && d.hour <= 23 && d.minutes >= 0 && d.minutes <= 59 &&
         d.seconds >= 0 && d.seconds <= 59;
}

std::filesystem::path default_font_file() { return ORVEL_REPORT_FONT_FILE; }

base::Expected<std::vector<std::uint8_t>> encode_pdf(const TypedReport& report) {
  return encode_pdf(report, default_font_file());
}

base::Expected<std::vector<std::uint8_t>> encode_pdf(const TypedReport& report,
                                                     const std::filesystem::path& font_file) {
  if (auto checked = check_figures(report); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  const PdfDate date = parse_date(report.date);
  if (!report.date.empty() && !is_valid(date)) {
    return base::failure<std::vector<std::uint8_t>>(
        detail::error("report_date_invalid", report.date));
  }
  // libharu's writer of an embedded font fails where the font data it
  // gathers comes to a whole number of its 4096-byte buffers (a seek to the
  // end finds no buffer there). That size follows from the glyphs used
  // alone, so about one text in a thousand cannot be printed as it stands.
  // One more glyph in the font changes the size by that glyph's outline:
  // the document is made again with one more, from a few that reports
  // rarely use, in turn. The same report still gives the same bytes.
  static constexpr std::array<std::string_view, 5> spares = {"", "\u00a7", "\u00b6", "\u2021",
                                                             "\u00a4"};
  const std::string font_path = font_file.string();
  for (const std::string_view spare : spares) {
    Attempt attempt = make_document(report, font_path, date, spare);
    if (!attempt.font_writer_failed) return std::move(attempt.bytes);
  }
  return base::failure<std::vector<std::uint8_t>>(detail::error("pdf_encode_failed"));
}

}  // namespace orvel::report
