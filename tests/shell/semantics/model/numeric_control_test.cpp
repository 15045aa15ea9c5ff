// The tier-angle field over a real application.
#include <gtest/gtest.h>

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "shell/semantics/semantics.hpp"
#include "support/design_builder.hpp"

namespace orvel::shell {
namespace {

constexpr auto control_en = NumericLocale::en_us;
constexpr auto control_de = NumericLocale::de_de;
// The field's own refusals carry this id as their subject, so the tests compare against it.
constexpr const char* field_id = "inspector.tier.angle";

// The results are compared with EXPECT_EQ, to the last bit, so the order of operations matters:
// dividing before multiplying could round differently.
double radians_of(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The round test stone with its crown mains at `crown_degrees`.
application::Application work_with_crown_at(double crown_degrees) {
  domain::Design design = test_support::round_design();
  // The angle is set in the design before the application exists, so it is the starting state and
  // not an edit made through the application.
  test_support::tier_by_key(design, "crown-mains").generator.mast_angle_radians =
      radians_of(crown_degrees);
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "shell-semantics-tests");
  project.title = "Shell tests";
  project.designs.push_back(std::move(design));
  return application::Application(std::move(project), instrumentation::Context{}, nullptr, {},
                                  nullptr, nullptr);
}

const base::TierId crown = test_support::tier_id_for("crown-mains");

// Reads the angle from the application's project rather than from the control, so a test can tell
// what was stored from what the field shows. The helper above adds exactly one design, which is
// why index 0 is valid.
double stored_crown(const application::Application& work) {
  return test_support::tier_by_key(work.project().designs.at(0), "crown-mains")
      .generator.mast_angle_radians;
}

TEST(NumericControl, CommitsTheExactAngleUnlessTheTextChanged) {
  application::Application work = work_with_crown_at(40.123);
  const double held = radians_of(40.123);
  ASSERT_EQ(stored_crown(work), held);
  NumericControl control(field_id, held, control_en);
  // 40.123 does not fit two decimals, so the text is rounded to 40.12 and the leading sign marks
  // it as approximate.
  EXPECT_EQ(control.buffer(), "\u2248 40.12");
  EXPECT_FALSE(control.editing());

  // Typed away and back to the very text shown: the exact angle goes back.
  control.replace("50");
  control.replace("\u2248 40.12");
  auto unchanged = control.commit(work, crown);
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_EQ(*unchanged, held);
  EXPECT_EQ(stored_crown(work), held);
  EXPECT_FALSE(control.editing());

  // Without the sign the text differs from the one shown, so it counts as typed: 40.12 replaces
  // 40.123, and the buffer then needs no sign because two decimals hold the angle exactly.
  control.replace("40.12");
  auto typed = control.commit(work, crown);
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(*typed, radians_of(40.12));
  EXPECT_EQ(stored_crown(work), radians_of(40.12));
  EXPECT_EQ(control.canonical_radians(), radians_of(40.12));
  EXPECT_EQ(control.buffer(), "40.12");
  EXPECT_FALSE(control.editing());
  EXPECT_FALSE(control.invalid());
}

TEST(NumericControl, EachInteractionIsItsOwnUndoStep) {
  application::Application work = work_with_crown_at(40.0);
  NumericControl control(field_id, radians_of(40.0), control_en);
  control.replace("41");
  ASSERT_TRUE(control.commit(work, crown).has_value());
  // Taken after the first commit, so the step that follows must open a new interaction and raise
  // the count by exactly one.
  const std::uint64_t first_count = control.edit_count();
  control.step(0.01, false);
  ASSERT_TRUE(control.commit(work, crown).has_value());
  EXPECT_EQ(control.edit_count(), first_count + 1);
  EXPECT_EQ(stored_crown(work), radians_of(41.01));

  // Coalesced steps would undo to 40 at once; two interactions undo apart.
  ASSERT_TRUE(work.undo().has_value());
  EXPECT_EQ(stored_crown(work), radians_of(41.0));
  ASSERT_TRUE(work.undo().has_value());
  EXPECT_EQ(stored_crown(work), radians_of(40.0));
}

TEST(NumericControl, AStepPastNinetyIsRefusedWithoutCallingTheApplication) {
  application::Application work = work_with_crown_at(40.0);
  NumericControl control(field_id, radians_of(40.0), control_en);
  // Ninety itself is still accepted; the range includes its upper end.
  control.replace("90");
  ASSERT_TRUE(control.commit(work, crown).has_value());
  EXPECT_EQ(control.buffer(), "90.00");
  // Both are read after the commit at 90, so a later difference could only come from the refused
  // step.
  const std::uint64_t revision = work.revision();
  const std::uint64_t token = work.history_token();

  // The step is not clamped: 90.00 plus 0.01 is kept as 90.01 and marked invalid at once, and the
  // refusal comes when it is committed.
  control.step(0.01, false);
  EXPECT_EQ(control.buffer(), "90.01");
  EXPECT_TRUE(control.invalid());
  auto refused = control.commit(work, crown);
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().size(), 1u);
  EXPECT_EQ(refused.error()[0].code, "numeric_value_out_of_range");
  EXPECT_EQ(refused.error()[0].subject, field_id);
  EXPECT_EQ(work.revision(), revision);
  EXPECT_EQ(work.history_token(), token);
  EXPECT_EQ(stored_crown(work), radians_of(90.0));
  EXPECT_TRUE(control.editing());
  EXPECT_EQ(control.buffer(), "90.01");
}

TEST(NumericControl, TheApplicationsRefusalComesBackUnchanged) {
  application::Application work = work_with_crown_at(40.0);
  NumericControl control(field_id, radians_of(40.0), control_en);
  control.replace("45");
  // 45 is in range and passes the field's own check, so the unknown tier is what gets this commit
  // refused.
  auto refused = control.commit(work, test_support::tier_id_for("no-such-tier"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_FALSE(refused.error().empty());
  EXPECT_NE(refused.error()[0].message_key.rfind("shell.", 0), 0u);  // not the field's own
  EXPECT_TRUE(control.editing());
  EXPECT_EQ(control.buffer(), "45");
  // The held angle moves only once the application has taken the value; the typed text stays so it
  // can be corrected.
  EXPECT_EQ(control.canonical_radians(), radians_of(40.0));
}

TEST(NumericControl, ValidatesTypedDegrees) {
  struct Case {
    const char* text;
    NumericLocale locale;
    const char* code;  // null when valid
    // Read only for the valid cases; the refused ones leave it at 0.
    double degrees;
  };
  // The decimal sign follows the locale strictly: "45,5" is 45.5 in German, while "45.5" is
  // refused there and "1,5" is refused in English. "1e400" is too large for a double, so it counts
  // as unreadable and not as out of range.
  const std::vector<Case> cases{
      {"90", control_en, nullptr, 90.0},
      {"0", control_en, nullptr, 0.0},
      {"\u2248 40.12", control_en, nullptr, 40.12},
      {"45,5", control_de, nullptr, 45.5},
      {"90.01", control_en, "numeric_value_out_of_range", 0},
      {"-0.5", control_en, "numeric_value_out_of_range", 0},
      {"abc", control_en, "invalid_numeric_input", 0},
      {"", control_en, "invalid_numeric_input", 0},
      {"1,5", control_en, "invalid_numeric_input", 0},
      {"45.5", control_de, "invalid_numeric_input", 0},
      {"1e400", control_en, "invalid_numeric_input", 0},
  };
  for (const Case& c : cases) {
    // A new control for each case keeps one text's invalid state from reaching the next.
    NumericControl control(field_id, radians_of(40.0), c.locale);
    control.replace(c.text);
    const auto validated = control.validate();
    EXPECT_EQ(control.invalid(), c.code != nullptr) << c.text;
    if (c.code == nullptr) {
      ASSERT_TRUE(validated.has_value()) << c.text;
      EXPECT_EQ(*validated, radians_of(c.degrees)) << c.text;
    } else {
      ASSERT_FALSE(validated.has_value()) << c.text;
      EXPECT_EQ(validated.error()[0].code, c.code) << c.text;
      EXPECT_EQ(validated.error()[0].subject, field_id);
      EXPECT_EQ(validated.error()[0].message_key, std::string("shell.") + c.code);
    }
  }
}

TEST(NumericControl, StepsScrubsAndCancels) {
  NumericControl control(field_id, radians_of(40.123), control_en);
  control.step(0.01, false);  // from the field's 40.12, on the hundredths
  EXPECT_EQ(control.buffer(), "40.13");
  EXPECT_TRUE(control.editing());
  EXPECT_EQ(control.edit_count(), 1u);

  control.replace("abc");
  control.step(0.01, false);  // an unreadable text steps from the held angle
  EXPECT_EQ(control.buffer(), "\u2248 40.13");
  // The step starts from the 40.13 shown, not the 40.133 behind it, or the sign would remain. With
  // the flag set, 0.1 moves a whole degree, giving 41.13.
  control.step(0.1, true);
  EXPECT_EQ(control.buffer(), "41.13");
  // Steps and typing since the first edit belong to one interaction, as nothing has been committed
  // or cancelled.
  EXPECT_EQ(control.edit_count(), 1u);

  control.scrub(1.0);
  control.scrub(2.0);  // from the origin, not from the last scrub
  // The origin is the held 40.123, so the second scrub gives 42.123; adding to the first would
  // have given 43.123.
  EXPECT_EQ(control.buffer(), "\u2248 42.12");

  control.replace("-3");
  EXPECT_TRUE(control.invalid());
  control.cancel();
  EXPECT_EQ(control.buffer(), "\u2248 40.12");
  EXPECT_FALSE(control.invalid());
  EXPECT_FALSE(control.editing());
  EXPECT_EQ(control.canonical_radians(), radians_of(40.123));

  control.begin();
  EXPECT_EQ(control.edit_count(), 2u);
  // Unlike cancel, reset replaces the held angle; it ends the editing without counting as another
  // interaction.
  control.reset(radians_of(30.0));
  EXPECT_EQ(control.buffer(), "30.00");
  EXPECT_FALSE(control.editing());
  EXPECT_EQ(control.edit_count(), 2u);
  EXPECT_EQ(NumericControl(field_id, radians_of(45.5), control_de).buffer(), "45,50");
}

TEST(DisplayScale, MultipliesTheSystemAndUserScales) {
  const DisplayScale scale{2.0, 1.25};
  // These factors are exact in binary, so 2.0 times 1.25 can be compared with 2.5 directly.
  EXPECT_EQ(scale.effective(), 2.5);
  EXPECT_EQ(scale.pixels(10.0), 25.0);
}

}  // namespace
}  // namespace orvel::shell
