#pragma once

// The whole state of the workstation's window that is not pixels. It sits on
// one application, builds the window as a semantic tree every frame, numbers
// and checks it, and keeps a journal of what the user was told. The desktop
// makes one model after the starter project exists, reports what it measured
// and drew through the setters, asks for one snapshot per frame and sends
// every user act into the model. UI thread only: nothing here is locked.
//
// One class, one header; its members are grouped by concern and each concern
// lives in a source file of its own (workstation_*.cpp).

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "application/application.hpp"
#include "authoring/live_facet/live_facet.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "geometry/geometry.hpp"
#include "instrumentation/instrumentation.hpp"
#include "optics/materials.hpp"
#include "plan/plan.hpp"
#include "renderer/api/renderer.hpp"
#include "report/report.hpp"
#include "shell/semantics/detail/command_surface.hpp"
#include "shell/semantics/detail/focus_graph.hpp"
#include "shell/semantics/detail/live_facet.hpp"
#include "shell/semantics/detail/menus.hpp"
#include "shell/semantics/detail/numeric_control.hpp"
#include "shell/semantics/detail/point_words.hpp"
#include "shell/semantics/detail/quantities.hpp"
#include "shell/semantics/detail/transform_session.hpp"
#include "shell/semantics/detail/tree.hpp"
#include "shell/semantics/detail/viewport_state.hpp"

namespace orvel::shell {

// Whether a command can run now, and why not: the same words on a disabled
// menu item, in a refusal and in the journal.
struct CommandAvailability {
  bool available = true;
  std::string reason;               // empty when available
  std::optional<base::Code> code;   // none when available
};

// A diagnostic of the shell itself, shown in the diagnostics panel.
struct ShellDiagnostic {
  base::Code code;
  std::string severity;  // "note", "warning" or "error"
  std::string message;   // the sentence, or a taken-over diagnostic's message key
  std::string action;    // a command that acts on it, or empty
};

// One shell event the harness and tests read back.
struct JournalEntry {
  enum class Kind : std::int32_t {
    refusal = 0,   // subject: the command or field; words: the sentence
    focus = 1,     // subject: the node; words: empty, or "dropped"
    message = 2,   // a warning node newly shown, with its value
    notice = 3,    // a ".notice" node newly shown, with its value
    unworded = 4,  // a code shown without words
  };
  std::uint64_t sequence = 0;
  Kind kind = Kind::refusal;
  std::string subject;
  std::string words;

  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// Where typed text goes, logical pixels, with the scales it was measured at.
struct TextInputArea {
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  double display_scale = 1.0;
  double user_scale = 1.0;

  friend bool operator==(const TextInputArea&, const TextInputArea&) = default;
};

// What the workstation marks as worked on, in the view, the tree and the
// focus, gathered once so every reader of a frame sees the same answer.
struct ShownSelection {
  struct Mark {
    geometry::Vec3 position;  // on the stone before the transform
    std::string label;        // "Meet lost, 2 of 3"
    friend bool operator==(const Mark&, const Mark&) = default;
  };
  std::optional<base::DesignId> design;
  std::vector<base::TierId> tiers;
  std::vector<std::string> facets;  // facet id texts of the current design
  std::vector<std::string> marked;  // facet id texts of the drawn design
  bool selection_hidden = false;
  std::string focus;
  std::optional<domain::FacetSide> side;
  std::vector<Mark> lost_meets;
  friend bool operator==(const ShownSelection&, const ShownSelection&) = default;
};

class WorkstationModel {
 public:
  // ---- Records kept by the model -------------------------------------------

  // Hands written files and folders to the operating system, and where
  // printable files are written.
  struct Ports {
    std::shared_ptr<report::OpenExternalPort> open_external;
    std::filesystem::path print_directory;
  };

  // Why the last act was not applied.
  struct Refusal {
    std::string text;
    std::uint64_t sequence = 0;  // its journal entry
    std::string field;           // the value field it belongs to, or empty
    std::string typed;           // what was typed into that field
    std::string retyped;         // typed there since, when it differs
    base::Code code = "live_facet_blocked";
    std::string command;
    std::vector<std::filesystem::path> paths;  // files a refused print names
  };

  // What the live facet panel says after meet picking stopped or missed.
  struct PickingNotice {
    base::Code code = "notice.picking_stopped";
    std::string text;
  };

  // An export that would replace or remove files, waiting for an answer.
  struct ExportQuestion {
    std::string command;
    std::string path;
    std::vector<std::filesystem::path> replaces;
    std::vector<std::filesystem::path> removes;
    std::uint64_t revision = 0;
  };

  // The new-design dialog's texts as shown, in the numeric locale.
  struct NewDesignDialog {
    std::array<std::string, 3> sizes;  // length, width, height
    std::string gear;
  };

  // Where a replay returns to.
  struct ReplayReturn {
    application::SelectionModel selection;
    std::string focus;
    std::uint64_t work_generation = 0;
    base::DesignId design;
  };

  // How the drawing side places nodes it scrolls into view.
  enum class Placement : std::int32_t { as_needed = 0, top = 1 };

  // A request to the drawing side to scroll a node into view; served once,
  // known by its number.
  struct ScrollRequest {
    std::uint64_t sequence = 0;
    std::string target;
    std::vector<std::string> governors;
    Placement placement = Placement::as_needed;
  };

  // The keyboard walk of the menu bar, as the desktop shows it.
  struct MenuKeys {
    std::string focused;
    std::vector<std::string> open;  // the chain of open menus, outermost first
  };

  // What a design's stone looked like when last measured. Another Work may
  // hold a design of the same id at the same revision, so the Work counts.
  struct StoneSeen {
    std::uint64_t work_generation = 0;
    std::uint64_t revision = 0;
    std::set<std::string> faces;  // facet id texts with a face on the stone
    std::optional<geometry::Outline> outline;
  };

  // The live facet session's notices and its meet picking.
  struct PointDropped {
    std::uint64_t count = 0;  // locked points a typed value discarded
    std::string typed;        // "angle" or "index"
    authoring::Mast mast;     // the mast right after the change
  };
  struct LandingReplaced {
    std::variant<domain::MeetPoint, domain::BetweenPoint, domain::FixedPoint> landing;
    authoring::Mast mast;
  };
  struct Picking {
    authoring::PickCandidates candidates;
    std::uint64_t cursor = 0;
    bool on_edge = false;
    std::string return_focus;
  };

  // What the viewport and the live facet panel highlight: a meet of the
  // live stone, or a point on an edge (the ratio measured from `from`).
  struct MeetRef {
    std::uint64_t meet = 0;
    friend bool operator==(const MeetRef&, const MeetRef&) = default;
  };
  struct EdgeRef {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    double ratio = 0.5;
    friend bool operator==(const EdgeRef&, const EdgeRef&) = default;
  };
  using PointRef = std::variant<MeetRef, EdgeRef>;

  // What Cut would do with the tier on the mast.
  enum class CommitKind : std::int32_t {
    refused = 0,
    unchanged = 1,
    cuts_nothing = 2,
    cuts = 3,
    cuts_away = 4,
    armed = 5,
  };
  struct CommitOutcome {
    CommitKind kind = CommitKind::refused;
    std::optional<base::Code> code;
    std::string words;
    bool touches = false;

    // The refusal sentence of Cut: the words without a leading
    // "Cannot cut: " and one final full stop.
    std::string reason() const;
  };

  // What the tier on the mast occupies, for the viewport's drawing.
  struct Consequences {
    std::set<std::string> tier_facets;
    std::set<std::string> follower_facets;
  };

  using Session = std::variant<std::monostate, LiveFacetSession, TransformSession>;

  // ---- Construction and ports ----------------------------------------------

  WorkstationModel(application::Application& application, instrumentation::Context instrumentation);
  WorkstationModel(const WorkstationModel&) = delete;
  WorkstationModel& operator=(const WorkstationModel&) = delete;

  void install_ports();
  void set_ports(Ports ports);

  // ---- What the desktop reports --------------------------------------------

  void set_renderer_status(renderer::RenderStatus status);
  void degrade_renderer(std::string message);
  void set_software_presenter(std::string words, std::string reason);
  void set_viewport_preview(std::string summary);
  void set_preview_progress(std::uint64_t samples, std::uint64_t target, std::string tag);
  void set_display_scale(DisplayScale scale);
  void set_numeric_locale(NumericLocale locale);
  void set_text_input_area(TextInputArea area);
  void set_project_path(std::filesystem::path path);
  void add_diagnostic(ShellDiagnostic diagnostic);
  void refresh_job();
  void set_layout(WorkstationLayout layout);
  void set_dialog_pending(bool pending);
  void set_viewport_state(ViewportState state);
  void set_drawn_bounds(std::map<std::string, LogicalRect> bounds);
  void set_drawn_reasons(std::set<std::string> ids);
  void set_offscreen(std::set<std::string> ids);

  // ---- Accessors -----------------------------------------------------------

  FocusGraph& focus() { return focus_graph; }
  // The Work, to read only: checks that compare what was written with it.
  const application::Application& work() const { return application; }
  NumericControl* active_angle() { return angle_control ? &*angle_control : nullptr; }
  const WorkstationLayout& layout() const { return workstation_layout; }
  const renderer::RenderStatus& renderer_status() const { return render_status; }
  application::JobStatus job_status() const;
  const std::vector<ShellDiagnostic>& diagnostics() const { return shell_diagnostics; }
  std::optional<TextInputArea> text_input_area() const { return text_input; }
  std::uint64_t focus_rebuilds() const { return focus_rebuild_count; }
  NumericLocale numeric_locale() const { return locale; }
  const DisplayScale& scale() const { return display_scale; }
  const ViewportState& viewport_state() const { return viewport; }
  std::string window_title() const;
  bool dirty() const;
  std::string undo_shortcut() const;

  // ---- Snapshot, journal and node identity ---------------------------------

  std::shared_ptr<const TreeSnapshot> snapshot() const;
  void sync_focus() const;
  void sync_shown(const Node& root) const;
  void journal(JournalEntry::Kind kind, std::string subject, std::string words) const;
  std::uint64_t journal_sequence() const;
  std::vector<JournalEntry> journal_since(std::uint64_t after) const;
  void focus_observed(std::string_view id);
  void focus_dropped(std::uint64_t sequence);
  std::optional<JournalEntry> focus_request() const;
  static bool known_node_id(std::string_view id);
  const StoneSeen& stone_seen(const base::DesignId& design) const;
  const std::set<std::string>& faces_on_stone(const base::DesignId& design) const;
  std::vector<std::filesystem::path> notice_paths() const;
  std::filesystem::path notice_path() const;

  // ---- Key bindings ----------------------------------------------------------

  bool session_owns(std::string_view command) const;
  std::optional<KeyBinding> chord_binding(std::string_view key, InputContext context) const;
  std::optional<KeyBinding> binding_for(std::string_view key, InputContext context) const;
  std::string key_for(std::string_view command, std::string_view argument) const;

  // ---- Keyboard menus ----------------------------------------------------------

  std::vector<std::string> menu_keys_open() const;
  std::optional<MenuKeys> menu_keys() const;

  // ---- Dispatch: every command the user gives ---------------------------------

  base::Expected<void> dispatch(std::string_view command, std::string argument);
  base::Expected<void> dispatch_command(std::string_view command, std::string argument);
  std::string refusal_label(std::string_view command, std::string_view argument) const;
  base::Expected<void> refuse_on(base::Diagnostic diagnostic, std::string field, std::string typed);
  std::string acting_words(std::string_view command) const;
  base::Expected<void> start_with_material(std::string_view material);
  // An act on a node of the tree: the node's own binding for that kind when
  // it has bindings, else the fixed rules for its id. The request's
  // generation is not consulted, so an act on an older frame's node still
  // runs what the node stands for now.
  base::Expected<void> dispatch_action(const ActionRequest& request);
  // The activation key on the focused node.
  base::Expected<void> activate_focused();

  // ---- Results of the studio panels ------------------------------------------------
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

  // ---- Keyboard menus ---------------------------------------------------------------

  base::Expected<void> menu_command(std::string_view command, std::string_view argument);
  void leave_menu();
  std::optional<std::string> take_clipboard();

  // ---- Panels, selection and following -----------------------------------------------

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
  std::optional<ScrollRequest> scroll_requested() const { return scroll_request; }

  // ---- The viewport's state and requests ---------------------------------------------

  std::vector<ViewportRequest> take_viewport_requests();
  base::Expected<void> viewport_command(std::string_view command, std::string argument);
  void show_side(domain::FacetSide side);
  void transform_below_observed(std::size_t gears, std::size_t splits, std::size_t tier_changes);
  void draft_observed(std::string node_id, std::string text);
  void labels_drawn_observed(std::size_t candidates_seen, std::size_t drawn);

  // ---- Availability and the editing session ------------------------------------

  CommandAvailability command_availability(std::string_view command, std::string_view argument) const;
  // What the command needs of the selection and the design, when it needs
  // something it lacks; kept for one state of the Work and the selection.
  std::optional<CommandAvailability> selection_needs(std::string_view command, std::string_view argument) const;
  bool in_session() const { return session.index() != 0; }
  LiveFacetSession* editable_live_facet() { return std::get_if<LiveFacetSession>(&session); }
  TransformSession* editable_transform_session() { return std::get_if<TransformSession>(&session); }
  const LiveFacetSession* live_facet() const { return std::get_if<LiveFacetSession>(&session); }
  const TransformSession* transform_session() const { return std::get_if<TransformSession>(&session); }

  // ---- Modals, refusal fields and value fields -----------------------------------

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
  void path_buttons(Node& node, const std::vector<std::filesystem::path>& paths,
                    std::string_view argument, bool show_copied) const;
  Node value_field(std::string command, std::string id, std::string name, std::string value,
                   std::string description) const;
  bool software_adapter() const;
  std::string backend_words() const;
  std::string presentation_caption() const;
  std::string copy_name_field() const;
  std::int32_t stone_view_gear() const;

  // ---- The window's tree -----------------------------------------------------------

  Node build_tree() const;

  // ---- Panels, selection and focus following ---------------------------------------

  void rebuild_focus_graph();
  std::vector<std::string> session_focus_order() const;
  const domain::Tier* selected_tier() const;
  void remember_panel_focus();

  // ---- The editing sessions' side of the model ----------------------------------------

  std::optional<base::Diagnostic> live_block(std::string_view rest, std::string_view argument) const;
  CommitOutcome commit_outcome() const;
  // The same, worked out afresh even while a tree is being built.
  CommitOutcome worded_outcome() const;
  std::string commit_description() const;
  Node live_facet_node() const;
  // Makers and passes of the live facet panel's tree.
  std::string with_key(std::string name, std::string_view command, std::string_view argument) const;
  Node live_button(std::string id, std::string name, std::string description, std::string_view verb,
                   std::string argument) const;
  std::string freedom_words(authoring::Hold hold, std::string_view phrase) const;
  static int panel_rank(const Node& child);
  void bind_live_actions(Node& node) const;
  // What a highlighted reference and an edge are called in the panel.
  std::string offered_name(const PointRef& reference) const;
  std::string edge_name(const LiveEdge& edge) const;
  Node close_question_node() const;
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
  bool close_ready() const { return may_close; }
  // Puts an opened live facet session in the slot the same way.
  void open_session(LiveFacetSession opened);
  // Empties the slot and forgets a typed copy name; nothing else.
  void close_session();
  // Stops adding a meet and forgets the picked edge.
  void leave_adding();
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
  // Leaves picking and gives the focus back.
  void return_from_picking();
  // Leaves picking because another command ran, and says so.
  void end_picking(std::string_view command);
  std::optional<PointRef> highlighted() const;
  // Puts a placed lock on the session, focuses its unlock button and
  // scrolls to its row; never fails.
  base::Expected<void> lock_point(authoring::LockPlacement placement);
  std::string point_name(const PointRef& reference) const;
  const std::optional<Picking>& picking_shown() const { return picking; }
  const std::optional<PickingNotice>& picking_notice_shown() const { return picking_notice; }
  const std::optional<LandingReplaced>& landing_replaced_shown() const { return landing_replaced; }
  const std::optional<PointDropped>& point_dropped_shown() const { return point_dropped; }
  bool all_meets_shown() const { return live_more; }
  base::Expected<void> dispatch_transform(std::string_view command, std::string argument);

  // ---- Dialog nodes --------------------------------------------------------------------

  Node copy_name_dialog_node() const;
  Node new_design_dialog_node() const;
  Node export_question_node() const;
  // The words of the notice of the files the last command wrote, and the
  // names a GemCad file wrote differently.
  std::string export_words() const;
  std::string export_renames() const;

 private:
  // Groups of the command routing; each gives nothing for a command it does
  // not take.
  std::optional<base::Expected<void>> project_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> design_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> selection_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> tier_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> view_command(std::string_view command, const std::string& argument);
  std::optional<base::Expected<void>> output_command(std::string_view command, const std::string& argument);
  // The id rules of an act on a node without bindings; each gives nothing
  // for a request it does not take, so the next rule may.
  std::optional<base::Expected<void>> invoke_rule(std::string_view id, const std::string& value);
  std::optional<base::Expected<void>> diagnostic_rule(std::string_view id);
  std::optional<base::Expected<void>> select_rule(std::string_view id);
  std::optional<base::Expected<void>> live_facet_rule(std::string_view id, ActionKind kind, const std::string& value);
  std::optional<base::Expected<void>> live_facet_invoke(LiveFacetSession& live, std::string_view id);
  std::optional<base::Expected<void>> angle_field_rule(std::string_view id, ActionKind kind, const std::string& value);
  // The report exports and the printout, with the replace question; the
  // notice's buttons that copy or open the files it names; the semantic
  // text form written to a file.
  base::Expected<void> export_report(std::string_view command, const std::string& argument);
  base::Expected<void> notice_files(std::string_view command, const std::string& argument);
  base::Expected<void> export_artifact(const std::string& argument);
  void replace_work_done(std::filesystem::path path);
  static std::vector<std::string> new_design_focus();
  base::Expected<void> new_design(std::string sizes_and_gear);
  base::Expected<void> new_design_dialog_command(std::string_view command, std::string argument);

  std::optional<CommandAvailability> selection_answer(std::string_view command, std::string_view argument,
                                                      const domain::Design* design, const domain::Tier* tier) const;

  // Steps of the tree builder.
  Node menu_bar_node() const;
  Node command_strip_node() const;
  Node command_item(std::string id, std::string command, std::string argument, std::string name,
                    std::string description) const;
  std::string window_description() const;
  std::vector<Node> presentation_children() const;
  Node validation_modal_node() const;
  // The window's sections, each in its fixed place.
  Node project_tree_section() const;
  Node facet_table_section() const;
  Node viewport_section() const;
  Node preview_caption_node() const;
  std::optional<Node> tiers_shown_node() const;
  // The viewport's own controls, after its two status lines: its render
  // settings in gem mode, and the banner and pick candidates of an open
  // session; the facet ids and lost-meet words it marks.
  std::vector<Node> viewport_children() const;
  Node viewport_render_node() const;
  void viewport_session_nodes(std::vector<Node>& nodes) const;
  std::string banner_lock_words(const LiveFacetSession& live) const;
  Node inspector_section() const;
  std::optional<Node> export_notice_node() const;
  std::optional<Node> design_name_node() const;
  void tier_rows(const domain::Design& design, const domain::Tier& tier, const plan::CutPlan& plan,
                 std::vector<Node>& rows) const;
  Node tier_angle_field(const domain::Design& design, const domain::Tier& tier) const;
  // The angle field names the project tree's item of its tier; while the
  // tree does not list that item the link is left out, so the frame still
  // freezes.
  static void unlink_unlisted_tier(Node& window);
  void construction_rows(const domain::Design& design, const domain::Tier& tier,
                         const authoring::TierReadout& readout, const plan::CutStep* step,
                         std::vector<Node>& rows) const;
  // A button for a command with no argument, enabled as the command is; with
  // `says_why` a disabled one's description ends with the reason.
  Node button_row(std::string id, std::string name, std::string description, std::string_view command,
                  bool says_why) const;
  void design_rows(const domain::Design& design, const plan::CutPlan& plan, std::vector<Node>& rows) const;
  void ri_rows(const domain::Design& design, std::vector<Node>& rows) const;
  std::optional<Node> blank_faces_node(const domain::Design& design) const;
  Node lineage_node(const domain::Design& design, const plan::CutPlan& plan) const;
  void size_rows(const plan::CutPlan& plan, std::vector<Node>& rows) const;
  Node work_status_section() const;
  Node diagnostics_section() const;
  Node job_section() const;
  std::string export_line(std::string words) const;
  // Where Replay stands on the current design, as the work status says it.
  std::string replay_words() const;

  // ---- Panels and focus following ----
  // The panel that holds a node ("project-tree", "inspector", "facet-table",
  // "viewport"), or empty for the command strip, diagnostics, menus and
  // modals.
  static std::string_view panel_of(std::string_view id);
  // The inspector's own stops for the panel keys, in its order.
  static std::vector<std::string> inspector_stops(const Node& inspector);
  // Focuses `id` in the first of the panels, the field and the viewport
  // that lists it.
  bool place(std::string_view id);
  void remake_angle_field(const domain::Tier& tier);
  // The tier of that id in any design of the project, or null.
  const domain::Tier* tier_in_project(const base::TierId& tier) const;
  // The Work and the design a replay return was recorded in are still open.
  bool replay_still_bound(const ReplayReturn& kept) const;
  // The groups of the live facet panel, in its build order.
  // Each reads what Cut would do from `outcome`, worked out once per build.
  Node live_status_node(const LiveFacetSession& live, const CommitOutcome& outcome) const;
  void live_head_nodes(const LiveFacetSession& live, const CommitOutcome& outcome, std::vector<Node>& out) const;
  void live_cut_nodes(const LiveFacetSession& live, const CommitOutcome& outcome, std::vector<Node>& out) const;
  void live_mast_nodes(const LiveFacetSession& live, std::vector<Node>& out) const;
  void live_meet_nodes(const LiveFacetSession& live, std::vector<Node>& out) const;
  Node live_two_point_node(const LiveFacetSession& live) const;
  void live_edge_nodes(const LiveFacetSession& live, std::vector<Node>& out) const;
  void live_cost_nodes(const LiveFacetSession& live, const CommitOutcome& outcome, bool after_fields,
                       std::vector<Node>& out) const;
  // Carries out one live facet command once the slot and lifecycle checks
  // are made.
  base::Expected<void> run_live(std::string_view command, std::string argument);
  // Its families of verbs; each gives nothing for a verb it does not take.
  base::Expected<void> open_live(std::string_view verb, const std::string& value);
  base::Expected<void> commit_live();
  std::optional<base::Expected<void>> mast_verb(std::string_view verb, const std::string& value);
  std::optional<base::Expected<void>> lock_verb(std::string_view verb, const std::string& value);
  std::optional<base::Expected<void>> picking_verb(std::string_view verb, const std::string& value);
  // Typed indexes drop the points after the first when the locks let them.
  void apply_index_change(authoring::Mast mast, authoring::Hold index_hold);
  // Steps of the transform commands, once `transform_block` let them pass.
  base::Expected<void> open_transform(TransformKind kind, std::optional<std::uint32_t> gear);
  void reference_from_argument(std::string_view argument);
  base::Expected<void> change_transform_setting(std::string_view verb, std::string argument);
  base::Expected<void> fill_transform(std::string_view verb);
  base::Expected<void> apply_transform();
  base::Expected<void> apply_transform_to_copy(const std::string& argument);
  base::Expected<void> set_pending_copy_name(const std::string& argument);

  std::map<std::string, std::string> panel_focus;
  std::string inspector_focus_subject;
  std::optional<domain::FacetSide> followed_side;
  std::string view_before_follow;
  std::optional<ReplayReturn> replay_return;
  std::string replay_notice;

  // ---- What the model sits on ----
  application::Application& application;
  instrumentation::Context instrumentation;
  FocusGraph focus_graph;
  WorkstationLayout workstation_layout;
  renderer::RenderStatus render_status;
  std::string viewport_preview;
  std::vector<application::SelectionObject> selection_at_live_start;
  std::uint64_t preview_samples = 0;
  std::uint64_t preview_target = 0;
  std::string preview_tag;
  std::vector<ShellDiagnostic> shell_diagnostics;

  // ---- The tier-angle field and the editing session ----
  std::optional<NumericControl> angle_control;
  Session session;
  std::string acting_field;
  std::string acting_value;
  std::optional<Refusal> refusal;
  std::uint64_t live_sessions = 0;

  // ---- Journal and focus handshake (changed by the const snapshot) ----
  mutable std::deque<JournalEntry> journal_entries;
  mutable std::uint64_t last_sequence = 0;
  mutable std::uint64_t focus_requests_seen = 0;
  mutable std::optional<JournalEntry> pending_focus;
  std::string observed_focus;
  mutable std::set<std::pair<std::string, std::string>> shown_messages;

  // ---- The live facet session's confirmations, notices and picking ----
  std::int32_t pending_confirm = 0;
  std::optional<LandingReplaced> landing_replaced;
  std::optional<PointDropped> point_dropped;
  std::optional<Picking> picking;
  bool live_more = false;  // every meet listed, not only those on the facet
  // What Cut would do, kept only while one tree is being built: nothing
  // changes the model then, and many nodes ask.
  mutable std::optional<CommitOutcome> outcome_in_build;
  mutable bool building_tree = false;

  // ---- Notices of the last command ----
  bool notice_paths_shown = false;
  std::optional<PickingNotice> picking_notice;
  std::string change_words;
  std::string material_start;
  std::uint64_t material_start_token = 0;
  std::optional<ScrollRequest> scroll_request;
  std::vector<std::string> header_overflow;
  std::string menu_open;
  std::string menu_focus;
  std::optional<std::string> clipboard;
  std::uint64_t copied_paths = 0;
  bool copied_from_refusal = false;
  bool save_notice = false;
  std::string command_notice;
  std::vector<std::string> toolbar_overflow;
  std::optional<Ports> ports;
  std::string acting_node;

  // ---- Presentation view and renderer words ----
  bool presentation = false;
  std::string panel_to_restore;
  bool presentation_caption_hidden = false;
  bool diagnostics_details = false;
  std::string software_adapter_name;
  std::string software_adapter_reason;

  // ---- Dialogs ----
  std::optional<NewDesignDialog> new_design_dialog;
  geometry::Vec3 view_eye{3.0, 3.0, 3.0};
  geometry::Vec3 view_target{0.0, 0.0, 0.0};
  bool view_perspective = true;
  std::optional<std::string> copy_name_for_session;
  bool copy_name_open = false;
  std::string copy_name;
  std::optional<ExportQuestion> export_question;

  // ---- Consequences of the last angle edit ----
  std::optional<base::TierId> consequence_tier;
  std::vector<authoring::LostMeet> lost_meets;
  std::vector<std::string> uncovered_blank_faces;

  // ---- Closing the window and file dialogs ----
  bool close_question_open = false;
  bool may_close = false;
  bool dialog_pending = false;

  // ---- What the desktop drew last frame ----
  ViewportState viewport;
  std::string view_at_live_start;
  std::string side_view_in_live;
  std::map<std::string, LogicalRect> drawn_bounds;
  std::set<std::string> unfinite_bounds_noted;  // nodes whose non-finite bounds were noted
  std::set<std::string> drawn_reasons;
  std::set<std::string> offscreen;
  std::uint64_t focus_rebuild_count = 0;
  std::array<std::uint64_t, 3> transform_below{};
  std::string draft_field;
  std::string draft_text;
  std::array<std::uint64_t, 2> labels_drawn{};
  std::vector<ViewportRequest> viewport_requests;

  // ---- The Work and its files ----
  std::uint64_t work_generation = 0;
  std::optional<TextInputArea> text_input;
  std::filesystem::path project_path;
  std::filesystem::path export_path;
  std::string validation_message;
  mutable std::uint64_t generation = 0;
  mutable std::map<base::DesignId, std::optional<StoneSeen>> stones_seen;
  std::uint64_t saved_token = 0;
  DisplayScale display_scale;
  NumericLocale locale = NumericLocale::en_us;

  // The answers of `selection_needs` for one state of the Work (its
  // generation, history and revision) and of the selection.
  struct WorkAnswers {
    struct Stamp {
      std::uint64_t work_generation = 0;
      std::uint64_t history_token = 0;
      std::uint64_t revision = 0;
      base::DesignId design;
      base::TierId tier;
      friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    Stamp stamp;
    std::map<std::string, std::optional<CommandAvailability>, std::less<>> answers;
  };
  mutable WorkAnswers work_answers;

  // Not a field of the state the user sees: the failed job "job.failed" was
  // last added for, so a job that stays failed is listed once.
  std::string failed_job_listed;
};

// Where a label beside a ring over the viewport goes, and how many rings
// it touches there.
struct OverlayPlacement {
  double x = 0.0;
  double y = 0.0;
  std::uint64_t overlaps = 0;
};

// The size text of the viewport stone.
struct PreviewSize {
  std::string text;
  bool planned = false;
  std::string unrounded_note;
};

PreviewSize preview_size(const domain::Design* design, double width_mm, NumericLocale locale);

OverlayPlacement layout_overlays(const LogicalRect& area, const std::vector<OverlayRing>& rings, std::size_t index,
                                 double width, double height);

// The lines about one cutting step that the inspector shows beside a tier:
// Korvand's mark on an instruction written before a later change, then what
// the step recuts; each only when it has words.
std::vector<Node> cutting_step_rows(const plan::CutPlan& plan, const plan::CutStep& step, NumericLocale locale);

namespace detail {

std::string phase_name(application::JobPhase phase);
std::string envelope_token(project::EnvelopeKind kind);
std::string degrees_text(double radians);
// The text without leading and trailing spaces.
std::string trimmed(std::string_view text);
// One row of the Size and weight table: its key in node ids and command
// arguments, its label and help, and the plan value it shows and sets.
struct SizeFieldSpec {
  std::string_view key;
  std::string_view label;
  std::string_view help;
  application::SizeField field = application::SizeField::width;
};
const std::array<SizeFieldSpec, 8>& size_field_specs();
// Per key of the table, the text its row shows; empty without a value.
std::map<std::string, std::string> size_field_values(const plan::CutPlan& plan,
                                                     NumericLocale locale);
// The refractive index and material commands, and the planning size.
base::Expected<void> ri_command(application::Application& application, NumericLocale locale, std::string_view command,
                                std::string argument);
base::Expected<void> size_command(application::Application& application, NumericLocale locale,
                                  std::string_view acting_node, std::string argument);
// The catalogue row a typed material name means, or null.
const optics::MaterialConstants* catalog_material(std::string_view name);
void append_application_diagnostics(const application::Application& application,
                                    std::vector<ShellDiagnostic>& out);

// The tiers with at least one facet on the stone; none while no face is
// known.
std::set<base::TierId> tiers_on_stone(const std::vector<domain::FacetInstance>& facets,
                                      const std::set<std::string>& faces);

Node panel_node(std::string id, std::string name, Role role);
Node status_node(std::string id, std::string name, std::string value);
Node status_line(std::string id, std::string name, std::string value);
// A button of the session panels: enabled, or disabled with the reason
// appended to its description; not drawn yet, so its bounds are zero.
Node button_node(std::string id, std::string name, std::string description, bool enabled,
                 std::string reason);
// The node with one more binding; a binding that takes the value hands the
// action's typed value to the command in place of `argument`.
Node bound(Node node, ActionKind kind, std::string command, std::string argument, bool takes_value);
// A numeric field of the session panels: read only, or typed and, with
// `stepping`, stepped by one notch either way.
Node field_node(std::string id, std::string name, std::string value, std::string description,
                bool read_only, bool stepping);

// The viewport's nodes: a control enabled, or disabled with the reason in
// its description; one choice of a setting, bound only while enabled.
Node viewport_control(std::string id, Role role, std::string name, std::string value, std::string description,
                      bool enabled, std::string_view reason);
Node viewport_option(std::string id, std::string name, std::string command, std::string argument, bool selected,
                     bool enabled, std::string description);
// What the live facet panel's Cancel button says it does.
std::string live_cancel_description(const LiveFacetSession& live);

// The words for the material and RI the gem preview draws with; `note` is
// empty or a text whose first character the catalogue form drops.
std::string preview_material_words(const application::WorkingRi& ri, NumericLocale locale,
                                   const std::string& note);

}  // namespace detail

}  // namespace orvel::shell
