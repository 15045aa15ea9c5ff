#pragma once

// Design files for the library's tests: GemCad text of a stone that closes
// and of one that does not, and writing one into a temporary folder tree;
// and a stand-in for the compare tab's evaluation.

#include <filesystem>
#include <fstream>
#include <string_view>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell::testing {

// A small round brilliant in GemCad's text form: closes a stone.
inline constexpr std::string_view scan_round = R"(GemCad 5.0
g 96 0.0
y 8 n
I 1.54
H Scan Round
a -41.5 1.0 96 n P1 12 24 36 48 60 72 84
a 90 1.05 6 12 18 24 30 36 42 48 54 60 66 72 78 84 90 96
a 38 1.07 3 15 27 39 51 63 75 87 G Break
a 35 1.1 96 n C1 12 24 36 48 60 72 84
a 0 0.6 96 n T
)";

// Only a pavilion: imports, but does not close a stone.
inline constexpr std::string_view scan_open = R"(GemCad 5.0
g 96 0.0
y 8 n
I 1.54
H Scan Open
a -41.5 1.0 96 n P1 12 24 36 48 60 72 84
)";

inline void scan_write(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// A stand-in for the optical evaluation: counts calls and remembers the
// material asked for; every stone is valid with its design's name.
struct LibraryCountingEvaluator {
  int calls = 0;
  double last_ri = 0.0;
  double last_dispersion = 0.0;
  unsigned last_samples = 0;
  CompareEvaluator evaluator() {
    return [this](const domain::Design& design, double ri, double dispersion, unsigned samples) {
      ++calls;
      last_ri = ri;
      last_dispersion = dispersion;
      last_samples = samples;
      authoring::CompareSnapshot snapshot;
      snapshot.valid = true;
      snapshot.title = design.name;
      return snapshot;
    };
  }
};

}  // namespace orvel::shell::testing
