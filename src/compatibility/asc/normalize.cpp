// GemCad ASCII import: the reader's form turned into a validated design.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compatibility/asc/asc.hpp"
#include "base/angle.hpp"
#include "base/stable.hpp"
#include "domain/validation.hpp"

namespace orvel::compatibility::asc {

namespace {

using base::Diagnostic;
using base::Severity;

constexpr std::uint64_t design_lane_a = 0xdc3a5c5ba960445dULL;
constexpr std::uint64_t design_lane_b = 0x18e82f67fd352f0eULL;
constexpr std::uint64_t entry_lane_a = 0x7057ad6ac609d24bULL;
constexpr std::uint64_t entry_lane_b = 0xc1da517c8dd262aaULL;
constexpr std::uint64_t provenance_lane_a = 0x85a7a04613b10e66ULL;
constexpr std::uint64_t provenance_lane_b = 0xa2bc3a705ef48dfaULL;

using base::decimal;

Diagnostic finding(base::Code code, Severity severity = Severity::error) {
  return base::raised("asc", component_version, code, {}, severity);
}

domain::FacetSide side_of(const std::string& word) {
  if (word == "table") return domain::FacetSide::table;
  if (word == "culet") return domain::FacetSide::culet;
  if (word == "girdle") return domain::FacetSide::girdle;
  if (word == "pavilion") return domain::FacetSide::pavilion;
  return domain::FacetSide::crown;
}

// The slug of the name, made unique among the keys given so far by appending
// "-" and the tier's position until no earlier key has it.
std::string unique_key(const std::string& name, std::size_t position,
                       std::set<std::string>& taken) {
  std::string key = base::stable_slug(name);
  const std::string suffix = "-" + decimal(position + 1);
  while (taken.contains(key)) key += suffix;
  taken.insert(key);
  return key;
}

// The facets the tiers lay out: each tier's listing, or the stated symmetry's
// orbit when that is larger. Counted without laying anything out.
std::uint64_t stated_facets(const ParseIr& ir) {
  const std::uint64_t orbit =
      static_cast<std::uint64_t>(ir.radial_fold) * (ir.bilateral_mirror ? 2U : 1U);
  std::uint64_t total = 0;
  for (const ParsedTier& tier : ir.tiers) {
    total += std::max<std::uint64_t>(tier.listing.size(), orbit);
  }
  return total;
}

std::int32_t status_of(const std::vector<Diagnostic>& found) {
  std::int32_t status = 0;
  for (const Diagnostic& diagnostic : found) {
    if (diagnostic.severity == Severity::error) return 2;
    if (diagnostic.severity == Severity::warning) status = 1;
  }
  return status;
}

ImportOutcome refused(std::vector<Diagnostic> found) {
  base::canonicalize(found);
  ImportOutcome outcome;
  outcome.status = 2;
  outcome.diagnostics = std::move(found);
  return outcome;
}

}  // namespace

ImportOutcome import_design(std::span<const std::byte> bytes, ImportOptions options,
                            const ParseLimits& limits) {
  ParseOutcome parsed = parse(bytes, limits);
  if (!parsed.ir) return refused(std::move(parsed.diagnostics));
  return normalize(std::move(*parsed.ir), std::move(options), std::move(parsed.diagnostics));
}

ImportOutcome normalize(ParseIr ir, ImportOptions options, std::vector<Diagnostic> diagnostics) {
  if (options.design_key.empty()) {
    diagnostics.push_back(finding("missing_import_design_key"));
    return refused(std::move(diagnostics));
  }
  const std::uint64_t facets = stated_facets(ir);
  if (facets > max_design_facets) {
    Diagnostic bound = finding("asc_facet_count_limit_exceeded");
    bound.parameters.push_back({"limit", decimal(max_design_facets)});
    diagnostics.push_back(std::move(bound));
    return refused(std::move(diagnostics));
  }

  const std::string& key = options.design_key;
  domain::Design design;
  design.id = base::DesignId::from_seeded_name(design_lane_a, design_lane_b, key);
  design.stable_key = key;
  design.name = options.design_name.empty() ? key : options.design_name;
  design.geometry_kind = "convex_halfspace";
  design.gear = domain::IndexGear{ir.gear};
  design.gear_rotation = ir.gear_rotation;
  design.radial_fold = ir.radial_fold;
  design.bilateral_mirror = ir.bilateral_mirror;
  design.designed_refractive_index = ir.refractive_index;
  design.headings = std::move(ir.headings);
  design.continuation_instructions = std::move(ir.continuation_instructions);
  design.footnotes = std::move(ir.footnotes);
  design.cutting_sequence.schema = 1;
  design.precision = written_precision(ir.places, ir.gear);

  domain::SourceProvenance& provenance = design.provenance;
  // The stored hash is the bare digest, as lineage hashes are.
  const std::string digest = base::sha256(std::span<const std::uint8_t>(ir.source));
  provenance.source_hash = digest.substr(digest.find(':') + 1);
  provenance.id = base::ProvenanceId::from_seeded_name(provenance_lane_a, provenance_lane_b,
                                                       provenance.source_hash);
  provenance.source_media_type = std::string(media_type);
  provenance.original_filename = std::move(options.original_filename);
  provenance.format = ir.header;
  provenance.translator_version = std::string(component_version);
  provenance.source_convention = std::string(source_convention);
  provenance.declared_rights = std::move(options.declared_rights);
  provenance.source_bytes = std::move(ir.source);
  provenance.losses = diagnostics;

  const std::string design_text = design.id.to_string();
  std::set<std::string> taken;
  for (std::size_t i = 0; i < ir.tiers.size(); ++i) {
    ParsedTier& parsed = ir.tiers[i];
    const std::string tier_key = unique_key(parsed.name, i, taken);
    domain::Tier tier;
    tier.id = base::TierId::from_stable_name(design_text, tier_key);
    tier.stable_key = tier_key;
    tier.name = parsed.name;
    tier.original_name = parsed.name;
    tier.side = side_of(parsed.side);
    tier.kind = domain::TierKind::meet;
    tier.gear = domain::IndexGear{ir.gear};
    tier.radial_fold = ir.radial_fold;
    tier.bilateral_mirror = ir.bilateral_mirror;
    tier.original_instruction = parsed.instruction;
    tier.continuation_instructions = std::move(parsed.continuation_instructions);

    domain::FacetGenerator& generator = tier.generator;
    generator.id =
        base::FacetGeneratorId::from_stable_name(design_text + "/" + tier_key, "generator-1");
    generator.stable_key = "generator-1";
    generator.mast_angle_radians = base::radians(std::fabs(parsed.angle_degrees));
    generator.offset = std::fabs(parsed.distance);
    generator.listing = std::move(parsed.listing);
    generator.original_names = std::move(parsed.index_names);
    generator.representation = domain::IndexRepresentation::listed;

    domain::CuttingSequenceEntry entry;
    entry.id =
        base::SequenceEntryId::from_seeded_name(entry_lane_a, entry_lane_b, key + "/" + tier_key);
    entry.tier_id = tier.id;
    entry.kind = tier.kind;
    entry.frosted = false;
    entry.instruction = tier.original_instruction;
    design.tiers.push_back(std::move(tier));
    design.cutting_sequence.entries.push_back(std::move(entry));
  }

  base::Expected<domain::Design> gated = domain::canonicalize_design(std::move(design));
  if (!gated) {
    diagnostics.insert(diagnostics.end(), gated.error().begin(), gated.error().end());
    return refused(std::move(diagnostics));
  }
  base::canonicalize(diagnostics);
  ImportOutcome outcome;
  outcome.status = status_of(diagnostics);
  outcome.diagnostics = std::move(diagnostics);
  if (outcome.status != 2) outcome.design = std::move(*gated);
  return outcome;
}

double written_precision(const WrittenPlaces& places, unsigned gear) noexcept {
  constexpr double degree = 0.017453292519943295;
  const double angle = places.angle.last_place() * degree;
  const double distance = places.distance.last_place();
  const double index = gear == 0 ? 0.0 : places.index.last_place() * 2.0 * std::numbers::pi / gear;
  return std::max({angle, distance, index, 1e-12});
}

}  // namespace orvel::compatibility::asc
