// Reading and writing the JSON documents of the project file and machine archive.
#include "document/json.hpp"

#include <cmath>
#include <utility>

#include "base/stable.hpp"

namespace orvel::document {

base::Diagnostic error(const DiagnosticContext& context, base::Code code, std::string_view subject) {
  return base::raised(context.component, context.component_version, code, subject);
}

base::Expected<Json> parse_json(std::string_view text, std::uint64_t max_depth,
                                std::string_view subject, const DiagnosticContext& context) {
  // Once anything lies deeper than the limit, every container and key the
  // parser reports from then on is dropped, so hostile nesting is scanned
  // but never built. Parsing still runs to the end of the text.
  bool too_deep = false;
  const Json::parser_callback_t limit_depth = [&too_deep, max_depth](
                                                  int depth, Json::parse_event_t event, Json&) {
    if (depth >= 0 && static_cast<std::uint64_t>(depth) > max_depth) too_deep = true;
    if (!too_deep) return true;
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
      case Json::parse_event_t::key:
        return false;
      default:
        return true;
    }
  };

  Json parsed;
  try {
    parsed = Json::parse(text.begin(), text.end(), limit_depth, /*allow_exceptions=*/false,
                         /*ignore_comments=*/false);
  } catch (const Json::exception&) {
    // The parser reports malformed text by a discarded result; anything the
    // library still throws is malformed input all the same.
    if (too_deep) return base::failure<Json>(error(context, "json_depth_limit_exceeded", subject));
    return base::failure<Json>(error(context, "invalid_json_document", subject));
  }
  if (too_deep) return base::failure<Json>(error(context, "json_depth_limit_exceeded", subject));
  // The library's lexer takes a zero byte for the end of the text, so "{}",
  // a zero byte and anything after it would pass as "{}". No JSON text holds
  // a zero byte.
  if (parsed.is_discarded() || text.find('\0') != std::string_view::npos) {
    return base::failure<Json>(error(context, "invalid_json_document", subject));
  }
  if (!finite_json(parsed)) {
    return base::failure<Json>(error(context, context.non_finite_code, subject));
  }
  return parsed;
}

bool finite_json(const Json& value) {
  // An explicit stack: a value built in code may be nested deeper than any
  // parsed document is allowed to be.
  std::vector<const Json*> pending{&value};
  while (!pending.empty()) {
    const Json* current = pending.back();
    pending.pop_back();
    if (current->is_number_float()) {
      if (!std::isfinite(current->get<double>())) return false;
    } else if (current->is_structured()) {
      for (const Json& element : *current) pending.push_back(&element);
    }
  }
  return true;
}

void collect_unknown(const Json& object, const std::set<std::string>& known_keys,
                     std::vector<UnknownField>& out) {
  if (!object.is_object()) return;
  for (auto member = object.begin(); member != object.end(); ++member) {
    if (known_keys.contains(member.key())) continue;
    out.push_back(UnknownField{member.key(),
                               member.value().dump(-1, ' ', false, Json::error_handler_t::strict)});
  }
}

void apply_unknown(Json& object, const std::vector<UnknownField>& fields) {
  for (const UnknownField& field : fields) {
    if (object.is_object() && object.contains(field.key)) continue;
    // Only a member to write turns a null into an object: with nothing
    // preserved, what the writer produced stays exactly as it is.
    if (object.is_null()) object = Json::object();
    object[field.key] = Json::parse(field.text);
  }
}

void overlay_object(Json& target, const Json& overlay) {
  if (!target.is_object() || !overlay.is_object()) {
    target = overlay;
    return;
  }
  for (auto member = overlay.begin(); member != overlay.end(); ++member) {
    const auto existing = target.find(member.key());
    if (existing != target.end() && existing->is_object() && member->is_object()) {
      overlay_object(*existing, *member);
    } else {
      target[member.key()] = *member;
    }
  }
}

std::string as_string(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> as_bytes(std::string_view text) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
  return std::vector<std::uint8_t>(first, first + text.size());
}

Json member_descriptor(std::string_view path, std::string_view version,
                       std::span<const std::uint8_t> bytes, std::string_view media_type) {
  Json descriptor = Json::object();
  descriptor["path"] = std::string(path);
  descriptor["media_type"] = std::string(media_type);
  descriptor["version"] = std::string(version);
  descriptor["size"] = static_cast<std::uint64_t>(bytes.size());
  descriptor["content_hash"] = base::sha256(bytes);
  return descriptor;
}

base::Expected<const std::vector<std::uint8_t>*> verified_member(
    const std::map<std::string, std::vector<std::uint8_t>>& members, const Json& descriptor,
    const DiagnosticContext& context) {
  using Result = const std::vector<std::uint8_t>*;
  // Descriptors come from untrusted manifests: a member of the wrong JSON
  // type is a bad descriptor, never a library exception.
  if (!descriptor.is_object()) {
    return base::failure<Result>(error(context, "invalid_archive_member_descriptor", ""));
  }

  std::string path;
  if (const auto found = descriptor.find("path"); found != descriptor.end()) {
    if (!found->is_string()) {
      return base::failure<Result>(error(context, "invalid_archive_member_descriptor", ""));
    }
    path = found->get<std::string>();
  }
  const auto member = members.find(path);
  if (path.empty() || member == members.end()) {
    return base::failure<Result>(error(context, "missing_archive_member", path));
  }

  std::uint64_t size = 0;
  if (const auto found = descriptor.find("size"); found != descriptor.end()) {
    // A parsed count is an unsigned number; one set in code may be a signed
    // one that is not negative. Fractions and negative counts are not sizes.
    const bool count = found->is_number_unsigned() ||
                       (found->is_number_integer() && found->get<std::int64_t>() >= 0);
    if (!count) {
      return base::failure<Result>(error(context, "invalid_archive_member_descriptor", path));
    }
    size = found->get<std::uint64_t>();
  }
  if (size != member->second.size()) {
    return base::failure<Result>(error(context, "archive_member_size_mismatch", path));
  }

  std::string content_hash;
  if (const auto found = descriptor.find("content_hash"); found != descriptor.end()) {
    if (!found->is_string()) {
      return base::failure<Result>(error(context, "invalid_archive_member_descriptor", path));
    }
    content_hash = found->get<std::string>();
  }
  if (content_hash != base::sha256(std::span<const std::uint8_t>(member->second))) {
    return base::failure<Result>(error(context, "archive_member_hash_mismatch", path));
  }
  return &member->second;
}

}  // namespace orvel::document
