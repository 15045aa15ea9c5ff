// The word, letter and colour the Bench's step card shows a side with.
#include "shell/desktop/studios/bench/bench_panel.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

// Maps each side to a fixed word, letter and colour; table borrows the crown's colour and culet
// the pavilion's, so only the word and letter tell those apart.
BenchSide bench_side(domain::FacetSide side) noexcept {
  switch (side) {
    case domain::FacetSide::crown:
      return {"CROWN", "C", theme::palette::side_crown};
    case domain::FacetSide::pavilion:
      return {"PAVILION", "P", theme::palette::side_pavilion};
    case domain::FacetSide::girdle:
      return {"GIRDLE", "G", theme::palette::side_girdle};
    case domain::FacetSide::table:
      return {"TABLE", "T", theme::palette::side_crown};
    case domain::FacetSide::culet:
      // U, because C already marks the crown.
      return {"CULET", "U", theme::palette::side_pavilion};
    case domain::FacetSide::temporary:
      return {"TEMP", "X", theme::palette::side_temporary};
  }
  // Reached only by a value outside the cases above.
  return {"STEP", "?", theme::palette::accent};
}

}  // namespace orvel::shell::desktop::detail
