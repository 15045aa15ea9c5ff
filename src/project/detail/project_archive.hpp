#pragma once

// The project archive: a Project as the bytes of a ".korvand" zip (a
// manifest, five JSON documents and content-addressed blobs), and back, with
// integrity and version checks, migration of older files and the return of
// every member this version does not know.

#include <cstdint>
#include <span>
#include <vector>

#include "archive/archive.hpp"
#include "base/base.hpp"
#include "project/detail/work.hpp"

namespace orvel::project {

inline constexpr std::string_view project_media_type = "application/vnd.korvand.project";
inline constexpr std::string_view earlier_project_media_type =
    "application/vnd.project-orvel.project";

// A decoded Project with one flag per migration applied and the warnings of
// the read, in the order raised.
struct LoadResult {
  Project project;
  bool migrated_from_v1_0 = false;
  bool envelope_defaulted = false;
  bool machine_profiles_defaulted = false;
  bool machine_profiles_legacy = false;
  bool instruction_packages_defaulted = false;
  bool bench_defaulted = false;
  std::vector<base::Diagnostic> warnings;
};

// The archive's bytes. Text that is not valid UTF-8 is refused with
// "invalid_utf8" naming the document; nothing the JSON library raises
// escapes.
base::Expected<std::vector<std::uint8_t>> encode(const Project& project,
                                                 const archive::Limits& limits);

// The Project the bytes hold. A file is never half read.
base::Expected<LoadResult> decode(std::span<const std::uint8_t> bytes,
                                  const archive::Limits& limits);

// Members every archive holds besides its blobs.
inline constexpr std::uint64_t fixed_member_count = 6;

// Refuses, before anything is changed, a blob of these bytes that a save of
// `project` could not hold any more: one archive holds at most
// `limits.max_entries` members, six of them fixed. Bytes already stored
// take no more room. The failure is "archive_entry_count_limit_exceeded"
// with the subject "blobs".
base::Expected<void> check_room_for_blob(const Project& project,
                                         std::span<const std::uint8_t> bytes,
                                         const archive::Limits& limits);

}  // namespace orvel::project
