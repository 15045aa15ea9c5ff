// Reading and writing the JSON documents of the project file and machine archive.

#include "document/json.hpp"

#include <cmath>
#include <utility>

#include "base/base.hpp"

namespace orvel::document {

base::Diagnostic error(const DiagnosticContext& context, base::Code code,
                       std::string_view subject) {
  return base::raised(context.component, context.component_version, code, subject);
}

namespace {

// Builds the document from the parser's events and stops the parse at the
// first element that lies inside more than `max_depth` containers, so
// hostile nesting is never built. Depth is counted as the library's own
// callbacks count it: the number of containers open when the element starts.
class DepthLimitedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit DepthLimitedBuilder(std::uint64_t max_depth) : max_depth_(max_depth) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(number_integer_t value) { return put(value); }
  bool number_unsigned(number_unsigned_t value) { return put(value); }
  bool number_float(number_float_t value, const string_t&) {
    // Checked as it arrives, sparing a second walk over the whole document.
    if (!std::isfinite(value)) non_finite_ = true;
    return put(value);
  }
  bool string(string_t& value) { return put(std::move(value)); }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    if (!within_limit()) return false;
    // An existing member keeps its place and takes the new value.
    member_ = &(*open_.back())[name];
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  bool too_deep() const noexcept { return too_deep_; }
  bool non_finite() const noexcept { return non_finite_; }
  Json& result() noexcept { return root_; }

 private:
  bool within_limit() {
    if (open_.size() > max_depth_) too_deep_ = true;
    return !too_deep_;
  }

  // Where the next value goes: the root, the end of the innermost array, or
  // the member whose key came last.
  template <class Value>
  Json* place(Value&& value) {
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<Json::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      return &elements.back();
    }
    *member_ = Json(std::forward<Value>(value));
    return member_;
  }

  template <class Value>
  bool put(Value&& value) {
    if (!within_limit()) return false;
    place(std::forward<Value>(value));
    return true;
  }

  bool open(Json::value_t kind) {
    if (!within_limit()) return false;
    // Parents never grow while a child is open, so these pointers stay valid.
    open_.push_back(place(kind));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  std::uint64_t max_depth_;
  bool too_deep_ = false;
  bool non_finite_ = false;
  Json root_;
  std::vector<Json*> open_;
  Json* member_ = nullptr;
};

}  // namespace

base::Expected<Json> parse_json(std::string_view text, std::uint64_t max_depth,
                                std::string_view subject, const DiagnosticContext& context) {
  DepthLimitedBuilder builder(max_depth);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                             /*strict=*/true, /*ignore_comments=*/false);
  } catch (const Json::exception&) {
    // Malformed input all the same, should the library throw.
    parsed = false;
  }
  if (builder.too_deep()) {
    return base::failure<Json>(error(context, "json_depth_limit_exceeded", subject));
  }
  // The library's lexer takes a zero byte for the end of the text, so "{}",
  // a zero byte and anything after it would pass as "{}". No JSON text holds
  // a zero byte.
  if (!parsed || text.find('\0') != std::string_view::npos) {
    return base::failure<Json>(error(context, "invalid_json_document", subject));
  }
  if (builder.non_finite()) {
    return base::failure<Json>(error(context, context.non_finite_code, subject));
  }
  return std::move(builder.result());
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
