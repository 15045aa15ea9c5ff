// The machine archive reader: container, manifest and catalog, member
// hashes, schema tags, identity agreement, every entry, then the machine's
// full validation and the document limits.

#include <set>
#include <string>

#include "machine/detail/machine_archive.hpp"
#include "machine/detail/archive_codec.hpp"

namespace orvel::machine {

namespace {

using namespace archive_detail;

// Reads a required identifier. An absent member, a non-string, text that does not parse and an id
// with both words zero all give the same refusal, with subject saying which identifier it was. The
// Tag parameter keeps the different kinds of id apart as types.
template <class Tag>
base::Expected<base::Id128<Tag>> parse_id(const Json& object, const char* key,
                                          const char* subject) {
  const auto found = object.find(key);
  if (found != object.end() && found->is_string()) {
    const auto id = base::Id128<Tag>::parse(found->template get_ref<const std::string&>());
    if (id && (id->high != 0 || id->low != 0)) return *id;
  }
  return refuse<base::Id128<Tag>>("invalid_machine_identifier", subject);
}

// Only an absent member gives the fallback. A member that is not a string, or an object argument
// that is not a JSON object, makes value() throw, and that exception travels up to decode. Callers
// here rely on this and do not test the type themselves.
std::string text(const Json& object, const char* key, const char* fallback = "") {
  return object.value(key, std::string(fallback));
}

// Shared by an event and by each of its checklist results, so both accept the same words and fail
// with the same code.
base::Expected<AlignmentOutcome> outcome_of(const Json& object) {
  const auto outcome = parse_alignment_outcome(text(object, "outcome"));
  if (!outcome) return refuse<AlignmentOutcome>("invalid_machine_alignment_outcome");
  return *outcome;
}

// Builds one event, returning at the first member that fails. The two ids and the outcome are
// required, while the text members fall back to defaults when absent.
base::Expected<AlignmentEvent> parse_alignment_event(const Json& value,
                                                     const DocumentLimits& limits) {
  if (!value.is_object()) return refuse<AlignmentEvent>("invalid_machine_alignment_event");
  AlignmentEvent event;
  auto id =
      parse_id<base::MachineAlignmentEventIdTag>(value, "alignment_event_id", "alignment_event_id");
  if (!id) return std::unexpected(std::move(id.error()));
  event.alignment_event_id = *id;
  auto revision = parse_id<base::MachineConfigurationRevisionIdTag>(
      value, "configuration_revision_id", "configuration_revision_id");
  if (!revision) return std::unexpected(std::move(revision.error()));
  event.configuration_revision_id = *revision;
  auto outcome = outcome_of(value);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  event.outcome = *outcome;
  const Json results = value.value("checklist_results", Json::array());
  // The size is tested before any result is parsed, so an oversized list costs no further work. A
  // value that is not an array gets the same refusal, and an absent one counts as an empty list.
  if (!results.is_array() || results.size() > limits.max_checklist_results) {
    return refuse<AlignmentEvent>("machine_checklist_limit_exceeded");
  }
  // The temporary string behind c_str() lives until the end of this full expression, and text
  // copies it into a string of its own before then.
  event.checklist_schema =
      text(value, "checklist_schema", std::string(alignment_checklist_schema).c_str());
  event.recorded_at = text(value, "recorded_at");
  event.notes = text(value, "notes");
  for (const Json& result : results) {
    auto result_outcome = outcome_of(result);
    if (!result_outcome) return std::unexpected(std::move(result_outcome.error()));
    event.checklist_results.push_back({text(result, "step"), *result_outcome});
  }
  return event;
}

// The kind decides which tagged id type the text is parsed into, and key picks the member to read.
// That lets parse_provenance call this twice per binding, once for the source id and once for the
// assigned id.
base::Expected<SourceId> parse_source_id(SourceIdKind kind, const Json& binding, const char* key) {
  switch (kind) {
    case SourceIdKind::machine: {
      auto id = parse_id<base::MachineIdTag>(binding, key, "source_machine_id");
      if (!id) return std::unexpected(std::move(id.error()));
      return SourceId(*id);
    }
    case SourceIdKind::configuration_revision: {
      auto id = parse_id<base::MachineConfigurationRevisionIdTag>(
          binding, key, "source_configuration_revision_id");
      if (!id) return std::unexpected(std::move(id.error()));
      return SourceId(*id);
    }
    case SourceIdKind::alignment_event: {
      auto id =
          parse_id<base::MachineAlignmentEventIdTag>(binding, key, "source_alignment_event_id");
      if (!id) return std::unexpected(std::move(id.error()));
      return SourceId(*id);
    }
    case SourceIdKind::provenance: {
      auto id = parse_id<base::ProvenanceIdTag>(binding, key, "source_provenance_id");
      if (!id) return std::unexpected(std::move(id.error()));
      return SourceId(*id);
    }
  }
  // Reached only by a kind outside the four enumerators, since each case above returns.
  return refuse<SourceId>("invalid_machine_source_id_kind");
}

// Only the record's id, its kind and the bindings are checked here. The remaining members are
// copied as text without a look at their form, so an absent one does not stop the record from
// being read.
base::Expected<ProvenanceRecord> parse_provenance(const Json& value) {
  if (!value.is_object()) return refuse<ProvenanceRecord>("invalid_machine_archive_schema");
  ProvenanceRecord record;
  auto id = parse_id<base::ProvenanceIdTag>(value, "provenance_id", "provenance_id");
  if (!id) return std::unexpected(std::move(id.error()));
  record.provenance_id = *id;
  const auto kind = parse_provenance_kind(text(value, "kind"));
  if (!kind) return refuse<ProvenanceRecord>("invalid_machine_provenance_kind");
  record.kind = *kind;
  record.recorded_at = text(value, "recorded_at");
  record.source_media_type = text(value, "source_media_type");
  record.source_hash = text(value, "source_hash");
  record.original_filename = text(value, "original_filename");
  record.translator_version = text(value, "translator_version");
  for (const Json& binding : value.value("source_ids", Json::array())) {
    // One kind covers both ids of a binding, so a source id and the id assigned to it are always
    // parsed as the same type.
    const auto binding_kind = parse_source_id_kind(text(binding, "kind"));
    if (!binding_kind) return refuse<ProvenanceRecord>("invalid_machine_source_id_kind");
    auto source = parse_source_id(*binding_kind, binding, "source_id");
    if (!source) return std::unexpected(std::move(source.error()));
    auto assigned = parse_source_id(*binding_kind, binding, "assigned_id");
    if (!assigned) return std::unexpected(std::move(assigned.error()));
    record.source_ids.push_back({*binding_kind, *source, *assigned});
  }
  return record;
}

// Returns a pointer into catalog, not a copy, so catalog must outlive the result. The first match
// wins, which is unambiguous in decode_members because repeated paths have been refused by then.
const Json* descriptor_for(const Json& catalog, std::string_view path) {
  for (const Json& entry : catalog) {
    if (text(entry, "path") == path) return &entry;
  }
  return nullptr;
}

base::Expected<Json> parse_document(const archive::Members& members, const Json& descriptor,
                                    const char* path, const archive::Limits& limits) {
  // The descriptor must declare JSON at version 1.0 before the member's bytes are fetched. They
  // then go through verified_member, and only what it returns is parsed.
  if (text(descriptor, "media_type") != "application/json" ||
      text(descriptor, "version") != "1.0") {
    return refuse<Json>("invalid_machine_document_descriptor", path);
  }
  auto bytes = document::verified_member(members, descriptor, json_context());
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return document::parse_json(document::as_string(**bytes), limits.max_json_depth, path,
                              json_context());
}

// Works from the outside in: the manifest, its catalog, the four documents, their agreement with
// each other, and then the entries. Later steps depend on earlier ones, for the descriptors come
// from the catalog and the limits on entries apply to parsed documents. Wrong JSON types throw out
// of here instead of returning, so the function has to be called from within decode's try block.
base::Expected<ArchiveLoadResult> decode_members(const archive::Members& members,
                                                 const archive::Limits& limits,
                                                 const DocumentLimits& document_limits) {
  using Result = ArchiveLoadResult;
  const auto manifest_bytes = members.find(manifest_member);
  if (manifest_bytes == members.end()) {
    return refuse<Result>("missing_archive_member", manifest_member);
  }
  auto parsed = document::parse_json(document::as_string(manifest_bytes->second),
                                     limits.max_json_depth, manifest_member, json_context());
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const Json& manifest = *parsed;

  const std::string media_type = text(manifest, "media_type");
  // Two media types are accepted, the current one and an earlier one, and both follow the same
  // path from here on.
  if (media_type != archive_media_type && media_type != earlier_archive_media_type) {
    return refuse<Result>("invalid_machine_media_type");
  }
  const Json format = manifest.value("format", Json::object());
  // The fallback of 0 makes the major number mandatory, since 0 is not 1. The minor number may be
  // left out: a format of {"major": 1} is accepted, while {"major": 1, "minor": 1} is refused.
  if (read_unsigned(format, "major", 0) != 1) return refuse<Result>("unsupported_machine_major");
  if (read_unsigned(format, "minor", 0) != 0) return refuse<Result>("unsupported_machine_minor");
  const Json catalog = manifest.value("documents", Json::array());
  if (!catalog.is_array() || catalog.size() != 4) {
    return refuse<Result>("invalid_machine_document_catalog");
  }
  // Starting the set with the manifest's own name means a catalog entry that points at the
  // manifest is refused as a duplicate.
  std::set<std::string> referenced{manifest_member};
  for (const Json& entry : catalog) {
    const std::string path = text(entry, "path");
    if (!referenced.insert(path).second) return refuse<Result>("duplicate_machine_document", path);
  }
  // Walks the archive rather than the catalog, so a member that the catalog does not mention is
  // refused instead of being silently dropped.
  for (const auto& [name, bytes] : members) {
    if (!referenced.contains(name)) return refuse<Result>("unreferenced_archive_member", name);
  }
  // The order here fixes the index used in descriptors, documents and schemas below, so all four
  // arrays must change together. With exactly four distinct catalog paths and these four all
  // found, the catalog can hold no others.
  const char* const paths[] = {machine_member, revisions_member, events_member, provenance_member};
  const Json* descriptors[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    descriptors[i] = descriptor_for(catalog, paths[i]);
    if (descriptors[i] == nullptr) return refuse<Result>("missing_machine_document");
  }
  Json documents[4];
  // All four documents are parsed before any of their content is compared, because the checks that
  // follow read across them.
  for (std::size_t i = 0; i < 4; ++i) {
    auto doc = parse_document(members, *descriptors[i], paths[i], limits);
    if (!doc) return std::unexpected(std::move(doc.error()));
    documents[i] = std::move(*doc);
  }
  const Json& machine_doc = documents[0];
  const Json& revisions_doc = documents[1];
  const Json& events_doc = documents[2];
  const Json& provenance_doc = documents[3];
  const std::string_view schemas[] = {archive_detail::machine_schema, revisions_schema,
                                      events_schema, provenance_schema};
  for (std::size_t i = 0; i < 4; ++i) {
    if (text(documents[i], "schema") != schemas[i]) {
      return refuse<Result>("unsupported_machine_document_schema");
    }
  }

  // The machine id is stored both in the manifest and in the machine document. Each copy must be
  // valid on its own before the two are compared, so a malformed id is reported as such and not as
  // a mismatch.
  auto manifest_id = parse_id<base::MachineIdTag>(manifest, "machine_id", "manifest.machine_id");
  if (!manifest_id) return std::unexpected(std::move(manifest_id.error()));
  auto machine_id = parse_id<base::MachineIdTag>(machine_doc, "machine_id", "machine.machine_id");
  if (!machine_id) return std::unexpected(std::move(machine_id.error()));
  if (*manifest_id != *machine_id) return refuse<Result>("machine_identity_mismatch");

  // The current revision id is held twice as well and gets the same treatment. Whether it names
  // one of the listed revisions is not looked at here, as the revisions have not been read yet.
  auto manifest_current = parse_id<base::MachineConfigurationRevisionIdTag>(
      manifest, "current_configuration_revision_id", "manifest.current_configuration_revision_id");
  if (!manifest_current) return std::unexpected(std::move(manifest_current.error()));
  auto machine_current = parse_id<base::MachineConfigurationRevisionIdTag>(
      machine_doc, "current_configuration_revision_id",
      "machine.current_configuration_revision_id");
  if (!machine_current) return std::unexpected(std::move(machine_current.error()));
  if (*manifest_current != *machine_current) {
    return refuse<Result>("machine_current_revision_mismatch");
  }

  const std::uint64_t generation = read_unsigned(machine_doc, "generation", 0);
  // Generation 0 is refused outright. That also covers absence on either side: a missing machine
  // value reads as 0, and a missing manifest value reads as 0 and cannot equal the non-zero one.
  if (generation == 0 || read_unsigned(manifest, "generation", 0) != generation) {
    return refuse<Result>("machine_generation_mismatch");
  }
  const Json machine_display = machine_doc.value("display", Json::object());
  const Json manifest_display = manifest.value("display", Json::object());
  DisplayMetadata display{text(machine_display, "display_name"), text(machine_display, "notes")};
  // The manifest repeats the display name and notes, and any difference is refused rather than
  // settled in favour of one copy. Fields absent from both sides compare as equal.
  if (display.display_name != text(manifest_display, "display_name") ||
      display.notes != text(manifest_display, "notes")) {
    return refuse<Result>("machine_display_metadata_mismatch");
  }

  Result result;
  SavedMachine& m = result.archive.machine;
  m.machine_id = *machine_id;
  m.display = std::move(display);
  m.generation = generation;
  m.current_configuration_revision_id = *machine_current;
  // The timestamps and the application version are taken from the manifest alone, so there is no
  // second copy to compare them with.
  m.created_at = text(manifest, "created_at");
  m.last_saved_at = text(manifest, "last_saved_at");
  m.creating_application_version = text(manifest, "creating_application_version");

  const Json revisions = revisions_doc.value("revisions", Json::array());
  // The count is tested before the loop so that an oversized list is refused without building its
  // revisions. A value that is not an array gets the same code. Events and provenance records
  // follow this pattern too.
  if (!revisions.is_array() || revisions.size() > document_limits.max_revisions) {
    return refuse<Result>("machine_revision_limit_exceeded");
  }
  for (const Json& entry : revisions) {
    if (!entry.is_object()) return refuse<Result>("invalid_machine_archive_schema");
    ConfigurationRevision revision;
    auto id = parse_id<base::MachineConfigurationRevisionIdTag>(entry, "configuration_revision_id",
                                                                "configuration_revision_id");
    if (!id) return std::unexpected(std::move(id.error()));
    revision.configuration_revision_id = *id;
    const auto parent = entry.find("parent_configuration_revision_id");
    // An absent parent and an explicit null both mean that the revision has none. Anything else
    // must be a valid id, so a malformed parent is refused and not mistaken for a missing one.
    if (parent != entry.end() && !parent->is_null()) {
      auto parent_id = parse_id<base::MachineConfigurationRevisionIdTag>(
          entry, "parent_configuration_revision_id", "parent_configuration_revision_id");
      if (!parent_id) return std::unexpected(std::move(parent_id.error()));
      revision.parent_configuration_revision_id = *parent_id;
    }
    // This succeeds for a configuration that is only preserved, so an archive with an unfamiliar
    // configuration schema can still be read. An absent configuration is passed on as an empty
    // object.
    auto configuration = parse_configuration(entry.value("configuration", Json::object()));
    if (!configuration) return std::unexpected(std::move(configuration.error()));
    revision.configuration = std::move(*configuration);
    // The stored hash is carried over as text and is not compared with the configuration at this
    // point.
    revision.configuration_hash = text(entry, "configuration_hash");
    m.revisions.push_back(std::move(revision));
  }

  const Json events = events_doc.value("events", Json::array());
  if (!events.is_array() || events.size() > document_limits.max_alignment_events) {
    return refuse<Result>("machine_alignment_event_limit_exceeded");
  }
  for (const Json& entry : events) {
    auto event = parse_alignment_event(entry, document_limits);
    if (!event) return std::unexpected(std::move(event.error()));
    m.alignment_events.push_back(std::move(*event));
  }

  const Json records = provenance_doc.value("records", Json::array());
  if (!records.is_array() || records.size() > document_limits.max_provenance_records) {
    return refuse<Result>("machine_provenance_limit_exceeded");
  }
  for (const Json& entry : records) {
    auto record = parse_provenance(entry);
    if (!record) return std::unexpected(std::move(record.error()));
    m.provenance.push_back(std::move(*record));
  }

  // Runs after all three lists are filled, so the machine is judged as a whole. The limits come
  // second and add the string lengths, which the count tests above did not cover.
  if (auto valid = validate(m); !valid) return std::unexpected(std::move(valid.error()));
  if (auto within = validate_limits(m, document_limits); !within) {
    return std::unexpected(std::move(within.error()));
  }

  ArchivePreservation& kept = result.archive.preservation;
  // The braces list the members that count as known. When the reader learns a new manifest member,
  // its name belongs here too, or it would still be gathered as unknown.
  document::collect_unknown(
      manifest,
      {"media_type", "format", "machine_id", "generation", "current_configuration_revision_id",
       "created_at", "last_saved_at", "creating_application_version", "minimum_reader_version",
       "display", "documents", "blobs", "extensions", "integrity"},
      kept.manifest_unknown);
  document::collect_unknown(
      machine_doc,
      {"schema", "machine_id", "display", "generation", "current_configuration_revision_id"},
      kept.machine_unknown);
  document::collect_unknown(revisions_doc, {"schema", "revisions"}, kept.revisions_unknown);
  document::collect_unknown(events_doc, {"schema", "events"}, kept.events_unknown);
  document::collect_unknown(provenance_doc, {"schema", "records"}, kept.provenance_unknown);
  // Each document is also kept whole as JSON text, including the members read above.
  // compare_import_history parses the revisions and events text again to compare entries in full.
  kept.manifest_json = manifest.dump();
  kept.machine_json = machine_doc.dump();
  kept.revisions_json = revisions_doc.dump();
  kept.events_json = events_doc.dump();
  kept.provenance_json = provenance_doc.dump();
  return result;
}

}  // namespace

base::Expected<ArchiveLoadResult> decode(std::span<const std::uint8_t> bytes,
                                         const archive::Limits& limits,
                                         const DocumentLimits& document_limits) {
  auto members = archive::read(bytes, limits, archive_context());
  if (!members) return std::unexpected(std::move(members.error()));
  // The helpers signal wrong JSON types by throwing, through value() and read_unsigned, while
  // other failures come back as error values. This catch joins the two, so a caller sees only the
  // returned refusal. The exception's own message is dropped: a generation of -1, for example,
  // ends up as invalid_machine_archive_schema.
  try {
    return decode_members(*members, limits, document_limits);
  } catch (const Json::exception&) {
    return refuse<ArchiveLoadResult>("invalid_machine_archive_schema");
  }
}

}  // namespace orvel::machine
