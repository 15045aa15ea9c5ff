#pragma once

// The cutting plan: the printable account of one design that the faceter
// follows at the bench. Header facts, one step per tier in cutting order,
// the words on where the design came from, the diagram views and the planned
// size. A plan is a plain value: the application assembles it from a design
// and its reconstructed stone, and everything else only reads it.
//
// Lengths are in design units unless a name ends in `_mm`; angles are in
// radians; every list keeps the order in which the plan was assembled.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"

namespace orvel::plan {

// A design without a gear count is planned on the 96-notch gear.
inline constexpr std::uint32_t default_gear = 96;

// The symmetry of the facets a plan prints.
struct StoneSymmetry {
  std::uint32_t fold = 1;
  bool mirror = false;
  // Where the mirror line lies, in index steps within [0, gear / 2);
  // present exactly when `mirror` is set.
  std::optional<double> mirror_line;
};

// The facts of a plan's header.
struct DesignHeader {
  std::optional<double> designed_refractive_index;
  std::optional<domain::RiRange> designed_ri_range;
  std::uint64_t girdle_faces = 0;  // preform tiers excepted
  std::uint64_t other_faces = 0;   // preform tiers excepted
  std::uint64_t meet_points = 0;
  StoneSymmetry stone_symmetry;
  std::uint32_t gear = default_gear;
  std::optional<geometry::Dimensions> dimensions;  // absent when the stone does not close
  std::uint64_t blank_faces = 0;                   // faces of the blank still on the stone
  bool closes = false;                             // set together with `dimensions`
};

// One facet a step cuts: its place on the plan's gear and the name a design
// file gave it (empty when none).
struct StepFacet {
  domain::IndexPosition position;
  std::string file_name;
};

// A plain step.
struct Cut {};

// A step that cuts again, deeper, the facets an earlier step already cut.
struct Recut {
  base::TierId earlier_tier_id;
  std::string earlier_label;
  double earlier_offset = 0.0;  // where the earlier step left them
  double offset = 0.0;          // where this step takes them
};

// A step whose tier is placed through points of other tiers.
struct BuiltThrough {
  std::vector<domain::ConstructionPoint> points;
  // Where each point that is not a fixed point lies, in the order of points.
  std::vector<std::string> words;

  // The note printed beside the step; empty without words.
  std::string orvel_note() const;
};

// Alternatives 0, 1 and 2 of a step's kind.
using StepKind = std::variant<Cut, Recut, BuiltThrough>;

// One tier of the cutting sequence.
struct CutStep {
  base::TierId tier_id;
  std::string label;
  domain::FacetSide side = domain::FacetSide::crown;
  double mast_angle = 0.0;
  double offset = 0.0;
  std::vector<StepFacet> facets;  // in cutting order round the gear
  StepKind kind;
  std::string instruction;
  std::vector<std::string> continuation_instructions;
  // Set beside an instruction the designer wrote before a later lineage
  // stage changed the tier; empty otherwise.
  std::string mark;

  // True when some facet of the step sits at `index` (the fraction aside).
  bool cuts(std::uint32_t index) const noexcept;
};

// The sizes and ideal weight of a stone at its planning width.
struct SizeAndWeight {
  double length_mm = 0.0;
  double width_mm = 0.0;
  double crown_mm = 0.0;
  double pavilion_mm = 0.0;
  double girdle_mm = 0.0;
  double girdle_fraction = 0.0;  // girdle thickness over W
  double height_mm = 0.0;
  std::optional<double> specific_gravity;
  std::optional<double> weight_ct;  // present exactly when the gravity is
};

struct PlannedSize {
  SizeAndWeight size;
  bool gravity_stated = false;  // given with the design, not the material's
  std::string material_name;
  std::string gravity_citation_key;
  std::string gravity_citation;
  double material_sg_low = 0.0;
  double material_sg_high = 0.0;
};

// Diagram views of the stone.

struct DiagramFace {
  std::string face_id;
  base::TierId tier_id;  // zero when the face belongs to no tier
  std::vector<geometry::Point2> polygon;
};

struct DiagramLabel {
  base::TierId tier_id;
  std::string text;  // the tier's row code, or its label without one
  geometry::Point2 position;
};

struct DiagramGirdle {
  base::TierId tier_id;
  std::string text;
  std::vector<geometry::Point2> points;
};

struct DialMark {
  std::uint32_t index = 0;
  double fraction = 0.0;
  std::int32_t dial_number = 0;
  geometry::Point2 position;
};

struct DimensionLine {
  std::string letter;
  geometry::Point2 from;
  geometry::Point2 to;
  double value = 0.0;
  geometry::Point2 direction;  // (0, 0) when the line is not set off
};

struct DiagramView {
  geometry::ViewKind kind = geometry::ViewKind::crown;
  std::vector<DiagramFace> faces;
  std::vector<geometry::Point2> outline;
  std::vector<DiagramLabel> labels;
  std::vector<DiagramGirdle> girdles;
  std::optional<geometry::Point2> index_zero;
  std::vector<DialMark> dial_marks;
  std::vector<DimensionLine> dimension_lines;
};

// What a GemCad file can carry of a plan's provenance.
struct WrittenAccount {
  std::vector<std::string> lines;  // each at most 77 bytes
  std::string sentence;
  std::vector<std::string> unwritten_clauses;  // oldest first
};

struct CutPlan {
  base::DesignId design_id;
  std::string title;
  std::uint32_t gear = default_gear;
  std::int32_t gear_rotation = 0;
  std::uint32_t radial_fold = 1;  // the symmetry the plan states
  bool bilateral_mirror = false;
  std::optional<double> designed_refractive_index;
  std::optional<domain::RiRange> designed_ri_range;
  std::vector<std::string> headings;
  std::vector<std::string> footnotes;
  std::vector<std::string> continuation_instructions;
  std::vector<CutStep> steps;
  std::vector<std::string> cut_away;
  std::string change_words;                  // decimal point "."
  std::string change_words_comma;            // decimal comma ","
  std::vector<std::string> written_clauses;  // oldest first
  std::uint64_t newest_clause_count = 0;
  std::vector<std::string> clause_names;
  double written_scale = 1.0;
  // The design's precision (as the design model keeps it): a GemCad file
  // writes its numbers with the places that read back at this precision.
  double precision = 1e-12;
  std::string source_title;
  bool imported = false;
  bool created = false;
  bool copied = false;
  std::uint64_t revision = 0;
  DesignHeader header;
  std::vector<DiagramView> views;  // crown, pavilion, side, end; empty when open
  std::optional<PlannedSize> planned_size;

  // The number of facets over all steps.
  std::uint64_t facet_count() const noexcept;
  // The 1-based number of the first step that cuts `tier`; 0 when none does.
  std::uint64_t step_of(const base::TierId& tier) const noexcept;

  // The provenance sentence, its numbers with `separator` as decimal.
  std::string provenance(char separator) const;
  // The provenance as it fits into the footnote lines a GemCad file leaves.
  WrittenAccount written_account() const;
  // The design's footnotes followed by the written account's lines.
  std::vector<std::string> written_footnotes() const;
  // The change clauses the written account could not carry.
  std::vector<std::string> unwritten_provenance() const;
  // The headings a GemCad file holds (at most four), and the rest.
  std::vector<std::string> written_headings() const;
  std::vector<std::string> unwritten_headings() const;
};

}  // namespace orvel::plan
