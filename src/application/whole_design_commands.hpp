#pragma once

// The requests of the whole-design commands: the transforms, the tangent
// ratio and angle rounding, and the refractive index, working material and
// planning size of a design.

#include <optional>
#include <vector>

#include "application/design_facts.hpp"
#include "authoring/transform/transform.hpp"
#include "base/id.hpp"
#include "domain/model.hpp"

namespace orvel::application {

// "design.scaleOutline": stretch the outline to a length-to-width ratio.
struct StretchOutline {
  base::DesignId design;
  double target_lw = 1.0;
  int line = 0;  // 0 stretches along x, any other value along y
  authoring::IndexPolicy index_policy = authoring::IndexPolicy::between;

  friend bool operator==(const StretchOutline&, const StretchOutline&) = default;
};

// "design.setGear", "design.rotate", "design.center", "design.reflect" and
// "design.flipModel": the transform must be the command's own.
struct TransformDesign {
  base::DesignId design;
  authoring::TransformRequest transform;
  authoring::IndexPolicy index_policy = authoring::IndexPolicy::between;

  friend bool operator==(const TransformDesign&, const TransformDesign&) = default;
};

// The reference tier of a half and the angle it is to reach (radians).
struct HalfAsk {
  base::TierId reference;
  double angle = 0.0;

  friend bool operator==(const HalfAsk&, const HalfAsk&) = default;
};

// "design.tangentRatio".
struct TangentRatioRequest {
  static constexpr int material = 0;     // a change of refractive index
  static constexpr int proportions = 1;

  base::DesignId design;
  std::optional<HalfAsk> crown;
  std::optional<HalfAsk> pavilion;
  int reason = material;
  std::optional<double> target_ri;

  friend bool operator==(const TangentRatioRequest&, const TangentRatioRequest&) = default;
};

// "design.roundAngles": an empty tier list rounds every tier of the half.
struct RoundAnglesRequest {
  base::DesignId design;
  double step = 0.0;  // radians
  int half = 0;       // 0 whole design, 1 crown, 2 pavilion
  std::vector<base::TierId> tiers;

  friend bool operator==(const RoundAnglesRequest&, const RoundAnglesRequest&) = default;
};

// "design.setDesignedRi": empty clears it.
struct SetDesignedRi {
  base::DesignId design;
  std::optional<double> refractive_index;

  friend bool operator==(const SetDesignedRi&, const SetDesignedRi&) = default;
};

// "design.setRiRange": empty, or a range with neither bound, clears it.
struct SetRiRange {
  base::DesignId design;
  std::optional<domain::RiRange> range;

  friend bool operator==(const SetRiRange&, const SetRiRange&) = default;
};

// "design.setWorkingRi": empty clears it.
struct SetWorkingRi {
  base::DesignId design;
  std::optional<domain::WorkingMaterial> material;

  friend bool operator==(const SetWorkingRi&, const SetWorkingRi&) = default;
};

// "design.setDimensions": millimetres for the sizes, carats for the weight,
// a plain number for the gravity; empty clears.
struct SetDimensions {
  base::DesignId design;
  SizeField field = SizeField::width;
  std::optional<double> value;

  friend bool operator==(const SetDimensions&, const SetDimensions&) = default;
};

}  // namespace orvel::application
