#pragma once

// What the captures of the scripted run "keys_after_overlays" must show on
// either presenter. On the public brilliant the viewport is clicked, then
// six times a menu or the New design dialog comes and goes (the Design menu
// clicked, then Esc; F10, Down, Esc, Esc; Alt+D, N, Esc; Alt+D, N, Cancel;
// the menu's New design, then Esc; the same, then Cancel) and Left is
// pressed. Each time the window is left as it was before the menu opened,
// and Left turns the stone: its picture and where the marked facets stand
// on the screen both move.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver.hpp"

namespace orvel::shell::desktop::testing {

// The line of a semantics capture that describes the node `id`.
inline std::string node_line(const std::string& semantics, const std::string& id) {
  const std::size_t at = semantics.find("  " + id + "|");
  if (at == std::string::npos) return {};
  return semantics.substr(at, semantics.find('\n', at) - at);
}

inline void expect_keys_after_overlays_captures(const std::filesystem::path& capture) {
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  const nlohmann::json& steps = manifest.at("steps");
  const auto file = [&](std::size_t step, const char* kind) {
    return read_file(capture / steps.at(step).at(kind).get<std::string>());
  };
  const auto marked = [&](std::size_t step) { return node_line(file(step, "semantics"), "viewport.selection"); };
  std::vector<std::size_t> lefts;
  for (std::size_t step = 0; step < steps.size(); ++step) {
    if (steps[step].at("name") == "Press Left") lefts.push_back(step);
  }
  ASSERT_EQ(lefts.size(), 6u);
  // The keyboard on the viewport: the step before the first menu opens.
  std::size_t before = 1;
  ASSERT_EQ(steps.at(before).at("name"), "The keyboard on the viewport");
  for (const std::size_t left : lefts) {
    SCOPED_TRACE("step " + std::to_string(left + 1));
    const std::size_t closed = left - 1;
    EXPECT_EQ(file(closed, "image"), file(before, "image")) << "the window as it was before the menu opened";
    EXPECT_NE(file(left, "image"), file(closed, "image")) << "Left turns the stone";
    ASSERT_FALSE(marked(left).empty());
    EXPECT_NE(marked(left), marked(closed)) << "the marked facets move on the screen";
    before = left;
  }
}

}  // namespace orvel::shell::desktop::testing
