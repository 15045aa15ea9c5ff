// Start stages: their names, the words of a failed stage, and the start
// fault list.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/platform/start_stage.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::StartFailure;
using detail::StartFaults;
using detail::StartStage;

TEST(StartStages, NamesAndWordsOfEveryStage) {
  // Every stage, one value beyond the table and the largest byte.
  std::string text;
  // Values 0 to 13 are the stages; 14 and 255 check that a value outside the table still gets a
  // name and words instead of a read past its end.
  for (unsigned value : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 255u}) {
    const auto stage = static_cast<StartStage>(value);
    text += "== " + std::to_string(value) + " " + std::string(detail::name(stage)) + "\n";
    // Each stage adds its name, then its words without a detail, with the injected-fault detail,
    // and last the words meant for the user.
    text += StartFailure{stage, ""}.words() + "\n";
    text += StartFailure{stage, std::string(StartFaults::injected)}.words() + "\n";
    text += StartFailure{stage, "the library's own words"}.user_words() + "\n";
  }
  // The whole text is compared at once, so a changed word or a stage added in between needs a
  // matching change to the golden file.
  EXPECT_EQ(text, golden("stage_words.txt"));
}

TEST(StartStages, TheCurrentStageIsTheOneLastEntered) {
  detail::enter_stage(StartStage::gpu_device);
  EXPECT_EQ(detail::current_stage(), StartStage::gpu_device);
  detail::enter_stage(StartStage::running);
  EXPECT_EQ(detail::current_stage(), StartStage::running);
  // The current stage outlives the test, so it is put back for tests that run later in the same
  // process.
  detail::enter_stage(StartStage::sdl_init);
}

// A fault list and its parsed form; nullopt means that the whole list is refused, not just the bad
// entry.
struct FaultCase {
  std::string list;
  std::optional<StartFaults> expected;
};

class FaultList : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultList, ParsesToItsFaults) {
  EXPECT_EQ(StartFaults::parse(GetParam().list), GetParam().expected) << GetParam().list;
}

// A stage's number is its bit position: stage 11 gives 1 << 11, which is 2048. The mask has 32
// bits, so stage numbers must stay below 32.
constexpr std::uint32_t bit(StartStage stage) { return 1U << static_cast<unsigned>(stage); }

// The braces hold the stage mask, then crash, then overflow. Repeats change nothing and a single
// comma at the end is allowed, but an empty entry elsewhere refuses the list. Names must match
// exactly in case and blanks. \"running\" is a stage, yet it cannot be chosen to fail.
INSTANTIATE_TEST_SUITE_P(
    Table, FaultList,
    ::testing::Values(
        FaultCase{"", StartFaults{}},
        FaultCase{"window", StartFaults{bit(StartStage::window), false, false}},
        FaultCase{"window,gpu_device,crash",
                  StartFaults{bit(StartStage::window) | bit(StartStage::gpu_device), true, false}},
        FaultCase{"window,", StartFaults{bit(StartStage::window), false, false}},
        FaultCase{"overflow,overflow", StartFaults{0, false, true}},
        FaultCase{"sdl_init,first_frame",
                  StartFaults{bit(StartStage::sdl_init) | bit(StartStage::first_frame), false,
                              false}},
        FaultCase{"window,window", StartFaults{bit(StartStage::window), false, false}},
        FaultCase{",window", std::nullopt}, FaultCase{"window,,gpu_device", std::nullopt},
        FaultCase{"Window", std::nullopt}, FaultCase{" window", std::nullopt},
        FaultCase{"running", std::nullopt}, FaultCase{"sdl_init,nowhere", std::nullopt},
        FaultCase{",", std::nullopt}, FaultCase{"window,,", std::nullopt}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(StartFaults, FailsOnlyTheChosenStages) {
  const auto faults = StartFaults::parse("window,imgui_renderer");
  ASSERT_TRUE(faults);
  for (unsigned value = 0; value < 14; ++value) {
    const auto stage = static_cast<StartStage>(value);
    // The two chosen stages have the numbers 1 and 11; the other twelve must not fail.
    EXPECT_EQ(faults->fails(stage), value == 1 || value == 11) << value;
  }
  // Shifting a 32-bit value by 200 is undefined, so a stage beyond the mask has to be answered
  // without the shift.
  EXPECT_FALSE(faults->fails(static_cast<StartStage>(200)));
}

TEST(StartFaults, NothingIsInjectedWithoutTheOption) {
  const StartFaults none{};
  for (unsigned value = 0; value < 14; ++value)
    EXPECT_FALSE(none.fails(static_cast<StartStage>(value)));
  EXPECT_FALSE(none.crash);
  EXPECT_FALSE(none.overflow);
  // And the real executable runs through to its exit code without a crash
  // line or note.
  const Driver driver;
  // The note path lies in the driver's own home, and the last check relies on it not existing
  // beforehand.
  const Ended ended = driver.run({"--smoke", "--crash-note", (driver.home() / "n").string()});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(beyond_start(ended), std::vector<nlohmann::json>{}) << ended.out;
  EXPECT_FALSE(std::filesystem::exists(driver.home() / "n"));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
