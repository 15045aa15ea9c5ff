// The draw-data observers over hand-made draw lists, and one real frame to
// tell a program's image from the font atlas.
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shell/desktop/script/audit_fixture.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// The whole display of the tests, 1280 by 800. Where a test uses it, a vertex counts or not by its
// place, colour, list or range, since the clip leaves them all in.
constexpr ImVec4 wide_clip{0.0f, 0.0f, 1280.0f, 800.0f};

// The entry as an observer reads it. Tests that depend on whose vertices are looked at pass a
// list. The vertex range keeps its default, which stands for no range noted, until a test sets
// one.
LedgerEntry field_at(float x, float y, float w, float h, ImDrawList* list = nullptr) {
  LedgerEntry entry;
  entry.id = "inspector.angle";
  entry.text = "Angle";
  entry.x = x;
  entry.y = y;
  entry.w = w;
  entry.h = h;
  entry.draw_list = list;
  return entry;
}

// A vertex lying exactly on the clip's left edge, x 10, is not seen, though the entry starts there
// too; 10.5 is past the edge and counts, 9.9 is outside both.
TEST(SeenInDrawData, TheClipTestIsStrict) {
  struct Row {
    ImVec2 point;
    bool seen;
  };
  // The command clips at x 10; the entry starts there too.
  const std::vector<Row> table{{{10.0f, 15.0f}, false}, {{10.5f, 15.0f}, true}, {{9.9f, 15.0f}, false}};
  for (const Row& row : table) {
    DrawFrame frame;
    ImDrawList& list = frame.list();
    // A single vertex makes no triangle, yet it is enough: the observer goes by vertices inside
    // the clip and the entry.
    DrawFrame::command(list, ImVec4(10.0f, 0.0f, 400.0f, 400.0f), {row.point}, 0xFFFFFFFFu);
    EXPECT_EQ(seen_in_draw_data(&frame.data, field_at(10.0f, 10.0f, 100.0f, 20.0f, &list)), row.seen) << row.point.x;
  }
}

TEST(SeenInDrawData, OnlyTheEntrysOwnListCounts) {
  DrawFrame frame;
  ImDrawList& own = frame.list();
  // Asking for a second list does not invalidate `own`: the frame holds its lists by pointer, so
  // growing the vector moves only the pointers.
  ImDrawList& other = frame.list();
  // The vertex falls inside the entry's rectangle, 10 to 110 across and 10 to 30 down, and inside
  // the clip, so only the list it was drawn in can rule it out.
  DrawFrame::command(other, wide_clip, {{50.0f, 15.0f}}, 0xFFFFFFFFu);
  EXPECT_FALSE(seen_in_draw_data(&frame.data, field_at(10.0f, 10.0f, 100.0f, 20.0f, &own)));
  DrawFrame::command(own, wide_clip, {{50.0f, 15.0f}}, 0xFFFFFFFFu);
  EXPECT_TRUE(seen_in_draw_data(&frame.data, field_at(10.0f, 10.0f, 100.0f, 20.0f, &own)));
}

// With null draw data there are no vertices to search, so the answer is the opposite of the
// entry's own `clipped` flag.
TEST(SeenInDrawData, WithoutDrawDataTheClipFlagAnswers) {
  LedgerEntry entry = field_at(10.0f, 10.0f, 100.0f, 20.0f);
  EXPECT_TRUE(seen_in_draw_data(nullptr, entry));
  entry.clipped = true;
  EXPECT_FALSE(seen_in_draw_data(nullptr, entry));
}

// The top may stand 8 px above the field (92 against 100) but not 9, and a left side 3 px inside
// the field fails. To the right there is more room: 222 is 22 px past the field's edge and still
// passes.
TEST(RingObserved, ARingMayRunOnToTheRightButNotFarAbove) {
  struct Row {
    const char* name;
    std::vector<ImVec2> ring;
    bool observed;
  };
  // The field: 100,100 to 200,120.
  const std::vector<Row> table{
      {"around", box(98.0f, 98.0f, 202.0f, 122.0f), true},
      {"20 px past the right", box(98.0f, 98.0f, 222.0f, 122.0f), true},
      {"top 9 px above", box(98.0f, 91.0f, 202.0f, 122.0f), false},
      {"top 8 px above", box(98.0f, 92.0f, 202.0f, 122.0f), true},
      {"short of the left", box(103.0f, 98.0f, 202.0f, 122.0f), false},
      {"no ring", {}, false},
  };
  for (const Row& row : table) {
    DrawFrame frame;
    // For the row without a ring the point list is empty, which leaves a command of no elements in
    // valid draw data: a frame that was drawn but holds no ring.
    DrawFrame::command(frame.list(), wide_clip, row.ring, focus_ring_colour());
    EXPECT_EQ(ring_observed(&frame.data, field_at(100.0f, 100.0f, 100.0f, 20.0f)), row.observed) << row.name;
  }
}

TEST(RingObserved, AClippedFieldNeedsTheRingAroundItsVisiblePartOnly) {
  DrawFrame frame;
  // The panel shows the field down to y 110; the ring is drawn inside it.
  DrawFrame::command(frame.list(), ImVec4(0.0f, 0.0f, 1280.0f, 110.0f), box(98.0f, 98.0f, 202.0f, 110.0f),
                     focus_ring_colour());
  // The ring's bottom is 10 px short of the field's own bottom, 120, but level with the clip's, so
  // it surrounds all that shows of the field.
  EXPECT_TRUE(ring_observed(&frame.data, field_at(100.0f, 100.0f, 100.0f, 20.0f)));
  // Null draw data means no ring here; there is no flag to fall back on, as there is for whether
  // an entry is seen.
  EXPECT_FALSE(ring_observed(nullptr, field_at(100.0f, 100.0f, 100.0f, 20.0f)));
}

// The entry is a bare point at 200,200 with one vertex on each side of it. Three stay 6 px away
// and only the left one moves: 6 and 14 px pass, 5.9 and 14.5 do not, so both bounds are
// inclusive.
TEST(MeetRingObserved, SixPixelsEveryWayIsARing) {
  struct Row {
    float left;
    bool observed;
  };
  const std::vector<Row> table{{6.0f, true}, {5.9f, false}, {14.0f, true}, {14.5f, false}};
  for (const Row& row : table) {
    DrawFrame frame;
    DrawFrame::command(frame.list(), wide_clip,
                       {{200.0f - row.left, 200.0f}, {206.0f, 200.0f}, {200.0f, 194.0f}, {200.0f, 206.0f}},
                       meet_ring_colour());
    EXPECT_EQ(meet_ring_observed(&frame.data, field_at(200.0f, 200.0f, 0.0f, 0.0f)), row.observed) << row.left;
  }
}

// The image runs from x -20 to 150 and the clip from 0 to 100, so the answer spans 0 to 100. Its
// height, 10 to 90, lies within the clip and stays whole.
TEST(StoneImageDrawn, APartlyClippedImageGivesTheClippedRectangle) {
  DrawFrame frame;
  DrawFrame::command(frame.list(), ImVec4(0.0f, 0.0f, 100.0f, 100.0f), box(-20.0f, 10.0f, 150.0f, 90.0f),
                     0xFFFFFFFFu, ImTextureRef(ImTextureID(7)));
  const std::optional<ImRect> stone = stone_image_drawn(&frame.data);
  ASSERT_TRUE(stone.has_value());
  EXPECT_EQ(stone->Min.x, 0.0f);
  EXPECT_EQ(stone->Min.y, 10.0f);
  EXPECT_EQ(stone->Max.x, 100.0f);
  EXPECT_EQ(stone->Max.y, 90.0f);
}

TEST(StoneImageDrawn, TheFontAtlasIsNeverAStone) {
  DrawFrame frame;
  ImTextureData atlas;
  // The same id as the image of the test before, so the number cannot tell the two apart. What
  // differs is that this reference points to texture data instead of carrying a bare id.
  atlas.TexID = ImTextureID(7);
  ImTextureRef atlas_ref;
  atlas_ref._TexData = &atlas;
  DrawFrame::command(frame.list(), wide_clip, box(0.0f, 0.0f, 50.0f, 50.0f), 0xFFFFFFFFu, atlas_ref);
  EXPECT_FALSE(stone_image_drawn(&frame.data).has_value());
  EXPECT_FALSE(stone_image_drawn(nullptr).has_value());
}

// The viewport hands Dear ImGui its stone as a bare texture id, as the
// software presenter's upload returns it; the text beside it comes from the
// atlas. In a real frame only the image counts.
TEST(StoneImageDrawn, InARealFrameOnlyTheProgramsImageCounts) {
  testing::HeadlessImGui imgui(ImVec2(800.0f, 600.0f));
  // The frame without the image comes first in the same context, with text alone: it shows that
  // glyphs drawn from the atlas give no stone.
  for (const bool with_image : {false, true}) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(400.0f, 400.0f));
    ImGui::Begin("Gem view", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("Brilliant, 57 facets");
    ImVec2 at{0.0f, 0.0f};
    if (with_image) {
      // Read before the image is submitted, because ImGui::Image moves the cursor on past itself.
      at = ImGui::GetCursorScreenPos();
      ImGui::Image(ImTextureRef(ImTextureID(42)), ImVec2(120.0f, 80.0f));
    }
    ImGui::End();
    ImGui::Render();
    const std::optional<ImRect> stone = stone_image_drawn(ImGui::GetDrawData());
    // An assertion that ends the test, since the checks below read through the optional.
    ASSERT_EQ(stone.has_value(), with_image);
    if (with_image) {
      EXPECT_NEAR(stone->Min.x, at.x, 1.0f);
      EXPECT_NEAR(stone->Min.y, at.y, 1.0f);
      // The size is allowed 2 px where the position is allowed 1, as both edges can be off by a
      // pixel.
      EXPECT_NEAR(stone->GetWidth(), 120.0f, 2.0f);
      EXPECT_NEAR(stone->GetHeight(), 80.0f, 2.0f);
    }
  }
}

// Each stray vertex fails one condition: 500,500 has the ring's colour but lies outside its clip
// at 300, and 700,700 is inside its clip but black. Taking in either would push the box's far
// corner past 110,60.
TEST(FocusRingDrawn, TheBoxOfRingVerticesInTheirClip) {
  DrawFrame frame;
  ImDrawList& list = frame.list();
  DrawFrame::command(list, ImVec4(0.0f, 0.0f, 300.0f, 300.0f), box(10.0f, 20.0f, 110.0f, 60.0f), focus_ring_colour());
  DrawFrame::command(list, ImVec4(0.0f, 0.0f, 300.0f, 300.0f), {{500.0f, 500.0f}}, focus_ring_colour());
  DrawFrame::command(list, wide_clip, {{700.0f, 700.0f}}, 0xFF000000u);
  const std::optional<ImRect> ring = focus_ring_drawn(&frame.data);
  ASSERT_TRUE(ring.has_value());
  EXPECT_EQ(ring->Min.x, 10.0f);
  EXPECT_EQ(ring->Min.y, 20.0f);
  EXPECT_EQ(ring->Max.x, 110.0f);
  EXPECT_EQ(ring->Max.y, 60.0f);
}

TEST(FillObserved, TheFirstVertexInsideTheEntry) {
  DrawFrame frame;
  ImDrawList& list = frame.list();
  // Drawn first but outside the entry, so it must be passed over; the first vertex inside is the
  // green one at 20,20.
  DrawFrame::command(list, wide_clip, {{500.0f, 500.0f}}, 0xFF0000FFu);
  DrawFrame::command(list, wide_clip, {{20.0f, 20.0f}, {30.0f, 20.0f}}, 0xFF00FF00u);
  EXPECT_EQ(fill_observed(&frame.data, field_at(10.0f, 10.0f, 100.0f, 20.0f, &list)), 0xFF00FF00u);
  EXPECT_FALSE(fill_observed(&frame.data, field_at(900.0f, 10.0f, 10.0f, 10.0f, &list)).has_value());
}

// A choice notes the vertices it drew: the frame of the segmented group
// above it runs 2 px past that group's pills, into this choice's top edge,
// and is drawn first.
TEST(FillObserved, AChoiceIsFilledByItsOwnVertices) {
  DrawFrame frame;
  ImDrawList& list = frame.list();
  // Vertices 0 to 3. The upper two, at y 9.5, miss the choice, but the lower two, at 10.5, fall
  // just inside its top edge at 10, ahead of the choice's own fill.
  DrawFrame::command(list, wide_clip, box(20.0f, 9.5f, 90.0f, 10.5f), 0xFF3A2D26u);  // the frame above
  DrawFrame::command(list, wide_clip, box(10.0f, 10.0f, 110.0f, 30.0f), 0xFF00FF00u);  // the choice's fill
  LedgerEntry choice = field_at(10.0f, 10.0f, 100.0f, 20.0f, &list);
  EXPECT_EQ(fill_observed(&frame.data, choice), 0xFF3A2D26u) << "with no range noted, the first vertex inside";
  // The range is half open: 4 up to but not including 8 covers the four corners of the choice's
  // fill.
  choice.first_vertex = 4;
  choice.end_vertex = 8;
  EXPECT_EQ(fill_observed(&frame.data, choice), 0xFF00FF00u);
  // An empty range away from the default still counts as noted, so the observer finds nothing and
  // does not go back to searching every vertex inside the choice.
  choice.first_vertex = choice.end_vertex = 8;
  EXPECT_FALSE(fill_observed(&frame.data, choice).has_value()) << "an empty range holds no fill";
}

TEST(RowMarkRight, TheRightmostMarkVertexLeftOfTheRow) {
  DrawFrame frame;
  ImDrawList& list = frame.list();
  DrawFrame::command(list, wide_clip, box(90.0f, 100.0f, 96.0f, 120.0f), row_mark_colour(false));
  DrawFrame::command(list, wide_clip, {{150.0f, 110.0f}}, row_mark_colour(true));  // inside the row: not a mark
  const std::optional<float> right = row_mark_right(&frame.data, field_at(100.0f, 100.0f, 200.0f, 20.0f));
  ASSERT_TRUE(right.has_value());
  EXPECT_EQ(*right, 96.0f);
  // For a row starting at x 300 the nearest mark-coloured vertex to the left is 150 px away, too
  // far to be taken for its mark.
  EXPECT_FALSE(row_mark_right(&frame.data, field_at(300.0f, 100.0f, 200.0f, 20.0f)).has_value());
}

TEST(LabelOutlineObserved, TheOutlineMustSurroundTheLabel) {
  // Not the fixture's outline colour: the observer looks for whichever colour its caller passes
  // in.
  const ImU32 outline = 0xFF00FFFFu;
  for (const auto& [right, observed] : std::vector<std::pair<float, bool>>{{202.0f, true}, {198.0f, false}}) {
    DrawFrame frame;
    DrawFrame::command(frame.list(), wide_clip, box(98.0f, 98.0f, right, 122.0f), outline);
    EXPECT_EQ(label_outline_observed(&frame.data, field_at(100.0f, 100.0f, 100.0f, 20.0f), outline), observed);
  }
}

// A mark 70 px wide on a choice of 100 is too narrow, and one starting 10 px below the top is too
// low. Where the clip ends at y 110, a visible strip 3 px tall is enough and one of 2 px is not.
TEST(ChoiceMarked, AnUnderlineAcrossMostOfTheChoice) {
  struct Row {
    const char* name;
    ImVec4 clip;
    std::vector<ImVec2> mark;
    bool marked;
  };
  // The choice: 100,100 to 200,120.
  const std::vector<Row> table{
      {"full", wide_clip, box(100.0f, 100.0f, 200.0f, 120.0f), true},
      {"too narrow", wide_clip, box(100.0f, 100.0f, 170.0f, 120.0f), false},
      {"too low", wide_clip, box(100.0f, 110.0f, 200.0f, 120.0f), false},
      {"cut by the clip, 3 px tall", ImVec4(0.0f, 0.0f, 1280.0f, 110.0f), box(100.0f, 107.0f, 200.0f, 110.0f), true},
      {"cut by the clip, 2 px tall", ImVec4(0.0f, 0.0f, 1280.0f, 110.0f), box(100.0f, 108.0f, 200.0f, 110.0f), false},
  };
  for (const Row& row : table) {
    DrawFrame frame;
    DrawFrame::command(frame.list(), row.clip, row.mark, choice_underline_colour());
    EXPECT_EQ(choice_marked(&frame.data, field_at(100.0f, 100.0f, 100.0f, 20.0f)), row.marked) << row.name;
  }
  EXPECT_FALSE(choice_marked(nullptr, field_at(100.0f, 100.0f, 100.0f, 20.0f)));
}

// Pills stand 2 px apart: the mark of a chosen pill to the right reaches
// 1 px into this one's margin down its whole height, and the corner of a
// chosen pill in the row below, starting under this one's left end, reaches
// 1 px into it: together they span it. A choice that noted the vertices it
// drew is marked by its own alone.
TEST(ChoiceMarked, ANeighboursMarkIsNotTheChoices) {
  struct Row {
    const char* name;
    bool range_noted;
    bool own_mark;
    bool marked;
  };
  const std::vector<Row> table{
      {"its own vertices, no mark among them", true, false, false},
      {"its own vertices, its mark among them", true, true, true},
      {"no range noted: every mark near it counts", false, false, true},
  };
  for (const Row& row : table) {
    DrawFrame frame;
    ImDrawList& list = frame.list();
    // The choice: 100,100 to 200,120, its fill first.
    DrawFrame::command(list, wide_clip, box(100.0f, 100.0f, 200.0f, 120.0f), choice_fill_colour(false));
    if (row.own_mark) {
      DrawFrame::command(list, wide_clip, box(99.4f, 99.4f, 200.6f, 120.6f), choice_underline_colour());
    }
    LedgerEntry choice = field_at(100.0f, 100.0f, 100.0f, 20.0f, &list);
    if (row.range_noted) {
      choice.first_vertex = 0;
      // Taken before the neighbours are drawn, so it ends at 4 with the fill alone or at 8 with
      // the choice's own mark. Read any later, it would take in the neighbours' vertices and the
      // first row would count as marked.
      choice.end_vertex = list.VtxBuffer.Size;
    }
    DrawFrame::command(list, wide_clip, box(201.0f, 100.0f, 260.0f, 120.0f), choice_underline_colour());
    DrawFrame::command(list, wide_clip, box(101.0f, 121.0f, 300.0f, 144.0f), choice_underline_colour());
    EXPECT_EQ(choice_marked(&frame.data, choice), row.marked) << row.name;
  }
}

// The lowest vertex is the one with the greatest y, as y grows downwards, and the tightest clip is
// the smallest bottom among the commands that drew part of the row.
TEST(RowVertexScan, TheLowestVertexAndTightestClipOfTheRowsRange) {
  DrawFrame frame;
  ImDrawList& list = frame.list();
  DrawFrame::command(list, ImVec4(0.0f, 0.0f, 1280.0f, 300.0f), {{0.0f, 50.0f}, {0.0f, 70.0f}}, 0xFFFFFFFFu);
  DrawFrame::command(list, ImVec4(0.0f, 0.0f, 1280.0f, 250.0f), {{0.0f, 60.0f}, {0.0f, 400.0f}}, 0xFFFFFFFFu);
  LedgerEntry row = field_at(0.0f, 0.0f, 10.0f, 10.0f, &list);
  row.first_vertex = 0;
  // The range counts through the list's whole buffer, across commands: vertices 0 to 2 have y 50,
  // 70 and 60, so the lowest is 70. Vertex 2 belongs to the second command, which brings in its
  // clip bottom of 250 against the first's 300.
  row.end_vertex = 3;  // the last vertex lies outside the row
  const std::optional<RowVertices> scan = row_vertex_scan(&frame.data, row);
  ASSERT_TRUE(scan.has_value());
  EXPECT_EQ(scan->lowest_y, 70.0f);
  EXPECT_EQ(scan->clip_bottom, 250.0f);
  // The list holds four vertices, so a range from 10 to 12 matches none, and the scan returns
  // nothing instead of a zero position.
  row.first_vertex = 10;
  row.end_vertex = 12;
  EXPECT_FALSE(row_vertex_scan(&frame.data, row).has_value());
}

}  // namespace
}  // namespace orvel::shell::desktop::detail
