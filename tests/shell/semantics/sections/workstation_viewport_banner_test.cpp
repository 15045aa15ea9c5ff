// The viewport's banner about an open session and the buttons for the pick
// candidates: what Cut would do, which points hold the tier, the legend's
// key, and the staged transform's two states.

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/point_words.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;
using Kind = WorkstationModel::CommitKind;
// The largest 64-bit number, passed to start_picking where no particular meet is to be
// highlighted.
constexpr std::uint64_t vpb_none = std::numeric_limits<std::uint64_t>::max();

// The text must match the banner's byte for byte. The pieces are joined with nothing between them,
// so the space at the end of the first piece is part of the sentence.
constexpr std::string_view vpb_legend =
    "Hatched outline: facets not cut yet. Ring: meet (click or M to lock). Dashed ring: behind the stone. "
    "Square: locked point.";

bool vpb_has(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// The viewport's children of a sound frame, copied out of it.
std::vector<Node> vpb_children(WorkstationModel& model) {
  const auto snapshot = testing::expect_sound_tree(model);
  // A failed frame gives an empty list, so the callers' lookups find nothing instead of following
  // a null pointer. A missing viewport is recorded as a failure as well.
  if (snapshot == nullptr) return {};
  const Node* panel = testing::find_node(snapshot->root, "viewport");
  EXPECT_NE(panel, nullptr);
  return panel == nullptr ? std::vector<Node>{} : panel->children;
}

// The result points into the list passed in, so that list must be a named variable that lives as
// long as the pointer. Calling this on the direct result of vpb_children would leave the pointer
// dangling.
const Node* vpb_find(const std::vector<Node>& nodes, std::string_view id) {
  const auto found = std::find_if(nodes.begin(), nodes.end(), [&](const Node& node) { return node.id == id; });
  return found == nodes.end() ? nullptr : &*found;
}

// Returns the banner by value because the list it was found in ends with this function. If there
// is no banner, the failure is recorded and an empty node is returned, so the caller's own checks
// fail without a crash.
Node vpb_banner(WorkstationModel& model) {
  const std::vector<Node> nodes = vpb_children(model);
  const Node* banner = vpb_find(nodes, "viewport.banner");
  EXPECT_NE(banner, nullptr);
  return banner == nullptr ? Node{} : *banner;
}

// The words the live facet panel's status line gives, or empty.
std::string vpb_status(const WorkstationModel& model) {
  for (const Node& child : model.live_facet_node().children) {
    if (child.id == "live-facet.status") return child.value;
  }
  return {};
}

// Starts a new tier on the crown side and returns the model's own session, not a copy. Changes
// made through the reference are therefore what the model and its banner see.
LiveFacetSession& vpb_open_new(Workstation& w) {
  w.model.open_session(testing::opened(LiveFacetSession::begin_new(w.application, domain::FacetSide::crown, 0)));
  return *w.model.editable_live_facet();
}

// `count` named meets of the session's stone, as points a lock can hold.
std::vector<domain::ConstructionPoint> vpb_meets(const LiveFacetSession& live, std::size_t count) {
  std::vector<domain::ConstructionPoint> points;
  for (const authoring::StoneMeet& meet : live.stone().vertices()) {
    if (points.size() == count) break;
    // Meets without a defining point are skipped, since a lock needs one to hold. If the stone has
    // too few, EXPECT records it and the short list is returned, as ASSERT cannot be used in a
    // function that returns a value. Callers must check the size before indexing.
    if (meet.defining) points.emplace_back(*meet.defining);
  }
  EXPECT_EQ(points.size(), count);
  return points;
}

// Replaces the whole list of locks on a copy of the mast and hands the copy back through set_mast.
// The angle, depth and other settings stay, and no lock of an earlier call is left over. The order
// given is the order in which the banner numbers them.
void vpb_lock(Workstation& w, const std::vector<std::pair<domain::ConstructionPoint, authoring::LockState>>& locks) {
  LiveFacetSession& live = *w.model.editable_live_facet();
  authoring::Mast mast = live.mast();
  mast.locks.clear();
  for (const auto& [point, state] : locks) mast.locks.push_back({point, state});
  live.set_mast(w.application, mast);
}

TEST(ViewportBanner, NoBannerWithoutASession) {
  Workstation work;
  const std::vector<Node> nodes = vpb_children(work.model);
  EXPECT_EQ(vpb_find(nodes, "viewport.banner"), nullptr);
}

TEST(ViewportBanner, AnEditWithNoChangeThenOneThatCuts) {
  Workstation work(testing::project_with({test_support::round_design()}));
  work.model.open_session(
      testing::opened(LiveFacetSession::begin_edit(work.application, test_support::tier_id_for("crown-mains"), 0)));
  LiveFacetSession& live = *work.model.editable_live_facet();
  // An edit opens on the tier as it stands, so the outcome is unchanged and the banner says that
  // in place of any word about cutting or locks.
  ASSERT_EQ(work.model.commit_outcome().kind, Kind::unchanged);
  const Node unchanged = vpb_banner(work.model);
  EXPECT_EQ(unchanged.name, "On the mast");
  EXPECT_EQ(unchanged.value, live.name() + ": no changes yet");
  EXPECT_EQ(unchanged.role, Role::status);
  EXPECT_TRUE(vpb_has(unchanged, State::read_only));

  authoring::Mast mast = live.mast();
  // Reducing the depth to 97 percent is enough to turn the outcome from unchanged to a cut. The
  // change is made on a copy, so it takes effect with set_mast on the next line.
  mast.depth *= 0.97;
  live.set_mast(work.application, mast);
  ASSERT_EQ(work.model.commit_outcome().kind, Kind::cuts);
  // The ending is worked out from the mast as it is after the edit. A landing comes first, then
  // the number of hand locks, and these words remain when there is neither.
  std::string point = "no point locked";
  if (authoring::landing(live.mast())) point = "landed on a meet";
  else if (authoring::hand_locks(live.mast()) > 0) point = terms::locked_points(authoring::hand_locks(live.mast()));
  EXPECT_EQ(vpb_banner(work.model).value, live.name() + " cuts; " + point);
}

TEST(ViewportBanner, LockWordsForOneAndThreeLocksAndALanding) {
  Workstation work;
  LiveFacetSession& live = vpb_open_new(work);
  const std::vector<domain::ConstructionPoint> points = vpb_meets(live, 3);
  ASSERT_EQ(points.size(), 3u);
  // The two helpers word the same point differently: a locked point takes the model's lock text,
  // while a landing takes the plain point text. Both put an article in front.
  const auto lock = [&](std::size_t i) { return terms::with_article(work.model.lock_text(points[i])); };
  const auto landed = [&](std::size_t i) {
    return terms::with_article(terms::point_text(live.stone().design(), points[i], NumericLocale::en_us, nullptr));
  };
  using LS = authoring::LockState;
  // words is the sentence expected in the banner's description, and point is the short form at the
  // end of its value. They can differ in number: a landing beside one hand lock lists 2 points in
  // the description but counts 1 in the value.
  struct Row {
    std::string label;
    std::vector<std::pair<domain::ConstructionPoint, LS>> locks;
    std::string words;
    std::string point;
  };
  const std::vector<Row> rows{
      {"none", {}, "No point is locked.", "no point locked"},
      {"one hand lock", {{points[0], LS::hand}}, "Locked point: " + lock(0) + ".", "1 locked point"},
      {"three hand locks",
       {{points[0], LS::hand}, {points[1], LS::hand}, {points[2], LS::hand}},
       "3 locked points: 1. " + lock(0) + "; 2. " + lock(1) + "; 3. " + lock(2) + ".",
       "3 locked points"},
      {"a landing", {{points[1], LS::landing}}, "Landed on " + landed(1) + ".", "landed on a meet"},
      // A landing is a landing only while it is the one lock: beside a hand
      // lock it is listed, and only the hand lock counts.
      {"a landing beside a hand lock",
       {{points[1], LS::landing}, {points[0], LS::hand}},
       "2 locked points: 1. " + lock(1) + "; 2. " + lock(0) + ".",
       "1 locked point"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    vpb_lock(work, row.locks);
    const Node banner = vpb_banner(work.model);
    const std::string expected = vpb_status(work.model) + " " + row.words + " " + std::string(vpb_legend);
    // The description must begin with the status, the lock words and the legend, in that order.
    // What may follow is left open. A description that is too short gives a shorter piece and
    // fails the comparison without throwing.
    EXPECT_EQ(banner.description.substr(0, expected.size()), expected);
    const Kind kind = work.model.commit_outcome().kind;
    // An unchanged outcome reads "no changes yet" and has no ending about locks, so the ending is
    // checked for the other outcomes alone.
    if (kind != Kind::unchanged) EXPECT_TRUE(banner.value.ends_with("; " + row.point)) << banner.value;
  }
}

TEST(ViewportBanner, TheOutcomePhraseFollowsWhatCutWouldDo) {
  Workstation work;
  LiveFacetSession& live = vpb_open_new(work);
  const std::string name = live.name();
  // The first factor leaves the depth alone and expects the outcome the new session already has.
  // The second multiplies the depth by 50, which puts the cut clear of the stone. The factors
  // build on each other, but the first is 1, so the second still applies to the starting depth.
  const std::pair<double, Kind> depths[] = {{1.0, work.model.commit_outcome().kind}, {50.0, Kind::cuts_nothing}};
  for (const auto& [factor, expected_kind] : depths) {
    authoring::Mast mast = live.mast();
    mast.depth *= factor;
    live.set_mast(work.application, mast);
    const Kind kind = work.model.commit_outcome().kind;
    EXPECT_EQ(kind, expected_kind);
    std::string phrase;
    // The phrase follows the outcome actually found, so the wording is tested even if the outcome
    // is not the expected one. The default covers the outcomes for which no cut is possible.
    switch (kind) {
      case Kind::cuts_nothing: phrase = name + " cuts nothing"; break;
      case Kind::cuts: phrase = name + " cuts"; break;
      case Kind::cuts_away: phrase = name + " cuts away a tier"; break;
      case Kind::armed: phrase = name + " is cut at the next Ctrl+Enter"; break;
      default: phrase = name + " cannot be cut"; break;
    }
    // The "; " is part of the check because one phrase can begin another: without it, "cuts" would
    // also accept a banner that says "cuts nothing".
    EXPECT_TRUE(vpb_banner(work.model).value.starts_with(phrase + "; ")) << vpb_banner(work.model).value;
  }
}

TEST(ViewportBanner, TheLegendNamesTheLockKeyOfTheKeyMap) {
  Workstation work;
  vpb_open_new(work);
  // The legend's "M" is fixed text; it must stay the key that locks a meet.
  EXPECT_EQ(work.model.key_for("liveFacet.lockMeet", ""), "M");
  EXPECT_NE(vpb_banner(work.model).description.find(vpb_legend), std::string::npos);
}

TEST(ViewportBanner, PickCandidatesNameTheRingsAndTheHighlight) {
  Workstation work;
  LiveFacetSession& live = vpb_open_new(work);
  work.model.start_picking(vpb_none);
  ASSERT_TRUE(work.model.picking_shown().has_value());
  // The list is copied because picking is started again below. At least two candidates are
  // required so that the second one can be highlighted.
  const std::vector<authoring::PickCandidate> offered = work.model.picking_shown()->candidates.candidates;
  ASSERT_GE(offered.size(), 2u);
  // Starting with a given meet puts the cursor on it. Choosing the second shows that the highlight
  // follows the meet asked for and does not merely rest on the first.
  work.model.start_picking(offered[1].meet);
  ASSERT_EQ(work.model.picking_shown()->cursor, 1u);

  const std::vector<Node> nodes = vpb_children(work.model);
  const Node* banner = vpb_find(nodes, "viewport.banner");
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->value.starts_with("adding a meet for " + live.name() + "; ")) << banner->value;
  const std::string n = base::decimal(offered.size());
  const std::string lock_key = work.model.key_for("liveFacet.lockMeet", "");
  for (std::size_t k = 0; k < offered.size(); ++k) {
    // Ids and names count from 1, the cursor from 0. With the cursor at 1, the selected node is
    // "live-facet.candidate.2", named "Meet 2 of" the total.
    const std::string id = "live-facet.candidate." + base::decimal(k + 1);
    const Node* candidate = vpb_find(nodes, id);
    ASSERT_NE(candidate, nullptr) << id;
    EXPECT_EQ(candidate->name, "Meet " + base::decimal(k + 1) + " of " + n);
    EXPECT_EQ(candidate->value, work.model.point_name(WorkstationModel::MeetRef{offered[k].meet}));
    EXPECT_EQ(candidate->description, std::string(offered[k].behind ? "Behind the stone. " : "") + "Click or press " +
                                          lock_key + " when highlighted to lock it.");
    EXPECT_EQ(vpb_has(*candidate, State::selected), k == 1) << id;
    // The rings are for the pointer and the lock key. They can be invoked but never take the
    // keyboard focus themselves, so focus is missing from their actions too.
    EXPECT_FALSE(vpb_has(*candidate, State::focusable)) << id;
    ASSERT_EQ(candidate->bindings.size(), 1u) << id;
    EXPECT_EQ(candidate->bindings[0].kind, ActionKind::invoke) << id;
    EXPECT_EQ(candidate->bindings[0].command, "liveFacet.lockMeet") << id;
    // The argument is the meet's own number in the stone, not the candidate's place in the list,
    // so the command finds the right meet even if the list is ordered differently.
    EXPECT_EQ(candidate->bindings[0].argument, base::decimal(offered[k].meet)) << id;
    EXPECT_EQ(candidate->actions, std::vector<ActionKind>{ActionKind::invoke}) << id;
  }
  // The candidates follow the banner, in order.
  const auto at = std::find_if(nodes.begin(), nodes.end(), [](const Node& node) { return node.id == "viewport.banner"; });
  // Makes sure that the banner was found and that there is room for all the candidates behind it,
  // so at + 1 below is valid. With the banner at 0 and three candidates, at least four nodes are
  // needed.
  ASSERT_LT(static_cast<std::size_t>(at - nodes.begin()) + offered.size(), nodes.size());
  EXPECT_EQ((at + 1)->id, "live-facet.candidate.1");
  EXPECT_EQ(vpb_find(nodes, "live-facet.candidate.edge"), nullptr);
}

TEST(ViewportBanner, AHighlightedEdgePointHasItsOwnButton) {
  Workstation work;
  LiveFacetSession& live = vpb_open_new(work);
  // The step is taken on the session and then read back through the model's highlighted point,
  // which must be an edge point and not a meet.
  ASSERT_TRUE(live.next_edge());
  const std::optional<WorkstationModel::PointRef> lit = work.model.highlighted();
  ASSERT_TRUE(lit.has_value());
  ASSERT_TRUE(std::holds_alternative<WorkstationModel::EdgeRef>(*lit));
  const std::vector<Node> nodes = vpb_children(work.model);
  const Node* edge = vpb_find(nodes, "live-facet.candidate.edge");
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->name, "Edge point");
  EXPECT_EQ(edge->value, work.model.point_name(*lit));
  // Either key locks a highlighted edge point, so both are named. They are read from the key map
  // and not written out, so a changed key changes the expected text with it.
  EXPECT_EQ(edge->description, "Press " + work.model.key_for("liveFacet.lockMeet", "") + " or " +
                                   work.model.key_for("liveFacet.lockEdge", "") +
                                   " to lock it; Edge point ratio moves it along the edge.");
  EXPECT_TRUE(vpb_has(*edge, State::selected));
  // Not picking: no numbered candidates.
  EXPECT_EQ(vpb_find(nodes, "live-facet.candidate.1"), nullptr);
}

TEST(ViewportBanner, TheTransformBannerSaysWhetherTheResultIsShown) {
  Workstation work;
  work.model.open_session(testing::begun(work.application, TransformKind::rotate));
  ASSERT_FALSE(work.model.transform_session()->appliable());
  // The banner starts with the label of the command that starts this transform. It must not be
  // empty, or the checks below would accept a banner that names no transform.
  const std::string label(terms::command_label(transform_starter(TransformKind::rotate)));
  ASSERT_FALSE(label.empty());
  const Node fresh = vpb_banner(work.model);
  EXPECT_EQ(fresh.name, "Transform");
  EXPECT_EQ(fresh.value, label + ": the design as it is; nothing set yet");
  EXPECT_EQ(fresh.description, "Nothing to apply yet; the viewport shows the design as it is.");

  // A second session is set up outside the model and then moved in, taking the place of the
  // untouched one. After the move it is read through the model, as the local variable no longer
  // holds it.
  TransformSession session = testing::begun(work.application, TransformKind::rotate);
  TransformSettings settings = session.settings();
  // A turn of three notches gives the session something to apply, which switches the banner from
  // "nothing set yet" to the staged wording.
  settings.notches = 3.0;
  settings.keep_outline = false;
  session.set(work.application, settings, "setNotches", "");
  work.model.open_session(std::move(session));
  ASSERT_TRUE(work.model.transform_session()->appliable());
  const Node staged = vpb_banner(work.model);
  EXPECT_EQ(staged.value, label + ": shown as it would be; not applied yet");
  EXPECT_EQ(staged.description,
            "The viewport shows the design as Apply would leave it; Cancel leaves the design as it was.");
  // The transform's banner brings no candidates.
  const std::vector<Node> nodes = vpb_children(work.model);
  EXPECT_EQ(vpb_find(nodes, "live-facet.candidate.edge"), nullptr);
  EXPECT_EQ(vpb_find(nodes, "live-facet.candidate.1"), nullptr);
}

}  // namespace
}  // namespace orvel::shell
