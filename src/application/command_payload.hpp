#pragma once

// What the workstation and scripts hand `Application::dispatch`: a command's
// registered identifier and one payload, a variant over every request record
// a dispatched command takes. The alternatives keep fixed positions (index 0
// is the empty payload); hosts and saved scripts rely on the order, and the
// static checks below hold it.
//
// A request record not built yet holds its place as `PendingRequest<N>`:
// nothing can build it but a test, and no handler takes it. The branch that
// builds the record replaces that one line with its type (and includes its
// header here), then plugs its handler into the table in dispatch.cpp; the
// checks at the end of this file and in the tests name the index each
// record must keep.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "application/design_commands.hpp"
#include "application/design_copies.hpp"
#include "application/exports.hpp"
#include "application/tier_edits.hpp"
#include "application/whole_design_commands.hpp"
#include "application/workflow.hpp"
#include "application/workflow_commands.hpp"

namespace orvel::application {

// The place of a request record that is not built yet.
template <std::size_t Index>
struct PendingRequest {
  friend bool operator==(const PendingRequest&, const PendingRequest&) = default;
};

using CommandPayload = std::variant<
    std::monostate,                 // 0: the empty payload
    ImportDesignBytes,              // 1
    ImportDesignFile,               // 2
    SetMachineGear,                 // 3
    SetMachineIndexZero,            // 4
    SetMachineWinding,              // 5
    SetMachineProtractor,           // 6
    SetMachineExactSetPolicy,       // 7
    SetMachineCheaterControlClass,  // 8
    SaveMachineSnapshot,            // 9
    ImportMachineFile,              // 10
    ExportMachine,                  // 11
    RecordMachineAlignment,         // 12
    BindMachine,                    // 13
    AdoptMachineRevision,           // 14
    RebindMachine,                  // 15
    LinkDetachedMachine,            // 16
    BuildInstructionPackage,        // 17
    ApplyGearProjection,            // 18
    ReverseIndexPrint,              // 19
    ApplyCurrentQuillProjection,    // 20
    ReorderInstruction,             // 21
    BumpInstructionVersion,         // 22
    ReplayStep,                     // 23
    ReplayJump,                     // 24
    ReplayRewind,                   // 25
    ExportReport,                   // 26
    StartBench,                     // 27
    SetCurrentBench,                // 28
    RecordBenchCheater,             // 29
    RecordBenchGrit,                // 30
    RecordBenchTransfer,            // 31
    CheckoffBench,                  // 32
    SetPaperChannel,                // 33
    SetDesignFrost,                 // 34
    AcceptRecovery,                 // 35
    NewDesign,                      // 36
    AddTier,                        // 37
    SetTierConstruction,            // 38
    SetTierIndexes,                 // 39
    RenameTier,                     // 40
    RemoveTier,                     // 41
    EditTier,                       // 42
    MoveTier,                       // 43
    StretchOutline,                 // 44
    TransformDesign,                // 45
    TangentRatioRequest,            // 46
    RoundAnglesRequest,             // 47
    SetDesignedRi,                  // 48
    SetRiRange,                     // 49
    SetWorkingRi,                   // 50
    ForkDesign,                     // 51
    RenameDesign,                   // 52
    SetDimensions,                  // 53
    RemoveDesign                    // 54
    >;

// One command to run: its identifier as registered ("tier.add") and its payload.
struct CommandRequest {
  std::string id;
  CommandPayload payload;
};

// The position of `T` among the payload's alternatives (the variant's size
// when it is none of them).
template <class T, class Variant = CommandPayload>
struct payload_index_of;
template <class T, class... Alternatives>
struct payload_index_of<T, std::variant<Alternatives...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, Alternatives>...};
    for (std::size_t i = 0; i < sizeof...(Alternatives); ++i) {
      if (same[i]) return i;
    }
    return sizeof...(Alternatives);
  }();
};
template <class T>
inline constexpr std::size_t payload_index = payload_index_of<T>::value;

static_assert(std::variant_size_v<CommandPayload> == 55);
static_assert(payload_index<std::monostate> == 0);
static_assert(payload_index<ImportDesignBytes> == 1);
static_assert(payload_index<ImportDesignFile> == 2);
static_assert(payload_index<SetMachineGear> == 3);
static_assert(payload_index<LinkDetachedMachine> == 16);
static_assert(payload_index<BuildInstructionPackage> == 17);
static_assert(payload_index<ReplayRewind> == 25);
static_assert(payload_index<ExportReport> == 26);
static_assert(payload_index<StartBench> == 27);
static_assert(payload_index<SetPaperChannel> == 33);
static_assert(payload_index<SetDesignFrost> == 34);
static_assert(payload_index<AcceptRecovery> == 35);
static_assert(payload_index<NewDesign> == 36);
static_assert(payload_index<AddTier> == 37);
static_assert(payload_index<EditTier> == 42);
static_assert(payload_index<MoveTier> == 43);
static_assert(payload_index<StretchOutline> == 44);
static_assert(payload_index<TransformDesign> == 45);
static_assert(payload_index<TangentRatioRequest> == 46);
static_assert(payload_index<RoundAnglesRequest> == 47);
static_assert(payload_index<SetDesignedRi> == 48);
static_assert(payload_index<SetRiRange> == 49);
static_assert(payload_index<SetWorkingRi> == 50);
static_assert(payload_index<ForkDesign> == 51);
static_assert(payload_index<RenameDesign> == 52);
static_assert(payload_index<SetDimensions> == 53);
static_assert(payload_index<RemoveDesign> == 54);

}  // namespace orvel::application
