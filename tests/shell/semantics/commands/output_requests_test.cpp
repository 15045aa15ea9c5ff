// Command arguments as the output, machine, bench and replay commands read
// them: strict whole numbers, identifiers, exact words.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/semantics/commands/output_requests.hpp"
#include "shell/semantics/words/whole_numbers.hpp"

namespace orvel::shell {
namespace {

// Checks how a command's text argument becomes typed data. The whole-number reader is tried on its
// own at three integer types, then output_payload is given command names with arguments. Its
// result has three states that the tests keep apart: no value when the command is not handled
// here, an error when the argument is refused, and otherwise a variant holding the payload.
// refused_code unwraps the error and payload_as the variant, so the tables and checks need to
// state only the expected code or fields.
TEST(OutputWholeNumbers, OnlyDigitsWithinTheFieldsRange) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> as_u64;
    std::optional<std::uint32_t> as_u32;
    std::optional<std::int32_t> as_i32;
  };
  // Leading spaces and tabs are skipped and leading zeros do not change the base, so "008" is 8.
  // Anything after the last digit refuses the whole text, even one blank, as in "7 ". A sign is
  // taken by the signed type only: "+3" is 3 as int32 and nothing as either unsigned type.
  const std::vector<Case> cases{
      {"96", 96, 96, 96},
      {"  \t7", 7, 7, 7},
      {"008", 8, 8, 8},
      {"0", 0, 0, 0},
      {"4294967295", 4294967295u, 4294967295u, std::nullopt},
      {"4294967296", 4294967296u, std::nullopt, std::nullopt},  // beyond 32 bits: refused, never cut
      {"18446744073709551615", 18446744073709551615u, std::nullopt, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt, std::nullopt},
      {"-2", std::nullopt, std::nullopt, -2},  // a "-" never wraps an unsigned value
      {"+3", std::nullopt, std::nullopt, 3},
      {"2147483647", 2147483647u, 2147483647u, 2147483647},
      {"-2147483648", std::nullopt, std::nullopt, INT32_MIN},
      {"-2147483649", std::nullopt, std::nullopt, std::nullopt},
      {"96abc", std::nullopt, std::nullopt, std::nullopt},
      {"7 ", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt, std::nullopt},
      {"--1", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each text goes through all three types, so a number at one type's edge also shows where the
    // others stand: 4294967295 is the last uint32 value, still fits uint64, and is refused as
    // int32. The quotes make blank texts visible in a failure message.
    EXPECT_EQ(detail::parse_whole<std::uint64_t>(c.text), c.as_u64) << '"' << c.text << '"';
    EXPECT_EQ(detail::parse_whole<std::uint32_t>(c.text), c.as_u32) << '"' << c.text << '"';
    EXPECT_EQ(detail::parse_whole<std::int32_t>(c.text), c.as_i32) << '"' << c.text << '"';
  }
}

// Three different ids of 32 lower-case digits, so an id put in the wrong field shows up when
// to_string is compared.
const std::string machine_hex = "0123456789abcdef0123456789abcdef";
const std::string revision_hex = "fedcba9876543210fedcba9876543210";
const std::string row_hex = "00000000000000000000000000000007";

// Gives empty text both for a command not handled and for an argument accepted, so a row that
// expects a code fails in either case. For a refusal it also checks that there is exactly one
// error and that its subject is empty.
std::string refused_code(const std::optional<base::Expected<application::CommandPayload>>& payload) {
  // The first test asks whether the optional holds anything, the second whether the Expected
  // inside it holds a value. Only a refusal gets past both, so error() is not read on a success.
  if (!payload || *payload) return {};
  EXPECT_EQ(payload->error().size(), 1u);
  EXPECT_EQ(payload->error().front().subject, "");
  return payload->error().front().code.string();
}

TEST(OutputRequests, RefusedArgumentsGiveTheCommandsOwnCode) {
  struct Case {
    const char* command;
    std::string argument;
    const char* code;
  };
  // Where an argument has parts joined by ":", a missing part gives the "required" code and a part
  // that cannot be read gives the "invalid" one: "3" against "3:x" for instruction.reorder. Words
  // must match in case, so "Crown" and "Rounded" are refused. The number rows sit just outside
  // their type: 4294967296 is one past uint32 and 2147483648 one past int32.
  const std::vector<Case> cases{
      {"machine.bind", machine_hex + revision_hex, "machine_binding_value_required"},
      {"machine.bind", "ab:cd", "invalid_machine_binding_value"},
      {"machine.rebind", machine_hex, "machine_binding_value_required"},
      {"machine.rebind", machine_hex + ":zz", "invalid_machine_binding_value"},
      {"machine.adoptRevision", "abc", "invalid_machine_revision_value"},
      {"machine.linkDetached", machine_hex + ":" + revision_hex, "machine_link_value_required"},
      {"machine.linkDetached", "x:" + revision_hex + ":hash", "invalid_machine_link_value"},
      {"machine.setGear", "4294967296", "invalid_machine_gear"},
      {"machine.setGear", "96abc", "invalid_machine_gear"},
      {"machine.setGear", "-96", "invalid_machine_gear"},
      {"machine.setGear", "", "invalid_machine_gear"},
      {"instruction.reorder", "3", "instruction_reorder_value_required"},
      {"instruction.reorder", "3:x", "invalid_instruction_reorder_value"},
      {"instruction.reorder", "-1:2", "invalid_instruction_reorder_value"},
      {"instruction.applyGearProjection", "Rounded", "invalid_gear_projection_value"},
      {"instruction.applyGearProjection", "4294967296", "invalid_gear_projection_value"},
      {"bench.start", "Crown", "invalid_bench_row_id"},
      {"bench.setCurrent", "", "invalid_bench_row_id"},
      {"bench.recordTransfer", "none", "bench_transfer_attachment_required"},
      {"bench.recordTransfer", "unknown", "bench_transfer_attachment_required"},
      {"bench.recordTransfer", "", "bench_transfer_attachment_required"},
      {"bench.setPaperChannel", "paper", "paper_channel_value_required"},
      {"bench.setPaperChannel", "paper:row", "invalid_bench_row_id"},
      {"replay.step", "back", "invalid_replay_step"},
      {"replay.step", "2147483648", "invalid_replay_step"},
      {"replay.jump", "-2", "invalid_replay_jump"},
      {"replay.jump", "", "invalid_replay_jump"},
      {"design.setFrost", "Frosted", "invalid_design_frost"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refused_code(detail::output_payload(c.command, c.argument)), c.code) << c.command << " " << c.argument;
  }
}

// Gives a copy of the payload only when the command was handled, the argument was accepted and the
// variant holds exactly T. A payload of the wrong type therefore fails the caller's assertion just
// as a refusal does.
template <class T>
std::optional<T> payload_as(const std::optional<base::Expected<application::CommandPayload>>& payload) {
  if (!payload || !*payload) return std::nullopt;
  // The two stars go through the optional and then the Expected to reach the variant. get_if takes
  // its address and returns null for another alternative, where std::get would throw.
  if (const T* held = std::get_if<T>(&**payload)) return *held;
  return std::nullopt;
}

TEST(OutputRequests, AcceptedArgumentsFillThePayload) {
  using namespace application;
  // The views may refer to joined strings that are temporaries in the caller's expression; those
  // live until the whole expression ends, so they are valid throughout the call.
  const auto read = [](std::string_view command, std::string_view argument) {
    return detail::output_payload(command, argument);
  };

  const auto bind = payload_as<BindMachine>(read("machine.bind", machine_hex + ":" + revision_hex));
  // ASSERT rather than EXPECT, because the lines below dereference the optional. The same holds
  // for each ASSERT_TRUE on a payload further down.
  ASSERT_TRUE(bind);
  EXPECT_EQ(bind->machine_id.to_string(), machine_hex);
  EXPECT_EQ(bind->configuration_revision_id.to_string(), revision_hex);
  EXPECT_TRUE(payload_as<RebindMachine>(read("machine.rebind", machine_hex + ":" + revision_hex)));

  // The hash is everything after the second ":", further colons included.
  const auto link = payload_as<LinkDetachedMachine>(read("machine.linkDetached",
                                                          machine_hex + ":" + revision_hex + ":sha256:ab"));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->reviewed_configuration_hash, "sha256:ab");
  EXPECT_FALSE(link->create_machine);

  // The largest uint32 value is taken; the refusal table holds the next number, 4294967296, so the
  // limit is fixed from both sides.
  const auto gear = payload_as<SetMachineGear>(read("machine.setGear", "4294967295"));
  ASSERT_TRUE(gear);
  EXPECT_EQ(gear->gear_count, 4294967295u);

  const auto reorder = payload_as<ReorderInstruction>(read("instruction.reorder", "3:7"));
  ASSERT_TRUE(reorder);
  EXPECT_EQ(reorder->first_index, 3u);
  EXPECT_EQ(reorder->second_index, 7u);

  // Only the exact word "false" turns the flag off. Empty text turns it on, and so does "False"
  // with its capital, so this command is looser about its words than the ones in the refusal
  // table.
  for (const auto& [argument, enabled] : std::vector<std::pair<std::string, bool>>{
           {"false", false}, {"", true}, {"true", true}, {"False", true}}) {
    const auto flag = payload_as<ReverseIndexPrint>(read("instruction.reverseIndexPrint", argument));
    ASSERT_TRUE(flag) << argument;
    EXPECT_EQ(flag->enabled, enabled) << argument;
  }

  struct Projection {
    const char* argument;
    std::optional<std::uint32_t> gear;
    bool rounding;
  };
  // The word "rounded" accepts rounding and names no gear, a number names the gear and leaves
  // rounding off, and empty text does neither. Each row checks both fields, so one leaking into
  // the other is caught.
  for (const Projection& p : {Projection{"rounded", std::nullopt, true}, Projection{"80", 80u, false},
                              Projection{"", std::nullopt, false}}) {
    const auto projection = payload_as<ApplyGearProjection>(read("instruction.applyGearProjection", p.argument));
    ASSERT_TRUE(projection) << p.argument;
    EXPECT_EQ(projection->target_gear_count, p.gear) << p.argument;
    EXPECT_EQ(projection->accept_rounding, p.rounding) << p.argument;
  }

  // "none" is a half on the dop, not its absence; the empty text is neither.
  const auto none = payload_as<StartBench>(read("bench.start", "none"));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->half_on_dop, bench::HalfOnDop::none);
  EXPECT_EQ(none->row, std::nullopt);
  const auto crown = payload_as<StartBench>(read("bench.start", "crown"));
  ASSERT_TRUE(crown);
  EXPECT_EQ(crown->half_on_dop, bench::HalfOnDop::crown);
  // An id fills row and leaves half_on_dop unset, the reverse of what the words "none" and "crown"
  // do.
  const auto row = payload_as<StartBench>(read("bench.start", row_hex));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->half_on_dop, std::nullopt);
  ASSERT_TRUE(row->row);
  EXPECT_EQ(row->row->to_string(), row_hex);
  // Empty text is a valid start with both fields unset, while bench.setCurrent refuses the same
  // text as an invalid row id.
  const auto neither = payload_as<StartBench>(read("bench.start", ""));
  ASSERT_TRUE(neither);
  EXPECT_FALSE(neither->row || neither->half_on_dop);

  // A transfer takes "pavilion" but not "none", although bench.start reads "none" as a half; the
  // refusal table holds that case.
  const auto transfer = payload_as<RecordBenchTransfer>(read("bench.recordTransfer", "pavilion"));
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->to, bench::HalfOnDop::pavilion);
  // This text must pass through untouched: the blanks at both ends and the colon are kept, so no
  // trimming or splitting may be applied to it.
  const auto grit = payload_as<RecordBenchGrit>(read("bench.recordGrit", " 600 grit: "));
  ASSERT_TRUE(grit);
  EXPECT_EQ(grit->text, " 600 grit: ");
  // The part before the colon is kept as plain text, while the part after it must read as a row
  // id; "paper:row" in the refusal table fails on that second part.
  const auto channel = payload_as<SetPaperChannel>(read("bench.setPaperChannel", "sheet-2:" + row_hex));
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->artifact_id, "sheet-2");
  EXPECT_EQ(channel->row.to_string(), row_hex);

  // Empty text stands for a delta of 1 and a leading blank is skipped. The delta is signed, so
  // "-2" is taken here, while replay.jump refuses it for its unsigned position.
  for (const auto& [argument, delta] :
       std::vector<std::pair<std::string, std::int32_t>>{{"", 1}, {"-2", -2}, {"3", 3}, {" 4", 4}}) {
    const auto step = payload_as<ReplayStep>(read("replay.step", argument));
    ASSERT_TRUE(step) << argument;
    EXPECT_EQ(step->delta, delta) << argument;
  }
  // This is the largest uint64 value, so the position has to be read at the full 64 bits; a
  // narrower type would refuse it.
  const auto jump = payload_as<ReplayJump>(read("replay.jump", "18446744073709551615"));
  ASSERT_TRUE(jump);
  EXPECT_EQ(jump->position, UINT64_MAX);

  const auto frosted = payload_as<SetDesignFrost>(read("design.setFrost", "frosted"));
  ASSERT_TRUE(frosted);
  EXPECT_TRUE(frosted->frosted);
  // Empty text is how frost is turned off. It is accepted and gives false, unlike "Frosted", which
  // is refused.
  const auto clear = payload_as<SetDesignFrost>(read("design.setFrost", ""));
  ASSERT_TRUE(clear);
  EXPECT_FALSE(clear->frosted);

  // Commands that carry nothing take the empty payload whatever is typed.
  for (const char* command : {"instruction.build", "instruction.bumpVersion", "bench.next", "bench.previous",
                              "bench.checkoff", "replay.rewind"}) {
    // Asking for monostate tells a command accepted without data from one not handled, which would
    // come back as nullopt.
    EXPECT_TRUE(payload_as<std::monostate>(read(command, "anything"))) << command;
  }
  // Commands of other groups are not taken here.
  EXPECT_FALSE(read("machine.unbind", "").has_value());
  EXPECT_FALSE(read("report.exportSvg", "a.svg").has_value());
}

}  // namespace
}  // namespace orvel::shell
