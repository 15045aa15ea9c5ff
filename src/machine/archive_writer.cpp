// The machine archive writer: the five documents built from a machine and
// merged against the texts the archive was read from.

#include <string>

#include "base/base.hpp"
#include "machine/detail/machine_archive.hpp"
#include "machine/detail/archive_codec.hpp"

namespace orvel::machine {

namespace {

using namespace archive_detail;

// The lambda is instantiated for each alternative of the SourceId variant, so a new alternative
// must offer a to_string with the same return type. The text doesn't say which alternative it came
// from; the binding's separate "kind" member does.
std::string source_id_text(const SourceId& id) {
  return std::visit([](const auto& value) { return value.to_string(); }, id);
}

Json display_json(const DisplayMetadata& display) {
  Json out = Json::object();
  out["display_name"] = display.display_name;
  out["notes"] = display.notes;
  return out;
}

// During a merge, same_configuration reads this object back through parse_configuration, so a key
// or token changed here alone would break the comparison with stored revisions.
Json configuration_json(const Configuration& c) {
  Json out = Json::object();
  out["cheater_control_class"] = token(c.cheater_control_class);
  out["exact_set_policy"] = token(c.exact_set_policy);
  out["gear_count"] = c.gear_count;
  out["hash_schema"] = c.hash_schema;
  out["index_zero_identity"] = token(c.index_zero_identity);
  out["protractor_display_rounding"] = token(c.protractor_display_rounding);
  out["winding_export_policy"] = token(c.winding_export_policy);
  return out;
}

Json machine_document(const SavedMachine& m) {
  Json out = Json::object();
  out["schema"] = machine_schema;
  out["machine_id"] = m.machine_id.to_string();
  out["display"] = display_json(m.display);
  out["generation"] = m.generation;
  out["current_configuration_revision_id"] = m.current_configuration_revision_id.to_string();
  return out;
}

// The array keeps the order of m.revisions, which matters because merge_history compares stored
// and new entries by position.
Json revisions_document(const SavedMachine& m) {
  Json revisions = Json::array();
  for (const ConfigurationRevision& r : m.revisions) {
    Json entry = Json::object();
    entry["configuration_revision_id"] = r.configuration_revision_id.to_string();
    // A revision without a parent gets an explicit null. Both arms are wrapped in Json because the
    // conditional operator needs one common type.
    entry["parent_configuration_revision_id"] =
        r.parent_configuration_revision_id ? Json(r.parent_configuration_revision_id->to_string())
                                           : Json(nullptr);
    entry["configuration_hash"] = r.configuration_hash;
    // A machine that passed full validation holds known configurations only.
    entry["configuration"] = configuration_json(std::get<Configuration>(r.configuration));
    revisions.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["schema"] = revisions_schema;
  out["revisions"] = std::move(revisions);
  return out;
}

Json events_document(const SavedMachine& m) {
  Json events = Json::array();
  for (const AlignmentEvent& e : m.alignment_events) {
    Json entry = Json::object();
    entry["alignment_event_id"] = e.alignment_event_id.to_string();
    entry["configuration_revision_id"] = e.configuration_revision_id.to_string();
    entry["checklist_schema"] = e.checklist_schema;
    entry["outcome"] = token(e.outcome);
    entry["recorded_at"] = e.recorded_at;
    entry["notes"] = e.notes;
    // Step and outcome are also the two members known_checklist compares. A member added here but
    // not there would escape the check for rewritten events.
    Json results = Json::array();
    for (const AlignmentChecklistResult& result : e.checklist_results) {
      Json item = Json::object();
      item["step"] = result.step;
      item["outcome"] = token(result.outcome);
      results.push_back(std::move(item));
    }
    entry["checklist_results"] = std::move(results);
    events.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["schema"] = events_schema;
  out["events"] = std::move(events);
  return out;
}

// same_record compares a whole entry built here with the stored one cut down to its own key list.
// A member added here must join that list too, or stored records that carry it would be refused as
// rewritten.
Json provenance_document(const SavedMachine& m) {
  Json records = Json::array();
  for (const ProvenanceRecord& p : m.provenance) {
    Json entry = Json::object();
    entry["provenance_id"] = p.provenance_id.to_string();
    entry["kind"] = token(p.kind);
    entry["recorded_at"] = p.recorded_at;
    entry["source_media_type"] = p.source_media_type;
    entry["source_hash"] = p.source_hash;
    entry["original_filename"] = p.original_filename;
    entry["translator_version"] = p.translator_version;
    Json bindings = Json::array();
    for (const SourceIdBinding& b : p.source_ids) {
      Json binding = Json::object();
      binding["kind"] = token(b.kind);
      binding["source_id"] = source_id_text(b.source_id);
      binding["assigned_id"] = source_id_text(b.assigned_id);
      bindings.push_back(std::move(binding));
    }
    entry["source_ids"] = std::move(bindings);
    records.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["schema"] = provenance_schema;
  out["records"] = std::move(records);
  return out;
}

// A member of `object` read as a JSON value, null when absent.
Json member_or_null(const Json& object, const char* key) {
  const auto found = object.find(key);
  // An absent member and an explicit null thus compare equal, as with the parent of a first
  // revision.
  return found == object.end() ? Json() : *found;
}

// An absent member reads as empty text, so two entries that both lack it match. A member of
// another type raises the JSON library's type error, which encode turns into a refusal.
std::string text_member(const Json& object, const char* key) {
  return object.value(key, std::string());
}

// Works on a copy, because the base is often an entry of a kept list that a later fresh entry may
// match again.
Json overlaid(const Json& base, const Json& overlay) {
  Json out = base;
  document::overlay_object(out, overlay);
  return out;
}

// Keeps the members of `kept` entries whose counterpart in `fresh` has the
// same `key` text: the first such kept entry overlaid with the fresh one.
Json merge_by_text(const Json& kept, const Json& fresh, const char* key) {
  // The result has the order and length of the fresh list. With kept steps a, b and fresh steps b,
  // c, the result is b overlaid on its old entry, then c as it is; a is dropped.
  Json out = Json::array();
  for (const Json& entry : fresh) {
    const std::string wanted = text_member(entry, key);
    const Json* match = nullptr;
    for (const Json& old : kept) {
      if (text_member(old, key) == wanted) {
        match = &old;
        break;
      }
    }
    out.push_back(match ? overlaid(*match, entry) : entry);
  }
  return out;
}

// What merge_history needs to know about one history document: where its list and identifiers are,
// which code reports each kind of change, and how two entries are compared and joined.
struct ListRules {
  const char* array_key;
  const char* id_key;
  base::Code removed;
  base::Code order_changed;
  base::Code rewritten;
  // Tells whether the known content of a stored entry is unchanged. It is called only once the
  // identifiers at that position agree.
  bool (*same)(const Json& old, const Json& fresh);
  // Builds the entry to write after `same` has accepted the pair, so that members known only to
  // the stored entry can survive.
  Json (*take)(const Json& old, const Json& fresh);
};

// The read document overlaid with the new one, its list merged entry by
// entry: stored entries must stay, in place and unchanged; new ones append.
base::Expected<Json> merge_history(const std::string& kept_text, const Json& fresh,
                                   const ListRules& rules) {
  // Callers pass only non-empty texts. A malformed one raises a JSON exception that ends in
  // encode's handler.
  const Json kept = Json::parse(kept_text);
  // A stored document without the list counts as having no history, so the new entries are simply
  // appended.
  const Json old_list = kept.value(rules.array_key, Json::array());
  const Json& new_list = fresh.at(rules.array_key);
  // The loop below runs over the new list and would not notice a missing tail. Stored A, B, C
  // against new A, B gives 3 > 2 and is refused here; new A, C, D has equal length and fails at
  // index 1 as a changed order.
  if (old_list.size() > new_list.size()) return refuse<Json>(rules.removed);
  Json taken = Json::array();
  for (std::size_t i = 0; i < new_list.size(); ++i) {
    if (i >= old_list.size()) {
      taken.push_back(new_list[i]);
      continue;
    }
    const Json& old = old_list[i];
    const Json& entry = new_list[i];
    // Identifiers are compared before content, so a swapped or inserted entry is reported as a
    // change of order and not as a rewrite. New X, A, B against stored A, B stops at index 0.
    if (text_member(old, rules.id_key) != text_member(entry, rules.id_key)) {
      return refuse<Json>(rules.order_changed);
    }
    if (!rules.same(old, entry)) return refuse<Json>(rules.rewritten);
    taken.push_back(rules.take(old, entry));
  }
  // The merged list is set after the overlay, since the overlay works from the fresh document,
  // whose list has not been merged with the stored entries.
  Json out = overlaid(kept, fresh);
  out[rules.array_key] = std::move(taken);
  return out;
}

// Compares parsed values, so the order of members in the JSON text doesn't matter. A side that
// fails to parse counts as different, and a known configuration never equals a preserved one
// because the variant alternatives differ.
bool same_configuration(const Json& a, const Json& b) {
  const auto left = parse_configuration(a);
  const auto right = parse_configuration(b);
  return left && right && *left == *right;
}

// The revision's own identifier has already been matched by merge_history. Other members of the
// stored entry are not compared, so extra ones don't count as a rewrite, and take_overlaid carries
// them on.
bool same_revision(const Json& old, const Json& fresh) {
  return member_or_null(old, "parent_configuration_revision_id") ==
             member_or_null(fresh, "parent_configuration_revision_id") &&
         text_member(old, "configuration_hash") == text_member(fresh, "configuration_hash") &&
         same_configuration(member_or_null(old, "configuration"),
                            member_or_null(fresh, "configuration"));
}

// Reduces each result to step and outcome, so extra members in a stored result don't make the
// event look rewritten. The order is kept, so reordered steps do.
Json known_checklist(const Json& event) {
  Json out = Json::array();
  for (const Json& result : event.value("checklist_results", Json::array())) {
    Json item = Json::object();
    item["step"] = text_member(result, "step");
    item["outcome"] = text_member(result, "outcome");
    out.push_back(std::move(item));
  }
  return out;
}

// Values are compared as JSON: an absent member equals null but not an empty text.
bool same_event(const Json& old, const Json& fresh) {
  for (const char* key : {"alignment_event_id", "configuration_revision_id", "checklist_schema",
                          "outcome", "recorded_at", "notes"}) {
    if (member_or_null(old, key) != member_or_null(fresh, key)) return false;
  }
  return known_checklist(old) == known_checklist(fresh);
}

// Runs after same_event, so both checklists hold the same steps in the same order. Merging them by
// step keeps the extra members inside each stored result; a repeated step takes those of its first
// occurrence.
Json take_event(const Json& old, const Json& fresh) {
  Json out = overlaid(old, fresh);
  out["checklist_results"] = merge_by_text(old.value("checklist_results", Json::array()),
                                           fresh.value("checklist_results", Json::array()), "step");
  return out;
}

// Cuts the stored record down to the known members and compares the whole object. Unlike in
// same_event, a known member that is absent does not equal null here, so the record differs from a
// fresh one.
bool same_record(const Json& old, const Json& fresh) {
  static const char* const keys[] = {"provenance_id",      "kind",        "recorded_at",
                                     "source_media_type",  "source_hash", "original_filename",
                                     "translator_version", "source_ids"};
  Json stripped = Json::object();
  for (const auto& member : old.items()) {
    for (const char* key : keys) {
      if (member.key() == key) stripped[member.key()] = member.value();
    }
  }
  // Without this check, a record lacking the list would be given an empty one and could pass for a
  // fresh record with no bindings.
  if (stripped.contains("source_ids")) {
    Json bindings = Json::array();
    for (const Json& binding : stripped["source_ids"]) {
      Json item = Json::object();
      item["kind"] = text_member(binding, "kind");
      item["source_id"] = text_member(binding, "source_id");
      item["assigned_id"] = text_member(binding, "assigned_id");
      bindings.push_back(std::move(item));
    }
    stripped["source_ids"] = std::move(bindings);
  }
  return stripped == fresh;
}

Json take_record(const Json& old, const Json& fresh) {
  Json out = overlaid(old, fresh);
  // Bindings match on kind and source identifier together.
  Json bindings = Json::array();
  // Held in a local because `match` points into it until the overlay is made.
  const Json old_bindings = old.value("source_ids", Json::array());
  for (const Json& binding : fresh.value("source_ids", Json::array())) {
    const Json* match = nullptr;
    for (const Json& candidate : old_bindings) {
      // The same identifier text under two kinds stands for two bindings. The assigned identifier
      // needs no test, as same_record has already found it equal.
      if (text_member(candidate, "kind") == text_member(binding, "kind") &&
          text_member(candidate, "source_id") == text_member(binding, "source_id")) {
        match = &candidate;
        break;
      }
    }
    bindings.push_back(match ? overlaid(*match, binding) : binding);
  }
  out["source_ids"] = std::move(bindings);
  return out;
}

// Enough for revisions, whose entries hold no inner list to be matched item by item.
Json take_overlaid(const Json& old, const Json& fresh) { return overlaid(old, fresh); }

// The members are filled by position and the three codes share a type, so swapping two would still
// compile and report the wrong refusal. The array key must be the one the matching document
// function writes, because merge_history looks it up with at().
const ListRules revision_rules{"revisions",
                               "configuration_revision_id",
                               "immutable_history_revision_removed",
                               "immutable_history_revision_order_changed",
                               "immutable_history_revision_rewritten",
                               &same_revision,
                               &take_overlaid};
const ListRules event_rules{"events",
                            "alignment_event_id",
                            "immutable_history_alignment_event_removed",
                            "immutable_history_alignment_event_order_changed",
                            "immutable_history_alignment_event_rewritten",
                            &same_event,
                            &take_event};
const ListRules provenance_rules{"records",
                                 "provenance_id",
                                 "immutable_machine_provenance_removed",
                                 "immutable_machine_provenance_order_changed",
                                 "immutable_machine_provenance_rewritten",
                                 &same_record,
                                 &take_record};

// Expects a machine that encode has already validated. An empty preserved text means there is
// nothing to merge, and that document is written as built; the first refused merge ends the whole
// encoding.
base::Expected<archive::Bytes> encode_documents(const SavedMachineArchive& archive,
                                                const archive::Limits& limits) {
  const SavedMachine& m = archive.machine;
  const ArchivePreservation& kept = archive.preservation;

  Json machine = machine_document(m);
  // The machine document holds current state, not history, so new values are laid over the stored
  // ones without any comparison.
  if (!kept.machine_json.empty()) machine = overlaid(Json::parse(kept.machine_json), machine);
  Json revisions = revisions_document(m);
  if (!kept.revisions_json.empty()) {
    auto merged = merge_history(kept.revisions_json, revisions, revision_rules);
    if (!merged) return std::unexpected(std::move(merged.error()));
    revisions = std::move(*merged);
  }
  Json events = events_document(m);
  if (!kept.events_json.empty()) {
    auto merged = merge_history(kept.events_json, events, event_rules);
    if (!merged) return std::unexpected(std::move(merged.error()));
    events = std::move(*merged);
  }
  Json provenance = provenance_document(m);
  if (!kept.provenance_json.empty()) {
    auto merged = merge_history(kept.provenance_json, provenance, provenance_rules);
    if (!merged) return std::unexpected(std::move(merged.error()));
    provenance = std::move(*merged);
  }
  // Applied after the merges, which replace whole documents, and before serialization, so that the
  // catalog describes the bytes with these parts included.
  document::apply_unknown(machine, kept.machine_unknown);
  document::apply_unknown(revisions, kept.revisions_unknown);
  document::apply_unknown(events, kept.events_unknown);
  document::apply_unknown(provenance, kept.provenance_unknown);

  archive::Members members;
  Json catalog = Json::array();
  // Pointers avoid copying the documents. The order of this table is also the order of the
  // manifest's catalog.
  const std::pair<const char*, const Json*> documents[] = {{machine_member, &machine},
                                                           {revisions_member, &revisions},
                                                           {events_member, &events},
                                                           {provenance_member, &provenance}};
  for (const auto& [name, json] : documents) {
    // JSON has no notation for NaN or infinity, so such a value must be refused before dump; the
    // member's name goes along as the subject.
    if (!document::finite_json(*json)) {
      return refuse<archive::Bytes>("non_finite_machine_value", name);
    }
    archive::Bytes bytes = document::as_bytes(json->dump());
    // The descriptor is made from the very bytes that are stored, and must be made before they are
    // moved into `members`.
    catalog.push_back(document::member_descriptor(name, "1.0", bytes, "application/json"));
    members.emplace(name, std::move(bytes));
  }

  // Comes last because it needs the finished catalog. The manifest itself has no entry there.
  Json manifest = Json::object();
  manifest["media_type"] = archive_media_type;
  manifest["format"] = Json{{"major", 1u}, {"minor", 0u}};
  manifest["machine_id"] = m.machine_id.to_string();
  manifest["generation"] = m.generation;
  manifest["current_configuration_revision_id"] = m.current_configuration_revision_id.to_string();
  manifest["created_at"] = m.created_at;
  manifest["last_saved_at"] = m.last_saved_at;
  manifest["creating_application_version"] = m.creating_application_version;
  manifest["minimum_reader_version"] = "1.0";
  manifest["display"] = display_json(m.display);
  // Copied, not moved, since the merge with a read manifest uses the catalog again.
  manifest["documents"] = catalog;
  manifest["blobs"] = Json::array();
  manifest["extensions"] = Json::object();
  manifest["integrity"] = Json{{"algorithm", "sha256"}};
  if (!kept.manifest_json.empty()) {
    const Json read = Json::parse(kept.manifest_json);
    // Descriptors are matched by path and the fresh one is laid over the old. Entries read for
    // paths that are not written now disappear.
    const Json rebuilt = merge_by_text(read.value("documents", Json::array()), catalog, "path");
    manifest = overlaid(read, manifest);
    manifest["documents"] = rebuilt;
  }
  document::apply_unknown(manifest, kept.manifest_unknown);
  // Checked after the unknown parts are applied, so that numbers kept from the read manifest are
  // covered too.
  if (!document::finite_json(manifest)) {
    return refuse<archive::Bytes>("non_finite_machine_value", manifest_member);
  }
  members.emplace(manifest_member, document::as_bytes(manifest.dump()));
  return archive::write(members, limits, archive_context());
}

}  // namespace

// Built from the identifier alone, so a new generation or display name leaves the file name
// unchanged.
std::string archive_filename(base::MachineId id) {
  return id.to_string() + std::string(archive_extension);
}

base::Expected<archive::Bytes> encode(const SavedMachineArchive& archive,
                                      const archive::Limits& limits,
                                      const DocumentLimits& document_limits) {
  // Must precede encode_documents, whose std::get on a preserved configuration would throw
  // std::bad_variant_access, an exception the handler below does not catch.
  if (auto valid = validate(archive.machine); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  if (auto within = validate_limits(archive.machine, document_limits); !within) {
    return std::unexpected(std::move(within.error()));
  }
  // Preserved texts are parsed only during encoding. A malformed text or a member of an unexpected
  // type surfaces here as a JSON exception and becomes an ordinary refusal.
  try {
    return encode_documents(archive, limits);
  } catch (const Json::exception&) {
    return refuse<archive::Bytes>("invalid_machine_archive_state");
  }
}

}  // namespace orvel::machine
