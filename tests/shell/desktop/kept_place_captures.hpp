#pragma once

// What the captures of the scripted runs "studio_over_the_viewport",
// "studio_over_the_dragged_viewport" and "wheel_past_the_keyboard" must
// show on either presenter, besides every
// step passing its screen audit: the viewport keeps the keyboard beneath
// every studio and back from it; the places the wheel scrolled away lie out
// of their pane's view while the audit passes them.

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "driver.hpp"
#include "keys_after_overlays_captures.hpp"

namespace orvel::shell::desktop::testing {

// Each step's semantics capture, in step order.
template <typename Each>
void each_captured_step(const std::filesystem::path& capture, Each each) {
  const nlohmann::json manifest = nlohmann::json::parse(read_file(capture / "manifest.json"));
  for (const nlohmann::json& step : manifest.at("steps")) {
    each(step.at("name").get<std::string>(), read_file(capture / step.at("semantics").get<std::string>()));
  }
}

// The id the capture's "focus=" line names.
inline std::string captured_focus(const std::string& semantics) {
  const std::size_t at = semantics.find("\nfocus=");
  if (at == std::string::npos) return {};
  const std::size_t from = at + 7;
  return semantics.substr(from, semantics.find('\n', from) - from);
}

// The top and bottom of the node's bounds, when it was drawn.
inline std::optional<std::array<double, 2>> captured_span(const std::string& line) {
  const std::size_t at = line.find("|bounds=");
  if (at == std::string::npos) return std::nullopt;
  std::array<double, 4> numbers{};
  const char* from = line.data() + at + 8;
  const char* end = line.data() + line.size();
  for (double& number : numbers) {
    const auto [next, error] = std::from_chars(from, end, number);
    if (error != std::errc()) return std::nullopt;
    from = next + 1;
  }
  return std::array<double, 2>{numbers[1], numbers[1] + numbers[3]};
}

// The states the node's line lists.
inline std::set<std::string> captured_states(const std::string& line) {
  std::set<std::string> states;
  const std::size_t at = line.find("|states=");
  if (at == std::string::npos) return states;
  const std::size_t from = at + 8;
  std::string_view list(line.data() + from, line.find('|', from) == std::string::npos ? line.size() - from
                                                                                      : line.find('|', from) - from);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    states.emplace(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return states;
}

inline void expect_viewport_kept_beneath_studios(const std::filesystem::path& capture) {
  std::size_t steps = 0;
  std::size_t studios = 0;
  each_captured_step(capture, [&](const std::string& name, const std::string& semantics) {
    ++steps;
    if (name.ends_with(": keys in the studio turn no hidden stone")) ++studios;
    EXPECT_EQ(captured_focus(semantics), "viewport") << "step " << steps << " (" << name << ")";
  });
  EXPECT_GE(studios, 2u) << "the run went into the studios";
}

inline void expect_places_wheeled_out_of_view(const std::filesystem::path& capture) {
  struct Left {
    std::string_view step;
    std::string_view place;  // empty: the focused one
    std::string_view pane;
  };
  constexpr std::array<Left, 4> left{{
      {"The wheel scrolled the tree to its top: the last tier keeps the keyboard", "", "project.tree"},
      {"The wheel scrolled the table to its top: the chosen facet out of view",
       "facet.many_tiers/t/generator-1/index-096", "facet.table"},
      {"The wheel scrolled the Inspector down: the L/W box keeps the keyboard", "", "inspector"},
      {"The wheel over the footer scrolled the Inspector down: the L/W box keeps the keyboard", "", "inspector"},
  }};
  std::size_t found = 0;
  each_captured_step(capture, [&](const std::string& name, const std::string& semantics) {
    for (const Left& one : left) {
      if (name != one.step) continue;
      ++found;
      const std::string place = one.place.empty() ? captured_focus(semantics) : std::string(one.place);
      const std::string line = node_line(semantics, place);
      ASSERT_FALSE(line.empty()) << name << ": " << place;
      if (captured_states(line).contains("offscreen")) continue;
      const auto span = captured_span(line);
      const auto pane = captured_span(node_line(semantics, std::string(one.pane)));
      ASSERT_TRUE(span && pane) << name << ": " << line;
      EXPECT_TRUE((*span)[1] <= (*pane)[0] || (*span)[0] >= (*pane)[1])
          << name << ": " << place << " still in the view of " << one.pane;
    }
  });
  EXPECT_EQ(found, left.size());
}

}  // namespace orvel::shell::desktop::testing
