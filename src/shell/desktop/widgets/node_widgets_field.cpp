// The field widget: a node's value in a one-line text box with its label,
// optional steppers and the refusal words. The model keeps the truth: the
// box shows the node's text whenever the user is not typing in it, and a
// typed text is sent only when the user commits it.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

constexpr std::string_view about_sign = "\xE2\x89\x88";  // "≈": a rounded value, never equal to a typed one
constexpr ImVec4 label_colour = theme::palette::field_label_text;
constexpr ImVec4 invalid_border = theme::palette::invalid_border;
constexpr ImVec4 refusal_colour = theme::palette::refusal_text;
constexpr ImU32 stepper_glyph = theme::palette::stepper_glyph;
constexpr ImU32 stepper_glyph_hovered = theme::palette::stepper_glyph_hovered;

std::map<std::string, std::string, std::less<>>& edit_buffers() { return frame_context().widgets.edit_buffers; }
std::map<std::string, std::string, std::less<>>& shown_texts() { return frame_context().widgets.shown_texts; }

template <typename Map>
std::string& slot(Map& map, std::string_view id) {
  auto found = map.find(id);
  if (found == map.end()) found = map.emplace(std::string(id), std::string()).first;
  return found->second;
}

// What the box's callback works on, built each frame.
struct BoxData {
  std::string* buffer = nullptr;
  const std::string* node_text = nullptr;
  std::string* shown = nullptr;
  bool changed = false;
};

bool number_character(ImWchar c) {
  return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.' || c == ' ';
}

int follow_node(ImGuiInputTextCallbackData* data) {
  if (data == nullptr) return 0;
  auto* box = static_cast<BoxData*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    box->buffer->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = box->buffer->data();
    return 0;
  }
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) return number_character(data->EventChar) ? 0 : 1;
  if (data->EventFlag != ImGuiInputTextFlags_CallbackAlways) return 0;
  if (*box->node_text == *box->shown) return 0;
  // The model changed the value under the user's fingers: the model wins,
  // and nothing is committed this frame.
  *box->shown = *box->node_text;
  if (std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)) != *box->node_text) {
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, box->node_text->c_str(), box->node_text->c_str() + box->node_text->size());
    box->changed = true;
  }
  return 0;
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (byte < 0x80) length = 1;
    else if ((byte & 0xE0) == 0xC0 && byte >= 0xC2) length = 2;
    else if ((byte & 0xF0) == 0xE0) length = 3;
    else if ((byte & 0xF8) == 0xF0 && byte <= 0xF4) length = 4;
    else return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool same_text(std::string_view typed, std::string_view shown, bool numeric, NumericLocale locale) {
  if (typed == shown) return true;
  if (!numeric || typed.starts_with(about_sign) || shown.starts_with(about_sign)) return false;
  const std::optional<double> a = quantities::parse(typed, locale);
  const std::optional<double> b = quantities::parse(shown, locale);
  return a.has_value() && b.has_value() && *a == *b;
}

// Sends a typed text as the field's value. The box then shows the model's
// wording of what the field holds, or of what it refused.
void send_text(WorkstationModel& model, const std::string& node_id, const std::string& typed, std::string& shown) {
  shown = typed;
  act(model, node_id, ActionKind::set_value, typed);
  if (const auto fresh = model.snapshot(); fresh != nullptr) {
    if (const Node* now = node_named(fresh->root, node_id); now != nullptr) shown = field_text(*now);
  }
}

bool name_field(std::string_view id) {
  return id == ids::inspector_design_name || id == ids::modal_copy_name_name || id == ids::transform_copy_name;
}

bool focused_node(const Node& node) {
  if (const auto& snapshot = cached_snapshot(); snapshot != nullptr) return snapshot->focus == node.id;
  if (WorkstationModel* model = frame_model(); model != nullptr) return model->focus().focused() == node.id;
  return false;
}

void clear_nav_item() {
  if (GImGui->NavWindow != nullptr) GImGui->NavId = 0;
}

// A square button of the frame height with a minus or plus drawn in it.
bool stepper(const Node& node, bool plus) {
  const float size = ImGui::GetFrameHeight();
  const std::string id = (plus ? "##inc_" : "##dec_") + node.id;
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 3.0f);
  const bool pressed = ImGui::Button(id.c_str(), ImVec2(size, size));
  ImGui::PopStyleVar();
  const ImRect rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  const ImVec2 centre(std::round((rect.Min.x + rect.Max.x) * 0.5f), std::round((rect.Min.y + rect.Max.y) * 0.5f));
  const float half = std::floor(std::min(0.2f * size, 4.0f));
  const ImU32 colour = ImGui::IsItemHovered() ? stepper_glyph_hovered : stepper_glyph;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddLine(ImVec2(centre.x - half, centre.y), ImVec2(centre.x + half, centre.y), colour, 1.6f);
  if (plus) list->AddLine(ImVec2(centre.x, centre.y - half), ImVec2(centre.x, centre.y + half), colour, 1.6f);
  return pressed;
}

// A read-only field: its name and value as text.
void draw_read_only_field(WorkstationModel& model, const Node& node, const std::string& text, ImVec2 start) {
  ImGuiContext& g = *GImGui;
  ImGui::TextDisabled("%s:", node.name.c_str());
  ImGui::SameLine();
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  tooltip(node);
  LedgerEntry entry;
  entry.id = node.id;
  entry.text = display(node);
  entry.enabled = false;
  entry.item_id = g.LastItemData.ID;
  entry.x = start.x;
  entry.y = start.y;
  entry.w = g.LastItemData.Rect.Max.x - start.x;
  entry.h = g.LastItemData.Rect.Max.y - start.y;
  entry.shown = text;
  frame_ledger().push_back(clipped(std::move(entry)));
  mark_refused(model, node);
}

// The field's name: above the box when it would take too much of the row,
// else in the label column or just before the box. True when above.
bool draw_field_label(const Node& node, float label_column) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float available = ImGui::GetContentRegionAvail().x;
  const float name_width = ImGui::CalcTextSize(node.name.c_str()).x;
  const bool above = label_column <= 0.0f &&
                     (name_field(node.id) || name_width + style.ItemInnerSpacing.x > 0.3f * available);
  if (above) {
    const theme::FontGuard medium(theme::fonts().medium);
    ImGui::PushStyleColor(ImGuiCol_Text, label_colour);
    ImGui::TextUnformatted(node.name.c_str());
    ImGui::PopStyleColor();
  } else if (label_column > 0.0f) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s:", node.name.c_str());
    ImGui::SameLine(label_column);
  } else {
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, label_colour);
    ImGui::TextUnformatted(node.name.c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine();
  }
  return above;
}

// The box's width in what is left of the row beside the steppers' room.
float box_width(const Node& node, const std::string& text, bool numeric, bool steppers, float stepper_room) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float width = 150.0f;
  const float room_left = ImGui::GetContentRegionAvail().x;
  if (name_field(node.id)) {
    width = std::max(room_left, 150.0f);
  } else if (numeric || steppers) {
    width = steppers ? 110.0f : 150.0f;
  } else {
    width = std::max(ImGui::CalcTextSize(text.c_str()).x + 2.0f * style.FramePadding.x + 2.0f, 150.0f);
  }
  return std::max(std::min(width, room_left - stepper_room), 60.0f);
}

// The field's ledger entry: what the box shows, where a label above it
// sits (none when beside) and how much room the text has.
void complete_field_entry(LedgerEntry& entry, const std::string& buffer, std::optional<float> label_top,
                          float width) {
  entry.shown = buffer;
  if (label_top) {
    entry.label_top = *label_top;
    entry.label_cut = !entry.clipped && *label_top < entry.clip_top - 0.5f;
  }
  entry.text_width = ImGui::CalcTextSize(buffer.c_str(), buffer.c_str() + buffer.size(), false).x;
  entry.room_width = width - 2.0f * ImGui::GetStyle().FramePadding.x;
}

// A text wider than its box shows whole beneath it; the focused field
// scrolls so that both are in view when they fit.
void show_whole_below(const Node& node, std::size_t field_entry, const std::string& buffer) {
  ImGuiContext& g = *GImGui;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 below = ImGui::GetCursorScreenPos();
  ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
  text_wrapped(buffer, 0.0f);
  ImGui::PopStyleColor();
  frame_ledger()[field_entry].whole_shown_below = true;
  LedgerEntry whole;
  whole.id = node.id;
  whole.text = buffer;
  whole.part = true;
  whole.x = below.x;
  whole.y = below.y;
  whole.w = g.LastItemData.Rect.Max.x - below.x;
  whole.h = g.LastItemData.Rect.Max.y - below.y;
  whole.mark = "whole";
  frame_ledger().push_back(clipped(std::move(whole)));
  const LedgerEntry& field = frame_ledger()[field_entry];
  const LedgerEntry& shown_whole = frame_ledger().back();
  ImGuiWindow* window = g.CurrentWindow;
  if (focused_node(node) && !scrolled_panels().contains(window->ID) &&
      (!in_clips(field) || !in_clips(shown_whole) || field.label_cut)) {
    const float top = (field.label_top >= 0.0f ? field.label_top : field.y) - 6.0f;
    const float bottom = shown_whole.y + shown_whole.h + 6.0f;
    if (bottom - top <= window->ClipRect.GetHeight()) {
      ImGui::ScrollToRect(window, ImRect(ImVec2(field.x, top), ImVec2(field.x + field.w, bottom)),
                          ImGuiScrollFlags_KeepVisibleEdgeY);
    }
  }
}

}  // namespace

bool& typing_number_flag() { return frame_context().widgets.typing_number; }
bool& box_text_committed_flag() { return frame_context().widgets.box_text_committed; }
std::array<ImGuiID, 2>& history_controls() { return frame_context().widgets.history_controls; }

void draw_field(WorkstationModel& model, const Node& node, float label_column) {
  ImGuiContext& g = *GImGui;
  const std::string label = "##" + node.id;
  const ImGuiID widget = ImGui::GetID(label.c_str());
  const std::string text = field_text(node);
  std::string& buffer = slot(edit_buffers(), node.id);
  std::string& shown = slot(shown_texts(), node.id);
  const bool was_active = g.ActiveId == widget;
  if (!was_active) {
    buffer = text;
    shown = text;
  }
  const ImVec2 start = ImGui::GetCursorScreenPos();

  if (has(node, State::read_only)) {
    draw_read_only_field(model, node, text, start);
    return;
  }

  const bool disabled = has(node, State::disabled);
  const bool numeric = node.role == Role::numeric_field;
  const bool steppers = can(node, ActionKind::increment);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float stepper_room = steppers ? 2.0f * (ImGui::GetFrameHeight() + style.ItemSpacing.x) : 0.0f;

  const bool above = draw_field_label(node, label_column);
  const float width = box_width(node, text, numeric, steppers, stepper_room);

  bool focus_applied = false;
  if (!disabled && focus_requested_for(node.id)) {
    if (g.ActiveId == widget) {
      applied_focus().pending = 0;
    } else {
      keyboard_focus_here();
      focus_applied = true;
    }
  }

  const bool invalid = has(node, State::invalid);
  if (invalid) {
    ImGui::PushStyleColor(ImGuiCol_Border, invalid_border);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.5f);
  }
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CallbackAlways |
                              ImGuiInputTextFlags_CallbackResize;
  const NumericLocale locale = model.numeric_locale();
  // The box's own undo walks back only through what was typed over the
  // value it took from the model, never past it: an older value it once
  // showed is the history's to bring back, and sent from the box it would
  // put back a value the user had undone.
  if (same_text(buffer, shown, numeric, locale)) flags |= ImGuiInputTextFlags_NoUndoRedo;
  const bool live = numeric && node.id.starts_with("live-facet.");
  if (!live) flags |= ImGuiInputTextFlags_EnterReturnsTrue;
  if (numeric) flags |= ImGuiInputTextFlags_CallbackCharFilter;
  BoxData box{&buffer, &text, &shown, false};
  ImGui::SetNextItemWidth(width);
  ImGui::BeginDisabled(disabled);
  const char* hint = node.hint.empty() ? nullptr : node.hint.c_str();
  const bool returned = ImGui::InputTextWithHint(label.c_str(), hint, buffer.data(), buffer.capacity() + 1, flags,
                                                 follow_node, &box);
  ImGui::EndDisabled();
  buffer.resize(std::strlen(buffer.c_str()));
  if (invalid) {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
  }
  const bool left_after_edit = ImGui::IsItemDeactivatedAfterEdit();
  const bool edited = ImGui::IsItemEdited();
  const bool active = ImGui::IsItemActive();
  if (numeric && active) typing_number_flag() = true;
  const ImRect box_rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  if (focus_applied && start.y < box_rect.Min.y) {
    ImGui::ScrollToRect(g.CurrentWindow, ImRect(start, box_rect.Max), ImGuiScrollFlags_KeepVisibleEdgeY);
  }
  tooltip(node);

  if (above) pending_label_top() = start.y;
  std::string entry_text;
  if (buffer == text) {
    entry_text = buffer.empty() ? node.name : node.name + ": " + buffer;
  } else {
    entry_text = display(node);
  }
  record(node, std::move(entry_text), !disabled);
  const std::size_t field_entry = frame_ledger().size() - 1;
  complete_field_entry(frame_ledger()[field_entry], buffer, above ? std::optional<float>(start.y) : std::nullopt,
                       width);

  AppliedFocus& focus = applied_focus();
  if (disabled && focus.pending > 0 && focus.id == node.id) {
    focus.pending = 0;
    clear_nav_item();
    model.focus_observed(node.id);
  }

  const bool same = same_text(buffer, shown, numeric, locale);
  frame_ledger()[field_entry].draft_differs = !same;

  const bool escaped = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
  // Esc on this field, typing in it or not, cancels: the applied value
  // comes back and a refusal it shows goes.
  if (escaped && !disabled && (was_active || focused_node(node))) {
    model.cancel_field(node.id);
    buffer = node.value;
    shown = node.value;
  }
  // The strip's Undo and Redo take one step of the history. A text typed
  // in the box and not yet sent goes with the keyboard, as with Esc: sent
  // now, it would be a step of its own that Undo took back instead, and
  // after which there were nothing left to redo.
  const auto& history = history_controls();
  const bool to_history = left_after_edit && g.ActiveId != 0 &&
                          std::find(history.begin(), history.end(), g.ActiveId) != history.end();
  bool commit = false;
  if (!disabled && !escaped && !box.changed && !to_history) {
    if (live) {
      commit = edited && !same;
    } else {
      commit = (left_after_edit && !same) || returned;
    }
  }
  // Only text the user typed goes to the model, and only as whole UTF-8.
  if (commit && valid_utf8(buffer)) send_text(model, node.id, buffer, shown);
  if (active) frame_context().widgets.typing = {node.id, widget, numeric};

  // With the committed value in the box and nothing typed over it, the
  // history's keys reach the workstation: the box has nothing to undo.
  if (active && text == node.value && same_text(buffer, shown, numeric, locale)) box_text_committed_flag() = true;

  if (steppers && !disabled) {
    ImGui::SameLine(0.0f, 2.0f);
    if (stepper(node, false)) act(model, node.id, ActionKind::decrement, "");
    record_part(node, ActionKind::decrement);
    ImGui::SameLine(0.0f, 2.0f);
    if (stepper(node, true)) act(model, node.id, ActionKind::increment, "");
    record_part(node, ActionKind::increment);
  }

  const float room = frame_ledger()[field_entry].room_width;
  if (frame_ledger()[field_entry].text_width > room + 0.5f) show_whole_below(node, field_entry, buffer);

  mark_refused(model, node);

  // Broken UTF-8 (only a damaged shown text can hold it) never reaches the model.
  if (!valid_utf8(buffer)) return;
  if (ids::in_transform_panel(node.id) && active && buffer != node.value && buffer != node.draft) {
    model.draft_observed(node.id, buffer);
  }
  if (model.refused_field() == node.id && active && edited && buffer != node.draft) {
    model.refused_field_typed(node.id, buffer);
  }
}

void send_typed_text(WorkstationModel& model) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  const WidgetsMemory::TypingBox typing = frame_context().widgets.typing;
  if (g == nullptr || typing.field.empty() || g->ActiveId != typing.box) return;
  const std::string& buffer = slot(edit_buffers(), typing.field);
  std::string& shown = slot(shown_texts(), typing.field);
  if (same_text(buffer, shown, typing.numeric, model.numeric_locale()) || !valid_utf8(buffer)) return;
  send_text(model, typing.field, buffer, shown);
  // The box has had its say: Dear ImGui forgets the edit as it lets the
  // box go, or the box would see itself left after an edit and send the
  // text again, to whatever has opened by then.
  g->ActiveIdHasBeenEditedBefore = false;
  if (g->InputTextState.ID == g->ActiveId) g->InputTextState.EditedBefore = false;
  ImGui::ClearActiveID();
}

std::string refusal_words(const WorkstationModel& model, const Node& node, const Node** refusal_node) {
  const Node* refusal = nullptr;
  if (const auto& snapshot = cached_snapshot(); snapshot != nullptr && model.refused_field() == node.id) {
    const std::string_view id = node.id.starts_with("live-facet.") ? ids::live_facet_refusal
                                : ids::in_transform_panel(node.id)  ? ids::transform_refusal
                                                                    : ids::inspector_refusal;
    refusal = node_named(snapshot->root, id);
  }
  if (refusal_node != nullptr) *refusal_node = refusal;
  const std::string& typed = refusal != nullptr && !refusal->draft.empty() ? refusal->draft : node.draft;
  const std::string open = "\xE2\x80\x9C";   // “
  const std::string close = "\xE2\x80\x9D";  // ”
  std::string tail;
  if (typed != node.draft) tail = " " + open + node.draft + close + " typed since: Enter applies it.";
  if (refusal != nullptr && !refusal->value.empty()) return open + typed + close + ": " + refusal->value + tail;
  if (ids::in_transform_panel(node.id)) return open + node.draft + close + " refused; Status says why.";
  return open + node.draft + close + " refused; " +
         (node.value.empty() ? std::string("the field stays empty.") : "the field keeps " + node.value + ".");
}

void mark_refused(WorkstationModel& model, const Node& node) {
  if (!has(node, State::invalid)) return;
  if (node.draft.empty() || ui_probes().refusal_unquoted) {
    if (!frame_ledger().empty()) {
      LedgerEntry copy = frame_ledger().back();
      copy.part = true;
      copy.action = ActionKind::focus;
      copy.mark = "invalid";
      frame_ledger().push_back(std::move(copy));
    }
    return;
  }
  frame_snapshot(model);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Node* refusal = nullptr;
  const std::string words = refusal_words(model, node, &refusal);
  ImGui::PushStyleColor(ImGuiCol_Text, refusal_colour);
  text_wrapped(words, 0.0f);
  ImGui::PopStyleColor();
  const ImVec2 end = GImGui->LastItemData.Rect.Max;
  ImGuiWindow* window = GImGui->CurrentWindow;
  if (has(node, State::focused) && end.y > window->ClipRect.Max.y) {
    ImGui::ScrollToRect(window, ImRect(at, end), ImGuiScrollFlags_KeepVisibleEdgeY);
  }
  if (refusal != nullptr) record_area(*refusal, refusal->value, at, end);
  LedgerEntry entry;
  entry.id = node.id;
  entry.text = words;
  entry.part = true;
  const bool acts = !node.actions.empty();
  entry.action = !acts || can(node, ActionKind::focus) ? ActionKind::focus : node.actions.front();
  entry.marker = !acts;
  entry.x = at.x;
  entry.y = at.y;
  entry.w = end.x - at.x;
  entry.h = end.y - at.y;
  entry.mark = "invalid";
  frame_ledger().push_back(clipped(std::move(entry)));
}

bool field_owns_refusal(const WorkstationModel& model, const Node& node) {
  const std::string_view refused = model.refused_field();
  if (refused.empty()) return false;
  return std::any_of(node.children.begin(), node.children.end(), [&](const Node& child) {
    return child.id == refused && has(child, State::invalid) && !child.draft.empty();
  });
}

}  // namespace orvel::shell::desktop::detail
