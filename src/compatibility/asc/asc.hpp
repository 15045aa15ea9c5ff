#pragma once

// GemCad ASCII files: the reader that turns a file's bytes into a faithful
// intermediate form in the file's own terms, and the import that turns that
// form into a validated design. Everything here is pure and re-entrant.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostic.hpp"
#include "domain/model.hpp"

namespace orvel::compatibility::asc {

inline constexpr std::string_view media_type = "text/x-gemcad-asc";
inline constexpr std::string_view component_version = "orvel-asc-adapter-v1";
inline constexpr std::string_view source_convention =
    "GemCad 5.0 signed angle; normalized clockwise-from-culet";

// Bounds on what one file may make the reader allocate.
struct ParseLimits {
  std::uint64_t max_bytes = 4'194'304;
  std::uint64_t max_line_bytes = 4096;
  std::uint64_t max_string_characters = 1024;  // per free text, in UTF-8 characters
  std::uint64_t max_tiers = 256;
  std::uint64_t max_indexes = 4096;  // all tiers together
};

// A design from a file lays at most this many facets, counted before any
// expansion: far above any real design (a few hundred facets), far below
// what the layout of a stated gear and symmetry could exhaust memory with.
inline constexpr std::uint64_t max_design_facets = 65'536;

// How precisely one kind of number was written: the fewest decimal places of
// its tokens and the largest magnitude seen.
struct KindPlaces {
  std::int32_t places = 0;
  bool has_places = false;
  double largest = 0.0;

  void note(std::string_view token, double value) noexcept;
  // The value of the last written decimal place (at least twelve significant
  // digits of the largest value).
  double last_place() const noexcept;

  friend bool operator==(const KindPlaces&, const KindPlaces&) = default;
};

struct WrittenPlaces {
  KindPlaces angle;
  KindPlaces distance;
  KindPlaces index;

  friend bool operator==(const WrittenPlaces&, const WrittenPlaces&) = default;
};

struct ParsedTier {
  double angle_degrees = 0.0;  // signed, as written
  double distance = 0.0;       // signed, as written
  std::vector<domain::ListedIndex> listing;
  std::vector<std::string> index_names;  // one per listed index, or none
  std::string name;
  std::string side;  // "pavilion", "girdle", "table", "culet" or "crown"
  std::string instruction;
  std::vector<std::string> continuation_instructions;
  std::uint64_t line = 0;
  std::string text;

  friend bool operator==(const ParsedTier&, const ParsedTier&) = default;
};

struct ParseIr {
  std::string header;  // as written
  std::uint32_t gear = 0;
  std::int32_t gear_rotation = 0;
  std::uint32_t radial_fold = 1;
  bool bilateral_mirror = false;
  std::optional<double> refractive_index;
  std::vector<std::string> headings;
  std::vector<std::string> continuation_instructions;
  std::vector<std::string> footnotes;
  std::vector<ParsedTier> tiers;
  std::vector<std::uint8_t> source;
  WrittenPlaces places;

  friend bool operator==(const ParseIr&, const ParseIr&) = default;
};

struct ParseOutcome {
  std::int32_t status = 2;  // 0 read, 1 read with warnings, 2 refused
  std::optional<ParseIr> ir;
  std::vector<base::Diagnostic> diagnostics;
};

// Never throws. A file is refused (no form) whenever an error is raised;
// reading goes on after most errors so one pass reports what it can.
ParseOutcome parse(std::span<const std::byte> bytes, const ParseLimits& limits);

// True for a header this reader accepts: "GemCad " followed by a 4.x or 5.x
// version ("GemCad 5.0", "GemCad 4.51", "GemCad 5.0_2017").
bool accepted_header(std::string_view line) noexcept;

struct ImportOptions {
  std::string design_key;  // required
  std::string design_name;
  std::string original_filename;
  std::string declared_rights;
};

struct ImportOutcome {
  std::int32_t status = 2;  // 0 imported, 1 with warnings, 2 refused
  std::optional<domain::Design> design;
  std::vector<base::Diagnostic> diagnostics;
};

ImportOutcome import_design(std::span<const std::byte> bytes, ImportOptions options,
                            const ParseLimits& limits);

// `diagnostics` are the reader's and open the outcome's list.
ImportOutcome normalize(ParseIr ir, ImportOptions options,
                        std::vector<base::Diagnostic> diagnostics);

// The design's precision from how precisely the file wrote its numbers.
double written_precision(const WrittenPlaces& places, unsigned gear) noexcept;

}  // namespace orvel::compatibility::asc
