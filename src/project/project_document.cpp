// The project document: writer, reader and the table of older format minors.

#include "project/detail/project_document.hpp"

#include <array>
#include <charconv>

#include "base/base.hpp"
#include "project/detail/field_readers.hpp"
#include "project/detail/json_members.hpp"

namespace orvel::project {

namespace {

using document::Json;

// Tags are matched as whole strings, so "project-v1" or "project-v1.8" is refused. The tag that
// project_document_json writes has to be in this list, or check_project_schema would refuse the
// program's own files.
constexpr std::array<std::string_view, 8> accepted_tags{
    "project-v1.7", "project-v1.6", "project-v1.5", "project-v1.4",
    "project-v1.3", "project-v1.2", "project-v1.1", "project-v1.0"};

using base::decimal;

// Stops at the first failure and returns it. Exceptions are not handled here, so callers go
// through read_project_document.
base::Expected<ProjectDocumentRead> read(const Json& document,
                                         std::string_view manifest_project_id) {
  using namespace detail;
  ProjectDocumentRead result;
  const Json* id_member = member(document, "project_id");
  // A missing project_id is passed on as a null value, so parse_id deals with absent and malformed
  // ids alike.
  const auto id =
      parse_id<base::ProjectIdTag>(id_member == nullptr ? Json() : *id_member, "project.id");
  if (!id) return std::unexpected(id.error());
  result.id = *id;
  // The manifest id is compared with the parsed id written back as text, so it has to be in the
  // form to_string gives.
  if (manifest_project_id != result.id.to_string()) {
    return failure<ProjectDocumentRead>("project_identity_mismatch", "");
  }
  result.title = text_or(document, "title");
  result.notes = text_or(document, "notes");
  result.revision = u64_or(document, "revision", 0);
  const std::string envelope = text_or(document, "envelope_kind");
  // An empty kind is read as "none", with a flag and a warning to record it. Text other than
  // "none" ends the read.
  if (envelope.empty()) {
    result.envelope_defaulted = true;
    result.warnings.push_back(warning("project_migrated_envelope_none", ""));
  } else if (envelope != "none") {
    return failure<ProjectDocumentRead>("unsupported_envelope_kind", envelope);
  }
  // Keep this list in step with the members read above and written by project_document_json. A
  // name left out would be collected as unknown as well as read.
  document::collect_unknown(document,
                            {"schema", "project_id", "title", "notes", "revision", "envelope_kind"},
                            result.unknown);
  return result;
}

}  // namespace

bool accepted_project_schema(std::string_view schema) noexcept {
  for (const std::string_view tag : accepted_tags) {
    if (schema == tag) return true;
  }
  return false;
}

Json project_document_json(const Project& project) {
  Json object = Json::object();
  object["schema"] = project_schema;
  object["project_id"] = project.id.to_string();
  object["title"] = project.title;
  object["notes"] = project.notes;
  object["revision"] = project.revision;
  object["envelope_kind"] = "none";
  // Puts back the unknown members the Project carries, so a save does not drop them.
  document::apply_unknown(object, project.project_unknown);
  return object;
}

base::Expected<void> check_project_schema(const Json& document) {
  // A document that is not an object fails like one without a schema. The tests below run in
  // order: get_ref is reached only once the member exists and is a string.
  const auto schema = document.is_object() ? document.find("schema") : document.end();
  if (schema == document.end() || !schema->is_string() ||
      !accepted_project_schema(schema->get_ref<const std::string&>())) {
    return failure("unsupported_project_document", "");
  }
  return {};
}

base::Expected<ProjectDocumentRead> read_project_document(const Json& document,
                                                          std::string_view manifest_project_id) {
  // Turns an exception thrown while reading into an ordinary failure; errors that read returns
  // pass through unchanged.
  try {
    return read(document, manifest_project_id);
  } catch (const std::exception&) {
    return failure<ProjectDocumentRead>("invalid_project_schema", "");
  }
}

base::Expected<DocumentRequirements> document_requirements(std::uint64_t minor) {
  if (minor > format_minor) {
    return failure<DocumentRequirements>("unsupported_project_minor", decimal(minor));
  }
  // The thresholds add up: minor 4 requires machine profiles and instruction packages but no
  // bench, while minor 0 sets only the migration flag.
  DocumentRequirements requirements;
  requirements.machine_profiles = minor >= 3;
  requirements.instruction_packages = minor >= 4;
  requirements.bench = minor >= 5;
  requirements.migrated_from_v1_0 = minor == 0;
  return requirements;
}

}  // namespace orvel::project
