// What the workstation keeps about a Work goes when the Work is replaced:
// measured stones of a design with the same id and revision, the identity
// and time of a new project, and the drawn rectangles the window reports.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temporary_folder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;
using testing::Workstation;

// The round stone with one more crown tier "lost" at `offset`: far out it
// never reaches the stone, close in it cuts faces of its own.
project::Project round_with_lost_tier(double offset) {
  // The offset is the only thing that differs between the designs of two calls. Both are made
  // under the name "lost-tier", which gives the test below two stones that share one design id.
  std::vector<domain::Tier> tiers = test_support::round_design().tiers;
  tiers.push_back(test_support::listed_tier("lost", domain::FacetSide::crown, test_support::degrees(40.0), offset,
                                            {12}));
  return testing::project_with({test_support::design_of("lost-tier", std::move(tiers))});
}

// Both files are opened in turn in one workstation, and its second answer is compared with that of
// a workstation that opened only the second file. A cache that looked only at design id and
// revision would return the first stone's faces here.
TEST(WorkReplaced, AnotherFileWithTheSameDesignAndRevisionIsMeasuredAfresh) {
  test_support::TemporaryFolder folder("korvand-work-replaced");
  const fs::path far = folder.path() / "far.korvand";
  const fs::path near = folder.path() / "near.korvand";
  {
    // At 5.0 the extra tier lies beyond the stone, at 0.9 it cuts into it. These two workstations
    // only write the files and end with this block.
    Workstation first(round_with_lost_tier(5.0));
    ASSERT_TRUE(first.model.dispatch("project.save", far.string()));
    Workstation second(round_with_lost_tier(0.9));
    ASSERT_TRUE(second.model.dispatch("project.save", near.string()));
  }
  // Each file measured by a workstation that never saw the other.
  Workstation far_alone;
  ASSERT_TRUE(far_alone.model.dispatch("project.open", far.string()));
  Workstation near_alone;
  ASSERT_TRUE(near_alone.model.dispatch("project.open", near.string()));
  const base::DesignId design = near_alone.application.project().designs.front().id;
  ASSERT_EQ(far_alone.application.project().designs.front().id, design);
  // Same id and same revision are the precondition of the whole test: if either differed, the
  // faces would be measured again for that reason and the last check would prove nothing.
  ASSERT_EQ(far_alone.application.revision(), near_alone.application.revision())
      << "the case needs the same design at the same revision";
  const std::set<std::string> far_faces = far_alone.model.faces_on_stone(design);
  const std::set<std::string> near_faces = near_alone.model.faces_on_stone(design);
  ASSERT_FALSE(far_faces.empty());
  ASSERT_NE(far_faces, near_faces) << "close in, the tier cuts faces of its own";

  Workstation work;
  ASSERT_TRUE(work.model.dispatch("project.open", far.string()));
  // This question also fills what the model keeps for the first file. Without it there would be no
  // old answer to find after the second file is opened.
  ASSERT_EQ(work.model.faces_on_stone(design), far_faces);
  ASSERT_TRUE(work.model.dispatch("project.open", near.string()));
  EXPECT_EQ(work.model.faces_on_stone(design), near_faces) << "the second file's stone, not the first one's";
}

TEST(WorkReplaced, EachNewProjectHasItsOwnIdentityAndTheTimeItWasMade) {
  Workstation work;
  // The two timestamps bracket the making of both projects. They are held as strings, so the
  // checks below rely on their text sorting in the order of time.
  const std::string before = base::utc_timestamp();
  ASSERT_TRUE(work.model.dispatch("project.new", ""));
  // A copy, because the next project.new replaces the project held by the application.
  const project::Project first = work.application.project();
  ASSERT_TRUE(work.model.dispatch("project.new", ""));
  const project::Project second = work.application.project();
  const std::string after = base::utc_timestamp();

  EXPECT_NE(first.id, second.id);
  // An identity counted up from the start of a workstation would differ between first and second,
  // yet repeat here.
  Workstation other;
  ASSERT_TRUE(other.model.dispatch("project.new", ""));
  EXPECT_NE(other.application.project().id, first.id) << "a new project of another run";
  for (const project::Project& made : {first, second}) {
    EXPECT_LE(before, made.created_at);
    EXPECT_LE(made.created_at, after);
    // A new project has never been saved, so its save time starts out equal to the time it was
    // made.
    EXPECT_EQ(made.last_saved_at, made.created_at);
  }
}

TEST(WorkReplaced, ARectangleThatIsNotFiniteIsLeftOutAndSaidOnce) {
  test_support::TemporaryFolder folder("korvand-bounds");
  Workstation work;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Two of the three rectangles are unusable, one through a NaN position and one through an
  // infinite width. The viewport is finite and must not be noted.
  const auto report = [&] {
    work.model.set_drawn_bounds({{"inspector", {0.0, nan, 100.0, 50.0}},
                                 {"diagnostics", {0.0, 0.0, inf, 50.0}},
                                 {"viewport", {10.0, 20.0, 300.0, 200.0}}});
  };
  report();
  // The second report stands for the next frame with the same faults. Noting them again would give
  // four diagnostics instead of two.
  report();
  const fs::path artifact = folder.path() / "tree.txt";
  // The export must still succeed and write its file while unusable rectangles are being reported.
  ASSERT_TRUE(work.model.dispatch("project.exportArtifact", artifact.string()));
  EXPECT_TRUE(fs::is_regular_file(artifact));

  const Node tree = work.model.build_tree();
  std::size_t noted = 0;
  std::string said;
  // The type is spelled out as std::function because the lambda calls itself for the children,
  // which it could not do through auto.
  const std::function<void(const Node&)> walk = [&](const Node& node) {
    if (node.role == Role::diagnostic && node.id.starts_with("diagnostic.window.bounds_not_finite.")) {
      ++noted;
      said += node.description + "\n";
    }
    for (const Node& child : node.children) walk(child);
  };
  walk(tree);
  EXPECT_EQ(noted, 2u) << "once for each node, not once a frame: " << said;
  EXPECT_NE(said.find("inspector"), std::string::npos) << said;
  EXPECT_NE(said.find("diagnostics"), std::string::npos) << said;
}

}  // namespace
}  // namespace orvel::shell
