// The one entry through which the workstation and scripts run a command,
// and the availability of every registered command.
//
// Plugging a handler in: each command of `detail::dispatched_commands` has
// one row below, in the same order (checked at compile time). A row whose
// handler is not built yet holds `nullptr`, which dispatch refuses with
// "command_handler_unavailable". To plug a handler in, replace that
// `nullptr` with one adapter naming the `Impl` member:
//
//   takes<&Impl::handle_x>            handle_x(CommandPayload): checks its own payload
//   typed<&Impl::handle_x>            handle_x(const Request&) or (Request)
//   typed_or_empty<&Impl::handle_x>   the same, the empty payload read as Request{}
//   empty_only<&Impl::handle_x>       handle_x(): the empty payload only
//   empty_or<Request, &Impl::handle_x>  handle_x(): the empty payload or Request
//   authoring<&Impl::method>          method(Request) -> Expected<AuthoringReport>
//
// Every adapter but `takes` refuses another payload with
// "invalid_command_payload" and the command as subject. A request record
// still marked `PendingRequest<N>` in command_payload.hpp is replaced there
// by its type first.
#include <chrono>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/dispatch_table.hpp"
#include "application/detail/impl.hpp"

namespace orvel::application {

using Impl = Application::Impl;

// The refusal the payload-checking adapters share. It needs no `Impl` object, so the free
// functions below call it as a static member before touching `work`; `command` is copied because
// the diagnostic outlives the view.
base::Expected<void> Impl::invalid_payload(std::string_view command) {
  return base::failure<void>(detail::error("invalid_command_payload", std::string(command)));
}

namespace {

using Handler = base::Expected<void> (*)(Impl& work, CommandPayload payload,
                                         std::string_view command);

// `id` is a view into a string literal, so it stays valid for the whole run and can be handed to a
// handler as the command name. Each handler has the same signature, which lets one table hold
// adapters and hand-written functions alike.
struct HandlerRow {
  std::string_view id;
  Handler handler;
};

// What a member function takes and gives.
template <class Member>
struct member_traits;
// The primary template has no definition, so a member of another shape, such as a const one or one
// with two parameters, stops the build instead of being dispatched wrongly.
template <class R>
struct member_traits<R (Impl::*)()> {
  using request = void;
  using result = R;
};
// Reference and const are stripped so that a member taking `const Request&` and one taking
// `Request` both name plain `Request`, the exact type `std::get_if` must be given to look into the
// payload.
template <class R, class A>
struct member_traits<R (Impl::*)(A)> {
  using request = std::remove_cvref_t<A>;
  using result = R;
};

template <auto Member>
base::Expected<void> takes(Impl& work, CommandPayload payload, std::string_view) {
  return (work.*Member)(std::move(payload));
}

template <auto Member>
base::Expected<void> typed(Impl& work, CommandPayload payload, std::string_view command) {
  using Request = typename member_traits<decltype(Member)>::request;
  // The pointer leads into this function's own copy of the payload, which is why the request can
  // be moved out of it below. An empty payload holds `std::monostate`, gives null here and is
  // refused like a wrong type.
  Request* request = std::get_if<Request>(&payload);
  if (request == nullptr) return Impl::invalid_payload(command);
  return (work.*Member)(std::move(*request));
}

template <auto Member>
base::Expected<void> typed_or_empty(Impl& work, CommandPayload payload,
                                    std::string_view command) {
  using Request = typename member_traits<decltype(Member)>::request;
  // The empty payload has to be tested before `get_if`, which would give null for it and lead to a
  // refusal. So `replay.step` sent without a payload runs its handler on a value-initialized
  // request, with whatever defaults that record declares.
  if (std::holds_alternative<std::monostate>(payload)) return (work.*Member)(Request{});
  Request* request = std::get_if<Request>(&payload);
  if (request == nullptr) return Impl::invalid_payload(command);
  return (work.*Member)(std::move(*request));
}

template <auto Member>
base::Expected<void> empty_only(Impl& work, CommandPayload payload, std::string_view command) {
  // The member takes no argument, so a payload sent along could not reach it. Refusing it tells
  // the caller, where ignoring it would look like success.
  if (!std::holds_alternative<std::monostate>(payload)) return Impl::invalid_payload(command);
  return (work.*Member)();
}

// `Request` is spelled out in the table row because the member has no parameter to deduce it from.
// The record is accepted as a form of the command, but its contents are not passed on.
template <class Request, auto Member>
base::Expected<void> empty_or(Impl& work, CommandPayload payload, std::string_view command) {
  if (!std::holds_alternative<std::monostate>(payload) &&
      !std::holds_alternative<Request>(payload)) {
    return Impl::invalid_payload(command);
  }
  return (work.*Member)();
}

template <auto Member>
base::Expected<void> authoring(Impl& work, CommandPayload payload, std::string_view command) {
  using Request = typename member_traits<decltype(Member)>::request;
  // The payload goes on whole and unchecked: `dispatch_authoring` receives the request type, the
  // command name and the member to call. The request type is deduced from the member, so a row
  // names the method alone and the two cannot disagree.
  return work.dispatch_authoring<Request>(std::move(payload), command, Member);
}

// Any other payload, or one naming no attached half, is a transfer that
// names no half: the bench's own refusal rather than a malformed request.
base::Expected<void> bench_transfer(Impl& work, CommandPayload payload, std::string_view) {
  // A missing request gets its own code with an empty subject, so this refusal does not carry the
  // command's name as `invalid_payload` does.
  const RecordBenchTransfer* request = std::get_if<RecordBenchTransfer>(&payload);
  if (request == nullptr) {
    return base::failure<void>(detail::error("bench_transfer_attachment_required", ""));
  }
  return work.handle_bench_record_transfer(*request);
}

// The machine preparation edits apply one value to the open session.
base::Expected<void> prep_value(machine::MachinePrepSession& s, const SetMachineGear& r) {
  // `prep_edit` picks among these overloads by the request's type. A further preparation edit
  // needs an overload here and a row in the table; without the overload its `prep_edit` row does
  // not compile.
  return s.set_gear(r.gear_count);
}
base::Expected<void> prep_value(machine::MachinePrepSession& s, const SetMachineIndexZero& r) {
  return s.set_index_zero(r.value);
}
base::Expected<void> prep_value(machine::MachinePrepSession& s, const SetMachineWinding& r) {
  return s.set_winding(r.value);
}
base::Expected<void> prep_value(machine::MachinePrepSession& s, const SetMachineProtractor& r) {
  return s.set_protractor(r.value);
}
base::Expected<void> prep_value(machine::MachinePrepSession& s,
                                const SetMachineExactSetPolicy& r) {
  return s.set_exact_set_policy(r.value);
}
base::Expected<void> prep_value(machine::MachinePrepSession& s,
                                const SetMachineCheaterControlClass& r) {
  return s.set_cheater_control_class(r.value);
}

template <class Request>
base::Expected<void> prep_edit(Impl& work, CommandPayload payload, std::string_view command) {
  const Request* request = std::get_if<Request>(&payload);
  if (request == nullptr) return Impl::invalid_payload(command);
  // The lambda keeps a pointer into `payload`, which dies when this function returns.
  // `edit_machine_prep` therefore has to run it during the call and must not store it for later.
  return work.edit_machine_prep(
      [request](machine::MachinePrepSession& s) { return prep_value(s, *request); });
}

// A design arrives as its file's bytes or as a file to read.
base::Expected<void> import_design(Impl& work, CommandPayload payload, std::string_view command) {
  // A variant holds one alternative at a time, so the order of these two tests does not matter.
  // The empty payload matches neither and ends in the refusal below.
  if (const ImportDesignBytes* bytes = std::get_if<ImportDesignBytes>(&payload)) {
    return work.import_bytes(*bytes, false);
  }
  if (const ImportDesignFile* file = std::get_if<ImportDesignFile>(&payload)) {
    return work.import_file(*file);
  }
  return Impl::invalid_payload(command);
}

// The removal already has the handler's form and yields no report.
base::Expected<void> design_remove(Impl& work, CommandPayload payload, std::string_view command) {
  RemoveDesign* request = std::get_if<RemoveDesign>(&payload);
  if (request == nullptr) return Impl::invalid_payload(command);
  return work.remove_design(std::move(*request));
}

// The size is part of the type and has to be changed together with the rows: a row too many does
// not compile, and a row too few leaves an entry with an empty id at the end for the check below
// to compare.
constexpr std::array<HandlerRow, 62> handlers{{
    {"project.importDesign", import_design},
    {"machine.unbind", empty_only<&Impl::handle_machine_unbind>},
    {"machine.bind", typed<&Impl::handle_machine_bind>},
    {"machine.adoptRevision", typed<&Impl::handle_machine_adopt_revision>},
    {"machine.rebind", typed<&Impl::handle_machine_rebind>},
    {"machine.linkDetached", typed<&Impl::handle_machine_link_detached>},
    {"machine.setGear", prep_edit<SetMachineGear>},
    {"machine.setIndexZero", prep_edit<SetMachineIndexZero>},
    {"machine.setWinding", prep_edit<SetMachineWinding>},
    {"machine.setProtractor", prep_edit<SetMachineProtractor>},
    {"machine.setExactSetPolicy", prep_edit<SetMachineExactSetPolicy>},
    {"machine.setCheaterControlClass", prep_edit<SetMachineCheaterControlClass>},
    {"machine.saveSnapshot", typed<&Impl::handle_machine_save_snapshot>},
    {"machine.import", typed<&Impl::handle_machine_import>},
    {"machine.export", typed<&Impl::handle_machine_export>},
    {"machine.recordAlignment", typed<&Impl::handle_machine_record_alignment>},
    {"instruction.build", empty_or<BuildInstructionPackage, &Impl::handle_instruction_build>},
    {"instruction.applyGearProjection", typed<&Impl::handle_instruction_apply_gear>},
    {"instruction.reverseIndexPrint", typed_or_empty<&Impl::handle_instruction_reverse_print>},
    {"instruction.reorder", typed<&Impl::handle_instruction_reorder>},
    {"instruction.bumpVersion", empty_or<BumpInstructionVersion, &Impl::handle_instruction_bump>},
    {"replay.step", typed_or_empty<&Impl::handle_replay_step>},
    {"replay.jump", typed<&Impl::handle_replay_jump>},
    {"replay.rewind", empty_or<ReplayRewind, &Impl::handle_replay_rewind>},
    {"report.exportSvg", typed<&Impl::export_svg>},
    {"report.exportPdf", typed<&Impl::export_pdf>},
    {"report.exportAsc", typed<&Impl::export_asc>},
    {"report.print", typed_or_empty<&Impl::print>},
    {"bench.start", typed_or_empty<&Impl::handle_bench_start>},
    {"bench.setCurrent", typed<&Impl::handle_bench_set_current>},
    {"bench.next", empty_only<&Impl::handle_bench_next>},
    {"bench.previous", empty_only<&Impl::handle_bench_previous>},
    {"bench.recordCheater", typed<&Impl::handle_bench_record_cheater>},
    {"bench.recordGrit", typed<&Impl::handle_bench_record_grit>},
    {"bench.recordTransfer", bench_transfer},
    {"bench.checkoff", empty_or<CheckoffBench, &Impl::handle_bench_checkoff>},
    {"bench.setPaperChannel", typed<&Impl::handle_bench_set_paper_channel>},
    {"design.setFrost", typed<&Impl::set_frost>},
    {"recovery.accept", typed<&Impl::take_recovery>},
    {"design.new", authoring<&Impl::create_design>},
    {"tier.add", authoring<&Impl::add_tier>},
    {"tier.edit", authoring<&Impl::edit>},
    {"tier.setConstruction", authoring<&Impl::set_construction>},
    {"tier.setIndexes", authoring<&Impl::set_indexes>},
    {"tier.rename", authoring<&Impl::rename>},
    {"tier.remove", authoring<&Impl::remove>},
    {"tier.move", authoring<&Impl::move>},
    {"design.scaleOutline", typed<&Impl::handle_design_scale_outline>},
    {"design.setGear", typed<&Impl::handle_design_set_gear>},
    {"design.rotate", typed<&Impl::handle_design_rotate>},
    {"design.center", typed<&Impl::handle_design_center>},
    {"design.reflect", typed<&Impl::handle_design_reflect>},
    {"design.flipModel", typed<&Impl::handle_design_flip_model>},
    {"design.tangentRatio", typed<&Impl::handle_design_tangent_ratio>},
    {"design.roundAngles", typed<&Impl::handle_design_round_angles>},
    {"design.setDesignedRi", typed<&Impl::handle_design_set_designed_ri>},
    {"design.setRiRange", typed<&Impl::handle_design_set_ri_range>},
    {"design.setWorkingRi", typed<&Impl::handle_design_set_working_ri>},
    {"design.setDimensions", typed<&Impl::handle_design_set_dimensions>},
    {"design.fork", authoring<&Impl::fork>},
    {"design.rename", authoring<&Impl::rename_design>},
    {"design.remove", design_remove},
}};

// The lambda runs at compile time and compares position by position, so swapping `bench.next` and
// `bench.previous` fails at index 30. It compares ids alone: that a row names the right handler
// for its id rests on whoever edits the row.
static_assert([] {
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    if (handlers[i].id != detail::dispatched_commands[i]) return false;
  }
  return true;
}());

// Used where dispatch itself turns a command down, before a handler has run; the command's id
// becomes the subject.
base::Expected<void> refuse(base::Code code, std::string_view id) {
  return base::failure<void>(detail::error(code, std::string(id)));
}

// A missing store and a failed discovery both count as having no active machine. The commands that
// depend on it then show as disabled, and the discovery error is not passed on.
bool any_active(const std::shared_ptr<machine::MachineStore>& store) {
  if (store == nullptr) return false;
  base::Expected<std::vector<machine::DiscoveryEntry>> entries = store->discover();
  if (!entries) return false;
  for (const machine::DiscoveryEntry& entry : *entries) {
    if (entry.presence == machine::StorePresence::active) return true;
  }
  return false;
}

}  // namespace

// ---- Availability ------------------------------------------------------------

bool Application::command_enabled(std::string_view id) const {
  // An id the registry does not know is reported as disabled. `dispatch` looks the id up itself
  // first, to be able to tell the two cases apart.
  const CommandDescriptor* descriptor = impl_->registry.find(id);
  if (descriptor == nullptr) return false;
  Impl& work = *impl_;
  // Runs `read` on the project while `document_mutex` is held. The result is returned by value, so
  // what the readers below give back does not refer to the project once the lock is gone.
  const auto document = [&work](auto&& read) {
    std::lock_guard lock(work.document_mutex);
    return read(work.project);
  };
  const std::shared_ptr<machine::MachineStore>& store = work.machine_store;
  using E = CommandEnablement;
  // There is no default label, so a compiler that warns about switches can point to an enumerator
  // without a case. Such a value falls through to the final `false`.
  switch (descriptor->enablement) {
    case E::always:
      return true;
    case E::bench_started:
      return document([](const project::Project& p) { return p.bench.started; });
    case E::has_design:
      return document([](const project::Project& p) { return !p.designs.empty(); });
    case E::has_content:
      // The undo stack is read under the same lock as the project, so both belong to one moment. A
      // Work with no designs but one undo step still counts as having content.
      return document([&work](const project::Project& p) {
        return !p.designs.empty() || !work.undo_stack.empty();
      });
    case E::machine_pinned:
      return document(
          [](const project::Project& p) { return p.machine_profiles.active.has_value(); });
    // The preparation session is guarded by `machine_mutex`, not by the document's lock. The
    // braces give each case its own lock, released as the case returns.
    case E::prep_open: {
      std::lock_guard lock(work.machine_mutex);
      return work.prep_session.has_value();
    }
    case E::prep_can_undo: {
      std::lock_guard lock(work.machine_mutex);
      // `has_value` has to come first: reaching through an empty optional with `->` is undefined.
      return work.prep_session.has_value() && work.prep_session->can_undo();
    }
    case E::prep_can_redo: {
      std::lock_guard lock(work.machine_mutex);
      return work.prep_session.has_value() && work.prep_session->can_redo();
    }
    case E::machine_saved:
      return any_active(store);
    case E::machine_bindable: {
      // The pin is read first and the document lock is released before the store is searched. When
      // a machine is pinned, the `&&` below skips the discovery altogether.
      const bool pinned = document(
          [](const project::Project& p) { return p.machine_profiles.active.has_value(); });
      return !pinned && any_active(store);
    }
    case E::machine_update_available: {
      if (store == nullptr) return false;
      // The pin is copied out so that `resolve` runs without `document_mutex` held and works on a
      // value that edits to the project cannot change.
      const std::optional<machine::FrozenPin> pin =
          document([](const project::Project& p) -> std::optional<machine::FrozenPin> {
            const std::optional<machine::FrozenPin>& active = p.machine_profiles.active;
            // A pin without a machine id has no saved machine to compare with, so it ends here;
            // the `machine_detached` case covers it.
            if (!active || !active->machine_id || !machine::can_validate(active->configuration)) {
              return std::nullopt;
            }
            return active;
          });
      if (!pin) return false;
      const base::Expected<machine::LinkState> state = store->resolve(*pin);
      // A failed resolve gives false, as does a link state other than `newer_available`.
      return state && *state == machine::LinkState::newer_available;
    }
    case E::machine_other_saved: {
      if (store == nullptr) return false;
      // Empty both when nothing is pinned and when the pin carries no machine id. Either way there
      // is no machine for the others to differ from, and the command stays disabled.
      const std::optional<base::MachineId> pinned =
          document([](const project::Project& p) -> std::optional<base::MachineId> {
            const std::optional<machine::FrozenPin>& active = p.machine_profiles.active;
            if (!active) return std::nullopt;
            return active->machine_id;
          });
      if (!pinned) return false;
      const base::Expected<std::vector<machine::DiscoveryEntry>> entries = store->discover();
      if (!entries) return false;
      for (const machine::DiscoveryEntry& entry : *entries) {
        if (entry.presence != machine::StorePresence::active) continue;
        // The id is compared first, so the pinned machine is not loaded. Another machine counts
        // only if it also loads: with A pinned, B active but failing to load and C active and
        // loading, the answer comes from C.
        if (entry.machine_id != *pinned && store->load_active(entry.machine_id)) return true;
      }
      return false;
    }
    case E::machine_detached:
      if (store == nullptr) return false;
      // This is the id test of `machine_update_available` turned round, with the same validation,
      // so one pin cannot satisfy both cases.
      return document([](const project::Project& p) {
        const std::optional<machine::FrozenPin>& active = p.machine_profiles.active;
        return active && !active->machine_id && machine::can_validate(active->configuration);
      });
    case E::can_undo: {
      std::lock_guard lock(work.document_mutex);
      return !work.undo_stack.empty();
    }
    case E::can_redo: {
      std::lock_guard lock(work.document_mutex);
      return !work.redo_stack.empty();
    }
    case E::job_active: {
      std::lock_guard lock(work.job_mutex);
      // An empty job id means there is no job; it is tested first, so the phase stored beside it
      // is not consulted then.
      return !work.job_status.job_id.empty() && job_active(work.job_status.phase);
    }
    case E::result_waiting: {
      std::lock_guard lock(work.job_mutex);
      return work.provisional.has_value();
    }
  }
  return false;  // a kind this build does not know
}

// ---- Dispatch ------------------------------------------------------------------

bool Impl::import_starts_history() const {
  // The lock covers the question alone and is free again when `dispatch` goes on to run the import
  // handler.
  std::lock_guard lock(document_mutex);
  return import_starts_afresh();
}

base::Expected<void> Application::dispatch(CommandRequest request) {
  Impl& work = *impl_;
  // This test must precede the next one: `command_enabled` is also false for an unknown id, which
  // would then be reported as `command_disabled`.
  if (work.registry.find(request.id) == nullptr) return refuse("unknown_command", request.id);
  // The locks taken for this answer are released before the handler starts, so the answer
  // describes a moment just past and not a state held for the handler.
  if (!command_enabled(request.id)) return refuse("command_disabled", request.id);

  // Decided before anything runs: an import into an empty or untouched
  // starter Work becomes the first state of its history.
  const bool starter_import =
      request.id == "project.importDesign" && work.import_starts_history();

  for (const HandlerRow& row : handlers) {
    // The length comparison rules out most rows without looking at characters; `replay.step` and
    // `replay.jump` are both 11 long, so there the text decides.
    if (row.id.size() != request.id.size() || row.id != request.id) continue;
    if (row.handler == nullptr) break;
    // Only the payload is moved from, so `request.id` is still intact for the refusal at the end.
    // The handler gets `row.id`, whose text is a literal and does not depend on the request's
    // lifetime.
    base::Expected<void> result = row.handler(work, std::move(request.payload), row.id);
    // A failed import leaves both stacks as they were. After a successful one they are emptied
    // once the handler has returned, so undo cannot lead back to the Work as it was before the
    // import.
    if (result && starter_import) {
      std::lock_guard lock(work.document_mutex);
      work.undo_stack.clear();
      work.redo_stack.clear();
    }
    return result;
  }
  // Reached through the `break` for a null handler, and also when a registered, enabled command
  // has no row in the table.
  return refuse("command_handler_unavailable", request.id);
}

// Going through `dispatch` gives a direct call the same registry and availability checks, and the
// same refusals, as a command from the workstation or a script.
base::Expected<void> Application::remove_design(RemoveDesign request) {
  return dispatch(CommandRequest{"design.remove", std::move(request)});
}

}  // namespace orvel::application
