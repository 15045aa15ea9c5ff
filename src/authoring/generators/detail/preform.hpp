#pragma once

// The five level-girdle starting blocks a faceter shapes before cutting a
// finished design, generated from a handful of proportions.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring {

enum class PreformKind : std::uint32_t {
  round = 0,
  oval = 1,
  emerald = 2,
  cushion = 3,
  triangular = 4,
};

// The proportions of a preform. Every value the generator reads is clamped
// to its range; angles are degrees, sizes percent of the half width.
struct PreformSpec {
  PreformKind kind = PreformKind::round;
  std::string name;        // empty: the kind's default name
  std::string stable_key;  // empty: the kind's default key
  std::uint32_t gear = 96;
  std::uint32_t radial_fold = 8;  // read by the round preform only
  double length_to_width = 1.0;
  double corner_bevel = 0.0;
  double outline_bow = 0.0;
  double pavilion_angle_degrees = 0.0;
  double crown_angle_degrees = 0.0;
  double girdle_percent = 0.0;
  double table_percent = 0.0;
  double refractive_index = 0.0;
};

// The display name of a kind: "Round Preform" … "Preform" for an unknown one.
std::string_view preform_label(PreformKind kind) noexcept;

// The preform as a validated design with identifiers drawn from `ids`.
// Refuses a gear that is 0 or not a multiple of 4, an unknown kind, and a
// design that does not close.
base::Expected<domain::Design> generate_preform(const PreformSpec& spec, base::IdGenerator& ids);

}  // namespace orvel::authoring
