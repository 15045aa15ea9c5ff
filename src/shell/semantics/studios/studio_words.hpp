#pragma once

// How the studios write their numbers.

#include <string>
#include <string_view>

#include "domain/domain.hpp"

namespace orvel::shell {

// A number as every studio writes it: the system's rounding for its kind
// of quantity, with "." whatever the workstation's numeric locale (the
// studios' figures are read beside the machines' own, which use "."), then
// `unit` as given (" mm", " ct", "%", "°").
std::string studio_number(domain::display::Quantity quantity, double x, std::string_view unit = {});

}  // namespace orvel::shell
