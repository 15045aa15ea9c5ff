// The sweep's inner steps: preset weights, ranges and counts, the settings
// of a candidate's analysis, the merit of one candidate, and the choice of
// the best and the Pareto front.
#include "authoring/optimizer/detail/sweep.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "authoring/optimizer/optimizer.hpp"

namespace orvel::authoring {
namespace {

// The last two rows cast numbers that match none of the presets listed above them and expect the
// balanced weights as the fallback.
TEST(MeritPresets, WeightsOfEachPreset) {
  struct Case {
    MeritPreset preset;
    // The order is COS brightness, tilt brightness, scintillation, fire. Each row adds up to 1, so
    // measures between 0 and 1 give a weighted merit between 0 and 1.
    optics::MeritWeights weights;
  };
  const Case cases[] = {
      {MeritPreset::balanced, {0.40, 0.30, 0.15, 0.15}},
      {MeritPreset::brightness, {0.55, 0.35, 0.05, 0.05}},
      {MeritPreset::fire, {0.25, 0.20, 0.15, 0.40}},
      {MeritPreset::yield, {0.45, 0.30, 0.15, 0.10}},
      {static_cast<MeritPreset>(4), {0.40, 0.30, 0.15, 0.15}},
      {static_cast<MeritPreset>(-1), {0.40, 0.30, 0.15, 0.15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(merit_weights_for(c.preset), c.weights) << static_cast<int>(c.preset);
  }
}

// Without a usable request the range is the reference ± 10, with low at least 12, high at most 68
// and a width of at least 4. Reference 5 gives -5 to 15, then low becomes 12 and high 16. A
// request counts only as a whole: for 20 to 85 the minimum is dropped along with the maximum.
TEST(SweepRanges, CrownRangeFromTheReference) {
  struct Case {
    double min, max, reference, low, high;
  };
  const Case cases[] = {
      {0, 0, 15, 12, 25},                              // low clamped up to 12
      {0, 0, 55, 45, 65},         {0, 0, 64, 54, 68},  // high lowered to 68
      {0, 0, 34.5, 24.5, 44.5},   {0, 0, 5, 12, 16},   // raised to low + 4
      {20, 85, 34.5, 24.5, 44.5},                      // max 85 is not a usable range
      {30, 30, 34.5, 24.5, 44.5},                      // max not above min
      {-5, 40, 34.5, 24.5, 44.5},                      // min not above 0
      {28, 42, 34.5, 28, 42},                          // the asked range as it stands
      {70, 84, 34.5, 70, 84},                          // asked ranges are not clamped
  };
  for (const Case& c : cases) {
    const auto [low, high] = detail::crown_range(c.min, c.max, c.reference);
    EXPECT_DOUBLE_EQ(low, c.low) << c.reference << " " << c.min << ".." << c.max;
    EXPECT_DOUBLE_EQ(high, c.high) << c.reference << " " << c.min << ".." << c.max;
  }
}

TEST(SweepRanges, PavilionRangeFromTheReferenceAndCriticalAngle) {
  const double critical = std::asin(1.0 / 1.54) * 180.0 / 3.14159265358979323846;  // 40.49°
  struct Case {
    double min, max, reference;
    // Empty means there is no critical angle. The low end is then the reference - 8 instead of the
    // smaller of critical - 2 and reference - 6: for 43 that is 35 rather than 37.
    std::optional<double> critical;
    double low, high;
  };
  const Case cases[] = {
      {0, 0, 43, critical, 37, 51},  // low min(38.5, 37), high max(51, 50.5)
      {0, 0, 43, std::nullopt, 35, 51}, {0, 0, 20, std::nullopt, 18, 28},  // low clamped up to 18
      {0, 0, 70, std::nullopt, 62, 68},  // low clamped to 62, high lowered to 68
      {0, 0, 41, 24.4, 22.4, 49},        // diamond: low from the critical angle
      {38, 46, 43, critical, 38, 46},
  };
  // Traced for reference 41 and critical 24.4: low is min(22.4, 35) = 22.4 and high is max(49,
  // 34.4) = 49. A usable asked range bypasses this calculation, as the last row shows.
  for (const Case& c : cases) {
    const auto [low, high] = detail::pavilion_range(c.min, c.max, c.reference, c.critical);
    EXPECT_NEAR(low, c.low, 1e-12) << c.reference;
    EXPECT_NEAR(high, c.high, 1e-12) << c.reference;
  }
}

TEST(SweepRanges, StepsAndAngles) {
  struct Case {
    std::size_t asked, used;
  };
  for (const Case c :
       {Case{0, 3}, Case{1, 3}, Case{2, 3}, Case{3, 3}, Case{21, 21}, Case{50, 21}}) {
    // Counts are held to 3 to 21, so a clamped count leaves at least two intervals between the
    // ends of a range.
    EXPECT_EQ(detail::clamp_steps(c.asked), c.used) << c.asked;
  }
  // Both ends are included, so 8 angles make 7 intervals of (51 - 37) / 7 = 2 degrees, and the
  // second angle is 39.
  const std::vector<double> angles = detail::sweep_angles(37.0, 51.0, 8);
  ASSERT_EQ(angles.size(), 8u);
  EXPECT_EQ(angles.front(), 37.0);
  // The last angle must equal the limit exactly, without rounding left over from adding steps.
  EXPECT_EQ(angles.back(), 51.0);
  EXPECT_DOUBLE_EQ(angles[1], 39.0);
}

TEST(SweepConfig, GridsAreClampedAndTheLightCopied) {
  struct Case {
    std::size_t grid, tilt, grid_used, tilt_used;
  };
  // The first row lies below both limits, the second above both, and the third inside them. The
  // main grid is held to 10 to 64 and the tilt grid to 8 to 32.
  for (const Case c : {Case{4, 2, 10, 8}, Case{200, 100, 64, 32}, Case{40, 16, 40, 16}}) {
    AngleSweepRequest request;
    request.refractive_index = 1.76;
    request.dispersion = 0.018;
    request.absorption = 0.1;
    request.head_cone_degrees = 15.0;
    request.grid = c.grid;
    request.tilt_grid = c.tilt;
    request.with_fire = true;
    const optics::AnalysisConfig config = detail::sweep_config(request);
    EXPECT_EQ(config.grid, c.grid_used);
    EXPECT_EQ(config.tilt_grid, c.tilt_used);
    EXPECT_EQ(config.refractive_index, 1.76);
    EXPECT_EQ(config.dispersion, 0.018);
    EXPECT_EQ(config.absorption, 0.1);
    EXPECT_EQ(config.head_cone_degrees, 15.0);
    // The request above sets nothing for these three, so they are the sweep's fixed settings. They
    // match those used for the single evaluation in the optimizer tests.
    EXPECT_EQ(config.max_bounces, 16u);
    EXPECT_EQ(config.min_energy, 1e-4);
    EXPECT_EQ(config.fire_threshold_degrees, 0.5);
    EXPECT_TRUE(config.with_fire);
    // The request asks for fire only, so a candidate's analysis is expected to leave out the tilt
    // views and maps.
    EXPECT_FALSE(config.with_tilt_views);
    EXPECT_FALSE(config.with_maps);
  }
}

// The parameters are the four measures that enter the merit. The constants below are only copied
// to the candidate: the expected merits are reached without them.
optics::OpticalReport report_of(double cos, double tilt, double scintillation, double fire) {
  optics::OpticalReport report;
  report.cos_brightness = cos;
  report.tilt_brightness = tilt;
  report.scintillation = scintillation;
  report.fire = fire;
  report.iso_brightness = 0.7;
  report.leakage = 0.2;
  report.lost = 0.1;
  report.tilt_views.resize(19);
  return report;
}

TEST(CandidateMetrics, CopiesTheMeasuresAndScores) {
  AngleMeritCandidate candidate;
  // The candidate is filled in place. The volume is passed separately from the optical report, and
  // under the balanced preset it is copied but does not affect the merit.
  detail::fill_candidate_metrics(candidate, report_of(0.6, 0.5, 0.2, 0.1), 0.15,
                                 MeritPreset::balanced);
  EXPECT_EQ(candidate.cos_brightness, 0.6);
  EXPECT_EQ(candidate.tilt_brightness, 0.5);
  EXPECT_EQ(candidate.scintillation, 0.2);
  EXPECT_EQ(candidate.fire, 0.1);
  EXPECT_EQ(candidate.iso_brightness, 0.7);
  EXPECT_EQ(candidate.leakage, 0.2);
  EXPECT_EQ(candidate.lost, 0.1);
  EXPECT_EQ(candidate.volume_ratio, 0.15);
  // 0.4·0.6 + 0.3·0.5 + 0.15·0.2 + 0.15·0.1 = 0.435
  EXPECT_NEAR(candidate.merit, 0.435, 1e-15);
}

TEST(CandidateMetrics, YieldBlendsInTheVolume) {
  // Weighted merit 0.45·0.6 + 0.3·0.5 + 0.15·0.2 + 0.1·0.1 = 0.46.
  struct Case {
    double volume, merit;
  };
  // The yield merit is 0.8 of the weighted merit plus 0.2 · min(volume / 0.3, 1). A volume of 0.15
  // adds 0.1 and gives 0.468; from 0.3 upwards the bonus stays at 0.2, so 0.3 and 0.9 both give
  // 0.568.
  for (const Case c : {Case{0.15, 0.8 * 0.46 + 0.1}, Case{0.3, 0.8 * 0.46 + 0.2},
                       Case{0.9, 0.8 * 0.46 + 0.2}, Case{0.0, 0.8 * 0.46}}) {
    AngleMeritCandidate candidate;
    detail::fill_candidate_metrics(candidate, report_of(0.6, 0.5, 0.2, 0.1), c.volume,
                                   MeritPreset::yield);
    EXPECT_NEAR(candidate.merit, c.merit, 1e-15) << c.volume;
  }
}

// The merit is set independently of the measures, so a test can make the best by merit differ from
// the front. Scintillation keeps its default.
AngleMeritCandidate candidate(double merit, double cos, double tilt, double fire, double volume,
                              bool below = false, bool valid = true) {
  AngleMeritCandidate c;
  c.valid = valid;
  c.below_critical = below;
  c.merit = merit;
  c.cos_brightness = cos;
  c.tilt_brightness = tilt;
  c.fire = fire;
  c.volume_ratio = volume;
  return c;
}

TEST(Choose, BelowCriticalCandidatesStepAsideWhenOthersExist) {
  std::vector<AngleMeritCandidate> candidates{
      candidate(0.9, 0.9, 0.9, 0.9, 0.9, true), candidate(0.5, 0.5, 0.5, 0.5, 0.5),
      candidate(0.6, 0.4, 0.4, 0.4, 0.4), candidate(0.99, 1, 1, 1, 1, false, false)};
  std::vector<std::size_t> pareto;
  // Candidate 3 is invalid and candidate 0 is below critical, so their higher merits do not count.
  // Of the remaining two, candidate 2 wins on merit, 0.6 to 0.5, yet candidate 1 is better in all
  // four measures and stands alone on the front. The best therefore need not be on the front.
  EXPECT_EQ(detail::choose(candidates, pareto), 2u);
  EXPECT_EQ(pareto, (std::vector<std::size_t>{1}));
  EXPECT_FALSE(candidates[0].on_pareto_front);
  EXPECT_TRUE(candidates[1].on_pareto_front);
  EXPECT_FALSE(candidates[2].on_pareto_front);
  EXPECT_FALSE(candidates[3].on_pareto_front);
}

TEST(Choose, AllBelowCriticalStayEligible) {
  std::vector<AngleMeritCandidate> candidates{candidate(0.3, 0.3, 0.3, 0.3, 0.3, true),
                                              candidate(0.7, 0.7, 0.7, 0.7, 0.7, true)};
  std::vector<std::size_t> pareto;
  // With no candidate above the critical angle, the flag stops excluding them and the usual rules
  // apply. Otherwise such a sweep would have no best.
  EXPECT_EQ(detail::choose(candidates, pareto), 1u);
  EXPECT_EQ(pareto, (std::vector<std::size_t>{1}));
}

TEST(Choose, EqualMeritKeepsTheFirstAndCloseMeasuresShareTheFront) {
  std::vector<AngleMeritCandidate> candidates{candidate(0.5, 0.5, 0.5, 0.5, 0.5),
                                              candidate(0.5, 0.50005, 0.5, 0.5, 0.49995),
                                              candidate(0.2, 0.6, 0.1, 0.1, 0.1)};
  std::vector<std::size_t> pareto;
  // Equal merit does not replace an earlier choice, so the result depends on the order of the
  // candidates.
  EXPECT_EQ(detail::choose(candidates, pareto), 0u);
  // The first two differ by less than 1e-4 everywhere; the third is best in
  // COS brightness, so nothing dominates it either.
  EXPECT_EQ(pareto, (std::vector<std::size_t>{0, 1, 2}));
}

// Better by 0.1 in one measure and worse by 0.00005 (within the 1e-4 slack)
// in another still dominates: the second candidate leaves the front,
// whichever measure it is slightly better in.
TEST(Choose, BetterInOneMeasureAndWorseWithinTheSlackInAnotherDominates) {
  // Runs the 12 ordered pairs of different measures, so a dominance check that treats one measure
  // differently from the others fails for some pair.
  for (std::size_t worse = 0; worse < 4; ++worse) {
    for (std::size_t better = 0; better < 4; ++better) {
      if (better == worse) continue;
      SCOPED_TRACE(testing::Message() << "worse in " << worse << ", better in " << better);
      // The indices follow the helper's parameters: COS brightness, tilt brightness, fire, volume.
      // For worse 0 and better 1, the strong candidate is 0.5, 0.6, 0.5, 0.5 and the weak one
      // 0.50005, 0.5, 0.5, 0.5.
      double strong[4] = {0.5, 0.5, 0.5, 0.5};
      double weak[4] = {0.5, 0.5, 0.5, 0.5};
      strong[better] = 0.6;
      weak[worse] = 0.50005;
      // The weak candidate comes first, so the later one has to push it off the front.
      std::vector<AngleMeritCandidate> candidates{
          candidate(0.4, weak[0], weak[1], weak[2], weak[3]),
          candidate(0.5, strong[0], strong[1], strong[2], strong[3])};
      std::vector<std::size_t> pareto;
      EXPECT_EQ(detail::choose(candidates, pareto), 1u);
      EXPECT_EQ(pareto, (std::vector<std::size_t>{1}));
      EXPECT_FALSE(candidates[0].on_pareto_front);
    }
  }
}

TEST(Choose, NothingValidMeansNoBestAndNoFront) {
  std::vector<AngleMeritCandidate> candidates(4);
  // The leftover 7 shows that the output list is cleared even when nothing is chosen.
  std::vector<std::size_t> pareto{7};
  EXPECT_FALSE(detail::choose(candidates, pareto));
  EXPECT_TRUE(pareto.empty());
  // A valid candidate with merit 0 still beats the starting -1.
  candidates[2].valid = true;
  EXPECT_EQ(detail::choose(candidates, pareto), 2u);
}

}  // namespace
}  // namespace orvel::authoring
