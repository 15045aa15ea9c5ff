// From one typed argument to the request the application takes, for the
// commands that only carry values: machine binding, instruction packages,
// the bench, the replay and the frost of a design.

#include "shell/semantics/commands/output_requests.hpp"

#include "shell/semantics/words/shell_error.hpp"
#include "shell/semantics/words/whole_numbers.hpp"

namespace orvel::shell::detail {

namespace {

using Payload = base::Expected<application::CommandPayload>;

// The second argument is left empty, so a refusal made here hands over its code and not the text
// that was typed.
Payload refused(base::Code code) { return shell_failure<application::CommandPayload>(code, ""); }

// The text before the first ":" and the rest after it; nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text) {
  // Only the first colon divides: "a:b:c" gives "a" and "b:c", and ":" gives two empty parts,
  // which still count as a split. Both parts are views into the caller's text, so they are copied
  // wherever a request keeps them.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, colon), text.substr(colon + 1)};
}

// Drops the parser's own error, so that each caller can answer with the code of its command.
template <class Id>
std::optional<Id> identifier(std::string_view text) {
  auto parsed = Id::parse(text);
  if (!parsed) return std::nullopt;
  return *parsed;
}

// Shared by bind and rebind, whose requests must both be brace-initialisable from a machine id and
// then a configuration revision id. A missing colon and an unreadable id get different codes.
template <class Request>
Payload machine_pair(std::string_view argument) {
  const auto parts = split_once(argument);
  if (!parts) return refused("machine_binding_value_required");
  const auto machine = identifier<base::MachineId>(parts->first);
  const auto revision = identifier<base::MachineConfigurationRevisionId>(parts->second);
  if (!machine || !revision) return refused("invalid_machine_binding_value");
  return Request{*machine, *revision};
}

// The last command has no test of its own: whatever matches no branch above is read as a gear. A
// machine command added to the list in output_payload therefore needs its branch before that
// point.
Payload machine_payload(std::string_view command, std::string_view argument) {
  if (command == "machine.bind") return machine_pair<application::BindMachine>(argument);
  if (command == "machine.rebind") return machine_pair<application::RebindMachine>(argument);
  if (command == "machine.adoptRevision") {
    const auto revision = identifier<base::MachineConfigurationRevisionId>(argument);
    if (!revision) return refused("invalid_machine_revision_value");
    return application::AdoptMachineRevision{*revision};
  }
  if (command == "machine.linkDetached") {
    const auto first = split_once(argument);
    // The rest is split again, so "M:R:H" gives M, then R and H. With one colon, as in "M:R", the
    // second split finds nothing and the refusal is the same as with none.
    const auto second = first ? split_once(first->second) : std::nullopt;
    if (!second) return refused("machine_link_value_required");
    const auto machine = identifier<base::MachineId>(first->first);
    const auto revision = identifier<base::MachineConfigurationRevisionId>(second->first);
    if (!machine || !revision) return refused("invalid_machine_link_value");
    application::LinkDetachedMachine link;
    link.machine_id = *machine;
    link.configuration_revision_id = *revision;
    // Everything after the second colon is taken as it stands, further colons or an empty text
    // included; only the two ids are checked here.
    link.reviewed_configuration_hash = std::string(second->second);
    return link;
  }
  // "machine.setGear"
  const std::optional<std::uint32_t> gear = parse_whole<std::uint32_t>(argument);
  if (!gear) return refused("invalid_machine_gear");
  return application::SetMachineGear{*gear};
}

Payload instruction_payload(std::string_view command, std::string_view argument) {
  if (command == "instruction.reorder") {
    const auto parts = split_once(argument);
    if (!parts) return refused("instruction_reorder_value_required");
    // "3:1" becomes ReorderInstruction{3, 1}. Both numbers must read, but they are not compared
    // with each other or with the length of the instruction here.
    const auto from = parse_whole<std::uint64_t>(parts->first);
    const auto to = parse_whole<std::uint64_t>(parts->second);
    if (!from || !to) return refused("invalid_instruction_reorder_value");
    return application::ReorderInstruction{*from, *to};
  }
  // Only the exact word "false" turns it off; an empty argument or "False" turns it on, and
  // nothing is refused.
  if (command == "instruction.reverseIndexPrint") return application::ReverseIndexPrint{argument != "false"};
  if (command == "instruction.applyGearProjection") {
    // There are three forms: "rounded" gives no gear and true, empty text gives no gear and false,
    // and "96" gives gear 96 and false. The word and the empty text must be tested before the
    // number, or they would go to the number reader.
    if (argument == "rounded") return application::ApplyGearProjection{std::nullopt, true};
    if (argument.empty()) return application::ApplyGearProjection{std::nullopt, false};
    const auto gear = parse_whole<std::uint32_t>(argument);
    if (!gear) return refused("invalid_gear_projection_value");
    return application::ApplyGearProjection{*gear, false};
  }
  // "instruction.build", "instruction.bumpVersion"
  return std::monostate{};
}

// The exact words bench.start takes as a half. "Crown" is not one of them and would go on to be
// read as a row id.
bool half_word(std::string_view text) {
  return text == "crown" || text == "pavilion" || text == "none" || text == "unknown";
}

Payload bench_payload(std::string_view command, std::string_view argument) {
  if (command == "bench.start") {
    application::StartBench start;
    // The half words are tried before the row id, so a request sets one or the other and not both.
    // Empty text sets neither and leaves StartBench as it was constructed.
    if (half_word(argument)) {
      start.half_on_dop = bench::parse_half_on_dop(argument);
    } else if (!argument.empty()) {
      const auto row = identifier<base::SequenceEntryId>(argument);
      if (!row) return refused("invalid_bench_row_id");
      start.row = *row;
    }
    return start;
  }
  if (command == "bench.setCurrent") {
    const auto row = identifier<base::SequenceEntryId>(argument);
    if (!row) return refused("invalid_bench_row_id");
    return application::SetCurrentBench{*row};
  }
  // Grit and cheater are free text, passed on untrimmed and unchecked, even when empty.
  if (command == "bench.recordGrit") return application::RecordBenchGrit{std::string(argument)};
  if (command == "bench.recordCheater") return application::RecordBenchCheater{std::string(argument)};
  if (command == "bench.recordTransfer") {
    // Narrower than half_word: "none" and "unknown" are refused here. The dereference in the next
    // statement relies on this test having left only the two real halves.
    if (argument != "crown" && argument != "pavilion") return refused("bench_transfer_attachment_required");
    return application::RecordBenchTransfer{*bench::parse_half_on_dop(argument)};
  }
  if (command == "bench.setPaperChannel") {
    const auto parts = split_once(argument);
    if (!parts) return refused("paper_channel_value_required");
    // The row id is what follows the first colon, so a channel name cannot contain one: "a:b:ID"
    // gives channel "a" and tries "b:ID" as the row.
    const auto row = identifier<base::SequenceEntryId>(parts->second);
    if (!row) return refused("invalid_bench_row_id");
    return application::SetPaperChannel{std::string(parts->first), *row};
  }
  // "bench.next", "bench.previous", "bench.checkoff"
  return std::monostate{};
}

Payload replay_payload(std::string_view command, std::string_view argument) {
  if (command == "replay.step") {
    // Without an argument the step is 1. The count is signed, unlike the position of a jump, which
    // has no default.
    if (argument.empty()) return application::ReplayStep{1};
    const auto steps = parse_whole<std::int32_t>(argument);
    if (!steps) return refused("invalid_replay_step");
    return application::ReplayStep{*steps};
  }
  if (command == "replay.jump") {
    const auto position = parse_whole<std::uint64_t>(argument);
    if (!position) return refused("invalid_replay_jump");
    return application::ReplayJump{*position};
  }
  // "replay.rewind"
  return std::monostate{};
}

// Just two texts are accepted, "frosted" to set and empty to clear; a word such as "false" is
// refused.
Payload frost_payload(std::string_view argument) {
  if (argument == "frosted") return application::SetDesignFrost{true};
  if (argument.empty()) return application::SetDesignFrost{false};
  return refused("invalid_design_frost");
}

bool one_of(std::string_view command, std::initializer_list<std::string_view> ids) {
  for (const std::string_view id : ids) {
    if (command == id) return true;
  }
  return false;
}

}  // namespace

// The answer has two layers: an empty optional means the command belongs elsewhere, while a
// refusal is a filled optional that holds an error. The lists below are the gate for the helpers,
// which end in a fall-through and do not detect a foreign command themselves. A new command needs
// its id here and, if it carries a value, a branch in its helper.
std::optional<base::Expected<application::CommandPayload>> output_payload(std::string_view command,
                                                                           std::string_view argument) {
  if (one_of(command, {"machine.bind", "machine.rebind", "machine.adoptRevision", "machine.linkDetached",
                       "machine.setGear"})) {
    return machine_payload(command, argument);
  }
  if (one_of(command, {"instruction.build", "instruction.bumpVersion", "instruction.reorder",
                       "instruction.reverseIndexPrint", "instruction.applyGearProjection"})) {
    return instruction_payload(command, argument);
  }
  if (one_of(command, {"bench.start", "bench.next", "bench.previous", "bench.checkoff", "bench.setCurrent",
                       "bench.recordGrit", "bench.recordCheater", "bench.recordTransfer", "bench.setPaperChannel"})) {
    return bench_payload(command, argument);
  }
  if (one_of(command, {"replay.step", "replay.jump", "replay.rewind"})) return replay_payload(command, argument);
  if (command == "design.setFrost") return frost_payload(argument);
  return std::nullopt;
}

}  // namespace orvel::shell::detail
