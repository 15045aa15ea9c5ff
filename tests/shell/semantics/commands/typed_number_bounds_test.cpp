// Every numeric field of the Inspector, the New design dialog, the live
// facet panel and the transform panel, typed a number too large for it:
// refused in words, the field and the design as they were, nothing to undo.
// The largest number each field takes is taken, and the next one is not.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/semantics/tree/node_ids.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

struct TypedNumber {
  std::string name;
  std::function<void(Workstation&)> setup;
  std::string field;
  std::string typed;
  bool taken = false;
  std::string_view refusal_row = ids::inspector_refusal;
};

// Steps that prepare a field; one that changes nothing (the value is held
// already) is as good as one that does.
void prepared(Workstation& work, std::string_view command, std::string argument) {
  const base::Expected<void> done = work.model.dispatch(command, argument);
  ASSERT_TRUE(done || done.error().front().code == "authoring_no_change")
      << command << " " << argument << ": " << done.error().front().code.string();
}

void planned(Workstation& work) {
  prepared(work, "design.setDimensions", "width 8");
  prepared(work, "design.setDimensions", "sg 2.65");
  prepared(work, "design.setDesignedRi", "1.54");
  prepared(work, "design.setWorkingRi", "1.54");
  prepared(work, "design.setRiRange", "1.5 to 1.6");
}

void dialog_open(Workstation& work) { prepared(work, "design.new", ""); }

void tier_selected(Workstation& work) {
  const domain::Design& design = *work.application.current_design();
  const auto tier = std::find_if(design.tiers.begin(), design.tiers.end(),
                                 [](const domain::Tier& t) { return t.kind != domain::TierKind::preform; });
  ASSERT_NE(tier, design.tiers.end());
  prepared(work, "selection.tier", tier->id.to_string());
}

void on_the_mast(Workstation& work) { prepared(work, "liveFacet.new", "crown"); }

std::function<void(Workstation&)> in_transform(std::string command, std::string reason = "") {
  return [command, reason](Workstation& work) {
    prepared(work, command, "");
    if (!reason.empty()) prepared(work, "transform.setReason", reason);
  };
}

std::string shown(const Workstation& work, std::string_view id) {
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

SizeLimit size_limit(application::SizeField field) {
  Workstation probe;
  planned(probe);
  const std::string widest = format_number(application::widest_planning_width_mm, NumericLocale::en_us);
  prepared(probe, "design.setDimensions", "width " + widest);
  const domain::Design& design = *probe.application.current_design();
  const std::optional<double> at_widest =
      application::size_field_value(probe.application.cut_plan(design.id), field).value;
  EXPECT_TRUE(at_widest.has_value());
  const double hundredths = at_widest.value_or(0.0) * 100.0;
  return {format_number(std::floor(hundredths) / 100.0, NumericLocale::en_us),
          format_number((std::ceil(hundredths) + 1.0) / 100.0, NumericLocale::en_us)};
}

std::vector<TypedNumber> size_rows() {
  using application::SizeField;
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
  const std::string sg = "inspector.design.size.sg";
  rows.push_back({"sg 1e308", planned, sg, "1e308", false});
  rows.push_back({"sg -1e308", planned, sg, "-1e308", false});
  rows.push_back({"sg the largest", planned, sg, "24.99", true});
  rows.push_back({"sg 25", planned, sg, "25", false});
  return rows;
}

std::vector<TypedNumber> typed_numbers() {
  const std::string designed(ids::inspector_design_ri_designed);
  const std::string working(ids::inspector_design_ri_working);
  const std::string range(ids::inspector_design_ri_range);
  const std::string angle(ids::inspector_tier_angle);
  const std::string live_angle(ids::live_facet_angle);
  const std::string depth(ids::live_facet_depth);
  const std::string_view live = ids::live_facet_refusal;
  const std::string_view transform = ids::transform_refusal;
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
  // The transform's own bounds, refused at the field as the numbers too
  // large are: the field keeps its value and says so.
  const auto transform_row = [&](std::string name, std::string command, std::string_view field, std::string typed,
                                 bool taken, std::string reason = "") {
    rows.push_back({std::move(name), in_transform(std::move(command), std::move(reason)), std::string(field),
                    std::move(typed), taken, transform});
  };
  transform_row("stretch to 10", "transform.stretch", ids::transform_ratio, "10", true);
  transform_row("stretch past 10", "transform.stretch", ids::transform_ratio, "10.0001", false);
  transform_row("stretch to 1308", "transform.stretch", ids::transform_ratio, "1308", false);
  transform_row("stretch to 1", "transform.stretch", ids::transform_ratio, "1", true);
  transform_row("stretch to 0.999", "transform.stretch", ids::transform_ratio, "0.999", false);
  transform_row("stretch to -5", "transform.stretch", ids::transform_ratio, "-5", false);
  transform_row("gear 0", "transform.gear", ids::transform_gear, "0", false);
  transform_row("gear 000", "transform.gear", ids::transform_gear, "000", false);
  transform_row("gear 120", "transform.gear", ids::transform_gear, "120", true);
  transform_row("target RI -5", "transform.tangentRatio", ids::transform_target_ri, "-5", false, "material");
  transform_row("target RI 1", "transform.tangentRatio", ids::transform_target_ri, "1", false, "material");
  transform_row("target RI 10.0001", "transform.tangentRatio", ids::transform_target_ri, "10.0001", false,
                "material");
  transform_row("target RI 10", "transform.tangentRatio", ids::transform_target_ri, "10", true, "material");
  transform_row("target RI 1.76", "transform.tangentRatio", ids::transform_target_ri, "1.76", true, "material");
  transform_row("crown angle 0", "transform.tangentRatio", ids::transform_crown_angle, "0", false);
  transform_row("crown angle 90", "transform.tangentRatio", ids::transform_crown_angle, "90", false);
  transform_row("pavilion angle -5", "transform.tangentRatio", ids::transform_pavilion_angle, "-5", false);
  const auto crown_at_35 = [](Workstation& work) {
    prepared(work, "transform.tangentRatio", "");
    prepared(work, "transform.setCrownAngle", "35");
  };
  rows.push_back({"crown angle 95 after 35", crown_at_35, std::string(ids::transform_crown_angle), "95", false,
                  transform});
  rows.push_back({"crown angle 1e308 after 35", crown_at_35, std::string(ids::transform_crown_angle), "1e308",
                  false, transform});
  for (const std::string key : {"length", "width", "height"}) {
    const std::string id = "modal.new-design." + key;
    rows.push_back({"blank " + key + " 1e308", dialog_open, id, "1e308", false});
    rows.push_back({"blank " + key + " -1e308", dialog_open, id, "-1e308", false});
    rows.push_back({"blank " + key + " 1000", dialog_open, id, "1000", true});
    rows.push_back({"blank " + key + " 1000.0001", dialog_open, id, "1000.0001", false});
  }
  for (TypedNumber& row : size_rows()) rows.push_back(std::move(row));
  return rows;
}

TEST(TypedNumberBounds, ANumberTooLargeForItsFieldIsRefusedInWordsAndTheFieldKeepsItsValue) {
  for (const TypedNumber& row : typed_numbers()) {
    SCOPED_TRACE(row.name);
    Workstation work;
    row.setup(work);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string before = shown(work, row.field);
    ASSERT_NE(before, "<no node>") << row.field;
    const std::vector<domain::Design> designs = work.application.project().designs;
    const std::string undo = work.application.undo_label();

    const base::Expected<void> typed =
        work.model.dispatch_action(ActionRequest{0, row.field, ActionKind::set_value, row.typed});
    if (row.taken) {
      EXPECT_TRUE(typed) << typed.error().front().code.string();
      continue;
    }
    ASSERT_FALSE(typed);
    EXPECT_EQ(shown(work, row.field), before);
    EXPECT_EQ(work.application.project().designs, designs);
    EXPECT_EQ(work.application.undo_label(), undo);
    // The words name the field and, where it holds a value, say it stays.
    const std::string words = shown(work, row.refusal_row);
    EXPECT_NE(words.find(" refused: "), std::string::npos) << words;
    if (!before.empty()) {
      EXPECT_NE(words.find(" stays " + before), std::string::npos) << words;
    }
  }
}

// The preview's material commands, which the viewport's drag fields and
// scripts send, read their numbers the same way.
TEST(TypedNumberBounds, ThePreviewsMaterialCommandsRefuseTheSameNumbers) {
  struct Case {
    std::string command;
    std::string typed;
    bool taken;
  };
  const std::vector<Case> cases{
      {"viewport.refractive_index", "1e308", false}, {"viewport.refractive_index", "-1e308", false},
      {"viewport.refractive_index", "10", true},     {"viewport.refractive_index", "10.001", false},
      {"viewport.material", "1e308", false},         {"viewport.material", "10.001", false},
      {"viewport.dispersion", "1e308", false},       {"viewport.dispersion", "-1e308", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.typed);
    Workstation work;
    planned(work);
    if (::testing::Test::HasFatalFailure()) return;
    const std::vector<domain::Design> designs = work.application.project().designs;
    const base::Expected<void> typed = work.model.dispatch(c.command, c.typed);
    EXPECT_EQ(typed.has_value(), c.taken);
    if (!c.taken) {
      EXPECT_EQ(typed.error().front().code, "ri_invalid");
      EXPECT_EQ(work.application.project().designs, designs);
    }
  }
}

}  // namespace
}  // namespace orvel::shell
