#pragma once

// Design files for the invariants that hold across formats: what import
// accepts, a project saves and loads back equal, and the GemCad writer
// writes so that it imports again. Each file below once broke one of them;
// the property runs also feed their seeded mutations.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "import/design_import.hpp"

namespace orvel::importing::fixture {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A design file with its name: the name's extension chooses nothing the
// content does not, but keeps the mutated files on their adapter.
struct NamedFile {
  std::string name;
  std::string text;
};

inline DesignImportOutcome import_file(const NamedFile& file, std::string key = "fixture") {
  return import_design(DesignImportRequest{bytes_of(file.text), file.name, std::move(key), "", ""});
}

inline std::string number(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// A Gem Cut Studio tier: its angle from +Z in degrees, its depth, its
// indexes on the 96 gear and its name; each facet's normal states the plane.
struct GcsTier {
  double angle_from_z;
  std::string depth;
  std::vector<int> indexes;
  std::string name;
};

inline std::string gcs_text(const std::vector<GcsTier>& tiers, const std::string& title = "") {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GemCutStudio version=\"1\">\n"
      "<index gear=\"96\"/>\n";
  if (!title.empty()) text += "<info title=\"" + title + "\"/>\n";
  for (const GcsTier& tier : tiers) {
    text += "<tier angle=\"" + number(tier.angle_from_z) + "\" depth=\"" + tier.depth + "\"";
    if (!tier.name.empty()) text += " name=\"" + tier.name + "\"";
    text += ">";
    const double a = tier.angle_from_z * std::numbers::pi / 180.0;
    for (const int k : tier.indexes) {
      const double z = 2.0 * std::numbers::pi * (k % 96) / 96.0;
      const double nx = tier.angle_from_z == 0 ? 0.0 : std::sin(a) * std::cos(z);
      const double ny = tier.angle_from_z == 0 ? 0.0 : std::sin(a) * std::sin(z);
      text += "<facet nx=\"" + number(nx) + "\" ny=\"" + number(ny) + "\" nz=\"" +
              number(std::cos(a)) + "\"/>";
    }
    text += "</tier>\n";
  }
  return text + "</GemCutStudio>\n";
}

inline std::vector<int> every(int step) {
  std::vector<int> indexes;
  for (int k = step; k <= 96; k += step) indexes.push_back(k);
  return indexes;
}

inline std::vector<NamedFile> storable_files() {
  return {
      // A round preform written by hand, names and instructions included.
      {"round.asc",
       "GemCad 5.0\n"
       "g 96 0.0\n"
       "y 8 y\n"
       "I 1.54\n"
       "H Round preform\n"
       "G Cut the pavilion first.\n"
       "a -41.5 1.0 96 n P1 12 24 36 48 60 72 84 G Centre point\n"
       "a 90 1.05 6 12 18 24 30 36 42 48 54 60 66 72 78 84 90 96\n"
       "a 35 1.1 96 n C1 12 24 36 48 60 72 84\n"
       "G Meet the girdle evenly.\n"
       "a 0 0.6 96 n T\n"
       "F Footnote one\n"},
      // A pavilion a hair below the table, distances of one decimal, and a
      // heading whose bytes C0 AF are an overlong form of "/".
      {"tiny.asc",
       "GemCad 5.0\n"
       "g 96 0.0\n"
       "y 4 n\n"
       "H Over\xC0\xAFlong\n"
       "a -1e-11 1.5 96 24 48 72\n"
       "a -42 1.0 12 36 60 84\n"
       "a 40 1.2 96 24 48 72\n"
       "a 0 0.7 96\n"},
      // A girdle of 48 facets: a tier line GemCad itself wraps.
      {"girdle.asc",
       "GemCad 5.0\n"
       "g 96 0.0\n"
       "y 48 n\n"
       "a -43 1.0 96 24 48 72\n"
       "a 90 1.1 2 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32 34 36 38 40 42 44 46 48 50 52 54 "
       "56 58 60 62 64 66 68 70 72 74 76 78 80 82 84 86 88 90 92 94 96\n"
       "a 38 1.2 96 24 48 72\n"
       "a 0 0.6 96\n"},
      // The smallest files either reader takes.
      {"small.asc", "GemCad 5.0\ng 96 0.0\ny 1 n\na 30 1 3\n"},
      {"small.gcs", gcs_text({{0, "1", {96}, ""}})},
      // A gear numbered the other way round, half indexes, a refractive
      // index, a tab inside an instruction and texts of every kind.
      {"turned.asc",
       "GemCad 5.0\n"
       "g -96 2\n"
       "y 2 n\n"
       "I 1.76\n"
       "H Turned\n"
       "G before\n"
       "a -40.25 1.0625 12.5 n A 60.5 G polish\tlast\n"
       "G after\n"
       "a 35 0.9 12.5 60.5\n"
       "a 0 0.55 96\n"
       "F note\n"},
      // A round preform from Gem Cut Studio.
      {"round.gcs", gcs_text({{138.5, "1", every(12), "Pavilion"},
                              {90, "1.05", every(6), "Girdle"},
                              {35, "1.1", every(12), "Crown"},
                              {0, "0.6", {96}, "Table"}})},
      // A crown tier a hair under 90 degrees, a negative depth, a title past
      // the GemCad reader's 1024 characters and a name beyond Unicode.
      {"edges.gcs", gcs_text({{180, "1", {96}, "Culet"},
                              {136, "1", every(24), "Pavilion"},
                              {89.99999999999401, "1.2", every(24), "Near girdle"},
                              {40, "-0.05", every(24), "Deep"},
                              {30, "1.1", every(24), "Crown &#x110000;"},
                              {0, "0.6", {96}, "Table"}},
                             std::string(1100, 'T'))},
  };
}

}  // namespace orvel::importing::fixture
