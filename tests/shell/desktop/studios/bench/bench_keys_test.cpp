// The Bench's keys through the window's own routing: SDL key events go
// through the input handler, as in a run, into a whole workstation frame
// drawn headless with the Bench shown over the panes, while the model's
// focus rests on a tier row of the covered project tree.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/desktop/bench_profile_captures.hpp"
#include "shell/desktop/studio_keys_fixture.hpp"
#include "shell/desktop/studios/bench/bench_panel.hpp"
#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

constexpr const char* bench_window = "Bench Mode — Cutting Assistant###BenchMode";

class BenchKeys : public StudioKeys {
 public:
  BenchKeys() : StudioKeys(Workspace::bench) {}
  void click_in_bench() { click_margin(bench_window); }
  std::uint64_t cut() const { return bench_cut_notches(memory.bench.assistant); }
};

// Each of the three keys cuts one notch and steps on, as the Bench's hint
// says, from the moment the Bench is shown and again after a click in it;
// Enter must not go to the covered tree's row and take the focus away.
TEST(BenchKeys, EnterKeypadEnterAndSpaceEachCutOneNotchBeforeAndAfterAClick) {
  BenchKeys b;
  b.frames(4);
  const std::string focused(b.station.model.focus().focused());
  ASSERT_TRUE(focused.starts_with("tier.")) << focused;
  ASSERT_GT(bench_total_notches(b.memory.bench.assistant), 6u);
  std::uint64_t expected = 0;
  for (const bool clicked : {false, true}) {
    SCOPED_TRACE(clicked ? "after a click in the Bench" : "before any click");
    if (clicked) b.click_in_bench();
    for (const SDL_Keycode key : {SDLK_RETURN, SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE}) {
      b.press(key);
      EXPECT_EQ(b.cut(), ++expected) << SDL_GetKeyName(key);
    }
  }
  // The covered tree's row was never activated through the Bench's keys.
  EXPECT_EQ(std::string(b.station.model.focus().focused()), focused);
}

// Keys the Bench has no use for leave it holding its keys: the next Space
// still cuts.
TEST(BenchKeys, AKeyTheBenchDoesNotUseLeavesItsKeysWithIt) {
  BenchKeys b;
  b.frames(4);
  for (const SDL_Keycode other : {SDLK_TAB, SDLK_DOWN, SDLK_HOME, SDLK_A}) {
    SCOPED_TRACE(SDL_GetKeyName(other));
    const std::uint64_t before = b.cut();
    b.press(other);
    EXPECT_EQ(b.cut(), before);
    b.press(SDLK_SPACE);
    EXPECT_EQ(b.cut(), before + 1);
  }
}

// With the first tier selected and the model's focus moved on to the
// second tier's row of the covered tree, Tab and Enter stay with the Bench:
// a Tab reaching the tree would walk its focus on, an Enter would select the
// focused row. Each Enter still cuts one notch.
TEST(BenchKeys, TabAndEnterLeaveTheTreesFocusAndTheSelectedTierAsTheyWere) {
  BenchKeys b;
  const std::vector<domain::Tier>& tiers = b.station.application.project().designs.front().tiers;
  ASSERT_GE(tiers.size(), 2u);
  const std::string selected = tiers.front().id.to_string();
  const std::string second_row = ids::tier_row(tiers[1].id);
  ASSERT_TRUE(b.station.model.focus().activate(FocusDomain::panels, second_row));
  b.frames(4);
  ASSERT_EQ(std::string(b.station.model.focus().focused()), second_row);
  ASSERT_NE(b.station.model.selected_tier(), nullptr);
  ASSERT_EQ(b.station.model.selected_tier()->id.to_string(), selected);
  std::uint64_t expected = 0;
  for (const SDL_Keycode key : {SDLK_TAB, SDLK_RETURN, SDLK_TAB, SDLK_RETURN}) {
    SCOPED_TRACE(SDL_GetKeyName(key));
    b.press(key);
    if (key == SDLK_RETURN) ++expected;
    EXPECT_EQ(b.cut(), expected);
    EXPECT_EQ(std::string(b.station.model.focus().focused()), second_row);
    ASSERT_NE(b.station.model.selected_tier(), nullptr);
    EXPECT_EQ(b.station.model.selected_tier()->id.to_string(), selected);
  }
}

// The same keys through the real program, the Bench opened at start over
// the starter: the progress drawn moves on with every Enter, keypad Enter
// and Space, before any click, after a Tab and after a click in the Bench.
TEST(BenchKeysScript, EveryCuttingKeyMovesTheProgressOnScreen) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "bench_keys";
  const Ended ended =
      run_script(driver, run_scripts / "bench_keys.json", capture, {}, {"ORVEL_OPEN_BENCH=1"});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  const nlohmann::json& steps = manifest.at("steps");
  ASSERT_EQ(steps.size(), 11u);
  const auto image = [&](std::size_t index) {
    return read_file(capture / steps.at(index - 1).at("image").get<std::string>());
  };
  // Steps 2, 3, 4, 6, 8, 9 and 10 are the cutting keys.
  for (const std::size_t pressed : {2u, 3u, 4u, 6u, 8u, 9u, 10u}) {
    EXPECT_NE(image(pressed), image(pressed - 1)) << steps.at(pressed - 1).at("name");
  }
}

// The machine profile opened over the Bench through the real program, the
// Bench chosen from the workspace row (Ctrl+6) over the starter: the keys
// pressed in the profile work its gears and never cut behind it.
TEST(BenchKeysScript, TheMachineProfileTakesItsKeysAndTheCountStays) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "bench_profile_keys";
  const Ended ended = run_script(driver, run_scripts / "bench_profile_keys.json", capture);
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  expect_bench_profile_captures(capture);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
