#pragma once

// The project document ("documents/project.json"): the Project's own few
// fields, and which older forms of the project file are read and how.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "document/json.hpp"
#include "project/detail/work.hpp"

namespace orvel::project {

inline constexpr std::string_view project_schema = "project-v1.7";
// The newest format minor this version reads and the one it writes.
inline constexpr std::uint64_t format_minor = 7;

// True for "project-v1.0" to "project-v1.7"; every one is read alike.
bool accepted_project_schema(std::string_view schema) noexcept;

// The six members, "envelope_kind" always "none", then the kept unknown
// members in the order they were read.
document::Json project_document_json(const Project& project);

// What the project document gives the Project.
struct ProjectDocumentRead {
  base::ProjectId id;
  std::string title;
  std::string notes;
  std::uint64_t revision = 0;
  bool envelope_defaulted = false;  // with the warning below
  std::vector<base::Diagnostic> warnings;
  std::vector<document::UnknownField> unknown;
};

// Refuses a tag that is not accepted ("unsupported_project_document"). Runs
// before the designs document's tag is looked at.
base::Expected<void> check_project_schema(const document::Json& document);

// Identity, texts, revision and envelope; `manifest_project_id` is the
// manifest's "project_id" text, which must be the lowercase form of the
// identity. A member of the wrong JSON kind is "invalid_project_schema".
base::Expected<ProjectDocumentRead> read_project_document(const document::Json& document,
                                                          std::string_view manifest_project_id);

// Which documents a file of a format minor must carry; an optional one that
// is absent is read as its empty form with a warning.
struct DocumentRequirements {
  bool machine_profiles = false;
  bool instruction_packages = false;
  bool bench = false;
  bool migrated_from_v1_0 = false;  // minor 0: "project_migrated_v1_0_to_v1_1"
};
// Minor 8 or later is "unsupported_project_minor" with the minor in decimal.
base::Expected<DocumentRequirements> document_requirements(std::uint64_t minor);

}  // namespace orvel::project
