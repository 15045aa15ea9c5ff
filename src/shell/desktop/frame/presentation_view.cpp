// The presentation view: the stone edge to edge with the design's title and
// a caption over it, instead of the whole workstation.
#include "shell/desktop/frame/presentation_view.hpp"

#include <imgui.h>

#include <algorithm>

#include "shell/desktop/frame/workstation_modals.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

// Returned by reference because draw_presentation_view sets the flag through it. The flag itself
// lives in the frame context, so it outlasts a frame.
bool& presentation_probe_raised() { return frame_context().panes.presentation_probe_raised; }

PresentationPlacement place_presentation(ImVec4 view, ImVec2 title_size, const std::optional<std::string>& caption,
                                         float line_height, const std::function<float(std::string_view)>& measure) {
  PresentationPlacement placed;
  const float x = view.x;
  const float y = view.y;
  const float w = view.z;
  const float h = view.w;
  float title_bottom = y + h - 18.0f;
  if (caption) {
    placed.has_caption = true;
    const float avail = w - 36.0f;
    const float beside = avail - title_size.x - 24.0f;
    // A title wider than the view makes the remaining width negative, so the caption falls to the
    // stacked layout and is never wrapped to a negative width.
    placed.beside = measure(*caption) <= beside;
    placed.wrap = placed.beside ? beside : avail;
    placed.lines = wrap_text(*caption, placed.wrap, measure);
    const float height = line_height * static_cast<float>(placed.lines.size());
    const ImVec2 origin(x + 18.0f, y + h - height - 18.0f);
    // Finds the widest line as wrapped, so the backing drawn behind the caption hugs the text and
    // not the full wrap width. Each line is a pair of begin and end offsets into the caption.
    float right = origin.x;
    for (const TextLine& line : placed.lines) {
      right = std::max(right, origin.x + measure(std::string_view(*caption).substr(line.first, line.second - line.first)));
    }
    placed.caption_min = origin;
    placed.caption_max = ImVec2(right, origin.y + height);
    // Both backings reach 6 beyond their text, so a gap of 16 leaves 4 clear between them.
    if (!placed.beside) title_bottom = origin.y - 16.0f;
  }
  placed.title_pos = ImVec2(x + w - title_size.x - 18.0f, title_bottom - title_size.y);
  return placed;
}

namespace {

constexpr ImU32 chip_colour = theme::palette::presentation_chip;
constexpr ImU32 title_colour = theme::palette::presentation_title;
constexpr ImVec4 caption_colour = theme::palette::plain_text;

// The stone's image, or without a stone the view's whole region.
std::optional<ImVec4> drawn_viewport() {
  std::optional<ImVec4> region;
  // An entry that is not a marker wins at once wherever it stands in the ledger; the first marker
  // is only kept as a fallback. Entries flagged as a part are passed over, as they do not give the
  // whole region.
  for (const LedgerEntry& entry : frame_ledger()) {
    if (entry.id != ids::viewport || entry.part) continue;
    if (!entry.marker) return ImVec4(entry.x, entry.y, entry.w, entry.h);
    if (!region) region = ImVec4(entry.x, entry.y, entry.w, entry.h);
  }
  return region;
}

void draw_title_and_caption(const Node& presentation, const Node* caption_node, ImVec4 view) {
  const std::string title = display(presentation);
  const ImVec2 title_size = ImGui::CalcTextSize(title.c_str());
  const std::optional<std::string> caption =
      caption_node != nullptr ? std::optional<std::string>(display(*caption_node)) : std::nullopt;
  const PresentationPlacement placed =
      place_presentation(view, title_size, caption, ImGui::GetTextLineHeight(), [](std::string_view text) {
        // The end pointer is needed because the measured slice of the caption is not
        // null-terminated.
        return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
      });
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (placed.has_caption) {
    const ImVec2 min = placed.caption_min;
    const ImVec2 max = placed.caption_max;
    // A draw list paints in the order it is filled, so the backing must be added before the text.
    draw->AddRectFilled(ImVec2(min.x - 6.0f, min.y - 6.0f), ImVec2(max.x + 6.0f, max.y + 6.0f), chip_colour, 4.0f);
    ImGui::SetCursorScreenPos(min);
    ImGui::PushStyleColor(ImGuiCol_Text, caption_colour);
    text_wrapped(*caption, placed.wrap);
    ImGui::PopStyleColor();
    record_area(*caption_node, *caption, min, max);
  }
  const ImVec2 at = placed.title_pos;
  draw->AddRectFilled(ImVec2(at.x - 6.0f, at.y - 6.0f), ImVec2(at.x + title_size.x + 6.0f, at.y + title_size.y + 6.0f),
                      chip_colour, 4.0f);
  draw->AddText(at, title_colour, title.c_str());
  record_area(presentation, title, at, ImVec2(at.x + title_size.x, at.y + title_size.y));
}

}  // namespace

void draw_presentation_view(WorkstationModel& model, application::Application& app, const GemView& view) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::SetNextWindowViewport(viewport->ID);
  // The probe keeps the style's padding, leaving a margin round the stone.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                      ui_probes().presentation_padded ? ImGui::GetStyle().WindowPadding : ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  constexpr ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavInputs |
      ImGuiWindowFlags_NoDocking;
  ImGui::Begin("Presentation view", nullptr, flags);
  // Begin has already taken the three values, so popping them here restores the normal style for
  // whatever is drawn inside the window.
  ImGui::PopStyleVar(3);
  draw_gem_view(model, app, view);
  const auto& snapshot = cached_snapshot();
  const Node* presentation = snapshot != nullptr ? node_named(snapshot->root, ids::window_presentation) : nullptr;
  // Without a stone a presenter's Gem view still fills the window, as the
  // tree's viewport says, with its words and the way back over it.
  const bool presented = view.panel != nullptr && (view.gpu != nullptr || view.software != nullptr);
  const Node* gem = snapshot != nullptr ? node_named(snapshot->root, ids::viewport) : nullptr;
  // Runs before the lookup below, so that the title and caption have a region to be placed in.
  if (presented && presentation != nullptr && gem != nullptr && !drawn_viewport()) {
    const ImVec2 at = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    record_marker(*gem, at, ImVec2(at.x + size.x, at.y + size.y));
  }
  if (presentation != nullptr) {
    // Looked up again, because a marker may just have been added. With no region at all, neither
    // title nor caption is drawn.
    if (const std::optional<ImVec4> view = drawn_viewport()) {
      draw_title_and_caption(*presentation, node_named(snapshot->root, ids::window_presentation_caption), *view);
    }
  }
  ImGui::End();
  // The flag keeps the modal from being raised again on every later frame.
  if (!presentation_probe_raised() && ui_probes().presentation_validation) {
    presentation_probe_raised() = true;
    model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
  }
  draw_overlays(model);
  model.menu_open_observed("");
}

}  // namespace orvel::shell::desktop::detail
