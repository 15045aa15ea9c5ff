#pragma once

// Finished designs of five cut families generated from a handful of
// proportions: the round brilliant, the step cut, the Portuguese
// brilliant, the cut-corner cushion brilliant and the triangular
// brilliant. Every facet of the finished stone is cut, with the depths of
// the dependent tiers computed from the meets of the tiers before them.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

enum class FamilyKind : std::uint32_t {
  round_brilliant = 0,
  step = 1,
  portuguese = 2,
  cut_corner_cushion = 3,
  triangular_brilliant = 4,
};

// The proportions of a cut family; also the row of the built-in library.
// Every value the generator reads is clamped to the family's range.
struct FamilySpec {
  FamilyKind kind = FamilyKind::round_brilliant;
  std::string name;        // empty: the family's default name
  std::string stable_key;  // empty: the family's default key
  std::uint32_t gear = 96;
  std::uint32_t radial_fold = 8;     // round brilliant, Portuguese
  double length_to_width = 1.0;      // step, cut-corner cushion
  double corner_bevel = 0.0;         // rectangular outlines
  double outline_bow = 0.0;          // triangular brilliant
  std::uint32_t pavilion_steps = 3;  // step cut
  std::uint32_t crown_steps = 2;     // step cut
  double pavilion_angle_degrees = 0.0;
  double crown_angle_degrees = 0.0;
  double girdle_percent = 0.0;
  double table_percent = 0.0;
  double refractive_index = 0.0;  // kept only when above 1 and finite
};

// The display name of a family: "Standard Round Brilliant" … "Parametric
// Cut" for an unknown one.
std::string_view family_label(FamilyKind kind) noexcept;

// The finished design, validated, with identifiers drawn from `ids`.
// Refuses a gear that is 0 or not a multiple of 4, an unknown kind, and a
// design that does not close.
base::Expected<domain::Design> generate_family(const FamilySpec& spec, base::IdGenerator& ids);

}  // namespace orvel::authoring
