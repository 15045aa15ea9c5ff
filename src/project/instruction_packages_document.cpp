// The instruction packages document: writer, readers and write-back.

#include "project/detail/instruction_packages_document.hpp"

#include "domain/domain.hpp"
#include "project/detail/field_readers.hpp"
#include "project/detail/json_members.hpp"
#include "project/detail/kept_records.hpp"

namespace orvel::project {

namespace {

using document::Json;
using namespace detail;
namespace ins = instruction;

// Writes instruction packages as JSON, reads them back, and lays a freshly written document over
// the text kept from the last load. Reading goes from document to package to row and stops at the
// first refusal. A wrong JSON kind is thrown as an exception, while a bad identifier or token is
// returned as a failure with its own code. The two public parse functions turn the exceptions into
// "invalid_project_schema". On the merge, packages are matched by id and their rows by sequence
// entry id, so that members the reader does not know stay with their record.
std::string_view kind_token(domain::TierKind kind) {
  switch (kind) {
    case domain::TierKind::meet:
      return "meet";
    case domain::TierKind::float_:
      return "float";
    case domain::TierKind::preform:
      return "preform";
  }
  return "unknown";
}

// The match is exact and must stay in step with kind_token. "Meet" or "unknown" gives no value,
// which read_row reports as "invalid_instruction_row_kind".
std::optional<domain::TierKind> parse_kind(std::string_view text) {
  if (text == "meet") return domain::TierKind::meet;
  if (text == "float") return domain::TierKind::float_;
  if (text == "preform") return domain::TierKind::preform;
  return std::nullopt;
}

Json row_json(const ins::InstructionRow& row) {
  Json object = Json::object();
  object["sequence_entry_id"] = row.sequence_entry_id.to_string();
  object["tier_name"] = row.tier_name;
  object["side"] = domain::side_name(row.side);
  object["exact_angle_radians"] = row.exact_angle_radians;
  object["set_angle_radians"] = row.set_angle_radians;
  object["published_indexes"] = row.published_indexes;
  object["kind"] = kind_token(row.kind);
  object["gear_remap_class"] = ins::token(row.gear_remap_class);
  // Written as null rather than left out when the row is not frosted. If the key were missing, a
  // kept row's "frosted" would come back when the written row is laid over it.
  object["frost"] = row.frost ? Json("frosted") : Json();
  return object;
}

// Treats an absent member like a null one, so parse_id refuses both as "invalid_identifier"
// instead of the caller having to test a pointer. The null is static because a reference to it is
// returned.
const Json& member_or_null(const Json& object, std::string_view key) {
  static const Json null_value;
  const Json* value = member(object, key);
  return value == nullptr ? null_value : *value;
}

// An array member that may be absent or null (no elements).
const Json& list_or_empty(const Json& object, std::string_view key) {
  static const Json empty = Json::array();
  if (absent_or_null(object, key)) return empty;
  // The dereference relies on the check above: an absent member has already returned the static
  // empty array.
  const Json& value = *member(object, key);
  if (!value.is_array()) throw SchemaMismatch("expected an array");
  return value;
}

base::Expected<ins::InstructionRow> read_row(const Json& object) {
  if (!object.is_object()) throw SchemaMismatch("a row must be an object");
  ins::InstructionRow row;
  // The identifier is read before the tier name, so its failure carries a fixed subject, while the
  // later refusals name the tier.
  const auto id = parse_id<base::SequenceEntryIdTag>(member_or_null(object, "sequence_entry_id"),
                                                     "instruction.row.id");
  if (!id) return std::unexpected(id.error());
  row.sequence_entry_id = *id;
  row.tier_name = text_or(object, "tier_name");
  // Captures the row by reference and must be called only after tier_name is set, since that is
  // the subject it reports.
  const auto refuse = [&row](base::Code code) {
    return failure<ins::InstructionRow>(code, row.tier_name);
  };
  const auto side = parse_side(text_or(object, "side"));
  if (!side) return refuse("invalid_instruction_row_side");
  row.side = *side;
  row.exact_angle_radians = number_or(object, "exact_angle_radians", 0.0);
  row.set_angle_radians = number_or(object, "set_angle_radians", 0.0);
  // An absent list leaves the indexes empty, but a null one is a mismatch, unlike "rows" and
  // "superseded", where null counts as no elements. An index such as 12.5 or -1 is a mismatch too.
  if (const Json* indexes = member(object, "published_indexes"); indexes != nullptr) {
    if (!indexes->is_array()) throw SchemaMismatch("published_indexes must be an array");
    for (const Json& index : *indexes) row.published_indexes.push_back(as_u32(index));
  }
  const auto kind = parse_kind(text_or(object, "kind"));
  if (!kind) return refuse("invalid_instruction_row_kind");
  row.kind = *kind;
  // An absent class reads as "none", whereas a row without a "kind" is refused, because that
  // member has no usable default.
  const auto remap = ins::parse_gear_remap_class(text_or(object, "gear_remap_class", "none"));
  if (!remap) return refuse("invalid_instruction_remap_class");
  row.gear_remap_class = *remap;
  // Absent and null both mean not frosted. Anything else but the text "frosted", even the JSON
  // value true, is refused with the frost code and not as a schema mismatch.
  if (!absent_or_null(object, "frost")) {
    const Json& frost = *member(object, "frost");
    if (!frost.is_string() || frost.get_ref<const std::string&>() != "frosted") {
      return refuse("invalid_instruction_frost");
    }
    row.frost = true;
  }
  return row;
}

base::Expected<ins::InstructionPackage> read_package(const Json& object) {
  if (!object.is_object()) throw SchemaMismatch("a package must be an object");
  ins::InstructionPackage package;
  const auto id = parse_id<base::InstructionPackageIdTag>(member_or_null(object, "id"),
                                                          "instruction.package.id");
  if (!id) return std::unexpected(id.error());
  package.id = *id;
  package.version = u32_or(object, "version", 1);
  const auto state = ins::parse_package_state(text_or(object, "state", "current"));
  if (!state) return failure<ins::InstructionPackage>("invalid_instruction_package_state", "");
  package.state = *state;
  package.hash_schema = text_or(object, "hash_schema");
  package.algorithm_version = text_or(object, "algorithm_version");
  package.fingerprint = text_or(object, "fingerprint");
  const auto design_id = parse_id<base::DesignIdTag>(member_or_null(object, "design_id"),
                                                     "instruction.package.design_id");
  if (!design_id) return std::unexpected(design_id.error());
  package.design_id = *design_id;
  package.design_hash = text_or(object, "design_hash");
  package.sequence_hash = text_or(object, "sequence_hash");
  package.machine_configuration_hash = text_or(object, "machine_configuration_hash");
  // An absent projection reads as an empty object, so its flags become false, its class "none" and
  // its gear count 0. A projection of another kind, null included, is a mismatch.
  const Json& projection = object_or_empty(object, "projection");
  package.reverse_print = flag_or(projection, "reverse_print", false);
  package.current_quill = flag_or(projection, "current_quill", false);
  const auto remap = ins::parse_gear_remap_class(text_or(projection, "gear_remap_class", "none"));
  if (!remap) return failure<ins::InstructionPackage>("invalid_instruction_projection_class", "");
  package.gear_remap_class = *remap;
  package.target_gear_count = u32_or(projection, "target_gear_count", 0);
  for (const Json& element : list_or_empty(object, "rows")) {
    auto row = read_row(element);
    if (!row) return std::unexpected(row.error());
    package.rows.push_back(std::move(*row));
  }
  return package;
}

base::Expected<ins::InstructionPackages> read_packages(const Json& document) {
  // Checked before any package is read, so a document of another schema is refused by its tag and
  // not by some member inside it.
  if (text_or(document, "schema") != ins::document_schema) {
    return failure<ins::InstructionPackages>("unsupported_instruction_packages_document", "");
  }
  ins::InstructionPackages packages;
  // A null "current" is what the writer puts down when there is no current package, so it leaves
  // the optional empty and is no failure.
  if (!absent_or_null(document, "current")) {
    auto current = read_package(*member(document, "current"));
    if (!current) return std::unexpected(current.error());
    packages.current = std::move(*current);
  }
  for (const Json& element : list_or_empty(document, "superseded")) {
    auto package = read_package(element);
    if (!package) return std::unexpected(package.error());
    packages.superseded.push_back(std::move(*package));
  }
  return packages;
}

// The kept package object with this id, from "current" or "superseded".
const Json* kept_package(const Json& kept, const Json& written_package,
                         std::vector<const Json*>& used) {
  // A written value without a readable id, such as a null "current", finds no match and is later
  // written as it is.
  const auto identity = record_identity<base::InstructionPackageIdTag>(written_package, "id");
  if (!identity || !kept.is_object()) return nullptr;
  std::vector<const Json*> candidates;
  // Both places are searched because a package may have moved since the load: one kept as
  // "current" can now be written under "superseded". The current one is tried first.
  if (const auto current = kept.find("current"); current != kept.end()) {
    candidates.push_back(&*current);
  }
  if (const auto superseded = kept.find("superseded");
      superseded != kept.end() && superseded->is_array()) {
    for (const Json& element : *superseded) candidates.push_back(&element);
  }
  for (const Json* candidate : candidates) {
    // Compares addresses, not contents, so each kept package lends its members once. If two
    // written packages share an id, the second gets the next kept one with that id, or none.
    if (std::find(used.begin(), used.end(), candidate) != used.end()) continue;
    if (record_identity<base::InstructionPackageIdTag>(*candidate, "id") == identity) {
      used.push_back(candidate);
      return candidate;
    }
  }
  return nullptr;
}

Json merged_package(const Json& kept, const Json& written, std::vector<const Json*>& used) {
  const Json* match = kept_package(kept, written, used);
  if (match == nullptr || !match->is_object() || !written.is_object()) return written;
  Json fresh = written;
  // Rows are merged before the package itself and only with rows of the matched package, so an
  // equal entry id in another package lends nothing.
  if (const auto rows = match->find("rows"); rows != match->end() && fresh.contains("rows")) {
    fresh["rows"] =
        merge_by_identity<base::SequenceEntryIdTag>(*rows, fresh["rows"], "sequence_entry_id");
  }
  // Starts from the kept package and lays the written one over it, so written values win and
  // members found only in the kept one remain.
  Json result = *match;
  document::overlay_object(result, fresh);
  return result;
}

}  // namespace

// These are the same three keys that instruction_packages_json writes; a new top-level member has
// to be added in both places.
const std::set<std::string>& instruction_packages_known_keys() {
  static const std::set<std::string> keys{"schema", "current", "superseded"};
  return keys;
}

Json instruction_package_json(const ins::InstructionPackage& package) {
  Json projection = Json::object();
  projection["reverse_print"] = package.reverse_print;
  projection["current_quill"] = package.current_quill;
  projection["gear_remap_class"] = ins::token(package.gear_remap_class);
  projection["target_gear_count"] = package.target_gear_count;
  Json rows = Json::array();
  for (const ins::InstructionRow& row : package.rows) rows.push_back(row_json(row));
  Json object = Json::object();
  object["id"] = package.id.to_string();
  object["version"] = package.version;
  object["state"] = ins::token(package.state);
  object["hash_schema"] = package.hash_schema;
  object["algorithm_version"] = package.algorithm_version;
  object["fingerprint"] = package.fingerprint;
  object["design_id"] = package.design_id.to_string();
  object["design_hash"] = package.design_hash;
  object["sequence_hash"] = package.sequence_hash;
  object["machine_configuration_hash"] = package.machine_configuration_hash;
  object["projection"] = std::move(projection);
  object["rows"] = std::move(rows);
  return object;
}

Json instruction_packages_json(const ins::InstructionPackages& packages) {
  Json superseded = Json::array();
  for (const ins::InstructionPackage& package : packages.superseded) {
    superseded.push_back(instruction_package_json(package));
  }
  Json object = Json::object();
  object["schema"] = ins::document_schema;
  // The key is written even when there is no current package, so the merge replaces a kept current
  // package with null and does not bring it back.
  object["current"] = packages.current ? instruction_package_json(*packages.current) : Json();
  object["superseded"] = std::move(superseded);
  return object;
}

// Catching std::exception covers SchemaMismatch as well as the JSON library's own errors. Failures
// that read_package returns pass through with their own codes.
base::Expected<ins::InstructionPackage> parse_instruction_package(const Json& value) {
  try {
    return read_package(value);
  } catch (const std::exception&) {
    return failure<ins::InstructionPackage>("invalid_project_schema", "");
  }
}

base::Expected<ins::InstructionPackages> parse_instruction_packages(const Json& document) {
  try {
    return read_packages(document);
  } catch (const std::exception&) {
    return failure<ins::InstructionPackages>("invalid_project_schema", "");
  }
}

base::Expected<Json> merge_instruction_packages_source(std::string_view kept_text,
                                                       const Json& written) {
  try {
    Json kept = Json::parse(kept_text);
    Json fresh = written;
    if (kept.is_object() && fresh.is_object()) {
      // Shared by the current and superseded passes. It holds pointers into `kept`, so `kept` must
      // not be changed until both passes are done.
      std::vector<const Json*> used;
      if (fresh.contains("current"))
        fresh["current"] = merged_package(kept, fresh["current"], used);
      if (fresh.contains("superseded") && fresh["superseded"].is_array()) {
        for (Json& package : fresh["superseded"]) package = merged_package(kept, package, used);
      }
      // Each package now carries what it kept; the kept ones in place must
      // not lend their members to another package by the overlay below.
      if (kept.contains("current")) kept["current"] = fresh.value("current", Json());
      // For example, if A was kept as current and B is now written there, B would otherwise be
      // laid over A's object and take on A's unknown members.
      if (kept.contains("superseded")) kept["superseded"] = fresh.value("superseded", Json());
    }
    // What is left for this overlay is the top level, where unknown members of the kept document
    // survive beside the written ones.
    document::overlay_object(kept, fresh);
    return kept;
  } catch (const std::exception&) {
    return failure<Json>("invalid_unknown_field", "");
  }
}

}  // namespace orvel::project
