// GemCad ASCII import: the reader's form turned into a validated design.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compatibility/asc/asc.hpp"
#include "base/base.hpp"

namespace orvel::compatibility::asc {

namespace {

using base::Diagnostic;
using base::Severity;

using base::decimal;

// Turns the bytes of a GemCad file into a design, in two stages: the reader builds its
// intermediate form, then normalize maps that form onto the domain's tiers and cutting sequence.
// One list of diagnostics travels through both stages and ends up in the outcome, whether the
// import is refused or not. A missing design key or too many facets ends the work before any of
// the design is built. The finished design leaves through the shared gate, which has the last word
// on the outcome.
Diagnostic finding(base::Code code, Severity severity = Severity::error) {
  return base::raised("asc", component_version, code, {}, severity);
}

// Any word other than the four tested here counts as a crown, so a new side word in the reader
// must be added here too.
domain::FacetSide side_of(const std::string& word) {
  if (word == "table") return domain::FacetSide::table;
  if (word == "culet") return domain::FacetSide::culet;
  if (word == "girdle") return domain::FacetSide::girdle;
  if (word == "pavilion") return domain::FacetSide::pavilion;
  return domain::FacetSide::crown;
}

// The facets the tiers lay out: each tier's listing, or the stated symmetry's
// orbit when that is larger. Counted without laying anything out.
std::uint64_t stated_facets(const ParseIr& ir) {
  // A fold of 8 with a mirror gives an orbit of 16, so a tier that lists 4 indexes still counts as
  // 16 facets. The product is widened first so that a large fold cannot wrap.
  const std::uint64_t orbit =
      static_cast<std::uint64_t>(ir.radial_fold) * (ir.bilateral_mirror ? 2U : 1U);
  std::uint64_t total = 0;
  for (const ParsedTier& tier : ir.tiers) {
    total += std::max<std::uint64_t>(tier.listing.size(), orbit);
  }
  return total;
}

ImportOutcome refused(std::vector<Diagnostic> found) {
  return compatibility::refused<ImportOutcome>(std::move(found));
}

}  // namespace

ImportOutcome import_design(std::span<const std::uint8_t> bytes, ImportOptions options,
                            const ParseLimits& limits) {
  ParseOutcome parsed = parse(bytes, limits);
  // Without a form there is nothing to convert, and the reader's diagnostics become the whole
  // answer. Otherwise they are handed on, so that milder findings are not lost.
  if (!parsed.ir) return refused(std::move(parsed.diagnostics));
  return normalize(std::move(*parsed.ir), std::move(options), std::move(parsed.diagnostics));
}

ImportOutcome normalize(ParseIr ir, ImportOptions options, std::vector<Diagnostic> diagnostics) {
  if (options.design_key.empty()) {
    diagnostics.push_back(finding("missing_import_design_key"));
    return refused(std::move(diagnostics));
  }
  const std::uint64_t facets = stated_facets(ir);
  // Exactly 65536 facets still pass. The count needs the listings, so it has to run before the
  // loop below moves them out of the form.
  if (facets > max_design_facets) {
    Diagnostic bound = finding("asc_facet_count_limit_exceeded");
    bound.parameters.push_back({"limit", decimal(max_design_facets)});
    diagnostics.push_back(std::move(bound));
    return refused(std::move(diagnostics));
  }

  const std::string& key = options.design_key;
  domain::Design design;
  design.id = imported_design_id(key);
  design.stable_key = key;
  // An empty name falls back to the key, which was checked above, so the design always has a name.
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
  keep_source(provenance, std::move(ir.source));
  provenance.source_media_type = std::string(media_type);
  provenance.original_filename = std::move(options.original_filename);
  provenance.format = ir.header;
  provenance.translator_version = std::string(component_version);
  provenance.source_convention = std::string(source_convention);
  provenance.declared_rights = std::move(options.declared_rights);
  // Copied, not moved, because the same list is still needed for the outcome at the end.
  provenance.losses = diagnostics;

  const std::string design_text = design.id.to_string();
  std::set<std::string> taken;
  for (std::size_t i = 0; i < ir.tiers.size(); ++i) {
    ParsedTier& parsed = ir.tiers[i];
    // The ids of the tier, its generator and its sequence entry are all derived from this key, not
    // from the written name, which may be repeated between tiers. The position passed in counts
    // from 1.
    const std::string tier_key = unique_key(parsed.name, i + 1, taken);
    domain::Tier tier;
    tier.id = base::TierId::from_stable_name(design_text, tier_key);
    tier.stable_key = tier_key;
    tier.name = parsed.name;
    tier.original_name = parsed.name;
    // The side has to be kept separately because the angle and distance below lose their signs:
    // -43 degrees at 0.5 becomes a pavilion with about 0.7505 radians and offset 0.5.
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
    entry.id = imported_entry_id(key, tier_key);
    // The entry refers to the tier by id and copies its kind and instruction, so it must be filled
    // before the tier is moved into the design. Entries and tiers are appended in step, in file
    // order.
    entry.tier_id = tier.id;
    entry.kind = tier.kind;
    entry.frosted = false;
    entry.instruction = tier.original_instruction;
    design.tiers.push_back(std::move(tier));
    design.cutting_sequence.entries.push_back(std::move(entry));
  }

  return gated(std::move(design), std::move(diagnostics));
}

}  // namespace orvel::compatibility::asc
