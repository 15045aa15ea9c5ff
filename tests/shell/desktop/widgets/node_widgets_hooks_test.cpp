// Wrapped text, tooltips and the item hooks: lines drawn as the model's one
// wrapping rule breaks them, tooltips recorded once really shown, and the
// items Dear ImGui reports through its hooks.
#include <algorithm>

#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

// The end pointer is passed because a string_view need not end in a null. The false keeps text
// after "##" in the measure, so the width covers all the characters given. It needs a current
// font, hence the calls from inside a frame.
float hooks_measure(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x;
}

// The expected lines come from wrap_text with the same limit and measure, so this compares the
// drawing with the rule and does not test the rule's own choice of breaks.
TEST(NodeWidgetsWrap, DrawnLinesAreTheRulesLines) {
  const std::string text =
      "Degrees from the girdle plane, for every facet of the tier. Enter applies and Esc cancels. "
      "A_very_long_identifier_without_blanks_that_must_break_inside.";
  struct Case {
    float width;
  };
  for (const Case c : {Case{300.0f}, Case{120.0f}, Case{10.0f}, Case{2000.0f}}) {
    WidgetsHarness ui;
    std::vector<TextLine> expected;
    float limit = 0.0f;
    std::string drawn;
    ui.frame([&] {
      // The wrap never gets narrower than four "M"s. With an "M" 7 pixels wide, the request for 10
      // is raised to 28, while 120 and 300 stay as they are.
      limit = std::max(c.width, 4.0f * ImGui::CalcTextSize("M").x);
      expected = wrap_text(text, limit, hooks_measure);
      detail::text_wrapped(text, c.width);
    });
    ASSERT_EQ(detail::frame_wraps().size(), 1u);
    const detail::WrapEntry& entry = detail::frame_wraps().front();
    EXPECT_EQ(entry.text, text);
    EXPECT_EQ(entry.lines, expected) << c.width;
    // There is one width for each line, all equal to the limit: three lines at 120 give {120, 120,
    // 120}.
    EXPECT_EQ(entry.widths, std::vector<float>(expected.size(), limit)) << c.width;
    EXPECT_GT(entry.h, 0.0f);
    if (c.width == 2000.0f) EXPECT_EQ(entry.lines.size(), 1u);
  }
}

// A wrap position pushed around the text (a card's inner edge) narrows the
// wrap to the room it leaves, and Dear ImGui breaks no line again: the run
// is as tall as the lines the rule made.
TEST(NodeWidgetsWrap, APushedWrapPositionNarrowsTheWrapAndNothingIsBrokenAgain) {
  const std::string text = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
  for (const float wrap_at : {120.0f, 180.0f, 260.0f}) {
    WidgetsHarness ui(ImVec2(400.0f, 400.0f));
    float room = 0.0f;
    float line = 0.0f;
    std::vector<TextLine> expected;
    ui.frame([&] {
      line = ImGui::GetTextLineHeight();
      ImGui::PushTextWrapPos(wrap_at);
      // The room is measured before the text is drawn, while the cursor still stands at its start.
      // The pushed position counts from the window's left edge, so with the cursor 8 pixels in,
      // 120 leaves 112.
      room = ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), wrap_at);
      expected = wrap_text(text, room, hooks_measure);
      // A width of 0 sets no width of its own, which leaves the pushed position to decide the
      // room.
      detail::text_wrapped(text, 0.0f);
      ImGui::PopTextWrapPos();
    }, ImVec2(400.0f, 400.0f));
    ASSERT_EQ(detail::frame_wraps().size(), 1u) << wrap_at;
    const detail::WrapEntry& entry = detail::frame_wraps().front();
    EXPECT_EQ(entry.lines, expected) << wrap_at;
    EXPECT_EQ(entry.widths, std::vector<float>(expected.size(), room)) << wrap_at;
    ASSERT_EQ(entry.pieces.size(), 1u) << wrap_at;
    // The height gives away a second break: three lines of 13 pixels make 39, and if Dear ImGui
    // split one of them again the run would be 52 tall.
    EXPECT_EQ(entry.pieces.front().h, line * static_cast<float>(expected.size())) << wrap_at;
  }
}

TEST(NodeWidgetsWrap, ATooltipIsRecordedFromTheFrameAfterItsMeasuringFrame) {
  WidgetsHarness ui(ImVec2(1600.0f, 800.0f));
  Node node;
  node.id = "inspector.tier.angle";
  // The first word is 400 letters without a blank, far too long for one tooltip line, so the wrap
  // has to break inside it and still keep to the width limit.
  node.description = std::string(400, 'w') + " " + std::string(60, 'x') + " words after a long one";
  std::vector<std::size_t> recorded;
  for (int frame = 0; frame < 8; ++frame) {
    // The point lies inside the button placed at (10, 30) below, and the pointer rests there
    // through all eight frames so that the hover delay can run out.
    ui.io().AddMousePosEvent(30.0f, 40.0f);
    ui.io().DeltaTime = 0.3f;  // past the normal hover delay in two frames
    ui.frame([&] {
      ImGui::SetCursorScreenPos(ImVec2(10.0f, 30.0f));
      ImGui::Button("Hover me###hover");
      detail::tooltip(node);
    });
    recorded.push_back(detail::frame_tooltips().size());
  }
  const auto first_shown = std::find(recorded.begin(), recorded.end(), 1u);
  ASSERT_NE(first_shown, recorded.end()) << "the tooltip never showed";
  // The very first frame must record nothing. A run such as 0, 0, 0, 1, 1, 1, 1, 1 passes; 0, 1,
  // 0, 1 fails the next check, as a tooltip once shown must be recorded on each later frame.
  ASSERT_NE(first_shown, recorded.begin());
  EXPECT_TRUE(std::all_of(first_shown, recorded.end(), [](std::size_t n) { return n == 1u; }));
  const detail::TooltipEntry& tip = detail::frame_tooltips().front();
  EXPECT_EQ(tip.id, node.id);
  EXPECT_EQ(tip.text, node.description);
  EXPECT_GT(tip.font_size, 0.0f);
  // The limit is 40 font sizes, with half a pixel of slack for rounding: at a font size of 13 that
  // is 520, and up to 520.5 is accepted.
  EXPECT_LE(tip.w, 40.0f * tip.font_size + 0.5f);
  ASSERT_FALSE(detail::frame_wraps().empty());
  EXPECT_EQ(detail::frame_wraps().back().widths.front(), 40.0f * tip.font_size);
}

TEST(NodeWidgetsWrap, ATooltipStaysInsideANarrowDisplay) {
  WidgetsHarness ui(ImVec2(300.0f, 400.0f));
  Node node;
  node.id = "n";
  node.description = "A description long enough to need several lines in a narrow display of the program.";
  for (int frame = 0; frame < 4; ++frame) {
    // show_tooltip is called directly, so no hover or delay is involved; the repeated frames leave
    // time for the one in which the tooltip is merely measured.
    ui.frame([&] { detail::show_tooltip(node); }, ImVec2(300.0f, 400.0f));
  }
  ASSERT_EQ(detail::frame_tooltips().size(), 1u);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Both paddings count on each side, and 2 pixels more are kept free. With paddings of 8 and 3
  // that is 300 - 16 - 6 - 2 = 276, less than 40 font sizes at any size of 7 or more.
  const float room = 300.0f - 2.0f * style.WindowPadding.x - 2.0f * style.DisplaySafeAreaPadding.x - 2.0f;
  EXPECT_LE(detail::frame_tooltips().front().w, room + 0.5f);
}

struct HookedButton {
  ImGuiID id = 0;
};

TEST(NodeWidgetsHooks, ClippedAndDrawnButtons) {
  WidgetsHarness ui;
  ui.hooks = true;
  HookedButton near;
  HookedButton far;
  ui.frame([&] {
    ImGui::Button("Near###near");
    // GetItemID answers for the last item submitted, so it must be read before the next button is
    // drawn.
    near.id = ImGui::GetItemID();
    // This puts the next button far below the visible part of the window. Dear ImGui still
    // registers it but skips the drawing, the step that would report its label, which is why the
    // label is expected to be empty.
    ImGui::SetCursorPosY(3000.0f);
    ImGui::Button("Far###far");
    far.id = ImGui::GetItemID();
  });
  const auto& items = detail::frame_items();
  const auto count = [&](ImGuiID id) {
    return std::count_if(items.begin(), items.end(), [&](const detail::DrawnItem& item) { return item.id == id; });
  };
  // The count must be exactly one before the iterator is used: none would make find_if return
  // end(), and two would mean the item was recorded twice.
  ASSERT_EQ(count(far.id), 1);
  const auto far_item = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == far.id; });
  EXPECT_TRUE(far_item->clipped);
  EXPECT_TRUE(far_item->label.empty());
  EXPECT_EQ(far_item->window, "Workstation");
  EXPECT_GT(far_item->y, 2000.0f);
  ASSERT_EQ(count(near.id), 1);
  const auto near_item = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == near.id; });
  EXPECT_FALSE(near_item->clipped);
  EXPECT_EQ(near_item->label, "Near###near");
  EXPECT_FALSE(near_item->exempt);
}

// In an exempt window the two buttons fare differently: the drawn one is recorded with its flag
// set, while the clipped one leaves no entry, unlike the clipped button of the workstation window.
TEST(NodeWidgetsHooks, StudioWindowsAreExempt) {
  WidgetsHarness ui;
  ui.hooks = true;
  ImGuiID studio_near = 0;
  ImGuiID studio_far = 0;
  ui.after = [&] {
    ImGui::SetNextWindowPos(ImVec2(700.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(300.0f, 300.0f));
    ImGui::Begin("Cut Studio");
    ImGui::Button("Cut");
    studio_near = ImGui::GetItemID();
    ImGui::SetCursorPosY(3000.0f);
    ImGui::Button("Far away");
    studio_far = ImGui::GetItemID();
    ImGui::End();
  };
  ui.frame([] {});
  const auto& items = detail::frame_items();
  const auto find = [&](ImGuiID id) {
    return std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id == id; });
  };
  ASSERT_NE(find(studio_near), items.end());
  EXPECT_TRUE(find(studio_near)->exempt);
  EXPECT_EQ(find(studio_far), items.end());
}

TEST(NodeWidgetsHooks, ComboListItemsAreMarked) {
  WidgetsHarness ui;
  ui.hooks = true;
  ImVec2 centre(0.0f, 0.0f);
  const auto draw = [&] {
    ImGui::Button("Plain");
    if (ImGui::BeginCombo("Pick", "one")) {
      ImGui::Selectable("one");
      ImGui::Selectable("two");
      ImGui::EndCombo();
    }
    // On the first frame the combo is closed, so the last item is the combo itself and this is the
    // point to click. Later frames overwrite it, but by then the pointer has been sent.
    centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                    (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
  };
  ui.frame(draw);
  ui.io().AddMousePosEvent(centre.x, centre.y);
  ui.frame(draw);
  // Press and release go into separate frames, after one in which the pointer has already arrived,
  // so that Dear ImGui sees an ordinary click.
  ui.io().AddMouseButtonEvent(0, true);
  ui.frame(draw);
  ui.io().AddMouseButtonEvent(0, false);
  ui.frame(draw);
  // The items read below are those of the last frame. This extra one lets the list, which a new
  // popup first measures while hidden, stand open in it.
  ui.frame(draw);
  const auto& items = detail::frame_items();
  const bool listed = std::any_of(items.begin(), items.end(),
                                  [](const auto& item) { return item.label == "two" && item.in_combo; });
  // "Plain" is drawn in the same frame as the open list, so its unset flag shows that the mark
  // belongs to the list's items and not to the whole frame.
  const bool outside = std::any_of(items.begin(), items.end(),
                                   [](const auto& item) { return item.label == "Plain" && !item.in_combo; });
  EXPECT_TRUE(outside);
  EXPECT_TRUE(listed);
}

// One visible and one clipped button are drawn, the two kinds that do get recorded in the
// workstation window when the hooks are on.
TEST(NodeWidgetsHooks, HooksOffRecordNothing) {
  WidgetsHarness ui;
  ui.hooks = false;
  ui.frame([&] {
    ImGui::Button("Near");
    ImGui::SetCursorPosY(3000.0f);
    ImGui::Button("Far");
  });
  EXPECT_TRUE(detail::frame_items().empty());
  EXPECT_FALSE(detail::item_hooks_on());
}

}  // namespace
}  // namespace orvel::shell::desktop
