#pragma once

// Small Gem Cut Studio files written by hand for the reader and import tests.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvel::compatibility::gcs::fixture {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string document(std::string_view body,
                            std::string_view index = "<index gear=\"96\"/>") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GemCutStudio version=\"1\">" +
         std::string(index) + std::string(body) + "</GemCutStudio>\n";
}

// A table at depth 0.6 given by its stored normal.
inline constexpr std::string_view table_tier =
    "<tier angle=\"0\" depth=\"0.6\" name=\"Table\"><facet nx=\"0\" ny=\"0\" nz=\"1\"/></tier>";

}  // namespace orvel::compatibility::gcs::fixture
