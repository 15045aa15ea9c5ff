// The tier on the mast over the stone: what picking draws against what
// placing draws, and each lock marked at its own point with its own number.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "shell/desktop/panes/viewport/viewport_overlay_fixture.hpp"
#include "shell/desktop/panes/viewport/viewport_overlays.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop {
namespace {

using testing::canvas_over;
using testing::vertices_of;
using testing::WidgetsHarness;

// Builds masts by hand or through a live session, draws them into a harness frame and tells what
// was drawn by counting vertices of known colours and reading the frame ledger. Lock marks are
// checked in two steps: locks become optional points, and the points become numbered marks, which
// are then drawn. The overlay test draws the same session twice, first while placing and then
// after picking has started, so the second result has meaning only beside the first.
constexpr ImU32 tier_fill = IM_COL32(190, 160, 255, 70);
// These colours have to equal the ones the overlay draws with. After a change there, a count here
// falls to 0, which would also satisfy the checks that expect nothing.
constexpr ImU32 lock_colour = IM_COL32(120, 224, 160, 255);
constexpr ImU32 lock_number_backing = IM_COL32(10, 12, 16, 230);
constexpr ImU32 white = IM_COL32(255, 255, 255, 255);

authoring::MastLock lock_at(domain::ConstructionPoint point, authoring::LockState state) {
  return authoring::MastLock{std::move(point), state};
}

TEST(MastLocks, ALockThatDoesNotEvaluateGetsNoMarkAndTheOthersKeepTheirNumbers) {
  WidgetsHarness h;
  const domain::Design& design = *h.station.application.current_design();
  authoring::Mast mast;
  mast.locks = {lock_at(domain::FixedPoint{0.1, 0.2, 0.3}, authoring::LockState::hand),
                lock_at(domain::MeetPoint{}, authoring::LockState::hand),  // names no facet of the design
                lock_at(domain::FixedPoint{-0.1, 0.0, 0.4}, authoring::LockState::hand)};
  // The result keeps one slot for each lock, empty where the lock has no point, so that a place in
  // this list still matches the place in the mast.
  const std::vector<std::optional<geometry::Vec3>> points = detail::lock_points(design, mast);
  ASSERT_EQ(points.size(), 3u);
  ASSERT_TRUE(points[0].has_value());
  EXPECT_FALSE(points[1].has_value());
  ASSERT_TRUE(points[2].has_value());
  EXPECT_EQ(*points[2], (geometry::Vec3{-0.1, 0.0, 0.4}));

  const std::vector<detail::LockMark> marks = detail::lock_marks(mast, points);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].number, 1u);
  EXPECT_EQ(marks[0].point, (geometry::Vec3{0.1, 0.2, 0.3}));
  // The number is the lock's place in the mast counted from 1, not its place among the marks: with
  // the second lock dropped, the marks read 1 and 3.
  EXPECT_EQ(marks[1].number, 3u);
  EXPECT_EQ(marks[1].point, (geometry::Vec3{-0.1, 0.0, 0.4}));
}

TEST(MastLocks, ALandingIsADiamondWithoutANumberAndAHandLockIsANumberedSquare) {
  WidgetsHarness h;
  const renderer::SceneSnapshot scene = testing::looking_down_z();
  struct Case {
    const char* name;
    authoring::LockState state;
    std::size_t number;
    bool numbered;
  };
  // A landing carries the number 0, which means that no number is drawn, so hand locks count from
  // 1.
  for (const Case c : {Case{"landing", authoring::LockState::landing, 0, false},
                       Case{"hand", authoring::LockState::hand, 1, true}}) {
    authoring::Mast mast;
    mast.locks = {lock_at(domain::FixedPoint{0.0, 0.0, 0.0}, c.state)};
    const auto marks = detail::lock_marks(mast, {geometry::Vec3{0.0, 0.0, 0.0}});
    ASSERT_EQ(marks.size(), 1u) << c.name;
    EXPECT_EQ(marks[0].number, c.number) << c.name;
    std::size_t lock = 0;
    std::size_t backing = 0;
    std::size_t text = 0;
    h.frame([&] {
      ImDrawList* list = ImGui::GetWindowDrawList();
      const int first = list->VtxBuffer.Size;
      detail::draw_lock_marks(marks, scene, canvas_over(list));
      lock = vertices_of(*list, lock_colour, first);
      // The number is drawn as white text on a dark backing, so both counts are above zero for a
      // hand lock and both are zero for a landing.
      backing = vertices_of(*list, lock_number_backing, first);
      text = vertices_of(*list, white, first);
    });
    EXPECT_GT(lock, 0u) << c.name;
    EXPECT_EQ(backing > 0, c.numbered) << c.name;
    EXPECT_EQ(text > 0, c.numbered) << c.name;
  }
}

// A new crown tier on the starter, placed deep enough to cut.
void place_cutting_tier(WidgetsHarness& h) {
  h.station.model.open_session(
      *LiveFacetSession::begin_new(h.station.application, domain::FacetSide::crown, 0));
  LiveFacetSession& live = *h.station.model.editable_live_facet();
  // The mast is copied, changed and handed back through set_mast, because the session has to work
  // out its state again from the new depth.
  authoring::Mast mast = live.mast();
  // A smaller depth brings the tier closer in, by a tenth here: 1.0 would become 0.9. The test
  // checks that a preview is staged before it relies on the cut.
  mast.depth *= 0.9;
  live.set_mast(h.station.application, mast);
}

struct MastDrawn {
  std::size_t tier_fill = 0;
  std::vector<detail::LedgerEntry> candidate_marks;
  std::vector<detail::LedgerEntry> ring_labels;
};

// Draws one frame with the model's present state and sorts what came out, so a caller changes the
// state between two calls and compares the results.
MastDrawn draw_mast(WidgetsHarness& h) {
  MastDrawn drawn;
  const renderer::SceneSnapshot scene = testing::looking_down_z();
  h.frame(
      [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const int first = list->VtxBuffer.Size;
        const WorkstationModel& model = h.station.model;
        detail::draw_live_facet(*model.live_facet(), model.consequences(), model.picking_shown(),
                                model.highlighted(), h.snapshot.get(), scene, canvas_over(list));
        drawn.tier_fill = vertices_of(*list, tier_fill, first);
        for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
          // The label is tested first because its entry also has a candidate's id and is a marker.
          // In the other order it would be counted as a candidate mark, and the list of labels
          // would stay empty.
          if (entry.mark == "ring-label") drawn.ring_labels.push_back(entry);
          else if (entry.id.starts_with("live-facet.candidate.") && entry.marker) drawn.candidate_marks.push_back(entry);
        }
      },
      ImVec2(460.0f, 360.0f));
  return drawn;
}

TEST(MastOverlay, PlacingDrawsTheTierFacesAndPickingOnlyTheCandidatesWithTheirMarkers) {
  WidgetsHarness h;
  place_cutting_tier(h);
  ASSERT_TRUE(h.station.model.live_preview_staged());

  // Placing comes first, to prove that this tier does produce faces in the fill colour. Otherwise
  // the zero while picking could just mean that there was nothing to fill.
  const MastDrawn placing = draw_mast(h);
  EXPECT_GT(placing.tier_fill, 0u);
  EXPECT_TRUE(placing.candidate_marks.empty());

  h.station.model.start_picking(std::numeric_limits<std::uint64_t>::max());
  ASSERT_TRUE(h.station.model.picking_shown().has_value());
  const std::size_t offered = h.station.model.picking_shown()->candidates.candidates.size();
  ASSERT_GT(offered, 0u);
  const MastDrawn picking = draw_mast(h);
  EXPECT_EQ(picking.tier_fill, 0u);
  // Every offered meet in view carries a marker for its node, over its ring.
  ASSERT_FALSE(picking.candidate_marks.empty());
  // There can be fewer marks than offers, since a meet out of view gets none, but not more.
  EXPECT_LE(picking.candidate_marks.size(), offered);
  for (const detail::LedgerEntry& entry : picking.candidate_marks) {
    // Markers come in two sizes, 10 and 18 pixels, and are square.
    EXPECT_TRUE(entry.w == 10.0f || entry.w == 18.0f) << entry.id << " " << entry.w;
    EXPECT_EQ(entry.w, entry.h) << entry.id;
  }
  // Picking starts on the best candidate, which is named in one callout.
  const auto highlighted = h.station.model.highlighted();
  // The optional is tested before its content is read, and the highlight has to be a meet, not
  // another kind of reference.
  ASSERT_TRUE(highlighted && std::holds_alternative<WorkstationModel::MeetRef>(*highlighted));
  ASSERT_EQ(picking.ring_labels.size(), 1u);
  EXPECT_TRUE(picking.ring_labels.front().id.starts_with("live-facet.candidate."));
  EXPECT_TRUE(picking.ring_labels.front().marker);
  EXPECT_FALSE(picking.ring_labels.front().text.empty());
}

}  // namespace
}  // namespace orvel::shell::desktop
