#pragma once

// The Work as one value: everything one project file holds.

#include <cstdint>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "bench/bench.hpp"
#include "document/json.hpp"
#include "domain/domain.hpp"
#include "instruction/instruction.hpp"
#include "machine/machine.hpp"

namespace orvel::project {

// The project's envelope; `none` is the only kind a project file holds.
enum class EnvelopeKind : std::uint32_t { none = 0 };

// One content-addressed blob of the project; its member name follows from
// its hash.
struct Blob {
  std::string media_type = "application/octet-stream";
  std::vector<std::uint8_t> bytes;
  std::string content_hash;  // "sha256:" and 64 lowercase hexadecimal digits

  friend bool operator==(const Blob&, const Blob&) = default;
};

// A plain value: copies are independent and complete, as undo and redo need.
struct Project {
  base::ProjectId id;
  std::string title;
  std::string notes;
  std::string created_at;     // kept as text, unchecked
  std::string last_saved_at;  // kept as text, unchecked
  std::string creating_application_version = "0.1.0";
  std::uint64_t revision = 0;  // raised by every committed change, undo and redo
  EnvelopeKind envelope_kind = EnvelopeKind::none;
  std::vector<domain::Design> designs;
  machine::MachineProfiles machine_profiles;
  instruction::InstructionPackages instruction_packages;
  bench::BenchDocument bench;
  // The blobs no design owns. A design's source lives on the design alone
  // (its provenance's bytes), so that removing the design removes it too;
  // the archive stores both kinds the same way.
  std::vector<Blob> blobs;
  // Members of the manifest and of each document that the reader did not
  // know, written back on the next save.
  std::vector<document::UnknownField> manifest_unknown;
  std::vector<document::UnknownField> project_unknown;
  std::vector<document::UnknownField> designs_unknown;
  std::vector<document::UnknownField> machine_profiles_unknown;
  std::vector<document::UnknownField> instruction_packages_unknown;
  std::vector<document::UnknownField> bench_unknown;
  // Compact text of these documents as read, so that unknown members inside
  // their records return on the next save; empty when there is none.
  std::string designs_source;
  std::string machine_profiles_source;
  std::string instruction_packages_source;
  std::string bench_source;

  friend bool operator==(const Project&, const Project&) = default;
};

// A Work with nothing in it yet, as every new one begins: its identifier,
// its title and the moment it was made, which also counts as its last save
// (a Work nobody has saved yet was never saved later than it was made).
Project new_project(base::ProjectId id, std::string title, std::string made_at);

}  // namespace orvel::project
