#pragma once

// The facts of one design that the compare view shows beside another's:
// its measures from the solid and its light from the optical analysis.

#include <cstdint>
#include <optional>
#include <string>

#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "optics/analysis.hpp"

namespace orvel::authoring {

struct CompareSnapshot {
  bool valid = false;  // the design closed into a solid with a usable outline
  std::string title;   // the design's name, or "Untitled Design"
  std::uint64_t facet_count = 0;
  double length_to_width = 0.0;
  double height_to_width = 0.0;
  double volume_to_width_cubed = 0.0;
  double cos_brightness = 0.0;
  double iso_brightness = 0.0;
  double leakage = 0.0;
  double tilt_brightness = 0.0;
  double scintillation = 0.0;
  double fire = 0.0;
  double return_15_to_45 = 0.0;
  double return_beyond_45 = 0.0;
  double return_within_15 = 0.0;
  std::optional<geometry::Solid> solid;
  optics::DiagnosticMap angular_map;

  friend bool operator==(const CompareSnapshot&, const CompareSnapshot&) = default;
};

// The snapshot of the design in a material of this index and dispersion,
// analysed with `samples` rays per side (held within 24 … 96). A design
// that does not close gives a snapshot that is not valid; one whose optical
// analysis fails keeps its measures and zero optical values.
CompareSnapshot evaluate_for_compare(const domain::Design& design, double refractive_index,
                                     double dispersion, unsigned samples);

}  // namespace orvel::authoring
