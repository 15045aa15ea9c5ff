// The machine store's export and import: archives leave byte for byte and
// come in as the same machine or under fresh identifiers.

#include <limits>

#include "base/base.hpp"
#include "machine/detail/store_files.hpp"
#include "machine/detail/history.hpp"
#include "machine/store.hpp"

namespace orvel::machine {

namespace fs = std::filesystem;
using document::Json;
using namespace store_detail;

namespace {

std::string entity_id_text(const SourceId& id) {
  return std::visit([](const auto& value) { return value.to_string(); }, id);
}

// Kind and text must both match. No value means that the text names nothing being renamed, and the
// caller then leaves it alone.
std::optional<std::string> rewritten_id(const std::vector<SourceIdBinding>& bindings,
                                        SourceIdKind kind, const std::string& text) {
  for (const SourceIdBinding& binding : bindings) {
    if (binding.kind == kind && entity_id_text(binding.source_id) == text) {
      return entity_id_text(binding.assigned_id);
    }
  }
  return std::nullopt;
}

// Walks the whole tree and replaces strings that equal a source identifier in full, whatever its
// kind; the first matching binding wins. Object keys, and longer strings that merely contain an
// identifier, stay as they are.
void rewrite_json_ids(Json& value, const std::vector<SourceIdBinding>& bindings) {
  if (value.is_object() || value.is_array()) {
    for (auto& element : value) rewrite_json_ids(element, bindings);
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    for (const SourceIdBinding& binding : bindings) {
      if (entity_id_text(binding.source_id) == text) {
        value = entity_id_text(binding.assigned_id);
        // Must return at once, since text refers into the value just overwritten.
        return;
      }
    }
  }
}

// Sets `key` of `object` to its rewritten identifier when it names one.
void rewrite_member(Json& object, const char* key, SourceIdKind kind,
                    const std::vector<SourceIdBinding>& bindings) {
  // A missing member or one of another type is left alone, so preserved JSON of an unexpected
  // shape passes through.
  if (!object.is_object()) return;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return;
  if (auto fresh = rewritten_id(bindings, kind, found->get<std::string>())) *found = *fresh;
}

std::string compact(const Json& value) { return value.dump(); }

// Brings the preserved JSON texts in line with the machine's fresh identifiers, so that they do
// not go on naming the old ones. A text that does not parse throws, and import_from turns that
// into a refusal.
void rewrite_preservation(ArchivePreservation& kept, const std::vector<SourceIdBinding>& bindings) {
  const auto whole = [&](std::string& text, const std::function<void(Json&)>& members) {
    if (text.empty()) return;
    Json value = Json::parse(text);
    // The members that name an identifier of a known kind are rewritten by
    // kind first, from the text as read; the rest follows by text alone.
    members(value);
    // Going by kind first matters when a machine and a revision share the same identifier text:
    // each known member gets the replacement of its own kind, where a match by text alone would
    // give both the first binding's.
    rewrite_json_ids(value, bindings);
    text = compact(value);
  };
  // Shared by the manifest and the machine document, in which the same two members are looked for.
  const auto identity = [&](Json& doc) {
    rewrite_member(doc, "machine_id", SourceIdKind::machine, bindings);
    rewrite_member(doc, "current_configuration_revision_id", SourceIdKind::configuration_revision,
                   bindings);
  };
  whole(kept.manifest_json, identity);
  whole(kept.machine_json, identity);
  whole(kept.revisions_json, [&](Json& doc) {
    // The contains test comes before the brackets because indexing a missing key of a mutable JSON
    // object would insert it.
    if (!doc.is_object() || !doc.contains("revisions") || !doc["revisions"].is_array()) return;
    for (Json& revision : doc["revisions"]) {
      rewrite_member(revision, "configuration_revision_id", SourceIdKind::configuration_revision,
                     bindings);
      rewrite_member(revision, "parent_configuration_revision_id",
                     SourceIdKind::configuration_revision, bindings);
    }
  });
  whole(kept.events_json, [&](Json& doc) {
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) return;
    for (Json& event : doc["events"]) {
      rewrite_member(event, "alignment_event_id", SourceIdKind::alignment_event, bindings);
      rewrite_member(event, "configuration_revision_id", SourceIdKind::configuration_revision,
                     bindings);
    }
  });
  // Handled apart from the other documents because whole would also rewrite the source_ids of each
  // record.
  if (!kept.provenance_json.empty()) {
    // Earlier records keep the bindings of earlier imports as they were.
    Json doc = Json::parse(kept.provenance_json);
    if (doc.is_object()) {
      for (auto& [key, value] : doc.items()) {
        if (key != "records") {
          rewrite_json_ids(value, bindings);
        } else if (value.is_array()) {
          for (Json& record : value) {
            if (!record.is_object()) continue;
            rewrite_member(record, "provenance_id", SourceIdKind::provenance, bindings);
            for (auto& [record_key, member] : record.items()) {
              // These bindings tell which identifiers an earlier import replaced; rewriting them
              // would falsify that history.
              if (record_key != "source_ids") rewrite_json_ids(member, bindings);
            }
          }
        }
      }
    } else {
      rewrite_json_ids(doc, bindings);
    }
    kept.provenance_json = compact(doc);
  }
  // Each unknown field carries its own JSON text, so it is parsed and rewritten singly, by text
  // alone since its meaning is not known.
  for (auto* list : {&kept.manifest_unknown, &kept.machine_unknown, &kept.revisions_unknown,
                     &kept.events_unknown, &kept.provenance_unknown}) {
    for (document::UnknownField& field : *list) {
      Json value = Json::parse(field.text);
      rewrite_json_ids(value, bindings);
      field.text = compact(value);
    }
  }
}

// Shared by both kinds of import; the bindings of an import under fresh identifiers are added by
// the caller.
ProvenanceRecord import_record(base::IdGenerator& generator, ProvenanceKind kind,
                               const ImportOptions& options, const archive::Bytes& bytes,
                               const fs::path& source) {
  ProvenanceRecord record;
  record.provenance_id = generator.generate<base::ProvenanceIdTag>();
  record.kind = kind;
  record.recorded_at = options.recorded_at;
  record.source_media_type = std::string(archive_media_type);
  // The hash covers the file's bytes as read, before any identifier or generation is changed, so
  // the record can be matched with the original file.
  record.source_hash = base::sha256(std::span<const std::uint8_t>(bytes));
  record.original_filename = filename_utf8(source);
  record.translator_version = std::string(component_version);
  return record;
}

// The destination's components begin with every component of the root.
bool lies_within(const fs::path& root, const fs::path& destination) {
  // Whole components are compared, not characters: for the root /a/store, /a/store/x lies within
  // and /a/store2/x does not.
  auto d = destination.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++d) {
    if (r->empty()) continue;  // a trailing separator
    if (d == destination.end() || *r != *d) return false;
  }
  return true;
}

}  // namespace

// Settles the destination before taking the lock, so a refused path never holds up a writer of the
// machine.
base::Expected<void> MachineStore::export_to(base::MachineId id,
                                             const fs::path& destination) const {
  if (auto folders = ensure_store_directories(root_); !folders) return folders;
  std::error_code ec;
  // Resolving links on both sides catches a destination that reaches the store through a symbolic
  // link. A path that cannot be resolved is refused with the same code as one inside the store.
  const fs::path root = fs::weakly_canonical(root_, ec);
  if (ec) return refuse("machine_export_destination_inside_store");
  // A bare file name has no parent path and is taken relative to the current folder.
  const fs::path folder =
      destination.has_parent_path() ? destination.parent_path() : fs::current_path(ec);
  if (ec) return refuse("machine_export_destination_inside_store");
  const fs::path canonical_folder = fs::weakly_canonical(folder, ec);
  if (ec) return refuse("machine_export_destination_inside_store");
  const fs::path target = (canonical_folder / destination.filename()).lexically_normal();
  if (lies_within(root.lexically_normal(), target)) {
    return refuse("machine_export_destination_inside_store");
  }
  // Taken before loading and held to the end, so that no other writer of this machine replaces the
  // archive between the check and the read below.
  auto lock = acquire_lock(lock_path(id));
  if (!lock) return std::unexpected(std::move(lock.error()));
  // The loaded value is not used further; loading makes sure that only an archive the store can
  // read is exported.
  auto loaded = load_active(id);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // The file is read again as raw bytes because encoding the loaded archive anew might not
  // reproduce it exactly.
  auto bytes = archive::read_file(active_path(id), limits(), context(),
                                  base::Code("machine_archive_file_open_failed"));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  archive::AtomicWriteOptions write;
  write.context = context();
  // Has the temporary file checked as an archive of this very machine.
  write.validator = [id](const fs::path& temporary) {
    return validate_machine_file(temporary, id);
  };
  return archive::write_atomic(destination, *bytes, write);
}

// The same-machine path writes only when the store holds nothing under the file's identifier; the
// as_new path gives everything fresh identifiers and goes through create.
base::Expected<ImportResult> MachineStore::import_from(const fs::path& source,
                                                       base::IdGenerator& generator,
                                                       const ImportOptions& options) {
  auto bytes = archive::read_file(source, limits(), context(),
                                  base::Code("machine_import_file_open_failed"));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto decoded = decode(*bytes, limits(), document_limits());
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  if (options.recorded_at.empty()) {
    return refuse<ImportResult>("machine_import_recorded_at_required");
  }
  SavedMachineArchive archive = std::move(decoded->archive);

  if (!options.as_new) {
    const base::MachineId id = archive.machine.machine_id;
    if (auto folders = ensure_store_directories(root_); !folders) {
      return std::unexpected(std::move(folders.error()));
    }
    // The lock comes before the presence check so that the answer still holds when the archive is
    // written.
    auto lock = acquire_lock(lock_path(id));
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto where = presence(id);
    if (!where) return std::unexpected(std::move(where.error()));
    // Used for the trashed copy: equal history is reported as unchanged, and nothing is restored
    // or written.
    const auto compare_with = [&](const fs::path& stored_path,
                                  ImportDisposition same) -> base::Expected<ImportResult> {
      auto stored = load(stored_path, limits(), document_limits());
      if (!stored) return std::unexpected(std::move(stored.error()));
      if (compare_import_history(stored->archive, archive) != 0) {
        return refuse<ImportResult>("machine_import_history_conflict", id.to_string());
      }
      return ImportResult{same, id};
    };
    switch (*where) {
      case StorePresence::active: {
        auto stored = load_active(id);
        if (!stored) return std::unexpected(std::move(stored.error()));
        if (compare_import_history(stored->archive, archive) != 0) {
          return refuse<ImportResult>("machine_import_history_conflict", id.to_string());
        }
        // Returns before the provenance and generation steps, so importing the same history twice
        // leaves the stored archive as it is.
        return ImportResult{ImportDisposition::unchanged_active, id};
      }
      case StorePresence::trashed:
        return compare_with(trash_path(id), ImportDisposition::unchanged_trashed);
      case StorePresence::absent:
        break;
      // Tombstoned, conflicted and unreadable all end here, so a purged machine cannot come back
      // under its old identifier.
      default:
        return refuse<ImportResult>("machine_import_history_conflict", id.to_string());
    }
    archive.machine.provenance.push_back(
        import_record(generator, ProvenanceKind::import, options, *bytes, source));
    // Checked before the increment, which would otherwise wrap to 0, a generation
    // validate_structure refuses.
    if (archive.machine.generation == std::numeric_limits<std::uint64_t>::max()) {
      return refuse<ImportResult>("machine_generation_exhausted");
    }
    // The import counts as a save of its own: a file at generation 7 is stored as 8, with its
    // creation time kept.
    archive.machine.generation += 1;
    archive.machine.last_saved_at = options.recorded_at;
    if (auto saved = save_atomic(active_path(id), archive, save_options(), document_limits());
        !saved) {
      return std::unexpected(std::move(saved.error()));
    }
    return ImportResult{ImportDisposition::imported, id};
  }

  // The file's own identifier is never looked up on this path, so a machine that is active,
  // trashed or purged can still be imported, and repeating the import makes another machine.
  auto rewritten = rewrite_identities_for_import_as_new(archive.machine, generator);
  if (!rewritten) return std::unexpected(std::move(rewritten.error()));
  // Only the machine is moved out; the bindings are still needed twice below.
  archive.machine = std::move(rewritten->machine);
  archive.machine.generation = 1;
  archive.machine.created_at = options.recorded_at;
  archive.machine.last_saved_at = options.recorded_at;
  try {
    rewrite_preservation(archive.preservation, rewritten->bindings);
  } catch (const Json::exception&) {
    return refuse<ImportResult>("invalid_machine_archive_preservation");
  }
  // Added after the rewriting, so its source_ids keep the file's old identifiers beside the new
  // ones.
  ProvenanceRecord record =
      import_record(generator, ProvenanceKind::import_as_new, options, *bytes, source);
  record.source_ids = rewritten->bindings;
  archive.machine.provenance.push_back(std::move(record));
  auto created = create(archive);
  if (!created) return std::unexpected(std::move(created.error()));
  return ImportResult{ImportDisposition::imported_as_new, archive.machine.machine_id};
}

}  // namespace orvel::machine
