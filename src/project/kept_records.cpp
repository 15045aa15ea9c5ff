// Merging written records with the records kept from the last load.

#include "project/detail/kept_records.hpp"

namespace orvel::project::detail {

Json merge_by_position(const Json& kept, const Json& written) {
  if (!kept.is_array() || !written.is_array()) return written;
  Json merged = written;
  for (std::size_t i = 0; i < kept.size() && i < written.size(); ++i) {
    Json result = kept[i];
    document::overlay_object(result, written[i]);
    merged[i] = std::move(result);
  }
  return merged;
}

}  // namespace orvel::project::detail
