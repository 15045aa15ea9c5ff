// The Rough Studio's best-cut wizard tab: the rough's summary, the ranking
// button (or its progress and Cancel while it runs), the winner card with
// its thumbnail and the table of every ranked cut.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "shell/desktop/studios/rough/rough_studio.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

using domain::display::Quantity;

// Draws the wizard tab from the ranked candidates in the state and forwards its buttons.
// draw_rough_wizard puts the summary and the rank button on one row, stops there while the list is
// empty, and otherwise draws the card for the first candidate and the table for all of them. List
// order is the ranking: index 0 gets the card and the gold figures. The card and the table only
// note a click while they draw and call open_candidate once their child window has ended, because
// that call receives the whole mutable state, including the list being read.
constexpr ImVec4 gold = theme::palette::wizard_winner_text;
constexpr ImVec4 plain_figure = theme::palette::wizard_plain_figure;

std::string figure(Quantity quantity, double x, const char* unit) { return studio_number(quantity, x, unit); }

// The stone seen from above: every face's outline, fitted to the square.
void draw_mini_wireframe(const geometry::Solid* solid, float size) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 end(at.x + size, at.y + size);
  draw->AddRectFilled(at, end, theme::palette::picture_well, 6.0f);
  draw->AddRect(at, end, theme::palette::inset_outline, 6.0f, 0, 1.0f);
  if (solid != nullptr && !solid->vertices.empty()) {
    // The bounds start from the first vertex, not from zero, so a stone away from the origin is
    // still fitted to its own size.
    double min_x = solid->vertices.front().position.x, max_x = min_x;
    double min_y = solid->vertices.front().position.y, max_y = min_y;
    for (const geometry::Vertex& v : solid->vertices) {
      min_x = std::min(min_x, v.position.x);
      max_x = std::max(max_x, v.position.x);
      min_y = std::min(min_y, v.position.y);
      max_y = std::max(max_y, v.position.y);
    }
    // The longer side becomes 68 px, which leaves 8 px on each side of the 84 px picture the
    // winner card asks for. A stone of 8 by 4 mm gets 8.5 px per mm and covers 68 by 34. The floor
    // avoids dividing by zero when all vertices coincide in this view.
    const double scale = 68.0 / std::max({max_x - min_x, max_y - min_y, 1e-4});
    const double cx = (min_x + max_x) / 2.0;
    const double cy = (min_y + max_y) / 2.0;
    const ImVec2 centre(at.x + size / 2.0f, at.y + size / 2.0f);
    for (const geometry::Face& face : solid->faces) {
      if (face.loop.size() < 3) continue;
      std::vector<ImVec2> points;
      for (const std::uint64_t i : face.loop) {
        // A bad index drops only that corner; the count is tested again before the outline is
        // drawn.
        if (i >= solid->vertices.size()) continue;
        const geometry::Vec3& p = solid->vertices[i].position;
        points.emplace_back(centre.x + static_cast<float>((p.x - cx) * scale),
                            centre.y - static_cast<float>((p.y - cy) * scale));
      }
      if (points.size() >= 3) {
        draw->AddPolyline(points.data(), static_cast<int>(points.size()),
                          theme::palette::rough_preview_outline, ImDrawFlags_Closed, 1.0f);
      }
    }
  }
  // Claimed even without a solid, so an empty well takes the same space.
  ImGui::Dummy(ImVec2(size, size));
}

void draw_rank_button(RoughStudioState& state) {
  ImGui::SameLine(0.0f, 10.0f);
  // 210 px is the chip's width, which puts its right edge on the content's. On a narrow window the
  // cursor stays where it is, after the summary.
  const float x = ImGui::GetWindowContentRegionMax().x - 210.0f;
  if (x > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(x);
  if (state.ranking.busy()) {
    const float t = static_cast<float>(ImGui::GetTime());
    // The bar shows activity, not progress: the sine swings the fill between 0 and 1 about once
    // every 1.26 seconds.
    ImGui::ProgressBar(0.5f + 0.5f * std::sin(5.0f * t), ImVec2(140.0f, 0.0f), "Ranking 10 cuts...");
    ImGui::SameLine(0.0f, 6.0f);
    if (ImGui::SmallButton("Cancel##wiz_cancel")) cancel_ranking(state);
    // Leaves before the start button, so a second ranking cannot be started here while one is
    // busy.
    return;
  }
  if (draw_studio_chip("Find Best Cut for This Rough", theme::palette::wizard_pill,
                       theme::palette::wizard_pill_border, ImVec2(210.0f, 28.0f))) {
    run_wizard(state);
  }
}

void draw_winner_card(WorkstationModel& model, RoughStudioState& state) {
  // Needs a non-empty list, which draw_rough_wizard checks first. The reference points into
  // `state.candidates` and must not be used after the list changes.
  const authoring::RoughCutCandidate& winner = state.candidates.front();
  const float a = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The card is painted in the parent's draw list and shows through because the child below has no
  // background of its own.
  draw->AddRectFilled(at, ImVec2(at.x + a, at.y + 104.0f), theme::palette::wizard_winner_card, 8.0f);
  draw->AddRect(at, ImVec2(at.x + a, at.y + 104.0f), theme::palette::wizard_winner_card_outline, 8.0f, 0, 1.2f);
  bool open = false;
  if (ImGui::BeginChild("##WizardWinner", ImVec2(a, 104.0f), ImGuiChildFlags_None,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground)) {
    ImGui::SetCursorPos(ImVec2(14.0f, 10.0f));
    draw_mini_wireframe(winner.entry.solid ? &*winner.entry.solid : nullptr, 84.0f);
    ImGui::SetCursorPos(ImVec2(110.0f, 10.0f));
    ImGui::BeginGroup();
    ImGui::TextColored(gold, "%s", winner_title_text(winner).c_str());
    {
      theme::FontGuard semibold(theme::fonts().semibold);
      ImGui::TextUnformatted(winner.entry.name.c_str());
    }
    ImGui::TextColored(theme::palette::wizard_weight_text, "%s", winner_weight_text(winner).c_str());
    ImGui::TextColored(theme::palette::wizard_optics_text, "%s", winner_optics_text(winner).c_str());
    ImGui::EndGroup();
    // Measured from the card's left edge: in a card 600 px wide the 196 px chip starts at 390 and
    // ends 14 px short of the right side.
    ImGui::SetCursorPos(ImVec2(a - 210.0f, 34.0f));
    open = draw_studio_chip("Open Winner & Apply Size", theme::palette::wizard_open_pill,
                            theme::palette::wizard_open_pill_border, ImVec2(196.0f, 34.0f));
  }
  ImGui::EndChild();
  // Held back until `winner` is no longer needed and EndChild has closed the child window.
  if (open) open_candidate(model, state, 0, true);
}

void draw_ranking_table(WorkstationModel& model, RoughStudioState& state) {
  // Remembers the clicked row until the loop and the child window are done.
  std::optional<std::size_t> opened;
  if (ImGui::BeginChild("##WizardTableWrap", ImVec2(0.0f, std::max(ImGui::GetContentRegionAvail().y, 140.0f)))) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 5.0f));
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                      ImGuiTableFlags_BordersOuterH | ImGuiTableFlags_BordersOuterV |
                                      ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_PadOuterX;
    if (ImGui::BeginTable("##WizardTable", 9, flags)) {
      // The number means pixels for a fixed column but a weight for a stretched one. "Cut Pattern"
      // is the only stretched column, so it takes whatever width the others leave.
      const std::pair<const char*, float> columns[] = {{"#", 24.0f},       {"Cut Pattern", 2.6f}, {"Width W", 64.0f},
                                                       {"Cut Carats", 68.0f}, {"Yield", 48.0f},   {"COS", 48.0f},
                                                       {"Leakage", 54.0f},  {"Score", 48.0f},     {"Action", 82.0f}};
      for (const auto& [name, size] : columns) {
        const bool stretch = std::string_view(name) == "Cut Pattern";
        ImGui::TableSetupColumn(name, stretch ? ImGuiTableColumnFlags_WidthStretch : ImGuiTableColumnFlags_WidthFixed,
                                size);
      }
      ImGui::TableHeadersRow();
      for (std::size_t i = 0; i < state.candidates.size(); ++i) {
        const authoring::RoughCutCandidate& c = state.candidates[i];
        const bool first = i == 0;
        // Each row has a button with the same label; the row's ID keeps their clicks apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextColored(first ? gold : theme::palette::neutral_figure, "%zu", i + 1);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(c.entry.name.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(figure(Quantity::millimetres, c.fit.placement.width_mm, " mm").c_str());
        ImGui::TableNextColumn();
        ImGui::TextColored(theme::palette::wizard_candidate_text, "%s",
                           figure(Quantity::carats, c.fit.evaluation.stone_carats, " ct").c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(figure(Quantity::percent, c.fit.evaluation.yield_percent, "%").c_str());
        ImGui::TableNextColumn();
        // The value is a fraction, shown times 100: 0.72 becomes 72 per cent in the bright colour,
        // and 0.7 itself still qualifies.
        ImGui::TextColored(c.cos_brightness >= 0.7 ? theme::palette::wizard_bright_text : plain_figure, "%s",
                           figure(Quantity::percent, 100.0 * c.cos_brightness, "%").c_str());
        ImGui::TableNextColumn();
        // Only values above 0.2 take the warning colour; exactly 20 per cent does not.
        ImGui::TextColored(c.leakage > 0.2 ? theme::palette::worse_text : theme::palette::wizard_figure,
                           "%s", figure(Quantity::percent, 100.0 * c.leakage, "%").c_str());
        ImGui::TableNextColumn();
        ImGui::TextColored(first ? gold : plain_figure, "%s", figure(Quantity::percent, 100.0 * c.score, "%").c_str());
        ImGui::TableNextColumn();
        if (ImGui::SmallButton("Open & Fit")) opened = i;
        ImGui::PopID();
      }
      // EndTable belongs only to a BeginTable that returned true, unlike EndChild below, which is
      // always due.
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  }
  ImGui::EndChild();
  if (opened) open_candidate(model, state, *opened, false);
}

}  // namespace

void draw_rough_wizard(WorkstationModel& model, RoughStudioState& state) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(theme::palette::wizard_summary_text, "%s", wizard_summary_text(state).c_str());
  draw_rank_button(state);
  ImGui::Spacing();
  // Tested after the rank button, whose click may have changed the list, so the winner card can
  // rely on a first element.
  if (state.candidates.empty()) {
    ImGui::TextDisabled("Click 'Find Best Cut for This Rough' to rank all 10 library cuts.");
    return;
  }
  draw_winner_card(model, state);
  ImGui::Spacing();
  // The card may just have opened a candidate; the table reads the list afresh, and an empty one
  // would give only the header row.
  draw_ranking_table(model, state);
}

}  // namespace orvel::shell::desktop::detail
