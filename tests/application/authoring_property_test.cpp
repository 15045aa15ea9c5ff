// Seeded random runs of edits on every design of the built-in library: each
// committed step leaves a design that passes the gate and closes into a
// solid, each refused step leaves the Work as it was, and undoing every step
// gives back the first Project byte for byte as it is saved.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "authoring/library/library.hpp"
#include "authoring_fixture.hpp"
#include "geometry/reconstruction.hpp"
#include "project/project.hpp"

namespace orvel::application {
namespace {

using namespace testing;

// The saved bytes of a Project; the revision, which undo raises too, is
// left out of the comparison.
std::vector<std::uint8_t> saved_form(project::Project project) {
  project.revision = 0;
  base::Expected<std::vector<std::uint8_t>> bytes = project::encode(project, archive::Limits{});
  if (!bytes) throw std::runtime_error("the Project does not encode");
  return std::move(*bytes);
}

// A tier worth re-angling: neither flat nor a girdle.
bool slanted(const domain::Tier& tier) {
  const double angle = tier.generator.mast_angle_radians;
  return tier.kind != domain::TierKind::preform && angle > 0.02 && angle < 1.55;
}

TEST(AuthoringProperty, RandomEditsOfTheLibraryKeepTheWorkSoundAndUndoAll) {
  std::mt19937_64 random(0x4b6f7276616e64);
  std::size_t committed = 0;
  for (authoring::LibraryEntry& entry : authoring::builtin_library_entries()) {
    if (!entry.design) continue;
    SCOPED_TRACE(entry.id);
    Application work = work_of({*entry.design});
    const std::vector<std::uint8_t> first = saved_form(work.project());
    std::uniform_real_distribution<double> unit(-1.0, 1.0);

    for (int step = 0; step < 10; ++step) {
      const domain::Design& design = work.project().designs.front();
      const domain::Tier& tier = design.tiers[random() % design.tiers.size()];
      const base::TierId id = tier.id;
      const project::Project before = work.project();
      const std::uint64_t kind = random() % 5;
      SCOPED_TRACE("step " + std::to_string(step) + " kind " + std::to_string(kind) + " tier " +
                   tier.stable_key);
      base::Expected<void> done;
      if (kind == 0 && slanted(tier)) {
        done = work.set_tier_angle(id, tier.generator.mast_angle_radians + 0.004 * unit(random),
                                   std::nullopt, true);
      } else if (kind == 1) {
        done = work.set_tier_offset(id, tier.generator.offset * (1.0 + 0.003 * unit(random)),
                                    std::nullopt, true);
      } else if (kind == 2) {
        const auto renamed = impl(work).author(
            {"tier.rename", "", id}, Impl::design_holding(id),
            Impl::rename_edit({id, "Tier " + std::to_string(step)}), false, std::nullopt, true);
        if (!renamed) done = std::unexpected(renamed.error());
      } else if (kind == 3) {
        const auto moved = impl(work).author({"tier.move", "", id}, Impl::design_holding(id),
                                             Impl::move_edit({id, random() % 2 == 0, false}), false,
                                             std::nullopt, true);
        if (!moved) done = std::unexpected(moved.error());
      } else if (slanted(tier)) {
        // A drag: three steps with one key, closed by a final one.
        const double start = tier.generator.mast_angle_radians;
        for (int i = 1; i <= 4 && done; ++i) {
          done = work.set_tier_angle(id, start + 0.001 * i * unit(random), "drag", i == 4);
        }
      }
      if (!done) {
        if (kind != 4) {
          EXPECT_EQ(work.project(), before) << "a refused step changes nothing";
        }
        continue;
      }
      ++committed;
      const domain::Design& now = work.project().designs.front();
      EXPECT_TRUE(domain::canonicalize_design(now)) << "the step's design passes the gate";
      EXPECT_EQ(geometry::reconstruct_design(now).reconstruction.status,
                geometry::ReconstructionStatus::closed);
    }
    while (work.can_undo()) ASSERT_TRUE(work.undo());
    EXPECT_EQ(saved_form(work.project()), first);
  }
  EXPECT_GT(committed, 40u) << "the runs commit most of their steps";
}

}  // namespace
}  // namespace orvel::application
