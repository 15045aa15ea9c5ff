// The bench session: where the faceter stands in the Work's instruction
// package, which half is on the dop, the session's notes, transfers and
// check-offs. Every command is one undoable, autosaved edit of the Work,
// even one that leaves the bench document as it was.
#include <utility>

#include "application/application.hpp"
#include "application/detail/diagnostics.hpp"
#include "application/detail/impl.hpp"

namespace orvel::application {
namespace {

// Moves a session through the rows of the Work's current instruction package and records what was
// done on the way. The public methods near the end wrap an identifier and a request into a
// CommandRequest and dispatch it; the `handle_` methods give change_work a callable that makes its
// checks first and writes to `project.bench` only after the last possible refusal. Commands that
// move the row, check it off or name a row also require the bench to stand on the current package,
// while notes and transfers need only a started session. Rows are looked up by identity, so a row
// the package lacks is refused, not replaced by a neighbour.
base::Expected<void> refuse(base::Code code, std::string subject = {}) {
  return base::failure<void>(detail::error(code, std::move(subject)));
}

// The pin of the Work's package, after checking that the bench stands on
// it; the bench's own refusals pass through as it raises them.
base::Expected<bench::PackagePin> require_package_pin(const project::Project& work) {
  const std::optional<instruction::InstructionPackage>& package = work.instruction_packages.current;
  if (!package)
    return base::failure<bench::PackagePin>(detail::error("instruction_package_required", ""));
  // The facts are not used: the call is made for its refusal, which is how every caller learns
  // that the bench and the package do not fit together.
  base::Expected<bench::CurrentRowFacts> facts = bench::current_row_facts(work.bench, *package);
  if (!facts) return std::unexpected(std::move(facts.error()));
  // The pin leaves here without a row. follow_row fills in `row_id` before storing it, the paper
  // command reads only the version, and start and check-off drop the pin after the check.
  bench::PackagePin pin;
  pin.package_id = package->id;
  pin.package_version = package->version;
  pin.package_hash = package->fingerprint;
  return pin;
}

// The current row moves, and the place keeper with it while the faceter
// keeps the place in the program.
void follow_row(bench::BenchDocument& document, bench::PackagePin pin,
                const base::SequenceEntryId& row) {
  pin.row_id = row;
  // A paper place keeper stays on the row it was given, however far the current row moves. Only
  // the software channel is kept equal to the current row.
  if (document.place_keeper.channel == bench::PlaceChannel::software) {
    document.place_keeper.row_id = row;
    document.place_keeper.package_version = pin.package_version;
  }
  // The pin is moved from last because its version is still read for the place keeper above.
  document.current = std::move(pin);
}

// Both parts are needed: step_row and the check-off read `current->row_id` straight after this
// test, and an optional without a value must not be dereferenced.
bool started_on_a_row(const bench::BenchDocument& document) {
  return document.started && document.current.has_value();
}

// The pin of the Work's package for a command that names one of its rows:
// the bench must be started on that package and the row must be in it.
base::Expected<bench::PackagePin> pin_for_row(const project::Project& work,
                                              const base::SequenceEntryId& row) {
  // Tested before the package, so a session that was never started is reported as such, even when
  // there is no package either.
  if (!work.bench.started) {
    return base::failure<bench::PackagePin>(detail::error("bench_not_started", ""));
  }
  base::Expected<bench::PackagePin> pin = require_package_pin(work);
  if (!pin) return pin;
  // The package can be dereferenced here because require_package_pin has already refused a Work
  // without one.
  if (bench::find_row(*work.instruction_packages.current, row) == nullptr) {
    return base::failure<bench::PackagePin>(
        detail::error("package_mismatch_refuse_without_ordinal_guess", ""));
  }
  return pin;
}

}  // namespace

base::Expected<void> Application::Impl::handle_bench_start(const StartBench& request) {
  return change_work(
      {"bench.start", "", std::nullopt},
      [&]() -> base::Expected<void> {
        const std::optional<instruction::InstructionPackage>& package =
            project.instruction_packages.current;
        if (!package) return refuse("instruction_package_required");
        // This also guards `rows.front()` below, which has no meaning on an empty list.
        if (package->rows.empty()) return refuse("instruction_row_required");
        bench::BenchDocument& document = project.bench;
        if (document.started) {
          base::Expected<bench::PackagePin> pin = require_package_pin(project);
          // Resuming needs the same fit between bench and package as moving does. The pin itself
          // is dropped, since a resume writes nothing.
          if (!pin) return std::unexpected(std::move(pin.error()));
          // A resume may repeat the current row or leave it out, but it cannot move the session:
          // with the bench on row B, asking for B or for no row passes, and asking for C is
          // refused in favour of bench.setCurrent. The half on the dop follows the same rule
          // below, with bench.recordTransfer as the way to change it.
          if (request.row && *request.row != document.current->row_id) {
            return refuse("bench_resume_use_set_current");
          }
          if (request.half_on_dop && *request.half_on_dop != document.half_on_dop) {
            return refuse("bench_resume_use_record_transfer");
          }
          return {};  // the session resumes as it stands
        }
        const base::SequenceEntryId row =
            request.row ? *request.row : package->rows.front().sequence_entry_id;
        // The first row is in the package by construction, so this test matters for a row the
        // caller named. It stands before the first write, so a refusal leaves the session
        // unstarted.
        if (bench::find_row(*package, row) == nullptr) {
          return refuse("package_mismatch_refuse_without_ordinal_guess");
        }
        document.started = true;
        document.current =
            bench::PackagePin{package->id, package->version, package->fingerprint, row};
        // A half the caller did not state is stored as unknown, and the first recorded transfer
        // then shows unknown as the half it came from.
        document.half_on_dop = request.half_on_dop.value_or(bench::HalfOnDop::unknown);
        // The place keeper begins on the software channel at the same row as the pin, which is
        // what lets follow_row carry it along from the first move.
        document.place_keeper =
            bench::PlaceKeeper{bench::PlaceChannel::software, package->version, row, std::string()};
        return {};
      },
      true);
}

base::Expected<void> Application::Impl::handle_bench_set_current(const SetCurrentBench& request) {
  return change_work(
      {"bench.setCurrent", "", std::nullopt},
      [&]() -> base::Expected<void> {
        base::Expected<bench::PackagePin> pin = pin_for_row(project, request.row);
        if (!pin) return std::unexpected(std::move(pin.error()));
        // The bench had to fit the package at its old row before it may take the new one, because
        // pin_for_row checks the current position as well as the requested row.
        follow_row(project.bench, std::move(*pin), request.row);
        return {};
      },
      true);
}

namespace {

// Next or previous: the neighbouring row in package order.
enum class Way { next, previous };

base::Expected<void> step_row(project::Project& work, Way way) {
  if (!started_on_a_row(work.bench)) return refuse("bench_not_started");
  base::Expected<bench::PackagePin> pin = require_package_pin(work);
  if (!pin) return std::unexpected(std::move(pin.error()));
  const instruction::InstructionPackage& package = *work.instruction_packages.current;
  const base::SequenceEntryId at = work.bench.current->row_id;
  // An empty result is read as the end of the package in that direction. With rows A, B, C and the
  // bench on C, next is refused as the last row and previous moves to B; there is no wrapping
  // round.
  const std::optional<base::SequenceEntryId> row =
      way == Way::next ? bench::next_row_id(package, at) : bench::previous_row_id(package, at);
  if (!row && way == Way::next) return refuse("bench_at_last_row");
  if (!row) return refuse("bench_at_first_row");
  follow_row(work.bench, std::move(*pin), *row);
  return {};
}

}  // namespace

base::Expected<void> Application::Impl::handle_bench_next() {
  return change_work(
      {"bench.next", "", std::nullopt}, [&] { return step_row(project, Way::next); }, true);
}

base::Expected<void> Application::Impl::handle_bench_previous() {
  return change_work(
      {"bench.previous", "", std::nullopt}, [&] { return step_row(project, Way::previous); }, true);
}

namespace {

// A session note typed at the bench: kept only once the bench has started.
base::Expected<void> record_session_text(project::Project& work,
                                         std::string bench::BenchDocument::*field,
                                         const std::string& text) {
  if (!work.bench.started) return refuse("bench_not_started");
  // The member pointer lets the cheater and grit commands share this code. The new text replaces
  // the old one, so no earlier note is kept in the document and an empty text clears it. No
  // package check is made: a note belongs to the session, not to a row.
  work.bench.*field = text;
  return {};
}

}  // namespace

base::Expected<void> Application::Impl::handle_bench_record_cheater(
    const RecordBenchCheater& request) {
  return change_work(
      {"bench.recordCheater", "", std::nullopt},
      [&] {
        return record_session_text(project, &bench::BenchDocument::session_cheater, request.text);
      },
      true);
}

base::Expected<void> Application::Impl::handle_bench_record_grit(const RecordBenchGrit& request) {
  return change_work(
      {"bench.recordGrit", "", std::nullopt},
      [&] {
        return record_session_text(project, &bench::BenchDocument::session_grit, request.text);
      },
      true);
}

base::Expected<void> Application::Impl::handle_bench_record_transfer(
    const RecordBenchTransfer& request) {
  // Unknown is a valid starting state but not a valid target. The test needs nothing from the
  // Work, so it runs before change_work is entered.
  if (request.to != bench::HalfOnDop::crown && request.to != bench::HalfOnDop::pavilion) {
    return refuse("bench_transfer_attachment_required");
  }
  return change_work(
      {"bench.recordTransfer", "", std::nullopt},
      [&]() -> base::Expected<void> {
        bench::BenchDocument& document = project.bench;
        if (!document.started) return refuse("bench_not_started");
        // The entry must be added before `half_on_dop` is overwritten, because it records the old
        // half. Going from crown to pavilion stores the pair crown, pavilion and then sets
        // pavilion; the other order would store pavilion twice.
        document.transfers.push_back({"physical_transfer", document.half_on_dop, request.to});
        document.half_on_dop = request.to;
        return {};
      },
      true);
}

base::Expected<void> Application::Impl::handle_bench_checkoff() {
  return change_work(
      {"bench.checkoff", "", std::nullopt},
      [&]() -> base::Expected<void> {
        if (!started_on_a_row(project.bench)) return refuse("bench_not_started");
        base::Expected<bench::PackagePin> pin = require_package_pin(project);
        if (!pin) return std::unexpected(std::move(pin.error()));
        // Each check-off is appended, so checking the same row twice leaves two entries. The bench
        // stays on its row; moving on takes a separate bench.next.
        project.bench.checkoffs.push_back({project.bench.current->row_id, true});
        return {};
      },
      true);
}

base::Expected<void> Application::Impl::handle_bench_set_paper_channel(
    const SetPaperChannel& request) {
  return change_work(
      {"bench.setPaperChannel", "", std::nullopt},
      [&]() -> base::Expected<void> {
        base::Expected<bench::PackagePin> pin = pin_for_row(project, request.row);
        if (!pin) return std::unexpected(std::move(pin.error()));
        // The paper may mark a row other than the current one, since `current` is not touched.
        // From here on follow_row leaves the place keeper alone.
        project.bench.place_keeper = bench::PlaceKeeper{
            bench::PlaceChannel::paper, pin->package_version, request.row, request.artifact_id};
        return {};
      },
      true);
}

// ---- Facade ------------------------------------------------------------------

base::Expected<void> Application::start_bench(StartBench request) {
  return dispatch(CommandRequest{"bench.start", std::move(request)});
}
base::Expected<void> Application::set_current_bench_row(SetCurrentBench request) {
  return dispatch(CommandRequest{"bench.setCurrent", std::move(request)});
}
base::Expected<void> Application::next_bench_row() {
  // The empty braces give the variant's first alternative, the empty payload, as this command has
  // nothing to pass.
  return dispatch(CommandRequest{"bench.next", {}});
}
base::Expected<void> Application::previous_bench_row() {
  return dispatch(CommandRequest{"bench.previous", {}});
}
base::Expected<void> Application::record_bench_cheater(RecordBenchCheater request) {
  return dispatch(CommandRequest{"bench.recordCheater", std::move(request)});
}
base::Expected<void> Application::record_bench_grit(RecordBenchGrit request) {
  return dispatch(CommandRequest{"bench.recordGrit", std::move(request)});
}
base::Expected<void> Application::record_bench_transfer(RecordBenchTransfer request) {
  return dispatch(CommandRequest{"bench.recordTransfer", std::move(request)});
}
base::Expected<void> Application::checkoff_bench(CheckoffBench request) {
  return dispatch(CommandRequest{"bench.checkoff", std::move(request)});
}
base::Expected<void> Application::set_paper_channel(SetPaperChannel request) {
  return dispatch(CommandRequest{"bench.setPaperChannel", std::move(request)});
}

const bench::BenchDocument& Application::bench() const { return impl_->project.bench; }

base::Expected<bench::CurrentRowFacts> Application::bench_current_row() const {
  // The lock covers both the bench and the package, so the facts are worked out from a matching
  // pair and not from two sides of an edit.
  std::lock_guard lock(impl_->document_mutex);
  const std::optional<instruction::InstructionPackage>& package =
      impl_->project.instruction_packages.current;
  if (!package) {
    return base::failure<bench::CurrentRowFacts>(detail::error("instruction_package_required", ""));
  }
  return bench::current_row_facts(impl_->project.bench, *package);
}

}  // namespace orvel::application
