// The studios' small controls drawn headless: what they measure, what they
// report for a click, and where they draw nothing.
#include "shell/desktop/widgets/studio_widgets.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::gizmo_pick::nothing;

// One frame with `body` drawn in a window at the origin; the window's draw
// list is kept for counting what was drawn.
struct StudioRig {
  HeadlessImGui imgui{ImVec2(1000.0f, 700.0f)};
  // Holds the count of the latest frame only, since each call of frame overwrites it.
  int vertices = 0;

  // The window is placed and sized explicitly so that tests can aim the mouse at fixed
  // coordinates. The body runs between Begin and End, where the window's draw list, cursor and
  // last item can be read.
  void frame(const std::function<void()>& body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(900.0f, 600.0f));
    ImGui::Begin("Studio", nullptr, ImGuiWindowFlags_NoSavedSettings);
    // Begin has already put the window's own background and title bar into this list, so the count
    // is taken after it. The difference then covers only what the body added to this window's
    // list.
    const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    body();
    vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size - before;
    ImGui::End();
    ImGui::Render();
  }
  // Only queues the events. ImGui applies them in the next NewFrame, so this must be called before
  // the frame that should see them.
  void mouse(ImVec2 at, bool down) {
    ImGui::GetIO().AddMousePosEvent(at.x, at.y);
    ImGui::GetIO().AddMouseButtonEvent(0, down);
  }
  // Presses and releases the left button at `at` over three frames of `body`.
  void click(ImVec2 at, const std::function<void()>& body) {
    // The first frame lets the control see the mouse over it with the button up, the second
    // presses and the third releases. An ordinary ImGui button reports its click on the release,
    // so a body that assigns its result ends with the answer of that last frame.
    mouse(at, false);
    frame(body);
    mouse(at, true);
    frame(body);
    mouse(at, false);
    frame(body);
  }
};

ImVec2 centre(ImRect r) { return ImVec2((r.Min.x + r.Max.x) * 0.5f, (r.Min.y + r.Max.y) * 0.5f); }

TEST(SegmentedControl, MeasuresOnlyTheVisiblePartOfEachLabel) {
  StudioRig rig;
  rig.frame([] {
    // CalcTextSize needs a current font, which is why the measuring happens inside a frame.
    const float cut = std::ceil(ImGui::CalcTextSize("Cut").x);
    const float optics = std::ceil(ImGui::CalcTextSize("Optics").x);
    // The sum is 4 for the two ends, each label's rounded-up width plus 18, and 2 for the gap
    // between the two segments.
    EXPECT_FLOAT_EQ(detail::measure_segmented_control_width({"Cut##first", "Optics"}),
                    4.0f + cut + 18.0f + 2.0f + optics + 18.0f);
    // ImGui treats everything from "##" on as identity and never shows it, so it must not widen
    // the segment.
    EXPECT_FLOAT_EQ(detail::measure_segmented_control_width({"Cut##first"}),
                    detail::measure_segmented_control_width({"Cut"}));
    EXPECT_FLOAT_EQ(detail::measure_segmented_control_width({}), 4.0f);
  });
}

TEST(SegmentedControl, NoLabelsDrawsNothingAndReportsNoClick) {
  StudioRig rig;
  // Starts at 0, a valid segment index, so that the -1 expected below can only come from the call.
  int result = 0;
  ImVec2 cursor_before;
  ImVec2 cursor_after;
  rig.frame([&] {
    cursor_before = ImGui::GetCursorScreenPos();
    result = detail::draw_segmented_control("##none", {}, 0, 300.0f);
    cursor_after = ImGui::GetCursorScreenPos();
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(rig.vertices, 0);
  EXPECT_EQ(cursor_before.y, cursor_after.y);
}

TEST(SegmentedControl, SegmentsKeepTwentyFourPixelsWhenTheWidthIsTooSmall) {
  struct Case {
    float width;
    std::size_t count;
    float segment;
  };
  for (const Case& c : {Case{10.0f, 3, 24.0f}, Case{304.0f, 3, (304.0f - 4.0f - 4.0f) / 3.0f}, Case{0.0f, 3, 0.0f},
                        Case{-5.0f, 2, 0.0f}}) {
    // The ends take 4 and each gap 2, and the rest is shared. Width 10 with three segments leaves
    // (10 - 4 - 4) / 3, about 0.67, which is raised to 24; width 304 leaves 296 / 3, about 98.67.
    // A zero or negative width gives 0 instead of the minimum.
    EXPECT_FLOAT_EQ(detail::segment_width(c.width, c.count), c.segment) << c.width;
  }
  // Drawn: three 24-pixel segments, 2 between them, 2 at each end.
  StudioRig rig;
  float drawn = 0.0f;
  rig.frame([&] {
    (void)detail::draw_segmented_control("##tiny", {"Alpha", "Beta", "Gamma"}, 1, 10.0f);
    drawn = ImGui::GetItemRectSize().x;
  });
  // That is 2 + 72 + 4 + 2 = 80, so the control grows well past the 10 pixels it was offered.
  EXPECT_FLOAT_EQ(drawn, 2.0f + 3 * 24.0f + 2 * 2.0f + 2.0f);
}

TEST(SegmentedControl, ReportsTheSegmentClicked) {
  StudioRig rig;
  ImRect second;
  int result = -1;
  const auto body = [&] {
    // Assigned rather than accumulated, so after the click it holds what the release frame
    // returned.
    result = detail::draw_segmented_control("##modes", {"One", "Two", "Three"}, 0, 300.0f);
  };
  rig.frame([&] {
    body();
    // Only the vertical centre of this rectangle is used. The x of the click is worked out from
    // the window's padding of 8 and half the width of 300: segments are 292 / 3 wide, so the
    // second spans about 101 to 199 and contains 150.
    second = ImGui::GetCurrentContext()->LastItemData.Rect;  // the trailing space, right of "Three"
  });
  // The middle of the control lies on the second segment.
  rig.click(ImVec2(8.0f + 150.0f, centre(second).y), body);
  EXPECT_EQ(result, 1);
}

TEST(ScrubberRow, SteppersClampAndReportNoChangeAtTheBound) {
  // The step is added first and the sum then held within the bounds: 10 + 1 and 9.5 + 1 both end
  // at 10, and 0.5 - 1 ends at 0.
  EXPECT_DOUBLE_EQ(detail::stepped_value(10.0, 1.0, 0.0, 10.0), 10.0);
  EXPECT_DOUBLE_EQ(detail::stepped_value(9.5, 1.0, 0.0, 10.0), 10.0);
  EXPECT_DOUBLE_EQ(detail::stepped_value(0.5, -1.0, 0.0, 10.0), 0.0);

  for (const double start : {10.0, 8.0}) {
    StudioRig rig;
    double value = start;
    bool changed = false;
    ImRect plus;
    const auto body = [&] {
      // The call stands left of the || so that the row is drawn in every frame. The other way
      // round, a change already seen would short-circuit the call and leave the row out of the
      // next frame.
      changed = detail::draw_pro_scrubber_row("##depth", "Depth", value, 1.0, 0.0, 10.0, "mm", 1) || changed;
      // The row's last item is its plus stepper, so this read must directly follow the row.
      plus = ImGui::GetCurrentContext()->LastItemData.Rect;
    };
    rig.frame(body);
    // Clears what the layout frame may have reported, leaving only the click to set the flag.
    changed = false;
    rig.click(centre(plus), body);
    if (start == 10.0) {
      EXPECT_FALSE(changed);
      EXPECT_DOUBLE_EQ(value, 10.0);
    } else {
      // The same click below the bound does step: the click landed.
      EXPECT_TRUE(changed);
      // The body ran three times during the click, yet the value moves from 8 to 9: one click is
      // one step.
      EXPECT_DOUBLE_EQ(value, 9.0);
    }
  }
}

TEST(ScrubberRow, FormatsDecimalsAndSuffixLiterally) {
  struct Case {
    int decimals;
    const char* suffix;
    const char* format;
  };
  for (const Case& c : {Case{2, nullptr, "%.2f"}, Case{5, "%", "%.3f %%"}, Case{-1, "°", "%.0f °"},
                        Case{1, "", "%.1f"}, Case{1, "mm", "%.1f mm"}}) {
    // The result is itself a printf format, so a percent sign in the suffix has to be doubled.
    // Five decimals come out as 3 and -1 as 0, and a null or empty suffix adds no trailing space.
    EXPECT_EQ(detail::scrubber_format(c.decimals, c.suffix), c.format) << c.decimals;
  }
}

TEST(OpticalMap, SkipsBackgroundPixelsAndDrawsOnlyTheFrameForAShortBuffer) {
  struct Case {
    std::uint8_t r, g, b, a;
    bool skipped;
  };
  // The cases sit on both sides of each limit: alpha 17 is skipped and 18 drawn, and the opaque
  // colour 16, 19, 25 is skipped while one more in red or in blue is drawn.
  for (const Case& c : {Case{200, 10, 10, 17, true}, Case{200, 10, 10, 18, false}, Case{16, 19, 25, 255, true},
                        Case{17, 19, 25, 255, false}, Case{16, 19, 26, 255, false}}) {
    // The casts make the message show numbers, since a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(detail::optical_pixel_skipped(c.r, c.g, c.b, c.a), c.skipped)
        << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a);
  }
  // Each map gets a rig of its own, so no state carries over from one count to the next.
  const auto drawn = [](const optics::DiagnosticMap& map) {
    StudioRig rig;
    rig.frame([&] { detail::draw_crisp_optical_map(map, 120.0f, nullptr); });
    return rig.vertices;
  };
  optics::DiagnosticMap full{2, 2, std::vector<std::uint8_t>(16, 200)};
  // A 2 by 2 map needs 2 * 2 * 4 = 16 bytes, so this one is a single byte short.
  optics::DiagnosticMap short_buffer{2, 2, std::vector<std::uint8_t>(15, 200)};
  optics::DiagnosticMap empty;
  optics::DiagnosticMap one_background = full;
  // Alpha stays at 200, so the pixel is skipped for its colour and not for its transparency.
  one_background.rgba[0] = one_background.rgba[1] = one_background.rgba[2] = 0;
  const int frame_only = drawn(empty);
  EXPECT_EQ(drawn(short_buffer), frame_only);
  // One filled rectangle per visible pixel, each of the same vertex count.
  const int per_pixel = (drawn(full) - frame_only) / 4;
  // Without this check, a map that drew no pixels at all would satisfy both equalities below with
  // zero.
  EXPECT_GT(per_pixel, 0);
  // The division above drops any remainder, so this holds only if the four pixels' vertices divide
  // evenly.
  EXPECT_EQ(drawn(full), frame_only + 4 * per_pixel);
  EXPECT_EQ(drawn(one_background), frame_only + 3 * per_pixel);
}

TEST(StatusToggle, SizesToItsTextAndReportsTheClick) {
  StudioRig rig;
  bool clicked = false;
  ImRect button;
  const auto body = [&] {
    clicked = detail::draw_status_toggle("Live", true) || clicked;
    button = ImGui::GetCurrentContext()->LastItemData.Rect;
  };
  rig.frame(body);
  rig.frame([&] {
    EXPECT_FLOAT_EQ(button.GetWidth(),
                    ImGui::CalcTextSize("    Live").x + 2.0f * ImGui::GetStyle().FramePadding.x + 4.0f);
  });
  rig.click(centre(button), body);
  EXPECT_TRUE(clicked);
}

TEST(InstrumentGrid, ReservesRowsRoundedUpAndNothingWithoutColumns) {
  StudioRig rig;
  float height = 0.0f;
  rig.frame([&] {
    detail::draw_instrument_grid("##grid", {{"RI", "1.54", "", 0}, {"Disp", "0.013", "", 0}, {"Ct", "1.2", "x", 0}},
                                 2, 300.0f, 52.0f);
    height = ImGui::GetItemRectSize().y;
  });
  // Three cells in two columns need two rows, and 2 * 52 = 104.
  EXPECT_FLOAT_EQ(height, 104.0f);
  rig.frame([&] { detail::draw_instrument_grid("##none", {{"RI", "1.54", "", 0}}, 0, 300.0f, 52.0f); });
  EXPECT_EQ(rig.vertices, 0);
}

TEST(AxisGizmo, ProjectsTheAxesForTheCamera) {
  constexpr double half_pi = std::numbers::pi / 2.0;
  struct Case {
    double x, y, z, yaw, pitch;
    double right, up, depth;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, 0.0, 0.0, 0, 0, 1},       {0, 1, 0, 0.0, 0.0, 1, 0, 0},
      {0, 0, 1, 0.0, 0.0, 0, 1, 0},       {0, 0, -1, 0.0, 0.0, 0, -1, 0},
      {1, 0, 0, half_pi, 0.0, -1, 0, 0},  {0, 1, 0, half_pi, 0.0, 0, 0, 1},
      {0, 0, 1, 0.0, half_pi, 0, 0, 1},   {1, 0, 0, 0.0, half_pi, 0, -1, 0},
  };
  for (const Case& c : cases) {
    const detail::GizmoProjection p = detail::project_gizmo_axis(c.x, c.y, c.z, c.yaw, c.pitch);
    // The tolerance is needed because the cosine of half_pi is a tiny nonzero number in floating
    // point. At yaw 0 and pitch 0 the X axis points at the viewer with depth 1, Y points right and
    // Z up; a quarter turn of yaw brings Y to the front.
    EXPECT_NEAR(p.right, c.right, 1e-12) << c.x << c.y << c.z << " " << c.yaw << " " << c.pitch;
    EXPECT_NEAR(p.up, c.up, 1e-12) << c.x << c.y << c.z << " " << c.yaw << " " << c.pitch;
    EXPECT_NEAR(p.depth, c.depth, 1e-12) << c.x << c.y << c.z << " " << c.yaw << " " << c.pitch;
  }
}

TEST(AxisGizmo, DrawsNothingUnderOneHundredEightyByOneHundredForty) {
  struct Case {
    float width, height;
    bool drawn;
  };
  for (const Case& c : {Case{179.0f, 300.0f, false}, Case{300.0f, 139.0f, false}, Case{180.0f, 140.0f, true}}) {
    StudioRig rig;
    // The button is held down over the gizmo's centre, 46 pixels in from the lower right corner,
    // so a view that is too small must ignore a press there as well as draw nothing.
    rig.mouse(ImVec2(100.0f + c.width - 46.0f, 100.0f + c.height - 46.0f), true);
    int result = -1;
    rig.frame([&] {
      result = detail::draw_viewport_axis_gizmo(ImGui::GetWindowDrawList(), ImVec2(100.0f, 100.0f),
                                                ImVec2(100.0f + c.width, 100.0f + c.height), 0.0, 0.0);
    });
    // Either side falling one pixel short is enough to suppress the gizmo, while exactly 180 by
    // 140 still shows it.
    EXPECT_EQ(rig.vertices > 0, c.drawn) << c.width << " x " << c.height;
    if (!c.drawn) EXPECT_EQ(result, nothing) << c.width << " x " << c.height;
  }
}

TEST(AxisGizmo, PicksTheTipDrawnLastAndTheResetButton) {
  const ImVec2 min(0.0f, 0.0f);
  const ImVec2 max(400.0f, 300.0f);
  // With this view the centre is (354, 254). Tips lie 23 pixels out, so Y is picked at (377, 254)
  // and Z, as screen y grows downwards, at (354, 231).
  const ImVec2 o(max.x - 46.0f, max.y - 46.0f);
  struct Case {
    ImVec2 at;
    double pitch;
    int code;
  };
  const std::vector<Case> cases = {
      // Looking straight down, Z and -Z both sit on the centre: Z is nearer.
      {o, std::numbers::pi / 2.0, detail::gizmo_pick::z_up},
      {ImVec2(o.x + 23.0f, o.y), 0.0, detail::gizmo_pick::y_axis},
      {ImVec2(o.x, o.y - 23.0f), 0.0, detail::gizmo_pick::z_up},
      {ImVec2(o.x - 42.0f - 10.0f, max.y - 12.0f - 10.0f), 0.0, detail::gizmo_pick::reset},
      {ImVec2(20.0f, 20.0f), 0.0, nothing},
  };
  for (const Case& c : cases) {
    StudioRig rig;
    int result = -1;
    const auto body = [&] {
      result = detail::draw_viewport_axis_gizmo(ImGui::GetWindowDrawList(), min, max, 0.0, c.pitch);
    };
    // One frame hovers and the next presses. The result is read in the press frame, so a pick is
    // reported as the button goes down, without waiting for the release.
    rig.mouse(c.at, false);
    rig.frame(body);
    rig.mouse(c.at, true);
    rig.frame(body);
    EXPECT_EQ(result, c.code) << c.at.x << "," << c.at.y;
  }
}

TEST(AxisGizmo, PicksNameTheViewsTheViewportAccepts) {
  EXPECT_EQ(detail::gizmo_view_word(detail::gizmo_pick::z_up), "Crown");
  EXPECT_EQ(detail::gizmo_view_word(detail::gizmo_pick::z_down), "Pavilion");
  EXPECT_EQ(detail::gizmo_view_word(detail::gizmo_pick::x_axis), "Profile");
  EXPECT_EQ(detail::gizmo_view_word(detail::gizmo_pick::y_axis), "Side");
  // The reset button and an empty pick name no view, so both give an empty word.
  EXPECT_EQ(detail::gizmo_view_word(detail::gizmo_pick::reset), "");
  EXPECT_EQ(detail::gizmo_view_word(nothing), "");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
