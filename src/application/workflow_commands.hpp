#pragma once

// The requests of the commands around a design at the machine: binding the
// Work to a saved faceting machine, preparing and saving machines, building
// instruction packages, the bench session and the replay of the cutting
// sequence, and what the replay shows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/id.hpp"
#include "bench/bench.hpp"
#include "machine/configuration.hpp"
#include "machine/machine.hpp"
#include "plan/plan.hpp"

namespace orvel::application {

// ---- Machine binding ---------------------------------------------------------

struct BindMachine {
  base::MachineId machine_id{};
  base::MachineConfigurationRevisionId configuration_revision_id{};
};

struct AdoptMachineRevision {
  base::MachineConfigurationRevisionId configuration_revision_id{};
};

struct RebindMachine {
  base::MachineId machine_id{};
  base::MachineConfigurationRevisionId configuration_revision_id{};
};

struct LinkDetachedMachine {
  std::optional<base::MachineId> machine_id;
  std::optional<base::MachineConfigurationRevisionId> configuration_revision_id;
  std::string reviewed_configuration_hash;
  bool create_machine = false;
  std::string display_name;
  std::string recorded_at;
};

// ---- Machine preparation and archives ----------------------------------------

struct SetMachineGear {
  std::uint32_t gear_count = 0;
};
struct SetMachineIndexZero {
  machine::IndexZeroIdentity value = machine::IndexZeroIdentity::zero_marked;
};
struct SetMachineWinding {
  machine::WindingExportPolicy value = machine::WindingExportPolicy::canonical_clockwise;
};
struct SetMachineProtractor {
  machine::ProtractorDisplayRounding value =
      machine::ProtractorDisplayRounding::nearest_tenth_degree;
};
struct SetMachineExactSetPolicy {
  machine::ExactSetPolicy value = machine::ExactSetPolicy::show_both;
};
struct SetMachineCheaterControlClass {
  machine::CheaterControlClass value = machine::CheaterControlClass::none;
};

struct SaveMachineSnapshot {
  std::optional<std::string> display_name;
  std::string saved_at;  // must not be empty
};

struct ImportMachineFile {
  std::filesystem::path path;
  std::uint32_t import_mode = 0;  // 1: as a new machine; else as the machine it names
  std::string recorded_at;
};

struct ExportMachine {
  base::MachineId machine_id{};
  std::filesystem::path path;
  bool overwrite = false;
};

struct RecordMachineAlignment {
  base::MachineId machine_id{};
  machine::AlignmentEvent event;
};

// ---- Instruction packages -----------------------------------------------------

struct BuildInstructionPackage {};

struct ApplyGearProjection {
  std::optional<std::uint32_t> target_gear_count;  // absent: the builder's own choice
  bool accept_rounding = false;
};

struct ReverseIndexPrint {
  bool enabled = true;
};

// No command takes it: the current-quill projection has no formula.
struct ApplyCurrentQuillProjection {};

struct ReorderInstruction {
  std::uint64_t first_index = 0;  // positions in the cutting sequence, from 0
  std::uint64_t second_index = 0;
};

struct BumpInstructionVersion {};

// ---- Bench ------------------------------------------------------------------------

struct StartBench {
  std::optional<base::SequenceEntryId> row;
  std::optional<bench::HalfOnDop> half_on_dop;
};
struct SetCurrentBench {
  base::SequenceEntryId row;
};
struct RecordBenchCheater {
  std::string text;
};
struct RecordBenchGrit {
  std::string text;
};
struct RecordBenchTransfer {
  bench::HalfOnDop to = bench::HalfOnDop::unknown;  // "crown" or "pavilion"
};
struct CheckoffBench {};
struct SetPaperChannel {
  std::string artifact_id;
  base::SequenceEntryId row;
};

// ---- Replay -------------------------------------------------------------------------

struct ReplayStep {
  std::int32_t delta = 1;
};
struct ReplayJump {
  std::uint64_t position = 0;
};
struct ReplayRewind {};

// The replay as the viewport and the workstation show it, for the current
// design.
struct ReplaySnapshot {
  std::uint64_t cursor = 0;
  std::string key;                        // "replay:<design key or none>:<cursor>"
  std::string completeness = "partial";   // or "complete"
  std::string boundedness = "unbounded";  // or "bounded"
  std::vector<std::string> cut_facets;
  std::vector<std::string> cut_entries;
  std::uint64_t vertex_count = 0;
  std::uint64_t edge_count = 0;
  std::uint64_t face_count = 0;

  friend bool operator==(const ReplaySnapshot&, const ReplaySnapshot&) = default;
};

// The cutting-plan step the replay has reached on one design.
struct ReplayFacts {
  std::uint64_t steps_done = 0;
  std::uint64_t step_count = 0;
  bool complete = false;
  std::optional<plan::CutStep> current_step;
};

}  // namespace orvel::application
