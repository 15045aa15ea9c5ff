// A design from outside the Work joins it as a copy with identities of its
// own, so the same design can join twice.

#include <gtest/gtest.h>

#include <vector>

#include "shell/semantics/semantics.hpp"
#include "shell/semantics/workstation_fixture.hpp"

namespace orvel::shell {
namespace {

TEST(LibraryCopies, EveryIdentityIsFreshAndTheCopyIsAccepted) {
  shell::testing::Workstation station;
  const std::vector<authoring::LibraryEntry> library = authoring::builtin_library_entries();
  const domain::Design& source = *library.front().design;
  const std::size_t before = station.application.project().designs.size();
  ASSERT_TRUE(add_library_copy(station.model, source));
  ASSERT_TRUE(add_library_copy(station.model, source));
  const auto& designs = station.application.project().designs;
  ASSERT_EQ(designs.size(), before + 2);
  for (const std::size_t index : {before, before + 1}) {
    const domain::Design& copy = designs[index];
    EXPECT_NE(copy.id, source.id);
    ASSERT_EQ(copy.tiers.size(), source.tiers.size());
    for (std::size_t t = 0; t < copy.tiers.size(); ++t) {
      EXPECT_NE(copy.tiers[t].id, source.tiers[t].id);
      EXPECT_NE(copy.tiers[t].generator.id, source.tiers[t].generator.id);
    }
  }
  EXPECT_NE(designs[before].id, designs[before + 1].id);
  EXPECT_NE(designs[before].tiers.front().id, designs[before + 1].tiers.front().id);
}

}  // namespace
}  // namespace orvel::shell
