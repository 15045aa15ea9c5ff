#pragma once

// Instruction packages: the frozen cutting instructions of one design for
// one faceting machine, one row per cutting-sequence entry, with the index
// positions on the machine's gear and the angle as its protractor shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "machine/machine.hpp"

namespace orvel::instruction {

inline constexpr std::string_view component_version = "instruction-rows-v1";
inline constexpr std::string_view package_hash_schema = "instruction-package-v1";
// The tag of the project's instruction packages document.
inline constexpr std::string_view document_schema = "instruction-packages-v1.0";

// How a package's indexes relate to the gear they are printed for.
enum class GearRemapClass : std::uint32_t {
  none = 0,        // same gear, no remap asked for
  exact = 1,       // every facet falls on a notch of the target gear
  fractional = 2,  // some facet falls between notches; indexes stay on the design's gear
  rounded = 3,     // facets between notches were moved to the nearest notch
  refused = 4,     // a gear of 0 was given; never carried by a built package
};

enum class PackageState : std::uint32_t { current = 0, superseded = 1 };

std::string_view token(GearRemapClass value) noexcept;
std::optional<GearRemapClass> parse_gear_remap_class(std::string_view text) noexcept;
std::string_view token(PackageState value) noexcept;
std::optional<PackageState> parse_package_state(std::string_view text) noexcept;

struct InstructionRow {
  base::SequenceEntryId sequence_entry_id;
  std::string tier_name;
  domain::FacetSide side = domain::FacetSide::crown;
  double exact_angle_radians = 0.0;
  double set_angle_radians = 0.0;
  std::vector<std::uint32_t> published_indexes;
  domain::TierKind kind = domain::TierKind::meet;
  GearRemapClass gear_remap_class = GearRemapClass::none;
  bool frost = false;  // the entry is frosted

  friend bool operator==(const InstructionRow&, const InstructionRow&) = default;
};

struct InstructionPackage {
  base::InstructionPackageId id;
  std::uint32_t version = 1;
  PackageState state = PackageState::current;
  std::string hash_schema{package_hash_schema};
  std::string algorithm_version{component_version};
  std::string fingerprint;
  base::DesignId design_id;
  std::string design_hash;
  std::string sequence_hash;
  std::string machine_configuration_hash;  // empty without a machine
  // The projection.
  bool reverse_print = false;
  bool current_quill = false;
  GearRemapClass gear_remap_class = GearRemapClass::none;
  std::uint32_t target_gear_count = 0;
  std::vector<InstructionRow> rows;

  friend bool operator==(const InstructionPackage&, const InstructionPackage&) = default;
};

// The Work's packages: at most one current, and those it replaced.
struct InstructionPackages {
  std::optional<InstructionPackage> current;
  std::vector<InstructionPackage> superseded;

  friend bool operator==(const InstructionPackages&, const InstructionPackages&) = default;
};

// What the caller asks of a projection.
struct ProjectionInputs {
  bool reverse_print = false;
  bool current_quill = false;  // refused: no formula is defined for it
  // `rounded` permits moving facets to the nearest notch; `none` asks for no
  // remap; anything else asks for a remap check without rounding.
  GearRemapClass gear_remap_class = GearRemapClass::none;
  std::uint32_t target_gear_count = 0;  // 0: the machine's gear
};

// A plain value: the request owns what it names, so it can be kept, copied
// and built from temporaries without dangling.
struct BuildRequest {
  domain::Design design;                  // the design as cut
  std::optional<machine::FrozenPin> pin;  // the active machine pin, if any
  ProjectionInputs inputs;
  base::InstructionPackageId package_id;
  std::uint32_t version = 1;
};

// Protractor steps: 0.25, 0.5 or 1 degree, 0.1 for the tenth-degree default.
double protractor_quantum_degrees(machine::ProtractorDisplayRounding rounding) noexcept;
// The angle on the protractor's step, halves away from zero, in radians.
double set_angle_radians(double angle_radians,
                         machine::ProtractorDisplayRounding rounding) noexcept;
// The index counted from the other side of `gear`; the gear's own number
// stays itself; unchanged on a gear of 0 or for an index above the gear.
std::uint32_t reverse_print_index(std::uint32_t index, std::uint32_t gear) noexcept;
GearRemapClass classify_gear_remap(std::uint32_t source_gear, std::uint32_t target_gear,
                                   std::uint32_t index) noexcept;
std::optional<std::uint32_t> remapped_index(std::uint32_t source_gear, std::uint32_t target_gear,
                                            std::uint32_t index, bool rounding_permitted) noexcept;

// The package of the request's design, fingerprinted.
base::Expected<InstructionPackage> build_package(const BuildRequest& request);

// The hashes a package rests on and the fingerprint that names it: SHA-256
// of small canonical JSON values, the same on every platform.

// 64 lowercase hexadecimal digits of the SHA-256 of the value's canonical text.
base::Expected<std::string> sha_of_canonical(const machine::jcs::Value& value);

// The design's id and the source hash it carries.
base::Expected<std::string> design_identity_hash(const domain::Design& design);
// The ids of the entries in order; nothing else of an entry counts.
base::Expected<std::string> sequence_identity_hash(const domain::CuttingSequence& sequence);
// The package's hashes and projection; not its id, version, state or rows.
base::Expected<std::string> package_fingerprint(const InstructionPackage& package);

}  // namespace orvel::instruction
