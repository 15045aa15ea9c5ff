// Staging a whole-design transform: the table of kinds, the states a session
// passes through, the request each kind's settings describe, how the
// application's answers become the staged result, and which setting a
// refusal belongs to.
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/design_builder.hpp"
#include "transform_fixture.hpp"

namespace orvel::shell {
namespace {

using application::AuthoringPreview;
using application::PreviewRequest;
using test_support::degrees;
using test_support::starter_design_id;
using testing::begun;
using testing::CountedPreview;
using testing::starter_tier;
using testing::starter_work;
using SessionState = TransformSessionState;

// One expected row for a kind: the starter that opens it, the design command that applies it, and
// whether it counts as an adaptation.
struct KindRow {
  TransformKind kind;
  const char* starter;
  const char* command;
  bool adaptation;
};

// A new kind needs a row here to be covered. Five kinds change the design as a whole without
// counting as adaptations; the last two do count.
constexpr KindRow kind_rows[] = {
    {TransformKind::stretch, "transform.stretch", "design.scaleOutline", false},
    {TransformKind::gear, "transform.gear", "design.setGear", false},
    {TransformKind::rotate, "transform.rotate", "design.rotate", false},
    {TransformKind::center, "transform.center", "design.center", false},
    {TransformKind::reflect, "transform.reflect", "design.reflect", false},
    {TransformKind::tangent_ratio, "transform.tangentRatio", "design.tangentRatio", true},
    {TransformKind::round_angles, "transform.roundAngles", "design.roundAngles", true},
};

TEST(TransformKinds, EachKindHasItsStarterItsCommandAndWhetherItAdapts) {
  for (const KindRow& row : kind_rows) {
    SCOPED_TRACE(row.starter);
    EXPECT_EQ(transform_starter(row.kind), row.starter);
    EXPECT_EQ(transform_command(row.kind), row.command);
    EXPECT_EQ(adaptation(row.kind), row.adaptation);
    // The way back from the starter must give the same kind, so two kinds cannot share a starter.
    EXPECT_EQ(transform_of_starter(row.starter), row.kind);
  }
}

TEST(TransformKinds, OnlyAnExactStarterNamesAKindAndAStrayValueReadsTheFirstRow) {
  EXPECT_EQ(transform_of_starter("transform.Stretch"), std::nullopt);
  EXPECT_EQ(transform_of_starter("transform.tangentratio"), std::nullopt);
  EXPECT_EQ(transform_of_starter("design.scaleOutline"), std::nullopt);
  EXPECT_EQ(transform_of_starter(""), std::nullopt);
  // Seven kinds leave 7 as a value that names none of them. If the enum ever takes it, this test
  // needs another stray value. Such a value must read the first row, not past the end of the
  // table.
  const auto stray = static_cast<TransformKind>(7);
  EXPECT_EQ(transform_starter(stray), "transform.stretch");
  EXPECT_EQ(transform_command(stray), "design.scaleOutline");
  EXPECT_FALSE(adaptation(stray));
}

std::string first_code(const TransformSession& session) {
  if (session.staged()) return "";
  return session.staged().error().empty() ? "<none>" : session.staged().error().front().code.string();
}

// The constructor alone reads no design: the settings are the defaults and the evaluation is 0,
// below the number of any session opened through begin.
TEST(TransformSession, ANewSessionHasNothingSetThoughItHoldsTransformUnchanged) {
  const TransformSession session(TransformKind::stretch, starter_design_id, 4, 9);
  EXPECT_EQ(session.state(), SessionState::nothing_set);
  ASSERT_FALSE(session.staged());
  ASSERT_EQ(session.staged().error().size(), 1U);
  const base::Diagnostic& unchanged = session.staged().error().front();
  EXPECT_EQ(unchanged.code, "transform_unchanged");
  EXPECT_EQ(unchanged.severity, base::Severity::error);
  EXPECT_EQ(unchanged.message_key, "shell.transform_unchanged");
  EXPECT_EQ(session.evaluation(), 0U);
  EXPECT_EQ(session.revision(), 4U);
  EXPECT_EQ(session.work_generation(), 9U);
  EXPECT_EQ(session.settings(), TransformSettings{});
  EXPECT_FALSE(session.appliable());
  EXPECT_EQ(session.last_setting(), "");
  EXPECT_EQ(session.refused_setting(), "");
}

// One staging of a session: the setting changed, how, and what follows.
struct Step {
  // Given to stage as the name of the changed setting. The name matters as well as the value,
  // since some settings are primary and take the session out of nothing_set, while others do not.
  const char* setting;
  // Edits a copy of the session's current settings, so the changes of a walk add up from step to
  // step.
  std::function<void(TransformSettings&)> change;
  SessionState state;
  std::uint64_t previews;  // calls reaching the application so far
};

// The steps run in order on one session, so each expected state and count depends on the steps
// before it.
struct Walk {
  const char* name;
  TransformKind kind;
  std::vector<Step> steps;
};

// A step that stages the settings as they are, to show what the name of the setting does by
// itself.
void nothing(TransformSettings&) {}

// Until a primary setting is staged the state stays nothing_set, even when a preview was asked.
// After that a change without effect reads unchanged. In the stretch walk setLine gives
// nothing_set at ratio 1, but the same setLine gives unchanged once setRatio has been staged.
std::vector<Walk> walks() {
  // The counts tell a missing request from a request without effect. Centring with no axis on
  // leaves the count where it was, while the gear walk asks even for the design's own 96 and goes
  // from 1 to 2. Removing the mirror line or the step is primary, so it reads unchanged with a
  // count of 0.
  return {
      {"stretch: the line is no primary setting; once set, never back",
       TransformKind::stretch,
       {{"setLine", [](auto& s) { s.line = IndexLine::quarter; }, SessionState::nothing_set, 1},
        {"setRatio", [](auto& s) { s.ratio = 1.25; }, SessionState::appliable, 2},
        {"setRatio", [](auto& s) { s.ratio = 1.0; s.line = IndexLine::zero; }, SessionState::unchanged, 3},
        {"setLine", [](auto& s) { s.line = IndexLine::quarter; }, SessionState::unchanged, 4}}},
      {"center: no axis asks nothing; turning an axis off is no primary setting",
       TransformKind::center,
       {{"centerX", nothing, SessionState::nothing_set, 0},
        {"centerZ", [](auto& s) { s.center_z = false; }, SessionState::nothing_set, 0},
        {"centerZ", [](auto& s) { s.center_z = true; }, SessionState::appliable, 1},
        {"centerZ", [](auto& s) { s.center_z = false; }, SessionState::unchanged, 1}}},
      {"reflect: nothing without a mirror line", TransformKind::reflect,
       {{"setImage", [](auto& s) { s.image = ReflectImage::axis; }, SessionState::nothing_set, 0},
        {"setMirror", [](auto& s) { s.mirror.reset(); }, SessionState::unchanged, 0}}},
      {"tangent ratio: a reference without an angle asks nothing", TransformKind::tangent_ratio,
       {{"setCrownReference", [](auto& s) { s.crown.reference = starter_tier("tier-1"); },
         SessionState::nothing_set, 0},
        {"setPavilionAngle", [](auto& s) { s.pavilion.reference.reset(); },
         SessionState::unchanged, 0},
        {"setCrownAngle", [](auto& s) { s.crown.angle = degrees(38.0); }, SessionState::appliable, 1}}},
      {"round angles: nothing without a step", TransformKind::round_angles,
       {{"setHalf", [](auto& s) { s.half = authoring::DesignHalf::crown; }, SessionState::nothing_set, 0},
        {"setStep", [](auto& s) { s.step.reset(); }, SessionState::unchanged, 0},
        {"setStep", [](auto& s) { s.step = degrees(5.0); }, SessionState::appliable, 1}}},
      {"gear: the design's own gear changes nothing", TransformKind::gear,
       {{"setPolicy", [](auto& s) { s.policy = authoring::IndexPolicy::nearest; },
         SessionState::nothing_set, 1},
        {"setGear", [](auto& s) { s.gear = 96; }, SessionState::unchanged, 2},
        {"setGear", [](auto& s) { s.gear = 64; }, SessionState::appliable, 3}}},
      {"rotate", TransformKind::rotate,
       {{"setHalf", [](auto& s) { s.half = authoring::DesignHalf::crown; }, SessionState::nothing_set, 1},
        {"setNotches", [](auto& s) { s.notches = 0.0; }, SessionState::unchanged, 2},
        {"setNotches", [](auto& s) { s.half = authoring::DesignHalf::whole; s.notches = 6.0; },
         SessionState::appliable, 3}}},
  };
}

TEST(TransformSession, StagingMovesThroughItsStatesAndAsksTheApplicationOnlyForARequest) {
  const application::Application work = starter_work();
  const std::uint64_t revision = work.revision();
  for (const Walk& walk : walks()) {
    SCOPED_TRACE(walk.name);
    TransformSession session = begun(work, walk.kind);
    // Stands between the session and the Work and counts the previews that pass. It is new for
    // each walk, so the counts start at 0.
    CountedPreview preview{work};
    std::uint64_t evaluation = session.evaluation();
    for (const Step& step : walk.steps) {
      SCOPED_TRACE(step.setting);
      TransformSettings settings = session.settings();
      step.change(settings);
      session.stage(preview.port(), settings, step.setting);
      EXPECT_EQ(session.state(), step.state) << first_code(session);
      EXPECT_EQ(preview.calls, step.previews);
      // The settings are kept whatever the answer was, also when no request came of them, so the
      // next change builds on what the user last chose.
      EXPECT_EQ(session.settings(), settings);
      EXPECT_EQ(session.last_setting(), step.setting);
      // Each staging draws a new number, even one that asks for no preview. A result can thus be
      // told from the one before it by its number alone.
      EXPECT_GT(session.evaluation(), evaluation);
      evaluation = session.evaluation();
      if (step.state == SessionState::unchanged || step.state == SessionState::nothing_set) {
        if (!session.appliable()) {
          EXPECT_EQ(first_code(session), "transform_unchanged");
        }
      }
    }
  }
  // All these stagings only preview; the design in the Work is still the one the walks began with.
  EXPECT_EQ(work.revision(), revision);
}

TEST(TransformSession, AStagedResultHoldsTheRequestApplyingSendsAndItsPreview) {
  application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::stretch);
  TransformSettings settings = session.settings();
  settings.ratio = 1.25;
  settings.line = IndexLine::quarter;
  settings.policy = authoring::IndexPolicy::nearest;
  session.stage(work, settings, "setRatio");
  ASSERT_TRUE(session.appliable()) << first_code(session);
  const TransformState& staged = *session.staged();
  EXPECT_EQ(staged.request.id, "design.scaleOutline");
  // The payload is a variant, so a request of another type gives a null pointer and the test stops
  // before reading it.
  const auto* stretch = std::get_if<application::StretchOutline>(&staged.request.payload);
  ASSERT_NE(stretch, nullptr);
  // The quarter line travels as 1 in the request, and the ratio stays long over short.
  EXPECT_EQ(*stretch, (application::StretchOutline{starter_design_id, 1.25, 1,
                                                   authoring::IndexPolicy::nearest}));
  ASSERT_TRUE(staged.preview.report.transform);
  // The report describes the outline after the change, so line and ratio can be checked before
  // anything is applied.
  const geometry::Outline after = staged.preview.report.transform->outline_after;
  EXPECT_NEAR(after.lw(), 1.25, 1e-9);
  EXPECT_FALSE(after.long_on_zero_line());

  // Applying the staged request gives the design the preview showed.
  ASSERT_TRUE(work.dispatch(staged.request));
  // The whole designs are compared, not just the outline: the user must get exactly what the
  // preview showed.
  EXPECT_EQ(*work.current_design(), staged.preview.design);
}

// The request the application is asked to preview for these settings. When
// the preview stands, the staged request carries the same payload under the
// kind's design command.
PreviewRequest staged_payload(const application::Application& work, TransformSession& session,
                              const TransformSettings& settings, const char* setting) {
  // Stays empty when the settings describe no request, which tells that case from a request that
  // was asked and refused.
  std::optional<PreviewRequest> asked;
  session.stage(
      [&](PreviewRequest request) -> base::Expected<AuthoringPreview> {
        // The copy must come before the move below, which hands the request on and may leave it
        // emptied.
        asked = request;
        return work.preview(std::move(request));
      },
      settings, setting);
  // A helper that returns a value cannot use the ASSERT macros, which need a void function.
  // Throwing ends the calling test instead of letting it read an empty optional.
  if (!asked) throw std::runtime_error(std::string("no preview was asked for ") + setting);
  // A refused preview is no failure here: the request is still returned, and the comparison with
  // the staged one is skipped.
  if (session.staged()) {
    EXPECT_EQ(session.staged()->request.id, transform_command(session.kind()));
    std::visit(
        [&](const auto& request) {
          using Request = std::decay_t<decltype(request)>;
          // The visitor is compiled for every type a preview request may hold, including any
          // without an equality operator. The constexpr branch keeps the comparison out of those.
          if constexpr (std::equality_comparable<Request>) {
            const Request* sent = std::get_if<Request>(&session.staged()->request.payload);
            EXPECT_TRUE(sent != nullptr && *sent == request);
          } else {
            ADD_FAILURE() << "a transform session asked for a tier edit";
          }
        },
        *asked);
  }
  return *asked;
}

TEST(TransformSession, EachKindFillsTheApplicationsRequestFromItsSettings) {
  const application::Application work = starter_work();
  using authoring::TransformRequest;
  // Unpacks a whole-design transform and checks that it is aimed at the session's design. It
  // returns a copy, so the result outlives the temporary request it is called with.
  const auto transform_of = [](const PreviewRequest& payload) {
    const auto* design = std::get_if<application::TransformDesign>(&payload);
    if (design == nullptr) throw std::runtime_error("not a whole-design transform");
    EXPECT_EQ(design->design, starter_design_id);
    return *design;
  };

  TransformSession gear = begun(work, TransformKind::gear);
  // The same variable is refilled from every new session below, so no value set for one kind leaks
  // into the next.
  TransformSettings settings = gear.settings();
  settings.gear = 64;
  settings.policy = authoring::IndexPolicy::nearest;
  application::TransformDesign regear = transform_of(staged_payload(work, gear, settings, "setGear"));
  EXPECT_EQ(regear.transform, TransformRequest(authoring::Regear{64}));
  // The index policy travels beside the transform and not inside it, so it needs its own check.
  EXPECT_EQ(regear.index_policy, authoring::IndexPolicy::nearest);
  EXPECT_TRUE(gear.appliable()) << first_code(gear);

  TransformSession rotate = begun(work, TransformKind::rotate);
  settings = rotate.settings();
  settings.notches = 6.0;
  settings.keep_outline = false;
  // The half was not touched, so the request carries the whole design, along with the six notches
  // and the cleared outline flag.
  EXPECT_EQ(transform_of(staged_payload(work, rotate, settings, "setNotches")).transform,
            TransformRequest(authoring::Rotate{6.0, authoring::DesignHalf::whole, false}));

  TransformSession reflect = begun(work, TransformKind::reflect);
  settings = reflect.settings();
  settings.mirror = IndexLine::quarter;
  settings.keep_half = false;
  settings.image = ReflectImage::axis;
  const application::TransformDesign reflected =
      transform_of(staged_payload(work, reflect, settings, "setMirror"));
  // The settings are translated for the request: the quarter line becomes 1, the cleared keep_half
  // stays false, and the axis image becomes true.
  EXPECT_EQ(reflected.transform, TransformRequest(authoring::Reflect{1, false, true}));

  TransformSession round = begun(work, TransformKind::round_angles);
  settings = round.settings();
  settings.step = degrees(5.0);
  settings.half = authoring::DesignHalf::pavilion;
  const PreviewRequest rounding = staged_payload(work, round, settings, "setStep");
  // The pavilion half travels as 2, and the empty last member is the list of tiers, which no
  // setting filled.
  EXPECT_EQ(std::get<application::RoundAnglesRequest>(rounding),
            (application::RoundAnglesRequest{starter_design_id, degrees(5.0), 2, {}}));
}

TEST(TransformSession, ATangentRatioSendsOnlyWholeHalvesAndTheTargetOnlyForAnotherMaterial) {
  const application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::tangent_ratio);
  TransformSettings settings = session.settings();
  settings.crown = {starter_tier("tier-1"), degrees(38.0)};
  // A reference without an angle is half an ask, so the pavilion must be missing from the request
  // while the crown, which has both, is sent.
  settings.pavilion = {starter_tier("tier-3"), std::nullopt};
  settings.target_ri = 1.6;  // kept, but proportions send none
  const auto proportions = std::get<application::TangentRatioRequest>(
      staged_payload(work, session, settings, "setCrownAngle"));
  EXPECT_EQ(proportions.crown, (application::HalfAsk{starter_tier("tier-1"), degrees(38.0)}));
  EXPECT_EQ(proportions.pavilion, std::nullopt);
  // Proportions travel as 1 and material as 0, as the second half of the test shows.
  EXPECT_EQ(proportions.reason, 1);
  EXPECT_EQ(proportions.target_ri, std::nullopt);

  settings.reason = TangentReason::material;
  TransformSession material = begun(work, TransformKind::tangent_ratio);
  bool asked = false;
  // This port answers with a failure of its own and does not reach the Work, because the test is
  // about the request and not about what comes of it.
  material.stage(
      [&](PreviewRequest request) -> base::Expected<AuthoringPreview> {
        asked = true;
        const auto& ratio = std::get<application::TangentRatioRequest>(request);
        EXPECT_EQ(ratio.reason, 0);
        EXPECT_EQ(ratio.target_ri, 1.6);
        return base::failure<AuthoringPreview>(detail::shell_error("ri_invalid", ""));
      },
      settings, "setReason");
  // The expectations above sit inside the port. Without this check a staging that asked for
  // nothing would skip them and still pass.
  EXPECT_TRUE(asked);
}

TEST(TransformSession, CenteringOnAMeetSendsItsPointAndPastTheEndTheTypedPoint) {
  const application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::center);
  // The test picks the meet at index 1, so two are needed.
  ASSERT_GE(session.meets().size(), 2U);
  const authoring::StoneMeet meet = session.meets()[1];
  TransformSettings settings = session.settings();
  settings.center_x = true;
  // Bounds and a typed point are set on purpose although a meet is chosen: the request must ignore
  // both, and centre on a point at the meet's position with its defining facets.
  settings.center_on = authoring::CenterOn::bounds;
  settings.point = {0.25, -0.5, 0.0};
  settings.on_meet = true;
  settings.meet = 1;
  const auto on_meet = std::get<application::TransformDesign>(
      staged_payload(work, session, settings, "centerX"));
  EXPECT_EQ(on_meet.transform,
            authoring::TransformRequest(authoring::Center{
                {true, false, false}, authoring::CenterOn::point, meet.position,
                domain::ConstructionPoint(*meet.defining)}));

  // An index equal to the size is the first one past the end. on_meet is still true, but the
  // request falls back to the bounds and typed point, with no construction point, instead of
  // reading beyond the list.
  settings.meet = session.meets().size();
  const auto past_end = std::get<application::TransformDesign>(
      staged_payload(work, session, settings, "nextMeet"));
  EXPECT_EQ(past_end.transform, authoring::TransformRequest(authoring::Center{
                                    {true, false, false},
                                    authoring::CenterOn::bounds,
                                    {0.25, -0.5, 0.0},
                                    std::nullopt}));
}

// The severity is set here so that every finding in the table is an error, whatever its code.
base::Diagnostic finding(base::Code code, const char* subject) {
  base::Diagnostic diagnostic = detail::shell_error(code, subject);
  diagnostic.severity = base::Severity::error;
  return diagnostic;
}

TEST(TransformSession, NoChangeBecomesTransformUnchangedAndOtherFailuresKeepEveryFinding) {
  const application::Application work = starter_work();
  struct Case {
    const char* name;
    // What the port answers, followed by the findings the session must hold afterwards.
    base::Diagnostics answer;
    base::Diagnostics staged;
    SessionState state;
  };
  const base::Diagnostic no_change = finding("authoring_no_change", "");
  const base::Diagnostic first = finding("tier_facets_exceed_gear", "tier-1");
  const base::Diagnostic second = finding("invalid_transform", "desktop-starter");
  const base::Diagnostic unchanged = detail::shell_error("transform_unchanged", "");
  // The first finding decides. A leading authoring_no_change replaces the whole answer by
  // transform_unchanged, but behind another finding it is kept and the answer is a refusal. An
  // empty failure stays empty and reads unchanged, since it names nothing to refuse.
  const Case cases[] = {
      {"no change", {no_change}, {unchanged}, SessionState::unchanged},
      {"no change first", {no_change, first}, {unchanged}, SessionState::unchanged},
      {"no change later", {first, no_change}, {first, no_change}, SessionState::refused},
      {"two findings in order", {second, first}, {second, first}, SessionState::refused},
      {"an empty failure", {}, {}, SessionState::unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransformSession session = begun(work, TransformKind::gear);
    TransformSettings settings = session.settings();
    // The gear must differ from the design's 96 and be staged as setGear, a primary setting.
    // Otherwise the state would stay nothing_set whatever the port answers.
    settings.gear = 80;
    session.stage(
        [&](PreviewRequest) -> base::Expected<AuthoringPreview> {
          return std::unexpected(c.answer);
        },
        settings, "setGear");
    ASSERT_FALSE(session.staged());
    EXPECT_EQ(session.staged().error(), c.staged);
    EXPECT_EQ(session.state(), c.state);
  }
}

TEST(TransformSession, TheApplicationsNoChangeIsStagedAsTransformUnchanged) {
  const application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::stretch);
  // set takes the typed text besides the name of the setting, so that a refusal can be shown on
  // the field it belongs to.
  session.set(work, session.settings(), "setRatio", "1");
  EXPECT_EQ(session.state(), SessionState::unchanged);
  ASSERT_FALSE(session.staged());
  EXPECT_EQ(session.staged().error(),
            base::Diagnostics{detail::shell_error("transform_unchanged", "")});
  // No change is not a refusal, so no setting owns it although set was told which one was changed.
  EXPECT_EQ(session.refused_setting(), "");
}

// The session holds a refusal with this first code, owned by this setting
// with this typed text.
void expect_refused_on(const TransformSession& session, const char* code, const char* setting,
                       const char* text) {
  // The state comes first because a code alone does not show a refusal: transform_unchanged is a
  // failure with a code as well.
  EXPECT_EQ(session.state(), SessionState::refused);
  EXPECT_EQ(first_code(session), code);
  EXPECT_EQ(session.refused_setting(), setting);
  EXPECT_EQ(session.refused_text(), text);
}

// A step of 0° or less is the kernel's to refuse; it must stay a refusal on
// the step, never a design with angles that are not numbers.
TEST(TransformSession, ARoundingStepOfZeroOrLessIsARefusalOnTheStep) {
  const application::Application work = starter_work();
  // Both zeros and the smallest negatives are tried. -0.0 compares equal to 0.0, so a test for
  // less than zero would let both through, and -1e-300 would pass a test that rounds first.
  for (const double step : {0.0, -0.0, degrees(-0.5), -1e-300}) {
    SCOPED_TRACE(step);
    TransformSession session = begun(work, TransformKind::round_angles);
    TransformSettings settings = session.settings();
    settings.step = step;
    session.set(work, settings, "setStep", "0");
    EXPECT_FALSE(session.appliable());
    expect_refused_on(session, "rounding_step_invalid", "setStep", "0");
  }
}

TEST(TransformSession, OneRefusalFromTwoSettingsStaysOnTheFirstUntilItGoes) {
  const application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::round_angles);
  TransformSettings settings = session.settings();
  // A zero step is a set step, unlike an empty one, so the request is sent and the kernel refuses
  // it.
  settings.step = 0.0;
  session.set(work, settings, "setStep", "0");
  ASSERT_EQ(session.refused_setting(), "setStep");

  settings.half = authoring::DesignHalf::crown;
  // The half changes but the refusal is the same, so it stays with the step that caused it, and so
  // does the text typed there.
  session.set(work, settings, "setHalf", "crown");
  expect_refused_on(session, "rounding_step_invalid", "setStep", "0");

  // Another refusal belongs to the setting that brought it.
  settings.round_tiers = {base::TierId::from_stable_name("elsewhere", "tier")};
  session.set(work, settings, "setRoundTiers", "Elsewhere");
  expect_refused_on(session, "tier_not_found", "setRoundTiers", "Elsewhere");
  settings.round_tiers.clear();
  session.set(work, settings, "setRoundTiers", "");
  // The step is the cause again, yet the refusal now belongs to setRoundTiers: a different refusal
  // came in between, and the session holds one owner, not a history of them.
  expect_refused_on(session, "rounding_step_invalid", "setRoundTiers", "");

  settings.step = degrees(5.0);
  session.set(work, settings, "setStep", "5");
  EXPECT_EQ(session.state(), SessionState::appliable) << first_code(session);
  // Once the staged result stands, both owner and text are emptied, so no stale mark is left on a
  // field.
  EXPECT_EQ(session.refused_setting(), "");
  EXPECT_EQ(session.refused_text(), "");
}

TEST(TransformSession, ARefusalBeforeThePrimarySettingBelongsToNoSetting) {
  const application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::gear);
  TransformSettings settings = session.settings();
  settings.gear = 0;  // the kernel cannot regear to no gear
  // The gear of 0 is staged under the name of the policy, which is not primary. nothing_set
  // therefore wins over the refusal, and no field is marked before the user has set what the
  // transform is about.
  session.set(work, settings, "setPolicy", "between");
  EXPECT_EQ(session.state(), SessionState::nothing_set);
  EXPECT_FALSE(session.appliable());
  EXPECT_EQ(session.refused_setting(), "");
}

TEST(TransformSession, ARefusalNamingTheCrownReferenceBelongsToTheCrownAngle) {
  const application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::tangent_ratio);
  // The angle alone would ask for nothing. The reference from the opening makes the crown half
  // whole, so the angle below reaches the kernel.
  ASSERT_EQ(session.settings().crown.reference, starter_tier("tier-1"));
  TransformSettings settings = session.settings();
  settings.crown.angle = degrees(100.0);
  session.set(work, settings, "setCrownAngle", "100");
  expect_refused_on(session, "tangent_ratio_invalid", "setCrownAngle", "100");

  // The target RI changes, the refusal stays the crown angle's, typed text too.
  settings.reason = TangentReason::material;
  settings.target_ri = 1.6;
  // The refusal still concerns the crown, so neither the owner nor the text moves to the target
  // index, and "100" is kept instead of "1.6".
  session.set(work, settings, "setTargetRi", "1.6");
  expect_refused_on(session, "tangent_ratio_invalid", "setCrownAngle", "100");
}

TEST(TransformSession, ARefusalMovedToTheCrownAngleFromAnotherSettingClearsTheTypedText) {
  const application::Application work = starter_work();
  TransformSession session = begun(work, TransformKind::tangent_ratio);
  TransformSettings settings = session.settings();
  settings.crown.angle = degrees(100.0);
  // stage records no owner where set does, so the refusal is there but belongs to no setting yet.
  session.stage(work, settings, "setCrownAngle");  // staged without a record of the text
  ASSERT_EQ(session.refused_setting(), "");
  session.set(work, settings, "setTargetRi", "1.6");
  // The refusal is led to the crown angle although the target index was the setting named. The
  // text "1.6" was typed elsewhere and would be wrong on that field, so it is dropped.
  expect_refused_on(session, "tangent_ratio_invalid", "setCrownAngle", "");

  // A pavilion refusal goes to the pavilion angle, with its text.
  settings.crown.angle.reset();
  settings.pavilion.angle = degrees(-3.0);
  session.set(work, settings, "setPavilionAngle", "-3");
  // The setting named is also the one the refusal belongs to, so the typed text is kept this time.
  expect_refused_on(session, "tangent_ratio_invalid", "setPavilionAngle", "-3");
}

// The workstation keeps its session by value: a copy stages on its own.
TEST(TransformSession, ACopiedSessionStagesApartFromItsOriginal) {
  const application::Application work = starter_work();
  TransformSession original = begun(work, TransformKind::stretch);
  TransformSettings settings = original.settings();
  settings.ratio = 1.25;
  original.stage(work, settings, "setRatio");
  ASSERT_TRUE(original.appliable());

  // The copy starts with the staged result and settings of the original. Staging it back to a
  // ratio of 1.0 must leave the original at 1.25 and appliable.
  TransformSession copy = original;
  settings.ratio = 1.0;
  copy.stage(work, settings, "setRatio");
  EXPECT_EQ(copy.state(), SessionState::unchanged);
  EXPECT_EQ(original.state(), SessionState::appliable);
  EXPECT_EQ(original.settings().ratio, 1.25);
  // The evaluation numbers are the one thing the two still share: the copy draws the next number,
  // so its result cannot be mistaken for the original's.
  EXPECT_GT(copy.evaluation(), original.evaluation());
}

}  // namespace
}  // namespace orvel::shell
