// The per-step memo of reconstructed stones: within a scope a design whose
// planes were seen before gets that stone, exactly the one a fresh
// reconstruction gives; nothing is shared across a zero's sign, between
// designs that differ, or once the scope has closed.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "application/detail/stones.hpp"
#include "work_fixture.hpp"

namespace orvel::application::testing {
namespace {

domain::Design with_table_at(double offset) {
  domain::Design design = round_named("a");
  test_support::tier_by_key(design, "a-table").generator.offset = offset;
  return design;
}

TEST(Stones, AScopeRebuildsEachSetOfPlanesOnceAndGivesWhatAFreshRebuildGives) {
  const domain::Design design = round_named("a");
  const geometry::DesignReconstruction fresh = geometry::reconstruct_design(design);
  ASSERT_TRUE(fresh.reconstruction.solid);

  const auto outside = detail::stone(design);
  EXPECT_NE(detail::stone(design), outside) << "no scope, no memo";
  EXPECT_EQ(*outside, fresh);

  std::shared_ptr<const geometry::DesignReconstruction> first;
  {
    const detail::StoneScope scope;
    first = detail::stone(design);
    EXPECT_EQ(*first, fresh);
    domain::Design renamed = design;
    renamed.name = "Another name";  // the planes do not see it
    {
      const detail::StoneScope nested;
      EXPECT_EQ(detail::stone(renamed), first) << "a nested scope shares the outer memo";
    }
    EXPECT_EQ(detail::stone(design), first);
    ASSERT_TRUE(detail::solid_of(design));
    EXPECT_EQ(detail::solid_of(design).get(), &*first->reconstruction.solid);

    const domain::Design deeper = with_table_at(0.5);
    const auto other = detail::stone(deeper);
    EXPECT_NE(other, first);
    EXPECT_EQ(*other, geometry::reconstruct_design(deeper));
  }
  EXPECT_NE(detail::stone(design), first) << "the memo closes with its scope";
}

TEST(Stones, PlanesThatDifferOnlyInTheSignOfAZeroAreNotShared) {
  const domain::Design plus = with_table_at(0.0);
  const domain::Design minus = with_table_at(-0.0);
  ASSERT_EQ(plus, minus) << "equal as values";
  const auto sign_of_table = [](const geometry::PlaneExpansion& expansion) {
    for (const geometry::Plane& plane : expansion.planes) {
      if (plane.normal.z == 1.0) return std::bit_cast<std::uint64_t>(plane.offset) >> 63;
    }
    return std::uint64_t{2};
  };
  ASSERT_EQ(sign_of_table(geometry::planes_from_design(plus)), 0u);
  ASSERT_EQ(sign_of_table(geometry::planes_from_design(minus)), 1u);

  const detail::StoneScope scope;
  const auto first = detail::stone(plus);
  EXPECT_NE(detail::stone(minus), first);
  EXPECT_EQ(*detail::stone(minus), geometry::reconstruct_design(minus));
}

TEST(Stones, ARememberedSolidServesOnlyADesignWithTheSamePlanes) {
  const domain::Design design = round_named("a");
  const auto kept = std::make_shared<const geometry::Solid>(
      *geometry::reconstruct_design(design).reconstruction.solid);
  const domain::Design deeper = with_table_at(0.5);

  // Outside a scope there is nothing to remember it in.
  detail::remember_solid(design, kept);
  EXPECT_NE(detail::solid_of(design), kept);

  const detail::StoneScope scope;
  detail::remember_solid(design, kept);
  EXPECT_NE(detail::solid_of(deeper), kept);
  const domain::Design copy = design;
  EXPECT_EQ(detail::solid_of(copy), kept);
  // The whole reconstruction is rebuilt once, and then serves both.
  const auto whole = detail::stone(design);
  EXPECT_EQ(*whole, geometry::reconstruct_design(design));
  EXPECT_EQ(detail::stone(copy), whole);
}

}  // namespace
}  // namespace orvel::application::testing
