// Reading one transform setting's text into the settings, the settings each
// kind offers and the choice lists the panel shows.
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/design_builder.hpp"
#include "support/mutation.hpp"
#include "transform_fixture.hpp"

namespace orvel::shell {
namespace {

using test_support::degrees;

// The part of the settings a setting changes, as text, so that one table
// can say what each reading gave.
std::string settings_field(std::string_view name, const TransformSettings& s) {
  // Numbers are written with a point whatever locale the text was typed in, so a row typed as
  // "1,25" in German expects "1.25".
  const auto number = [](double x) { return detail::decimal_text(x, NumericLocale::en_us, 1e-9); };
  if (name == "setRatio") return number(s.ratio);
  if (name == "setNotches") return number(s.notches);
  if (name == "setGear") return detail::count_text(s.gear);
  if (name == "setLine") return s.line == IndexLine::zero ? "zero" : "quarter";
  // The mirror is optional, and "none" stands for a session in which no line has been chosen yet.
  if (name == "setMirror")
    return !s.mirror ? "none" : *s.mirror == IndexLine::zero ? "zero" : "quarter";
  // Settings hold angles in radians. Turning them back into degrees lets a row quote the number
  // that was typed.
  if (name == "setStep") return s.step ? number(*s.step * 180.0 / 3.141592653589793) : "none";
  if (name == "setPoint")
    return number(s.point.x) + " " + number(s.point.y) + " " + number(s.point.z);
  // These four settings all work on the same three fields, so they are shown together. Choosing a
  // meet and choosing a typed point give the same center_on, 2, and differ just in on_meet.
  // Leaving that flag out would make the two look alike.
  if (name == "setCenterOn" || name == "centerOnMeet" || name == "nextMeet" ||
      name == "previousMeet") {
    return "on " + detail::count_text(static_cast<std::uint32_t>(s.center_on)) + " meet " +
           detail::count_text(s.meet) + (s.on_meet ? " on_meet" : "");
  }
  // Shown as the number of the enumerator, so the rows expect "1" for crown and "2" for pavilion.
  if (name == "setHalf") return detail::count_text(static_cast<std::uint32_t>(s.half));
  if (name == "setPolicy")
    return s.policy == authoring::IndexPolicy::between ? "between" : "nearest";
  if (name == "keepOutline") return s.keep_outline ? "on" : "off";
  if (name == "centerX") return s.center_x ? "on" : "off";
  if (name == "keepHalf") return s.keep_half ? "positive" : "negative";
  if (name == "setImage") return s.image == ReflectImage::axis ? "axis" : "mirror";
  if (name == "setReason") return s.reason == TangentReason::material ? "material" : "proportions";
  if (name == "setTargetRi") return s.target_ri ? number(*s.target_ri) : "none";
  if (name == "setCrownAngle")
    return s.crown.angle ? number(*s.crown.angle * 180.0 / 3.141592653589793) : "none";
  // The tiers are listed in the order held, with repeats, so a row can show that reading neither
  // sorts nor removes duplicates. Any tier but the two named ones appears as "[other]".
  if (name == "setRoundTiers") {
    std::string out;
    for (const base::TierId& id : s.round_tiers) {
      out += id == testing::starter_tier("tier-1")   ? "[crown]"
             : id == testing::starter_tier("tier-2") ? "[girdle]"
                                                     : "[other]";
    }
    return out;
  }
  // A setting without a branch above gives "?". setPavilionAngle is one, and its row expects a
  // refusal; a row that expects it to be accepted needs a branch here first.
  return "?";
}

std::vector<authoring::StoneMeet> three_meets() {
  std::vector<authoring::StoneMeet> meets(3);
  // The vertices are 10, 11 and 12 at positions 0, 1 and 2. Keeping the two ranges apart shows
  // whether a setting works by vertex number or by position in the list.
  for (std::uint64_t i = 0; i < meets.size(); ++i) meets[i].vertex = 10 + i;
  return meets;
}

// One text typed into one setting of a fresh session. The locale matters because it decides what a
// comma and a point mean in the value.
struct AppliedRow {
  TransformKind kind;
  const char* name;
  const char* value;
  NumericLocale locale;
  const char* expected;  // the changed field, or "!" and the refusal's code and subject
};

constexpr NumericLocale in_en = NumericLocale::en_us;
constexpr NumericLocale in_de = NumericLocale::de_de;

// Each row is read on its own against the starter design, and the result is compared as text,
// either the changed field or the refusal. Limits are tested from both sides: a ratio of 1 or 10
// is taken while 0.999 and 10,0001 are not, and an RI of 10 is taken while 1 is not.
TEST(TransformApplied, EachSettingReadsItsTextOrRefusesIt) {
  // A choice is matched by its key or its label, in any case, before a step is read as a number.
  // That is why "0.25" passes in German, being a listed step, while "0.3" is refused and has to be
  // typed "0,3". Points are split at commas in English and at semicolons in German, where the
  // comma belongs to the number. Tier names, unlike choices, must match in case: "crown mains" is
  // refused.
  const AppliedRow rows[] = {
      {TransformKind::gear, "setGear", "0", in_en, "!transform_gear_zero [0]"},
      {TransformKind::gear, "setGear", "000", in_en, "!transform_gear_zero [000]"},
      {TransformKind::gear, "setGear", "00120", in_en, "120"},
      {TransformKind::gear, "setGear", "4294967295", in_en, "4294967295"},
      {TransformKind::gear, "setGear", "", in_en, "!invalid_transform_value []"},
      {TransformKind::gear, "setGear", "-96", in_en, "!invalid_transform_value [-96]"},
      {TransformKind::gear, "setGear", "+96", in_en, "!invalid_transform_value [+96]"},
      {TransformKind::gear, "setGear", "96 ", in_en, "!invalid_transform_value [96 ]"},
      {TransformKind::gear, "setGear", "96.0", in_en, "!invalid_transform_value [96.0]"},
      {TransformKind::gear, "setGear", "4294967296", in_en,
       "!invalid_transform_value [4294967296]"},
      {TransformKind::gear, "setGear", "12345678901", in_en,
       "!invalid_transform_value [12345678901]"},
      {TransformKind::stretch, "setRatio", "1.25", in_en, "1.25"},
      {TransformKind::stretch, "setRatio", "1,25", in_de, "1.25"},
      {TransformKind::stretch, "setRatio", "long", in_en, "!invalid_transform_value [long]"},
      {TransformKind::stretch, "setRatio", "1", in_en, "1"},
      {TransformKind::stretch, "setRatio", "10", in_en, "10"},
      {TransformKind::stretch, "setRatio", "10,0001", in_de, "!transform_lw_too_long [10,0001]"},
      {TransformKind::stretch, "setRatio", "1308", in_en, "!transform_lw_too_long [1308]"},
      {TransformKind::stretch, "setRatio", "0.999", in_en, "!transform_lw_below_one [0.999]"},
      {TransformKind::stretch, "setRatio", "-5", in_en, "!transform_lw_below_one [-5]"},
      {TransformKind::stretch, "setLine", "QUARTER", in_en, "quarter"},
      {TransformKind::stretch, "setLine", "Quarter", in_en, "quarter"},
      {TransformKind::stretch, "setLine", "the 24\u201372 line", in_en, "quarter"},
      {TransformKind::stretch, "setLine", "The 96\u201348 Line", in_en, "zero"},
      {TransformKind::stretch, "setLine", "diagonal", in_en,
       "!transform_choice_invalid [diagonal]"},
      {TransformKind::stretch, "setPolicy", "Nearest notch", in_en, "nearest"},
      {TransformKind::rotate, "setNotches", "-2,5", in_de, "-2.5"},
      {TransformKind::rotate, "setHalf", "crown", in_en, "1"},
      {TransformKind::rotate, "keepOutline", "off", in_en, "off"},
      {TransformKind::rotate, "keepOutline", "maybe", in_en, "!transform_choice_invalid [maybe]"},
      {TransformKind::center, "centerX", "On", in_en, "on"},
      {TransformKind::center, "setPoint", "1, 2, 3", in_en, "1 2 3"},
      {TransformKind::center, "setPoint", "1,5; 2; -3", in_de, "1.5 2 -3"},
      {TransformKind::center, "setPoint", "1, 2", in_en, "!invalid_transform_value [1, 2]"},
      {TransformKind::center, "setPoint", "1, 2, 3, 4", in_en,
       "!invalid_transform_value [1, 2, 3, 4]"},
      {TransformKind::center, "setPoint", "1;2;3", in_en, "!invalid_transform_value [1;2;3]"},
      {TransformKind::center, "setPoint", "1;2;3", in_de, "1 2 3"},
      {TransformKind::center, "setPoint", "1, 2", in_de, "!invalid_transform_value [1, 2]"},
      {TransformKind::center, "setPoint", "1,,3", in_en, "!invalid_transform_value [1,,3]"},
      {TransformKind::reflect, "setMirror", "quarter", in_en, "quarter"},
      {TransformKind::reflect, "setImage", "Through the axis", in_en, "axis"},
      {TransformKind::reflect, "keepHalf", "negative", in_en, "negative"},
      {TransformKind::reflect, "keepHalf", "The other half", in_en, "negative"},
      {TransformKind::tangent_ratio, "setReason", "material", in_en, "material"},
      {TransformKind::tangent_ratio, "setTargetRi", "", in_en, "none"},
      {TransformKind::tangent_ratio, "setTargetRi", "1,76", in_de, "1.76"},
      {TransformKind::tangent_ratio, "setTargetRi", "glass", in_en,
       "!invalid_transform_value [glass]"},
      {TransformKind::tangent_ratio, "setCrownAngle", "", in_en, "none"},
      {TransformKind::tangent_ratio, "setCrownAngle", "35", in_en, "35"},
      {TransformKind::tangent_ratio, "setCrownAngle", "0", in_en, "!tangent_ratio_invalid [0]"},
      {TransformKind::tangent_ratio, "setPavilionAngle", "90", in_en, "!tangent_ratio_invalid [90]"},
      {TransformKind::tangent_ratio, "setTargetRi", "-5", in_en, "!ri_invalid [-5]"},
      {TransformKind::tangent_ratio, "setTargetRi", "1", in_en, "!ri_invalid [1]"},
      {TransformKind::tangent_ratio, "setTargetRi", "10,0001", in_de, "!ri_invalid [10,0001]"},
      {TransformKind::tangent_ratio, "setTargetRi", "10", in_en, "10"},
      {TransformKind::round_angles, "setStep", "0.25", in_de, "0.25"},
      {TransformKind::round_angles, "setStep", "0,3", in_de, "0.3"},
      {TransformKind::round_angles, "setStep", "0.3", in_de, "!invalid_transform_value [0.3]"},
      {TransformKind::round_angles, "setStep", "0.3", in_en, "0.3"},
      {TransformKind::round_angles, "setStep", "0.10\u00b0", in_en, "0.1"},
      {TransformKind::round_angles, "setStep", "0", in_en, "!rounding_step_invalid [0]"},
      {TransformKind::round_angles, "setStep", "fine", in_en, "!invalid_transform_value [fine]"},
      {TransformKind::round_angles, "setHalf", "pavilion", in_en, "2"},
      {TransformKind::round_angles, "setRoundTiers", " Crown mains , , Girdle ", in_en,
       "[crown][girdle]"},
      {TransformKind::round_angles, "setRoundTiers", "Girdle; Crown mains; Girdle", in_de,
       "[girdle][crown][girdle]"},
      {TransformKind::round_angles, "setRoundTiers", "", in_en, ""},
      {TransformKind::round_angles, "setRoundTiers", "Crown mains, Table", in_en,
       "!invalid_transform_value [Crown mains, Table]"},
      {TransformKind::round_angles, "setRoundTiers", "crown mains", in_en,
       "!invalid_transform_value [crown mains]"},
  };
  const application::Application work = testing::starter_work();
  // The design belongs to `work`, which has to outlive each context that points to it.
  const domain::Design& design = *work.current_design();
  for (const AppliedRow& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " '" + row.value + "'" +
                 (row.locale == in_de ? " in_de-DE" : " in_en-US"));
    // A session begun for each row supplies the starting settings. Since applied returns new
    // settings and the session is const, no row can affect the next.
    const TransformSession session = testing::begun(work, row.kind);
    // The context holds addresses, not copies, so the design and the session's meets must stay
    // alive during the call.
    const SettingContext context{&design, &session.meets(), row.kind};
    const base::Expected<TransformSettings> result = applied(
        session.settings(), row.name, row.value, row.locale, session.design_gear(), context);
    // The "!" keeps a refusal apart from a field's text. Without it an accepted value and a
    // refusal could be confused in the table.
    const std::string got = result ? settings_field(row.name, *result)
                                   : "!" + result.error().front().code.string() + " [" +
                                         result.error().front().subject + "]";
    EXPECT_EQ(got, row.expected);
    // The comparison above looks at the first finding, so a second one would go unnoticed without
    // this check.
    if (!result) {
      EXPECT_EQ(result.error().size(), 1U);
    }
  }
}

TEST(TransformApplied, ARefusalOfAValueNamesItsSettingAndForAPointAnExample) {
  const application::Application work = testing::starter_work();
  const TransformSession session = testing::begun(work, TransformKind::center);
  const SettingContext context{work.current_design(), &session.meets(), TransformKind::center};
  for (const NumericLocale locale : {in_en, in_de}) {
    // One coordinate instead of three is refused in either locale, and the refusal is then used to
    // look at the example.
    const auto result = applied(session.settings(), "setPoint", "1", locale, 96, context);
    ASSERT_FALSE(result);
    const base::Diagnostic& refusal = result.error().front();
    EXPECT_EQ(refusal.message_key, "shell.invalid_transform_value");
    EXPECT_EQ(refusal.component_version, "orvel-shell-semantics-v1");
    // In canonical order, by name.
    const std::vector<base::DiagnosticParameter> expected{
        {"example", locale == in_en ? "0.1000, 0.0000, 0.0000" : "0,1000; 0,0000; 0,0000"},
        {"setting", "setPoint"}};
    // The example is written as the user would have to type it: commas between coordinates in
    // English, but semicolons in German, where the comma is the decimal sign. An example in the
    // wrong form would itself be refused.
    EXPECT_EQ(refusal.parameters, expected);
  }
  // The refusal of a gear names its setting but has no example, so a message for it cannot count
  // on that parameter.
  const auto gear = applied(session.settings(), "setGear", "x", in_en, 96, context);
  ASSERT_FALSE(gear);
  const std::vector<base::DiagnosticParameter> setting_only{{"setting", "setGear"}};
  EXPECT_EQ(gear.error().front().parameters, setting_only);
  const auto choice = applied(session.settings(), "centerX", "sideways", in_en, 96, context);
  ASSERT_FALSE(choice);
  // An unknown choice has another code, transform_choice_invalid, and carries no parameters, not
  // even the setting's name.
  EXPECT_TRUE(choice.error().front().parameters.empty());
}

// `meet` and `on_meet` are the state before the setting is read, which the stepping rows depend
// on. `expected` is in the form settings_field gives, or a refusal after "!".
struct MeetRow {
  const char* name;
  const char* value;
  std::uint64_t meet;
  bool on_meet;
  const char* expected;
};

TEST(TransformApplied, MeetsAreChosenByNumberAndSteppedRoundTheList) {
  // A position past the end is brought back to the last meet, so 7 becomes 2 in a list of three.
  // Stepping on from a state that is not on a meet first returns to the current one: from 1 it
  // stays at 1 and sets on_meet. Once on a meet it goes round, from 2 to 0 forwards and from 0 to
  // 2 backwards. centerOnMeet takes a vertex number, so "11" gives position 1, and "12abc" is
  // refused although 12 exists.
  const MeetRow rows[] = {
      {"setCenterOn", "meet", 7, false, "on 2 meet 2 on_meet"},
      {"setCenterOn", "MEET", 1, false, "on 2 meet 1 on_meet"},
      {"setCenterOn", "volume", 1, true, "on 1 meet 1"},
      {"setCenterOn", "Typed point", 1, true, "on 2 meet 1"},
      {"nextMeet", "", 1, false, "on 2 meet 1 on_meet"},
      {"nextMeet", "", 2, true, "on 2 meet 0 on_meet"},
      {"previousMeet", "", 0, true, "on 2 meet 2 on_meet"},
      {"previousMeet", "", 2, true, "on 2 meet 1 on_meet"},
      {"centerOnMeet", "11", 0, false, "on 2 meet 1 on_meet"},
      {"centerOnMeet", "12abc", 0, false, "!invalid_transform_value [12abc]"},
      {"centerOnMeet", "13", 0, false, "!invalid_transform_value [13]"},
      {"centerOnMeet", "", 0, false, "!invalid_transform_value []"},
  };
  const std::vector<authoring::StoneMeet> meets = three_meets();
  for (const MeetRow& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " '" + row.value + "'");
    TransformSettings settings;
    settings.meet = row.meet;
    settings.on_meet = row.on_meet;
    // The design is null on purpose: these settings need the list of meets and nothing from the
    // design.
    const SettingContext context{nullptr, &meets, TransformKind::center};
    const auto result = applied(settings, row.name, row.value, in_en, 96, context);
    const std::string got = result ? settings_field(row.name, *result)
                                   : "!" + result.error().front().code.string() + " [" +
                                         result.error().front().subject + "]";
    EXPECT_EQ(got, row.expected);
  }
  // Without candidate meets none of them reads.
  for (const char* name : {"nextMeet", "previousMeet", "centerOnMeet"}) {
    const SettingContext none{nullptr, nullptr, TransformKind::center};
    const auto result = applied(TransformSettings{}, name, "10", in_en, 96, none);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().front().code, "invalid_transform_value");
  }
  const SettingContext none{nullptr, nullptr, TransformKind::center};
  // "meet" is a good choice by name. It is refused because there is nothing it could select, so
  // the center cannot be left on a meet that does not exist.
  const auto meet = applied(TransformSettings{}, "setCenterOn", "meet", in_en, 96, none);
  ASSERT_FALSE(meet);
  EXPECT_EQ(meet.error().front().code, "invalid_transform_value");
}

TEST(TransformApplied, ReferencesAreTierIdsAndTheCarriedOutSettingsChangeNothing) {
  const TransformSettings before;
  // With no design there are no tiers to compare with, so a reference is judged just by whether it
  // reads as an id.
  const SettingContext context{nullptr, nullptr, TransformKind::tangent_ratio};
  const base::TierId tier = testing::starter_tier("tier-3");
  // The tier is given by its id in text form, not by its name as setRoundTiers takes it.
  const auto set = applied(before, "setPavilionReference", tier.to_string(), in_en, 96, context);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->pavilion.reference, tier);
  EXPECT_FALSE(applied(before, "setCrownReference", "not an id", in_en, 96, context));
  // These names succeed and return the settings as they were, even the made-up one. Success from
  // applied therefore does not prove that a setting exists; transform_block refuses unknown verbs
  // and settings the kind does not offer.
  for (const char* name : {"useGear", "useCriticalMargin", "useIndexRatio", "noSuchSetting"}) {
    const auto same = applied(before, name, "96", in_en, 96, context);
    ASSERT_TRUE(same) << name;
    EXPECT_EQ(*same, before) << name;
  }
}

// This is the rule behind transform_setting_not_offered. Some settings belong to several kinds,
// such as setHalf, while a gear session has setPolicy but not useGear.
TEST(TransformOffers, EachKindOffersItsOwnSettings) {
  EXPECT_TRUE(offers(TransformKind::rotate, "setHalf"));
  EXPECT_TRUE(offers(TransformKind::round_angles, "setHalf"));
  EXPECT_FALSE(offers(TransformKind::stretch, "setHalf"));
  EXPECT_TRUE(offers(TransformKind::stretch, "setPolicy"));
  EXPECT_TRUE(offers(TransformKind::gear, "setPolicy"));
  EXPECT_TRUE(offers(TransformKind::stretch, "useGear"));
  EXPECT_FALSE(offers(TransformKind::gear, "useGear"));
  EXPECT_TRUE(offers(TransformKind::tangent_ratio, "useIndexRatio"));
  EXPECT_TRUE(offers(TransformKind::center, "previousMeet"));
  EXPECT_FALSE(offers(TransformKind::center, ""));
  // A number cast to a kind offers nothing instead of falling through to some other kind's list.
  EXPECT_FALSE(offers(static_cast<TransformKind>(7), "setRatio"));
  // Setting names are matched exactly, unlike the choices typed as their values.
  EXPECT_FALSE(offers(TransformKind::stretch, "setratio"));
}

TEST(TransformOffers, AWholeNumberIsOneTo4294967295) {
  EXPECT_EQ(whole_number("00120"), 120U);
  EXPECT_EQ(whole_number("4294967295"), 4294967295U);
  // Signs, blanks and a decimal part are refused, not skipped, and 4294967296 is one more than 32
  // bits can hold. Zero also gives no value, so a caller that wants to tell "0" from "x", as
  // setGear does, has to look at the text itself.
  for (const char* text : {"0", "000", "", "4294967296", "-1", "+1", " 1", "1 ", "1.0", "x"}) {
    EXPECT_EQ(whole_number(text), std::nullopt) << text;
  }
}

// This reader takes the bare keys alone. The same word in capitals is accepted by applied for
// setLine, which goes through the choices, so the two cannot stand in for each other.
TEST(TransformOffers, OnlyExactlyZeroOrQuarterNamesALine) {
  EXPECT_EQ(outline_line("zero"), IndexLine::zero);
  EXPECT_EQ(outline_line("quarter"), IndexLine::quarter);
  for (const char* token : {"Zero", "QUARTER", "", " zero", "half"})
    EXPECT_EQ(outline_line(token), std::nullopt);
}

// ---- Choices -----------------------------------------------------------------

ChoiceFacts facts_on_96(TransformKind kind) {
  TransformSettings settings;
  // A gear of 0 means that no target is set, so the texts are made from the design's gear, given
  // as 96.
  settings.gear = 0;
  return choice_facts(settings, 96, kind, nullptr, in_en);
}

TEST(TransformChoices, TheLinesAreNamedByTheirIndexes) {
  // The names come from the gear: the zero line joins 96 and half of it, 48, and the quarter line
  // joins 24 and 72. On another gear the labels change while the keys stay zero and quarter.
  const std::vector<detail::Choice> lines = choices("setLine", facts_on_96(TransformKind::stretch));
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0],
            (detail::Choice{"zero", "The 96\u201348 line", "L lies along the 96\u201348 line."}));
  EXPECT_EQ(lines[1], (detail::Choice{"quarter", "The 24\u201372 line",
                                      "L lies along the 24\u201372 line."}));
  // The description names both lines, since the center moves along one of them until it meets the
  // other.
  const std::vector<detail::Choice> x = choices("centerX", facts_on_96(TransformKind::center));
  EXPECT_EQ(x[0].description,
            "Moves it along the 96\u201348 line until the center is on the 24\u201372 line.");
}

TEST(TransformChoices, ThePolicyNamesTheTargetGearOrElseTheDesigns) {
  TransformSettings settings;
  // The target differs from the design's 96, so the text shows which of the two was used.
  settings.gear = 120;
  // The comma in the searched text ends the number, so a longer gear that begins with the same
  // digits would not match.
  EXPECT_NE(choices("setPolicy", choice_facts(settings, 96, TransformKind::gear, nullptr, in_en))[0]
                .description.find("notches of gear 120,"),
            std::string::npos);
  settings.gear = 0;
  EXPECT_NE(choices("setPolicy", choice_facts(settings, 96, TransformKind::gear, nullptr, in_en))[0]
                .description.find("notches of gear 96,"),
            std::string::npos);
}

TEST(TransformChoices, TheKeptHalfIsNamedAcrossTheMirrorLine) {
  TransformSettings settings;
  // Captures the settings by reference and builds the choices again on each call, so every change
  // of the mirror below shows in the next result.
  const auto labels = [&] {
    std::vector<std::string> out;
    for (const detail::Choice& c :
         choices("keepHalf", choice_facts(settings, 96, TransformKind::reflect, nullptr, in_en))) {
      out.push_back(c.label);
    }
    return out;
  };
  // Until a mirror line is chosen there is no side to name, so the halves get neutral labels. They
  // can still be picked: "The other half" reads as negative.
  EXPECT_EQ(labels(), (std::vector<std::string>{"One half", "The other half"}));
  settings.mirror = IndexLine::zero;
  // The halves are named by the indexes farthest from the line. Mirroring on 96 to 48 leaves the
  // sides around 24 and 72.
  EXPECT_EQ(labels(), (std::vector<std::string>{"Toward index 24", "Toward index 72"}));
  EXPECT_EQ(
      choices("keepHalf", choice_facts(settings, 96, TransformKind::reflect, nullptr, in_en))[0]
          .description,
      "Keeps the half around index 24, on that side of the 96\u201348 line; the other half is replaced.");
  settings.mirror = IndexLine::quarter;
  // With the line through 24 and 72 the sides lie around 96 and 48. The order matters, as the
  // first label is the positive half and the second the negative.
  EXPECT_EQ(labels(), (std::vector<std::string>{"Toward index 96", "Toward index 48"}));
}

// The choices depend on the kind as well as on the setting, so both setHalf lists are compared.
TEST(TransformChoices, RoundingHasItsOwnHalvesAndListedSteps) {
  const std::vector<detail::Choice> halves =
      choices("setHalf", facts_on_96(TransformKind::round_angles));
  ASSERT_EQ(halves.size(), 3U);
  EXPECT_EQ(halves[1], (detail::Choice{"crown", "Crown", "Rounds the crown's tiers."}));
  // The same key at the same place has another meaning in a rotation, where the crown takes the
  // table with it.
  EXPECT_EQ(choices("setHalf", facts_on_96(TransformKind::rotate))[1].description,
            "Rotates the crown and the table.");

  std::vector<std::string> labels;
  for (const detail::Choice& step : choices("setStep", facts_on_96(TransformKind::round_angles))) {
    labels.push_back(step.key + " " + step.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0.5 0.50\u00b0", "0.25 0.25\u00b0", "0.1 0.10\u00b0",
                                              "0.05 0.05\u00b0", "0.01 0.01\u00b0"}));
  EXPECT_EQ(choices("setStep", facts_on_96(TransformKind::round_angles))[0].description,
            "Each angle to the nearest multiple of 0.50\u00b0.");
}

TEST(TransformChoices, TheMaterialReasonSaysWhetherApplyClearsTheRange) {
  domain::Design design = test_support::starter_design();
  // Takes the design by reference, so the second call sees the range added in between.
  const auto material = [&] {
    return choices("setReason",
                   choice_facts({}, 96, TransformKind::tangent_ratio, &design, in_en))[0]
        .description;
  };
  EXPECT_EQ(material(),
            "The angles for a stone of another RI; Apply makes the target RI the design's RI.");
  // An empty range is enough, because the description depends on whether the design has one and
  // not on its limits.
  design.designed_ri_range = domain::RiRange{};
  EXPECT_EQ(
      material(),
      "The angles for a stone of another RI; Apply makes the target RI the design's RI and clears its range.");
}

TEST(TransformChoices, ReferencesAreTheSlopingTiersOfTheHalf) {
  domain::Design design = test_support::starter_design();
  // German is used here to show that the angle in the description follows the locale, as 42,00
  // instead of 42.00. The key stays the tier's id, which does not depend on it.
  const std::vector<detail::Choice> crown =
      reference_choices(&design, authoring::DesignHalf::crown, in_de);
  ASSERT_EQ(crown.size(), 1U);
  EXPECT_EQ(crown[0].key, testing::starter_tier("tier-1").to_string());
  EXPECT_EQ(crown[0].label, "Crown mains");
  EXPECT_EQ(
      crown[0].description,
      "Crown mains at 42,00\u00b0: its angle is the one typed, and every tier of the half follows by the same "
      "ratio.");
  ASSERT_EQ(reference_choices(&design, authoring::DesignHalf::pavilion, in_en).size(), 1U);
  // A reference belongs to one half, so asking for the whole stone gives an empty list, as does a
  // null design. Neither is an error.
  EXPECT_TRUE(reference_choices(&design, authoring::DesignHalf::whole, in_en).empty());
  EXPECT_TRUE(reference_choices(nullptr, authoring::DesignHalf::crown, in_en).empty());

  // Without an eligible crown tier any well-formed id is taken as typed.
  for (domain::Tier& tier : design.tiers) {
    // At 90 degrees a crown tier no longer counts as sloping. Changing every crown tier leaves the
    // half without anything to refer to, while the design itself stays in place.
    if (tier.side == domain::FacetSide::crown) tier.generator.mast_angle_radians = degrees(90.0);
  }
  EXPECT_TRUE(reference_choices(&design, authoring::DesignHalf::crown, in_en).empty());
  // This id belongs to no tier of the design, so its acceptance shows that an empty list switches
  // the comparison off. What is stored need not exist in the design, and later code must not take
  // that for granted.
  const base::TierId stray = base::TierId::from_stable_name("elsewhere", "tier");
  const auto typed = applied({}, "setCrownReference", stray.to_string(), in_en, 96,
                             {&design, nullptr, TransformKind::tangent_ratio});
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->crown.reference, stray);
}

TEST(TransformChoices, AChoiceIsFoundByKeyOrLabelInAnyCaseAndAFreeSettingKeepsItsText) {
  const ChoiceFacts facts = facts_on_96(TransformKind::center);
  // A label in capitals leads to the key "volume". The caller gets one spelling to compare with,
  // however the choice was typed.
  EXPECT_EQ(choice_key("setCenterOn", "CENTER OF MASS", facts), "volume");
  EXPECT_EQ(choice_key("setCenterOn", "Bounds", facts), "bounds");
  // An empty key means that nothing matched, so for a setting with choices it must be handled as a
  // refusal.
  EXPECT_EQ(choice_key("setCenterOn", "middle ", facts), "");
  // A setting without choices hands the text back unchanged, capitals included, because it still
  // has to be read as a number or a list.
  EXPECT_EQ(choice_key("setRatio", "Anything At All", facts), "Anything At All");
  EXPECT_TRUE(choices("setRatio", facts).empty());
}

}  // namespace
}  // namespace orvel::shell

namespace orvel::shell {
namespace {

// A step of 0° or less is refused as it is read, in the kernel's words for
// it, and the session keeps the step it had, which its field still shows.
TEST(TransformApplied, ANonPositiveStepIsRefusedAsItIsRead) {
  const application::Application work = testing::starter_work();
  // The first two are read in English and the last in German, where "0,0" is a number. In the
  // wrong locale it could be refused as unreadable, with another code than the one wanted here.
  for (const char* typed : {"0", "-0.5", "0,0"}) {
    SCOPED_TRACE(typed);
    TransformSession session = testing::begun(work, TransformKind::round_angles);
    const NumericLocale locale = std::string_view(typed) == "0,0" ? in_de : in_en;
    const auto settings =
        applied(session.settings(), "setStep", typed, locale, session.design_gear(),
                {work.current_design(), nullptr, TransformKind::round_angles});
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().front().code, "rounding_step_invalid");
    // The session was read from but not given the new settings, so it cannot have gone into the
    // refused state.
    EXPECT_NE(session.state(), TransformSessionState::refused);
  }
}

// Typed values come from users and UI scripts: any text is read or refused
// with one finding, never a crash, and a read point or number is finite or
// was typed so.
TEST(TransformApplied, DamagedTextsAreReadOrRefusedWithOneFinding) {
  const application::Application work = testing::starter_work();
  const std::vector<authoring::StoneMeet> meets = three_meets();
  // The seeds are texts that some setting accepts, so small damage stays close to readable input.
  // Several hold characters of more than one byte, which lets a mutation cut one in the middle.
  const std::vector<std::string> fixtures{
      "1.25", "0096", "1, 2, 3", "1;2;3",       " Crown mains , Girdle ", "The 24\u201372 line",
      "0.25", "11",   "quarter", "\u2248 41.00"};
  const char* names[] = {"setRatio",      "setGear",     "setPoint",     "setRoundTiers",
                         "setLine",       "setStep",     "centerOnMeet", "setMirror",
                         "setCrownAngle", "setTargetRi", "setCenterOn"};
  // The counter picks the name before it is raised and the locale after. With 11 names and 2
  // locales each name meets both within 22 calls; an even number of names would tie each name to
  // one locale.
  std::size_t turn = 0;
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x7A5F0A11, test_support::mutation_runs(3000), [&](std::string_view text) {
        const char* name = names[turn++ % std::size(names)];
        const NumericLocale locale = turn % 2 == 0 ? in_en : in_de;
        // The rounding settings are read under their own kind, and all others under center,
        // whether or not center offers them.
        const TransformKind kind =
            std::string_view(name) == "setStep" || std::string_view(name) == "setRoundTiers"
                ? TransformKind::round_angles
                : TransformKind::center;
        // Starts from default settings each time, so a failure depends on the text, name and
        // locale of that one call.
        const auto result = applied(TransformSettings{}, name, std::string(text), locale, 96,
                                    {work.current_design(), &meets, kind});
        if (!result) {
          if (result.error().size() != 1U) throw std::runtime_error("more than one finding");
          // The subject has to be the damaged text byte for byte. A reader that trimmed or
          // repaired it first would report something the user did not type.
          if (result.error().front().subject != text)
            throw std::runtime_error("the subject is not the text");
        }
      });
  // Guards against a run that tried no texts at all, which would otherwise pass.
  EXPECT_GT(seen, 0U);
}

}  // namespace
}  // namespace orvel::shell
