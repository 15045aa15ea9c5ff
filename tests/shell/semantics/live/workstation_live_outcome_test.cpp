// What Cut would do with the tier on the mast, as words, and which design
// every panel shows while a session is open.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_facet_fixture.hpp"
#include "shell/semantics/model/workstation_model.hpp"
#include "shell/semantics/words/terms.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;
using Kind = WorkstationModel::CommitKind;

// Chooses both the project and the session of a test. live3_work and live3_open must be given the
// same value, as the tier that is edited belongs to the round design and not to the starter.
enum class Live3Open { none, adding, editing };

// The starter's crown mains: re-opened by an edit session.
const domain::Tier& live3_mains(const Workstation& w) { return w.application.current_design()->tiers.front(); }

// The round stone's crown mains: re-opened by an edit session, on a
// workstation over `live3_work`.
base::TierId live3_edited() { return test_support::tier_id_for("crown-mains"); }

project::Project live3_work(Live3Open open) {
  // The edit session looks up the "crown-mains" tier by its id, so the project has to hold the
  // round design.
  if (open == Live3Open::editing) return testing::project_with({test_support::round_design()});
  return test_support::starter_project();
}

// Opens the session, then stages its opening mast with the depth scaled.
void live3_open(Workstation& w, Live3Open open, double depth_factor) {
  if (open == Live3Open::none) return;
  // Beginning a session can fail, so the result is unwrapped by testing::opened before the model
  // takes it over. From then on the session is reached through the model.
  base::Expected<LiveFacetSession> begun =
      open == Live3Open::adding ? LiveFacetSession::begin_new(w.application, domain::FacetSide::crown, 0)
                                : LiveFacetSession::begin_edit(w.application, live3_edited(), 0);
  w.model.open_session(testing::opened(std::move(begun)));
  // At a factor of 1 the mast is not staged again at all, so the session stays exactly as it
  // opened. The rows for an edit without changes depend on that.
  if (depth_factor == 1.0) return;
  LiveFacetSession* live = w.model.editable_live_facet();
  // The mast is changed as a copy and handed back whole through set_mast, which is given the
  // application and evaluates the tier again.
  authoring::Mast mast = live->mast();
  // The depth is the distance of the facets from the centre: 0.9 moves them into the stone, 3.0
  // moves them outside it, and 0.0 gives a tier whose evaluation fails.
  mast.depth *= depth_factor;
  live->set_mast(w.application, mast);
}

// The sentences expected further down contain "(J)" and "Ctrl+Enter" as fixed text. If a key is
// rebound, this test points to the cause.
TEST(LiveOutcome, KeysOfTheWordsAreThoseOfTheKeyMap) {
  Workstation w;
  live3_open(w, Live3Open::adding, 1.0);
  EXPECT_EQ(w.model.key_for("liveFacet.jump", ""), "J");
  EXPECT_EQ(w.model.key_for("liveFacet.commit", ""), "Ctrl+Enter");
}

// The state of the session and the depth factor decide the outcome. Each row checks its kind and
// code, both ends of the sentence, and the reason that is derived from the same sentence.
TEST(LiveOutcome, WordsSayWhatCutWouldDo) {
  // The middle of a sentence can hold computed places or amounts, so only its start and end are
  // given. Where the whole sentence is known, both fields hold it in full. Empty texts match
  // anything, so the row without a session does not check the words.
  struct Row {
    std::string label;
    Live3Open open;
    double depth_factor;
    Kind kind;
    std::string code;
    std::string starts;  // the words begin so
    std::string ends;    // and end so
    bool touches;
  };
  const std::vector<Row> rows{
      {"no session", Live3Open::none, 1.0, Kind::refused, "no_live_facet", "", "", false},
      {"a new tier resting on meets only touches", Live3Open::adding, 1.0, Kind::cuts_nothing,
       "live_facet_cuts_nothing", "Only touches the stone at ", "; nothing to cut. Jump (J) cuts.", true},
      {"a new tier outside the stone", Live3Open::adding, 3.0, Kind::cuts_nothing, "live_facet_cuts_nothing",
       "Cuts nothing: Crown 2 does not reach the stone. Move it inward or Jump (J).",
       "Cuts nothing: Crown 2 does not reach the stone. Move it inward or Jump (J).", false},
      {"a new tier cutting in", Live3Open::adding, 0.9, Kind::cuts, "", "Cuts ", ". Ctrl+Enter cuts the tier.",
       false},
      {"an edit with no change", Live3Open::editing, 1.0, Kind::unchanged, "",
       "No changes yet. Change a value or lock a point to recut crown-mains.",
       "No changes yet. Change a value or lock a point to recut crown-mains.", false},
      {"an edit moved outside the stone", Live3Open::editing, 3.0, Kind::cuts_nothing, "live_facet_cuts_nothing",
       "Cuts nothing: at this distance crown-mains is outside the stone. Move it inward",
       "Jump (J).", false},
      {"an edit re-placed deeper at the same angle", Live3Open::editing, 0.9, Kind::cuts, "",
       "Cuts crown-mains deeper (", "). Ctrl+Enter cuts the changes.", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Workstation w(live3_work(row.open));
    live3_open(w, row.open, row.depth_factor);
    const WorkstationModel::CommitOutcome outcome = w.model.commit_outcome();
    EXPECT_EQ(outcome.kind, row.kind) << outcome.words;
    // A missing code is compared as empty text. In these rows a refusal and a cut of nothing carry
    // a code, while a real cut and an unchanged edit have none.
    EXPECT_EQ(outcome.code.has_value() ? outcome.code->string() : std::string(), row.code);
    EXPECT_TRUE(outcome.words.starts_with(row.starts)) << outcome.words;
    EXPECT_TRUE(outcome.words.ends_with(row.ends)) << outcome.words;
    EXPECT_EQ(outcome.touches, row.touches);
    // The place depends on the geometry, so the text after the fixed start is accepted in either
    // of its two forms: a meet named by its facets, or a point where they cross.
    if (row.touches) {
      const std::string place = outcome.words.substr(row.starts.size());
      EXPECT_TRUE(place.starts_with("the meet of ") || place.starts_with("the point where ")) << place;
    }
    // The refusal sentence of Cut: the words without their final stop.
    std::string reason = outcome.words;
    // Just one stop is taken off: "Move it inward or Jump (J)." becomes "Move it inward or Jump
    // (J)". The stops between the sentences stay.
    if (reason.ends_with('.')) reason.pop_back();
    EXPECT_EQ(outcome.reason(), reason);
  }
}

// A depth of zero makes the evaluation fail. Its finding must then reach the user unaltered by
// three routes: the outcome's code, its words, and the diagnostic that blocks the commit command.
TEST(LiveOutcome, AFailedEvaluationIsRefusedInItsOwnWords) {
  Workstation w;
  live3_open(w, Live3Open::adding, 0.0);
  const LiveFacetSession* live = w.model.live_facet();
  ASSERT_FALSE(live->live().has_value());
  // This refers to the diagnostic inside the session, so the session must not be given another
  // mast while it is in use.
  const base::Diagnostic& failure = live->live().error().front();
  const WorkstationModel::CommitOutcome outcome = w.model.commit_outcome();
  EXPECT_EQ(outcome.kind, Kind::refused);
  EXPECT_EQ(outcome.code, failure.code);
  // The words frame the refusal with "Cannot cut: " and a stop. The reason leaves out that frame,
  // so here it is not simply the words without their last character, as it is in the table above.
  EXPECT_EQ(outcome.words, "Cannot cut: " + terms::refusal(failure) + ".");
  std::string sentence = terms::refusal(failure);
  if (sentence.ends_with('.')) sentence.pop_back();
  EXPECT_EQ(outcome.reason(), sentence);
  // Cut is refused with the evaluation's own finding.
  const std::optional<base::Diagnostic> refused = w.model.live_block("commit", "");
  // live_block gives a diagnostic when a command is blocked and nothing when it may run.
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, failure);
}

// The new tier takes over the angle, indexes and depth of the crown mains, so its planes fall on
// facets that are already there. The outcome then has a code of its own and names the tier it lies
// on.
TEST(LiveOutcome, ATierOnFacetsAlreadyCutSaysWhatToChange) {
  Workstation w;
  live3_open(w, Live3Open::adding, 1.0);
  const domain::Tier& mains = live3_mains(w);
  LiveFacetSession* live = w.model.editable_live_facet();
  authoring::Mast mast = live->mast();
  mast.fold = 4;
  mast.angle = mains.generator.mast_angle_radians;
  mast.turn = 0.0;
  mast.indexes = domain::notches(mains.generator.listing);
  mast.depth = mains.generator.offset;
  // All the fields are set on the copy first and staged together, so no half-changed mast is
  // evaluated on the way.
  live->set_mast(w.application, mast);
  ASSERT_TRUE(live->live().has_value());
  // Makes sure that the evaluation really found facets on the same planes; otherwise the sentence
  // tested below would not apply.
  ASSERT_FALSE(live->live()->report.coincident_facets.empty());

  const WorkstationModel::CommitOutcome outcome = w.model.commit_outcome();
  EXPECT_EQ(outcome.kind, Kind::cuts_nothing);
  EXPECT_EQ(outcome.code, base::Code("live_facet_lies_on_facets"));
  // The advice to jump is given only when jump is not blocked at this moment, so the expected
  // sentence asks the model the same question.
  const std::string jump = w.model.live_block("jump", "") ? "" : ", or Jump (J)";
  const std::size_t n = live->live()->report.coincident_facets.size();
  // One facet is named without a number and more are counted: with four the text reads "Lies on
  // Crown mains's 4 facets, which are already cut".
  const std::string lying = n == 1 ? "facet, which is" : std::to_string(n) + " facets, which are";
  EXPECT_EQ(outcome.words,
            "Lies on Crown mains's " + lying + " already cut: nothing to cut. Change the angle or index" + jump + ".");
}

// A new girdle tier just inside the starter's girdle, on its indexes: each
// placed facet lies deeper than a parallel girdle facet.
TEST(LiveOutcome, ATierParallelToCutFacetsCutsThemDeeper) {
  // A row holds just the indexes, because the other settings are taken from the starter's girdle.
  // The two rows lead to the singular and the plural sentence.
  struct Row {
    std::vector<std::uint32_t> indexes;
  };
  const std::vector<Row> rows{{{96}}, {{96, 24, 48, 72}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.indexes.size());
    Workstation w;
    const domain::Tier* girdle = nullptr;
    for (const domain::Tier& tier : w.application.current_design()->tiers) {
      if (tier.side == domain::FacetSide::girdle) girdle = &tier;
    }
    ASSERT_NE(girdle, nullptr);
    w.model.open_session(
        testing::opened(LiveFacetSession::begin_new(w.application, domain::FacetSide::girdle, 0)));
    LiveFacetSession* live = w.model.editable_live_facet();
    authoring::Mast mast = live->mast();
    // Angle, fold and mirror match the existing girdle and the turn is zero, so the new facets are
    // parallel to the old ones and differ from them in distance alone.
    mast.fold = girdle->radial_fold;
    mast.mirror = girdle->bilateral_mirror;
    mast.angle = girdle->generator.mast_angle_radians;
    mast.turn = 0.0;
    mast.indexes = row.indexes;
    // Five per cent closer to the centre. The girdle lies at 1.0000, so the new facets lie at
    // 0.9500, the two amounts quoted in the singular sentence.
    mast.depth = girdle->generator.offset * 0.95;
    live->set_mast(w.application, mast);
    ASSERT_TRUE(live->live().has_value());

    const WorkstationModel::CommitOutcome outcome = w.model.commit_outcome();
    EXPECT_EQ(outcome.kind, Kind::cuts) << outcome.words;
    // The facets are counted in the evaluated design and not taken from the number of indexes,
    // since the fold and the mirror can turn one index into several facets.
    std::size_t placed = 0;
    for (const domain::FacetInstance& facet : domain::expand_facets(live->live()->design).facets) {
      // Only facets of the session's own tier count; the same design also holds the facets of the
      // tiers already cut.
      placed += facet.semantic_id.tier_id == live->live()->tier_id ? 1 : 0;
    }
    // A single facet is described with its old and new distance. Several are given as a count with
    // one of them as an example and no distances.
    if (placed == 1) {
      EXPECT_EQ(outcome.words, "Cuts Girdle \u00b7 96 deeper (1.0000 \u2192 0.9500 design units). Ctrl+Enter cuts the tier.");
    } else {
      EXPECT_EQ(outcome.words, "Cuts " + std::to_string(placed) +
                                   " facets deeper, such as Girdle \u00b7 96. Ctrl+Enter cuts the tier.");
    }
    // An outcome that cuts must also leave the commit command free and put the preview on show, so
    // the words, the button and the picture agree.
    EXPECT_EQ(w.model.live_block("commit", ""), std::nullopt);
    EXPECT_TRUE(w.model.live_preview_staged());
  }
}

TEST(LiveOutcome, TheCutDescriptionNamesWhatIsReplaced) {
  Workstation w(live3_work(Live3Open::editing));
  // With no session open the description is the one for a new tier. It changes to a replacement
  // once an edit session is open, even before anything has been altered.
  EXPECT_EQ(w.model.commit_description(),
            "Cuts every facet of the tier into the design as one undoable step; nothing is cut on a machine.");
  live3_open(w, Live3Open::editing, 1.0);
  EXPECT_EQ(w.model.commit_description(),
            "Replaces the tier with the changes as one undoable step; nothing is cut on a machine.");
  ASSERT_NE(w.model.own_tier(), nullptr);
  // While editing, the model's own tier is the one being re-opened, so it carries the id the
  // session was begun with.
  EXPECT_EQ(w.model.own_tier()->id, live3_edited());
}

TEST(LiveOutcome, ARefusedButtonSaysWhyOnce) {
  // No session is opened here, and that is what makes the commit command unavailable.
  Workstation w;
  Node button;
  button.id = "live-facet.cut";
  button.role = Role::button;
  button.description = "Cuts the tier.";
  // The button starts out enabled and with an invoke action, so the test can see both being taken
  // away.
  button.states = {State::enabled, State::focusable};
  button.actions = {ActionKind::focus, ActionKind::invoke};
  // The binding links the button to a command; the model looks up the availability of that command
  // to decide what the button may offer.
  button.bindings = {Binding{ActionKind::invoke, "liveFacet.commit", "", false}};
  Node holder;
  holder.children.push_back(button);

  w.model.offer_bound_actions(holder);
  // The second call is deliberate. Running over a tree that is already adjusted must not add the
  // reason to the description again.
  w.model.offer_bound_actions(holder);
  const Node& offered = holder.children.front();
  // Enabled is replaced by disabled in the same place, while focusable and the focus action
  // remain. The user can therefore still move to the button and learn why it is refused.
  EXPECT_EQ(offered.states, (std::vector<State>{State::disabled, State::focusable}));
  EXPECT_EQ(offered.actions, std::vector<ActionKind>{ActionKind::focus});
  const std::string reason = w.model.command_availability("liveFacet.commit", "").reason;
  ASSERT_FALSE(reason.empty());
  EXPECT_EQ(offered.description, terms::with_reason("Cuts the tier.", reason));
  // The first and the last place of the word are the same only if there is no second one.
  EXPECT_EQ(offered.description.find("Unavailable:"), offered.description.rfind("Unavailable:"));
}

// ---- the shown design ----

enum class Live3Shows { current, transform, stone, source, preview };

// A preview is shown only when the evaluated tier cuts. Otherwise a new tier falls back to the
// stone it is worked on and an edit falls back to its source design, and neither reports any
// affected facets.
TEST(LiveShownDesign, EachStateShowsItsDesign) {
  struct Row {
    std::string label;
    Live3Open open;
    double depth_factor;
    bool transform;
    Live3Shows shows;
    bool staged;
  };
  const std::vector<Row> rows{
      {"nothing open", Live3Open::none, 1.0, false, Live3Shows::current, false},
      {"a transform with nothing staged", Live3Open::none, 1.0, true, Live3Shows::current, false},
      {"a new tier whose evaluation failed", Live3Open::adding, 0.0, false, Live3Shows::stone, false},
      {"a new tier that cuts nothing", Live3Open::adding, 1.0, false, Live3Shows::stone, false},
      {"a new tier that cuts", Live3Open::adding, 0.9, false, Live3Shows::preview, true},
      {"an edit whose evaluation failed", Live3Open::editing, 0.0, false, Live3Shows::source, false},
      {"an edit not changed yet", Live3Open::editing, 1.0, false, Live3Shows::source, false},
      {"an edit that cuts", Live3Open::editing, 0.9, false, Live3Shows::preview, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Workstation w(live3_work(row.open));
    // No row opens a transform and a live session together, so the transform here is the only
    // session. With nothing staged in it, the current design stays on show.
    if (row.transform) w.model.open_session(testing::begun(w.application, TransformKind::reflect, 0));
    live3_open(w, row.open, row.depth_factor);
    // This is null in the rows without a live session. Those rows expect the current design, and
    // their branch of the switch does not touch the pointer.
    const LiveFacetSession* live = w.model.live_facet();
    const domain::Design* expected = nullptr;
    switch (row.shows) {
      case Live3Shows::current:
      case Live3Shows::transform:
        expected = w.application.current_design();
        break;
      case Live3Shows::stone:
        expected = &live->stone().stone();
        break;
      case Live3Shows::source:
        expected = &live->stone().design();
        break;
      case Live3Shows::preview:
        expected = &live->live()->design;
        break;
    }
    // The addresses are compared, not the contents: the model has to hand out the very design its
    // owner holds, and an equal copy would fail.
    EXPECT_EQ(w.model.shown_design(), expected);
    EXPECT_EQ(w.model.live_preview_staged(), row.staged);
    const WorkstationModel::Consequences consequences = w.model.consequences();
    if (row.staged) {
      const std::vector<std::string>& ids = live->live()->assessment.facet_ids;
      // Both sides are compared as sets, so the order in which the assessment lists the facets
      // does not matter.
      EXPECT_EQ(consequences.tier_facets, std::set<std::string>(ids.begin(), ids.end()));
      EXPECT_FALSE(consequences.tier_facets.empty());
    } else {
      // Facets highlighted without a staged preview would point at a cut that is not on show, so
      // both sets have to be empty.
      EXPECT_TRUE(consequences.tier_facets.empty());
      EXPECT_TRUE(consequences.follower_facets.empty());
    }
  }
}

// A project may hold no design. The shown design is then null, and the label queries have to
// answer with empty results and not read through it.
TEST(LiveShownDesign, WithoutADesignNothingIsShownOrLabelled) {
  Workstation w(testing::project_with({}));
  EXPECT_EQ(w.model.shown_design(), nullptr);
  EXPECT_TRUE(w.model.facet_label_parts().empty());
  EXPECT_TRUE(w.model.facet_labels().empty());
  EXPECT_TRUE(w.model.bare_label_tiers().empty());
}

TEST(LiveShownDesign, BareLabelTiersAreListedOnceAndNeverABlankFace) {
  Workstation w(testing::project_with({testing::design_with_losses()}));
  const domain::Design& design = *w.application.current_design();
  const domain::Tier& first = design.tiers.front();
  // Selecting a tier puts it at the front of the list, which is checked below. The other tiers
  // follow.
  ASSERT_TRUE(w.model.dispatch("selection.tier", first.id.to_string()));

  const std::vector<std::string> listed = w.model.bare_label_tiers();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), first.id.to_string());
  const std::set<std::string> unique(listed.begin(), listed.end());
  // A set drops repeats, so equal sizes mean that no tier was listed twice, not even the selected
  // one that was moved to the front.
  EXPECT_EQ(unique.size(), listed.size());
  for (const domain::Tier& tier : design.tiers) {
    const bool in = unique.contains(tier.id.to_string());
    // Tests both directions at once: a preform tier must be missing from the list and any other
    // tier must be in it.
    EXPECT_EQ(in, tier.kind != domain::TierKind::preform) << tier.name;
  }
  // The labels are those of the shown design's facets, each full label.
  const auto parts = w.model.facet_label_parts();
  const auto labels = w.model.facet_labels();
  ASSERT_EQ(parts.size(), labels.size());
  // at() throws for an id it does not know. Together with the equal sizes checked above, this
  // shows that both maps hold the same facets.
  for (const auto& [id, part] : parts) EXPECT_EQ(labels.at(id), part.label);
}

// The request is made at the moment the gloss begins to overflow and not for as long as it does.
// The sequence number tells a new request from the old one, as the target is the same text both
// times.
TEST(LiveShownDesign, TheLandingGlossAsksForOneScrollWhenItStartsToOverflow) {
  Workstation w;
  w.model.header_overflow_observed({"live-facet.gloss.landing"});
  const std::optional<WorkstationModel::ScrollRequest> first = w.model.scroll_requested();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->target, "live-facet.gloss.landing");
  // The same report again is no new start, so the sequence stays as it was and the panel does not
  // scroll a second time.
  w.model.header_overflow_observed({"live-facet.gloss.landing"});
  EXPECT_EQ(w.model.scroll_requested()->sequence, first->sequence);
  // An empty report says that the overflow has ended. The next one then counts as a new start and
  // raises the sequence by exactly one.
  w.model.header_overflow_observed({});
  w.model.header_overflow_observed({"live-facet.gloss.landing"});
  EXPECT_EQ(w.model.scroll_requested()->sequence, first->sequence + 1);
}

}  // namespace
}  // namespace orvel::shell
