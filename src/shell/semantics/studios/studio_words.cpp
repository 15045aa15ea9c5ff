// How the studios write their numbers.
#include "shell/semantics/studios/studio_words.hpp"

namespace orvel::shell {

std::string studio_number(domain::display::Quantity quantity, double x, std::string_view unit) {
  std::string text = domain::display::shown(quantity, x, '.');
  if (!text.empty()) text += unit;
  return text;
}

}  // namespace orvel::shell
