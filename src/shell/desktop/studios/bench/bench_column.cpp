// The Bench's left column: the step card the faceter reads between cuts,
// the dop transfer banner, the notes, the notch buttons, the buttons that
// move the walk and the cutting sequence.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/base.hpp"
#include "shell/desktop/studios/bench/bench_panel.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// For colours kept as two separate constants; palette entries that hold both looks are read with
// in(day) instead.
ImU32 by_look(bool day, ImU32 daylight, ImU32 dark) { return day ? daylight : dark; }

// Takes radians, as the plan stores its angles, and always writes a decimal point. The call needs
// its base:: prefix, since this function hides the other by name.
std::string degrees(double radians) {
  return domain::display::shown(domain::display::Quantity::angle, base::degrees(radians), '.') + "°";
}

// s counts from zero, so an unnamed first step reads "Tier 1".
std::string tier_label(const plan::CutStep& step, std::uint64_t s) {
  return step.label.empty() ? "Tier " + std::to_string(s + 1) : step.label;
}

// Draws straight into the draw list at a given size, without moving the layout cursor. The wrap
// width of zero keeps the text on one line; without a clip rectangle only the draw list's current
// clipping applies.
void text_at(ImDrawList* draw, ImFont* face, float size, ImVec2 at, ImU32 colour, const std::string& text,
             const ImVec4* clip = nullptr) {
  draw->AddText(bench_face(face), size, at, colour, text.data(), text.data() + text.size(), 0.0f, clip);
}

// The card has a fixed height of 152, and each part is placed by an offset from its top left
// corner. A change of height has to reach the fill, the outline, the clip rectangle and the space
// reserved at the end.
void draw_step_card(const BenchPanelState& state, const plan::CutStep& step, std::uint64_t s, float w) {
  const bool day = state.daylight;
  const theme::StudioFonts& faces = theme::fonts();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 o = ImGui::GetCursorScreenPos();
  const ImU32 outline = theme::palette::bench_card_outline.in(day);
  const ImU32 title = theme::palette::bench_card_title.in(day);
  const ImU32 muted = theme::palette::bench_card_muted.in(day);
  draw->AddRectFilled(o, ImVec2(o.x + w, o.y + 152), theme::palette::bench_card_fill.in(day),
                      8.0f);
  draw->AddRect(o, ImVec2(o.x + w, o.y + 152), outline, 8.0f, 0, 1.2f);

  const BenchSide side = bench_side(step.side);
  const std::string word(side.word);
  // The measured width is capped so that the badge cannot push the tier label off the card. A word
  // 50 wide gives a badge from 14 to 78, with 6 before the word and 8 after it.
  const float word_width = std::min(bench_text_width(faces.caption, 11.5f, word), 120.0f);
  const ImVec2 badge_min(o.x + 14, o.y + 10);
  const ImVec2 badge_max(o.x + 28 + word_width, o.y + 31);
  draw->AddRectFilled(badge_min, badge_max, theme::palette::bench_side_badge.in(day), 4.0f);
  draw->AddRect(badge_min, badge_max, side.colour, 4.0f, 0, 1.0f);
  text_at(draw, faces.caption, 11.5f, ImVec2(badge_min.x + 6, badge_min.y + 4),
          by_look(day, theme::palette::bench_side_word_day, side.colour), word);
  // A long tier label is cut at the card's edge rather than wrapped.
  const ImVec4 card_clip(o.x, o.y, o.x + w, o.y + 152);
  text_at(draw, faces.title, 19.0f, ImVec2(badge_max.x + 10, o.y + 10), title, tier_label(step, s), &card_clip);
  const std::string counter = "Step " + std::to_string(s + 1) + " / " + std::to_string(state.plan.steps.size());
  // Measured at the font and size it is drawn with, so that the counter ends 14 inside the card's
  // right edge.
  const float counter_width = std::min(bench_text_width(faces.small, 14.0f, counter), 140.0f);
  text_at(draw, faces.small, 14.0f, ImVec2(o.x + w - 14 - counter_width, o.y + 13), muted, counter);

  // The 38 is the margin of 14 on both sides plus the gap of 10. A card 338 wide gives two boxes
  // of 150, the second ending at 324.
  const float box_w = (w - 38) / 2;
  const ImVec2 first(o.x + 14, o.y + 42);
  const ImVec2 second(first.x + box_w + 10, o.y + 42);
  const ImU32 box_fill = by_look(day, theme::palette::bench_readout_box_day, theme::palette::inset_fill);
  draw->AddRectFilled(first, ImVec2(first.x + box_w, o.y + 114), box_fill, 6.0f);
  draw->AddRect(first, ImVec2(first.x + box_w, o.y + 114), outline, 6.0f, 0, 1.0f);
  draw->AddRectFilled(second, ImVec2(second.x + box_w, o.y + 114), box_fill, 6.0f);
  draw->AddRect(second, ImVec2(second.x + box_w, o.y + 114),
                theme::palette::bench_index_box_outline.in(day), 6.0f, 0, 1.2f);
  text_at(draw, faces.caption, 11.5f, ImVec2(first.x + 10, first.y + 7),
          theme::palette::bench_mast_caption.in(day), "MAST ANGLE");
  text_at(draw, faces.display, 30.0f, ImVec2(first.x + 10, first.y + 27), title, degrees(step.mast_angle));

  // Uses the same shown notch that draw_notches marks as current, so the setting on the card and
  // the marked button agree.
  const BenchIndexReadout readout = bench_index_readout(step, bench_shown_notch(state));
  text_at(draw, faces.caption, 11.5f, ImVec2(second.x + 10, second.y + 7),
          theme::palette::bench_index_caption.in(day), "INDEX SETTING");
  text_at(draw, faces.display, 30.0f, ImVec2(second.x + 10, second.y + 27),
          theme::palette::bench_current.in(day), readout.setting);
  const float readout_width = std::min(bench_text_width(faces.small, 14.0f, readout.counter), 100.0f);
  text_at(
      draw, faces.small, 14.0f, ImVec2(second.x + box_w - 10 - readout_width, second.y + 7),
      by_look(day, theme::palette::bench_card_muted_day, theme::palette::bench_card_counter_night),
      readout.counter);

  // A long instruction is cut at the card's inner edge; it has one line and does not wrap.
  const ImVec4 clip(o.x + 14, o.y + 120, o.x + w - 12, o.y + 148);
  text_at(draw, faces.small, 14.0f, ImVec2(o.x + 14, o.y + 123),
          theme::palette::bench_instruction.in(day), bench_instruction_line(step), &clip);
  // Draw list calls take up no layout space. Without this item the banner and notes would be drawn
  // over the card.
  ImGui::Dummy(ImVec2(w, 152));
  ImGui::Spacing();
}

// Takes no room unless the half on the dop differs from the one the assistant's current step
// requires. Confirming goes to complete_transfer on the assistant; the banner itself keeps no
// state.
void draw_transfer_banner(BenchPanelState& state, const plan::CutStep& step, float w) {
  bench::CuttingAssistant& assistant = state.assistant;
  // The range test must come before the comparison below, which indexes the steps.
  if (assistant.steps.empty() || assistant.current_step >= assistant.steps.size()) return;
  if (assistant.half_on_dop == bench::CuttingAssistant::required(assistant.steps[assistant.current_step])) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  draw->AddRectFilled(at, ImVec2(at.x + w, at.y + 38), theme::palette::bench_transfer_fill, 6.0f);
  draw->AddRect(at, ImVec2(at.x + w, at.y + 38), theme::palette::bench_transfer_outline, 6.0f, 0, 1.3f);
  const char* words = crown_half(step.side) ? "Dop Transfer Required -> Crown on Dop"
                                            : "Dop Transfer Required -> Pavilion on Dop";
  draw->AddText(ImVec2(at.x + 10, at.y + 11), theme::palette::bench_transfer_text, words);
  // 112 px, or wider when the label needs it: the pill never cuts its words.
  constexpr const char* confirm = "Confirm Transfer";
  // A label 80 wide with a padding of 8 needs 96 and gets 112; one 120 wide gets 136.
  const float pill = std::max(112.0f, ImGui::CalcTextSize(confirm).x + 2.0f * ImGui::GetStyle().FramePadding.x);
  // Right-aligned, 8 from the edge; 6 from the top centres the pill of 26 in the banner of 38.
  ImGui::SetCursorScreenPos(ImVec2(at.x + w - pill - 8, at.y + 6));
  if (draw_bench_pill(confirm, true, theme::palette::bench_transfer_pill,
                      theme::palette::bench_transfer_pill_border, pill, 26, state.daylight)) {
    assistant.complete_transfer();
  }
  // The pill left the cursor at its own place, so it is put back to the banner's left edge and
  // bottom before the small gap is added.
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 38));
  ImGui::Dummy(ImVec2(0, 4));
}

// The notes are worked out anew each frame from the step, the stone and the machine. No notes
// means no space used.
void draw_notes(const domain::Design& design, const BenchPanelState& state, const plan::CutStep& step, float w) {
  const bool day = state.daylight;
  // The values are matched by position, so their order must follow the struct. The mast angle is
  // converted here because the facts take degrees while the step holds radians.
  const BenchNoteFacts facts{step.side, base::degrees(step.mast_angle), bench_refractive_index(design),
                             state.plan.gear, design.bilateral_mirror};
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const BenchNote& note : bench_notes(facts, state.machine)) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 end(at.x + w, at.y + 26);
    draw->AddRectFilled(at, end,
                        note.risk ? theme::palette::bench_risk_note_fill.in(day)
                                  : theme::palette::bench_note_fill.in(day),
                        5.0f);
    draw->AddRect(
        at, end,
        note.risk ? theme::palette::bench_risk_note_outline : theme::palette::bench_note_outline,
        5.0f, 0, 1.1f);
    const ImVec4 clip(at.x + 8, at.y, at.x + w - 8, at.y + 26);
    text_at(draw, theme::fonts().small, 12.0f, ImVec2(at.x + 10, at.y + 6),
            note.risk ? theme::palette::bench_risk_note_text.in(day)
                      : theme::palette::bench_note_text.in(day),
            note.text, &clip);
    // Reserves the box of 26 and a gap of 4 below it.
    ImGui::Dummy(ImVec2(w, 30));
  }
}

// Lays out one button per facet of the shown tier, in rows that wrap at the column's width. A
// click toggles that notch in the assistant, addressed by tier and facet number.
void draw_notches(BenchPanelState& state, const plan::CutStep& step, std::uint64_t s, float w) {
  const bool day = state.daylight;
  bench::CuttingAssistant& assistant = state.assistant;
  const std::uint64_t k = bench_shown_notch(state);
  // The assistant's record may be shorter than the plan; a tier without an entry counts as having
  // nothing cut.
  const auto* done = s < assistant.done.size() ? &assistant.done[s] : nullptr;
  const std::size_t d = done != nullptr ? done->size() : 0;
  ImGui::TextDisabled("Tier Notches (%zu / %zu cut)", d, step.facets.size());
  float running = 0.0f;
  for (std::size_t i = 0; i < step.facets.size(); ++i) {
    // The set holds places in step.facets, not the index positions printed on the buttons.
    const bool cut = done != nullptr && done->contains(i);
    const std::string visible = (cut ? "* " : "") + domain::index_text(step.facets[i].position, domain::IndexForm::plain, '.');
    // ImGui does not show what follows "##" but includes it in the id, so two notches with the
    // same text remain separate buttons.
    const std::string label = visible + "##notch_" + std::to_string(i);
    // Cut notches get 8 more than the others. A text 40 wide gives 64 when cut and 56 when not;
    // short texts are raised to 44.
    const float width = std::max((cut ? 24.0f : 16.0f) + ImGui::CalcTextSize(visible.c_str()).x, 44.0f);
    if (i > 0) {
      // "running" includes the gap after each button. In a column of 200 four buttons of 44 bring
      // it to 200; the fifth would reach 244, so it starts a new row, which ImGui does by itself
      // when SameLine is not called.
      if (running + width <= w) {
        ImGui::SameLine(0.0f, 6.0f);
      } else {
        running = 0.0f;
      }
    }
    running += width + 6.0f;
    const bool current = i == k;
    const ImVec4 fill = current ? theme::palette::bench_step_current.in(day)
                                : theme::palette::bench_step_cut.in(day);
    const ImVec4 border = current ? theme::palette::bench_step_current_border : theme::palette::bench_step_cut_border;
    if (draw_bench_pill(label.c_str(), cut || current, fill, border, width, 26, day)) assistant.toggle_notch(s, i);
  }
}

// The wide button marks the active notch and moves on until all notches are cut, then becomes a
// reset. Both forms share one size, so the buttons beside it do not shift.
void draw_actions(BenchPanelState& state, float w) {
  bench::CuttingAssistant& assistant = state.assistant;
  ImGui::Spacing();
  const std::uint64_t total = bench_total_notches(assistant);
  // The test for zero keeps a plan without notches from being shown as finished.
  const bool all_cut = total > 0 && bench_cut_notches(assistant) >= total;
  // The 184 is what the other three buttons take: 54, 54 and 58 plus three gaps of 6. A column of
  // 400 leaves 216; in a narrow one the button stays at 140.
  const float width = std::max(w - 184, 140.0f);
  if (all_cut) {
    if (draw_bench_pill("All Facets Cut!  (Reset)", true, theme::palette::done_pill,
                        theme::palette::done_pill_border, width, 32, state.daylight)) {
      assistant.reset();
    }
  } else if (draw_bench_pill("Cut & Next  (Space)", true, theme::palette::primary_pill,
                             theme::palette::primary_pill_border, width, 32, state.daylight)) {
    assistant.mark_active_and_advance();
  }
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("Prev##bench_prev", ImVec2(54, 32))) assistant.previous_notch();
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("Next##bench_next", ImVec2(54, 32))) assistant.next_notch();
  ImGui::SameLine(0.0f, 6.0f);
  if (ImGui::Button("Reset##bench_reset", ImVec2(58, 32))) assistant.reset();
}

// An invisible button covers the row and takes the click, and the visible row is then painted over
// its area. i is the row's step and s the shown one.
void draw_sequence_row(BenchPanelState& state, std::uint64_t i, std::uint64_t s) {
  const bool day = state.daylight;
  const plan::CutStep& step = state.plan.steps[i];
  bench::CuttingAssistant& assistant = state.assistant;
  const float w = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The rows share one button label, so the pushed index is what keeps their ids apart.
  ImGui::PushID(static_cast<int>(i));
  // ImGui asserts that an invisible button has a size other than zero, hence the minimum width of
  // 1.
  const bool clicked = ImGui::InvisibleButton("##step_row", ImVec2(std::max(w, 1.0f), 28));
  // Refers to the last item submitted, so it must be read before another item is added.
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  const bool current = i == s;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 end(at.x + w, at.y + 28);
  // The shown step keeps its own colour even under the mouse.
  const ImU32 fill = current   ? theme::palette::bench_row_current.in(day)
                     : hovered ? theme::palette::bench_row_hovered.in(day)
                               : theme::palette::bench_row.in(day);
  draw->AddRectFilled(at, end, fill, 5.0f);
  if (current)
    draw->AddRect(
        at, end,
        by_look(day, theme::palette::bench_row_current_outline_day, theme::palette::focus_outline),
        5.0f, 0, 1.15f);
  const BenchSide side = bench_side(step.side);
  draw->AddRectFilled(ImVec2(at.x + 8, at.y + 5), ImVec2(at.x + 26, at.y + 23),
                      theme::palette::bench_row_badge.in(day), 4.0f);
  const std::string letter(side.letter);
  draw->AddText(ImVec2(at.x + 13, at.y + 6),
                by_look(day, theme::palette::bench_row_letter_day, side.colour), letter.c_str());
  draw->AddText(ImVec2(at.x + 34, at.y + 6),
                current ? theme::palette::bench_row_current_text.in(day)
                        : theme::palette::bench_row_text.in(day),
                tier_label(step, i).c_str());

  // The assistant's lists are checked for length separately, so a row it does not know yet shows
  // nothing cut instead of reading past the end.
  const std::uint64_t n = i < assistant.steps.size() ? assistant.steps[i].notch_count : 0;
  const std::size_t d = i < assistant.done.size() ? assistant.done[i].size() : 0;
  // A tier without notches shows its count and not DONE.
  const bool complete = n > 0 && d >= n;
  const std::string status = complete ? "DONE" : std::to_string(d) + "/" + std::to_string(step.facets.size());
  const ImU32 status_colour = complete  ? theme::palette::bench_complete.in(day)
                              : current ? theme::palette::bench_current.in(day)
                                        : theme::palette::bench_pending.in(day);
  // The status is placed from the right edge and the angle from the status, so a longer status
  // moves the angle left instead of overlapping it.
  const float status_x = end.x - 10 - ImGui::CalcTextSize(status.c_str()).x;
  draw->AddText(ImVec2(status_x, at.y + 6), status_colour, status.c_str());
  const std::string angle = degrees(step.mast_angle);
  draw->AddText(ImVec2(status_x - 12 - ImGui::CalcTextSize(angle.c_str()).x, at.y + 6),
                theme::palette::bench_row_angle.in(day), angle.c_str());
  // Acts after the row is painted. The rows of this frame still mark s, so the highlight moves in
  // the next frame at the earliest.
  if (clicked) jump_to_bench_step(assistant, i);
}

}  // namespace

// Needs a plan with at least one step, since the shown step is indexed without a test. Step and
// index are read once and shared by the parts below, so a click in one part does not make the
// later ones draw another tier; the plan must not be rebuilt while the reference is in use.
void draw_bench_step_column(const domain::Design& design, BenchPanelState& state) {
  const std::uint64_t s = bench_shown_step(state);
  const plan::CutStep& step = state.plan.steps[s];
  const float w = ImGui::GetContentRegionAvail().x;
  draw_step_card(state, step, s, w);
  draw_transfer_banner(state, step, w);
  draw_notes(design, state, step, w);
  draw_notches(state, step, s, w);
  draw_actions(state, w);

  ImGui::Spacing();
  ImGui::TextDisabled("Cutting Sequence (click any tier to jump)");
  // The list takes the height that is left, but at least 80, so it stays usable when the parts
  // above fill the column.
  if (ImGui::BeginChild("##BenchSequence", ImVec2(w, std::max(ImGui::GetContentRegionAvail().y, 80.0f)),
                        ImGuiChildFlags_Borders, ImGuiWindowFlags_NoNavInputs)) {
    for (std::uint64_t i = 0; i < state.plan.steps.size(); ++i) draw_sequence_row(state, i, s);
  }
  // ImGui requires this call even when BeginChild returned false, so it stands outside the
  // condition.
  ImGui::EndChild();
}

}  // namespace orvel::shell::desktop::detail
