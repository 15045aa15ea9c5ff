// A rounding row of a tier on locked points names the point it keeps its
// meet through and the points it lets go of, each after a comma, in words.

#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "support/brilliant.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::find_node;
using testing::Workstation;

const domain::ConstructionPoint kept{domain::FixedPoint{0.1, 0.2, 0.3}};
const domain::ConstructionPoint released{domain::FixedPoint{-0.4, 0.5, 0.25}};

// The application's preview with its first rounding row kept on a meet: the
// designs at hand carry no locked points, and the row's words are what is
// tested here.
TransformPreview keeping_a_meet(const application::Application& work) {
  return [&work](application::PreviewRequest request) {
    base::Expected<application::AuthoringPreview> preview = work.preview(std::move(request));
    if (preview && preview->report.transform && !preview->report.transform->rounding_rows.empty()) {
      application::TransformReport::RoundingRow& row = preview->report.transform->rounding_rows.front();
      row.kept_meet = true;
      row.kept_point = kept;
      row.released_points = {released};
    }
    return preview;
  };
}

TEST(TransformRoundingRows, APointClauseFollowsEachPointTheRowNames) {
  Workstation w{testing::project_with({test_support::brilliant_design(40.8, 34.3)})};
  TransformSession session = testing::begun(w.application, TransformKind::round_angles);
  TransformSettings settings = session.settings();
  settings.step = 0.5 * std::numbers::pi / 180.0;
  session.set(w.application, keeping_a_meet(w.application), settings, "setStep", "0.5");
  ASSERT_TRUE(session.appliable());
  w.model.open_session(std::move(session));

  const Node panel = w.model.transform_node();
  const Node* row = find_node(panel, "transform.rounding.0");
  ASSERT_NE(row, nullptr);
  const domain::Design& design = *w.application.current_design();
  const staged::Report* report = staged::report(*w.model.transform_session());
  ASSERT_NE(report, nullptr);
  const base::TierId tier = report->rounding_rows.front().tier;
  const std::string kept_words = terms::with_article(terms::point_text(design, kept, NumericLocale::en_us, &tier));
  const std::string released_words =
      terms::with_article(terms::point_text(design, released, NumericLocale::en_us, &tier));
  ASSERT_FALSE(kept_words.empty());
  EXPECT_TRUE(row->value.ends_with("; keeps its meet through its first locked point, " + kept_words +
                                   "; lets go of point 2, " + released_words + "."))
      << row->value;
}

}  // namespace
}  // namespace orvel::shell
