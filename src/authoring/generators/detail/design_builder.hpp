#pragma once

// The machinery every parametric generator shares: the builder that
// assembles a design tier by tier with fresh identifiers, the azimuths the
// outlines are laid on, the names a design falls back to, and the one way the
// generators raise a finding.

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::authoring::detail {

inline constexpr std::string_view generator_version = "orvel-parametric-generators-v1";

// An error under the one key of every generator code, "authoring.generator".
base::Diagnostic gen_error(base::Code code, std::string_view subject);

// A starting block is laid out on quarter turns of the gear, so its gear
// must be a positive multiple of four: the refusal of any other, or nothing.
std::optional<base::Diagnostic> gear_refusal(std::uint32_t gear);

// The name or stable key the caller gave, or the generator's own when none.
std::string chosen(const std::string& given, const std::string& fallback);

// The n azimuths i·2π/n + offset, i = 0 … n−1.
std::vector<double> regular_azimuths(std::uint32_t n, double offset);

// Each azimuth turned back and on by delta, in that order: the pair of
// facets that flank it.
std::vector<double> flanking(const std::vector<double>& azimuths, double delta);

// The two ends (along x), two sides and four corners of a rectangular outline.
inline const std::vector<double> outline_ends{0.0, std::numbers::pi};
inline const std::vector<double> outline_sides{std::numbers::pi / 2, 3 * std::numbers::pi / 2};
inline const std::vector<double> outline_corners{std::numbers::pi / 4, 3 * std::numbers::pi / 4,
                                                 5 * std::numbers::pi / 4,
                                                 7 * std::numbers::pi / 4};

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
