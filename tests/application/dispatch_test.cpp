// Running commands through the one dispatch entry: the fixed order of its
// refusals, the payloads each handler takes, and the availability of every
// registered command.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "application/detail/dispatch_table.hpp"
#include "application/detail/impl.hpp"
#include "file_fixture.hpp"
#include "support/temporary_folder.hpp"
#include "work_fixture.hpp"
#include "workflow_fixture.hpp"

namespace orvel::application::testing {
namespace {

// The positions the payload's alternatives keep for hosts and scripts.
static_assert(std::variant_size_v<CommandPayload> == 55);
// These checks run at compile time. An alternative inserted in the middle moves those after it and
// stops the build, before a host that stores the position could pick the wrong record.
static_assert(payload_index<std::monostate> == 0);
static_assert(payload_index<ImportDesignBytes> == 1);
static_assert(payload_index<ImportDesignFile> == 2);
static_assert(payload_index<ExportReport> == 26);
static_assert(payload_index<SetDesignFrost> == 34);
static_assert(payload_index<AcceptRecovery> == 35);
static_assert(payload_index<ForkDesign> == 51);
static_assert(payload_index<SetMachineGear> == 3);
static_assert(payload_index<SetMachineCheaterControlClass> == 8);
static_assert(payload_index<BindMachine> == 13);
static_assert(payload_index<ApplyCurrentQuillProjection> == 20);
static_assert(payload_index<ReplayJump> == 24);
static_assert(payload_index<RecordBenchTransfer> == 31);
static_assert(payload_index<NewDesign> == 36);
static_assert(payload_index<SetTierConstruction> == 38);
static_assert(payload_index<RemoveTier> == 41);
static_assert(payload_index<RenameDesign> == 52);
// The last position, one less than the count of 55. An alternative appended after it changes the
// count but moves none of the positions checked here.
static_assert(payload_index<RemoveDesign> == 54);

// One diagnostic reduced to the two parts the tests compare. The defaulted equality is what lets
// whole vectors of refusals be compared in a single expectation.
struct Refused {
  std::string code;
  std::string subject;
  friend bool operator==(const Refused&, const Refused&) = default;
};

// A success gives an empty vector. Comparing with an empty vector therefore checks for success,
// and a failing test prints the refusals it got instead of a bare false.
std::vector<Refused> refusals(const base::Expected<void>& result) {
  std::vector<Refused> found;
  if (!result) {
    for (const base::Diagnostic& d : result.error()) found.push_back({d.code.string(), d.subject});
  }
  return found;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Refused; elsewhere a failure would print raw bytes.
void PrintTo(const Refused& r, std::ostream* os) { *os << r.code << " (" << r.subject << ")"; }

TEST(Dispatch, RefusesInItsFixedOrder) {
  // How far a command can get depends on the state of the Work: some commands need a design, and
  // undo needs a step in the history.
  enum class Setup { empty, one_design, with_history };
  struct Case {
    const char* name;
    Setup setup;
    std::string id;
    CommandPayload payload;
    Refused expected;
  };
  // The handler reports the id it was given as text, so the expected subject is worked out from
  // the same id the request carries.
  const std::string missing = design_id_of("missing").to_string();
  // The rows follow the checks in their order: registration, availability, existence of a handler,
  // payload type, then the handler's own rules. The same tier.setAngle is disabled in an empty
  // Work but lacks a handler once a design is there, which shows that availability is asked first.
  const std::vector<Case> cases{
      {"unregistered", Setup::one_design, "tier.explode", NewDesign{}, {"unknown_command", "tier.explode"}},
      {"empty identifier", Setup::one_design, "", {}, {"unknown_command", ""}},
      {"other case", Setup::one_design, "Tier.Add", {}, {"unknown_command", "Tier.Add"}},
      {"disabled before unhandled", Setup::empty, "tier.setAngle", {}, {"command_disabled", "tier.setAngle"}},
      {"available, no handler", Setup::one_design, "tier.setAngle", {}, {"command_handler_unavailable", "tier.setAngle"}},
      {"undo disabled", Setup::one_design, "edit.undo", {}, {"command_disabled", "edit.undo"}},
      {"undo runs elsewhere", Setup::with_history, "edit.undo", {}, {"command_handler_unavailable", "edit.undo"}},
      {"remove, wrong payload", Setup::one_design, "design.remove", AddTier{}, {"invalid_command_payload", "design.remove"}},
      {"new design, empty payload", Setup::one_design, "design.new", {}, {"invalid_command_payload", "design.new"}},
      {"bench.next takes nothing", Setup::one_design, "bench.next", ReplayStep{}, {"invalid_command_payload", "bench.next"}},
      {"the handler's own", Setup::one_design, "design.remove", RemoveDesign{design_id_of("missing")}, {"design_not_found", missing}},
      {"replay beyond the end", Setup::one_design, "replay.jump", ReplayJump{99}, {"replay_cursor_out_of_range", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Application work = work_of(c.setup == Setup::empty ? std::vector<domain::Design>{}
                                                        : std::vector{round_named("a")});
    // One committed edit is enough to make undo available. The command then gets past availability
    // and is refused for having no dispatch handler.
    if (c.setup == Setup::with_history) commit(work, set_angle(tier_of("a-crown"), 0.5));
    const std::uint64_t revision = work.revision();
    const std::vector<Refused> found = refusals(work.dispatch({c.id, c.payload}));
    // Exactly one refusal is expected, because the first check that fails ends the dispatch. The
    // assertion also guards the reads of the first element below.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, c.expected.code);
    // For this code the empty subject in the table is only a filler, so just the code is compared.
    if (c.expected.code != "replay_cursor_out_of_range") {
      EXPECT_EQ(found[0].subject, c.expected.subject);
    }
    EXPECT_EQ(work.revision(), revision) << "a refused command changes nothing";
  }
}

TEST(Dispatch, EveryRowIsRegisteredAndNoCommandTakesAForeignPayload) {
  const CommandRegistry registry;
  std::set<std::string_view> seen;
  // The table of handlers and the registry are separate lists. A row whose id the registry does
  // not know could never run, as dispatch would refuse it as unknown first.
  for (const std::string_view id : detail::dispatched_commands) {
    EXPECT_NE(registry.find(id), nullptr) << id;
    // The second member of what insert returns is false when the id was already in the set, which
    // reveals a repeated row.
    EXPECT_TRUE(seen.insert(id).second) << "twice in the table: " << id;
  }
  // Every registered command answers through dispatch with a diagnostic:
  // none throws, none succeeds on a payload it cannot take (the quill
  // projection has its own entry and no dispatched command takes it).
  Application work = work_of({round_named("a")});
  // One Work serves the whole loop because no command may succeed and change it. Which refusal
  // comes back is left open: disabled, unhandled and malformed are equally good here.
  for (const CommandDescriptor& descriptor : registry.descriptors()) {
    const base::Expected<void> result =
        work.dispatch({descriptor.id, ApplyCurrentQuillProjection{}});
    EXPECT_FALSE(result) << descriptor.id;
  }
}

TEST(Dispatch, HandlersTakeTheEmptyPayloadWhereItHasAMeaning) {
  Application work = work_of({round_named("a")});
  EXPECT_EQ(refusals(work.dispatch({"replay.step", {}})), std::vector<Refused>{});
  // The cursor goes from 0 to 1 with the empty step, back to 0 with the rewind, then two forward
  // with ReplayStep{2}, and the second rewind must bring it to 0 again.
  EXPECT_EQ(impl(work).replay_cursor, 1u) << "the empty step is one step forward";
  EXPECT_EQ(refusals(work.dispatch({"replay.rewind", {}})), std::vector<Refused>{});
  EXPECT_EQ(refusals(work.dispatch({"replay.step", ReplayStep{2}})), std::vector<Refused>{});
  EXPECT_EQ(refusals(work.dispatch({"replay.rewind", ReplayRewind{}})), std::vector<Refused>{});
  EXPECT_EQ(impl(work).replay_cursor, 0u);
  EXPECT_EQ(refusals(work.dispatch({"instruction.reverseIndexPrint", {}})), std::vector<Refused>{});
  EXPECT_TRUE(work.reverse_print_active()) << "the empty payload means on";
  // Turning the reverse print off takes an explicit false; sending the empty payload again would
  // ask for on, not toggle it.
  EXPECT_EQ(refusals(work.dispatch({"instruction.reverseIndexPrint", ReverseIndexPrint{false}})),
            std::vector<Refused>{});
  EXPECT_FALSE(work.reverse_print_active());
  // Empty or its own record; anything else is malformed.
  EXPECT_EQ(refusals(work.dispatch({"instruction.build", ReplayJump{}})),
            (std::vector<Refused>{{"invalid_command_payload", "instruction.build"}}));
}

// This command differs from the others in how it treats a payload of the wrong kind: its handler
// answers with the bench's refusal instead of invalid_command_payload.
TEST(Dispatch, ATransferNamingNoHalfIsTheBenchsOwnRefusal) {
  Application work = work_of({round_named("a")});
  // The bench has not been started, so availability refuses the command before its payload is
  // looked at.
  EXPECT_EQ(refusals(work.dispatch({"bench.recordTransfer", RecordBenchTransfer{}})),
            (std::vector<Refused>{{"command_disabled", "bench.recordTransfer"}}));
  // The flag is set directly in the project, without going through bench.start, so that
  // availability lets the command through to its handler.
  impl(work).project.bench.started = true;
  // Nothing at all, a foreign record and the command's own record without a half all count as the
  // same mistake: no attachment was named.
  for (const CommandPayload& payload :
       {CommandPayload{}, CommandPayload{ReplayJump{}}, CommandPayload{RecordBenchTransfer{}}}) {
    EXPECT_EQ(refusals(work.dispatch({"bench.recordTransfer", payload})),
              (std::vector<Refused>{{"bench_transfer_attachment_required", ""}}));
  }
}

TEST(Dispatch, AnUnboundWorkRefusesUnbindThroughAvailability) {
  // A Work made from designs alone has no machine pinned, and without a pin there is nothing to
  // unbind.
  Application work = work_of({round_named("a")});
  EXPECT_EQ(refusals(work.dispatch({"machine.unbind", {}})),
            (std::vector<Refused>{{"command_disabled", "machine.unbind"}}));
}

// The Work the desktop builds has no machine store: every command whose
// availability asks the store is disabled through dispatch, before its
// handler could report the store missing.
TEST(Dispatch, WithoutAMachineStoreTheStoreBackedCommandsAreDisabled) {
  Application work = work_of({round_named("a")});
  for (const char* command : {"machine.export", "machine.recordAlignment", "machine.bind",
                              "machine.adoptRevision", "machine.rebind", "machine.linkDetached"}) {
    // The answer given to a host that asks beforehand and the refusal given by dispatch must
    // agree, or a button could look usable and still be refused.
    EXPECT_FALSE(work.command_enabled(command)) << command;
    EXPECT_EQ(refusals(work.dispatch({command, {}})),
              (std::vector<Refused>{{"command_disabled", command}}))
        << command;
  }
}

TEST(Dispatch, RemoveDesignGoesThroughDispatch) {
  Application work = work_of({});
  // The refusal names the command as its subject. Had the call gone straight to the handler, it
  // would have reported a design that was not found.
  EXPECT_EQ(refusals(work.remove_design({design_id_of("a")})),
            (std::vector<Refused>{{"command_disabled", "design.remove"}}));
}

// The application's own calls for these commands are the commands: in a
// Work with no design, no store and no pin, each is refused by the registry
// as dispatching it is, never by its handler.
TEST(Dispatch, TheWorkflowCallsGoThroughDispatch) {
  using Call = std::function<base::Expected<void>(Application&)>;
  // Each row pairs a command with the member call that stands for it. The lambdas give the calls
  // one signature, and empty requests are enough because availability refuses before the request
  // matters.
  const std::vector<std::pair<std::string, Call>> calls{
      {"machine.unbind", [](Application& w) { return w.unbind_machine(); }},
      {"machine.bind", [](Application& w) { return w.bind_machine({}); }},
      {"machine.adoptRevision", [](Application& w) { return w.adopt_machine_revision({}); }},
      {"machine.rebind", [](Application& w) { return w.rebind_machine({}); }},
      {"machine.linkDetached", [](Application& w) { return w.link_detached_machine({}); }},
      {"instruction.build", [](Application& w) { return w.build_instruction_package({}); }},
      {"instruction.applyGearProjection",
       [](Application& w) { return w.apply_gear_projection({}); }},
      {"instruction.reverseIndexPrint", [](Application& w) { return w.reverse_index_print({}); }},
      {"instruction.reorder", [](Application& w) { return w.reorder_instruction({}); }},
      {"instruction.bumpVersion", [](Application& w) { return w.bump_instruction_version({}); }},
      {"bench.start", [](Application& w) { return w.start_bench({}); }},
      {"bench.setCurrent", [](Application& w) { return w.set_current_bench_row({}); }},
      {"bench.next", [](Application& w) { return w.next_bench_row(); }},
      {"bench.previous", [](Application& w) { return w.previous_bench_row(); }},
      {"bench.recordCheater", [](Application& w) { return w.record_bench_cheater({}); }},
      {"bench.recordGrit", [](Application& w) { return w.record_bench_grit({}); }},
      {"bench.recordTransfer", [](Application& w) { return w.record_bench_transfer({}); }},
      {"bench.checkoff", [](Application& w) { return w.checkoff_bench({}); }},
      {"bench.setPaperChannel", [](Application& w) { return w.set_paper_channel({}); }},
      {"design.setFrost", [](Application& w) { return w.set_design_frost({}); }},
      {"report.exportSvg", [](Application& w) { return w.export_report_svg({}); }},
      {"report.exportPdf", [](Application& w) { return w.export_report_pdf({}); }},
      {"report.exportAsc", [](Application& w) { return w.export_report_asc({}); }},
      {"report.print", [](Application& w) { return w.print_report({}); }},
  };
  // One Work takes the calls in turn. Its revision and history are checked once after the loop,
  // where a change made by one of them would show.
  Application work = work_of({});
  for (const auto& [command, call] : calls) {
    // A precondition of the comparison below: if the command were enabled, the call would reach
    // its handler and the refusal would no longer say which way it went.
    ASSERT_FALSE(work.command_enabled(command)) << command;
    EXPECT_EQ(refusals(call(work)), (std::vector<Refused>{{"command_disabled", command}}))
        << command;
  }
  EXPECT_EQ(work.revision(), 7u);
  EXPECT_FALSE(work.can_undo());

  // Recovery is always offered: it reaches its handler, which refuses a
  // path with no autosave beside it as dispatching it does.
  test_support::TemporaryFolder folder("application-recovery-call");
  const AcceptRecovery recovery{folder.path() / "none.korvand"};
  // The two refusals are compared with each other and not with a fixed code, as the point is that
  // both ways lead to the same answer.
  EXPECT_EQ(refusals(work.accept_recovery(recovery)),
            refusals(work.dispatch({"recovery.accept", recovery})));
}

// ---- Availability --------------------------------------------------------------------

std::vector<std::string> enabled_commands(const Application& work) {
  std::vector<std::string> enabled;
  for (const CommandDescriptor& d : work.registry().descriptors()) {
    if (work.command_enabled(d.id)) enabled.push_back(d.id);
  }
  return enabled;
}

// Reads what each descriptor declares, not what the Work answers, and so gives an expectation
// independent of command_enabled.
std::vector<std::string> always_commands(const Application& work) {
  std::vector<std::string> always;
  for (const CommandDescriptor& d : work.registry().descriptors()) {
    if (d.enablement == CommandEnablement::always) always.push_back(d.id);
  }
  return always;
}

TEST(Availability, AnEmptyWorkOffersExactlyTheAlwaysCommands) {
  Application work = work_of({});
  const std::vector<std::string> always = always_commands(work);
  // The count is fixed as well, because comparing the two lists alone would not notice a command
  // that became always available by mistake.
  EXPECT_EQ(always.size(), 12u);
  EXPECT_EQ(enabled_commands(work), always);
  EXPECT_FALSE(work.command_enabled("project.save"));
  // Ids are matched exactly: an empty id, an unknown one, a different case and a trailing space
  // each give false, not an error.
  for (const char* id : {"", "nope", "Project.New", "project.new "}) {
    EXPECT_FALSE(work.command_enabled(id)) << id;
  }
}

TEST(Availability, RemovingTheLastDesignLeavesSaveAndUndo) {
  Application work = work_of({round_named("a")});
  ASSERT_TRUE(work.remove_design({design_id_of("a")}));
  EXPECT_TRUE(work.project().designs.empty());
  // The Work has no design, just like an empty one, but it has a removal in its history. That is
  // why saving and undoing stay available here and saving is not offered in the test above.
  EXPECT_TRUE(work.command_enabled("project.save"));
  EXPECT_TRUE(work.command_enabled("edit.undo"));
  EXPECT_FALSE(work.command_enabled("design.remove"));
}

TEST(Availability, MachineKindsNeedAStoreWhateverThePin) {
  Application work = work_of({round_named("a")});
  machine::FrozenPin pin;  // detached: no machine named
  // The pin is written straight into the project, since without a store there is no command that
  // could bind one.
  impl(work).project.machine_profiles.active = pin;
  EXPECT_TRUE(work.command_enabled("machine.unbind")) << "the pin alone decides";
  for (const char* id : {"machine.export", "machine.recordAlignment", "machine.bind",
                         "machine.adoptRevision", "machine.rebind", "machine.linkDetached"}) {
    EXPECT_FALSE(work.command_enabled(id)) << id;
  }
}

TEST(Availability, MachineKindsFollowTheStore) {
  // The folder is declared first so that it is destroyed last, after the Work and the store that
  // keep their files in it.
  test_support::TemporaryFolder folder("application-availability");
  auto store = std::make_shared<machine::MachineStore>(folder.path() / "store");
  Application work = work_with_store({round_named("a")}, store);
  EXPECT_FALSE(work.command_enabled("machine.export")) << "nothing saved yet";
  EXPECT_FALSE(work.command_enabled("machine.setGear")) << "no session open";
  // Saving a machine changes two things at once: a session is now open, which machine.setGear
  // needs, and the store holds a machine, which export and bind need.
  const SavedMachineIds first = save_new_machine(work, "First", 96);
  EXPECT_TRUE(work.command_enabled("machine.setGear"));
  EXPECT_TRUE(work.command_enabled("machine.export"));
  EXPECT_TRUE(work.command_enabled("machine.bind"));
  // Binding takes both the machine and its revision, as the pin holds one particular revision of
  // the machine.
  ASSERT_EQ(refusals(work.dispatch({"machine.bind", BindMachine{first.machine, first.revision}})),
            std::vector<Refused>{});
  EXPECT_FALSE(work.command_enabled("machine.bind")) << "already pinned";
  EXPECT_TRUE(work.command_enabled("machine.unbind"));
  EXPECT_FALSE(work.command_enabled("machine.rebind")) << "the only machine is the pinned one";
  EXPECT_FALSE(work.command_enabled("machine.linkDetached")) << "the pin names a machine";
  // The first machine's session is closed before a second machine is made.
  work.close_machine_prep();
  save_new_machine(work, "Second", 72);
  // Rebinding needs a machine other than the pinned one. "First" is pinned, so the command becomes
  // available only once "Second" has been saved.
  EXPECT_TRUE(work.command_enabled("machine.rebind"));
}

}  // namespace
}  // namespace orvel::application::testing

namespace orvel::application::testing {
namespace {

// An import into these Works replaces nothing the user made, so it becomes
// the first state of the history instead of an undoable step.
TEST(Dispatch, AnImportStartsTheHistoryOnlyOfAnEmptyOrUntouchedStarterWork) {
  // The design key and the project id are both set to the starter's, so that the Work counts as
  // the one the desktop opens with.
  domain::Design design = round_named("starter");
  design.stable_key = "desktop-starter";
  project::Project starter = project_of({design});
  starter.id = base::ProjectId::from_stable_name("project", "desktop-starter");

  Application untouched(starter, {}, nullptr, {}, nullptr, nullptr);
  EXPECT_TRUE(impl(untouched).import_starts_history());
  Application edited(starter, {}, nullptr, {}, nullptr, nullptr);
  // A single edit is enough to make the starter the user's own work, and an import must then be a
  // step that can be undone.
  commit(edited, set_angle(tier_of("starter-crown"), 0.5));
  EXPECT_FALSE(impl(edited).import_starts_history());
  Application empty = work_of({});
  EXPECT_TRUE(impl(empty).import_starts_history());
  Application other = work_of({round_named("a")});
  EXPECT_FALSE(impl(other).import_starts_history());
  // The Work is empty again, but starting a new history here would throw away the step that brings
  // the removed design back.
  ASSERT_TRUE(other.remove_design({design_id_of("a")}));
  EXPECT_FALSE(impl(other).import_starts_history()) << "the removal is still undoable";
}

// Each of these commands reaches its own handler: a well-formed request
// succeeds or is refused by the handler itself, and any other payload,
// the empty one included, is malformed for that command.
TEST(Dispatch, EveryWiredCommandRunsItsHandlerAndRefusesOtherPayloads) {
  test_support::TemporaryFolder folder("application-dispatch");
  const base::DesignId design = design_id_of("a");
  // Gives each export its own file name in the temporary folder. The folder is captured by
  // reference, so the lambda must not outlive it.
  const auto export_to = [&folder](const char* name) {
    ExportReport request;
    request.path = folder.path() / name;
    return request;
  };
  ImportDesignBytes bytes;
  const std::string text = file_text(std::filesystem::path(ORVEL_APPLICATION_TEST_DATA) /
                                     "clockwise-1252.asc");
  // The file is read as text and copied byte by byte, so the import receives its original encoding
  // and not converted text.
  bytes.bytes.assign(text.begin(), text.end());
  bytes.file_name = "clockwise.asc";
  bytes.design_key = "clockwise";
  bytes.declared_rights = "user-provided";
  ImportDesignFile file;
  // No such file exists. The import handler has to find that out itself, which shows that the
  // request got as far as the handler.
  file.path = folder.path() / "absent.asc";
  file.design_key = "absent";
  AddTier add;
  add.design = design;
  struct Case {
    std::string id;
    CommandPayload payload;
  };
  // Several requests are default-made and name no tier. They still have the right type for their
  // command, so a refusal has to come from the handler.
  const std::vector<Case> cases = {
      {"project.importDesign", bytes},
      {"project.importDesign", file},
      {"report.exportSvg", export_to("plan.svg")},
      {"report.exportPdf", export_to("plan.pdf")},
      {"report.exportAsc", export_to("plan.asc")},
      {"report.print", export_to("print.pdf")},
      {"design.setFrost", SetDesignFrost{true}},
      {"recovery.accept", AcceptRecovery{folder.path() / "absent.korvand"}},
      {"tier.add", add},
      {"tier.edit", EditTier{}},
      {"tier.setConstruction", SetTierConstruction{}},
      {"tier.setIndexes", SetTierIndexes{}},
      {"tier.rename", RenameTier{}},
      {"tier.remove", RemoveTier{}},
      {"tier.move", MoveTier{}},
      {"design.fork", ForkDesign{.source = design, .name = "a copy", .change = std::nullopt}},
      {"design.rename", RenameDesign{design, "b"}},
  };
  // The codes that dispatch itself gives. A refusal with another code can only come from further
  // in, so these are the ones that must not appear.
  const std::set<std::string> dispatch_refusals = {
      "invalid_command_payload", "command_handler_unavailable", "command_disabled",
      "unknown_command"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The handlers may succeed and change the Work, so each case starts from a new one.
    Application work = work_of({round_named("a")});
    // A success leaves no refusals and the loop body does not run, so both success and the
    // handler's own refusal pass.
    for (const Refused& refused : refusals(work.dispatch({c.id, c.payload}))) {
      EXPECT_EQ(dispatch_refusals.count(refused.code), 0u) << refused.code;
    }
    // A second Work, untouched by the request above. Otherwise a command that had just succeeded
    // might no longer be available, and the refusal would be a different one.
    Application other = work_of({round_named("a")});
    // A printout has a default request; the empty payload asks for it.
    std::vector<CommandPayload> wrongs{CommandPayload{ReplayJump{}}};
    // ReplayJump belongs to none of these commands and is wrong for them all; the empty payload is
    // wrong for all but the printout.
    if (c.id != "report.print") wrongs.push_back(CommandPayload{});
    for (const CommandPayload& wrong : wrongs) {
      EXPECT_EQ(refusals(other.dispatch({c.id, wrong})),
                (std::vector<Refused>{{"invalid_command_payload", c.id}}));
    }
  }
}

TEST(Dispatch, AnImportIntoTheStarterStartsTheHistoryAndKeepsItsWarnings) {
  Application work = starter_work();
  ImportDesignBytes payload;
  const std::string text = file_text(std::filesystem::path(ORVEL_APPLICATION_TEST_DATA) /
                                     "clockwise-1252.asc");
  payload.bytes.assign(text.begin(), text.end());
  payload.file_name = "clockwise.asc";
  payload.design_key = "clockwise";
  payload.declared_rights = "user-provided";
  ASSERT_EQ(refusals(work.dispatch({"project.importDesign", payload})), std::vector<Refused>{});
  // The imported design is the first state of the history, so there must be nothing to undo back
  // to the starter and nothing to redo.
  EXPECT_TRUE(impl(work).undo_stack.empty());
  EXPECT_TRUE(impl(work).redo_stack.empty());
  EXPECT_FALSE(work.command_enabled("edit.undo"));
  // The report has to be kept although no undo step was recorded, as the user still needs to hear
  // how the text was read.
  const AuthoringReport report = work.last_authoring_report();
  // find_diagnostic gives a null pointer when the code is not in the list, so a non-null result
  // means the warning was kept.
  EXPECT_NE(base::find_diagnostic(report.warnings, "asc_text_read_as_windows_1252"), nullptr);

  // A second import is an ordinary step the user can take back.
  payload.design_key = "clockwise-again";
  // The same bytes are sent again under a new key and title, so that the second import stands
  // beside the first one.
  payload.title = "Clockwise again";
  ASSERT_EQ(refusals(work.dispatch({"project.importDesign", payload})), std::vector<Refused>{});
  EXPECT_TRUE(work.command_enabled("edit.undo"));
}

TEST(Dispatch, OnlyACopyIsRenamedAndTheRenameIsOneStep) {
  Application work = work_of({round_named("a")});
  const base::DesignId original = design_id_of("a");
  // Keeps the codes and drops the subjects, for refusals where only the reason matters.
  const auto codes = [](const base::Expected<void>& result) {
    std::vector<std::string> found;
    for (const Refused& r : refusals(result)) found.push_back(r.code);
    return found;
  };
  EXPECT_EQ(codes(work.dispatch({"design.rename", RenameDesign{original, "b"}})),
            std::vector<std::string>{"design_rename_not_copy"});
  const ForkDesign fork{.source = original, .name = "Copy", .change = std::nullopt};
  ASSERT_EQ(refusals(work.dispatch({"design.fork", fork})), std::vector<Refused>{});
  // The fork is appended, so the copy is the last design. Its id is kept by value, since later
  // steps may replace the designs and leave a reference dangling.
  const base::DesignId copy = impl(work).project.designs.back().id;
  ASSERT_NE(copy, original);
  const std::string before = impl(work).project.designs.back().name;
  // A name of nothing but spaces is empty once trimmed, and is refused like an empty one.
  EXPECT_EQ(codes(work.dispatch({"design.rename", RenameDesign{copy, "  "}})),
            std::vector<std::string>{"fork_name_invalid"});
  // Counted after the fork, so that only the renames below are measured. The refused blank name
  // has added nothing.
  const std::size_t steps = impl(work).undo_stack.size();
  ASSERT_EQ(refusals(work.dispatch({"design.rename", RenameDesign{copy, " Renamed "}})),
            std::vector<Refused>{});
  const domain::Design& renamed = impl(work).project.designs.back();
  EXPECT_EQ(renamed.name, "Renamed");
  ASSERT_FALSE(renamed.headings.empty());
  // The first heading follows the name. The two must change in the same step, or a single undo
  // would leave them different.
  EXPECT_EQ(renamed.headings.front(), "Renamed");
  EXPECT_EQ(impl(work).undo_stack.size(), steps + 1);
  const std::uint64_t revision = work.revision();
  // The stored name is "Renamed", trimmed from " Renamed ", so this request asks for no change. It
  // succeeds all the same and is not a refusal.
  EXPECT_EQ(refusals(work.dispatch({"design.rename", RenameDesign{copy, "Renamed"}})),
            std::vector<Refused>{});
  EXPECT_EQ(work.revision(), revision) << "the same name records nothing";
  EXPECT_EQ(impl(work).undo_stack.size(), steps + 1);
  // Makes sure that the copy was not already called this, in which case the rename above would
  // have proved nothing.
  EXPECT_NE(before, "Renamed");

  // The call gives the step's report, empty: a rename moves no facet.
  const base::Expected<AuthoringReport> same = work.rename_design(RenameDesign{copy, "Renamed"});
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, AuthoringReport{});
  EXPECT_EQ(impl(work).undo_stack.size(), steps + 1);
  const base::Expected<AuthoringReport> again = work.rename_design(RenameDesign{copy, "Again"});
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, AuthoringReport{});
  EXPECT_EQ(impl(work).project.designs.back().name, "Again");
  // Two steps since the fork, one for "Renamed" and one for "Again"; the two requests for the
  // unchanged name add none.
  EXPECT_EQ(impl(work).undo_stack.size(), steps + 2);
}

}  // namespace
}  // namespace orvel::application::testing
