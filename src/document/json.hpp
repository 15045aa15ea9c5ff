#pragma once

// What the readers and writers of the project file and the machine archive
// share: parsing a member's JSON under a nesting limit, the check for
// non-finite numbers, keeping the members a reader does not recognise and
// writing them back, the overlay of preserved content onto a written object,
// and the descriptor by which a manifest names, sizes and hashes a member.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/base.hpp"
#include "document/detail/indexed_ordered_map.hpp"

namespace orvel::document {

// Objects keep their members in the order they were inserted, so a document
// is written back in the order it was read or built; large objects carry a
// key index, so building or searching them stays linear in their size.
using Json = nlohmann::basic_json<detail::IndexedOrderedMap>;

// How the calling reader wants its findings labelled.
struct DiagnosticContext {
  std::string component;          // prefix of every message_key ("project")
  std::string component_version;  // copied into every diagnostic
  base::Code non_finite_code;     // raised for a parsed infinity or NaN
};

// A member a reader did not recognise, kept as its key and compact JSON text
// so that a save writes it back unchanged.
struct UnknownField {
  std::string key;
  std::string text;

  friend bool operator==(const UnknownField&, const UnknownField&) = default;
};

// The module's one diagnostic: severity error, the context's labels.
base::Diagnostic error(const DiagnosticContext& context, base::Code code, std::string_view subject);

// Parses `text` as one JSON document in time linear in its size. Nesting
// deeper than `max_depth` is refused while parsing
// ("json_depth_limit_exceeded"), before the deep structure is built: no
// value, key or container may lie inside more than `max_depth` containers
// (so 64 allows 64 arrays around a number, and 65 empty ones). Malformed text gives
// "invalid_json_document" and a non-finite number the context's `non_finite_code`. A key given
// twice keeps its first place and its last value. Never throws a JSON library exception.
base::Expected<Json> parse_json(std::string_view text, std::uint64_t max_depth,
                                std::string_view subject, const DiagnosticContext& context);

// True when no number anywhere in `value` is an infinity or NaN.
bool finite_json(const Json& value);

// Appends one field per member of `object` whose key is not in `known_keys`,
// in member order, each value as compact UTF-8 JSON. A value that is not an
// object has no members and appends nothing.
void collect_unknown(const Json& object, const std::set<std::string>& known_keys,
                     std::vector<UnknownField>& out);

// Writes preserved fields into `object` after the members already there; a
// member the writer produced always wins over a preserved one. A null
// `object` becomes an object when a field is written into it. The texts are
// those `collect_unknown` made; a malformed text is a programming error and
// throws the library's parse error.
void apply_unknown(Json& object, const std::vector<UnknownField>& fields);

// Merges `overlay` into `target`: objects member by member and recursively,
// anything else (arrays included) replaced whole. When either side is not an
// object, `target` becomes a copy of `overlay`.
void overlay_object(Json& target, const Json& overlay);

// Archive bytes as text and back, byte for byte, with no check.
std::string as_string(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> as_bytes(std::string_view text);

// The manifest's descriptor of one member: "path", "media_type", "version",
// "size" and "content_hash", in that order.
Json member_descriptor(std::string_view path, std::string_view version,
                       std::span<const std::uint8_t> bytes, std::string_view media_type);

// The bytes of the member `descriptor` names, after checking that they have
// the recorded size and content hash. The pointer points into `members`. A
// descriptor that is not an object, or whose "path", "size" or
// "content_hash" has the wrong JSON type, gives
// "invalid_archive_member_descriptor"; "media_type" and "version" are left to
// the caller.
base::Expected<const std::vector<std::uint8_t>*> verified_member(
    const std::map<std::string, std::vector<std::uint8_t>>& members, const Json& descriptor,
    const DiagnosticContext& context);

}  // namespace orvel::document
