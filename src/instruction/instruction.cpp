// Building instruction packages, and the small rules they apply.

#include "instruction/instruction.hpp"

#include <cmath>
#include <numbers>
#include <variant>

#include "base/base.hpp"
#include "domain/domain.hpp"

namespace orvel::instruction {

namespace {

// Builds an instruction package from a design, an optional machine pin and the caller's projection
// inputs, and holds the token, angle and index rules that go with it. build_package settles the
// gear and the remap class over the whole design, hashes the design and its sequence, writes one
// row per cutting-sequence entry, and takes the fingerprint last because that reads fields filled
// before it. A failed step returns a diagnostic and no package. Nothing is kept between calls.
base::Diagnostic error(base::Code code, std::string_view subject = {}) {
  return base::raised("instruction", component_version, code, subject);
}

// Stands in for a design whose gear count is 0, so that remapping and reversing have a gear to
// count on.
constexpr std::uint32_t default_gear = 96;

// Null both without a pin and when the pin's variant holds something other than a Configuration;
// build_package then falls back to the design's gear and tenth-degree rounding. The pointer looks
// into the pin and lives no longer than it does.
const machine::Configuration* known_configuration(const machine::FrozenPin* pin) {
  if (pin == nullptr) return nullptr;
  return std::get_if<machine::Configuration>(&pin->configuration);
}

}  // namespace

std::string_view token(GearRemapClass value) noexcept {
  switch (value) {
    case GearRemapClass::exact:
      return "exact";
    case GearRemapClass::fractional:
      return "fractional";
    case GearRemapClass::rounded:
      return "rounded";
    case GearRemapClass::refused:
      return "refused";
    default:
      return "none";
  }
}

std::optional<GearRemapClass> parse_gear_remap_class(std::string_view text) noexcept {
  // Compares with token() itself, so the two directions cannot drift apart. A class added to the
  // enum must join this list too, or its text will not parse.
  for (const GearRemapClass value :
       {GearRemapClass::none, GearRemapClass::exact, GearRemapClass::fractional,
        GearRemapClass::rounded, GearRemapClass::refused}) {
    if (token(value) == text) return value;
  }
  return std::nullopt;
}

std::string_view token(PackageState value) noexcept {
  return value == PackageState::superseded ? "superseded" : "current";
}

std::optional<PackageState> parse_package_state(std::string_view text) noexcept {
  if (text == "current") return PackageState::current;
  if (text == "superseded") return PackageState::superseded;
  return std::nullopt;
}

double protractor_quantum_degrees(machine::ProtractorDisplayRounding rounding) noexcept {
  switch (rounding) {
    case machine::ProtractorDisplayRounding::nearest_quarter_degree:
      return 0.25;
    case machine::ProtractorDisplayRounding::nearest_half_degree:
      return 0.5;
    case machine::ProtractorDisplayRounding::whole_degree:
      return 1.0;
    default:
      return 0.1;
  }
}

double set_angle_radians(double angle_radians,
                         machine::ProtractorDisplayRounding rounding) noexcept {
  const double quantum = protractor_quantum_degrees(rounding);
  const double degrees = base::degrees(angle_radians);
  // Rounds in whole steps of the protractor: at a quarter step, 41.37 degrees is 165.48 steps,
  // which rounds to 165 and gives 41.25 degrees.
  return base::radians(quantum * std::round(degrees / quantum));
}

std::uint32_t reverse_print_index(std::uint32_t index, std::uint32_t gear) noexcept {
  // An index above the gear is not on it: counting it from the other side
  // would wrap below zero, so it is left as it stands.
  if (gear == 0 || index == gear || index > gear) return index;
  // On a gear of 96, index 10 becomes 86 and index 0 becomes 96. Reversing twice restores 10, but
  // 0 ends at 96.
  return gear - index;
}

GearRemapClass classify_gear_remap(std::uint32_t source_gear, std::uint32_t target_gear,
                                   std::uint32_t index) noexcept {
  if (source_gear == 0 || target_gear == 0) return GearRemapClass::refused;
  const domain::Remapped moved = domain::remap({index, 0.0, source_gear}, target_gear);
  return moved.between_notches ? GearRemapClass::fractional : GearRemapClass::exact;
}

std::optional<std::uint32_t> remapped_index(std::uint32_t source_gear, std::uint32_t target_gear,
                                            std::uint32_t index, bool rounding_permitted) noexcept {
  if (source_gear == 0 || target_gear == 0) return std::nullopt;
  const domain::Remapped moved = domain::remap({index, 0.0, source_gear}, target_gear);
  // Without permission to round, an index between notches gives no value. A gear of 0 gives the
  // same empty result, so a caller that must tell the two apart needs classify_gear_remap.
  if (!moved.between_notches || rounding_permitted) return moved.nearest.index;
  return std::nullopt;
}

base::Expected<InstructionPackage> build_package(const BuildRequest& request) {
  const ProjectionInputs& inputs = request.inputs;
  if (inputs.current_quill) {
    return base::failure<InstructionPackage>(error("current_quill_formula_unspecified"));
  }
  const domain::Design& design = request.design;
  const machine::Configuration* configuration =
      known_configuration(request.pin ? &*request.pin : nullptr);

  const std::uint32_t design_gear = design.gear.count == 0 ? default_gear : design.gear.count;
  const std::uint32_t machine_gear = configuration != nullptr && configuration->gear_count != 0
                                         ? configuration->gear_count
                                         : design_gear;
  // The caller's target wins, then a non-zero gear of the machine, then the design's. With a
  // design count of 0, a machine gear of 80 and no target, design_gear is 96 and target_gear 80,
  // so the remap check below runs.
  const std::uint32_t target_gear =
      inputs.target_gear_count != 0 ? inputs.target_gear_count : machine_gear;

  GearRemapClass remap_class = GearRemapClass::none;
  // A differing gear forces the check even when the caller asked for none.
  if (inputs.gear_remap_class != GearRemapClass::none || target_gear != design_gear) {
    remap_class = GearRemapClass::exact;
    for (const domain::Tier& tier : design.tiers) {
      for (const domain::LaidFacet& facet : domain::facet_layout(tier)) {
        const domain::Remapped moved =
            domain::remap({facet.index, facet.fraction, design_gear}, target_gear);
        // One facet between notches sets the class for the whole package, and later facets that do
        // fit never set it back. A request for rounding whose facets all fit therefore stays
        // exact.
        if (moved.between_notches) {
          remap_class = inputs.gear_remap_class == GearRemapClass::rounded
                            ? GearRemapClass::rounded
                            : GearRemapClass::fractional;
        }
      }
    }
  }
  const machine::ProtractorDisplayRounding rounding =
      configuration != nullptr ? configuration->protractor_display_rounding
                               : machine::ProtractorDisplayRounding::nearest_tenth_degree;

  auto design_hash = design_identity_hash(design);
  if (!design_hash) return std::unexpected(design_hash.error());
  auto sequence_hash = sequence_identity_hash(design.cutting_sequence);
  if (!sequence_hash) return std::unexpected(sequence_hash.error());

  InstructionPackage package;
  package.id = request.package_id;
  package.version = request.version;
  package.state = PackageState::current;
  package.design_id = design.id;
  package.design_hash = std::move(*design_hash);
  package.sequence_hash = std::move(*sequence_hash);
  package.machine_configuration_hash =
      request.pin ? request.pin->configuration_hash : std::string();
  package.reverse_print = inputs.reverse_print;
  package.current_quill = false;
  package.gear_remap_class = remap_class;
  package.target_gear_count = target_gear;

  // Indexes of an exact or rounded package are on the target gear; those of
  // a fractional one (or one without a remap) stay on the design's gear, and
  // are counted from the other side of that gear when printed in reverse.
  const bool remapped =
      remap_class == GearRemapClass::exact || remap_class == GearRemapClass::rounded;
  const std::uint32_t printed_gear = remapped ? target_gear : design_gear;

  for (const domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    const domain::Tier* tier = nullptr;
    for (const domain::Tier& candidate : design.tiers) {
      if (candidate.id == entry.tier_id) {
        tier = &candidate;
        break;
      }
    }
    // An entry that names a tier the design lacks ends the build, and the rows made so far go with
    // the local package.
    if (tier == nullptr) {
      return base::failure<InstructionPackage>(
          error("sequence_tier_missing", entry.id.to_string()));
    }
    InstructionRow row;
    row.sequence_entry_id = entry.id;
    row.tier_name = tier->name;
    row.side = tier->side;
    row.exact_angle_radians = tier->generator.mast_angle_radians;
    row.set_angle_radians = set_angle_radians(row.exact_angle_radians, rounding);
    for (const domain::ListedIndex& listed : tier->generator.listing) {
      std::uint32_t index = listed.index;
      if (remapped) {
        index =
            domain::remap({listed.index, listed.fraction, design_gear}, target_gear).nearest.index;
      }
      // Reversal comes after the remap because it must count on the gear the index now belongs to:
      // an index moved to 5 on a gear of 48 prints as 43.
      if (inputs.reverse_print) index = reverse_print_index(index, printed_gear);
      row.published_indexes.push_back(index);
    }
    row.kind = entry.kind;
    row.frost = entry.frosted;
    row.gear_remap_class = remap_class;
    package.rows.push_back(std::move(row));
  }

  // Taken once the hashes, gear and flags are final; changing one of them afterwards would leave
  // the stored fingerprint out of step.
  auto fingerprint = package_fingerprint(package);
  if (!fingerprint) return std::unexpected(fingerprint.error());
  package.fingerprint = std::move(*fingerprint);
  return package;
}

}  // namespace orvel::instruction
