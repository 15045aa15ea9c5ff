#pragma once

// The machinery every parametric generator shares: the builder that
// assembles a design tier by tier with fresh identifiers, evenly spaced
// azimuths, and the one way the generators raise a finding.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostic.hpp"
#include "base/id.hpp"
#include "domain/model.hpp"

namespace orvel::authoring::detail {

inline constexpr std::string_view generator_version = "orvel-parametric-generators-v1";

// An error under the one key of every generator code, "authoring.generator".
base::Diagnostic gen_error(base::Code code, std::string_view subject);

// The n azimuths i·2π/n + offset, i = 0 … n−1.
std::vector<double> regular_azimuths(std::uint32_t n, double offset);

// Builds one generated design. Identifiers are drawn in a fixed order:
// design, provenance, then per tier its tier, generator and sequence entry.
class DesignBuilder {
 public:
  DesignBuilder(std::string stable_key, std::string name, std::uint32_t gear,
                std::uint32_t radial_fold, double refractive_index, base::IdGenerator& ids);

  // Appends one tier and its sequence entry; adds nothing for an angle or
  // depth that is not finite, a depth of 1e-6 or less, or no azimuths.
  void add_tier(const std::string& name, domain::FacetSide side, double angle_radians, double depth,
                const std::vector<double>& azimuths_radians, const std::string& instruction);

  // The design through the validation gate, refused as "design_not_drawable"
  // when it does not reconstruct into a complete solid.
  base::Expected<domain::Design> finish() const;

 private:
  domain::Design design_;
  base::IdGenerator& ids_;
  std::uint32_t gear_;
  std::uint32_t tiers_ = 0;
};

}  // namespace orvel::authoring::detail
