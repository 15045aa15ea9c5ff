#pragma once

// The faceted design as one plain value. Every type here is an aggregate with
// value semantics and no invariants of its own: the validation gate
// (`canonicalize_design`) is what holds a design to its rules before it is
// stored, shown, measured or cut.
//
// Units: angles in radians (a mast angle of 0 is perpendicular to the stone's
// axis, pi/2 parallel to it); lengths in the design's own unit, measured from
// the stone's centre, except a planning width in millimetres; heights grow
// toward the crown; index positions are notches 1..count of an index gear.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/base.hpp"

namespace orvel::domain {

// ---------------------------------------------------------------------------
// Enumerations (stored as lower-case tokens, except where said)

enum class FacetSide : std::uint32_t {
  crown = 0,
  pavilion = 1,
  girdle = 2,
  table = 3,
  culet = 4,
  temporary = 5,  // a face of the virtual blank a design may start from
};

// The kind of a tier's cutting step; equals the kind of its sequence entry.
enum class TierKind : std::uint32_t {
  meet = 0,
  float_ = 1,
  preform = 2,
};

// Stored as its number, not as a token.
enum class IndexRepresentation : std::uint32_t {
  listed = 0,  // the listing holds every facet's index
  orbit = 1,   // the first listed index is turned around the gear
};

enum class ConstructionKind : std::uint32_t {
  angle_index_point = 0,
  index_two_points = 1,
  angle_two_points = 2,
  three_points = 3,
};

// What happens to a constructed tier; see `transition`.
enum class ConstructionEvent : std::uint32_t {
  points_lost = 0,
  indexes_set = 1,
  angle_set = 2,
  offset_set = 3,
  construction_set = 4,
  follow_again = 5,
  indexes_transformed = 6,
  tier_moved = 7,
  angle_transformed = 8,
};

enum class LineageRelation : std::uint32_t {
  original = 0,
  based_on = 1,
  reangled = 2,
};

// ---------------------------------------------------------------------------
// Index gear and places on it

// The notched wheel the stone is turned by; its count is its only datum.
// A count of 0 is invalid and is reported, never divided by.
struct IndexGear {
  std::uint32_t count = 96;

  // 0 reads as count; 1..count stay; anything else is `index_out_of_range`
  // (not wrapped). A gear of 0 refuses every index with `invalid_gear_count`.
  base::Expected<std::uint32_t> canonical_index(std::int64_t index) const;
  // The azimuth of the canonical index; exactly 0 at the count notch.
  base::Expected<double> azimuth_radians(std::int64_t index) const;

  friend bool operator==(const IndexGear&, const IndexGear&) = default;
};

// One facet place of a listing: a notch and a signed part of a notch.
struct ListedIndex {
  std::uint32_t index = 0;
  double fraction = 0.0;

  friend bool operator==(const ListedIndex&, const ListedIndex&) = default;
};

// A place on a named gear, as texts, plan steps and instructions carry it.
struct IndexPosition {
  std::uint32_t index = 0;
  double fraction = 0.0;
  std::uint32_t gear = 0;

  friend bool operator==(const IndexPosition&, const IndexPosition&) = default;
};

// ---------------------------------------------------------------------------
// Constructions

// One facet of another tier, by that tier's id and the facet's index on the
// gear the index counts on. Ordered by tier id, then index, then gear.
struct FacetReference {
  base::TierId tier_id;
  std::uint32_t index = 0;
  std::uint32_t gear = 0;

  friend bool operator==(const FacetReference&, const FacetReference&) = default;
  friend auto operator<=>(const FacetReference&, const FacetReference&) = default;
};

// The point where three facets meet.
struct MeetPoint {
  std::array<FacetReference, 3> facets{};

  friend bool operator==(const MeetPoint&, const MeetPoint&) = default;
};

// The point at `ratio` (0..1) of the way from one meet to another.
struct BetweenPoint {
  MeetPoint from;
  MeetPoint to;
  double ratio = 0.0;

  friend bool operator==(const BetweenPoint&, const BetweenPoint&) = default;
};

// A point fixed in the stone's frame, in design units.
struct FixedPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  friend bool operator==(const FixedPoint&, const FixedPoint&) = default;
};

using ConstructionPoint = std::variant<MeetPoint, BetweenPoint, FixedPoint>;

// A tier placed through points of other tiers instead of by hand.
struct Construction {
  ConstructionKind kind = ConstructionKind::angle_index_point;
  bool held = false;  // keeps its placement instead of following its points
  std::vector<ConstructionPoint> points;
  std::int8_t branch = 0;  // -1 or +1 picks an angle_two_points solution

  friend bool operator==(const Construction&, const Construction&) = default;
};

// ---------------------------------------------------------------------------
// Tiers

struct FacetGenerator {
  base::FacetGeneratorId id;
  std::string stable_key;
  double mast_angle_radians = 0.0;
  double offset = 0.0;
  std::vector<ListedIndex> listing;
  std::vector<std::string> original_names;  // one per laid facet, or none
  IndexRepresentation representation = IndexRepresentation::listed;
  std::optional<double> angle_rounding_step_radians;
  std::optional<Construction> construction;

  friend bool operator==(const FacetGenerator&, const FacetGenerator&) = default;
};

struct Tier {
  base::TierId id;
  std::string stable_key;
  std::string name;
  std::string original_name;  // as a design file named it; empty otherwise
  FacetSide side = FacetSide::crown;
  TierKind kind = TierKind::meet;
  IndexGear gear;
  std::uint32_t radial_fold = 1;
  bool bilateral_mirror = false;
  std::optional<std::uint32_t> expected_orbit_size;
  std::string original_instruction;
  std::vector<std::string> continuation_instructions;
  std::string authored_instruction;
  FacetGenerator generator;
  // How many lineage stages the tier's instruction was written before.
  std::optional<std::uint64_t> instruction_predates_stage;

  friend bool operator==(const Tier&, const Tier&) = default;
};

// ---------------------------------------------------------------------------
// Cutting order

struct CuttingSequenceEntry {
  base::SequenceEntryId id;
  base::TierId tier_id;
  TierKind kind = TierKind::meet;
  bool frosted = false;
  std::string instruction;

  friend bool operator==(const CuttingSequenceEntry&, const CuttingSequenceEntry&) = default;
};

// Schema 1 is the only one; files write it as "cutting-sequence-v1".
struct CuttingSequence {
  std::uint32_t schema = 1;
  std::vector<CuttingSequenceEntry> entries;

  friend bool operator==(const CuttingSequence&, const CuttingSequence&) = default;
};

// ---------------------------------------------------------------------------
// Optical and size facts

struct RiRange {
  std::optional<double> low;
  std::optional<double> high;

  friend bool operator==(const RiRange&, const RiRange&) = default;
};

struct WorkingMaterial {
  std::string catalog_id;
  double refractive_index = 0.0;
  std::optional<double> dispersion;

  friend bool operator==(const WorkingMaterial&, const WorkingMaterial&) = default;
};

// The physical size a design is planned at; does not change the design.
struct PlanningSize {
  double width_mm = 0.0;
  std::optional<double> specific_gravity;  // absent: the material's usual one

  friend bool operator==(const PlanningSize&, const PlanningSize&) = default;
};

// ---------------------------------------------------------------------------
// Where a design came from

// Filled by the importers; all empty for a design made here.
struct SourceProvenance {
  base::ProvenanceId id;
  std::string source_hash;  // a design with a hash here was imported
  std::string source_media_type;
  std::string original_filename;
  std::string format;
  std::string translator_version;
  std::string source_convention;
  std::string declared_rights;
  std::vector<std::uint8_t> source_bytes;
  std::vector<base::Diagnostic> losses;

  friend bool operator==(const SourceProvenance&, const SourceProvenance&) = default;
};

// A snapshot of one tier of a source design.
struct SourceTier {
  std::string stable_key;
  std::string name;
  FacetSide side = FacetSide::crown;
  double mast_angle_radians = 0.0;
  double offset = 0.0;
  std::vector<ListedIndex> listing;

  friend bool operator==(const SourceTier&, const SourceTier&) = default;
};

// A tier that a change turned into several.
struct TierSplit {
  std::string from;
  std::vector<std::string> to;

  friend bool operator==(const TierSplit&, const TierSplit&) = default;
};

// One recorded change of a derived design.
struct LineageStage {
  enum class Kind : std::uint32_t {
    stretched = 0,
    regeared = 1,
    rotated = 2,
    centered = 3,
    reflected = 4,
    flipped = 5,
    depth_kept = 6,
    tangent_ratio = 7,
    angles_rounded = 8,
    forked = 9,
    ri_restated = 10,
  };

  Kind kind = Kind::stretched;
  std::vector<std::pair<std::string, double>> values;  // read with stage_value
  std::vector<std::string> names;
  std::vector<TierSplit> splits;
  std::vector<std::string> dropped;
  std::vector<SourceTier> tiers_before;
  std::vector<SourceTier> tiers_after;
  std::vector<std::string> meets_lost_tiers;
  std::vector<std::string> meets_lost_tier_keys;  // empty, or one per tier above

  friend bool operator==(const LineageStage&, const LineageStage&) = default;
};

struct Lineage {
  LineageRelation relation = LineageRelation::original;
  base::DesignId source_design_id;
  std::string source_design_key;
  std::string source_hash;
  std::string source_name;
  std::string source_topology_hash;  // as `topology_hash` writes it
  std::string note;
  std::vector<SourceTier> source_tiers;
  std::vector<LineageStage> stages;  // oldest first

  friend bool operator==(const Lineage&, const Lineage&) = default;
};

// ---------------------------------------------------------------------------
// The design

struct Design {
  base::DesignId id;
  std::string stable_key;  // never empty after the gate
  std::string name;
  std::string geometry_kind = "convex_halfspace";
  IndexGear gear;
  std::int32_t gear_rotation = 0;
  std::uint32_t radial_fold = 1;
  bool bilateral_mirror = false;
  std::optional<double> designed_refractive_index;
  std::optional<RiRange> designed_ri_range;
  std::optional<WorkingMaterial> working_material;
  std::optional<PlanningSize> planning_size;
  std::vector<std::string> headings;  // the first is the title
  std::vector<std::string> continuation_instructions;
  std::vector<std::string> footnotes;
  std::vector<Tier> tiers;  // sorted by stable key, then id, after the gate
  CuttingSequence cutting_sequence;
  SourceProvenance provenance;
  std::optional<Lineage> lineage;
  double precision = 1e-12;  // relative; geometry tolerances derive from it

  friend bool operator==(const Design&, const Design&) = default;
};

// ---------------------------------------------------------------------------
// Tokens. A token function gives "unknown" for a value outside its
// enumeration; a parse function accepts only a token exactly.

std::string_view side_name(FacetSide side) noexcept;
std::string_view token(FacetSide side) noexcept;  // the same word as side_name
std::optional<FacetSide> parse_facet_side(std::string_view text) noexcept;

std::string_view token(TierKind kind) noexcept;
std::optional<TierKind> parse_tier_kind(std::string_view text) noexcept;

std::string_view token(ConstructionKind kind) noexcept;
std::optional<ConstructionKind> parse_construction_kind(std::string_view text) noexcept;

std::string_view token(LineageRelation relation) noexcept;
std::optional<LineageRelation> parse_lineage_relation(std::string_view text) noexcept;

std::string_view token(LineageStage::Kind kind) noexcept;
std::optional<LineageStage::Kind> parse_lineage_stage_kind(std::string_view text) noexcept;

// Points a construction of this kind takes: 1, 2, 2, 3; 0 for an unknown kind.
std::uint32_t required_points(ConstructionKind kind) noexcept;

// The value of the first pair named `name`, or `fallback` when none is.
double stage_value(const LineageStage& stage, std::string_view name, double fallback) noexcept;

// A refractive index the workstation works with: finite and above 1, since
// no material slows light less than a vacuum does. A design file may state
// another; it is not taken.
bool usable_refractive_index(double value) noexcept;

}  // namespace orvel::domain
