#pragma once

// Merging the records of a document just written with the same records of
// the text kept from the last load, so that members this version does not
// know stay with the record they were read with.

#include <string_view>
#include <vector>

#include "base/base.hpp"
#include "document/json.hpp"

namespace orvel::project::detail {

using document::Json;

// The identifier a record names under `key`, when it is an object holding
// an identifier text there.
template <class Tag>
std::optional<base::Id128<Tag>> record_identity(const Json& record, std::string_view key) {
  if (!record.is_object()) return std::nullopt;
  const auto found = record.find(key);
  if (found == record.end() || !found->is_string()) return std::nullopt;
  auto parsed = base::Id128<Tag>::parse(found->get_ref<const std::string&>());
  if (!parsed) return std::nullopt;
  return *parsed;
}

// True when both records name the same identifier under `key`.
template <class Tag>
bool same_identity(const Json& kept, const Json& written, std::string_view key) {
  const auto a = record_identity<Tag>(kept, key);
  const auto b = record_identity<Tag>(written, key);
  return a && b && *a == *b;
}

// Records without an identity: the i-th written record is laid over the
// i-th kept one; records past the shorter array are the written ones.
Json merge_by_position(const Json& kept, const Json& written);

// Each written record is laid over the first kept record of the same
// identity not yet used; a record without one is written as it is.
template <class Tag>
Json merge_by_identity(const Json& kept, const Json& written, std::string_view key) {
  if (!kept.is_array() || !written.is_array()) return written;
  std::vector<bool> used(kept.size(), false);
  Json merged = Json::array();
  for (const Json& record : written) {
    Json result = record;
    const auto identity = record_identity<Tag>(record, key);
    for (std::size_t i = 0; identity && i < kept.size(); ++i) {
      if (used[i] || record_identity<Tag>(kept[i], key) != identity) continue;
      used[i] = true;
      result = kept[i];
      document::overlay_object(result, record);
      break;
    }
    merged.push_back(std::move(result));
  }
  return merged;
}

}  // namespace orvel::project::detail
