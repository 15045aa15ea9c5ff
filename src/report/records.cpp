// Tokens of the report's stored enumerations.

#include "report/detail/records.hpp"

namespace orvel::report {

std::string_view token(PageSize size) noexcept {
  return size == PageSize::a4 ? std::string_view{"a4"} : std::string_view{"letter"};
}

char decimal_separator(DisplayLocale locale) noexcept {
  return locale == DisplayLocale::decimal_comma ? ',' : '.';
}

}  // namespace orvel::report
