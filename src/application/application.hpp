#pragma once

// The one owner of the open Work. Every part of the workstation reads the
// Work through an Application and changes it only through its operations:
// the selection, the undo history, opening and saving, and the per-design
// caches of stone facts and cutting plans.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/authoring.hpp"
#include "application/command_payload.hpp"
#include "application/command_registry.hpp"
#include "application/design_copies.hpp"
#include "application/design_commands.hpp"
#include "application/design_facts.hpp"
#include "application/design_source.hpp"
#include "application/exports.hpp"
#include "application/selection.hpp"
#include "application/cut_plan.hpp"
#include "application/lineage.hpp"
#include "application/preview.hpp"
#include "application/rebuild_job.hpp"
#include "application/stone_facts.hpp"
#include "application/tier_edits.hpp"
#include "application/transform_report.hpp"
#include "application/whole_design_commands.hpp"
#include "application/workflow_commands.hpp"
#include "application/workflow.hpp"
#include "archive/archive.hpp"
#include "authoring/optimizer/optimizer.hpp"
#include "base/diagnostic.hpp"
#include "base/id.hpp"
#include "domain/model.hpp"
#include "geometry/solid.hpp"
#include "instrumentation/instrumentation.hpp"
#include "machine/configuration.hpp"
#include "machine/prep_session.hpp"
#include "machine/store.hpp"
#include "plan/plan.hpp"
#include "project/project.hpp"
#include "project/save.hpp"
#include "report/report.hpp"
#include "report/typed_report.hpp"

namespace orvel::application {

// The three projection states the machine and instruction commands keep for
// the Work; the history keeps a copy with every step.
using WorkProjectionStates = std::array<machine::ProjectionState, 3>;

class Application;

namespace detail {
struct ImplAccess;
}  // namespace detail

class Application {
 public:
  struct Impl;

  // The host's wording of one construction point of a tier, for printed plans.
  using PointWords = std::function<std::string(
      const domain::Design&, const domain::ConstructionPoint&, const base::TierId&)>;

  // A port the layer needs from its host, the commands that need it and the
  // code they report when it is missing (empty when none is declared).
  struct DeclaredPort {
    std::string_view name;
    std::vector<std::string_view> commands;
    std::optional<base::Code> failure;
  };

  // Makes the Work. An empty design source becomes the file-system reader,
  // an empty identifier generator a new one over the system's entropy.
  Application(project::Project project, instrumentation::Context instrumentation,
              std::shared_ptr<const DesignSourcePort> design_source,
              std::vector<base::Diagnostic> open_diagnostics,
              std::shared_ptr<machine::MachineStore> machine_store,
              std::shared_ptr<base::IdGenerator> id_generator);
  ~Application();
  Application(Application&& other) noexcept;
  // Takes the other's Work, then ends the one held before.
  Application& operator=(Application&& other) noexcept;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // ---- Project files ------------------------------------------------------

  // The Work of a project file, its first design entered. A file that fails
  // to load and is named like a design file (".asc", ".gcs") is refused with
  // "project_open_design_file" naming the file.
  static base::Expected<Application> open(const std::filesystem::path& path,
                                          const archive::Limits& limits,
                                          instrumentation::Context instrumentation,
                                          std::shared_ptr<const DesignSourcePort> design_source,
                                          std::shared_ptr<machine::MachineStore> machine_store,
                                          std::shared_ptr<base::IdGenerator> id_generator);
  base::Expected<void> save(const std::filesystem::path& path, const project::SaveOptions& options);
  // Writes the autosave beside the project file `path`.
  base::Expected<void> autosave(const std::filesystem::path& path,
                                const project::SaveOptions& options);

  // ---- Commands -------------------------------------------------------------

  // Whether the registered command can run now; false for an identifier the
  // registry does not hold. Any thread; changes nothing.
  bool command_enabled(std::string_view id) const;
  // Runs a registered command by identifier: refused, in this order, with
  // "unknown_command", "command_disabled", "command_handler_unavailable",
  // then the handler's own codes ("invalid_command_payload" first). An
  // authoring command's report is read afterwards with
  // `last_authoring_report`. A design import into an empty or untouched
  // starter Work leaves no history behind. The calls below for the machine
  // binding, instruction package, bench, frost, recovery and report-file
  // commands each run their command this way, so an unavailable one is
  // refused here before its handler.
  base::Expected<void> dispatch(CommandRequest request);

  // ---- Designs made and removed ---------------------------------------------
  // Each is one undoable step.

  // A design cut from a rectangular block; the first design of an empty Work
  // with no history leaves nothing to undo.
  base::Expected<AuthoringReport> create_design(NewDesign request);
  // Adds a design made elsewhere (a generator, the library, a rough fit),
  // its key and name made unique; refused with "duplicate_design_identity" when
  // the Work already holds a design with its id.
  base::Expected<base::DesignId> add_generated_design(domain::Design design);
  // Removes the design through dispatch ("design.remove") and selects its
  // neighbour.
  base::Expected<void> remove_design(RemoveDesign request);

  // ---- Background rebuild ---------------------------------------------------
  // One job at a time rebuilds one design's solid on a worker thread; its
  // result waits until it is accepted as one undoable step.

  // Holds back the reconstruction of started jobs while it lives. A hold
  // that outlives the Work does nothing when it ends.
  class JobHold {
   public:
    JobHold() = default;
    ~JobHold();
    JobHold(JobHold&& other) noexcept;
    JobHold& operator=(JobHold&& other) noexcept;
    JobHold(const JobHold&) = delete;
    JobHold& operator=(const JobHold&) = delete;

    // Ends the hold now; a later call does nothing.
    void release() noexcept;

    struct Link;  // the Work's side, opaque to callers

   private:
    friend class Application;
    explicit JobHold(std::shared_ptr<Link> link) noexcept : link_(std::move(link)) {}
    std::shared_ptr<Link> link_;
  };

  base::Expected<JobSnapshot> start_rebuild(const base::DesignId& design);
  // Refused with "job_not_cancellable" unless this job is queued or
  // reconstructing and not already ending.
  base::Expected<void> cancel_job(std::string_view job_id);
  JobHold hold_jobs();
  JobStatus job_status() const;
  // The final status of the current run once it has ended; refused with
  // "job_not_started" or "job_wait_timeout".
  base::Expected<JobStatus> wait_for_job(std::chrono::milliseconds timeout);
  // Joins the worker of the current run; blocks until a running one ends.
  void drain_job();
  std::optional<ProvisionalResult> provisional_result() const;
  // Makes the waiting result the Work's accepted solid, while its design is
  // still the one rebuilt; rewrites the autosave when a path is set.
  base::Expected<void> accept_provisional(std::string_view job_id);

  // ---- Reads (those without a lock are for the UI thread, the only one
  // that changes the Work) ---------------------------------------------------

  const project::Project& project() const;
  std::uint64_t revision() const;
  std::uint64_t history_token() const;
  const SelectionModel& selection() const;
  const std::vector<base::Diagnostic>& diagnostics() const;
  const CommandRegistry& registry() const;
  const WorkProjectionStates& work_projection_states() const;
  const std::optional<geometry::Solid>& accepted_geometry() const;
  std::shared_ptr<const DesignSourcePort> design_source() const;
  std::shared_ptr<machine::MachineStore> machine_store() const;
  std::shared_ptr<base::IdGenerator> id_generator() const;
  std::uint64_t first_design_fallbacks() const;
  // The current design, or null without one; valid until the Work changes.
  const domain::Design* current_design() const;
  // How the Work's machine pin stands against the store; nothing unpinned.
  std::optional<machine::LinkState> machine_link_state() const;

  // ---- Per-design caches ----------------------------------------------------

  StoneFacts stone_facts(const base::DesignId& id) const;
  plan::CutPlan cut_plan(const base::DesignId& id) const;
  // The design as cut, from the facts cache; an unknown design gives a
  // default design with nothing cut away.
  AsCut as_cut(const base::DesignId& id) const;
  // Every tier of the design once, in the order its cached plan cuts them;
  // empty for an unknown design.
  std::vector<base::TierId> tiers_in_order(const base::DesignId& id) const;
  // What changed against the design's source; empty for an unknown design.
  std::vector<LineageChange> lineage_changes(const base::DesignId& id) const;

  // ---- Selection ----------------------------------------------------------

  void set_selection(SelectionObject object, SelectionSource source, bool extend);
  void clear_selection(SelectionSource source);
  // Puts back a kept selection, less what no longer exists.
  void restore_selection(const SelectionModel& kept);

  // ---- History --------------------------------------------------------------

  base::Expected<void> undo();
  base::Expected<void> redo();
  std::string undo_label() const;
  std::string redo_label() const;
  bool can_undo() const;
  bool can_redo() const;

  // ---- Authoring --------------------------------------------------------------

  // Sets a tier's mast angle (0 to pi/2, negative zero included) or its depth
  // (any finite value) as one authoring step on the design holding the tier.
  // A drag sends non-final steps sharing one merge key and a final step: the
  // run is one undo entry, autosaved once at its final step. The step's
  // report is read afterwards with `last_authoring_report`.
  base::Expected<void> set_tier_angle(base::TierId tier, double angle_radians,
                                      std::optional<std::string> merge_key, bool final);
  base::Expected<void> set_tier_offset(base::TierId tier, double offset,
                                       std::optional<std::string> merge_key, bool final);
  // What the last committed authoring step reported.
  AuthoringReport last_authoring_report() const;
  // Whether the tier can move one cutting step in the current design, and
  // which tier it passes; refused with "design_required" without a design.
  base::Expected<MovePlace> assess_move(const MoveTier& request) const;

  // ---- Tier commands, previews and copies -----------------------------------
  // Each command is one undoable authoring step; a tier added without a
  // place goes where a faceter would cut it.

  base::Expected<AuthoringReport> add_tier(AddTier request);
  base::Expected<AuthoringReport> edit_tier(EditTier request);
  base::Expected<AuthoringReport> set_tier_construction(SetTierConstruction request);
  base::Expected<AuthoringReport> set_tier_indexes(SetTierIndexes request);
  base::Expected<AuthoringReport> follow_again(FollowAgain request);
  // A name of only blanks and tabs is refused with "invalid_tier_name".
  base::Expected<AuthoringReport> rename_tier(RenameTier request);
  base::Expected<AuthoringReport> move_tier(MoveTier request);
  base::Expected<AuthoringReport> remove_tier(RemoveTier request);
  // What the edit would do, computed on copies: the Work, its history,
  // selection and identifier generator are left as they are.
  base::Expected<AuthoringPreview> preview(PreviewRequest request) const;
  // A named copy right after its source, entered as the current design.
  base::Expected<AuthoringReport> fork_design(ForkDesign request);
  // A new name for a copy, checked as a fork's name is; an original keeps
  // its name and is refused with "design_rename_not_copy". The same name
  // again succeeds and records nothing. The report is empty: a rename moves
  // no facet.
  base::Expected<AuthoringReport> rename_design(RenameDesign request);

  // ---- Whole-design commands -------------------------------------------------
  // Each is one undoable step; the step's report (with its transform
  // report) is read afterwards with `last_authoring_report`.

  base::Expected<AuthoringReport> stretch_outline(StretchOutline request);
  // `command` names the transform the request must carry ("design.rotate"...).
  base::Expected<AuthoringReport> transform_design(std::string_view command,
                                                   TransformDesign request);
  base::Expected<AuthoringReport> tangent_ratio(TangentRatioRequest request);
  base::Expected<AuthoringReport> round_angles(RoundAnglesRequest request);
  base::Expected<AuthoringReport> set_designed_ri(SetDesignedRi request);
  base::Expected<AuthoringReport> set_ri_range(SetRiRange request);
  base::Expected<AuthoringReport> set_working_ri(SetWorkingRi request);
  base::Expected<AuthoringReport> set_dimensions(SetDimensions request);

  // ---- Design facts -----------------------------------------------------------

  // The common gears (and the design's own) ranked for the facets on its
  // stone; empty when the design's own gear holds every facet, or for an
  // unknown design.
  std::vector<domain::GearFit> gear_ranking(const base::DesignId& id) const;
  // The facets the ranking measures.
  std::vector<domain::FacetSemanticId> ranked_facets(const base::DesignId& id) const;
  plan::DesignHeader design_header(const base::DesignId& id) const;
  // Refused with "design_not_found" for an unknown design.
  base::Expected<optics::OpticalReport> analyze_optics(const base::DesignId& id,
                                                      const optics::AnalysisConfig& config) const;
  base::Expected<authoring::AngleMeritResult> optimize_angles(
      const base::DesignId& id, const authoring::AngleSweepRequest& request) const;

  // ---- Host ports -----------------------------------------------------------

  static const std::vector<DeclaredPort>& declared_ports();
  // The declared ports the host has not set, in table order.
  std::vector<std::string> unset_ports() const;
  // Installs the wording of construction points (empty uninstalls it); the
  // cached plans are worded anew on their next read.
  void set_point_words(PointWords point_words);
  // Committed final steps, undo and redo then rewrite the autosave beside
  // this project path; an empty path turns autosave off.
  void set_autosave_path(std::filesystem::path path);
  void set_open_external(std::shared_ptr<report::OpenExternalPort> port);
  void set_print_directory(std::filesystem::path directory);

  // ---- Files for use outside the program ------------------------------------
  // None of these changes the Work. An existing file is replaced, and an
  // earlier page removed, only once the user confirmed it; every file is
  // written beside its destination first and renamed into place, so a
  // failed export leaves the files that were there as they were.

  base::Expected<void> export_report_svg(const ExportReport& request);
  base::Expected<void> export_report_pdf(const ExportReport& request);
  base::Expected<void> export_report_asc(const ExportReport& request);
  // Writes the report as a new PDF and hands it to the host's opener.
  base::Expected<void> print_report(const ExportReport& request);
  std::optional<ExportOutcome> last_export() const;
  bool can_open_external() const;
  // Why the host cannot hand off such a target now; nothing when it can.
  std::optional<base::Diagnostic> open_external_unavailable(const report::OpenTarget& target) const;
  base::Expected<void> open_folder(const std::filesystem::path& folder) const;
  // The design's stone as a mesh file, replacing a file already there.
  base::Expected<report::MeshExportStats> export_obj_file(const base::DesignId& design,
                                                          const std::filesystem::path& file,
                                                          const report::MeshExportOptions& options);
  base::Expected<report::MeshExportStats> export_stl_file(const base::DesignId& design,
                                                          const std::filesystem::path& file,
                                                          const report::MeshExportOptions& options);

  // ---- Design import ----------------------------------------------------------

  // Adds the design a GemCad or Gem Cut Studio file holds as one undoable
  // step and makes it current; a first import into the untouched starter
  // Work or an empty one replaces the starter and leaves nothing to undo.
  // The reader's warnings are in the last authoring report afterwards.
  base::Expected<void> import_design(const ImportDesignBytes& payload);

  // ---- Frost and recovery -----------------------------------------------------

  // Marks every entry of the current design's cutting sequence; one step.
  base::Expected<void> set_design_frost(const SetDesignFrost& request);
  // Replaces the Work by the autosave beside the project file and starts a
  // fresh history; the revision still rises past every earlier one.
  base::Expected<void> accept_recovery(const AcceptRecovery& request);
  // ---- Machine binding -----------------------------------------------------
  // Each changes the Work's machine pin as one undoable, autosaved step; all
  // but unbinding need the machine store.

  base::Expected<void> unbind_machine();
  base::Expected<void> bind_machine(BindMachine request);
  base::Expected<void> adopt_machine_revision(AdoptMachineRevision request);
  base::Expected<void> rebind_machine(RebindMachine request);
  base::Expected<void> link_detached_machine(LinkDetachedMachine request);

  // ---- Machine preparation and archives ------------------------------------
  // Beside the Work: none of these changes it or its history.

  void open_machine_prep_new(machine::DisplayMetadata metadata);
  base::Expected<void> open_machine_prep(base::MachineId machine_id);
  void close_machine_prep();
  void discard_machine_prep();
  base::Expected<void> machine_prep_undo();
  base::Expected<void> machine_prep_redo();
  // The open session, or null; for the UI thread, the only one that changes it.
  const machine::MachinePrepSession* machine_prep_session() const;
  base::Expected<void> set_machine_gear(SetMachineGear request);
  base::Expected<void> set_machine_index_zero(SetMachineIndexZero request);
  base::Expected<void> set_machine_winding(SetMachineWinding request);
  base::Expected<void> set_machine_protractor(SetMachineProtractor request);
  base::Expected<void> set_machine_exact_set_policy(SetMachineExactSetPolicy request);
  base::Expected<void> set_machine_cheater_control_class(SetMachineCheaterControlClass request);
  base::Expected<void> save_machine_snapshot(SaveMachineSnapshot request);
  base::Expected<void> import_machine(ImportMachineFile request);
  base::Expected<void> export_machine(ExportMachine request);
  base::Expected<void> record_machine_alignment(RecordMachineAlignment request);

  // ---- Instruction packages ------------------------------------------------

  base::Expected<void> build_instruction_package(BuildInstructionPackage request);
  base::Expected<void> apply_gear_projection(ApplyGearProjection request);
  base::Expected<void> reverse_index_print(ReverseIndexPrint request);
  base::Expected<void> reorder_instruction(ReorderInstruction request);
  base::Expected<void> bump_instruction_version(BumpInstructionVersion request);
  // Always refused: the current-quill projection has no formula.
  base::Expected<void> apply_current_quill_projection(ApplyCurrentQuillProjection request);
  bool reverse_print_active() const;

  // ---- Bench ---------------------------------------------------------------

  base::Expected<void> start_bench(StartBench request);
  base::Expected<void> set_current_bench_row(SetCurrentBench request);
  base::Expected<void> next_bench_row();
  base::Expected<void> previous_bench_row();
  base::Expected<void> record_bench_cheater(RecordBenchCheater request);
  base::Expected<void> record_bench_grit(RecordBenchGrit request);
  base::Expected<void> record_bench_transfer(RecordBenchTransfer request);
  base::Expected<void> checkoff_bench(CheckoffBench request);
  base::Expected<void> set_paper_channel(SetPaperChannel request);
  const bench::BenchDocument& bench() const;
  base::Expected<bench::CurrentRowFacts> bench_current_row() const;

  // ---- Replay --------------------------------------------------------------
  // Moves beside the Work: no revision, no autosave, no history step.

  base::Expected<void> replay_step(ReplayStep request);
  base::Expected<void> replay_jump(ReplayJump request);
  base::Expected<void> replay_rewind(ReplayRewind request);
  ReplaySnapshot replay_snapshot() const;
  // The snapshot's cursor alone, without copying the replay's lists: for
  // callers that look every frame.
  std::uint64_t replay_cursor() const;
  ReplayFacts replay_facts(const base::DesignId& design_id) const;

 private:
  friend struct detail::ImplAccess;
  explicit Application(std::unique_ptr<Impl> impl) noexcept;

  std::unique_ptr<Impl> impl_;
};

namespace internal {

// Kept for callers built against the earlier library. Nothing in the
// workstation calls it.
struct AbiCompatibilityAccess {
  // Reads the bytes as GemCad ASCII whatever they hold, and adds the design
  // as `import_design` does, but past the command registry: no availability
  // check, and a first import leaves the history as it was.
  static base::Expected<void> import_asc(Application& application, ImportDesignBytes payload);
};

}  // namespace internal

}  // namespace orvel::application
