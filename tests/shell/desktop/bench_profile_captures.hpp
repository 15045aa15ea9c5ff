#pragma once

// What the captures of the scripted run "bench_profile_keys" must show on
// either presenter: five notches cut, the machine profile opened, Space,
// Space, Tab three times, Enter (gear 80), keypad Enter, Right, Left and
// Escape in it, then the profile opened again, gear 96 clicked and Escape.
// The Bench behind the profile never cuts: the captures where only the
// count could have moved are the same image.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "driver.hpp"

namespace orvel::shell::desktop::testing {

inline void expect_bench_profile_captures(const std::filesystem::path& capture) {
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  const nlohmann::json& steps = manifest.at("steps");
  ASSERT_EQ(steps.size(), 23u);
  const auto image = [&](std::size_t step) {
    return read_file(capture / steps.at(step - 1).at("image").get<std::string>());
  };
  const auto name = [&](std::size_t step) { return steps.at(step - 1).at("name").get<std::string>(); };
  // The fifth Space cuts: the count drawn moves.
  EXPECT_NE(image(7), image(6)) << name(7);
  // Space twice in the open profile: nothing moves behind it.
  EXPECT_EQ(image(9), image(8)) << name(9);
  EXPECT_EQ(image(10), image(8)) << name(10);
  // Enter presses the profile's gear 80 (its gear warning shows) ...
  EXPECT_NE(image(14), image(13)) << name(14);
  // ... and keypad Enter presses it again, Right and Left walk the gears
  // and back: nothing else moves.
  EXPECT_EQ(image(15), image(14)) << name(15);
  EXPECT_EQ(image(17), image(14)) << name(17);
  // Escape closes the profile.
  EXPECT_NE(image(18), image(14)) << name(18);
  // Opened again with gear 96 chosen, it is as it was when first opened,
  // and closed the Bench is as the five notches left it: "5 / 12 cut".
  EXPECT_EQ(image(20), image(8)) << name(20);
  EXPECT_EQ(image(21), image(7)) << name(21);
  EXPECT_EQ(image(22), image(7)) << name(22);
}

}  // namespace orvel::shell::desktop::testing
