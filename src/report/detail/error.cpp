// The report's diagnostic builder.

#include "report/detail/error.hpp"

namespace orvel::report::detail {

base::Diagnostic error(base::Code code, std::string_view subject) {
  return base::raised("report", component_version, code, subject);
}

}  // namespace orvel::report::detail
