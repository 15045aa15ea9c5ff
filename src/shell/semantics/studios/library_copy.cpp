/*
 * Copies a design under newly generated identities and offers the copy to the Work, reporting
 * whether both steps succeeded.
 */
#include "shell/semantics/studios/library_copy.hpp"

#include <utility>

namespace orvel::shell {

bool add_library_copy(WorkstationModel& model, const domain::Design& design) {
  base::IdGenerator ids;
  base::Expected<domain::Design> copy = domain::copy_design(design, ids);
  return copy && model.add_generated_design(std::move(*copy)).has_value();
}

}  // namespace orvel::shell
