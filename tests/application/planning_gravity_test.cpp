// The specific gravity of a planned weight.

#include "application/planning_gravity.hpp"

#include <gtest/gtest.h>

#include "optics/materials.hpp"
#include "support/design_builder.hpp"

namespace orvel::application {
namespace {

// Checks where the specific gravity of a planned weight is taken from: a value typed in the
// planning size first, then the working material's catalogue entry, then nowhere. with builds a
// round design and fills in only the parts its arguments give, so each case differs from the next
// in those alone.
domain::Design with(std::optional<double> typed, std::optional<std::string> material) {
  domain::Design design = test_support::round_design();
  if (typed) design.planning_size = domain::PlanningSize{.width_mm = 8.0, .specific_gravity = typed};
  if (material) {
    design.working_material = domain::WorkingMaterial{};
    design.working_material->catalog_id = *material;
  }
  return design;
}

TEST(PlanningGravity, TypedThenMaterialThenNone) {
  const optics::MaterialConstants* diamond = optics::find_material("diamond");
  ASSERT_NE(diamond, nullptr);

  // Both sources are present, so this shows the typed 2.9 winning, with no material or citation
  // attached.
  const PlanningGravity typed = planning_gravity(with(2.9, "diamond"));
  EXPECT_EQ(typed.source, PlanningGravity::typed);
  EXPECT_EQ(typed.specific_gravity, 2.9);
  EXPECT_TRUE(typed.material.empty());
  EXPECT_TRUE(typed.citation.empty());

  const PlanningGravity material = planning_gravity(with(std::nullopt, "diamond"));
  EXPECT_EQ(material.source, PlanningGravity::from_material);
  EXPECT_EQ(material.specific_gravity, diamond->sg_typical);
  EXPECT_EQ(material.material, "diamond");  // the key, not the display name
  EXPECT_EQ(material.citation, diamond->sg_source);

  // No material, an empty key, an unknown key and a key in the wrong case all end in the default
  // result; the lookup tells "Diamond" from "diamond".
  for (const auto& design : {with(std::nullopt, std::nullopt), with(std::nullopt, ""),
                             with(std::nullopt, "unobtainium"), with(std::nullopt, "Diamond")}) {
    const PlanningGravity none = planning_gravity(design);
    EXPECT_EQ(none, PlanningGravity{});
    EXPECT_EQ(none.source, PlanningGravity::none);
  }

  // A planning size without a typed gravity leaves the choice to the material.
  domain::Design untyped = with(std::nullopt, "diamond");
  untyped.planning_size = domain::PlanningSize{.width_mm = 6.0, .specific_gravity = std::nullopt};
  EXPECT_EQ(planning_gravity(untyped).source, PlanningGravity::from_material);
}

}  // namespace
}  // namespace orvel::application
