#pragma once

// What the drawing keeps from one frame to the next: the node widgets'
// frame state, the panes' memories that are not the panels' own, and the
// test probe of the frame. A run owns one and holds it for its life, and a
// test that draws without a run holds its own; the drawing reaches it
// through `frame_context()`. UI thread only.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/pane_memories.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

struct StillPicture;

// The presenter's image of a picture drawn into the list `into`, or none.
using StillPictureImages =
    std::function<std::optional<ImTextureRef>(const StillPicture&, const ImDrawList& into)>;

// The drawing faults ORVEL_UI_LEDGER_PROBE can inject so that the tests see
// the screen audit find them: each field is set while the variable names
// exactly its word.
struct UiProbes {
  bool offscreen_bounds = false;          // "offscreen-bounds"
  bool untinted = false;                  // "untinted"
  bool hue_only = false;                  // "hue-only"
  bool half_row = false;                  // "half-row"
  bool strip = false;                     // "strip"
  bool ring = false;                      // "ring"
  bool current_unmarked = false;          // "current-unmarked"
  bool inspector = false;                 // "inspector"
  bool offscreen = false;                 // "offscreen"
  bool covered = false;                   // "covered"
  bool cut = false;                       // "cut"
  bool no_underline = false;              // "no-underline"
  bool focus_as_chosen = false;           // "focus-as-chosen"
  bool underline_undrawn = false;         // "underline-undrawn"
  bool presentation_ring_edge = false;    // "presentation-ring-edge"
  bool kept_old_id = false;               // "kept-old-id"
  bool staged_selection = false;          // "staged-selection"
  bool header_reordered = false;          // "header-reordered"
  bool ranking_row_height = false;        // "ranking-row-height"
  bool more_below_by_top = false;         // "more-below-by-top"
  bool rounding_pushed_down = false;      // "rounding-pushed-down"
  bool refusal_unquoted = false;          // "refusal-unquoted"
  bool refusal_shows_value = false;       // "refusal-shows-value"
  bool meet_ring_unmoved = false;         // "meet-ring-unmoved"
  bool no_meet_ring = false;              // "no-meet-ring"
  bool label_unmarked = false;            // "label-unmarked"
  bool presentation_padded = false;       // "presentation-padded"
  bool presentation_validation = false;   // "presentation-validation"
  bool close = false;                     // "close"
};
// The probes the word names; none for a word of no probe.
UiProbes ui_probes_named(std::string_view word);

// The node widgets' state: the frame's snapshot and model, the focus
// request being carried out, what the frame drew, and what the widgets
// remember across frames.
struct WidgetsMemory {
  std::shared_ptr<const TreeSnapshot> snapshot;
  WorkstationModel* model = nullptr;
  AppliedFocus focus;
  std::vector<LedgerEntry> ledger;
  std::vector<DrawnItem> items;
  std::vector<WrapEntry> wraps;
  std::vector<TooltipEntry> tooltips;
  std::vector<std::string> bare_label_tiers;
  std::optional<std::set<std::string>> selection_expected;
  std::string last_focused_id;
  std::set<ImGuiID> scrolled_panels;
  std::set<ImGuiID> panels_moved_by_command;
  std::set<ImGuiID> panels_moved_by_wheel;
  float pending_label_top = -1.0f;
  MenuKeysFrame menu_keys;
  bool item_hooks = false;
  // The open legacy and enforced regions, innermost last (item_regions.hpp).
  std::vector<std::string_view> region_marks;
  // Per field id, kept for the whole run: the box's text (grown as needed,
  // so a long value is never cut) and the node text the box last showed.
  std::map<std::string, std::string, std::less<>> edit_buffers;
  std::map<std::string, std::string, std::less<>> shown_texts;
  bool typing_number = false;
  // Set while the box that has the keyboard shows the committed value with
  // nothing typed over it: it has no text of its own to undo.
  bool box_text_committed = false;
  // The field whose box had the keyboard when the frame was drawn: its node
  // id (empty when none had it), its ImGui id and whether it holds a number.
  struct TypingBox {
    std::string field;
    ImGuiID box = 0;
    bool numeric = false;
  } typing;
  // The ImGui ids of the strip's Undo and Redo buttons as last drawn.
  std::array<ImGuiID, 2> history_controls{};
  // A wrapped text's lines joined, kept so that steady frames allocate
  // nothing for it.
  std::string joined_lines;
  // The drawings the panes handed over, by node id. Few, and looked up for
  // every node drawn: a short list beats a map.
  std::vector<std::pair<std::string, OwnDrawing>> own_drawings;
};

// The panes' memories between frames.
struct PanesMemory {
  DockArea last_dock_area;
  InspectorReveal inspector_reveal;
  InspectorPaneState inspector;
  DetailsPopupState details_popup;
  std::uint64_t transform_revealed = 0;
  bool more_requested = false;
  std::set<std::string> live_facet_overflowed_lines;
  bool live_facet_header_ring = false;
  bool live_facet_points_locked = false;
  bool presentation_probe_raised = false;
  std::vector<std::string> modals_drawn_last_frame;
};

// The keyboard and touch state carried between events: an Alt key went
// down with nothing else pressed since (`alt_alone`), an Alt key is down
// (`alt_held`), the presentation probe is on, and the pinch scale fed since
// the viewport last took it.
struct InputMemory {
  bool alt_alone = false;
  bool alt_held = false;
  bool presentation_probe = false;
  float pinch_scale = 1.0f;
};

struct FrameContext {
  WidgetsMemory widgets;
  PanesMemory panes;
  InputMemory input;
  // Whether the screen is kept awake (the screen saver held off).
  bool wake_locked = false;
  // The run's studio workers: whether its studio work runs on background
  // workers (set at the start of a run) and how many still run. Its slots
  // and their workers hold shares of them.
  std::shared_ptr<StudioWorkers> studio_workers = std::make_shared<StudioWorkers>();
  StillPictureImages still_picture_images;
  UiProbes probes;
};

FrameContext& frame_context();
// Reads the test probe into the frame context; once a frame, as it begins.
void read_ui_probes();
// The probes of this frame; outside any UI context (helpers tried without
// a frame) read from the environment as it is now.
const UiProbes& ui_probes();
// Whether ORVEL_UI_LEDGER_PROBE names exactly `word` this frame (read as
// `ui_probes` reads it); false for a word that names no probe.
bool ledger_probe(std::string_view word);

// Makes `context` the one the drawing reaches for the hold's life.
class FrameContextHold {
 public:
  explicit FrameContextHold(FrameContext& context);
  ~FrameContextHold();
  FrameContextHold(const FrameContextHold&) = delete;
  FrameContextHold& operator=(const FrameContextHold&) = delete;

 private:
  FrameContext* previous_ = nullptr;
};

}  // namespace orvel::shell::desktop::detail
