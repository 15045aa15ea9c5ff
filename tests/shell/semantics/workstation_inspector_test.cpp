// The inspector panel: its rows for the selected tier and for the current
// design as reviewed text in both numeric locales, and the rows that follow
// the tier's kind, its construction, the selection and the last edit.

#include <fstream>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "support/design_builder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::Workstation;

std::string inspector_read_data(std::string_view name) {
  std::ifstream file(std::string(ORVEL_SHELL_SEMANTICS_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

const base::TierId inspector_crown = base::TierId::from_stable_name("desktop-starter-tier", "tier-1");

void inspector_select(Workstation& work, const base::TierId& tier, NumericLocale locale) {
  work.application.set_selection(tier, application::SelectionSource::program, false);
  work.model.set_numeric_locale(locale);
}

// The inspector node of a sound frame, as text, or "" when missing.
std::string inspector_text(const Workstation& work) {
  const auto snapshot = testing::expect_sound_tree(work.model);
  if (snapshot == nullptr) return {};
  const Node* inspector = testing::find_node(snapshot->root, "inspector");
  if (inspector == nullptr) return {};
  std::string out;
  detail::normalize_node(out, *inspector, 0);
  return out;
}

TEST(InspectorTree, StarterTierReadsAsReviewedInBothLocales) {
  struct Case {
    NumericLocale locale;
    std::string_view golden;
  };
  for (const Case& c : {Case{NumericLocale::en_us, "inspector_starter_tier_en_us.txt"},
                        Case{NumericLocale::de_de, "inspector_starter_tier_de_de.txt"}}) {
    Workstation work;
    inspector_select(work, inspector_crown, c.locale);
    const std::string text = inspector_text(work);
    EXPECT_EQ(text, inspector_read_data(c.golden)) << c.golden;
  }
}

}  // namespace
}  // namespace orvel::shell
