// The designs document's design object: writer and reader.

#include "project/detail/design_document.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/base.hpp"
#include "domain/domain.hpp"
#include "project/detail/design_parts.hpp"
#include "project/detail/field_readers.hpp"
#include "project/detail/json_members.hpp"

namespace orvel::project {

namespace {

using document::Json;
using namespace detail;

// Serves both as the value of a design that states no precision and as the exclusive lower bound
// in read_design. design_json leaves the member out when the precision equals it, so changing it
// alters what older documents without the member mean.
constexpr double default_precision = 1e-12;

// An empty value becomes JSON null and the key stays in the object. The optional members are read
// back through absent_or_null, which treats null like a missing key.
Json optional_number(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

Json symmetry_json(std::uint32_t radial_fold, bool bilateral_mirror) {
  Json object = Json::object();
  object["radial_fold"] = radial_fold;
  object["bilateral_mirror"] = bilateral_mirror;
  return object;
}

// The counterpart of read_loss. The code is stored as text, which the reader looks up again.
Json diagnostic_json(const base::Diagnostic& diagnostic) {
  Json parameters = Json::array();
  for (const base::DiagnosticParameter& parameter : diagnostic.parameters) {
    Json object = Json::object();
    object["name"] = parameter.name;
    object["value"] = parameter.value;
    parameters.push_back(std::move(object));
  }
  Json object = Json::object();
  object["code"] = diagnostic.code.text();
  // Stored as the number of the enumerator, so renumbering Severity would change the meaning of
  // saved documents.
  object["severity"] = static_cast<std::int32_t>(diagnostic.severity);
  object["message_key"] = diagnostic.message_key;
  object["subject"] = diagnostic.subject;
  object["component_version"] = diagnostic.component_version;
  object["source_line"] = diagnostic.source_line;
  object["parameters"] = std::move(parameters);
  object["related_semantic_ids"] = diagnostic.related_semantic_ids;
  return object;
}

// Takes the whole tier and not just its generator, because the turn is worked out from the tier.
Json generator_json(const domain::Tier& tier) {
  const domain::FacetGenerator& generator = tier.generator;
  Json object = Json::object();
  object["id"] = generator.id.to_string();
  object["stable_key"] = generator.stable_key;
  object["mast_angle_radians"] = generator.mast_angle_radians;
  // A derived value: listed_from_json consults it only when the object has no fractions array.
  object["continuous_azimuth_radians"] = domain::generator_turn(tier);
  object["offset"] = generator.offset;
  // The listing is split into two parallel arrays, whole notches here and parts of a notch below.
  // The reader joins them again by position, so both must keep the order of the listing.
  object["indexes"] = domain::notches(generator.listing);
  object["fractions"] = fractions_json(generator.listing);
  object["original_names"] = generator.original_names;
  // Stored as a number; read_tier accepts 0 and 1, so a further enumerator needs a wider range
  // there.
  object["representation"] = static_cast<std::int32_t>(generator.representation);
  object["angle_rounding_step_radians"] = optional_number(generator.angle_rounding_step_radians);
  object["construction"] =
      generator.construction ? construction_json(*generator.construction) : Json();
  return object;
}

// Writes a tier without its place in the cutting order, which is kept by the sequence entries that
// refer to the tier's id.
Json tier_json(const domain::Tier& tier) {
  Json object = Json::object();
  object["id"] = tier.id.to_string();
  object["stable_key"] = tier.stable_key;
  object["name"] = tier.name;
  object["original_name"] = tier.original_name;
  object["side"] = domain::side_name(tier.side);
  // The tier stores its kind as a number from 0 to 2, while a sequence entry stores the same enum
  // as a word.
  object["kind"] = static_cast<std::int32_t>(tier.kind);
  object["gear"] = tier.gear.count;
  object["symmetry"] = symmetry_json(tier.radial_fold, tier.bilateral_mirror);
  object["expected_orbit_size"] =
      tier.expected_orbit_size ? Json(*tier.expected_orbit_size) : Json();
  object["original_instruction"] = tier.original_instruction;
  object["authored_instruction"] = tier.authored_instruction;
  object["generator"] = generator_json(tier);
  object["instruction_predates_stage"] =
      tier.instruction_predates_stage ? Json(*tier.instruction_predates_stage) : Json();
  // The key is left out for an empty list, and texts_or_empty gives the empty list back on
  // reading.
  if (!tier.continuation_instructions.empty()) {
    object["continuation_instructions"] = tier.continuation_instructions;
  }
  return object;
}

// The words must match those read_sequence compares with, or a saved design would be refused on
// reading. A value outside the three enumerators reaches the last return and is written as "meet".
std::string_view entry_kind_token(domain::TierKind kind) {
  switch (kind) {
    case domain::TierKind::meet:
      return "meet";
    case domain::TierKind::float_:
      return "float";
    case domain::TierKind::preform:
      return "preform";
  }
  return "meet";
}

// The order of the array is the cutting order, so entries are written just as they stand. Each one
// names its tier by id and carries its own kind, frost and instruction.
Json sequence_json(const domain::CuttingSequence& sequence) {
  Json entries = Json::array();
  for (const domain::CuttingSequenceEntry& entry : sequence.entries) {
    Json object = Json::object();
    object["id"] = entry.id.to_string();
    object["tier_id"] = entry.tier_id.to_string();
    object["kind"] = entry_kind_token(entry.kind);
    // Either the word "frosted" or null; read_sequence refuses other values.
    object["frost"] = entry.frosted ? Json("frosted") : Json();
    object["instruction"] = entry.instruction;
    entries.push_back(std::move(object));
  }
  Json object = Json::object();
  // read_sequence compares this text exactly, so the two have to change together.
  object["schema"] = "cutting-sequence-v1";
  object["entries"] = std::move(entries);
  return object;
}

// Carries the losses along as full diagnostics, which read_provenance restores one by one through
// read_loss.
Json provenance_json(const domain::SourceProvenance& provenance) {
  Json losses = Json::array();
  for (const base::Diagnostic& loss : provenance.losses) losses.push_back(diagnostic_json(loss));
  Json object = Json::object();
  object["id"] = provenance.id.to_string();
  // The stored form names the source file's blob.
  object["source_hash"] = base::prefixed_sha256(provenance.source_hash);
  object["source_media_type"] = provenance.source_media_type;
  object["original_filename"] = provenance.original_filename;
  object["format"] = provenance.format;
  object["translator_version"] = provenance.translator_version;
  object["source_convention"] = provenance.source_convention;
  object["declared_rights"] = provenance.declared_rights;
  object["losses"] = std::move(losses);
  return object;
}

// ---------------------------------------------------------------------------
// Reading

const Json& member_or_null(const Json& object, std::string_view key) {
  // Static because the function returns a reference: a local null would be gone when the caller
  // used it. It lets callers pass a missing id straight to parse_id without a null pointer test.
  static const Json null_value;
  const Json* value = member(object, key);
  return value == nullptr ? null_value : *value;
}

base::Expected<domain::Design> fail(base::Code code, std::string subject) {
  return failure<domain::Design>(code, std::move(subject));
}

// One optional fact of the design, read when present and not null.
std::optional<base::Code> read_optional_facts(const Json& object, domain::Design& design) {
  // The return value runs opposite to Expected: an empty result means success, and a code means
  // the design is refused. Here a wrong kind is left to as_number, whereas the facts below have
  // codes of their own for it.
  if (!absent_or_null(object, "designed_refractive_index")) {
    design.designed_refractive_index = as_number(*member(object, "designed_refractive_index"));
  }
  if (!absent_or_null(object, "designed_ri_range")) {
    const Json& range = *member(object, "designed_ri_range");
    if (!range.is_object()) return base::Code("invalid_ri_range");
    domain::RiRange ri_range;
    // Each key is paired with a pointer to the field it fills. Either bound may be missing or null
    // and then stays empty, so an empty object gives a range that is present but open at both
    // ends.
    for (const auto& [key, target] :
         {std::pair{"low", &ri_range.low}, std::pair{"high", &ri_range.high}}) {
      if (absent_or_null(range, key)) continue;
      const Json& bound = *member(range, key);
      if (!bound.is_number()) return base::Code("invalid_ri_range");
      *target = bound.get<double>();
    }
    design.designed_ri_range = ri_range;
  }
  if (!absent_or_null(object, "working_material")) {
    const Json& material = *member(object, "working_material");
    if (!material.is_object()) return base::Code("invalid_working_material");
    domain::WorkingMaterial working;
    std::optional<std::string> catalog = optional_string(material, "catalog_id");
    if (!catalog) return base::Code("invalid_working_material");
    working.catalog_id = std::move(*catalog);
    const Json* index = member(material, "refractive_index");
    // Once a material object is present its refractive index is required; the dispersion below may
    // be missing or null.
    if (index == nullptr || !index->is_number()) return base::Code("invalid_working_material");
    working.refractive_index = index->get<double>();
    if (!absent_or_null(material, "dispersion")) {
      const Json& dispersion = *member(material, "dispersion");
      if (!dispersion.is_number()) return base::Code("invalid_working_material");
      working.dispersion = dispersion.get<double>();
    }
    design.working_material = working;
  }
  if (!absent_or_null(object, "planning_size")) {
    const Json& size = *member(object, "planning_size");
    if (!size.is_object()) return base::Code("invalid_planning_size");
    const Json* width = member(size, "width_mm");
    // The width is required in the same way, while the specific gravity is optional and has a code
    // of its own, so the two faults can be told apart.
    if (width == nullptr || !width->is_number()) return base::Code("invalid_planning_size");
    domain::PlanningSize planning{width->get<double>(), std::nullopt};
    if (!absent_or_null(size, "specific_gravity")) {
      const Json& gravity = *member(size, "specific_gravity");
      if (!gravity.is_number()) return base::Code("invalid_specific_gravity");
      planning.specific_gravity = gravity.get<double>();
    }
    design.planning_size = planning;
  }
  return std::nullopt;
}

// Reads one tier; its place in the cutting order of a legacy document (its
// own number, or its place in "tiers") is appended to `positions`.
base::Expected<domain::Tier> read_tier(const Json& object, std::size_t place,
                                       std::vector<std::uint64_t>& positions) {
  domain::Tier tier;
  const auto id = parse_id<base::TierIdTag>(member_or_null(object, "id"), "tier.id");
  if (!id) return std::unexpected(id.error());
  tier.id = *id;
  tier.stable_key = text_or(object, "stable_key");
  tier.name = text_or(object, "name");
  tier.original_name = text_or(object, "original_name");
  // The refusals below use this key as their subject, so stable_key has to be read before the
  // first of them. The id comes earlier still, and its error is the one parse_id made.
  const std::string key = tier.stable_key;
  const auto refuse = [&key](base::Code code) { return failure<domain::Tier>(code, key); };

  const auto side = parse_side(text_or(object, "side"));
  if (!side) return refuse("invalid_facet_side");
  tier.side = *side;

  const Json* kind = member(object, "kind");
  // Called for its failure alone; the number it would return is dropped. A missing or out-of-range
  // kind gets the named code below instead.
  if (kind != nullptr && !kind->is_number()) as_number(*kind);  // wrong kind: a mismatch
  // The range has to cover exactly the enumerators of TierKind, because the cast below does not
  // check: 2 is accepted, 3 is refused.
  const auto kind_value = kind == nullptr ? std::nullopt : whole_in(*kind, 0, 2);
  if (!kind_value) return refuse("invalid_tier_kind");
  tier.kind = static_cast<domain::TierKind>(*kind_value);

  // Must be set before the listing is read, which needs the gear to turn an angle into notches. A
  // missing gear reads as 0 and then counts as one notch.
  tier.gear.count = u32_or(object, "gear", 0);
  const Json& symmetry = object_or_empty(object, "symmetry");
  tier.radial_fold = u32_or(symmetry, "radial_fold", 1);
  tier.bilateral_mirror = flag_or(symmetry, "bilateral_mirror", false);
  if (!absent_or_null(object, "expected_orbit_size")) {
    tier.expected_orbit_size = as_u32(*member(object, "expected_orbit_size"));
  }

  // Exactly one number is added for each tier that is read, so positions[i] belongs to
  // design.tiers[i]. In a tier this key holds a number, while in the design object the same key
  // holds the whole sequence.
  positions.push_back(u64_or(object, "cutting_sequence", place));

  tier.original_instruction = text_or(object, "original_instruction");
  tier.authored_instruction = text_or(object, "authored_instruction");
  tier.continuation_instructions = texts_or_empty(object, "continuation_instructions");

  if (!absent_or_null(object, "instruction_predates_stage")) {
    // unsigned_32 reports a bad number as an empty result, which allows a refusal that names the
    // tier instead of a general schema error.
    const auto mark = unsigned_32(object, "instruction_predates_stage");
    if (!mark) return refuse("invalid_instruction_mark");
    tier.instruction_predates_stage = *mark;
  }

  const Json& generator = object_or_empty(object, "generator");
  const auto generator_id =
      parse_id<base::FacetGeneratorIdTag>(member_or_null(generator, "id"), "generator.id");
  if (!generator_id) return std::unexpected(generator_id.error());
  tier.generator.id = *generator_id;
  tier.generator.stable_key = text_or(generator, "stable_key");
  tier.generator.mast_angle_radians = number_or(generator, "mast_angle_radians", 0.0);
  tier.generator.offset = number_or(generator, "offset", 0.0);

  // The result is empty when the counts of indexes and fractions differ. Entries of a wrong JSON
  // kind do not come back this way but leave as exceptions.
  auto listing = listed_from_json(generator, tier.gear.count);
  if (!listing) return refuse("invalid_index_fractions");
  tier.generator.listing = std::move(*listing);

  tier.generator.original_names = texts_or_empty(generator, "original_names");
  const Json* representation = member(generator, "representation");
  // Handled like the tier's kind above: a wrong JSON kind is a mismatch, and a missing or
  // out-of-range number is refused by name.
  if (representation != nullptr && !representation->is_number()) as_number(*representation);
  const auto representation_value =
      representation == nullptr ? std::nullopt : whole_in(*representation, 0, 1);
  if (!representation_value) return refuse("invalid_index_representation");
  tier.generator.representation = static_cast<domain::IndexRepresentation>(*representation_value);

  if (!absent_or_null(generator, "angle_rounding_step_radians")) {
    const Json& step = *member(generator, "angle_rounding_step_radians");
    if (!step.is_number()) return refuse("invalid_angle_rounding_step");
    tier.generator.angle_rounding_step_radians = step.get<double>();
  }
  if (!absent_or_null(generator, "construction")) {
    // The tier's key goes along as the subject, so an error inside the construction still shows
    // which tier it came from.
    auto construction = parse_construction(*member(generator, "construction"), key);
    if (!construction) return std::unexpected(construction.error());
    tier.generator.construction = std::move(*construction);
  }
  return tier;
}

// Bad ids and unknown words come back as errors, while an element that is not an object throws and
// is turned into invalid_project_schema by parse_design. The entries keep the order of the array,
// which is the cutting order.
base::Expected<domain::CuttingSequence> read_sequence(const Json& sequence) {
  if (text_or(sequence, "schema") != "cutting-sequence-v1") {
    return failure<domain::CuttingSequence>("unsupported_cutting_sequence_document", "");
  }
  domain::CuttingSequence result;
  for (const Json& element : array_or_empty(sequence, "entries")) {
    if (!element.is_object()) throw SchemaMismatch("a sequence entry must be an object");
    domain::CuttingSequenceEntry entry;
    const auto id = parse_id<base::SequenceEntryIdTag>(member_or_null(element, "id"),
                                                       "cutting_sequence.entry.id");
    if (!id) return std::unexpected(id.error());
    entry.id = *id;
    const auto tier_id = parse_id<base::TierIdTag>(member_or_null(element, "tier_id"),
                                                   "cutting_sequence.entry.tier_id");
    if (!tier_id) return std::unexpected(tier_id.error());
    entry.tier_id = *tier_id;
    const std::string kind = text_or(element, "kind");
    if (kind == "meet") {
      entry.kind = domain::TierKind::meet;
    } else if (kind == "float") {
      entry.kind = domain::TierKind::float_;
    } else if (kind == "preform") {
      entry.kind = domain::TierKind::preform;
    } else {
      return failure<domain::CuttingSequence>("invalid_cutting_sequence_kind", "");
    }
    // Missing or null leaves the entry as not frosted. The only other accepted value is the exact
    // word "frosted", so even a JSON true is refused.
    if (!absent_or_null(element, "frost")) {
      const Json& frost = *member(element, "frost");
      if (!frost.is_string() || frost.get_ref<const std::string&>() != "frosted") {
        return failure<domain::CuttingSequence>("invalid_cutting_sequence_frost", "");
      }
      entry.frosted = true;
    }
    entry.instruction = text_or(element, "instruction");
    result.entries.push_back(std::move(entry));
  }
  return result;
}

// Has no error result: it throws on a wrong kind, and a single malformed loss therefore makes
// parse_design refuse the whole design.
base::Diagnostic read_loss(const Json& object) {
  if (!object.is_object()) throw SchemaMismatch("a loss must be an object");
  const std::string code = text_or(object, "code");
  // A code text that Code::listed does not find is replaced by saved_code_unknown, so the design
  // still loads. The text itself is not kept, and saving again writes the replacement.
  base::Diagnostic loss{base::Code::listed(code).value_or(base::Code("saved_code_unknown"))};
  loss.severity = static_cast<base::Severity>(i32_or(object, "severity", 2));
  loss.message_key = text_or(object, "message_key");
  loss.subject = text_or(object, "subject");
  loss.component_version = text_or(object, "component_version");
  loss.source_line = u64_or(object, "source_line", 0);
  for (const Json& parameter : array_or_empty(object, "parameters")) {
    if (!parameter.is_object()) throw SchemaMismatch("a parameter must be an object");
    loss.parameters.push_back(
        base::DiagnosticParameter{text_or(parameter, "name"), text_or(parameter, "value")});
  }
  loss.related_semantic_ids = texts_or_empty(object, "related_semantic_ids");
  return loss;
}

// Only the id can end this read with an error of its own; faults in the losses leave as
// exceptions.
base::Expected<domain::SourceProvenance> read_provenance(const Json& object) {
  domain::SourceProvenance provenance;
  const auto id = parse_id<base::ProvenanceIdTag>(member_or_null(object, "id"), "provenance.id");
  if (!id) return std::unexpected(id.error());
  provenance.id = *id;
  // Older text held the bare digits; the stored form names the blob.
  provenance.source_hash = base::prefixed_sha256(text_or(object, "source_hash"));
  provenance.source_media_type = text_or(object, "source_media_type");
  provenance.original_filename = text_or(object, "original_filename");
  provenance.format = text_or(object, "format");
  provenance.translator_version = text_or(object, "translator_version");
  provenance.source_convention = text_or(object, "source_convention");
  provenance.declared_rights = text_or(object, "declared_rights");
  // Fills in a media type for documents that give none. It relies on the format having been read
  // above: one exact format text gets the specific type, and any other gets the general binary
  // type.
  if (provenance.source_media_type.empty()) {
    provenance.source_media_type =
        provenance.format == "GemCad 5.0" ? "text/x-gemcad-asc" : "application/octet-stream";
  }
  for (const Json& loss : array_or_empty(object, "losses")) {
    provenance.losses.push_back(read_loss(loss));
  }
  return provenance;
}

// Reads the parts in the order they depend on each other: the key comes first because later errors
// carry it, the gear before the lineage, and the tiers before a legacy sequence built from them.
// Failures leave either as an error result or as an exception, and parse_design joins the two. The
// legacy flag matters only when the design has no cutting sequence.
base::Expected<domain::Design> read_design(const Json& object, bool legacy) {
  if (!object.is_object()) throw SchemaMismatch("a design must be an object");
  domain::Design design;
  const auto id = parse_id<base::DesignIdTag>(member_or_null(object, "id"), "design.id");
  if (!id) return std::unexpected(id.error());
  design.id = *id;
  design.stable_key = text_or(object, "stable_key");
  design.name = text_or(object, "name");
  design.geometry_kind = text_or(object, "geometry_kind");
  design.gear.count = u32_or(object, "gear", 0);
  design.gear_rotation = i32_or(object, "gear_rotation", 0);

  // The default is set first, and a stored number replaces it only if it lies strictly between
  // 1e-12 and 0.01. Anything else is passed over without an error: 1e-6 is kept, while 0.01, 1e-13
  // or a text leaves the default in place.
  design.precision = default_precision;
  if (const Json* precision = member(object, "precision");
      precision != nullptr && precision->is_number()) {
    const double value = precision->get<double>();
    if (std::isfinite(value) && value > default_precision && value < 0.01) {
      design.precision = value;
    }
  }

  const Json& symmetry = object_or_empty(object, "symmetry");
  design.radial_fold = u32_or(symmetry, "radial_fold", 1);
  design.bilateral_mirror = flag_or(symmetry, "bilateral_mirror", false);
  // A filled result is a refusal here, not a success.
  if (const auto refusal = read_optional_facts(object, design)) {
    return fail(*refusal, design.stable_key);
  }

  design.headings = texts_or_empty(object, "headings");
  design.continuation_instructions = texts_or_empty(object, "continuation_instructions");
  design.footnotes = texts_or_empty(object, "footnotes");

  // Filled by read_tier in step with design.tiers, and used only when the cutting order has to be
  // rebuilt below.
  std::vector<std::uint64_t> positions;
  std::size_t place = 0;
  for (const Json& element : array_or_empty(object, "tiers")) {
    if (!element.is_object()) throw SchemaMismatch("a tier must be an object");
    // The place counts from 0, so the third tier gets 2 as its position unless it states its own
    // number.
    auto tier = read_tier(element, place++, positions);
    if (!tier) return std::unexpected(tier.error());
    design.tiers.push_back(std::move(*tier));
  }

  const Json* sequence = member(object, "cutting_sequence");
  if (sequence == nullptr) {
    // A current document must carry its sequence; only a legacy one may have it rebuilt from the
    // tiers.
    if (!legacy) return fail("missing_cutting_sequence_document", "");
    // Indexes are sorted instead of the tiers, which keep their document order and stay in step
    // with positions.
    std::vector<std::size_t> order(design.tiers.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is stable so that tiers with equal numbers keep their document order. Positions 5,
    // 1, 5 give the order 1, 0, 2: the second tier is cut first, then the first, then the third.
    std::stable_sort(order.begin(), order.end(), [&positions](std::size_t a, std::size_t b) {
      return positions[a] < positions[b];
    });
    for (const std::size_t i : order) {
      const domain::Tier& tier = design.tiers[i];
      // The id is made from the keys of the design and the tier, joined by a slash, because there
      // is no stored entry to take one from. The entry starts unfrosted and takes the tier's kind
      // and original instruction.
      design.cutting_sequence.entries.push_back(domain::CuttingSequenceEntry{
          base::SequenceEntryId::from_stable_name("sequence-entry",
                                                  design.stable_key + "/" + tier.stable_key),
          tier.id, tier.kind, false, tier.original_instruction});
    }
  } else {
    // A sequence that is present decides the order even in a legacy document, and the tiers' own
    // numbers are then ignored.
    if (!sequence->is_object()) throw SchemaMismatch("a cutting sequence must be an object");
    auto read = read_sequence(*sequence);
    if (!read) return std::unexpected(read.error());
    design.cutting_sequence = std::move(*read);
  }

  // A missing provenance is read as an empty object, so the outcome depends on how parse_id judges
  // the null id.
  auto provenance = read_provenance(object_or_empty(object, "provenance"));
  if (!provenance) return std::unexpected(provenance.error());
  design.provenance = std::move(*provenance);

  if (!absent_or_null(object, "lineage")) {
    // Needs the gear count read above, the same value design_json hands to lineage_json when
    // writing.
    auto lineage = parse_lineage(*member(object, "lineage"), design.stable_key, design.gear.count);
    if (!lineage) return std::unexpected(lineage.error());
    design.lineage = std::move(*lineage);
  }
  // Runs last, on the complete design, and what it returns becomes the result of the read.
  return domain::canonicalize_design(std::move(design));
}

}  // namespace

// Sorts a schema text into the legacy or the current form, with an empty result for a text that is
// not listed. The match is exact, so "designs-v1" is unknown, and a new schema text has to be
// added here before it is recognised.
std::optional<DesignsForm> designs_form(std::string_view schema) noexcept {
  if (schema == "designs-v1.0" || schema == "designs-v1.1") return DesignsForm::legacy;
  for (const std::string_view current :
       {"designs-v1.2", "designs-v1.3", "designs-v1.4", "designs-v1.5", "designs-v1.6"}) {
    if (schema == current) return DesignsForm::current;
  }
  return std::nullopt;
}

// Gives null when each fraction is zero or the listing is empty. One nonzero fraction is enough to
// write the full array, zeros included, because the reader pairs it with the indexes by position:
// fractions 0 and 0.5 are stored as [0.0, 0.5]. After a null the reader falls back on the stored
// turn.
Json fractions_json(const std::vector<domain::ListedIndex>& listing) {
  const bool any =
      std::any_of(listing.begin(), listing.end(),
                  [](const domain::ListedIndex& entry) { return entry.fraction != 0.0; });
  if (!any) return Json();
  Json fractions = Json::array();
  for (const domain::ListedIndex& entry : listing) fractions.push_back(entry.fraction);
  return fractions;
}

// Rebuilds the listing from the whole notches and either one fraction per index or a single turn
// shared by them. An empty result means that the two arrays differ in length; a generator without
// indexes gives an empty listing, which is valid.
std::optional<std::vector<domain::ListedIndex>> listed_from_json(const Json& generator,
                                                                 std::uint32_t gear) {
  const Json& indexes = array_or_empty(generator, "indexes");
  std::vector<domain::ListedIndex> listing;
  listing.reserve(indexes.size());
  const Json* fractions = member(generator, "fractions");
  // A null, as fractions_json writes it, is not an array and so takes the path below, just like a
  // missing member.
  if (fractions != nullptr && fractions->is_array()) {
    const std::vector<double> numbers = as_numbers(*fractions);
    if (numbers.size() != indexes.size()) return std::nullopt;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      listing.push_back(domain::ListedIndex{as_u32(indexes[i]), numbers[i]});
    }
    return listing;
  }
  // The stored turn counted in notches of the tier's own gear.
  const double notches = gear >= 2 ? static_cast<double>(gear) : 1.0;
  // The inverse of multiplying by index_step. With a gear of 96 and a turn of π / 96 this is (π /
  // 96) · 96 / (2π) = 0.5, half a notch. A missing turn gives 0.
  const double fraction =
      number_or(generator, "continuous_azimuth_radians", 0.0) * notches / (2.0 * std::numbers::pi);
  // The one turn applies to the whole tier, so each index gets the same fraction.
  for (const Json& index : indexes) listing.push_back(domain::ListedIndex{as_u32(index), fraction});
  return listing;
}

// Writes the current form, with the cutting sequence as an object of its own. Optional facts that
// are not set are stored as null, whereas gear_rotation and precision are left out at their
// defaults. Names and defaults have to agree with read_design for a saved design to read back
// unchanged.
Json design_json(const domain::Design& design) {
  Json tiers = Json::array();
  for (const domain::Tier& tier : design.tiers) tiers.push_back(tier_json(tier));
  Json object = Json::object();
  object["id"] = design.id.to_string();
  object["stable_key"] = design.stable_key;
  object["name"] = design.name;
  object["geometry_kind"] = design.geometry_kind;
  object["gear"] = design.gear.count;
  object["symmetry"] = symmetry_json(design.radial_fold, design.bilateral_mirror);
  object["designed_refractive_index"] = optional_number(design.designed_refractive_index);
  // A range with an empty bound is still written as an object with a null inside, which keeps it
  // distinct from having no range.
  if (design.designed_ri_range) {
    Json range = Json::object();
    range["low"] = optional_number(design.designed_ri_range->low);
    range["high"] = optional_number(design.designed_ri_range->high);
    object["designed_ri_range"] = std::move(range);
  } else {
    object["designed_ri_range"] = nullptr;
  }
  if (design.working_material) {
    Json material = Json::object();
    material["catalog_id"] = design.working_material->catalog_id;
    material["refractive_index"] = design.working_material->refractive_index;
    material["dispersion"] = optional_number(design.working_material->dispersion);
    object["working_material"] = std::move(material);
  } else {
    object["working_material"] = nullptr;
  }
  if (design.planning_size) {
    Json size = Json::object();
    size["width_mm"] = design.planning_size->width_mm;
    size["specific_gravity"] = optional_number(design.planning_size->specific_gravity);
    object["planning_size"] = std::move(size);
  } else {
    object["planning_size"] = nullptr;
  }
  object["headings"] = design.headings;
  object["continuation_instructions"] = design.continuation_instructions;
  object["footnotes"] = design.footnotes;
  object["tiers"] = std::move(tiers);
  object["cutting_sequence"] = sequence_json(design.cutting_sequence);
  object["provenance"] = provenance_json(design.provenance);
  object["lineage"] = design.lineage ? lineage_json(*design.lineage, design.gear.count) : Json();
  // Left out at 0, the value read_design assumes when the member is missing.
  if (design.gear_rotation != 0) object["gear_rotation"] = design.gear_rotation;
  // An exact comparison of doubles works here because read_design assigns this same constant and
  // does not compute it.
  if (design.precision != default_precision) object["precision"] = design.precision;
  return object;
}

// The one place where exceptions become an error result. Refusals that read_design returns pass
// through with their own code and subject, while anything thrown as a std::exception gives
// invalid_project_schema with no subject. The readers above can therefore throw on a wrong kind
// wherever they have no code for it.
base::Expected<domain::Design> parse_design(const Json& object, bool legacy) {
  try {
    return read_design(object, legacy);
  } catch (const std::exception&) {
    // A member of the wrong JSON kind, from our readers or the library.
    return failure<domain::Design>("invalid_project_schema", "");
  }
}

}  // namespace orvel::project
