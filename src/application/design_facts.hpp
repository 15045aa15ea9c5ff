#pragma once

// Facts the workstation shows beside a design, worked out from the design
// and its cutting plan: the material it is worked in, its planning width,
// the refractive-index facts (critical angle, pavilion margins, warnings),
// the angles a tangent ratio would start from and the size fields of the
// planning panel. Every function here is pure.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/id.hpp"
#include "domain/display.hpp"
#include "domain/model.hpp"
#include "geometry/solid.hpp"
#include "plan/plan.hpp"

namespace orvel::application {

// The material a design is worked in.
struct WorkingRi {
  static constexpr std::uint32_t named = 0;     // the design names a working material
  static constexpr std::uint32_t designed = 1;  // only a designed RI is stated
  static constexpr std::uint32_t none = 2;

  std::uint32_t source = none;
  // Source 1: an empty catalog id, the designed RI, no dispersion.
  std::optional<domain::WorkingMaterial> material;

  friend bool operator==(const WorkingRi&, const WorkingRi&) = default;
};

WorkingRi working_material(const domain::Design& design);

// Bounds no real stone comes near. The highest refractive index of any gem
// is below 3.3 (diamond's is 2.42) and the largest faceted stones measure a
// few tens of centimetres. A value past them is a slip of the keys; far
// enough past, the figures computed from it (the plan's girdle, a weight, a
// file's lines) are no numbers at all.
inline constexpr double highest_refractive_index = 10.0;
inline constexpr double widest_planning_width_mm = 1000.0;
// The most fire any gem shows is below 0.3 (rutile's B-G spread); the
// preview spreads colours up to this bound and no further.
inline constexpr double highest_dispersion = 0.5;
// The longest of outlines is a few times its width (a baguette of 4, a
// needle of 6 or 7); an L/W past 10 is a slip of the keys, and a stretch to
// it leaves facets no gear lists apart.
inline constexpr double longest_length_to_width = 10.0;

// Finite, above 1 (an index of 1 bends nothing) and at most the highest.
bool refractive_index_valid(double refractive_index);
// Finite, from 0 (no fire) to the highest.
bool dispersion_valid(double dispersion);
// Finite, above 0 and at most the widest, in millimetres.
bool planning_width_in_bounds(double width_mm);
// Finite, 1 or more (1 keeps the length and width equal) and at most the
// longest.
bool length_to_width_in_bounds(double length_to_width);

// The width the design is planned at.
struct PhysicalWidth {
  static constexpr std::uint32_t millimetres = 0;
  static constexpr std::uint32_t design_units = 1;

  std::optional<double> width_mm;
  std::uint32_t unit = design_units;

  friend bool operator==(const PhysicalWidth&, const PhysicalWidth&) = default;
};

PhysicalWidth physical_width(const domain::Design& design);

struct RiWarning {
  static constexpr std::uint32_t downward = 0;        // worked below the designed RI
  static constexpr std::uint32_t outside_range = 1;   // outside the designed RI range
  static constexpr std::uint32_t below_critical = 2;  // a pavilion tier leaks light

  std::uint32_t kind = downward;
  std::string label;  // the tier, for below_critical only

  friend bool operator==(const RiWarning&, const RiWarning&) = default;
};

struct RiFacts {
  // How far a pavilion tier's angle stands above the critical angle.
  struct Margin {
    std::string label;
    double angle = 0.0;   // radians
    double margin = 0.0;  // angle minus critical angle, radians

    friend bool operator==(const Margin&, const Margin&) = default;
  };

  std::optional<double> designed;
  std::optional<domain::RiRange> range;
  WorkingRi working;
  std::optional<double> working_ri;
  std::optional<double> critical_angle;  // radians
  std::vector<Margin> margins;
  // downward, outside_range, then the pavilion tiers in design order.
  std::vector<RiWarning> warnings;

  friend bool operator==(const RiFacts&, const RiFacts&) = default;
};

// The RI facts of a design worked in `working_ri`; `solid` may be null, and
// then every pavilion tier counts as on the stone.
RiFacts ri_facts(const domain::Design& design, const geometry::Solid* solid,
                 std::optional<double> working_ri);

// The angles a tangent ratio towards `target_ri` starts from.
struct TangentFills {
  std::optional<double> pavilion;  // radians
  std::optional<double> crown;     // radians

  friend bool operator==(const TangentFills&, const TangentFills&) = default;
};

TangentFills tangent_fills(const domain::Design& design,
                           const std::optional<base::TierId>& crown_reference,
                           const std::optional<base::TierId>& pavilion_reference,
                           double target_ri);

// The fields of the planning panel.
enum class SizeField : std::uint32_t {
  length = 0,
  width = 1,
  crown = 2,
  pavilion = 3,
  girdle = 4,
  height = 5,
  weight = 6,
  specific_gravity = 7,
};

struct SizeFieldValue {
  domain::display::Quantity quantity = domain::display::Quantity::millimetres;
  std::optional<double> value;

  friend bool operator==(const SizeFieldValue&, const SizeFieldValue&) = default;
};

// The field's value in the plan's planned size, with the quantity it is
// shown in; the gravity only when it was typed with the design.
SizeFieldValue size_field_value(const plan::CutPlan& plan, SizeField field);

}  // namespace orvel::application
