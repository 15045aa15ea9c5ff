#pragma once

// The Work state behind the Application facade. Members are grouped by
// concern; each group names the mutex that guards it. Operations that change
// the Work run on the UI thread with the document mutex held.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "application/application.hpp"
#include "application/detail/shared_project.hpp"
#include "archive/archive.hpp"
#include "geometry/reconstruction.hpp"
#include "machine/prep_session.hpp"

namespace orvel::application {

struct Application::Impl {
  // ---- History --------------------------------------------------------------

  // What a step is called: the command, its subject, or else the name the
  // tier had before the step.
  struct HistoryLabel {
    std::string command;
    std::string subject;
    std::optional<base::TierId> tier;
  };

  // One step of the history. The states before and after are shared pieces
  // (see SharedProject): entries hold the designs and solids a step did not
  // change in common with their neighbours instead of copies of their own.
  struct UndoEntry {
    detail::SharedProject before;
    detail::SharedProject after;
    std::shared_ptr<const geometry::Solid> solid_before;
    std::shared_ptr<const geometry::Solid> solid_after;
    WorkProjectionStates projection_before{};
    WorkProjectionStates projection_after{};
    std::optional<std::string> merge_key;
    bool sealed = false;
    std::uint64_t token_before = 0;
    std::uint64_t token_after = 0;
    std::string label;
    SelectionModel selection_before;
    std::optional<SelectionModel> selection_after;  // set by undo, given back by redo
    std::optional<base::DesignId> current_design_before;
    std::optional<base::DesignId> current_design_after;
  };

  // What the history last recorded or restored, and the last token handed out.
  std::uint64_t history_token = 0;
  std::uint64_t token_counter = 0;

  // ---- The Work (document_mutex) ----------------------------------------------

  // Guards the Work, the history, the replay state, the ports, the autosave
  // path and the current-design fields.
  mutable std::mutex document_mutex;
  project::Project project;
  std::uint64_t revision_counter = 0;  // mirrored into project.revision; never goes down
  CommandRegistry registry;
  SelectionModel selection;
  std::optional<geometry::Solid> accepted_solid;
  WorkProjectionStates projection_states{};
  std::vector<UndoEntry> undo_stack;  // top at the end, no depth limit
  std::vector<UndoEntry> redo_stack;
  // The shared form of the Work as the history last recorded or restored
  // it: a new step's state before takes over its unchanged pieces.
  detail::SharedProject history_mirror;
  std::shared_ptr<const geometry::Solid> history_mirror_solid;

  // ---- The background rebuild (job_mutex, job_thread_mutex) ------------------
  //
  // Lock order: the document mutex is never held with either job mutex;
  // `job_thread_mutex` is taken before `job_mutex`, never while holding it.
  // The worker takes `job_mutex` alone and briefly, and never the document
  // mutex; no lock is held across a reconstruction.

  // One worker run, shared by the Work, the worker and whoever waits for it.
  struct JobRun {
    std::uint64_t number = 0;
    std::thread thread;  // job_thread_mutex
    // Set by the worker's last step: the run has ended exactly when set.
    std::optional<JobStatus> final_status;
    // From the worker's decision on how the job ends until it is published;
    // a cancellation is refused meanwhile.
    bool settling = false;
  };

  mutable std::mutex job_mutex;
  std::mutex job_thread_mutex;    // serialises starting, joining and ending the Work
  std::condition_variable job_changed;  // with job_mutex
  std::uint32_t job_holds = 0;
  std::shared_ptr<JobRun> current_run;
  JobStatus job_status;
  std::optional<JobSnapshot> job_snapshot;
  std::optional<ProvisionalResult> provisional;
  // Written with release, read with acquire, always under job_mutex.
  std::atomic<bool> job_cancel{false};
  std::uint64_t next_job_number = 1;
  std::uint64_t next_run_number = 1;
  // What every JobHold reaches the Work through; emptied when the Work ends,
  // so a hold that outlives it does nothing.
  std::shared_ptr<Application::JobHold::Link> hold_link;

  // The worker's body; `design` and `snapshot` belong to it alone.
  void run_rebuild(std::shared_ptr<JobRun> run, JobSnapshot snapshot, domain::Design design,
                   instrumentation::AsyncSpan total, instrumentation::AsyncSpan queue_wait);
  // Ends the current job for the Work's end: cancels it and joins its worker.
  void end_jobs() noexcept;

  // ---- Host services ----------------------------------------------------------

  instrumentation::Context instrumentation;
  std::shared_ptr<const DesignSourcePort> design_source;
  std::vector<base::Diagnostic> open_diagnostics;  // the host's load warnings

  // ---- Machine preparation (machine_mutex) ----------------------------------

  mutable std::mutex machine_mutex;
  std::optional<machine::MachinePrepSession> prep_session;
  std::shared_ptr<machine::MachineStore> machine_store;  // may be empty
  std::shared_ptr<base::IdGenerator> id_generator;
  // A machine the store took from the session but that could not be read
  // back: the next save bases the session on what the store holds first.
  std::optional<base::MachineId> prep_reload_pending;
  // Tests make reading a saved machine back fail with what this returns.
  std::function<std::optional<base::Diagnostic>()> prep_reload_fault;

  // ---- Replay (document_mutex) ----------------------------------------------

  std::uint64_t replay_cursor = 0;  // 0 = no replay
  bool reverse_print = false;
  std::optional<geometry::Reconstruction> replay_prefix;
  std::vector<std::string> replayed_entries;
  std::vector<std::string> replay_cut_facets;  // facet id texts, in expansion order

  // ---- Ports and settings (document_mutex) ----------------------------------

  std::shared_ptr<report::OpenExternalPort> open_external;
  std::filesystem::path print_directory;
  Application::PointWords point_words;
  std::filesystem::path autosave_path;  // empty = no autosave
  // A seam for tests: consulted at every stage of an export's write, a
  // diagnostic returned stops the export there.
  std::function<std::optional<base::Diagnostic>(archive::SaveStage)> export_fault_hook;
  // What the last committed authoring step reported; a refused autosave puts
  // back the one before, with the Work.
  AuthoringReport last_authoring_report;

  // ---- Per-design caches (cache_mutex) ----------------------------------------

  mutable std::mutex cache_mutex;
  mutable std::map<base::DesignId, std::pair<std::uint64_t, StoneFacts>> facts_cache;
  mutable std::map<base::DesignId, std::pair<std::uint64_t, plan::CutPlan>> plan_cache;
  // How many reconstructions the caches have run; a measure for tests.
  mutable std::atomic<std::uint64_t> cache_reconstructions{0};
  // Called at every counted reconstruction, before it runs; set by tests
  // to look at which locks are held then.
  std::function<void()> before_reconstruction;

  // ---- Current design (document_mutex) ----------------------------------------

  std::optional<ExportOutcome> last_export;
  base::DesignId replay_design{};
  std::optional<base::DesignId> current_design;
  bool opened_or_saved = false;
  mutable std::atomic<std::uint64_t> first_design_fallbacks{0};

  // Transforms, command handlers, authoring transactions and the rebuild
  // job add their operations below, beside the ones they build on.

  Impl(project::Project project, instrumentation::Context instrumentation,
       std::shared_ptr<const DesignSourcePort> design_source,
       std::vector<base::Diagnostic> open_diagnostics,
       std::shared_ptr<machine::MachineStore> machine_store,
       std::shared_ptr<base::IdGenerator> id_generator);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // ---- Current design (document mutex held) ---------------------------------

  const domain::Design* design_of(const base::DesignId& id) const;
  const domain::Design* selected_design_of() const;
  const domain::Design* current_design_of() const;
  void settle_current();
  void enter_design(const base::DesignId& id, std::optional<SelectionModel> given);
  domain::Design* current_design_in(project::Project& other) const;
  bool untouched_starter(const project::Project& candidate) const;
  void detach_design(const base::DesignId& id);
  void detach_designs_leaving(const project::Project& before, const project::Project& after);

  // ---- History (document mutex held) ------------------------------------------

  // Records the step just committed; the state after is read from the Work.
  void record(const HistoryLabel& label, project::Project before,
              std::optional<geometry::Solid> solid_before, WorkProjectionStates projection_before,
              std::optional<std::string> merge_key, bool final);
  // Settles the selection and the current design after any change of the Work.
  void after_document_change();
  base::Expected<void> undo();
  base::Expected<void> redo();
  // Writes the Work's Project to the autosave when a path is set.
  base::Expected<void> write_autosave(const project::Project& state) const;

  // ---- Authoring transaction --------------------------------------------------

  // A staged edit: the design after the edit, re-solved and through the
  // gate, what staging reported, and whether any facet plane moved or the
  // cutting sequence's entries changed.
  struct Staged {
    domain::Design design;
    AuthoringReport report;
    bool planes_moved = false;
    bool sequence_changed = false;
  };

  // Design finders: the design with this id ("design_not_found"), the first
  // design holding this tier ("tier_not_found").
  static DesignFinder design_named(base::DesignId id);
  static DesignFinder design_holding(base::TierId id);

  // Runs the edit on a copy of `design` and stages it; touches no Work state
  // and takes no lock. In preview mode a changed tier's coinciding facets are
  // reported in the report instead of refused.
  static base::Expected<Staged> stage(const domain::Design& design, const EditFunction& edit,
                                      bool preview_mode);

  // One committed authoring step; takes the document mutex itself. The
  // located design is staged and replaces the Work's; the revision rises by
  // one; `changes_the_stone` drops the accepted solid; a final step with an
  // autosave path writes the autosave, whose refusal puts the Work and the
  // last report back as they were; the step is recorded, merging into the
  // open entry of the same merge key. A refusal changes nothing; a lone
  // "authoring_no_change" is an empty success that seals the open entry of
  // its key when final.
  base::Expected<AuthoringReport> author(const HistoryLabel& label, DesignFinder locate,
                                         EditFunction edit, bool changes_the_stone,
                                         std::optional<std::string> merge_key, bool final);

  // The generic transaction for changes of the Work that are not edits of
  // one design (making a design, adopting and linking machines): under the
  // document mutex for its whole run, `change` changes the live Project and
  // must leave it untouched when it refuses; then the revision rises, the
  // autosave is written when a path is set (a refusal puts the Project, the
  // accepted solid, the projection states and the last report back), and
  // the step is recorded as final. `drops_solid` drops the accepted solid:
  // design creation and the design fork pass true (the fork commits a new
  // design and drops the solid, as its own steps say, although the
  // transaction's summary lists it among the steps that keep it); the
  // machine commands pass false. Neither settles the selection: callers do
  // what they need afterwards.
  using ProjectChange = std::function<base::Expected<void>(project::Project&)>;
  template <class Change>
  base::Expected<void> mutate(const HistoryLabel& label, Change&& change,
                              std::optional<std::string> merge_key, bool drops_solid) {
    return mutate_project(label, ProjectChange(std::forward<Change>(change)), std::move(merge_key),
                          drops_solid);
  }
  base::Expected<void> mutate_project(const HistoryLabel& label, const ProjectChange& change,
                                      std::optional<std::string> merge_key, bool drops_solid);
  // The steps both generic transactions share, with the document mutex
  // already held: run `change`, raise the revision, drop the accepted solid
  // when asked, write the autosave and record one final step. Any refusal
  // puts the Project, the accepted solid, the projection states and the last
  // report back.
  base::Expected<void> commit_change(const HistoryLabel& label, const ProjectChange& change,
                                     std::optional<std::string> merge_key, bool drops_solid);

  // ---- Angle and offset edits -------------------------------------------------

  // The steps behind `Application::set_tier_angle` and `set_tier_offset`,
  // without the range checks.
  base::Expected<AuthoringReport> set_angle(base::TierId tier, double angle,
                                            std::optional<std::string> merge_key, bool final);
  base::Expected<AuthoringReport> set_offset(base::TierId tier, double offset,
                                             std::optional<std::string> merge_key, bool final);

  // ---- Tier drafts and tier edits (edit functions for `author`) --------------

  // A new tier and its cutting-sequence entry from a draft, drawing the
  // tier's, its generator's and the entry's ids in this order. Refused with
  // "construction_changes_index" (the new tier's key) when the draft's turn
  // cannot be given to its indexes, as a re-cut refuses the same draft.
  static base::Expected<std::pair<domain::Tier, domain::CuttingSequenceEntry>> tier_from_draft(
      const domain::Design& design, const TierDraft& draft, base::IdGenerator& ids);
  // The generator must outlive the edit.
  static base::Expected<EditFunction> add_tier_edit(AddTier request, base::IdGenerator& ids);
  static base::Expected<EditFunction> edit_tier_edit(EditTier request);
  static EditFunction set_construction_edit(SetTierConstruction request);
  static EditFunction set_indexes_edit(SetTierIndexes request);
  static EditFunction follow_again_edit(base::TierId tier);
  static EditFunction rename_edit(RenameTier request);
  static EditFunction move_edit(MoveTier request);
  static EditFunction remove_edit(RemoveTier request);
  // Whether the move can be made on this design and its plan.
  static base::Expected<MovePlace> assess_move(const domain::Design& design,
                                               const plan::CutPlan& plan, const MoveTier& request);

  // ---- Previews (each takes the document mutex only to copy the design) -------

  // How a preview finds and changes its design: the finder, the name of the
  // copy a fork previews, the tier a re-cut is about, and what builds the
  // edit from the design found, the design the edit runs on (the copy for a
  // fork) and the preview's generator. A whole-design change plugs in here
  // with its own edit.
  struct PreviewPlan {
    DesignFinder locate;
    std::optional<std::string> fork_name;
    std::optional<base::TierId> about;
    std::function<base::Expected<EditFunction>(
        const domain::Design& source, const domain::Design& working, base::IdGenerator& ids)>
        edit;
  };
  base::Expected<AuthoringPreview> preview(PreviewRequest request) const;
  base::Expected<AuthoringPreview> preview_staged(const PreviewPlan& plan,
                                                  base::IdGenerator& ids) const;

  // ---- Copies of designs ----------------------------------------------------

  // The edit of a copy's change, built from the source and its fresh copy.
  using CopyEdit = std::function<base::Expected<EditFunction>(const domain::Design& source,
                                                              const domain::Design& copy)>;
  // Makes the copy right after its source as one undoable step and enters it.
  base::Expected<AuthoringReport> fork(ForkDesign request);
  // The edit of a whole-design change on its own design, and the same change
  // restated for a copy and run on it. `command` is the subject of a
  // refusal: the command the change arrived with.
  static base::Expected<EditFunction> change_edit(const CopyChange& change,
                                                  std::string_view command);
  static CopyEdit change_on_copy(CopyChange change);
  // The same with a change staged on the copy; `change_command` names the
  // change in the history label. A change that leaves the copy as it is
  // makes no copy and succeeds with an empty report.
  base::Expected<AuthoringReport> fork_with(ForkDesign request, std::string_view change_command,
                                            const CopyEdit& change);
  // Renames a copy as one undoable step; refused with
  // "design_rename_not_copy" for an original. The same name records nothing.
  // A rename moves no facet: its report is empty.
  base::Expected<AuthoringReport> rename_design(RenameDesign request);

  // ---- Tier commands (each one authoring step) ---------------------------------

  // The cutting-sequence place of a new tier, read from a preview of it
  // appended; none leaves the add edit to append.
  std::optional<std::size_t> placement(const AddTier& request) const;
  base::Expected<AuthoringReport> add_tier(AddTier request);
  base::Expected<AuthoringReport> edit(EditTier request);
  base::Expected<AuthoringReport> set_construction(SetTierConstruction request);
  base::Expected<AuthoringReport> set_indexes(SetTierIndexes request);
  base::Expected<AuthoringReport> follow_again(base::TierId tier);
  base::Expected<AuthoringReport> rename(RenameTier request);
  base::Expected<AuthoringReport> move(MoveTier request);
  base::Expected<AuthoringReport> remove(RemoveTier request);

  // ---- Whole-design transforms (edit functions for `author`) -----------------

  // The edit of one kernel transform. `first` is a stretch's target
  // length-to-width ratio (the factor is worked out from the stone), `second`
  // the refractive index a tangent ratio's RI facts are taken in. The edit
  // may run more than once; it recomputes everything from its design.
  static EditFunction transform_edit(authoring::TransformRequest transform,
                                     authoring::IndexPolicy policy, std::optional<double> first,
                                     std::optional<double> second);
  static EditFunction tangent_ratio_edit(TangentRatioRequest request);
  static EditFunction round_angles_edit(RoundAnglesRequest request);
  // Completes the staged report's transform report once the kernel has
  // re-solved `solved`, and sets the step's lineage stage.
  static void finish_transform(const domain::Design& before, const domain::Design& after,
                               const std::vector<base::TierId>& solved, AuthoringReport& report);
  // Carries the Work's selection through a committed transform (document mutex held).
  void follow_transform(const TransformReport& report);
  // The facets meeting at the stone's vertex that the meet point names.
  static std::vector<domain::FacetReference> vertex_facets(const domain::Design& design,
                                                           const geometry::Solid& solid,
                                                           const domain::MeetPoint& meet);
  static domain::LineageStage lineage_stage_of(const TransformReport& report,
                                               const domain::Design& before,
                                               const domain::Design& after);
  // Whether the design was imported or derived from another.
  static bool has_source(const domain::Design& design);
  // A restated RI joins the lineage of a design with a source only.
  static void restated(domain::Design& after, const domain::Design& before,
                       domain::LineageStage stage, AuthoringReport& report);

  base::Expected<AuthoringReport> stretch(const StretchOutline& request);
  base::Expected<AuthoringReport> transform_whole(std::string_view command,
                                                  const TransformDesign& request);
  base::Expected<AuthoringReport> tangent_ratio(const TangentRatioRequest& request);
  base::Expected<AuthoringReport> round_angles(const RoundAnglesRequest& request);

  // ---- Refractive index, material and planning size ---------------------------

  static EditFunction designed_ri_edit(std::optional<double> refractive_index);
  static EditFunction ri_range_edit(std::optional<domain::RiRange> range);
  static EditFunction working_ri_edit(std::optional<domain::WorkingMaterial> material);
  // `measured`: the stone's dimensions when it has any; `shown`: the plan's
  // current value of the field.
  static EditFunction dimensions_edit(SetDimensions request,
                                      std::optional<geometry::Dimensions> measured,
                                      SizeFieldValue shown);
  base::Expected<AuthoringReport> set_designed_ri(const SetDesignedRi& request);
  base::Expected<AuthoringReport> set_ri_range(const SetRiRange& request);
  base::Expected<AuthoringReport> set_working_ri(const SetWorkingRi& request);
  base::Expected<AuthoringReport> set_dimensions(const SetDimensions& request);

  // ---- Whole-design command handlers ----------------------------------------------
  // The command frame: the step's report stays readable through
  // `last_authoring_report`; the handler answers a plain success.

  base::Expected<void> handle_design_scale_outline(const StretchOutline& request);
  base::Expected<void> handle_design_set_gear(const TransformDesign& request);
  base::Expected<void> handle_design_rotate(const TransformDesign& request);
  base::Expected<void> handle_design_center(const TransformDesign& request);
  base::Expected<void> handle_design_reflect(const TransformDesign& request);
  base::Expected<void> handle_design_flip_model(const TransformDesign& request);
  base::Expected<void> handle_design_tangent_ratio(const TangentRatioRequest& request);
  base::Expected<void> handle_design_round_angles(const RoundAnglesRequest& request);
  base::Expected<void> handle_design_set_designed_ri(const SetDesignedRi& request);
  base::Expected<void> handle_design_set_ri_range(const SetRiRange& request);
  base::Expected<void> handle_design_set_working_ri(const SetWorkingRi& request);
  base::Expected<void> handle_design_set_dimensions(const SetDimensions& request);

  // ---- Caches (no lock held by the caller) ------------------------------------

  StoneFacts stone_facts_of(const base::DesignId& id) const;
  // The cached facts of the design as it stood at revision `stamp`, if the
  // cache holds them; never reconstructs.
  std::optional<StoneFacts> cached_facts(const base::DesignId& id, std::uint64_t stamp) const;
  plan::CutPlan cached_plan(const base::DesignId& id) const;
  AsCut as_cut_of(const domain::Design& design) const;
  // The Work's revision and point words as a plan reads them (document
  // mutex held).
  PlanContext plan_context() const;
  // Takes the document mutex briefly to read the revision and the wording.
  plan::CutPlan cut_plan_of(const domain::Design& design, const StoneFacts& facts) const;
  plan::CutPlan cut_plan_of(const domain::Design& design) const;
  // The design's stone facts, reconstructed now and counted.
  StoneFacts reconstructed_facts(const domain::Design& design) const;

  // ---- Files written for the user ---------------------------------------------

  // One file of an export and its content.
  struct ExportFile {
    std::filesystem::path path;
    std::span<const std::uint8_t> bytes;
  };

  // What an export is made from: the current design and its plan at the
  // revision read when the document mutex was taken, which stays held.
  struct ExportSubject {
    domain::Design design;
    plan::CutPlan plan;
    std::uint64_t revision = 0;
  };
  // `lock` holds the document mutex on entry and on return; it is let go
  // while the plan is read from its cache. Checks the expected revision
  // ("export_mutated_work") before or after the design ("design_required")
  // as `design_first` says; a Work changed meanwhile is "export_mutated_work".
  base::Expected<ExportSubject> export_subject(std::unique_lock<std::mutex>& lock,
                                               std::optional<std::uint64_t> expected_revision,
                                               bool design_first) const;
  // The report of the plan, as the request asks for it (document mutex held).
  base::Expected<report::TypedReport> build_typed_report(const ExportReport& request,
                                                         const plan::CutPlan& plan) const;
  // Refuses with "export_overwrite_confirmation_required" when an existing
  // file is to be replaced (or an earlier page removed) unconfirmed.
  base::Expected<void> ask_unconfirmed(const ExportReport& request,
                                       const std::vector<std::filesystem::path>& replaced,
                                       const std::vector<std::filesystem::path>& removed,
                                       std::uint64_t revision) const;
  // Writes every file through a temporary beside it; only once all are
  // written and flushed are they renamed into place, so a failure before
  // then leaves every destination as it was. A link at a destination is
  // replaced itself, never written through.
  base::Expected<void> write_export_files(const std::vector<ExportFile>& files) const;
  base::Expected<void> write_export_file(const std::filesystem::path& path,
                                         std::span<const std::uint8_t> bytes,
                                         bool overwrite_allowed) const;
  // Creates the file, which must not exist, owner-only and closed on exec.
  base::Expected<void> write_new_file(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes) const;
  ExportOutcome printout_outcome(std::string format, std::filesystem::path path,
                                 const report::TypedReport& report, const domain::Design& design,
                                 std::uint64_t revision,
                                 std::vector<std::filesystem::path> written) const;

  // ---- Design import (takes the document mutex itself) ------------------------

  // Adds the design the bytes hold as one step and makes it current; in the
  // untouched starter Work it takes the starter design's place. `asc_only`
  // reads the bytes as GemCad ASCII whatever they hold. The reader's
  // warnings become the last authoring report's.
  base::Expected<void> import_bytes(const ImportDesignBytes& payload, bool asc_only);
  // Reads the file through the design source, then imports its bytes.
  base::Expected<void> import_file(const ImportDesignFile& payload);
  // Whether an import now would start the Work afresh (document mutex held).
  bool import_starts_afresh() const;

  // The commands; each takes the document mutex itself.
  base::Expected<void> export_svg(const ExportReport& request);
  base::Expected<void> export_pdf(const ExportReport& request);
  base::Expected<void> export_asc(const ExportReport& request);
  base::Expected<void> print(ExportReport request);
  base::Expected<void> set_frost(const SetDesignFrost& request);
  base::Expected<void> take_recovery(const AcceptRecovery& request);

  // ---- Workflow commands (each takes the locks it needs) ----------------------

  // The mutation sequence of the workflow commands: under the document
  // mutex, copy the Work, run `change` on it (a refusal puts the copies
  // back), raise the revision, drop the accepted solid when asked, write the
  // autosave (a refusal puts the copies back), record one final step and
  // settle the Work.
  base::Expected<void> change_work(const HistoryLabel& label,
                                   const std::function<base::Expected<void>()>& change,
                                   bool drop_accepted);

  base::Expected<void> handle_machine_unbind();
  base::Expected<void> handle_machine_bind(const BindMachine& request);
  base::Expected<void> handle_machine_adopt_revision(const AdoptMachineRevision& request);
  base::Expected<void> handle_machine_rebind(const RebindMachine& request);
  base::Expected<void> handle_machine_link_detached(const LinkDetachedMachine& request);

  // Runs one of the session's edits under the machine mutex.
  base::Expected<void> edit_machine_prep(
      const std::function<base::Expected<void>(machine::MachinePrepSession&)>& edit);
  base::Expected<void> handle_machine_save_snapshot(const SaveMachineSnapshot& request);
  base::Expected<void> handle_machine_import(const ImportMachineFile& request);
  base::Expected<void> handle_machine_export(const ExportMachine& request);
  base::Expected<void> handle_machine_record_alignment(const RecordMachineAlignment& request);

  // The current design as a package command read it, and the plan of that
  // design as the command changes it, worked out with no lock held: the
  // reconstruction behind a plan is the slow part of a build, and the
  // document mutex is not held across it.
  struct PackagePlan {
    std::uint64_t revision = 0;
    std::optional<domain::Design> read;     // none: the Work had no current design
    std::optional<domain::Design> planned;  // none: the change refused the design
    plan::CutPlan plan;
  };
  using DesignChange = std::function<base::Expected<void>(domain::Design&)>;
  // Copies the current design under the document mutex, applies `change`
  // to the copy and plans it after letting the mutex go; with
  // `only_with_package`, plans nothing when the Work holds no package.
  PackagePlan plan_package(const DesignChange& change, bool only_with_package) const;
  // A workflow step (`change_work`) that builds a package: `change` runs on
  // the Work with the plan worked out beforehand for the design `adjust`
  // makes of the current one. A Work changed between the planning and the
  // step is planned again.
  base::Expected<void> change_with_package(
      const HistoryLabel& label, const DesignChange& adjust,
      const std::function<base::Expected<void>(const PackagePlan&)>& change, bool drop_accepted,
      bool only_with_package);
  // Builds a package of the current design into `project`'s instruction
  // document from `plan`; changes nothing else (document mutex held).
  // Refuses a design other than the planned one.
  base::Expected<void> replace_instruction_package(project::Project& project,
                                                   const instruction::ProjectionInputs& inputs,
                                                   const PackagePlan& plan);
  base::Expected<void> handle_instruction_build();
  base::Expected<void> handle_instruction_apply_gear(const ApplyGearProjection& request);
  base::Expected<void> handle_instruction_reverse_print(const ReverseIndexPrint& request);
  base::Expected<void> handle_instruction_reorder(const ReorderInstruction& request);
  base::Expected<void> handle_instruction_bump();

  base::Expected<void> handle_bench_start(const StartBench& request);
  base::Expected<void> handle_bench_set_current(const SetCurrentBench& request);
  base::Expected<void> handle_bench_next();
  base::Expected<void> handle_bench_previous();
  base::Expected<void> handle_bench_record_cheater(const RecordBenchCheater& request);
  base::Expected<void> handle_bench_record_grit(const RecordBenchGrit& request);
  base::Expected<void> handle_bench_record_transfer(const RecordBenchTransfer& request);
  base::Expected<void> handle_bench_checkoff();
  base::Expected<void> handle_bench_set_paper_channel(const SetPaperChannel& request);

  // Moves the replay cursor of the current design (document mutex held). A
  // refusal changes nothing.
  base::Expected<void> apply_replay_cursor(std::uint64_t count);
  void clear_replay();
  base::Expected<void> handle_replay_step(const ReplayStep& request);
  base::Expected<void> handle_replay_jump(const ReplayJump& request);
  base::Expected<void> handle_replay_rewind();

  // ---- Designs made and removed -----------------------------------------------

  base::Expected<AuthoringReport> create_design(NewDesign request);
  base::Expected<void> remove_design(RemoveDesign request);

  // ---- Dispatch -----------------------------------------------------------------

  // The frame of the authoring commands: the payload must hold `Request`
  // ("invalid_command_payload" with `command` as subject otherwise); the
  // request is moved out and `method` runs it. The report stays readable as
  // the Work's last authoring report.
  template <class Request, class Method>
  base::Expected<void> dispatch_authoring(CommandPayload payload, std::string_view command,
                                          Method method) {
    Request* request = std::get_if<Request>(&payload);
    if (request == nullptr) return invalid_payload(command);
    base::Expected<AuthoringReport> report = (this->*method)(std::move(*request));
    if (!report) return std::unexpected(std::move(report.error()));
    return {};
  }
  static base::Expected<void> invalid_payload(std::string_view command);
  // Whether a design imported now becomes the first state of the Work's
  // history: the Work is empty with nothing to undo, or is the untouched
  // starter. Takes the document mutex.
  bool import_starts_history() const;
};

// What a JobHold reaches the Work through. `mutex` is taken before the
// Work's job mutex; the Work empties `work` under it when it ends.
struct Application::JobHold::Link {
  std::mutex mutex;
  Application::Impl* work = nullptr;
};

namespace detail {

// The Work state behind a facade, for the module's own tests and benchmarks.
struct ImplAccess {
  static Application::Impl& of(Application& application) { return *application.impl_; }
  static const Application::Impl& of(const Application& application) {
    return *application.impl_;
  }
};

// The options every autosave is written with: the archive limits of every
// reader, no fault hook, the last good copy kept.
project::SaveOptions autosave_options();

// Sets the archive-size gauge from the size of the file at `path`.
void record_archive_bytes(const instrumentation::Context& context,
                          const std::filesystem::path& path);

// The on-stone facets of a design with their azimuths, and the radial fold
// of each of its tiers whose indexes form a symmetric orbit.
struct IndexedFacets {
  std::vector<double> azimuths;  // radians, parallel to `facets`
  std::vector<domain::FacetSemanticId> facets;
  std::vector<std::int32_t> folds;
};
IndexedFacets indexed_facets_on_stone(const domain::Design& design, const geometry::Solid* solid);

// Why an import gave no design: the reader's findings, or, from a reader
// that gave none, "unsupported_design_media_type" naming the file, so that
// a refused import always says why.
base::Diagnostics import_refusal(std::vector<base::Diagnostic> findings,
                                 const std::string& file_name);

// ---- Authoring helpers --------------------------------------------------------

// Whether the reference names a facet the design has: a tier of that id on
// that gear listing that index (0 read as the gear count).
bool reference_resolves(const domain::Design& design, const domain::FacetReference& reference);
// Whether every facet reference of every point resolves.
bool construction_resolves(const domain::Design& design, const domain::Construction& construction);
// Removes the constructions of tiers not in `changed` that no longer
// resolve (each tier keeps its plane); returns those tiers in tier order.
std::vector<base::TierId> detach_dangling(domain::Design& design,
                                          const std::vector<base::TierId>& changed);
// Whether any facet plane differs exactly (normal or offset), or the facets differ.
bool planes_moved(const domain::Design& before, const domain::Design& after);
// Whether both designs cut the same planes, in any order, within tolerance.
bool same_planes(const domain::Design& a, const domain::Design& b);
// Lineage upkeep after a step: an imported design without lineage starts
// one ("reangled" when only planes moved, "based_on" when the topology
// changed); a structural change turns "reangled" into "based_on".
void record_reangled(domain::Design& design, const domain::Design& previous);
void record_structural(domain::Design& design, const domain::Design& previous,
                       const std::string& previous_topology_hash);
// The design's tiers as a lineage keeps them, preform tiers left out.
std::vector<domain::SourceTier> source_tiers(const domain::Design& design);
// The refusal of a previewed step that leaves no solid.
base::Diagnostic not_solid(const domain::Design& design,
                           const geometry::Reconstruction& reconstruction,
                           const base::TierId& tier);

// The counting identifier source of a preview: every preview draws the
// same identifiers in the same order, and none from the Work's generator.
base::IdGenerator preview_ids();
// The construction points of tiers the step left alone that were on the
// stone before and are cut off after; tiers the step moved (`tier` and the
// re-solved ones) and points built on them are not examined.
std::vector<AuthoringReport::PointCutOff> points_cut_off(const domain::Design& before,
                                                         const domain::Design& after,
                                                         const AuthoringReport& report,
                                                         const base::TierId& tier);
// The fingerprint of a design's identity and facet layout by which a
// rebuilt result is known to be stale: 64 lowercase hexadecimal digits.
// Tier names, stable keys and constructions do not enter it.
std::string design_hash(const domain::Design& design);

// The registered scope or metric of this name.
instrumentation::ScopeId scope_named(std::string_view name);
instrumentation::MetricId metric_named(std::string_view name);

}  // namespace detail
}  // namespace orvel::application
