// A number field emptied and sent with Enter: the empty text is refused in
// the field's own words, the value stays and nothing is recorded to undo.

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

std::string emptied_code(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

// A copy of the node, so that it outlives the frame it was read from; an
// empty node when the frame has none of that id.
Node emptied_node(WorkstationModel& model, std::string_view id) {
  const std::shared_ptr<const TreeSnapshot> snapshot = testing::expect_sound_tree(model);
  const Node* found = snapshot ? testing::find_node(snapshot->root, id) : nullptr;
  return found != nullptr ? *found : Node{};
}

void emptied_run(Workstation& work, std::string_view command, std::string argument = {}) {
  const base::Expected<void> result = work.model.dispatch(command, std::move(argument));
  ASSERT_TRUE(result) << command << ": " << result.error().front().code.string();
}

void crown_mains_selected(Workstation& work) {
  for (const domain::Tier& tier : work.application.current_design()->tiers) {
    if (tier.name == "Crown mains") emptied_run(work, "selection.tier", tier.id.to_string());
  }
  ASSERT_NE(work.model.active_angle(), nullptr);
}

// The words with their numbers written in the locale: a decimal comma
// between digits in de-DE.
std::string numbers_in(std::string words, NumericLocale locale) {
  if (locale != NumericLocale::de_de) return words;
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    if (words[i] == '.' && std::isdigit(static_cast<unsigned char>(words[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(words[i + 1]))) {
      words[i] = ',';
    }
  }
  return words;
}

struct EmptiedRow {
  std::string label;
  std::function<void(Workstation&)> open;  // shows the field
  std::string field;
  std::string code;
  std::string refusal;  // the node that words the refusal
  std::string words;
};

// Every number field that takes Enter and gives no meaning of its own to
// the empty text.
TEST(EmptiedFields, AnEmptiedNumberFieldIsRefusedInWordsAndKeepsItsValue) {
  const auto dialog = [](Workstation& work) { emptied_run(work, "design.new"); };
  const auto session = [](std::string command) {
    return [command](Workstation& work) { emptied_run(work, command); };
  };
  const std::string size_words =
      " refused: type a length, width, and height above zero and at most 1000 design units and a gear divisible by 4 "
      "(the blank's sides need quarter turns).";
  const std::vector<EmptiedRow> rows{
      {"the tier's angle", crown_mains_selected, "inspector.tier.angle", "invalid_numeric_input",
       "inspector.refusal", "Crown mains angle (degrees) refused: type a number. The angle stays 42.00°."},
      {"the new design's length", dialog, "modal.new-design.length", "invalid_new_design_value",
       "inspector.refusal", "Length" + size_words + " The length stays 2.0000."},
      {"the new design's width", dialog, "modal.new-design.width", "invalid_new_design_value", "inspector.refusal",
       "Width" + size_words + " The width stays 2.0000."},
      {"the new design's height", dialog, "modal.new-design.height", "invalid_new_design_value",
       "inspector.refusal", "Height" + size_words + " The height stays 2.0000."},
      {"the new design's gear", dialog, "modal.new-design.gear", "invalid_new_design_value", "inspector.refusal",
       "Gear (notches)" + size_words + " The gear stays 96."},
      {"a stretch's ratio", session("transform.stretch"), "transform.ratio", "invalid_transform_value",
       "transform.refusal", "L/W refused: that value cannot be read; type a number, such as 1.25. The L/W stays 1.000."},
      {"a new gear", session("transform.gear"), "transform.gear", "invalid_transform_value", "transform.refusal",
       "Gear refused: that value cannot be read; type a whole number, such as 120. The gear stays 96."},
      {"a rotation's notches", session("transform.rotate"), "transform.notches", "invalid_transform_value",
       "transform.refusal",
       "Rotate by (notches of 96) refused: that value cannot be read; type a number of notches, such as 3. The "
       "turn stays 0."},
  };
  for (const NumericLocale locale : {NumericLocale::en_us, NumericLocale::de_de}) {
  for (const EmptiedRow& row : rows) {
    SCOPED_TRACE(row.label + (locale == NumericLocale::de_de ? " (de-DE)" : " (en-US)"));
    Workstation work;
    work.model.set_numeric_locale(locale);
    row.open(work);
    const std::string before = emptied_node(work.model, row.field).value;
    ASSERT_FALSE(before.empty()) << "the field shows a value to keep";
    const std::uint64_t revision = work.application.revision();
    const bool could_undo = work.application.can_undo();

    const base::Expected<void> sent =
        work.model.dispatch_action(ActionRequest{0, row.field, ActionKind::set_value, ""});
    EXPECT_EQ(emptied_code(sent), row.code);
    EXPECT_EQ(work.model.refused_field(), row.field);
    EXPECT_EQ(emptied_node(work.model, row.refusal).value, numbers_in(row.words, locale));
    const Node field = emptied_node(work.model, row.field);
    EXPECT_EQ(field.value, before);
    EXPECT_NE(std::find(field.states.begin(), field.states.end(), State::invalid), field.states.end());
    EXPECT_EQ(work.application.revision(), revision);
    EXPECT_EQ(work.application.can_undo(), could_undo);
  }
  }
}

// The command from a menu or key brings no text: it commits what the
// field holds, a typed text as a stepped one.
TEST(EmptiedFields, TheAngleCommandWithoutTextCommitsTheFieldsText) {
  Workstation work;
  crown_mains_selected(work);
  NumericControl* angle = work.model.active_angle();
  ASSERT_NE(angle, nullptr);
  angle->replace("41");
  emptied_run(work, "tier.setAngle");
  EXPECT_EQ(emptied_node(work.model, "inspector.tier.angle").value, "41.00");
  EXPECT_TRUE(work.model.refused_field().empty());
  EXPECT_TRUE(work.application.can_undo());
}

}  // namespace
}  // namespace orvel::shell
