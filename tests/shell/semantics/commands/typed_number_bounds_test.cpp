// Every numeric field of the Inspector, the New design dialog, the live
// facet panel and the transform panel, typed a number too large for it:
// refused in words, the field and the design as they were, nothing to undo.
// The largest number each field takes is taken, and the next one is not.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/semantics/tree/node_ids.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

// Types numbers into the fields of a newly built Workstation and checks which are taken, which are
// refused and what a refusal leaves unchanged. Most of it runs from a table of rows: a row's setup
// dispatches commands that prepare the field, the number is sent to it as a set_value action, and
// after a refusal the field, the designs and the undo label are compared with what was read
// before. The main test runs the table in two locales and also types the example a refusal offers.
// The later tests do similar checks for the preview's material commands, the dispersion field and
// the head shadow.
struct TypedNumber {
  std::string name;
  // Runs before the locale is set, so the commands it dispatches write their numbers with a
  // decimal point in both locales.
  std::function<void(Workstation&)> setup;
  // Id of the node whose value is read and to which the action is sent.
  std::string field;
  // Written with a decimal point; the main test converts it, so "10.001" is typed as "10,001" in
  // de-DE.
  std::string typed;
  // A row that is taken is checked for acceptance only; the comparisons before and after are for
  // refused rows.
  bool taken = false;
  // Node that shows the words of the refusal. The main test also looks at this id to decide which
  // wording to expect.
  std::string_view refusal_row = ids::inspector_refusal;
  // What the words say the field keeps when that is not what it shows.
  std::string kept{};
};

// Steps that prepare a field; one that changes nothing (the value is held
// already) is as good as one that does.
void prepared(Workstation& work, std::string_view command, std::string argument) {
  const base::Expected<void> done = work.model.dispatch(command, argument);
  // A failed ASSERT returns from this helper only, not from the test that called it, so the tests
  // that run a setup ask HasFatalFailure afterwards. The message reads done.error() only when the
  // assertion has failed, and then there is an error to read.
  ASSERT_TRUE(done || done.error().front().code == "authoring_no_change")
      << command << " " << argument << ": " << done.error().front().code.string();
}

// States a width, an SG, both RIs and a range around them, so that rows for these fields start
// from values a refusal has to keep.
void planned(Workstation& work) {
  prepared(work, "design.setDimensions", "width 8");
  prepared(work, "design.setDimensions", "sg 2.65");
  prepared(work, "design.setDesignedRi", "1.54");
  prepared(work, "design.setWorkingRi", "1.54");
  prepared(work, "design.setRiRange", "1.5 to 1.6");
}

// The working RI left to follow the design's 1.54.
void following_the_design(Workstation& work) {
  prepared(work, "design.setDesignedRi", "1.54");
  // Empty text clears the working RI but not the designed one set just before, which is why the
  // row using this setup expects the words "the design's, 1.54".
  prepared(work, "design.setWorkingRi", "");
}

// A design that states no RI, no range and no size.
void unstated(Workstation& work) {
  // Empty text clears each of the three RI fields. With the designed RI gone too, the working RI
  // has nothing to follow, and its row expects "1.54, a default".
  prepared(work, "design.setWorkingRi", "");
  prepared(work, "design.setDesignedRi", "");
  prepared(work, "design.setRiRange", "");
  // The key with no number after it clears the width.
  prepared(work, "design.setDimensions", "width");
}

// A planning size, but no SG typed and no material to take one from.
void sized_without_sg(Workstation& work) {
  // Has to come first: it clears the width, and would remove the 8 set on the next line.
  unstated(work);
  prepared(work, "design.setDimensions", "width 8");
}

// The rows for modal.new-design fields need this, since the main test stops when a field's node is
// not found.
void dialog_open(Workstation& work) { prepared(work, "design.new", ""); }

// Selects the first tier that is not a preform, so that the tier angle field has a tier to show.
// It relies on a new Workstation having a current design with such a tier.
void tier_selected(Workstation& work) {
  const domain::Design& design = *work.application.current_design();
  const auto tier = std::find_if(design.tiers.begin(), design.tiers.end(),
                                 [](const domain::Tier& t) { return t.kind != domain::TierKind::preform; });
  // Stops before the end iterator is dereferenced for its id.
  ASSERT_NE(tier, design.tiers.end());
  prepared(work, "selection.tier", tier->id.to_string());
}

void on_the_mast(Workstation& work) { prepared(work, "liveFacet.new", "crown"); }

// Returns a setup instead of running it. The lambda captures copies of both strings, because it is
// called long after this function has returned and its arguments are gone.
std::function<void(Workstation&)> in_transform(std::string command, std::string reason = "") {
  return [command, reason](Workstation& work) {
    prepared(work, command, "");
    // The target RI rows pass "material" here; the other transform rows pass nothing and send no
    // reason.
    if (!reason.empty()) prepared(work, "transform.setReason", reason);
  };
}

// The marker for a missing node is not empty text, because an empty field is a normal state that
// the main test treats in its own way.
std::string shown(const Workstation& work, std::string_view id) {
  // The cast lets callers pass a const Workstation. Holding the snapshot in a local keeps the node
  // pointer valid until its value has been copied out.
  std::shared_ptr<const TreeSnapshot> snapshot = const_cast<WorkstationModel&>(work.model).snapshot();
  const Node* node = snapshot ? testing::find_node(snapshot->root, id) : nullptr;
  return node != nullptr ? node->value : std::string("<no node>");
}

// The largest value a size field takes: what it shows when the planning
// width is the widest, cut down to its two decimals; and the next figure up.
struct SizeLimit {
  std::string largest;
  std::string above;
};

// Measures the limit instead of stating it. A separate Workstation gets the planned design with
// its width set to the widest allowed, and the field's value is then read from the resulting cut
// plan. The rows thus follow along if the widest width changes.
SizeLimit size_limit(application::SizeField field) {
  Workstation probe;
  planned(probe);
  const std::string widest = format_number(application::widest_planning_width_mm, NumericLocale::en_us);
  prepared(probe, "design.setDimensions", "width " + widest);
  const domain::Design& design = *probe.application.current_design();
  const std::optional<double> at_widest =
      application::size_field_value(probe.application.cut_plan(design.id), field).value;
  // EXPECT, because ASSERT cannot be used in a function that returns a value; value_or(0.0) lets
  // the rest run after a failure.
  EXPECT_TRUE(at_widest.has_value());
  const double hundredths = at_widest.value_or(0.0) * 100.0;
  // Rounding down stays within the limit, and rounding up plus one hundredth is past it even when
  // the limit is itself a whole hundredth. A limit of 12.345 is 1234.5 hundredths and gives 12.34
  // and 12.36; a limit of 12.5 is 1250 and gives 12.5 and 12.51.
  return {format_number(std::floor(hundredths) / 100.0, NumericLocale::en_us),
          format_number((std::ceil(hundredths) + 1.0) / 100.0, NumericLocale::en_us)};
}

// Gives each size field two huge numbers, its measured limit and a figure just past it. The limits
// are measured again on each call, which the main test makes once per locale.
std::vector<TypedNumber> size_rows() {
  using application::SizeField;
  // The key ends the node id and names the row, while the enum picks the value from the cut plan.
  // Both must mean the same size, or a field is tested against another one's limit.
  const std::vector<std::pair<std::string, SizeField>> fields{
      {"length", SizeField::length}, {"width", SizeField::width},   {"crown", SizeField::crown},
      {"pavilion", SizeField::pavilion}, {"girdle", SizeField::girdle}, {"height", SizeField::height},
      {"weight", SizeField::weight}};
  std::vector<TypedNumber> rows;
  for (const auto& [key, field] : fields) {
    const std::string id = "inspector.design.size." + key;
    const SizeLimit limit = size_limit(field);
    rows.push_back({key + " 1e308", planned, id, "1e308", false});
    rows.push_back({key + " -1e308", planned, id, "-1e308", false});
    rows.push_back({key + " at the widest stone", planned, id, limit.largest, true});
    rows.push_back({key + " past the widest stone", planned, id, limit.above, false});
  }
  // SG has a fixed limit and is not measured from the width: 24.99 is taken and 25 itself is
  // already refused.
  const std::string sg = "inspector.design.size.sg";
  rows.push_back({"sg 1e308", planned, sg, "1e308", false});
  rows.push_back({"sg -1e308", planned, sg, "-1e308", false});
  rows.push_back({"sg the largest", planned, sg, "24.99", true});
  rows.push_back({"sg 25", planned, sg, "25", false});
  return rows;
}

// Gathers the rows for the main test. Their order does not matter, since each one runs on a
// Workstation of its own.
std::vector<TypedNumber> typed_numbers() {
  const std::string designed(ids::inspector_design_ri_designed);
  const std::string working(ids::inspector_design_ri_working);
  const std::string range(ids::inspector_design_ri_range);
  const std::string angle(ids::inspector_tier_angle);
  const std::string live_angle(ids::live_facet_angle);
  const std::string depth(ids::live_facet_depth);
  const std::string_view live = ids::live_facet_refusal;
  const std::string_view transform = ids::transform_refusal;
  // 1e308 is still a finite double, whose maximum is about 1.8e308, so it reads as a number and
  // has to be refused for its size. Where a limit is known, the rows stand on both sides of it: 10
  // and 10.001 for an RI, 90 and 90.01 for the mast angle.
  std::vector<TypedNumber> rows{
      {"designed RI 1e308", planned, designed, "1e308", false},
      {"designed RI -1e308", planned, designed, "-1e308", false},
      {"designed RI 10", planned, designed, "10", true},
      {"designed RI 10.001", planned, designed, "10.001", false},
      {"working RI 1e308", planned, working, "1e308", false},
      {"working RI -1e308", planned, working, "-1e308", false},
      {"working RI 10", planned, working, "10", true},
      {"working RI 10.001", planned, working, "10.001", false},
      {"RI range up to 1e308", planned, range, "1.5 to 1e308", false},
      {"RI range up to -1e308", planned, range, "-1e308", false},
      {"RI range up to 10", planned, range, "1.5 to 10", true},
      {"RI range up to 10.001", planned, range, "1.5 to 10.001", false},
      {"tier angle 1e308", tier_selected, angle, "1e308", false},
      {"tier angle -1e308", tier_selected, angle, "-1e308", false},
      {"tier angle 90.01", tier_selected, angle, "90.01", false},
      {"gear 1e308", dialog_open, "modal.new-design.gear", "1e308", false},
      {"gear the largest", dialog_open, "modal.new-design.gear", "4294967292", true},
      {"gear past 32 bits", dialog_open, "modal.new-design.gear", "4294967296", false},
      {"mast angle 1e308", on_the_mast, live_angle, "1e308", false, live},
      {"mast angle -1e308", on_the_mast, live_angle, "-1e308", false, live},
      {"mast angle 90", on_the_mast, live_angle, "90", true, live},
      {"mast angle 90.01", on_the_mast, live_angle, "90.01", false, live},
      {"mast depth 1e308", on_the_mast, depth, "1e308", false, live},
      {"mast depth -1e308", on_the_mast, depth, "-1e308", false, live},
      {"mast index 1e308", on_the_mast, std::string(ids::live_facet_index), "1e308", false, live},
      {"mast fold 1e308", on_the_mast, std::string(ids::live_facet_fold), "1e308", false, live},
      {"stretch 1e308", in_transform("transform.stretch"), std::string(ids::transform_ratio), "1e308", false,
       transform},
      {"stretch -1e308", in_transform("transform.stretch"), std::string(ids::transform_ratio), "-1e308", false,
       transform},
      {"rotation 1e308", in_transform("transform.rotate"), std::string(ids::transform_notches), "1e308", false,
       transform},
      {"rotation -1e308", in_transform("transform.rotate"), std::string(ids::transform_notches), "-1e308", false,
       transform},
      {"target RI 1e308", in_transform("transform.tangentRatio", "material"), std::string(ids::transform_target_ri), "1e308",
       false, transform},
      {"target RI -1e308", in_transform("transform.tangentRatio", "material"), std::string(ids::transform_target_ri),
       "-1e308",
       false, transform},
      {"crown angle 1e308", in_transform("transform.tangentRatio"), std::string(ids::transform_crown_angle), "1e308",
       false, transform},
      {"pavilion angle -1e308", in_transform("transform.tangentRatio"), std::string(ids::transform_pavilion_angle),
       "-1e308", false, transform},
  };
  // Fields that show nothing, or what the design follows.
  const std::string_view inspector = ids::inspector_refusal;
  // "x1.5" is no number at all, so this row is about the words and not about a limit. The kept
  // text is given because the refusal is to name the design's RI instead of what the field shows.
  rows.push_back({"working RI unreadable, following the design", following_the_design, working, "x1.5", false,
                  inspector, "the design's, 1.54"});
  rows.push_back({"working RI unreadable, no RI stated", unstated, working, "x1.5", false, inspector,
                  "1.54, a default"});
  // These rows give no kept text. When the field shows nothing, the main test expects the word
  // "empty", as in "The designed RI stays empty".
  rows.push_back({"designed RI unreadable, none stated", unstated, designed, "x1.5", false});
  rows.push_back({"RI range unreadable, none held", unstated, range, "x to 1.6", false});
  rows.push_back({"length before any size", unstated, "inspector.design.size.length", "x8", false});
  // 2 is an ordinary number; what makes it unusable here is the missing SG.
  rows.push_back({"weight without an SG", sized_without_sg, "inspector.design.size.weight", "2", false});
  // One coordinate too large is enough to refuse the point. The commas separate coordinates, and
  // with no decimal point in it the text is the same in both locales.
  rows.push_back({"a typed point too large", on_the_mast, std::string(ids::live_facet_point), "1e308,0,0", false,
                  live});
  // The transform's own bounds, refused at the field as the numbers too
  // large are: the field keeps its value and says so.
  const auto transform_row = [&](std::string name, std::string command, std::string_view field, std::string typed,
                                 bool taken, std::string reason = "") {
    // Each of these rows reads its refusal from the transform panel, and the reason becomes part
    // of the setup instead of the typed text.
    rows.push_back({std::move(name), in_transform(std::move(command), std::move(reason)), std::string(field),
                    std::move(typed), taken, transform});
  };
  // Both ends belong to the range: 1 and 10 are taken, 0.999 and 10.0001 are refused.
  transform_row("stretch to 10", "transform.stretch", ids::transform_ratio, "10", true);
  transform_row("stretch past 10", "transform.stretch", ids::transform_ratio, "10.0001", false);
  transform_row("stretch to 1308", "transform.stretch", ids::transform_ratio, "1308", false);
  transform_row("stretch to 1", "transform.stretch", ids::transform_ratio, "1", true);
  transform_row("stretch to 0.999", "transform.stretch", ids::transform_ratio, "0.999", false);
  transform_row("stretch to -5", "transform.stretch", ids::transform_ratio, "-5", false);
  transform_row("gear 0", "transform.gear", ids::transform_gear, "0", false);
  // Zero must be recognised by its value; a comparison with the text "0" would let "000" through.
  transform_row("gear 000", "transform.gear", ids::transform_gear, "000", false);
  transform_row("gear 120", "transform.gear", ids::transform_gear, "120", true);
  transform_row("target RI -5", "transform.tangentRatio", ids::transform_target_ri, "-5", false, "material");
  // The lower end is excluded and the upper one included: a target RI of 1 is refused, while 10 is
  // taken below.
  transform_row("target RI 1", "transform.tangentRatio", ids::transform_target_ri, "1", false, "material");
  transform_row("target RI 10.0001", "transform.tangentRatio", ids::transform_target_ri, "10.0001", false,
                "material");
  transform_row("target RI 10", "transform.tangentRatio", ids::transform_target_ri, "10", true, "material");
  transform_row("target RI 1.76", "transform.tangentRatio", ids::transform_target_ri, "1.76", true, "material");
  // Both ends are excluded for this angle, so 0 and 90 are refused, although the mast angle above
  // takes 90.
  transform_row("crown angle 0", "transform.tangentRatio", ids::transform_crown_angle, "0", false);
  transform_row("crown angle 90", "transform.tangentRatio", ids::transform_crown_angle, "90", false);
  transform_row("pavilion angle -5", "transform.tangentRatio", ids::transform_pavilion_angle, "-5", false);
  // Gives the crown angle a value first, so that the words have to name it. For a transform field
  // that shows nothing that check is skipped.
  const auto crown_at_35 = [](Workstation& work) {
    prepared(work, "transform.tangentRatio", "");
    prepared(work, "transform.setCrownAngle", "35");
  };
  rows.push_back({"crown angle 95 after 35", crown_at_35, std::string(ids::transform_crown_angle), "95", false,
                  transform});
  rows.push_back({"crown angle 1e308 after 35", crown_at_35, std::string(ids::transform_crown_angle), "1e308",
                  false, transform});
  // The key is a std::string so that "blank " + key joins text. Each of the three sizes takes 1000
  // and refuses 1000.0001.
  for (const std::string key : {"length", "width", "height"}) {
    const std::string id = "modal.new-design." + key;
    rows.push_back({"blank " + key + " 1e308", dialog_open, id, "1e308", false});
    rows.push_back({"blank " + key + " -1e308", dialog_open, id, "-1e308", false});
    rows.push_back({"blank " + key + " 1000", dialog_open, id, "1000", true});
    rows.push_back({"blank " + key + " 1000.0001", dialog_open, id, "1000.0001", false});
  }
  // The returned vector lives until the loop ends, so its rows can be moved out instead of copied.
  for (TypedNumber& row : size_rows()) rows.push_back(std::move(row));
  return rows;
}

// A text as a field of the locale reads it: a decimal comma in de-DE.
std::string in_locale(std::string text, NumericLocale locale) {
  // Replaces every point in the text, so a range converts at both ends: "1.5 to 10.001" becomes
  // "1,5 to 10,001". It must therefore not be given whole sentences, whose full stops would change
  // too.
  if (locale == NumericLocale::de_de) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// What the words call each field when they say what it keeps.
std::string noun_of(std::string_view field) {
  // Built once, on the first call. std::less<> lets find take a string_view without making a
  // string of it. The transform fields have no entry, as their rows are checked without a noun.
  static const std::map<std::string, std::string, std::less<>> nouns{
      {std::string(ids::inspector_design_ri_designed), "designed RI"},
      {std::string(ids::inspector_design_ri_working), "working RI"},
      {std::string(ids::inspector_design_ri_range), "RI range"},
      {std::string(ids::inspector_tier_angle), "angle"},
      {"modal.new-design.gear", "gear"},
      {"modal.new-design.length", "length"},
      {"modal.new-design.width", "width"},
      {"modal.new-design.height", "height"},
      {std::string(ids::live_facet_angle), "angle"},
      {std::string(ids::live_facet_depth), "center-to-facet distance"},
      {std::string(ids::live_facet_index), "base index"},
      {std::string(ids::live_facet_fold), "symmetry"},
      {"inspector.design.size.length", "length"},
      {"inspector.design.size.width", "width"},
      {"inspector.design.size.crown", "crown"},
      {"inspector.design.size.pavilion", "pavilion"},
      {"inspector.design.size.girdle", "girdle"},
      {"inspector.design.size.height", "height"},
      {"inspector.design.size.weight", "ideal weight"},
      {"inspector.design.size.sg", "SG"},
      {std::string(ids::live_facet_point), "typed point"},
  };
  const auto found = nouns.find(field);
  // A field missing from the map gives text that no refusal contains, so its row fails instead of
  // passing unnoticed.
  return found != nouns.end() ? found->second : "<no noun for " + std::string(field) + ">";
}

// The example a refusal offers to type ("such as 1,54"), or empty.
std::string example_in(const std::string& words) {
  const std::size_t start = words.find("such as ");
  if (start == std::string::npos) return {};
  // 8 is the length of "such as ".
  const std::size_t from = start + 8;
  std::size_t end = words.size();
  for (const std::string_view stop : {"; type", ": type", ", for ", ". "}) {
    // The earliest stop wins. When a stop is absent, find returns npos, the largest size_t, and
    // min leaves end as it was. "such as 0.044; type one" gives "0.044"; the point inside the
    // number does not end it, because that stop needs a blank after the point.
    end = std::min(end, words.find(stop, from));
  }
  std::string example = words.substr(from, end - from);
  if (example.ends_with('.')) example.pop_back();  // the sentence's own stop
  return example;
}

// Each row runs in both locales on its own Workstation. A taken row ends once the number is
// accepted; a refused one goes on to compare the state, check the words and then type the example
// those words offer.
TEST(TypedNumberBounds, ANumberTooLargeForItsFieldIsRefusedInWordsAndTheFieldKeepsItsValue) {
  for (const NumericLocale locale : {NumericLocale::en_us, NumericLocale::de_de}) {
    for (const TypedNumber& row : typed_numbers()) {
      SCOPED_TRACE(row.name + (locale == NumericLocale::de_de ? " (de-DE)" : " (en-US)"));
      Workstation work;
      row.setup(work);
      // Going on with a field that is only half prepared would blame the number for a failure of
      // the setup. This ends the whole test, not just the row.
      if (::testing::Test::HasFatalFailure()) return;
      // Comes after the setup, whose numbers use a decimal point, and before the field is read, so
      // that the value remembered is written as this locale writes it.
      work.model.set_numeric_locale(locale);
      const std::string before = shown(work, row.field);
      // A missing node would give the same marker before and after, and the check for an unchanged
      // field would then pass without a field.
      ASSERT_NE(before, "<no node>") << row.field;
      // A copy taken before the action, so the later comparison is with the old designs and not
      // with the same object.
      const std::vector<domain::Design> designs = work.application.project().designs;
      // A refused number must leave no step to undo, so the label has to read the same afterwards.
      const std::string undo = work.application.undo_label();

      const base::Expected<void> typed = work.model.dispatch_action(
          ActionRequest{0, row.field, ActionKind::set_value, in_locale(row.typed, locale)});
      if (row.taken) {
        EXPECT_TRUE(typed) << typed.error().front().code.string();
        continue;
      }
      ASSERT_FALSE(typed);
      // Remembered for the end of the loop, where the example typed again must not meet this same
      // code.
      const base::Code code = typed.error().front().code;
      EXPECT_EQ(shown(work, row.field), before);
      EXPECT_EQ(work.application.project().designs, designs);
      EXPECT_EQ(work.application.undo_label(), undo);
      // The words name the field and say what it keeps, by its own name.
      const std::string words = shown(work, row.refusal_row);
      EXPECT_NE(words.find(" refused: "), std::string::npos) << words;
      if (row.field == ids::live_facet_point) {
        // A point refused is no point locked: the field keeps no value.
        EXPECT_TRUE(words.ends_with(" No point was locked.")) << words;
      } else if (row.refusal_row == ids::transform_refusal) {
        // An empty transform field has no value for the words to name, so only the " refused: "
        // part is checked for it.
        if (!before.empty()) {
          EXPECT_NE(words.find(" stays " + before), std::string::npos) << words;
        }
      } else {
        // The row's own text comes first, converted to the locale, so "1.54, a default" is
        // expected as "1,54, a default" in de-DE. Otherwise an empty field is called "empty", and
        // one with a value is quoted as shown, which is already in the locale's form.
        const std::string kept = !row.kept.empty() ? in_locale(row.kept, locale) : before.empty() ? "empty" : before;
        EXPECT_NE(words.find(" The " + noun_of(row.field) + " stays " + kept), std::string::npos) << words;
      }
      // The example the words offer is written as the field reads it, so
      // typing it is not refused for the same reason.
      const std::string example = example_in(words);
      if (example.empty()) continue;
      SCOPED_TRACE("the example " + example);
      // A decimal point is no decimal in a de-DE field.
      if (locale == NumericLocale::de_de) EXPECT_EQ(example.find('.'), std::string::npos) << words;
      // A second Workstation prepared in the same way, so the example meets the field as the
      // refused number did, with no trace of that refusal.
      Workstation again;
      row.setup(again);
      again.model.set_numeric_locale(locale);
      // The example is typed exactly as the words give it, without in_locale, since its form for
      // this locale is part of what is tested.
      const base::Expected<void> retyped =
          again.model.dispatch_action(ActionRequest{0, row.field, ActionKind::set_value, example});
      // The example may still be refused on other grounds; only the same code again counts as a
      // failure.
      if (!retyped) {
        EXPECT_NE(retyped.error().front().code, code);
      }
    }
  }
}

// The preview's material commands, which the viewport's drag fields and
// scripts send, read their numbers the same way, and take no dispersion the
// preview cannot draw.
TEST(TypedNumberBounds, ThePreviewsMaterialCommandsRefuseTheSameNumbers) {
  struct Case {
    std::string command;
    std::string typed;
    std::string code;  // empty when taken
    NumericLocale locale = NumericLocale::en_us;
  };
  const NumericLocale de = NumericLocale::de_de;
  // Both ends of the dispersion range are taken, 0 and 0.5, while -0.001 and 0.5001 are refused.
  // The texts are sent as written here, so the de-DE rows carry their own comma: "0,044" is taken
  // and "0,6" is refused for its size.
  const std::vector<Case> cases{
      {"viewport.refractive_index", "1e308", "ri_invalid"},
      {"viewport.refractive_index", "-1e308", "ri_invalid"},
      {"viewport.refractive_index", "10", ""},
      {"viewport.refractive_index", "10.001", "ri_invalid"},
      {"viewport.material", "1e308", "ri_invalid"},
      {"viewport.material", "10.001", "ri_invalid"},
      {"viewport.dispersion", "1e308", "dispersion_invalid"},
      {"viewport.dispersion", "-1e308", "dispersion_invalid"},
      {"viewport.dispersion", "1e50", "dispersion_invalid"},
      {"viewport.dispersion", "0.5", ""},
      {"viewport.dispersion", "0.5001", "dispersion_invalid"},
      {"viewport.dispersion", "-0.001", "dispersion_invalid"},
      {"viewport.dispersion", "0", ""},
      {"viewport.dispersion", "0,044", "", de},
      {"viewport.dispersion", "0,6", "dispersion_invalid", de},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.typed);
    Workstation work;
    planned(work);
    if (::testing::Test::HasFatalFailure()) return;
    work.model.set_numeric_locale(c.locale);
    const std::vector<domain::Design> designs = work.application.project().designs;
    const base::Expected<void> typed = work.model.dispatch(c.command, c.typed);
    // An accepted command is turned into empty text, so one comparison covers both outcomes: a row
    // without a code must succeed, and the others must fail with exactly theirs.
    EXPECT_EQ(typed ? std::string() : typed.error().front().code.string(), c.code);
    // An accepted value may change the design, so only refused rows are compared with the copy.
    if (c.code.empty()) continue;
    EXPECT_EQ(work.application.project().designs, designs);
    // The words give their example as the locale writes it.
    const std::string words = shown(work, ids::inspector_refusal);
    if (c.code == "dispersion_invalid") {
      EXPECT_NE(words.find(c.locale == de ? "such as 0,044" : "such as 0.044"), std::string::npos) << words;
    }
  }
}

// The dispersion field refuses what the preview cannot draw and says what
// it keeps, its "none given" too.
TEST(TypedNumberBounds, TheDispersionFieldSaysWhatItKeeps) {
  Workstation work;
  work.model.set_viewport_state(testing::reported_viewport(true, true));
  // Both refusals below share this text and differ only in what follows "stays", which is the part
  // under test.
  const std::string words = " refused: a dispersion is a number from 0 to 0.5, such as 0.044; type one, or choose a "
                            "material. The dispersion stays ";
  // No dispersion has been set yet at this point, so the refusal has to end with the words for
  // none given.
  const base::Expected<void> none = work.model.dispatch_action(
      ActionRequest{0, std::string(ids::viewport_render_dispersion), ActionKind::set_value, "1e50"});
  ASSERT_FALSE(none);
  EXPECT_EQ(shown(work, ids::inspector_refusal),
            "Dispersion (B-G)" + words + "none given (the preview shows no fire).");
  // Gives the field a value between the two refusals, so the second one has to name 0.044 as what
  // it keeps.
  ASSERT_TRUE(work.model.dispatch_action(
      ActionRequest{0, std::string(ids::viewport_render_dispersion), ActionKind::set_value, "0.044"}));
  ASSERT_FALSE(work.model.dispatch_action(
      ActionRequest{0, std::string(ids::viewport_render_dispersion), ActionKind::set_value, "0.6"}));
  EXPECT_EQ(shown(work, ids::inspector_refusal), "Dispersion (B-G)" + words + "0.044.");
}

// The head shadow takes an angle of its list's range, 0 to 15 degrees, and
// no other: a refused one queues nothing for the viewport.
TEST(TypedNumberBounds, TheHeadShadowTakesOnlyAnAngleOfItsList) {
  struct Case {
    std::string typed;
    bool taken;
    NumericLocale locale = NumericLocale::en_us;
  };
  // Both ends of the range are taken. The decimal sign must be the locale's own: in de-DE "7,5" is
  // taken and "7.5" is refused, although it would be in range as a number.
  const std::vector<Case> cases{
      {"0", true},      {"15", true},     {"7,5", true, NumericLocale::de_de},
      {"-5", false},    {"15.01", false}, {"1e308", false},
      {"-1e308", false}, {"ten", false},  {"7.5", false, NumericLocale::de_de},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Workstation work;
    work.model.set_numeric_locale(c.locale);
    work.model.set_viewport_state(testing::reported_viewport(true, true));
    // Empties the queue first, so whatever is taken after the action was put there by it.
    work.model.take_viewport_requests();
    const base::Expected<void> typed = work.model.dispatch_action(
        ActionRequest{0, std::string(ids::viewport_render_head_shadow), ActionKind::set_value, c.typed});
    const std::vector<ViewportRequest> queued = work.model.take_viewport_requests();
    if (c.taken) {
      EXPECT_TRUE(typed);
      // The request carries the text as it was typed: "7,5" is queued with its comma and not
      // turned into a number first.
      EXPECT_EQ(queued, (std::vector<ViewportRequest>{{"head_shadow", c.typed}}));
      continue;
    }
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error().front().code, "head_shadow_invalid");
    EXPECT_TRUE(queued.empty());
    // The words do not quote what was typed, so each refused row expects the same sentence. The
    // angle kept is the one shown before any was chosen, 10.00, or 10,00 in de-DE. Only that
    // number goes through in_locale, which would turn the sentence's full stops into commas as
    // well.
    EXPECT_EQ(shown(work, ids::inspector_refusal),
              "Head shadow refused: a head shadow is an angle from 0 to 15 degrees, such as 10; choose one of the "
              "offered angles. The head shadow stays " +
                  in_locale("10.00", c.locale) + " degrees.");
  }
}

}  // namespace
}  // namespace orvel::shell
