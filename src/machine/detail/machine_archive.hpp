#pragma once

// The machine archive: one saved faceting machine as a ".kormachine" zip of
// five JSON members (manifest, machine, configuration revisions, alignment
// events, provenance). The writer merges against what the archive was read
// from, so members this version does not know survive and stored history can
// only grow; the reader is strict and refuses the first thing it cannot
// vouch for; the files are replaced durably and read back before they count.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.hpp"
#include "base/base.hpp"
#include "document/json.hpp"
#include "machine/detail/saved_machine.hpp"

namespace orvel::machine {

// Version carried by the findings of the machine archive and the store.
inline constexpr std::string_view schema_component_version = "orvel-machine-schema-v1.0";
inline constexpr std::string_view archive_media_type = "application/vnd.korvand.machine";
// Read like the current media type; never written.
inline constexpr std::string_view earlier_archive_media_type =
    "application/vnd.project-orvel.machine";
inline constexpr std::string_view archive_extension = ".kormachine";

// What a read archive carried beyond the known fields, so a later write keeps
// it: the unknown members of each document's top level, and each document's
// whole compact text as read (empty for an archive that was never read).
struct ArchivePreservation {
  std::vector<document::UnknownField> manifest_unknown;
  std::vector<document::UnknownField> machine_unknown;
  std::vector<document::UnknownField> revisions_unknown;
  std::vector<document::UnknownField> events_unknown;
  std::vector<document::UnknownField> provenance_unknown;
  std::string manifest_json;
  std::string machine_json;
  std::string revisions_json;
  std::string events_json;
  std::string provenance_json;

  friend bool operator==(const ArchivePreservation&, const ArchivePreservation&) = default;
};

struct SavedMachineArchive {
  SavedMachine machine;
  ArchivePreservation preservation;

  friend bool operator==(const SavedMachineArchive&, const SavedMachineArchive&) = default;
};

struct ArchiveLoadResult {
  SavedMachineArchive archive;
  std::vector<base::Diagnostic> warnings;  // empty for this format
};

// Bounds of the documents; the defaults are the values every caller passes.
struct DocumentLimits {
  std::uint64_t max_revisions = 64;
  std::uint64_t max_alignment_events = 64;
  std::uint64_t max_checklist_results = 32;
  std::uint64_t max_provenance_records = 32;
  std::uint64_t max_display_name_bytes = 256;
  std::uint64_t max_notes_bytes = 4096;
  std::uint64_t max_checklist_step_bytes = 4096;
};

// The identifier's 32 lowercase hexadecimal digits followed by ".kormachine".
std::string archive_filename(base::MachineId id);

// The archive's bytes, after the machine's full validation and the document
// limits, merged against the preservation.
base::Expected<archive::Bytes> encode(const SavedMachineArchive& archive,
                                      const archive::Limits& limits,
                                      const DocumentLimits& document_limits);

// The machine an archive holds, with what it carried beyond the known fields.
base::Expected<ArchiveLoadResult> decode(std::span<const std::uint8_t> bytes,
                                         const archive::Limits& limits,
                                         const DocumentLimits& document_limits);

// The whole file read without following a link, then decoded.
base::Expected<ArchiveLoadResult> load(const std::filesystem::path& path,
                                       const archive::Limits& limits,
                                       const DocumentLimits& document_limits);

// Replaces the file at `path`, whose name must be the machine's archive file
// name, with the encoded archive through a temporary that is loaded back and
// checked first. On failure the previous file stays as it was.
base::Expected<archive::SaveReport> save_atomic(const std::filesystem::path& path,
                                                const SavedMachineArchive& archive,
                                                const archive::SaveOptions& options,
                                                const DocumentLimits& document_limits);

// 0 when `incoming` carries the same history as `stored` (known fields, and
// the revision and event arrays as read where both were read from files);
// 1 otherwise. Provenance never counts.
int compare_import_history(const SavedMachineArchive& stored, const SavedMachineArchive& incoming);

}  // namespace orvel::machine
