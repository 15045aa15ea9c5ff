// The bench document: writer, reader, migration and write-back.

#include "project/detail/bench_document.hpp"

#include "project/detail/field_readers.hpp"
#include "project/detail/json_members.hpp"
#include "project/detail/kept_records.hpp"

namespace orvel::project {

namespace {

using document::Json;
using namespace detail;

// The four keys are the ones read() looks for under "current"; change them together.
Json pin_json(const bench::PackagePin& pin) {
  Json object = Json::object();
  object["package_id"] = pin.package_id.to_string();
  object["package_version"] = pin.package_version;
  object["package_hash"] = pin.package_hash;
  object["row_id"] = pin.row_id.to_string();
  return object;
}

// Lets an absent key reach parse_id as a JSON null, so absent and null ids take the same path. The
// null is static because a reference to it is returned.
const Json& member_or_null(const Json& object, std::string_view key) {
  static const Json null_value;
  const Json* value = member(object, key);
  return value == nullptr ? null_value : *value;
}

// Reads both the current form and "bench-v1.0" into one structure. Trouble leaves in two ways: a
// value that cannot be parsed returns a failure with its own code, while a wrong shape throws.
// Call it through parse_bench, which catches the exceptions.
base::Expected<bench::BenchDocument> read(const Json& document) {
  const std::string schema = text_or(document, "schema");
  const bool legacy = schema == "bench-v1.0";
  if (!legacy && schema != bench::document_schema) {
    return failure<bench::BenchDocument>("unsupported_bench_document", "");
  }
  bench::BenchDocument result;
  result.started = flag_or(document, "started", false);

  // An absent or null "current" is valid and leaves the session without a pin.
  if (!absent_or_null(document, "current")) {
    const Json& current = *member(document, "current");
    if (!current.is_object()) throw SchemaMismatch("current must be an object");
    bench::PackagePin pin;
    const auto package_id = parse_id<base::InstructionPackageIdTag>(
        member_or_null(current, "package_id"), "bench.package_id");
    if (!package_id) return std::unexpected(package_id.error());
    pin.package_id = *package_id;
    pin.package_version = u32_or(current, "package_version", 1);
    pin.package_hash = text_or(current, "package_hash");
    const auto row_id =
        parse_id<base::SequenceEntryIdTag>(member_or_null(current, "row_id"), "bench.row_id");
    if (!row_id) return std::unexpected(row_id.error());
    pin.row_id = *row_id;
    // Set only after both ids have parsed, so a pin is either complete or absent.
    result.current = pin;
  }

  // The default depends on the form. An older document without the key reads as "none", which the
  // legacy step below keeps in legacy_transfer_state while turning the session's own value into
  // unknown.
  const auto half =
      bench::parse_half_on_dop(text_or(document, "half_on_dop", legacy ? "none" : "unknown"));
  if (!half) return failure<bench::BenchDocument>("invalid_bench_half_on_dop", "");
  result.half_on_dop = *half;
  result.session_cheater = text_or(document, "session_cheater");
  result.session_grit = text_or(document, "session_grit");

  // An absent keeper is read as an empty object, so it gets the software channel and package
  // version 1.
  const Json& keeper = object_or_empty(document, "place_keeper");
  const auto channel = bench::parse_place_channel(text_or(keeper, "channel", "software"));
  if (!channel) return failure<bench::BenchDocument>("invalid_bench_place_channel", "");
  result.place_keeper.channel = *channel;
  result.place_keeper.package_version = u32_or(keeper, "package_version", 1);
  result.place_keeper.artifact_id = text_or(keeper, "artifact_id");
  // Only a non-empty string is parsed as an id. A row_id that is missing, empty or of another type
  // leaves the keeper's row at its default and is no error.
  if (const Json* row = member(keeper, "row_id");
      row != nullptr && row->is_string() && !row->get_ref<const std::string&>().empty()) {
    const auto row_id = parse_id<base::SequenceEntryIdTag>(*row, "bench.place_keeper.row_id");
    if (!row_id) return std::unexpected(row_id.error());
    result.place_keeper.row_id = *row_id;
  }

  for (const Json& element : array_or_empty(document, "transfers")) {
    if (!element.is_object()) throw SchemaMismatch("a transfer must be an object");
    bench::TransferEvent transfer;
    // For the older form the two attachment fields are not read, even if present; the event keeps
    // the defaults of its type.
    if (!legacy) {
      const auto from = bench::parse_half_on_dop(text_or(element, "from_half_on_dop", "unknown"));
      const auto to = bench::parse_half_on_dop(text_or(element, "to_half_on_dop", "unknown"));
      if (!from || !to) {
        return failure<bench::BenchDocument>("invalid_bench_transfer_attachment", "");
      }
      transfer.from_half_on_dop = *from;
      transfer.to_half_on_dop = *to;
    }
    transfer.kind = text_or(element, "kind", "physical_transfer");
    result.transfers.push_back(std::move(transfer));
  }

  for (const Json& element : array_or_empty(document, "checkoffs")) {
    if (!element.is_object()) throw SchemaMismatch("a checkoff must be an object");
    // One row_id that does not parse fails the whole document; the checkoff is not skipped.
    const auto row_id = parse_id<base::SequenceEntryIdTag>(member_or_null(element, "row_id"),
                                                           "bench.checkoff.row_id");
    if (!row_id) return std::unexpected(row_id.error());
    result.checkoffs.push_back(bench::CheckoffRecord{*row_id, flag_or(element, "complete", false)});
  }

  if (legacy) {
    const bool stale = flag_or(document, "projection_stale", false);
    // Stored before half_on_dop may be overwritten below, so the value the older document gave is
    // kept. Swapping the two steps would record unknown in its place.
    result.legacy_transfer_state = bench::LegacyTransferState{result.half_on_dop, stale};
    // The older form could not tell which half was on the dop after a
    // transfer or a stale projection; the migrated session says so.
    if (!result.transfers.empty() || stale || result.half_on_dop == bench::HalfOnDop::none) {
      result.half_on_dop = bench::HalfOnDop::unknown;
    }
  } else if (!absent_or_null(document, "legacy_transfer_state")) {
    // A document already in the current form carries the state from an earlier migration, so it
    // lasts through later reads and writes.
    const Json& state = *member(document, "legacy_transfer_state");
    if (!state.is_object()) throw SchemaMismatch("legacy_transfer_state must be an object");
    const auto legacy_half = bench::parse_half_on_dop(text_or(state, "half_on_dop", "unknown"));
    if (!legacy_half) return failure<bench::BenchDocument>("invalid_bench_half_on_dop", "");
    result.legacy_transfer_state =
        bench::LegacyTransferState{*legacy_half, flag_or(state, "projection_stale", false)};
  }
  // The result names the current schema whichever form was read. What was migrated can then be
  // told only from the source JSON, which is why bench_migration_warnings takes it.
  result.schema = std::string(bench::document_schema);
  return result;
}

}  // namespace

// Holds each top-level key that read() takes or bench_json() writes, so a new key belongs here
// too. "projection_stale" is only read, from the older form; bench_json() writes that flag inside
// "legacy_transfer_state".
const std::set<std::string>& bench_known_keys() {
  static const std::set<std::string> keys{"schema",
                                          "started",
                                          "current",
                                          "half_on_dop",
                                          "session_cheater",
                                          "session_grit",
                                          "place_keeper",
                                          "transfers",
                                          "checkoffs",
                                          "projection_stale",
                                          "legacy_transfer_state"};
  return keys;
}

// Writes the current form only, with every top-level key present each time; a part without a value
// becomes null and is not left out.
Json bench_json(const bench::BenchDocument& document) {
  Json keeper = Json::object();
  keeper["channel"] = bench::token(document.place_keeper.channel);
  keeper["package_version"] = document.place_keeper.package_version;
  keeper["row_id"] = document.place_keeper.row_id.to_string();
  keeper["artifact_id"] = document.place_keeper.artifact_id;
  Json transfers = Json::array();
  for (const bench::TransferEvent& transfer : document.transfers) {
    Json object = Json::object();
    object["kind"] = transfer.kind;
    object["from_half_on_dop"] = bench::token(transfer.from_half_on_dop);
    object["to_half_on_dop"] = bench::token(transfer.to_half_on_dop);
    transfers.push_back(std::move(object));
  }
  Json checkoffs = Json::array();
  for (const bench::CheckoffRecord& checkoff : document.checkoffs) {
    Json object = Json::object();
    object["row_id"] = checkoff.row_id.to_string();
    object["complete"] = checkoff.complete;
    checkoffs.push_back(std::move(object));
  }
  Json object = Json::object();
  object["schema"] = bench::document_schema;
  object["started"] = document.started;
  // A default Json is null, which read() treats like an absent key, so a session without a pin
  // comes back without one.
  object["current"] = document.current ? pin_json(*document.current) : Json();
  object["half_on_dop"] = bench::token(document.half_on_dop);
  object["session_cheater"] = document.session_cheater;
  object["session_grit"] = document.session_grit;
  object["place_keeper"] = std::move(keeper);
  object["transfers"] = std::move(transfers);
  object["checkoffs"] = std::move(checkoffs);
  if (document.legacy_transfer_state) {
    Json state = Json::object();
    state["half_on_dop"] = bench::token(document.legacy_transfer_state->half_on_dop);
    state["projection_stale"] = document.legacy_transfer_state->projection_stale;
    object["legacy_transfer_state"] = std::move(state);
  } else {
    object["legacy_transfer_state"] = nullptr;
  }
  return object;
}

// Failures that read() returns pass through with their own codes. Exceptions, such as those for a
// wrong shape, all become the one code invalid_project_schema.
base::Expected<bench::BenchDocument> parse_bench(const Json& document) {
  try {
    return read(document);
  } catch (const std::exception&) {
    return failure<bench::BenchDocument>("invalid_project_schema", "");
  }
}

// Needs both arguments: the source JSON shows whether a migration took place, and the parsed
// document shows how it ended.
std::vector<base::Diagnostic> bench_migration_warnings(const Json& document,
                                                       const bench::BenchDocument& read) {
  std::vector<base::Diagnostic> warnings;
  // A document that is not an object gives end() here and so draws no warnings.
  const auto schema = document.is_object() ? document.find("schema") : document.end();
  if (schema == document.end() || *schema != "bench-v1.0") return warnings;
  warnings.push_back(warning("bench_migrated_v1_0_to_v1_1", ""));
  // An unknown attachment is reported only for a session that has started; otherwise the migration
  // warning stands alone.
  if (read.started && read.half_on_dop == bench::HalfOnDop::unknown) {
    warnings.push_back(warning("bench_legacy_attachment_unknown", ""));
  }
  return warnings;
}

// Starts from the kept text and lays the written document over it, so that members this code does
// not know can stay. The arrays and the pin are settled first, because each needs its own rule for
// which old element belongs to which new one.
base::Expected<Json> merge_bench_source(std::string_view kept_text, const Json& written) {
  try {
    Json kept = Json::parse(kept_text);
    if (kept.is_object()) {
      // The older form's flag now lives in "legacy_transfer_state".
      kept.erase("projection_stale");
    }
    // A copy, since `written` is const and its arrays are replaced by merged ones below.
    Json fresh = written;
    if (kept.is_object() && fresh.is_object()) {
      if (const auto found = kept.find("transfers");
          found != kept.end() && found->is_array() && fresh.contains("transfers")) {
        // Transfers carry no id, so they are paired by place: the second kept transfer goes with
        // the second written one.
        fresh["transfers"] = merge_by_position(*found, fresh["transfers"]);
      }
      if (const auto found = kept.find("checkoffs");
          found != kept.end() && found->is_array() && fresh.contains("checkoffs")) {
        // Checkoffs are paired by row_id, so a change in their order does not hand one row's extra
        // members to another.
        fresh["checkoffs"] =
            merge_by_identity<base::SequenceEntryIdTag>(*found, fresh["checkoffs"], "row_id");
      }
      // A pin of another package does not take the old pin's members.
      if (const auto found = kept.find("current");
          found != kept.end() && fresh.contains("current") &&
          !same_identity<base::InstructionPackageIdTag>(*found, fresh["current"], "package_id")) {
        *found = fresh["current"];
      }
    }
    // Must come last: the kept pin of another package has to be replaced before the overlay, or
    // its members could mix with the new pin's.
    document::overlay_object(kept, fresh);
    return kept;
  } catch (const std::exception&) {
    // Kept text that does not parse ends here too: the caller gets a failure, not a document that
    // has silently lost its kept members.
    return failure<Json>("invalid_unknown_field", "");
  }
}

}  // namespace orvel::project
