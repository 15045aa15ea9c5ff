// The project archive: encode a Project into a ".korvand" container and
// decode one back.

#include "project/detail/project_archive.hpp"

#include <array>
#include <charconv>
#include <map>
#include <set>

#include "base/base.hpp"
#include "machine/machine.hpp"
#include "project/detail/bench_document.hpp"
#include "project/detail/design_document.hpp"
#include "project/detail/designs_merge.hpp"
#include "project/detail/field_readers.hpp"
#include "project/detail/json_members.hpp"
#include "project/detail/instruction_packages_document.hpp"
#include "project/detail/machine_profiles_document.hpp"
#include "project/detail/project_document.hpp"

namespace orvel::project {

namespace {

using document::Json;
using Bytes = std::vector<std::uint8_t>;
using Members = archive::Members;

// Packs a Project into a container of named members and reads one back. On the way in, read()
// settles the manifest, the format version, every member's size and hash and the presence of
// documents before it interprets their contents. It keeps the text of several documents in the
// _source fields and unknown members in the _unknown fields, and write() works both into freshly
// built documents before hashing them. The manifest is written last because it describes all the
// other members. encode and decode turn exceptions from these two steps into error codes.
constexpr std::string_view manifest_name = "manifest.json";
constexpr std::string_view project_member = "documents/project.json";
constexpr std::string_view designs_member = "documents/designs.json";
constexpr std::string_view machine_profiles_member = "documents/machine_profiles.json";
constexpr std::string_view instruction_packages_member = "documents/instruction_packages.json";
constexpr std::string_view bench_member = "documents/bench.json";
// Parsed in place of a member the container does not have, so that read() sends both cases through
// the same code. It must stay readable by parse_machine_profiles, or files without the member
// would fail to load.
constexpr std::string_view empty_machine_profiles =
    R"({"schema":"machine-profiles-v1.0","active":null,"detached_snapshots":[]})";

// read() refuses a manifest that lacks one of these, and write() sets each of them. A name added
// here needs an assignment there, or saved files could not be opened again.
constexpr std::array<std::string_view, 11> required_manifest_fields{"media_type",
                                                                    "format",
                                                                    "project_id",
                                                                    "created_at",
                                                                    "last_saved_at",
                                                                    "creating_application_version",
                                                                    "minimum_reader_version",
                                                                    "documents",
                                                                    "blobs",
                                                                    "algorithm_versions",
                                                                    "integrity"};

// Every field a manifest of this format may hold: the required ones and
// the optional extensions.
const std::set<std::string>& manifest_known_keys() {
  // Built on first use from required_manifest_fields, so the two lists cannot drift apart.
  // "extensions" is listed as known because read() handles it separately.
  static const std::set<std::string> keys = [] {
    std::set<std::string> known{"extensions"};
    for (const std::string_view field : required_manifest_fields) known.emplace(field);
    return known;
  }();
  return keys;
}

using base::decimal;

std::string text_of(const Bytes& bytes) { return document::as_string(bytes); }

// "sha256:" and the lowercase digits of the bytes' digest.
std::string content_hash(std::span<const std::uint8_t> bytes) { return base::sha256(bytes); }

// Needed because a failed Expected<Json>, for instance, cannot be returned as an
// Expected<LoadResult>; only its diagnostics carry over.
template <class T>
base::Expected<T> passed_on(const base::Diagnostics& diagnostics) {
  return std::unexpected(diagnostics);
}

// ---------------------------------------------------------------------------
// Reading

base::Expected<Json> parsed(const Members& members, std::string_view member,
                            const archive::Limits& limits, std::string_view name) {
  // at() throws for a name that is not there, so callers test for the member first.
  return parse_json(text_of(members.at(std::string(member))), limits, name);
}

// Compares one descriptor with the members; `missing` is the code for a path
// that names no member.
base::Expected<void> check_descriptor(const Json& descriptor, const Members& members,
                                      base::Code missing) {
  if (!descriptor.is_object()) return failure("invalid_project_schema", "");
  const std::string path = detail::text_or(descriptor, "path");
  const auto found = members.find(path);
  if (found == members.end()) return failure(missing, path);
  // The size is compared first, which spares hashing a member of the wrong length. A descriptor
  // without a size reads as 0 and so matches only an empty member.
  if (detail::u64_or(descriptor, "size", 0) != found->second.size()) {
    return failure("archive_member_size_mismatch", path);
  }
  // The digest must carry its "sha256:" prefix here. A descriptor without a hash reads as empty
  // text and cannot match.
  if (detail::text_or(descriptor, "content_hash") != content_hash(found->second)) {
    return failure("archive_member_hash_mismatch", path);
  }
  return {};
}

// Fails in two ways: foreseen faults are returned, while a member of the wrong type throws from
// the detail readers and is turned into an error by decode.
base::Expected<LoadResult> read(const Members& members, const archive::Limits& limits) {
  LoadResult result;
  Project& project = result.project;

  if (!members.contains(std::string(manifest_name)))
    return failure<LoadResult>("missing_manifest", "");
  auto manifest_read = parsed(members, manifest_name, limits, "manifest.json");
  if (!manifest_read) return passed_on<LoadResult>(manifest_read.error());
  const Json& manifest = *manifest_read;
  if (!manifest.is_object()) return failure<LoadResult>("invalid_project_schema", "");
  // Presence is settled for all fields at once, so the at() calls on the manifest further down
  // cannot throw.
  for (const std::string_view field : required_manifest_fields) {
    if (!manifest.contains(field)) {
      return failure<LoadResult>("missing_manifest_field", std::string(field));
    }
  }
  const std::string media_type = detail::text_or(manifest, "media_type");
  // Two media types are accepted but write() uses only project_media_type, so a file with the
  // other one changes type when it is next saved.
  if (media_type != project_media_type && media_type != earlier_project_media_type) {
    return failure<LoadResult>("invalid_project_media_type", "");
  }
  const Json& format = manifest.at("format");
  const Json& documents = manifest.at("documents");
  const Json& blobs = manifest.at("blobs");
  if (!format.is_object() || !documents.is_array() || !blobs.is_array()) {
    return failure<LoadResult>("invalid_project_schema", "");
  }
  // A missing major reads as 0 and is therefore refused by the next test, while a missing minor is
  // taken as minor 0.
  const std::uint32_t major = detail::u32_or(format, "major", 0);
  if (major != 1) return failure<LoadResult>("unsupported_project_major", decimal(major));
  const std::uint32_t minor = detail::u32_or(format, "minor", 0);
  // The minor version decides which documents must be present, and whether the load is reported as
  // a migration at the end.
  const auto requirements = document_requirements(minor);
  if (!requirements) return passed_on<LoadResult>(requirements.error());

  // Gathers every name the manifest accounts for. The manifest's own name is entered by hand,
  // since it has no descriptor.
  std::set<std::string> referenced{std::string(manifest_name)};
  for (const Json& descriptor : documents) {
    if (auto checked = check_descriptor(descriptor, members, "missing_document"); !checked) {
      return passed_on<LoadResult>(checked.error());
    }
    referenced.insert(detail::text_or(descriptor, "path"));
  }
  for (const Json& descriptor : blobs) {
    if (auto checked = check_descriptor(descriptor, members, "missing_blob"); !checked) {
      return passed_on<LoadResult>(checked.error());
    }
    referenced.insert(detail::text_or(descriptor, "path"));
  }
  // The reverse of the descriptor checks: they proved that each described member exists and
  // matches, and this proves that no member apart from the manifest escaped them.
  for (const auto& [name, bytes] : members) {
    if (!referenced.contains(name)) return failure<LoadResult>("unreferenced_archive_member", name);
  }

  const auto present = [&members](std::string_view name) {
    return members.contains(std::string(name));
  };
  // The project and the designs are needed in every version, the other three only where this minor
  // asks for them. One that is absent without being required gets a default further down.
  if (!present(project_member) || !present(designs_member) ||
      (requirements->machine_profiles && !present(machine_profiles_member)) ||
      (requirements->instruction_packages && !present(instruction_packages_member)) ||
      (requirements->bench && !present(bench_member))) {
    return failure<LoadResult>("missing_required_document", "");
  }

  auto project_document = parsed(members, project_member, limits, "project.json");
  if (!project_document) return passed_on<LoadResult>(project_document.error());
  auto designs_document = parsed(members, designs_member, limits, "designs.json");
  if (!designs_document) return passed_on<LoadResult>(designs_document.error());
  const bool machine_profiles_present = present(machine_profiles_member);
  auto machine_document =
      machine_profiles_present
          ? parsed(members, machine_profiles_member, limits, "machine_profiles.json")
          : base::Expected<Json>(Json::parse(empty_machine_profiles));
  if (!machine_document) return passed_on<LoadResult>(machine_document.error());

  if (auto checked = check_project_schema(*project_document); !checked) {
    return passed_on<LoadResult>(checked.error());
  }
  // Remembered until the designs are parsed, where it tells parse_design whether to expect the
  // legacy form.
  const auto form = designs_form(detail::text_or(*designs_document, "schema"));
  if (!form) return failure<LoadResult>("unsupported_designs_document", "");

  // The document's own schema, not the format's minor version, chooses between migration and the
  // plain parser.
  const bool legacy_profiles =
      detail::text_or(*machine_document, "schema") == legacy_machine_profiles_schema;
  if (legacy_profiles) {
    auto profiles = migrate_legacy_machine_profiles(*machine_document, result.warnings);
    if (!profiles) return passed_on<LoadResult>(profiles.error());
    project.machine_profiles = std::move(*profiles);
    result.machine_profiles_legacy = true;
  } else {
    auto profiles = parse_machine_profiles(*machine_document);
    if (!profiles) return passed_on<LoadResult>(profiles.error());
    project.machine_profiles = std::move(*profiles);
  }
  // The profiles came from the built-in empty document in this case. The flag and the warning let
  // the caller tell that from a file that held an empty one.
  if (!machine_profiles_present) {
    result.machine_profiles_defaulted = true;
    result.warnings.push_back(warning("project_migrated_machine_profiles_empty", ""));
  }

  // Outlives the parse because its unknown members and its text are collected near the end; it
  // stays empty when the container has no such member.
  std::optional<Json> packages_document;
  if (!present(instruction_packages_member)) {
    result.instruction_packages_defaulted = true;
    result.warnings.push_back(warning("project_migrated_instruction_packages_empty", ""));
  } else {
    auto document =
        parsed(members, instruction_packages_member, limits, "instruction_packages.json");
    if (!document) return passed_on<LoadResult>(document.error());
    auto packages = parse_instruction_packages(*document);
    if (!packages) return passed_on<LoadResult>(packages.error());
    project.instruction_packages = std::move(*packages);
    packages_document = std::move(*document);
  }

  std::optional<Json> bench_document;
  if (!present(bench_member)) {
    result.bench_defaulted = true;
    result.warnings.push_back(warning("project_migrated_bench_empty", ""));
  } else {
    auto document = parsed(members, bench_member, limits, "bench.json");
    if (!document) return passed_on<LoadResult>(document.error());
    auto bench = parse_bench(*document);
    if (!bench) return passed_on<LoadResult>(bench.error());
    // Must run before the bench is moved into the project below, as it needs both the document and
    // the parsed value.
    for (base::Diagnostic& w : bench_migration_warnings(*document, *bench)) {
      result.warnings.push_back(std::move(w));
    }
    project.bench = std::move(*bench);
    bench_document = std::move(*document);
  }

  auto identity = read_project_document(*project_document, detail::text_or(manifest, "project_id"));
  if (!identity) return passed_on<LoadResult>(identity.error());
  project.id = identity->id;
  project.title = std::move(identity->title);
  project.notes = std::move(identity->notes);
  project.revision = identity->revision;
  project.envelope_kind = EnvelopeKind::none;
  result.envelope_defaulted = identity->envelope_defaulted;
  for (base::Diagnostic& w : identity->warnings) result.warnings.push_back(std::move(w));
  project.project_unknown = std::move(identity->unknown);

  project.created_at = detail::text_or(manifest, "created_at");
  project.last_saved_at = detail::text_or(manifest, "last_saved_at");
  project.creating_application_version = detail::text_or(manifest, "creating_application_version");

  // A document without "designs" gives a project without designs; a member of another kind throws.
  for (const Json& element : detail::array_or_empty(*designs_document, "designs")) {
    auto design = parse_design(element, *form == DesignsForm::legacy);
    if (!design) return passed_on<LoadResult>(design.error());
    project.designs.push_back(std::move(*design));
  }

  // A design's source has one owner, the design: kept in `blobs` as well it
  // would outlive the design's removal and be saved again. `blobs` holds
  // what no design owns, each blob once, in the manifest's order.
  std::set<std::string> loose;
  for (const Json& descriptor : blobs) {
    const std::string hash = detail::text_or(descriptor, "content_hash");
    const Bytes& bytes = members.at(detail::text_or(descriptor, "path"));
    bool owned = false;
    // Goes on after a match because several designs may come from the same source, and each holds
    // its own copy of the bytes.
    for (domain::Design& design : project.designs) {
      if (design.provenance.source_hash != hash) continue;
      design.provenance.source_bytes = bytes;
      owned = true;
    }
    // The insertion fails for a hash already seen, so loose content described twice in the
    // manifest is kept once, with the media type of its first descriptor.
    if (owned || !loose.insert(hash).second) continue;
    Blob blob;
    blob.media_type = detail::text_or(descriptor, "media_type", "application/octet-stream");
    blob.bytes = bytes;
    blob.content_hash = hash;
    project.blobs.push_back(std::move(blob));
  }

  // The manifest's "extensions" belong to newer writers: kept whole, like
  // an unknown member, so that a save gives them back.
  document::collect_unknown(manifest, manifest_known_keys(), project.manifest_unknown);
  // Empty extensions need no keeping, because write() puts an empty object there in any case.
  if (const auto extensions = manifest.find("extensions");
      extensions != manifest.end() && extensions->is_object() && !extensions->empty()) {
    project.manifest_unknown.push_back({"extensions", extensions->dump()});
  }
  document::collect_unknown(*designs_document, {"schema", "designs"}, project.designs_unknown);
  // The known keys follow the schema that was read. In a legacy file the profiles and the
  // selection have already been migrated, so they must not be collected as unknown members and
  // written into the new document.
  document::collect_unknown(*machine_document,
                            legacy_profiles
                                ? std::set<std::string>{"schema", "profiles", "selected_profile_id"}
                                : std::set<std::string>{"schema", "active", "detached_snapshots"},
                            project.machine_profiles_unknown);
  if (packages_document) {
    document::collect_unknown(*packages_document, instruction_packages_known_keys(),
                              project.instruction_packages_unknown);
  }
  if (bench_document) {
    document::collect_unknown(*bench_document, bench_known_keys(), project.bench_unknown);
  }

  // The key sets above name top-level members only. The whole text lets write() merge in what lies
  // deeper, such as members inside a single design or pin.
  project.designs_source = designs_document->dump();
  // Left empty for a legacy list, which has no pins in the present layout to merge with; write()
  // then skips that merge.
  if (!legacy_profiles) project.machine_profiles_source = machine_document->dump();
  if (packages_document) project.instruction_packages_source = packages_document->dump();
  if (bench_document) project.bench_source = bench_document->dump();

  if (requirements->migrated_from_v1_0) {
    result.migrated_from_v1_0 = true;
    result.warnings.push_back(warning("project_migrated_v1_0_to_v1_1", ""));
  }
  return result;
}

// ---------------------------------------------------------------------------
// Writing

base::Expected<void> check_pins(const machine::MachineProfiles& profiles) {
  // Applies the same checks as parse_machine_pin does on reading, so that a pin the reader would
  // refuse stops the save before any member is built.
  std::vector<const machine::FrozenPin*> pins;
  if (profiles.active) pins.push_back(&*profiles.active);
  for (const machine::FrozenPin& pin : profiles.detached_snapshots) pins.push_back(&pin);
  for (const machine::FrozenPin* pin : pins) {
    if (auto checked = machine::validate_structure(*pin); !checked) return checked;
    if (machine::can_validate(pin->configuration)) {
      if (auto checked = machine::validate(*pin); !checked) return checked;
    }
  }
  return {};
}

// The compact text of a document; text that is not valid UTF-8 cannot be
// written as JSON and is refused, naming the document.
base::Expected<Bytes> compact(const Json& value, std::string_view name) {
  try {
    return document::as_bytes(value.dump());
  } catch (const Json::type_error&) {
    return failure<Bytes>("invalid_utf8", std::string(name));
  }
}

// check_descriptor compares these fields on load, so `bytes` must be exactly what is stored under
// `path`, and `hash` must be their digest with its prefix.
Json descriptor(std::string_view path, std::string_view media_type, std::string_view version,
                const Bytes& bytes, std::string_view hash) {
  Json object = Json::object();
  object["path"] = path;
  object["media_type"] = media_type;
  object["version"] = version;
  object["size"] = static_cast<std::uint64_t>(bytes.size());
  object["content_hash"] = hash;
  return object;
}

// Adds a blob's member and its descriptor together, so the manifest lists what was stored. It
// holds references only: both containers must outlive it, and the descriptors may be moved away
// only after the last add().
struct BlobWriter {
  Members& members;
  Json& descriptors;

  base::Expected<void> add(const Bytes& bytes, std::string_view media_type,
                           std::string expected_hash) {
    const std::string computed = content_hash(bytes);
    // An empty hash means that the caller states none and the computed one is used. A stated hash
    // has to agree with the bytes, so a blob is not stored under a digest it does not have.
    if (expected_hash.empty()) expected_hash = computed;
    // A source hash held as the bare digits names the same blob.
    expected_hash = base::prefixed_sha256(expected_hash);
    if (expected_hash != computed) return failure("blob_hash_mismatch", expected_hash);
    // Cuts off the seven characters of "sha256:", so a hash of "sha256:ab12..." gives the member
    // name "blobs/ab12...".
    const std::string name = "blobs/" + expected_hash.substr(7);
    // The name is derived from the content, so a member already there holds these same bytes. The
    // media type of whoever added it first stays.
    if (members.contains(name)) return {};
    members.emplace(name, bytes);
    descriptors.push_back(descriptor(name, media_type, "1", bytes, expected_hash));
    return {};
  }
};

// The order of steps matters: documents are built, merged with their kept text, given their
// unknown members, checked and hashed; then come the blobs, and the manifest last.
base::Expected<Bytes> write(const Project& project, const archive::Limits& limits) {
  if (auto pins = check_pins(project.machine_profiles); !pins) {
    return passed_on<Bytes>(pins.error());
  }

  // The one document without a kept source to merge; members unknown to this version come from
  // project_unknown alone.
  Json project_document;
  try {
    project_document = project_document_json(project);
  } catch (const std::exception&) {
    return failure<Bytes>("invalid_unknown_field", "");
  }
  Json designs_document = Json::object();
  designs_document["schema"] = designs_schema;
  designs_document["designs"] = Json::array();
  for (const domain::Design& design : project.designs) {
    designs_document["designs"].push_back(design_json(design));
  }
  Json machine_document = machine_profiles_json(project.machine_profiles);
  Json packages_document = instruction_packages_json(project.instruction_packages);
  Json bench_document = bench_json(project.bench);

  try {
    // An empty source means there is nothing to merge with, and the document goes out as built.
    // The same test guards the three merges after this one.
    if (!project.designs_source.empty()) {
      designs_document = detail::merge_designs_source(project.designs_source, designs_document);
    }
  } catch (const std::exception&) {
    return failure<Bytes>("invalid_unknown_field", "");
  }
  if (!project.machine_profiles_source.empty()) {
    if (auto kept =
            preserve_machine_profiles_unknowns(machine_document, project.machine_profiles_source);
        !kept) {
      return passed_on<Bytes>(kept.error());
    }
  }
  if (!project.instruction_packages_source.empty()) {
    auto merged =
        merge_instruction_packages_source(project.instruction_packages_source, packages_document);
    if (!merged) return passed_on<Bytes>(merged.error());
    packages_document = std::move(*merged);
  }
  if (!project.bench_source.empty()) {
    auto merged = merge_bench_source(project.bench_source, bench_document);
    if (!merged) return passed_on<Bytes>(merged.error());
    bench_document = std::move(*merged);
  }
  // These are the last changes to the five documents. After this they are turned into bytes and
  // hashed, so a later edit would not reach the file.
  try {
    document::apply_unknown(project_document, project.project_unknown);
    document::apply_unknown(designs_document, project.designs_unknown);
    document::apply_unknown(machine_document, project.machine_profiles_unknown);
    document::apply_unknown(packages_document, project.instruction_packages_unknown);
    document::apply_unknown(bench_document, project.bench_unknown);
  } catch (const std::exception&) {
    return failure<Bytes>("invalid_unknown_field", "");
  }

  // Points at a document instead of copying it, so the documents must stay in place until the loop
  // that writes them has finished.
  struct Written {
    std::string_view member;
    const Json* document;
    std::string_view version;
  };
  // One table drives both the number check and the writing, so a document cannot be stored
  // unchecked. Its order is also the order of the descriptors in the manifest.
  const std::array<Written, 5> written{{{project_member, &project_document, "1.7"},
                                        {designs_member, &designs_document, "1.6"},
                                        {machine_profiles_member, &machine_document, "1.0"},
                                        {instruction_packages_member, &packages_document, "1.0"},
                                        {bench_member, &bench_document, "1.1"}}};
  // JSON has no form for NaN or infinity and the library writes them as null, so without this
  // check such a number would be lost silently.
  for (const Written& entry : written) {
    if (!document::finite_json(*entry.document)) {
      return failure<Bytes>("non_finite_project_value", "");
    }
  }
  Members members;
  Json document_descriptors = Json::array();
  for (const Written& entry : written) {
    auto bytes = compact(*entry.document, entry.member);
    if (!bytes) return bytes;
    // Size and hash are taken from the very bytes that are stored, and before those are moved into
    // `members`.
    const std::string hash = content_hash(*bytes);
    document_descriptors.push_back(
        descriptor(entry.member, "application/json", entry.version, *bytes, hash));
    members.emplace(std::string(entry.member), std::move(*bytes));
  }

  Json blob_descriptors = Json::array();
  BlobWriter blobs{members, blob_descriptors};
  // Designs come before the loose blobs, so if both hold the same bytes, the descriptor carries
  // the design's media type.
  for (const domain::Design& design : project.designs) {
    const domain::SourceProvenance& provenance = design.provenance;
    // Without bytes there is nothing to store, even if the design still states a hash.
    if (provenance.source_bytes.empty()) continue;
    if (auto added = blobs.add(provenance.source_bytes, provenance.source_media_type,
                               provenance.source_hash);
        !added) {
      return passed_on<Bytes>(added.error());
    }
  }
  for (const Blob& blob : project.blobs) {
    if (auto added = blobs.add(blob.bytes, blob.media_type, blob.content_hash); !added) {
      return passed_on<Bytes>(added.error());
    }
  }

  Json manifest = Json::object();
  manifest["media_type"] = project_media_type;
  manifest["format"] = Json::object({{"major", 1}, {"minor", format_minor}});
  manifest["project_id"] = project.id.to_string();
  manifest["created_at"] = project.created_at;
  manifest["last_saved_at"] = project.last_saved_at;
  manifest["creating_application_version"] = project.creating_application_version;
  manifest["minimum_reader_version"] = "1.7";
  manifest["documents"] = std::move(document_descriptors);
  manifest["blobs"] = std::move(blob_descriptors);
  manifest["algorithm_versions"] = Json::object(
      {{"geometry", "orvel-incremental-halfspace-v1"}, {"tolerance", "orvel-tolerance-v1"}});
  // The default, which the loop below replaces when the project was loaded with extensions of its
  // own.
  manifest["extensions"] = Json::object();
  manifest["integrity"] = Json::object({{"algorithm", "sha256"}});
  try {
    for (const document::UnknownField& field : project.manifest_unknown) {
      // Extensions of a newer writer go back where they were.
      if (field.key == "extensions") {
        // Text that parses to something other than an object is passed over, and the empty object
        // stays. Text that does not parse fails the save.
        Json extensions = Json::parse(field.text);
        if (extensions.is_object()) manifest["extensions"] = std::move(extensions);
      }
    }
    document::apply_unknown(manifest, project.manifest_unknown);
  } catch (const std::exception&) {
    return failure<Bytes>("invalid_unknown_field", "");
  }
  if (!document::finite_json(manifest)) return failure<Bytes>("non_finite_project_value", "");
  auto manifest_bytes = compact(manifest, manifest_name);
  if (!manifest_bytes) return manifest_bytes;
  // Added last because it holds the size and hash of every other member.
  members.emplace(std::string(manifest_name), std::move(*manifest_bytes));
  return archive::write(members, limits, archive_context());
}

}  // namespace

base::Expected<std::vector<std::uint8_t>> encode(const Project& project,
                                                 const archive::Limits& limits) {
  // write() guards only some of its steps itself. The design, machine, package and bench documents
  // are built outside its own try blocks, so what they throw is caught here.
  try {
    return write(project, limits);
  } catch (const std::exception&) {
    // The writers build their documents from values; what is left to fail
    // is text the JSON library cannot hold.
    return failure<Bytes>("invalid_utf8", "");
  }
}

base::Expected<LoadResult> decode(std::span<const std::uint8_t> bytes,
                                  const archive::Limits& limits) {
  // Faults of the container itself keep the diagnostics of archive::read; only exceptions raised
  // while the members are read become the single schema code below.
  auto members = archive::read(bytes, limits, archive_context());
  if (!members) return passed_on<LoadResult>(members.error());
  try {
    return read(*members, limits);
  } catch (const std::exception&) {
    return failure<LoadResult>("invalid_project_schema", "");
  }
}

// Tells in advance whether one more blob would exceed the entry limit, by counting the distinct
// blobs write() would store. Names go into a set because equal content is stored once, however
// many designs or blobs hold it.
base::Expected<void> check_room_for_blob(const Project& project,
                                         std::span<const std::uint8_t> bytes,
                                         const archive::Limits& limits) {
  std::set<std::string> names;
  const auto name_of = [](std::span<const std::uint8_t> content, const std::string& hash) {
    // Follows the naming of BlobWriter: without a hash the digest is computed, and bare digits
    // gain their prefix, so both spellings count as one. A stated hash is not compared with the
    // content here.
    return hash.empty() ? content_hash(content) : base::prefixed_sha256(hash);
  };
  for (const domain::Design& design : project.designs) {
    // write() skips these designs too, so counting them would make the project look fuller than it
    // is.
    if (design.provenance.source_bytes.empty()) continue;
    names.insert(name_of(design.provenance.source_bytes, design.provenance.source_hash));
  }
  for (const Blob& blob : project.blobs) names.insert(name_of(blob.bytes, blob.content_hash));
  // Content the project already holds adds no member, so it is accepted even at the limit.
  if (names.contains(content_hash(bytes))) return {};
  // The added 1 is the new blob. With 4 distinct blobs already held, the total is
  // fixed_member_count + 5, and a total equal to max_entries is still accepted.
  if (fixed_member_count + names.size() + 1 > limits.max_entries) {
    return failure("archive_entry_count_limit_exceeded", "blobs");
  }
  return {};
}

}  // namespace orvel::project
