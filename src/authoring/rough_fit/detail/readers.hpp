#pragma once

// The rough readers with the triangle limit as an argument, so the refusal
// of an oversized mesh can be shown on a small one.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "authoring/rough_fit/rough_fit.hpp"

namespace orvel::authoring::detail {

RoughRead read_rough_obj(std::string_view text, std::string name, std::size_t limit);

RoughRead read_rough_stl(std::span<const std::uint8_t> bytes, std::string name, std::size_t limit);

}  // namespace orvel::authoring::detail
