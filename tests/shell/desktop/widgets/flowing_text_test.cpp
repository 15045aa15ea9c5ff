// Text and status lines that continue on the current line: the first line
// fits the room left beside what precedes it, and the lines after it stand
// under the first, wrapped by the one rule at the room their right edge
// leaves them.
#include <algorithm>

#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::WidgetsHarness;

float flowing_measure(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x;
}

const std::string long_text = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                              "fifteen sixteen seventeen eighteen nineteen twenty";

// After a label, a first width of 90 and a rest width of 200 from the
// line's left: the first line is the rule's first line at 90, the rest is
// the rule's lines of what follows at the room up to that right edge, and
// every line after the first starts where the first did.
TEST(FlowingText, TheRestIsWrappedToItsRightEdgeAndStandsUnderTheFirstLine) {
  WidgetsHarness ui;
  float first_limit = 0.0f;
  float rest_limit = 0.0f;
  float line = 0.0f;
  ImVec2 start;
  std::vector<TextLine> first;
  std::vector<TextLine> rest;
  ui.frame([&] {
    line = ImGui::GetTextLineHeight();
    const float left = ImGui::GetCursorScreenPos().x;
    ImGui::TextUnformatted("Label:");
    ImGui::SameLine();
    start = ImGui::GetCursorScreenPos();
    first_limit = std::max(90.0f, 4.0f * ImGui::CalcTextSize("M").x);
    rest_limit = 200.0f - (start.x - left);
    first = wrap_text(long_text, first_limit, flowing_measure);
    rest = wrap_text(std::string_view(long_text).substr(first[1].first), rest_limit, flowing_measure);
    detail::text_wrapped_flowing(long_text, 90.0f, 200.0f);
  });
  ASSERT_GT(rest_limit, first_limit) << "the case needs a wider rest";
  ASSERT_EQ(detail::frame_wraps().size(), 1u);
  const detail::WrapEntry& entry = detail::frame_wraps().front();
  ASSERT_EQ(entry.lines.size(), rest.size() + 1);
  EXPECT_EQ(entry.lines.front(), first.front());
  EXPECT_EQ(entry.widths.front(), first_limit);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(entry.lines[i + 1].first, rest[i].first + first[1].first) << i;
    EXPECT_EQ(entry.lines[i + 1].second, rest[i].second + first[1].first) << i;
    EXPECT_EQ(entry.widths[i + 1], rest_limit) << i;
  }
  // Two runs, the second under the first line and starting where it did.
  ASSERT_EQ(entry.pieces.size(), 2u);
  EXPECT_EQ(entry.pieces[0].count, 1u);
  EXPECT_EQ(entry.pieces[1].first, 1u);
  EXPECT_EQ(entry.pieces[1].count, rest.size());
  EXPECT_EQ(entry.pieces[0].x, start.x);
  EXPECT_EQ(entry.pieces[1].x, start.x) << "a continuation line starts left of the first";
  EXPECT_EQ(entry.pieces[1].y, entry.pieces[0].y + entry.pieces[0].h) << "the runs overlap or leave a gap";
  EXPECT_EQ(entry.pieces[1].h, line * static_cast<float>(rest.size()));
  EXPECT_EQ(entry.x, start.x);
  EXPECT_EQ(entry.h, line * static_cast<float>(entry.lines.size()));
}

// A rest that would have less room than the first line (the first starts
// far in) keeps the first line's width: every line one run.
TEST(FlowingText, ARestNarrowerThanTheFirstLineKeepsTheFirstWidthInOneRun) {
  WidgetsHarness ui;
  float first_limit = 0.0f;
  std::vector<TextLine> expected;
  ui.frame([&] {
    ImGui::TextUnformatted("A long label before the text:");
    ImGui::SameLine();
    first_limit = 160.0f;
    expected = wrap_text(long_text, first_limit, flowing_measure);
    detail::text_wrapped_flowing(long_text, 160.0f, 120.0f);
  });
  ASSERT_EQ(detail::frame_wraps().size(), 1u);
  const detail::WrapEntry& entry = detail::frame_wraps().front();
  EXPECT_EQ(entry.lines, expected);
  EXPECT_EQ(entry.widths, std::vector<float>(expected.size(), first_limit));
  ASSERT_EQ(entry.pieces.size(), 1u);
  EXPECT_EQ(entry.pieces.front().count, expected.size());
}

// A text that fits on the first line gives one line and one width; a width
// below four "M" widths wraps at four "M" widths; a pushed wrap position
// narrows both limits to the room it leaves.
TEST(FlowingText, LimitsOfTheFirstLine) {
  {
    WidgetsHarness ui;
    ui.frame([&] { detail::text_wrapped_flowing("short", 300.0f, 500.0f); });
    const detail::WrapEntry& entry = detail::frame_wraps().front();
    EXPECT_EQ(entry.lines.size(), 1u);
    EXPECT_EQ(entry.widths, std::vector<float>{300.0f});
    EXPECT_EQ(entry.pieces.size(), 1u);
  }
  {
    WidgetsHarness ui;
    float least = 0.0f;
    ui.frame([&] {
      least = 4.0f * ImGui::CalcTextSize("M").x;
      detail::text_wrapped_flowing(long_text, 10.0f, 10.0f);
    });
    const detail::WrapEntry& entry = detail::frame_wraps().front();
    EXPECT_EQ(entry.widths, std::vector<float>(entry.lines.size(), least));
  }
  {
    WidgetsHarness ui(ImVec2(400.0f, 400.0f));
    float room = 0.0f;
    ui.frame([&] {
      ImGui::PushTextWrapPos(180.0f);
      room = ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), 180.0f);
      detail::text_wrapped_flowing(long_text, 300.0f, 300.0f);
      ImGui::PopTextWrapPos();
    }, ImVec2(400.0f, 400.0f));
    const detail::WrapEntry& entry = detail::frame_wraps().front();
    EXPECT_EQ(entry.widths, std::vector<float>(entry.lines.size(), room));
    ASSERT_EQ(entry.pieces.size(), 1u);
  }
}

// A long status after a lead text: its value continues on the line after
// its name, every later line starts under the value's first line, and its
// entry spans the name and every line.
TEST(FlowingStatus, ContinuesOnTheLineUnderItsFirstLineAndItsEntrySpansTheText) {
  WidgetsHarness ui;
  const Node node = testing::work_status_node(
      "Status", "the tier on the mast cuts nothing yet; type an angle or lock a point "
                "to place it, then cut it to keep it in the design");
  float line = 0.0f;
  ImVec2 start;
  ui.frame([&] {
    line = ImGui::GetTextLineHeight();
    ImGui::TextUnformatted("Lead:");
    ImGui::SameLine();
    start = ImGui::GetCursorScreenPos();
    detail::draw_status_flowing(node, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
  }, ImVec2(260.0f, 400.0f));
  ASSERT_EQ(detail::frame_wraps().size(), 1u);
  const detail::WrapEntry& wrap = detail::frame_wraps().front();
  ASSERT_GT(wrap.lines.size(), 2u);
  const detail::LedgerEntry& entry = detail::frame_ledger().back();
  EXPECT_EQ(entry.id, "work.status");
  EXPECT_EQ(entry.text, "Status: " + node.value);
  EXPECT_EQ(entry.x, start.x);
  for (const detail::WrapPiece& piece : wrap.pieces) {
    EXPECT_GT(piece.x, start.x + ImGui::CalcTextSize("Status:").x) << "a line starts under the name";
    EXPECT_EQ(piece.x, wrap.pieces.front().x);
  }
  EXPECT_GE(entry.h, line * static_cast<float>(wrap.lines.size()) - 0.5f);
  EXPECT_GE(entry.x + entry.w, wrap.x + wrap.w - 0.5f);
  // The lines keep to the window: none reaches past its content's right edge.
  for (const float width : wrap.widths) EXPECT_LE(wrap.pieces.front().x + width, 260.0f);
}

}  // namespace
}  // namespace orvel::shell::desktop
