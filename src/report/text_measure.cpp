// Measuring and breaking report text with the in-program advance table.

#include "report/detail/text_measure.hpp"

#include <algorithm>
#include <cstdint>

#include "report/detail/inter_advances.hpp"

namespace orvel::report {
namespace {

struct Decoded {
  std::uint32_t code_point;
  std::size_t length;  // bytes the walk moves on by (may pass the end)
};

// One step of the measuring walk: a lead byte's sequence length comes from its
// value alone (a stray continuation byte counts as a two-byte lead), and only
// bytes inside the text add their low six bits.
Decoded decode_at(std::string_view text, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  std::uint32_t code_point = lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length && at + k < text.size(); ++k) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
  }
  return {code_point, length};
}

std::uint32_t advance_units(std::uint32_t code_point) noexcept {
  if (code_point >= 0x10000) return detail::missing_advance;
  const auto& table = detail::inter_advances;
  const auto found = std::lower_bound(
      table.begin(), table.end(), code_point,
      [](const detail::Advance& row, std::uint32_t cp) { return row.code_point < cp; });
  if (found == table.end() || found->code_point != code_point) return detail::missing_advance;
  return found->advance;
}

double units_to_mm(double units) noexcept { return units * text_size_mm / detail::units_per_em; }

}  // namespace

PageGeometry page_geometry(PageSize size) noexcept {
  if (size == PageSize::a4) return {210.0, 297.0};
  return {215.9, 279.4};
}

double text_width(std::string_view utf8) noexcept {
  double units = 0.0;
  for (std::size_t at = 0; at < utf8.size();) {
    const Decoded d = decode_at(utf8, at);
    units += advance_units(d.code_point);
    at += d.length;
  }
  return units_to_mm(units);
}

std::size_t glyphs(std::string_view utf8) noexcept {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

std::vector<std::string> wrapped(std::string_view utf8, double page_width) {
  const double limit = page_width - 2.0 * margin_mm - 1e-9;
  const double space = units_to_mm(advance_units(' '));
  std::vector<std::string> lines;
  std::string current;
  double current_width = 0.0;

  auto place_word = [&](std::string_view word) {
    double ww = text_width(word);
    if (!current.empty() && space + current_width + ww > limit) {
      lines.push_back(std::move(current));
      current.clear();
      current_width = 0.0;
    }
    // A width of 24 or less leaves a limit below 0, which even an empty rest
    // exceeds: the rest running out, not its width, ends the loop then.
    while (ww > limit && !word.empty()) {
      // The longest run of whole code points within the limit, at least one.
      std::size_t taken = 0;
      double taken_units = 0.0;
      while (taken < word.size()) {
        const Decoded d = decode_at(word, taken);
        const double units = taken_units + advance_units(d.code_point);
        if (taken > 0 && units_to_mm(units) > limit) break;
        taken_units = units;
        taken = std::min(word.size(), taken + d.length);
      }
      lines.emplace_back(word.substr(0, taken));
      word.remove_prefix(taken);
      ww = text_width(word);
    }
    if (!current.empty()) {
      current.push_back(' ');
      current_width += space;
    }
    current.append(word);
    current_width += ww;
  };

  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t end = std::min(utf8.find(' ', at), utf8.size());
    place_word(utf8.substr(at, end - at));
    at = end + 1;
  }
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

}  // namespace orvel::report
