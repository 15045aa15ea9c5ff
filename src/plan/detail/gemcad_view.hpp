#pragma once

// What GemCad will show of a cutting plan written as a GemCad file: the
// scale it was written at, how the stone GemCad shows differs from the
// written one, names and lines too wide for GemCad, and tiers GemCad joins.
// Filled by the GemCad writer; read by the export command's account.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvel::plan {

struct GemcadView {
  struct Differs {
    std::pair<std::uint64_t, std::uint64_t> written;  // vertical facets, other facets
    std::pair<std::uint64_t, std::uint64_t> shown;
    double written_lw = 0.0;
    double shown_lw = 0.0;
    std::vector<std::string> lost;  // tiers that lose facets to the block

    friend bool operator==(const Differs&, const Differs&) = default;
  };

  struct LongLine {
    std::string label;  // the tier's label for a tier line, else empty
    std::uint64_t facet_count = 0;

    friend bool operator==(const LongLine&, const LongLine&) = default;
  };

  std::optional<double> scale;  // the plan's GemCad scale when it is not 1
  std::int32_t scale_places = 0;
  std::optional<Differs> differs;
  std::vector<std::string> long_names;
  std::vector<std::string> long_label_names;
  std::vector<std::string> joined;
  bool index_places_exceeded = false;
  std::vector<std::uint64_t> long_line_numbers;
  std::vector<LongLine> long_lines;
  double block = 1.13;
  std::uint64_t name_width = 10;
  std::uint32_t index_places = 2;
  std::uint64_t line_width = 511;

  friend bool operator==(const GemcadView&, const GemcadView&) = default;
};

}  // namespace orvel::plan
