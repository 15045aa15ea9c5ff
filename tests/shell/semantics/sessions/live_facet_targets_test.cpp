// Meet targets, the picked edge, and whether the tier on the mast is
// untouched or can be cut.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

using domain::FacetSide;
using testing::opened;

// The far ends of the stone's edges at a vertex, smallest first, worked out
// apart from the session.
std::vector<std::uint64_t> neighbours(const geometry::Solid& solid, std::uint64_t vertex) {
  std::vector<std::uint64_t> far;
  for (const geometry::Edge& edge : solid.edges) {
    if (edge.first == vertex) far.push_back(edge.second);
    if (edge.second == vertex) far.push_back(edge.first);
  }
  std::sort(far.begin(), far.end());
  return far;
}

// A new crown tier on the starter, resting where it first touches: it
// reaches the four girdle corners below the crown.
struct Resting {
  application::Application work = testing::starter_work();
  LiveFacetSession session = opened(LiveFacetSession::begin_new(work, FacetSide::crown, 1));
  std::vector<authoring::MeetTarget> targets = session.live()->assessment.touched;
};

TEST(LiveFacetTargets, CycleSelectAndClearTheEdge) {
  Resting r;
  const std::size_t n = r.targets.size();
  ASSERT_GE(n, 3u);
  EXPECT_EQ(r.session.target(), r.targets[0]);

  // Each step moves to the next target, wrapping after the last, and drops
  // the edge picked at the one before.
  for (std::size_t step = 1; step <= n; ++step) {
    ASSERT_TRUE(r.session.next_edge());
    r.session.next_target();
    EXPECT_EQ(r.session.target(), r.targets[step % n]) << step;
    EXPECT_EQ(r.session.edge(), std::nullopt) << step;
  }

  r.session.select_target(n - 1);
  EXPECT_EQ(r.session.target(), r.targets[n - 1]);
  ASSERT_TRUE(r.session.next_edge());
  const std::optional<LiveEdge> edge = r.session.edge();
  for (const std::size_t outside : {n, n + 1, std::numeric_limits<std::size_t>::max()}) {
    r.session.select_target(outside);
    EXPECT_EQ(r.session.target(), r.targets[n - 1]) << outside;
    EXPECT_EQ(r.session.edge(), edge) << outside;
  }
  r.session.select_target(0);
  EXPECT_EQ(r.session.target(), r.targets[0]);
  EXPECT_EQ(r.session.edge(), std::nullopt);
}

// Repeated calls walk the edges at the target's vertex by ascending far
// vertex and wrap; an edge picked elsewhere restarts at the smallest, and
// so does a new target.
TEST(LiveFacetEdges, NextEdgeWalksTheEdgesAtTheTarget) {
  Resting r;
  const geometry::Solid& solid = r.session.stone().solid();
  const std::uint64_t v = r.targets[0].meet;
  const std::vector<std::uint64_t> far = neighbours(solid, v);
  ASSERT_GE(far.size(), 3u);
  for (std::size_t step = 0; step <= far.size(); ++step) {
    ASSERT_TRUE(r.session.next_edge());
    EXPECT_EQ(r.session.edge(), (LiveEdge{v, far[step % far.size()]})) << step;
  }

  // An edge that starts at its other end does not count as one at v.
  ASSERT_TRUE(r.session.pick_edge(far[1], v));
  ASSERT_TRUE(r.session.next_edge());
  EXPECT_EQ(r.session.edge(), (LiveEdge{v, far[0]}));

  r.session.next_target();
  const std::uint64_t w = r.targets[1].meet;
  ASSERT_TRUE(r.session.next_edge());
  EXPECT_EQ(r.session.edge(), (LiveEdge{w, neighbours(solid, w).front()}));
}

TEST(LiveFacetEdges, PickKeepsTheOrderGivenAndRefusesNonEdges) {
  Resting r;
  const geometry::Solid& solid = r.session.stone().solid();
  ASSERT_FALSE(solid.edges.empty());
  const auto [a, b] = solid.edges.front();
  const std::uint64_t v = r.targets[0].meet;
  std::uint64_t stranger = 0;
  while (stranger == v || std::ranges::count(neighbours(solid, v), stranger) != 0) ++stranger;

  struct Case {
    std::uint64_t from;
    std::uint64_t to;
    bool picked;
  };
  const std::vector<Case> cases{{b, a, true},         {a, b, true},
                                {v, stranger, false}, {stranger, v, false},
                                {v, v, false},        {a, solid.vertices.size() + 7, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(r.session.pick_edge(r.targets[0].meet, neighbours(solid, v).front()));
    const std::optional<LiveEdge> before = r.session.edge();
    EXPECT_EQ(r.session.pick_edge(c.from, c.to), c.picked) << c.from << " " << c.to;
    EXPECT_EQ(r.session.edge(),
              c.picked ? std::optional<LiveEdge>(LiveEdge{c.from, c.to}) : before);
  }
}

TEST(LiveFacetEdges, RatioIsStoredAsGivenAndClearingDropsTheEdge) {
  Resting r;
  EXPECT_EQ(r.session.edge_ratio(), 0.5);
  for (const double ratio : {2.0, -0.5, 0.0}) {
    r.session.set_edge_ratio(ratio);
    EXPECT_EQ(r.session.edge_ratio(), ratio);
  }
  ASSERT_TRUE(r.session.next_edge());
  r.session.clear_edge();
  EXPECT_EQ(r.session.edge(), std::nullopt);
}

TEST(LiveFacetUntouched, TracksTheMastAndNameAgainstTheOpening) {
  Resting r;
  const authoring::Mast opening = r.session.mast();
  EXPECT_TRUE(r.session.untouched());

  authoring::Mast steeper = opening;
  steeper.angle += 0.01;
  r.session.set_mast(r.work, steeper);
  EXPECT_FALSE(r.session.untouched());
  r.session.set_mast(r.work, opening);
  EXPECT_TRUE(r.session.untouched());

  r.session.set_name("Crown 2 ");
  EXPECT_FALSE(r.session.untouched());
  r.session.set_name("Crown 2");
  EXPECT_TRUE(r.session.untouched());

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<std::string, std::function<void(authoring::Mast&)>>> spoilt{
      {"angle", [&](authoring::Mast& m) { m.angle = nan; }},
      {"turn", [&](authoring::Mast& m) { m.turn = nan; }},
      {"depth", [&](authoring::Mast& m) { m.depth = nan; }},
  };
  for (const auto& [field, spoil] : spoilt) {
    authoring::Mast mast = opening;
    spoil(mast);
    r.session.set_mast(r.work, mast);
    EXPECT_FALSE(r.session.untouched()) << field;
    r.session.set_mast(r.work, opening);
    EXPECT_TRUE(r.session.untouched()) << field;
  }
}

// A re-placed tier built through a point of a tier the design does not
// hold: its mast cannot be folded, yet the session opens, untouched.
TEST(LiveFacetUntouched, HoldsWhenTheOpeningEvaluationFailed) {
  using test_support::tier_id_for;
  domain::Design design = test_support::starter_design();
  domain::Tier stray =
      test_support::orbit_tier("stray", FacetSide::crown, test_support::degrees(30.0), 0.9, 6, 4);
  stray.generator.construction = domain::Construction{
      domain::ConstructionKind::angle_index_point,
      false,
      {domain::MeetPoint{{domain::FacetReference{tier_id_for("nowhere"), 96, 96},
                          domain::FacetReference{tier_id_for("tier-1"), 24, 96},
                          domain::FacetReference{tier_id_for("tier-2"), 96, 96}}}},
      0};
  design.tiers.push_back(stray);
  application::Application work = testing::work_of({design});
  LiveFacetSession opening = opened(LiveFacetSession::begin_edit(work, tier_id_for("stray"), 1));
  LiveFacetSession session = std::move(opening);

  ASSERT_FALSE(session.live().has_value());
  EXPECT_EQ(session.live().error(), session.stone().fold(session.mast()).error());
  EXPECT_TRUE(session.untouched());
  EXPECT_EQ(session.target(), std::nullopt);
  EXPECT_FALSE(session.cuttable());

  session.set_name("Stray");
  EXPECT_FALSE(session.untouched());
  session.set_name("stray");
  session.set_mast(work, session.mast());
  EXPECT_TRUE(session.untouched());
}

TEST(LiveFacetCuttable, NeedsAnEvaluationThatCutsAndAName) {
  Resting r;
  EXPECT_FALSE(r.session.cuttable());  // resting on the stone cuts nothing

  authoring::Mast deeper = r.session.mast();
  deeper.depth *= 0.97;
  r.session.set_mast(r.work, deeper);
  ASSERT_TRUE(r.session.live().has_value());
  ASSERT_TRUE(r.session.live()->assessment.cuts);
  EXPECT_TRUE(r.session.cuttable());

  const std::uint64_t staged = r.session.evaluation();
  r.session.set_name("");
  EXPECT_FALSE(r.session.cuttable());
  EXPECT_EQ(r.session.live()->draft.name, "");
  r.session.set_name("Upper crown");
  EXPECT_TRUE(r.session.cuttable());
  EXPECT_EQ(r.session.live()->draft.name, "Upper crown");
  EXPECT_GT(r.session.evaluation(), staged);
}

// Eight facets at the crown mains' angle and depth: four lie on the crown
// mains, so the tier cuts nothing even where the other four would.
TEST(LiveFacetCuttable, ATierOnFacetsAlreadyCutCutsNothing) {
  Resting r;
  authoring::Mast mast = r.session.mast();
  mast.angle = test_support::degrees(42.0);
  mast.depth = 1.0;
  mast.fold = 8;
  mast.indexes = {96};
  r.session.set_mast(r.work, mast);
  ASSERT_TRUE(r.session.live().has_value());
  EXPECT_FALSE(r.session.live()->report.coincident_facets.empty());
  EXPECT_FALSE(r.session.live()->assessment.cuts);
  EXPECT_FALSE(r.session.cuttable());
  const authoring::LiveAssessment fresh = r.session.stone().assess(
      r.session.live()->design, *r.session.live()->solid, r.session.live()->tier_id);
  EXPECT_TRUE(fresh.cuts);
}

}  // namespace
}  // namespace orvel::shell
