// Merging the written designs document with the one kept from the last load.

#include "project/detail/designs_merge.hpp"

#include <map>
#include <set>
#include <string>

#include "project/detail/design_document.hpp"

namespace orvel::project::detail {

namespace {

using document::Json;

// The members the designs document defines for one kind of object, and the
// kinds of the objects nested under some of them.
struct Shape {
  // Decides what an absent member means. A listed key missing from the written object was left out
  // on purpose and is removed; an unlisted key is foreign and survives from the kept text. A
  // member newly added to the writer must be listed here too, or its old value returns whenever
  // the writer omits it.
  std::set<std::string> keys;
  // The pointers own nothing. They lead to function-local statics, which live until the program
  // ends.
  std::map<std::string, const Shape*> children;
};

const Shape& symmetry_shape() {
  static const Shape shape{{"radial_fold", "bilateral_mirror"}, {}};
  return shape;
}

const Shape& construction_shape() {
  static const Shape shape{{"kind", "points", "branch", "state"}, {}};
  return shape;
}

// "construction" is both a key and a child: as a key it can be dropped whole, and as a child its
// own members are pruned when both sides have it.
const Shape& generator_shape() {
  static const Shape shape{{"id", "stable_key", "mast_angle_radians", "continuous_azimuth_radians",
                            "offset", "indexes", "fractions", "original_names", "representation",
                            "angle_rounding_step_radians", "construction"},
                           {{"construction", &construction_shape()}}};
  return shape;
}

// "cutting_sequence" counts as a defined member, so a kept tier's value is pruned when the written
// tier has none.
const Shape& tier_shape() {
  static const Shape shape{
      {"id", "stable_key", "name", "original_name", "side", "kind", "gear", "symmetry",
       "expected_orbit_size", "original_instruction", "authored_instruction", "generator",
       "instruction_predates_stage", "continuation_instructions", "cutting_sequence"},
      {{"symmetry", &symmetry_shape()}, {"generator", &generator_shape()}}};
  return shape;
}

const Shape& entry_shape() {
  static const Shape shape{{"id", "tier_id", "kind", "frost", "instruction"}, {}};
  return shape;
}

// "entries" is not listed because merge_design strips it beforehand and rebuilds it entry by
// entry.
const Shape& sequence_shape() {
  static const Shape shape{{"schema"}, {}};
  return shape;
}

// The nested shapes must be static, since `shape` stores their addresses for good. The lineage
// shape has no children, so pruning stops at its direct members and does not enter "source_tiers"
// or "stages".
const Shape& design_shape() {
  static const Shape ri{{"low", "high"}, {}};
  static const Shape material{{"catalog_id", "refractive_index", "dispersion"}, {}};
  static const Shape size{{"width_mm", "specific_gravity"}, {}};
  static const Shape provenance{
      {"id", "source_hash", "source_media_type", "original_filename", "format",
       "translator_version", "source_convention", "declared_rights", "losses"},
      {}};
  static const Shape lineage{
      {"relation", "source_design_id", "source_design_key", "source_hash", "source_name",
       "source_topology_hash", "note", "source_tiers", "stages"},
      {}};
  // "tiers" and "cutting_sequence" are merged on their own.
  static const Shape shape{{"id", "stable_key", "name", "geometry_kind", "gear", "symmetry",
                            "designed_refractive_index", "designed_ri_range", "working_material",
                            "planning_size", "headings", "continuation_instructions", "footnotes",
                            "provenance", "lineage", "gear_rotation", "precision"},
                           {{"symmetry", &symmetry_shape()},
                            {"designed_ri_range", &ri},
                            {"working_material", &material},
                            {"planning_size", &size},
                            {"provenance", &provenance},
                            {"lineage", &lineage}}};
  return shape;
}

// Removes from `result` the defined members that `written` left out (a
// member written only when it differs from its default must not come back
// from the kept text), here and in the nested objects of known kind.
void prune(Json& result, const Json& written, const Shape& shape) {
  // Without two objects there are no members to compare, so the result stays as the overlay left
  // it.
  if (!result.is_object() || !written.is_object()) return;
  for (const std::string& key : shape.keys) {
    // A kept entry with "frost" and an unlisted member "x", written again with neither, loses
    // "frost" and keeps "x".
    if (!written.contains(key)) result.erase(key);
  }
  for (const auto& [key, child] : shape.children) {
    // Looked up after the removal above, so a child that was just erased is skipped.
    const auto found = result.find(key);
    const auto source = written.find(key);
    if (found != result.end() && source != written.end()) prune(*found, *source, *child);
  }
}

// Gives empty text when there is no usable id: no object, no "id" member, or an id that is not a
// string.
std::string id_text(const Json& object) {
  if (!object.is_object()) return {};
  const auto found = object.find("id");
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// With duplicate ids the first element wins. The result points into `array`, which must outlive it
// unchanged.
const Json* first_with_id(const Json& array, const std::string& id) {
  if (!array.is_array()) return nullptr;
  for (const Json& element : array) {
    if (element.is_object() && id_text(element) == id) return &element;
  }
  return nullptr;
}

// Returns a reference, possibly to `fallback` itself, so the fallback must outlive the use of the
// result; a temporary would dangle. A member that is present but null is returned as null, not
// replaced.
const Json& member_or(const Json& object, std::string_view key, const Json& fallback) {
  if (!object.is_object()) return fallback;
  const auto found = object.find(key);
  return found == object.end() ? fallback : *found;
}

// The record laid over its kept counterpart, with the defined members the
// new one lacks removed.
Json overlaid(const Json* kept, const Json& written, const Shape& shape) {
  // With no counterpart, or a record that is no object, there is nothing to carry over and the
  // written value stands alone.
  if (kept == nullptr || !written.is_object()) return written;
  Json result = *kept;
  document::overlay_object(result, written);
  // The overlay alone would let an omitted member keep its old value; this step takes such
  // leftovers out.
  prune(result, written, shape);
  return result;
}

// Merges in three parts: the design's plain members, its tiers, and its cutting sequence. Tiers
// and entries are matched by id, not position, so foreign members follow their record when it
// moves.
Json merge_design(const Json& kept, const Json& written, bool legacy) {
  static const Json empty_array = Json::array();
  static const Json empty_object = Json::object();

  // The copy goes without the two parts that are rebuilt below. `result` may still hold the kept
  // versions of them until they are assigned.
  Json plain = written;
  plain.erase("tiers");
  plain.erase("cutting_sequence");
  Json result = overlaid(&kept, plain, design_shape());

  Json tiers = Json::array();
  // Order and membership come from the written side. Kept tiers A, B, C and written tiers C, A
  // give C, A, and B does not return.
  for (const Json& tier : member_or(written, "tiers", empty_array)) {
    Json merged = overlaid(first_with_id(member_or(kept, "tiers", empty_array), id_text(tier)),
                           tier, tier_shape());
    // In a legacy source the order may sit on each tier as a number. The merged design holds it in
    // its own "cutting_sequence" object, so the tier's member goes.
    if (legacy && merged.is_object()) merged.erase("cutting_sequence");
    tiers.push_back(std::move(merged));
  }
  result["tiers"] = std::move(tiers);

  const Json& kept_sequence = member_or(kept, "cutting_sequence", empty_object);
  const Json& written_sequence = member_or(written, "cutting_sequence", empty_object);
  // A kept sequence that is missing or no object is replaced by an empty one, so the overlay has
  // an object to work on.
  Json sequence = kept_sequence.is_object() ? kept_sequence : Json::object();
  Json sequence_plain = written_sequence;
  if (sequence_plain.is_object()) sequence_plain.erase("entries");
  document::overlay_object(sequence, sequence_plain);
  prune(sequence, sequence_plain, sequence_shape());
  Json entries = Json::array();
  for (const Json& entry : member_or(written_sequence, "entries", empty_array)) {
    const Json* counterpart =
        kept_sequence.is_object()
            ? first_with_id(member_or(kept_sequence, "entries", empty_array), id_text(entry))
            : nullptr;
    entries.push_back(overlaid(counterpart, entry, entry_shape()));
  }
  // Replaces any entries copied from the kept sequence, so an entry that is no longer written
  // disappears.
  sequence["entries"] = std::move(entries);
  result["cutting_sequence"] = std::move(sequence);
  return result;
}

}  // namespace

// Merges only inside designs; the members at the top level come from `written`. Kept text whose
// root is no object, or that has no "designs" array, offers nothing to match, and the written
// document is returned unchanged.
Json merge_designs_source(std::string_view kept_text, const Json& written) {
  const Json kept = Json::parse(kept_text);
  if (!kept.is_object()) return written;
  const auto kept_designs = kept.find("designs");
  if (kept_designs == kept.end() || !kept_designs->is_array()) return written;
  const auto schema = kept.find("schema");
  // True for anything not recognised as the current form, so a missing tag, one that is no string
  // and an unknown one all count as legacy.
  const bool legacy =
      !(schema != kept.end() && schema->is_string() &&
        designs_form(schema->get_ref<const std::string&>()) == DesignsForm::current);
  Json result = written;
  if (!result.is_object() || !result.contains("designs") || !result["designs"].is_array()) {
    return result;
  }
  // Goes through the written designs only, so a deleted design stays deleted and a new one, having
  // no counterpart, stays as written.
  for (Json& design : result["designs"]) {
    const Json* counterpart = first_with_id(*kept_designs, id_text(design));
    // merge_design reads `design` by reference but returns a new value, so the source is replaced
    // only after the merge is complete.
    if (counterpart != nullptr) design = merge_design(*counterpart, design, legacy);
  }
  return result;
}

}  // namespace orvel::project::detail
