// The transform panel's nodes on a real application, reached through the
// model's dispatch as the menus and the panel send the commands: reviewed
// text forms of whole panels, and the rules of single rows.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/display.hpp"
#include "support/brilliant.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::find_node;
using testing::Workstation;

// Drives a real Workstation by commands and checks the panel the model builds from the resulting
// session. A test opens a session, stages settings through xpanel_run, then asks transform_node
// for the tree and looks rows up by id. Whole panels are compared as normalized text with files in
// the test data folder; single rows are checked for value, state, bindings or absence. Some tests
// set the session directly, with a preview that alters the application's report, to reach results
// the designs do not give. A setting is staged on top of the earlier ones, so the order of
// commands matters.
std::string xpanel_data(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text form of the panel alone, against its reviewed file; a differing
// text is left beside the build for review.
void expect_panel_golden(WorkstationModel& model, std::string_view name) {
  // Soundness is checked on the model's tree as a whole, since the text below covers the panel
  // alone.
  testing::expect_sound_tree(model);
  // normalize takes a snapshot, so the panel node is wrapped as the root of one, with constant
  // values in front of it that cannot vary from run to run.
  const std::string got = normalize(TreeSnapshot{0, "", model.transform_node()});
  // A missing file reads as empty text, so a new panel without its file fails here and is written
  // out below like any other difference.
  const std::string expected = xpanel_data(name);
  EXPECT_EQ(got, expected);
  // EXPECT_EQ does not end the function, so the text is still written. Reading and writing are
  // both binary, which keeps line endings as they are and lets the written file be compared byte
  // for byte.
  if (got != expected) {
    std::ofstream(::testing::TempDir() + std::string(name), std::ios::binary) << got;
    ADD_FAILURE() << "the panel as built is in " << ::testing::TempDir() << name;
  }
}

void xpanel_run(Workstation& w, std::string_view command, std::string argument = {}) {
  const base::Expected<void> result = w.model.dispatch(command, std::move(argument));
  // ASSERT_TRUE returns from this helper alone; the calling test goes on to its next step after a
  // failure. The error is read just in the failing case, where there is one.
  ASSERT_TRUE(result) << command << ": " << result.error().front().code.string();
}

Workstation xpanel_brilliant() { return Workstation{testing::project_with({test_support::brilliant_193()})}; }

// A copy, so that rows of a panel built in place outlive it.
Node xpanel_row(const Node& panel, std::string_view id) {
  const Node* found = find_node(panel, id);
  // The exception ends the whole test, where an ASSERT would leave only this helper and have no
  // row to return.
  if (found == nullptr) throw std::runtime_error("no row " + std::string(id));
  return *found;
}

bool xpanel_has_state(const Node& node, State state) {
  return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

bool xpanel_has_action(const Node& node, ActionKind kind) {
  return std::find(node.actions.begin(), node.actions.end(), kind) != node.actions.end();
}

// Gives the argument of the first binding of that kind. The text for no binding starts with a
// bracket, so it differs from a binding with an empty argument, and the angle step test looks at
// that first character.
std::string xpanel_binding_argument(const Node& node, ActionKind kind) {
  for (const Binding& binding : node.bindings) {
    if (binding.kind == kind) return binding.argument;
  }
  return "(none)";
}

TEST(TransformPanel, AFreshStretch) {
  Workstation w;
  xpanel_run(w, "transform.stretch");
  expect_panel_golden(w.model, "transform_panel_fresh_stretch.txt");
}

TEST(TransformPanel, AStagedGearWithItsRanking) {
  Workstation w = xpanel_brilliant();
  xpanel_run(w, "transform.gear");
  xpanel_run(w, "transform.setGear", "80");
  expect_panel_golden(w.model, "transform_panel_staged_gear.txt");
}

TEST(TransformPanel, AStretchOffersEveryRankedGearButTheDesignsOwn) {
  Workstation w = xpanel_brilliant();
  xpanel_run(w, "transform.stretch");
  xpanel_run(w, "transform.setRatio", "1.3");
  expect_panel_golden(w.model, "transform_panel_stretch_ranking.txt");
  const Node panel = w.model.transform_node();
  const Node& table = xpanel_row(panel, "transform.ranking");
  // The gear is read from the session rather than written here, so the test follows the design it
  // is given.
  const std::uint32_t own = w.model.transform_session()->design_gear();
  for (const Node& row : table.children) {
    const bool own_row = row.id == "transform.ranking." + detail::count_text(own);
    // The design's own gear stays in the table as a row without a child, while each other row
    // holds one child that offers the change of gear.
    EXPECT_EQ(row.children.size(), own_row ? 0u : 1u) << row.id;
    if (!own_row) EXPECT_TRUE(row.children.front().name.starts_with("Apply, then change the gear to ")) << row.id;
  }
}

// The starter with an RI of its own, so that a change of material has a
// designed RI to start from.
Workstation xpanel_starter_with_ri(double ri) {
  domain::Design design = test_support::starter_design();
  // The tests that use this start from 1.54, so a target can lie above, at or below the designed
  // RI.
  design.designed_refractive_index = ri;
  return Workstation{testing::project_with({design})};
}

TEST(TransformPanel, ATangentRatioForAnotherMaterialWithAMarginWarning) {
  Workstation w = xpanel_starter_with_ri(1.54);
  xpanel_run(w, "transform.tangentRatio", testing::starter_tier("tier-3").to_string());
  // The reason comes before the target RI because the RI row is part of the panel just for the
  // material reason.
  xpanel_run(w, "transform.setReason", "material");
  xpanel_run(w, "transform.setTargetRi", "1.45");
  // The critical angle at RI 1.45 is asin(1/1.45), about 43.6 degrees, so a pavilion at 42 degrees
  // lies below it.
  xpanel_run(w, "transform.setPavilionAngle", "42");
  expect_panel_golden(w.model, "transform_panel_tangent_material.txt");
}

TEST(TransformPanel, TheGoingUpNoteOnlyForAMaterialOfHigherRi) {
  struct Row {
    const char* reason;
    const char* target;  // empty: none typed
    bool shown;
  };
  // Against the designed 1.54, 1.76 is higher and shows the note; an equal 1.54 and a lower 1.45
  // do not, so the comparison is strict. The last row has no material change at all.
  const Row rows[] = {
      {"material", "1.76", true},    {"material", "1.54", false}, {"material", "1.45", false},
      {"proportions", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.reason) + " " + row.target);
    Workstation w = xpanel_starter_with_ri(1.54);
    xpanel_run(w, "transform.tangentRatio", testing::starter_tier("tier-3").to_string());
    xpanel_run(w, "transform.setReason", row.reason);
    if (*row.target) xpanel_run(w, "transform.setTargetRi", row.target);
    const Node panel = w.model.transform_node();
    EXPECT_EQ(find_node(panel, "transform.pavilion.upward") != nullptr, row.shown);
    // The session is opened on tier-3, a pavilion tier, and even a higher RI puts no such note in
    // the crown half.
    EXPECT_EQ(find_node(panel, "transform.crown.upward"), nullptr);
    // The fill row and the target RI row depend on the reason alone, so they stay for 1.54 and
    // 1.45, where the note is gone.
    EXPECT_EQ(find_node(panel, "transform.pavilion.fill") != nullptr, std::string(row.reason) == "material");
    EXPECT_EQ(find_node(panel, "transform.target-ri") != nullptr, std::string(row.reason) == "material");
  }
}

// Half a notch of turn that keeps the outline: the staging refuses a value
// the field could read, and the field owns the refusal.
void xpanel_refused_turn(Workstation& w) {
  xpanel_run(w, "transform.rotate");
  xpanel_run(w, "transform.setHalf", "crown");
  xpanel_run(w, "transform.keepOutline", "on");
  // This dispatch succeeds although the turn is refused: 0.5 is readable, so the command is taken
  // and the refusal is kept in the session. The half and the outline must be set first, since it
  // is their combination with a half notch that is refused.
  xpanel_run(w, "transform.setNotches", "0.5");
}

TEST(TransformPanel, ARefusalOwnedByAField) {
  Workstation w;
  xpanel_refused_turn(w);
  expect_panel_golden(w.model, "transform_panel_refused_field.txt");
}

TEST(TransformPanel, RoundAnglesStaged) {
  Workstation w{testing::project_with({test_support::brilliant_design(40.8, 34.3)})};
  xpanel_run(w, "transform.roundAngles");
  // The step is typed in degrees. Neither 40.8 nor 34.3 is a multiple of 0.5.
  xpanel_run(w, "transform.setStep", "0.5");
  expect_panel_golden(w.model, "transform_panel_round_staged.txt");
}

// The application's preview with lost meets added to its report: the
// designs at hand keep every meet when rounded, and the panel's words for
// lost meets are what is tested here.
TransformPreview xpanel_losing_meets(const application::Application& work) {
  // The application is captured by reference, so it must outlive the returned function.
  return [&work](application::PreviewRequest request) {
    base::Expected<application::AuthoringPreview> preview = work.preview(std::move(request));
    // A failed preview, or one without a transform report, passes through as it came.
    if (preview && preview->report.transform) {
      authoring::MeetsThrough& meets = preview->report.transform->meets;
      meets.meets_before = 24;
      // The two entries here give the count in "2 meets are lost". The last two numbers of a tier
      // are its points before and after: stars go from 3 to 0 and meet at no point, bezels from 4
      // to 2 and meet at fewer. The upper girdle keeps 2 of 2, so the sentence leaves it out.
      meets.lost = {{0, {}}, {1, {}}};
      meets.tiers = {{base::TierId{}, "stars", 3, 0}, {base::TierId{}, "bezels", 4, 2},
                     {base::TierId{}, "upper-girdle", 2, 2}};
    }
    return preview;
  };
}

TEST(TransformPanel, RoundAnglesThatLoseMeetsSayItUnderTheHeader) {
  Workstation w{testing::project_with({test_support::brilliant_design(40.8, 34.3)})};
  TransformSession session = testing::begun(w.application, TransformKind::round_angles);
  TransformSettings settings = session.settings();
  // Settings hold angles in radians; the typed text passed beside them is in degrees.
  settings.step = 0.5 * std::numbers::pi / 180.0;
  // The session is staged outside the model because dispatch would use the application's own
  // preview, which loses no meets here.
  session.set(w.application, xpanel_losing_meets(w.application), settings, "setStep", "0.5");
  ASSERT_TRUE(session.appliable());
  // The session is moved into the model, so everything asked of it directly comes before this
  // line.
  w.model.open_session(std::move(session));
  expect_panel_golden(w.model, "transform_panel_round_meets_lost.txt");
  const Node panel = w.model.transform_node();
  // Searched among the panel's direct children, because the test is about order: the row with the
  // lost meets must follow Cancel at once.
  const auto cancel = std::find_if(panel.children.begin(), panel.children.end(),
                                   [](const Node& node) { return node.id == "transform.cancel"; });
  ASSERT_NE(cancel, panel.children.end());
  // Cancel could be the last child, and then there would be no next row to read.
  ASSERT_NE(cancel + 1, panel.children.end());
  EXPECT_EQ((cancel + 1)->id, "transform.meets-lost");
  EXPECT_EQ((cancel + 1)->value,
            "2 meets are lost: stars meets at no point; bezels meets at fewer points. Edit tier on the mast cuts a "
            "tier to a meet you choose.");
}

TEST(TransformPanel, CenterOnAMeet) {
  Workstation w;
  xpanel_run(w, "transform.center");
  xpanel_run(w, "transform.setCenterOn", "meet");
  xpanel_run(w, "transform.nextMeet");
  xpanel_run(w, "transform.nextMeet");
  expect_panel_golden(w.model, "transform_panel_center_meet.txt");
}

TEST(TransformPanel, ThePointRowInBothLocales) {
  for (const auto& [locale, point, name] :
       {std::tuple{NumericLocale::en_us, "1,0.5,0", "transform_panel_point_en.txt"},
        std::tuple{NumericLocale::de_de, "1;0,5;0", "transform_panel_point_de.txt"}}) {
    SCOPED_TRACE(name);
    Workstation w;
    // The locale must be set before the point is typed. In en-US the comma parts the coordinates
    // and the full stop is the decimal mark; in de-DE the semicolon parts them and the comma is
    // the decimal mark. Both texts mean 1, 0.5, 0.
    w.model.set_numeric_locale(locale);
    xpanel_run(w, "transform.center");
    xpanel_run(w, "transform.setCenterOn", "point");
    xpanel_run(w, "transform.setPoint", point);
    expect_panel_golden(w.model, name);
  }
}

TEST(TransformPanel, ATypedDraftIsAnnouncedInTheStatus) {
  Workstation w;
  xpanel_run(w, "transform.stretch");
  xpanel_run(w, "transform.setRatio", "1.5");
  // The draft is text in the field that has not been entered. The staged ratio stays 1.5, so the
  // status has to name both the typed 1.6 and the change shown now.
  w.model.draft_observed("transform.ratio", "1.6");
  expect_panel_golden(w.model, "transform_panel_typed_draft.txt");
  const std::string status = xpanel_row(w.model.transform_node(), "transform.status").value;
  EXPECT_TRUE(status.starts_with("L/W 1.6 typed: press Enter to see the change. Shown now: ")) << status;

  // Typing exactly what the field shows announces nothing.
  w.model.draft_observed("transform.ratio", xpanel_row(w.model.transform_node(), "transform.ratio").value);
  EXPECT_FALSE(xpanel_row(w.model.transform_node(), "transform.status").value.contains("typed"));
}

TEST(TransformPanel, ADraftBeforeAnythingIsStagedIsTheHintAlone) {
  Workstation w;
  xpanel_run(w, "transform.stretch");
  // No ratio was entered before this draft, so there is no staged change for the words "Shown now"
  // to follow.
  w.model.draft_observed("transform.ratio", "1.6");
  EXPECT_EQ(xpanel_row(w.model.transform_node(), "transform.status").value,
            "L/W 1.6 typed: press Enter to see the change.");
}

TEST(TransformPanel, AnEmptyValueEnteredInAnEmptyFieldTakesNoStaging) {
  Workstation w;
  xpanel_run(w, "transform.tangentRatio");
  // The evaluation number changes when a value is staged, so comparing it tells a skipped staging
  // from one that ran and gave the same settings.
  const std::uint64_t evaluation = w.model.transform_session()->evaluation();
  // A single space differs from the empty field and so counts as a draft, yet it holds no value.
  // Entering it is then taken without error and without a new evaluation.
  w.model.draft_observed("transform.pavilion.angle", " ");
  xpanel_run(w, "transform.setPavilionAngle", "");
  EXPECT_EQ(w.model.transform_session()->evaluation(), evaluation);

  // Without a draft an empty value is a setting like any other.
  w.model.draft_observed("transform.pavilion.angle", "");
  xpanel_run(w, "transform.setPavilionAngle", "");
  EXPECT_NE(w.model.transform_session()->evaluation(), evaluation);
}

// A refusal marks only its own row; the rows of other settings stay clean.
TEST(TransformPanel, ARefusalMarksOnlyItsOwnRow) {
  Workstation w;
  xpanel_run(w, "transform.tangentRatio", testing::starter_tier("tier-1").to_string());
  // Past 90 degrees the angle is refused at its field, the staging as it was.
  EXPECT_FALSE(w.model.dispatch_action(ActionRequest{0, "transform.crown.angle", ActionKind::set_value, "95"}));
  const Node panel = w.model.transform_node();
  // A refusal at the field differs from a refused staging: the command fails and the session keeps
  // its earlier state, so the mark on the row comes from the field's text and not from the
  // session.
  ASSERT_NE(w.model.transform_session()->state(), TransformSessionState::refused);
  const Node& angle = xpanel_row(panel, "transform.crown.angle");
  EXPECT_TRUE(xpanel_has_state(angle, State::invalid));
  // The refused text stays in the field as its draft, so the user can correct it.
  EXPECT_EQ(angle.draft, "95");
  for (const char* other : {"transform.crown.reference", "transform.pavilion.angle", "transform.pavilion.reference",
                            "transform.reason"}) {
    EXPECT_FALSE(xpanel_has_state(xpanel_row(panel, other), State::invalid)) << other;
  }
}

// A refused half's angle keeps the angle the field holds, and the words say
// it as the field shows it, with its degree sign.
TEST(TransformPanel, ARefusedAngleSaysTheAngleItKeepsInDegrees) {
  struct Row {
    const char* set;  // the command that sets the half's angle
    const char* field;
    const char* reference;  // a starter tier key
    const char* noun;
  };
  // Each half is opened on its own reference, tier-3 for the pavilion and tier-1 for the crown,
  // and the noun in the message must follow the half.
  const Row rows[] = {
      {"transform.setPavilionAngle", "transform.pavilion.angle", "tier-3", "pavilion mains angle"},
      {"transform.setCrownAngle", "transform.crown.angle", "tier-1", "crown mains angle"},
  };
  for (const NumericLocale locale : {NumericLocale::en_us, NumericLocale::de_de}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.field) + (locale == NumericLocale::de_de ? " (de-DE)" : " (en-US)"));
      Workstation w;
      w.model.set_numeric_locale(locale);
      xpanel_run(w, "transform.tangentRatio", testing::starter_tier(row.reference).to_string());
      // A valid angle goes in first, so the field has something to keep when 95 is refused.
      xpanel_run(w, row.set, "42");
      EXPECT_FALSE(w.model.dispatch_action(ActionRequest{0, row.field, ActionKind::set_value, "95"}));
      // The refusal is looked up from the root of the tree that passed the soundness check, not in
      // the panel alone.
      const std::shared_ptr<const TreeSnapshot> snapshot = testing::expect_sound_tree(w.model);
      ASSERT_NE(snapshot, nullptr);
      const Node* words = find_node(snapshot->root, "transform.refusal");
      ASSERT_NE(words, nullptr);
      const std::string angle = locale == NumericLocale::de_de ? "42,00" : "42.00";
      // The end of the message is compared, with two decimals and the locale's decimal mark. The
      // reason for the refusal comes before it and is left open here.
      EXPECT_TRUE(words->value.ends_with(" The " + std::string(row.noun) + " stays " + angle + "\u00b0."))
          << words->value;
    }
  }
}

TEST(TransformPanel, AngleStepsComeFromTheReferenceOrTheTypedAngle) {
  struct Row {
    const char* reference;  // a starter tier key, or empty
    const char* angle;      // typed, or empty
    const char* increment;
    const char* decrement;
  };
  // The crown mains of the starter stand at 42°.
  const Row rows[] = {
      {"tier-1", "", "42.50", "41.50"},
      {"tier-1", "40", "40.50", "39.50"},
      {"", "", "(none)", "(none)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.reference) + "/" + row.angle);
    Workstation w;
    // A session opens with a crown reference already chosen; without one
    // it is set up directly.
    xpanel_run(w, "transform.tangentRatio");
    TransformSession& session = *w.model.editable_transform_session();
    TransformSettings settings = session.settings();
    // Cleared in all cases, so the reference the session chose on opening cannot supply an angle
    // in the last row.
    settings.crown.reference.reset();
    if (*row.reference) settings.crown.reference = testing::starter_tier(row.reference);
    // The settings are a copy and take effect when they are set. The angle command must come after
    // this, or the copy would overwrite it.
    session.set(w.application, settings, "setCrownReference", "");
    if (*row.angle) xpanel_run(w, "transform.setCrownAngle", row.angle);
    const Node& field = xpanel_row(w.model.transform_node(), "transform.crown.angle");
    EXPECT_EQ(xpanel_binding_argument(field, ActionKind::increment), row.increment);
    EXPECT_EQ(xpanel_binding_argument(field, ActionKind::decrement), row.decrement);
    // The first character is a bracket just for "(none)". An action without a binding, or a
    // binding without its action, would fail one of the two checks.
    EXPECT_EQ(xpanel_has_action(field, ActionKind::increment), *row.increment != '(');
    EXPECT_EQ(xpanel_has_action(field, ActionKind::decrement), *row.decrement != '(');
  }
}

TEST(TransformPanel, TheRatioRowShowsFourDecimalsInTheLocale) {
  for (const auto& [locale, decimal] : {std::pair{NumericLocale::en_us, '.'}, std::pair{NumericLocale::de_de, ','}}) {
    Workstation w;
    w.model.set_numeric_locale(locale);
    xpanel_run(w, "transform.tangentRatio", testing::starter_tier("tier-3").to_string());
    xpanel_run(w, "transform.setPavilionAngle", locale == NumericLocale::de_de ? "41,5" : "41.5");
    const Node& ratio = xpanel_row(w.model.transform_node(), "transform.pavilion.ratio");
    // The starter's pavilion mains stand at 43 degrees, so the ratio is tan 41.5 / tan 43, about
    // 0.9488.
    const double k = std::tan(41.5 * std::numbers::pi / 180.0) / std::tan(43.0 * std::numbers::pi / 180.0);
    std::string expected = domain::display::shown(domain::display::Quantity::tangent_ratio, k, decimal);
    EXPECT_TRUE(ratio.value.starts_with(expected + " (tan ")) << ratio.value;
    EXPECT_NE(expected.find(decimal), std::string::npos);
    // Counts the characters after the decimal mark: 0.9488 has six characters with the mark at
    // index 1, so 6 - 1 - 1 = 4.
    EXPECT_LE(expected.size() - expected.find(decimal) - 1, 4u);
  }
}

TEST(TransformPanel, ARatioOf1_23456ShowsFourDecimals) {
  const std::tuple<NumericLocale, const char*, const char*> rows[] = {
      {NumericLocale::en_us, "41.5", "1.2346 (tan 41.50° / tan 43.00°)"},
      {NumericLocale::de_de, "41,5", "1,2346 (tan 41,50° / tan 43,00°)"},
  };
  for (const auto& [locale, typed, expected] : rows) {
    Workstation w;
    w.model.set_numeric_locale(locale);
    xpanel_run(w, "transform.tangentRatio", testing::starter_tier("tier-3").to_string());
    // The angles really give about 0.9488, so a ratio of 1.23456 has to be put into the report.
    // The fifth decimal shows that the row rounds, to 1.2346, where cutting off would give 1.2345.
    TransformSession& session = *w.model.editable_transform_session();
    TransformSettings settings = session.settings();
    // Set in radians whatever the locale; the typed text passed below is in the form of the
    // locale.
    settings.pavilion.angle = 41.5 * std::numbers::pi / 180.0;
    const application::Application& work = w.application;
    session.set(
        work,
        [&work](application::PreviewRequest request) {
          base::Expected<application::AuthoringPreview> preview = work.preview(std::move(request));
          // The ratio is optional in the report, so each level is tested before it is written to.
          if (preview && preview->report.transform && preview->report.transform->pavilion_ratio) {
            preview->report.transform->pavilion_ratio->ratio = 1.23456;
          }
          return preview;
        },
        settings, "setPavilionAngle", typed);
    EXPECT_EQ(xpanel_row(w.model.transform_node(), "transform.pavilion.ratio").value, expected);
  }
}

TEST(TransformPanel, TheOutlineRowOnlyForAHalf) {
  const std::pair<const char*, bool> rows[] = {{"whole", false}, {"crown", true}, {"pavilion", true}};
  for (const auto& [half, shown] : rows) {
    SCOPED_TRACE(half);
    Workstation w;
    xpanel_run(w, "transform.rotate");
    xpanel_run(w, "transform.setHalf", half);
    EXPECT_EQ(find_node(w.model.transform_node(), "transform.keep-outline") != nullptr, shown);
  }
}

TEST(TransformPanel, TheRefusalOfTheSessionsOwnSettingIsTheStatusNotARow) {
  Workstation w;
  xpanel_refused_turn(w);
  const Node panel = w.model.transform_node();
  // The session's refusal is already told by the status, so a refusal row would say it twice. The
  // notches row is still marked invalid.
  EXPECT_EQ(find_node(panel, "transform.refusal"), nullptr);
  EXPECT_FALSE(xpanel_row(panel, "transform.status").value.empty());
  EXPECT_TRUE(xpanel_has_state(xpanel_row(panel, "transform.notches"), State::invalid));

  // Another refusal of the model keeps the status and adds its own row.
  EXPECT_FALSE(w.model.dispatch("transform.setMirror", "zero"));
  EXPECT_NE(find_node(w.model.transform_node(), "transform.refusal"), nullptr);
}

TEST(TransformPanel, EveryFacetOnANotchRanksNoGear) {
  Workstation w;
  xpanel_run(w, "transform.stretch");
  // Under this policy, with no ratio entered yet, the row explains the line in general words.
  // After the ratio below, the same row ends by pointing to the status for W.
  xpanel_run(w, "transform.setPolicy", "between");
  EXPECT_EQ(xpanel_row(w.model.transform_node(), "transform.line").description,
            "The line L lies along after the stretch; the other keeps its size.");
  xpanel_run(w, "transform.setPolicy", "nearest");
  xpanel_run(w, "transform.setRatio", "1.5");
  // Makes sure the stretch worked, so that the missing ranking below means there is no gear to
  // rank and not a failed preview.
  ASSERT_EQ(w.model.transform_session()->state(), TransformSessionState::appliable);
  const Node panel = w.model.transform_node();
  EXPECT_EQ(find_node(panel, "transform.ranking"), nullptr);
  EXPECT_EQ(xpanel_row(panel, "transform.ranking.none").value, "every facet is on a notch, so no gear is ranked.");
  EXPECT_TRUE(xpanel_row(panel, "transform.line").description.ends_with("(Status gives W)."));
}

TEST(TransformPanel, AllNamesJoinsTheLastPairWithAnd) {
  EXPECT_EQ(detail::all_names({}), "");
  EXPECT_EQ(detail::all_names({"A"}), "A");
  EXPECT_EQ(detail::all_names({"A", "B"}), "A and B");
  EXPECT_EQ(detail::all_names({"A", "B", "C"}), "A, B and C");
}

// A stretch splits the starter's tiers; centering the stretched copy, whose
// lineage records that split, says the parts stay apart.
TEST(TransformPanel, CenteringAfterASplitSaysThePartsStay) {
  Workstation w;
  xpanel_run(w, "transform.stretch");
  xpanel_run(w, "transform.setRatio", "1.5");
  xpanel_run(w, "transform.applyToCopy");
  ASSERT_EQ(w.application.project().designs.size(), 2u);
  // A session works on the selected design, so the copy must be selected before centering opens;
  // the original has no split in its lineage.
  w.model.select_design(w.application.project().designs[1].id, application::SelectionSource::tree);
  xpanel_run(w, "transform.center");
  xpanel_run(w, "transform.setCenterOn", "bounds");
  xpanel_run(w, "transform.centerZ", "on");
  const std::string status = xpanel_row(w.model.transform_node(), "transform.status").value;
  // The status covers the inherited stretch as well as the new centering, which is why L/W 1.500
  // appears although no ratio was typed in this session.
  EXPECT_TRUE(status.starts_with("Centers it; L/W 1.500; the 6 tiers stay 6 (a centering does not join parts again; "
                                 "Undo takes back the change that split them)"))
      << status;
}

// The starter design with one tier made a face of the temporary blank by
// its kind alone: it stays filed under its side.
domain::Design xpanel_with_blank_face(const char* key) {
  domain::Design design = test_support::starter_design();
  design.designed_refractive_index = 1.54;
  const base::TierId blank = testing::starter_tier(key);
  for (domain::Tier& tier : design.tiers) {
    if (tier.id == blank) tier.kind = domain::TierKind::preform;
  }
  // The cutting sequence stores the kind a second time, so both places are changed to agree. The
  // tier's side is left alone, and that is the case the caller needs.
  for (domain::CuttingSequenceEntry& entry : design.cutting_sequence.entries) {
    if (entry.tier_id == blank) entry.kind = domain::TierKind::preform;
  }
  return design;
}

bool xpanel_blank(const domain::Tier& tier) { return tier.kind == domain::TierKind::preform; }

// The faces of the blank are no tiers of the design: the centre clause
// counts the others, whatever side a face is filed under.
TEST(TransformPanel, CenteringAfterASplitCountsNoFaceOfTheBlank) {
  Workstation w{testing::project_with({xpanel_with_blank_face("tier-2")})};
  xpanel_run(w, "transform.stretch");
  xpanel_run(w, "transform.setRatio", "1.5");
  xpanel_run(w, "transform.applyToCopy");
  ASSERT_EQ(w.application.project().designs.size(), 2u);
  const domain::Design& copy = w.application.project().designs[1];
  // Counted by kind on the stretched copy, so the expected number follows from how the stretch
  // split the tiers.
  const auto tiers = static_cast<std::size_t>(std::count_if(copy.tiers.begin(), copy.tiers.end(),
                                                            [](const domain::Tier& tier) { return !xpanel_blank(tier); }));
  // Without a blank face filed under a side of the stone, a count that went by side would give the
  // same number and the test would prove nothing.
  ASSERT_TRUE(std::any_of(copy.tiers.begin(), copy.tiers.end(), [](const domain::Tier& tier) {
    return xpanel_blank(tier) && tier.side != domain::FacetSide::temporary;
  }));
  w.model.select_design(copy.id, application::SelectionSource::tree);
  xpanel_run(w, "transform.center");
  xpanel_run(w, "transform.setCenterOn", "bounds");
  xpanel_run(w, "transform.centerZ", "on");
  const std::string n = std::to_string(tiers);
  const std::string status = xpanel_row(w.model.transform_node(), "transform.status").value;
  // The words around the number are part of the search, so a count such as 16 cannot pass for 6.
  EXPECT_NE(status.find("; the " + n + " tiers stay " + n + " ("), std::string::npos) << status;
}

TEST(TransformPanel, AFailedValueForTheRefusedSettingBecomesTheStatus) {
  Workstation w;
  xpanel_refused_turn(w);
  // This text cannot be read, so the dispatch itself fails, unlike the 0.5 before it. It concerns
  // the setting that is already refused, so its message takes over the status and no second row
  // appears.
  EXPECT_FALSE(w.model.dispatch("transform.setNotches", "abc"));
  const Node panel = w.model.transform_node();
  const Node status = xpanel_row(panel, "transform.status");
  // The code is optional and is read on the next line, so the test stops here if it is absent.
  ASSERT_TRUE(status.code.has_value());
  EXPECT_EQ(status.code->string(), "invalid_transform_value");
  EXPECT_NE(status.value.find("cannot be read"), std::string::npos) << status.value;
  EXPECT_EQ(find_node(panel, "transform.refusal"), nullptr);
}

TEST(TransformPanel, NothingBelowMeansNoFurtherDownLine) {
  Workstation w;
  xpanel_run(w, "transform.stretch");
  EXPECT_EQ(find_node(w.model.transform_node(), "transform.below"), nullptr);
  // The numbers are gears, splits and tier changes. A zero leaves its part out, one takes the
  // singular, and "and" stands before the last part: 2, 1, 0 gives "2 more gears and 1 split".
  const std::tuple<std::size_t, std::size_t, std::size_t, const char*> rows[] = {
      {1, 0, 0, "Further down: 1 more gear"},
      {2, 1, 0, "Further down: 2 more gears and 1 split"},
      {0, 2, 1, "Further down: 2 splits and 1 tier change"},
      {3, 1, 5, "Further down: 3 more gears, 1 split and 5 tier changes"},
  };
  // One Workstation serves all rows, so an observation must replace the one before: after 2, 1, 0
  // the row for 0, 2, 1 no longer speaks of gears.
  for (const auto& [gears, splits, changes, words] : rows) {
    w.model.transform_below_observed(gears, splits, changes);
    EXPECT_EQ(xpanel_row(w.model.transform_node(), "transform.below").value, words);
  }
}

}  // namespace
}  // namespace orvel::shell
