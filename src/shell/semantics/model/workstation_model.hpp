#pragma once

// The whole state of the workstation's window that is not pixels. It sits on
// one application, builds the window as a semantic tree every frame, numbers
// and checks it, and keeps a journal of what the user was told. The desktop
// makes one model after the starter project exists, reports what it measured
// and drew through the setters, asks for one snapshot per frame and sends
// every user act into the model. UI thread only: nothing here is locked.
//
// The model is a front over parts, each with a header of its own: the
// journal, the notices, the dialogs, the drawn frame, the session slot and
// the kept answers. Its member functions are grouped by concern and each
// concern lives in a source file of its own (workstation_*.cpp).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "application/application.hpp"
#include "instrumentation/instrumentation.hpp"
#include "renderer/api/renderer.hpp"
#include "report/report.hpp"
#include "shell/semantics/commands/command_surface.hpp"
#include "shell/semantics/commands/menus.hpp"
#include "shell/semantics/model/availability.hpp"
#include "shell/semantics/model/dialogs.hpp"
#include "shell/semantics/model/drawn_frame.hpp"
#include "shell/semantics/model/following.hpp"
#include "shell/semantics/model/journal.hpp"
#include "shell/semantics/model/notices.hpp"
#include "shell/semantics/model/numeric_control.hpp"
#include "shell/semantics/model/session_slot.hpp"
#include "shell/semantics/model/shown_selection.hpp"
#include "shell/semantics/model/stones_seen.hpp"
#include "shell/semantics/model/viewport_state.hpp"
#include "shell/semantics/model/window_words.hpp"
#include "shell/semantics/model/work_answers.hpp"
#include "shell/semantics/tree/focus_graph.hpp"
#include "shell/semantics/tree/tree.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell {

class WorkstationModel {
 public:
  // ---- The records of the parts, by the names callers know them by ----
  using Ports = HostPorts;
  using ExportQuestion = shell::ExportQuestion;
  using StoneSeen = shell::StoneSeen;
  using Picking = shell::Picking;
  using MeetRef = shell::MeetRef;
  using EdgeRef = shell::EdgeRef;
  using PointRef = shell::PointRef;
  using CommitKind = shell::CommitKind;
  using CommitOutcome = shell::CommitOutcome;
  using Consequences = shell::Consequences;
  using Placement = ScrollPlacement;
  using ScrollRequest = shell::ScrollRequest;
  using MenuKeys = shell::MenuKeys;
  // ---- Construction and ports ----
  WorkstationModel(application::Application& application, instrumentation::Context instrumentation);
  WorkstationModel(const WorkstationModel&) = delete;
  WorkstationModel& operator=(const WorkstationModel&) = delete;

  void install_ports();
  void set_ports(Ports ports);
  // ---- What the desktop reports ----
  void set_renderer_status(renderer::RenderStatus status);
  void degrade_renderer(std::string message);
  void set_software_presenter(std::string words, std::string reason);
  void set_viewport_preview(std::string summary);
  // Why the viewport could not draw the view it was given; empty once it drew.
  void view_failure_observed(std::string failure);
  void set_preview_progress(std::uint64_t samples, std::uint64_t target, std::string tag);
  void set_display_scale(DisplayScale scale);
  void set_numeric_locale(NumericLocale locale);
  // The decimal separator of the numeric locale: "," for de-DE, else ".".
  char decimal_separator() const { return locale == NumericLocale::de_de ? ',' : '.'; }
  void set_text_input_area(TextInputArea area);
  void set_project_path(std::filesystem::path path);
  // Where "project.exportArtifact" without a path writes next.
  void set_export_path(std::filesystem::path path);
  void add_diagnostic(ShellDiagnostic diagnostic);
  void refresh_job();
  void set_layout(WorkstationLayout layout);
  void set_dialog_pending(bool pending);
  void set_viewport_state(ViewportState state);
  void set_drawn_bounds(std::map<std::string, LogicalRect> bounds);
  void set_drawn_reasons(std::set<std::string> ids);
  void set_offscreen(std::set<std::string> ids);
  // ---- Accessors ----
  FocusGraph& focus() { return focus_graph; }
  // The Work, to read only: checks that compare what was written with it.
  const application::Application& work() const { return application; }
  NumericControl* active_angle() { return angle_control ? &*angle_control : nullptr; }
  const WorkstationLayout& layout() const { return workstation_layout; }
  const renderer::RenderStatus& renderer_status() const { return render_status; }
  application::JobStatus job_status() const;
  const std::vector<ShellDiagnostic>& diagnostics() const { return shell_diagnostics; }
  // Where the desktop last said it takes typed text; none before it said.
  const std::optional<TextInputArea>& text_input_area() const { return drawn.text_input; }
  std::uint64_t focus_rebuilds() const { return focus_rebuild_count; }
  NumericLocale numeric_locale() const { return locale; }
  const DisplayScale& scale() const { return display_scale; }
  const ViewportState& viewport_state() const { return viewport; }
  std::string window_title() const;
  bool dirty() const;
  std::string undo_shortcut() const;
  // ---- Snapshot, journal and node identity ----
  // Taking a snapshot journals what it newly shows and the focus it moved.
  std::shared_ptr<const TreeSnapshot> snapshot();
  // The gate the window's own tree passes: `freeze`, and before it every
  // enabled act the tree offers has a binding, since an act on this tree
  // runs only its node's binding of that kind or the fixed rules of ids
  // that have no node.
  static base::Expected<std::shared_ptr<const TreeSnapshot>> freeze_window(TreeSnapshot snapshot);
  void journal(JournalEntry::Kind kind, std::string subject, std::string words);
  // Both take a snapshot first, so the journal holds what is shown now.
  std::uint64_t journal_sequence();
  std::vector<JournalEntry> journal_since(std::uint64_t after);
  void focus_observed(std::string_view id);
  void focus_dropped(std::uint64_t sequence);
  std::optional<JournalEntry> focus_request();
  static bool known_node_id(std::string_view id);
  // The design's stone as the Work is now, measured and kept when it is not
  // kept yet; the const forms measure afresh what is not kept.
  const StoneSeen& stone_seen(const base::DesignId& design);
  StoneSeen stone_seen(const base::DesignId& design) const;
  std::set<std::string> faces_on_stone(const base::DesignId& design) const;
  // Keeps the stone of every design of the project and the menus' answers
  // for the Work as it is now.
  void see_work();
  std::vector<std::filesystem::path> notice_paths() const;
  // The first of `notice_paths`, or empty.
  std::filesystem::path notice_path() const;
  // ---- Key bindings ----
  bool session_owns(std::string_view command) const;
  std::optional<KeyBinding> chord_binding(std::string_view key, InputContext context) const;
  std::optional<KeyBinding> binding_for(std::string_view key, InputContext context) const;
  std::string key_for(std::string_view command, std::string_view argument) const;
  // ---- Keyboard menus ----
  std::vector<std::string> menu_keys_open() const;
  std::optional<MenuKeys> menu_keys() const;
  base::Expected<void> menu_command(std::string_view command, std::string_view argument);
  void leave_menu();
  std::optional<std::string> take_clipboard();
  // ---- Dispatch: every command the user gives ----
  base::Expected<void> dispatch(std::string_view command, std::string argument);
  base::Expected<void> dispatch_command(std::string_view command, std::string argument);
  // Both name the node acted on as the tree shows it now.
  std::string refusal_label(std::string_view command, std::string_view argument);
  base::Expected<void> refuse_on(base::Diagnostic diagnostic, std::string field, std::string typed);
  std::string acting_words(std::string_view command);
  base::Expected<void> start_with_material(std::string_view material);
  // An act on a node of the tree: the node's own binding for that kind when
  // it has bindings, else the fixed rules for its id. The request's
  // generation is not consulted, so an act on an older frame's node still
  // runs what the node stands for now.
  base::Expected<void> dispatch_action(const ActionRequest& request);
  // The activation key on the focused node.
  base::Expected<void> activate_focused();
  // ---- Results of the studio panels ----
  // Each is one undoable change of the Work; none passes the gate or records
  // a refusal, as the panel that called shows the diagnostics itself.

  // Angles in radians; as a copy, the shown design keeps its angles.
  base::Expected<void> apply_angle_optimization(base::TierId crown_tier, double crown_angle,
                                                base::TierId pavilion_tier, double pavilion_angle,
                                                bool as_copy);
  base::Expected<base::DesignId> add_generated_design(domain::Design design);
  // The width in millimetres, of the shown design.
  base::Expected<void> set_planning_width(double width);
  // The shown design's stone as a mesh file, OBJ or else binary STL; the
  // Work is unchanged.
  base::Expected<report::MeshExportStats> export_stone_mesh(const std::filesystem::path& file,
                                                            const report::MeshExportOptions& options,
                                                            bool obj);
  // ---- Panels, selection and following ----
  void follow_selection();
  void select_tier(const base::TierId& tier, application::SelectionSource source);
  void select_design(const base::DesignId& design, application::SelectionSource source);
  void select_facet(const domain::FacetSemanticId& facet, application::SelectionSource source);
  void follow_shown_focus();
  bool enter_panel(std::string_view panel);
  base::Expected<void> move_panel(bool backward);
  void follow_view_intent();
  void follow_replay();
  void rewind_replay();
  void scroll_to_selected_tier();
  void request_scroll(std::string target);
  void request_scroll(std::string target, std::vector<std::string> governors, Placement placement);
  void reveal_focused(std::string_view id);
  void menu_open_observed(std::string open_menu);
  std::string inspector_subject() const;
  std::optional<ScrollRequest> scroll_requested() const { return following.scroll_request; }
  void rebuild_focus_graph();
  std::vector<std::string> session_focus_order() const;
  const domain::Tier* selected_tier() const;
  void remember_panel_focus();
  // ---- The viewport's state and requests ----
  std::vector<ViewportRequest> take_viewport_requests();
  base::Expected<void> viewport_command(std::string_view command, std::string argument);
  void show_side(domain::FacetSide side);
  void transform_below_observed(std::size_t gears, std::size_t splits, std::size_t tier_changes);
  void draft_observed(std::string node_id, std::string text);
  void labels_drawn_observed(std::size_t candidates_seen, std::size_t drawn);
  // ---- Availability and the editing session ----
  CommandAvailability command_availability(std::string_view command, std::string_view argument) const;
  // What the command needs of the selection and the design, when it needs
  // something it lacks; the menus' answers are kept for one state of the
  // Work and the selection.
  std::optional<CommandAvailability> selection_needs(std::string_view command, std::string_view argument) const;
  bool in_session() const { return slot.session.index() != 0; }
  LiveFacetSession* editable_live_facet() { return std::get_if<LiveFacetSession>(&slot.session); }
  TransformSession* editable_transform_session() { return std::get_if<TransformSession>(&slot.session); }
  const LiveFacetSession* live_facet() const { return std::get_if<LiveFacetSession>(&slot.session); }
  const TransformSession* transform_session() const { return std::get_if<TransformSession>(&slot.session); }
  // ---- Modals, refusal fields and value fields ----
  void show_validation_modal(std::string message);
  void close_modal();
  bool modal_open() const;
  bool modal_owns(std::string_view command) const;
  bool opens_modal(std::string_view command, std::string_view argument) const;
  std::string_view refused_field() const;
  void refused_field_typed(std::string_view field, std::string typed);
  // Esc on a value field: the field shows its applied value again and its
  // refusal, if it has one, goes.
  void cancel_field(std::string_view field);
  std::vector<std::filesystem::path> refused_paths() const;
  Node refusal_node(std::string id) const;
  void mark_refusal(Node& node) const;
  // A refused typed value leaves its field as it was: when the field shows
  // its refusal from the row `refusal_row` of the tree under `root`, that
  // row says what the field still holds.
  void say_what_stays(Node& root, std::string_view refusal_row) const;
  void path_buttons(Node& node, const std::vector<std::filesystem::path>& paths,
                    std::string_view argument, bool show_copied) const;
  Node value_field(std::string command, std::string id, std::string name, std::string value,
                   std::string description) const;
  bool software_adapter() const;
  std::string backend_words() const;
  std::string presentation_caption() const;
  std::string copy_name_field() const;
  std::int32_t stone_view_gear() const;
  // ---- The window's tree ----
  // Builds the window; what Cut would do is worked out once for the build.
  Node build_tree();
  // ---- The editing sessions' side of the model ----
  std::optional<base::Diagnostic> live_block(std::string_view rest, std::string_view argument) const;
  CommitOutcome commit_outcome() const;
  // The same, worked out afresh even while a tree is being built.
  CommitOutcome worded_outcome() const;
  std::string commit_description() const;
  Node live_facet_node() const;
  // What a highlighted reference and an edge are called in the panel.
  std::string offered_name(const PointRef& reference) const;
  std::string edge_name(const LiveEdge& edge) const;
  // The direction from the point toward the viewer of the camera last
  // reported: toward the eye in perspective, along the view otherwise.
  geometry::Vec3 toward_viewer(geometry::Vec3 point) const;
  void offer_bound_actions(Node& window) const;
  std::optional<base::Diagnostic> transform_block(std::string_view rest, std::string_view argument) const;
  Node transform_node() const;
  // The selection as applying the staged transform would leave it, and
  // everything the workstation marks now; both built afresh on each call.
  std::optional<std::vector<std::string>> shown_selection() const;
  ShownSelection shown() const;
  // The design the panels show: the live preview while it would really
  // cut, the stone the tier is placed on while picking or adding, the
  // design with the edited tier in place while editing; without a live
  // session the staged transform's result, else the current design.
  const domain::Design* shown_design() const;
  // What the viewport drew: its camera, and the toolbar items and live
  // facet header lines that did not fit.
  void view_observed(geometry::Vec3 eye, geometry::Vec3 target, bool perspective);
  void toolbar_overflow_observed(std::vector<std::string> ids);
  void header_overflow_observed(std::vector<std::string> ids);
  // A live facet session stages a real cut: it evaluates, no meet is being
  // picked, and Cut would cut.
  bool live_preview_staged() const;
  // The facets of the staged tier and of the tiers it moves; empty unless a
  // real cut is staged.
  Consequences consequences() const;
  // By facet id text, the label parts of every facet of the shown design.
  std::unordered_map<std::string, terms::FacetLabelParts> facet_label_parts() const;
  std::unordered_map<std::string, std::string> facet_labels() const;
  // Tier id texts in order of preference for bare index labels.
  std::vector<std::string> bare_label_tiers() const;
  std::string session_copy_name() const;
  // Puts an opened transform session in the session slot, replacing
  // whatever was there; a name typed for an earlier session's copy goes.
  void open_session(TransformSession opened);
  bool close_ready() const { return dialogs.may_close; }
  // Puts an opened live facet session in the slot the same way.
  void open_session(LiveFacetSession opened);
  // Empties the slot and forgets a typed copy name; nothing else.
  void close_session();
  // The Work of that generation is still open and holds that design.
  bool is_bound(std::uint64_t generation, const base::DesignId& design) const;
  // Once a frame: cancels a session whose Work, design or revision moved on
  // under it, with a warning, and drops a replay return that lost its Work.
  void refresh_live();
  // Ends the live facet session; a cancelled one turns the view back.
  void end_live(bool committed);
  // The tier the live facet session re-places; null while adding one.
  const domain::Tier* own_tier() const;
  // The words for a point the mast is locked to.
  std::string lock_text(const domain::ConstructionPoint& point) const;
  base::Expected<void> dispatch_live(std::string_view command, std::string argument);
  base::Expected<void> window_command(std::string_view command);
  // Offers the meets a lock could hold, keeping `key` (a meet index, or
  // all ones for none) highlighted when it is still offered. Only while
  // picking.
  void start_picking(std::uint64_t key);
  std::optional<PointRef> highlighted() const;
  // Puts a placed lock on the session, focuses its unlock button and
  // scrolls to its row; never fails.
  base::Expected<void> lock_point(authoring::LockPlacement placement);
  std::string point_name(const PointRef& reference) const;
  const std::optional<Picking>& picking_shown() const { return slot.picking; }
  const std::optional<PickingNotice>& picking_notice_shown() const { return notices.picking_notice; }
  const std::optional<LandingReplaced>& landing_replaced_shown() const { return slot.landing_replaced; }
  const std::optional<PointDropped>& point_dropped_shown() const { return slot.point_dropped; }
  bool all_meets_shown() const { return slot.live_more; }
  base::Expected<void> dispatch_transform(std::string_view command, std::string argument);
  // ---- Words of the export notice ----
  // The words of the notice of the files the last command wrote, and the
  // names a GemCad file wrote differently.
  std::string export_words() const;
  std::string export_renames() const;

 private:
  // The parts that build the tree's sections and carry out the commands.
  friend struct PickingSteps;
  friend struct PanelSteps;
  friend struct TransformSteps;
  friend struct LiveCommands;
  friend struct CommandRoutes;
  friend struct DialogNodes;
  friend struct WindowHead;
  friend struct ProjectTreeSection;
  friend struct ViewportSection;
  friend struct StatusSections;
  friend struct InspectorSection;
  friend struct LivePanel;

  std::optional<CommandAvailability> selection_answer(std::string_view command, std::string_view argument,
                                                      const domain::Design* design, const domain::Tier* tier) const;
  WorkAnswers::Stamp answers_stamp() const;
  // Keeps the answers the menus of the workspace ask for.
  void keep_answers();
  // The menus of the workspace as shown: with "Accept recovery" on the File
  // menu while the autosave offers a recovery.
  const WorkspaceSpec& menus_shown() const;
  // The recovery the autosave offered is settled: taken, or the Work saved
  // or replaced. Its notice and its diagnostics row go.
  void settle_recovery();
  // After a studio panel changed the Work: the change is named as the
  // latest, as a command's is, and the focus and selection catch up.
  void studio_change_made(std::uint64_t token_before);
  // The latest change named by the step it left on top of the history.
  void name_latest_change();

  // An act on a node runs its binding of the act's kind; a typed value
  // names the field while the command runs.
  base::Expected<void> run_binding(std::string_view id, ActionKind kind, const Binding& binding,
                                   const std::string& value);
  // The fixed rules of ids that have no node with bindings: the acts on
  // items not shown now, data rows, the viewport's own buttons, the
  // diagnostics' rows and the live facet panel's controls.
  base::Expected<void> act_by_id(const ActionRequest& request);
  // The live facet panel's controls acted on by id while a session is
  // open; none when no rule of the panel takes the act.
  std::optional<base::Expected<void>> live_act_by_id(const ActionRequest& request);

  // The angle field names the project tree's item of its tier; while the
  // tree does not list that item the link is left out, so the frame still
  // freezes.
  static void unlink_unlisted_tier(Node& window);

  // ---- What the model sits on ----
  application::Application& application;
  instrumentation::Context instrumentation;
  FocusGraph focus_graph;
  WorkstationLayout workstation_layout;
  renderer::RenderStatus render_status;
  RendererWords renderer_words;
  std::vector<application::SelectionObject> selection_at_live_start;
  std::vector<ShellDiagnostic> shell_diagnostics;
  // ---- The tier-angle field and the editing session ----
  std::optional<NumericControl> angle_control;
  SessionSlot slot;
  std::string acting_field;
  std::string acting_value;
  std::optional<Refusal> refusal;
  // ---- The parts ----
  Following following;
  Journal journal_log;
  Notices notices;
  Dialogs dialogs;
  DrawnFrame drawn;
  // What Cut would do, kept only while one tree is being built: nothing
  // changes the model then, and many nodes ask.
  std::optional<CommitOutcome> outcome_in_build;
  // ---- The host's ports and the node being acted on ----
  std::optional<Ports> ports;
  std::string acting_node;

  WindowMode window_mode;
  bool diagnostics_details = false;
  AngleEditMarks angle_edit;
  // ---- The viewport ----
  ViewportState viewport;
  std::string view_at_live_start;
  std::string side_view_in_live;
  std::uint64_t focus_rebuild_count = 0;
  std::vector<ViewportRequest> viewport_requests;
  // ---- The Work and its files ----
  std::uint64_t work_generation = 0;
  std::filesystem::path project_path;
  std::filesystem::path export_path;
  std::uint64_t generation = 0;  // of the last snapshot
  StonesSeen stones_seen;
  std::uint64_t saved_token = 0;
  DisplayScale display_scale;
  NumericLocale locale = NumericLocale::en_us;
  WorkAnswers work_answers;

  // Not a field of the state the user sees: the failed job "job.failed" was
  // last added for, so a job that stays failed is listed once.
  std::string failed_job_listed;
};

}  // namespace orvel::shell
