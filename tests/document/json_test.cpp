// Tests of reading and writing JSON documents.
#include "document/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

#include "base/base.hpp"
#include "support/mutation.hpp"

namespace orvel::document {
namespace {

using ::testing::ElementsAre;

// Checks parse_json and the helpers that work on its result by comparing compact dumps, diagnostic
// codes and raw bytes with expected values. Most parse and refusal tests pass the one diagnostic
// context declared here, and failure_code reduces a failed result to its code after checking the
// labels built from that context. Hand-written cases pin the depth limit, member order, unknown
// members, overlays and archive descriptors. Later tests turn each parse into an Outcome and
// compare parse_json with reference_parse, first on fixtures and then on mutated copies of them.
// The mutation tests also count how many inputs reached the interesting results, so a run that
// refuses everything fails.
const DiagnosticContext project_context{"project", "orvel-project-schema-v1.7",
                                        "non_finite_project_value"};

// The inner text ends up inside count arrays, so a scalar there sits at depth count. With an empty
// inner text the innermost array is itself the deepest element, at depth count - 1.
std::string nested_arrays(int count, std::string_view inner) {
  return std::string(count, '[') + std::string(inner) + std::string(count, ']');
}

// The one code of a one-element failure, after checking the labels every
// diagnostic of this module carries.
std::string failure_code(const base::Diagnostics& diagnostics, std::string_view subject) {
  // EXPECT_EQ does not stop the function, so the early return below is what keeps front() from
  // being called on an empty list. The empty string it returns equals none of the codes the
  // callers expect, so the calling test fails as well.
  EXPECT_EQ(diagnostics.size(), 1u);
  if (diagnostics.size() != 1) return {};
  const base::Diagnostic& diagnostic = diagnostics.front();
  EXPECT_EQ(diagnostic.severity, base::Severity::error);
  // The key is the context's first field, a dot and the code, for example
  // "project.invalid_json_document".
  EXPECT_EQ(diagnostic.message_key, "project." + diagnostic.code.string());
  EXPECT_EQ(diagnostic.component_version, "orvel-project-schema-v1.7");
  EXPECT_EQ(diagnostic.subject, subject);
  EXPECT_TRUE(diagnostic.parameters.empty());
  EXPECT_EQ(diagnostic.source_line, 0u);
  return diagnostic.code.string();
}

// One input for parse_json under a limit of 64. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores and must be unique in the list.
struct ParseCase {
  std::string name;
  std::string text;
  const char* code;  // null: parses
};

class JsonParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonParse, RefusesWhatItMustUnderTheDepthLimitOf64) {
  const ParseCase& c = GetParam();
  const auto parsed = parse_json(c.text, 64, "documents/designs.json", project_context);
  if (c.code == nullptr) {
    EXPECT_TRUE(parsed.has_value());
  } else {
    // ASSERT leaves the test here if the text parsed, since error() may be read only on a failed
    // result.
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(failure_code(parsed.error(), "documents/designs.json"), c.code);
  }
}

// Depth counts the containers around an element. The 1 in 64 arrays is at depth 64 and passes,
// while in 65 arrays it is at 65 and is refused. Of 65 empty arrays the innermost is at depth 64
// and passes, and a 66th puts it at 65. Once the limit is passed, the depth code wins over a
// syntax error that comes later in the text. The strings with a zero byte are given an explicit
// length, because construction from a plain literal would stop at that byte.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonParse,
    ::testing::Values(
        ParseCase{"empty", "", "invalid_json_document"},
        ParseCase{"open_brace", "{", "invalid_json_document"},
        ParseCase{"trailing_comma", "[1,]", "invalid_json_document"},
        ParseCase{"line_comment", "// note\n{}", "invalid_json_document"},
        ParseCase{"block_comment", "{/* note */}", "invalid_json_document"},
        ParseCase{"overflowing_number", "1e400", "invalid_json_document"},
        ParseCase{"zero_byte_after_the_document", std::string("{}\0", 3), "invalid_json_document"},
        ParseCase{"zero_byte_then_garbage", std::string("{}\0{{{", 6), "invalid_json_document"},
        ParseCase{"invalid_utf8", "\"\xff\"", "invalid_json_document"},
        ParseCase{"number_in_64_arrays", nested_arrays(64, "1"), nullptr},
        ParseCase{"number_in_65_arrays", nested_arrays(65, "1"), "json_depth_limit_exceeded"},
        ParseCase{"65_empty_arrays", nested_arrays(65, ""), nullptr},
        ParseCase{"66_empty_arrays", nested_arrays(66, ""), "json_depth_limit_exceeded"},
        ParseCase{"syntax_error_past_the_limit", nested_arrays(65, "1") + ",",
                  "json_depth_limit_exceeded"},
        ParseCase{"unclosed_past_the_limit", std::string(65, '[') + "1",
                  "json_depth_limit_exceeded"},
        ParseCase{"object_members_count_as_depth",
                  [] {
                    std::string text;
                    for (int i = 0; i < 65; ++i) text += "{\"a\":";
                    return text + "1" + std::string(65, '}');
                  }(),
                  "json_depth_limit_exceeded"}),
    [](const auto& info) { return info.param.name; });

// The text has a million opening brackets, so the refusal has to come while reading, before a
// value of that depth exists. The result is the same depth code as for one level too many.
TEST(JsonParseLimit, HostileNestingIsRefusedWithoutBuildingIt) {
  // A million levels would overflow any recursive build or destruction.
  const std::string text = nested_arrays(1'000'000, "0");
  const auto parsed = parse_json(text, 64, "manifest.json", project_context);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(failure_code(parsed.error(), "manifest.json"), "json_depth_limit_exceeded");
}

// The 1 is at depth 2, so a limit of 2 accepts it and a limit of 1 refuses it. This shows that the
// bound comes from the argument and is not fixed at 64.
TEST(JsonParseLimit, TheLimitIsTheGivenOne) {
  EXPECT_TRUE(parse_json("[[1]]", 2, "x", project_context).has_value());
  const auto parsed = parse_json("[[1]]", 1, "x", project_context);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(failure_code(parsed.error(), "x"), "json_depth_limit_exceeded");
}

TEST(JsonParseOrder, MembersKeepTheirOrderAndWriteBackByteForByte) {
  const std::string text =
      R"({"schema":"designs-v1","zeta":[3,1,2],"alpha":{"y":true,"b":null},"m":"é\u0001"})";
  const auto parsed = parse_json(text, 64, "d", project_context);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->dump(),
            "{\"schema\":\"designs-v1\",\"zeta\":[3,1,2],\"alpha\":{\"y\":true,"
            "\"b\":null},\"m\":\"é\\u0001\"}");
}

TEST(JsonFinite, FindsANonFiniteNumberAtAnyDepth) {
  // The last number is the largest unsigned 64-bit integer. It must count as finite although a
  // double cannot hold it exactly.
  Json value = Json::parse(R"({"a":[1,2.5,{"b":[-3]}],"c":18446744073709551615})");
  EXPECT_TRUE(finite_json(value));
  // JSON text cannot express NaN, so it is put into the parsed value in code, three containers
  // below the root, to show that the check descends through both objects and arrays.
  value["a"][2]["b"].push_back(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(finite_json(value));
  EXPECT_FALSE(finite_json(Json(-std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(finite_json(Json(std::numeric_limits<double>::max())));
}

TEST(JsonUnknownMembers, CollectKeepsTheUnrecognisedInOrderAsCompactText) {
  const Json object = Json::parse(R"({
    "a": { "nested" : [1, 2],
           "text": "Größe" },
    "b": 2,
    "c": "x"
  })");
  // The list starts with an entry so that the test can tell appending from replacing.
  std::vector<UnknownField> fields{{"earlier", "1"}};
  // Only "b" is known, so "a" and "c" are kept in document order. Each value is stored as compact
  // JSON text: the spaces inside "a" are gone, and the string "x" keeps its quotes.
  collect_unknown(object, {"b"}, fields);
  EXPECT_THAT(fields, ElementsAre(UnknownField{"earlier", "1"},
                                  UnknownField{"a", R"({"nested":[1,2],"text":"Größe"})"},
                                  UnknownField{"c", R"("x")"}));

  std::vector<UnknownField> none;
  // A value that is not an object has no members, so the list stays empty and nothing is thrown.
  collect_unknown(Json::parse("[1,2]"), {}, none);
  EXPECT_TRUE(none.empty());
}

TEST(JsonUnknownMembers, ApplyAppendsAfterTheWrittenMembersAndNeverOverridesThem) {
  Json written = Json::object();
  written["schema"] = "designs-v1";
  written["name"] = "new";
  // "name" is already written, so its preserved value "old" is dropped. "extra" shows that a
  // preserved null is a real value and is written out, not treated as absent.
  apply_unknown(written, {{"later", "[1,{\"k\":2}]"}, {"name", "\"old\""}, {"extra", "null"}});
  EXPECT_EQ(written.dump(),
            R"({"schema":"designs-v1","name":"new","later":[1,{"k":2}],"extra":null})");

  // A default-constructed value is null. Applying a member turns it into an object.
  Json empty;
  apply_unknown(empty, {{"k", "true"}});
  EXPECT_EQ(empty.dump(), R"({"k":true})");

  // Nothing preserved: the written value is left exactly as it was.
  Json nothing;
  apply_unknown(nothing, {});
  EXPECT_TRUE(nothing.is_null());
}

TEST(JsonUnknownMembers, SurviveAReadWriteCycleAndTheWrittenTextIsStable) {
  // What a document reader and writer do with members they do not know.
  const std::string stored =
      R"({"schema":"designs-v1","future":{"z":1,"a":[true,"ß"]},"name":"Cut","later":0.5})";
  const std::set<std::string> known{"schema", "name"};

  // One read and write by a program that knows just two members. It rebuilds those in its own
  // order and then appends the rest from the collected text.
  const auto write_back = [&](const std::string& text) {
    const auto parsed = parse_json(text, 64, "d", project_context);
    EXPECT_TRUE(parsed.has_value());
    std::vector<UnknownField> unknown;
    collect_unknown(*parsed, known, unknown);
    Json fresh = Json::object();
    fresh["schema"] = "designs-v1";
    fresh["name"] = (*parsed)["name"];
    apply_unknown(fresh, unknown);
    return fresh.dump();
  };

  // The first pass may move members: "future" stood before "name" and now follows it. From then on
  // the order is settled, so a second pass must return the same text.
  const std::string once = write_back(stored);
  EXPECT_EQ(once,
            R"({"schema":"designs-v1","name":"Cut","future":{"z":1,"a":[true,"ß"]},"later":0.5})");
  EXPECT_EQ(write_back(once), once);
}

// All three documents are JSON text, and expected is compared with the compact dump, so it also
// fixes the member order.
struct OverlayCase {
  std::string name;
  std::string target;
  std::string overlay;
  std::string expected;
};

class JsonOverlayObject : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(JsonOverlayObject, MergesObjectsAndReplacesEverythingElse) {
  Json target = Json::parse(GetParam().target);
  overlay_object(target, Json::parse(GetParam().overlay));
  EXPECT_EQ(target.dump(), GetParam().expected);
}

// Only two objects facing each other are merged; in every other pairing the overlay value replaces
// the target whole. In the recursive case c stays 2, d changes from 3 to 4 in its old place, and e
// and f are appended. A null in the overlay is stored as null and does not delete the member,
// unlike in JSON Merge Patch.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonOverlayObject,
    ::testing::Values(
        OverlayCase{"array_replaced_by_object", R"({"k":[1,2],"z":0})", R"({"k":{"a":1}})",
                    R"({"k":{"a":1},"z":0})"},
        OverlayCase{"objects_merge_recursively", R"({"k":{"a":1,"b":{"c":2,"d":3}}})",
                    R"({"k":{"b":{"d":4,"e":5},"f":6}})",
                    R"({"k":{"a":1,"b":{"c":2,"d":4,"e":5},"f":6}})"},
        OverlayCase{"arrays_replaced_whole", R"({"k":[1,2,3]})", R"({"k":[9]})", R"({"k":[9]})"},
        OverlayCase{"null_sets_null", R"({"k":1,"j":2})", R"({"k":null})", R"({"k":null,"j":2})"},
        OverlayCase{"number_target_becomes_copy", "5", R"({"a":1})", R"({"a":1})"},
        OverlayCase{"non_object_overlay_replaces", R"({"a":1})", "[1]", "[1]"}),
    [](const auto& info) { return info.param.name; });

TEST(JsonBytes, TextAndBytesConvertByteForByte) {
  // The bytes include zero, which would cut a C string short, and 0xff, which is not valid UTF-8.
  // Both must pass through, as no decoding is involved.
  const std::vector<std::uint8_t> bytes{0x00, 0x7b, 0xff, 0xc3, 0x9f, 0x0a};
  const std::string text = as_string(bytes);
  ASSERT_EQ(text.size(), bytes.size());
  EXPECT_EQ(text[0], '\0');
  // char may be signed, in which case 0xff would read as -1, so the cast is needed before
  // comparing.
  EXPECT_EQ(static_cast<unsigned char>(text[2]), 0xffu);
  EXPECT_EQ(as_bytes(text), bytes);
}

TEST(JsonMemberDescriptor, NamesSizesAndHashesInTheFixedOrder) {
  const std::vector<std::uint8_t> bytes = as_bytes("{\"schema\":\"designs-v1\"}");
  const Json descriptor =
      member_descriptor("documents/designs.json", "designs-v1", bytes, "application/json");
  // The member order is part of the expectation. The size is the byte count of the 23-character
  // text, and the hash is taken over the same bytes.
  EXPECT_EQ(descriptor.dump(),
            "{\"path\":\"documents/designs.json\",\"media_type\":\"application/json\","
            "\"version\":\"designs-v1\",\"size\":23,\"content_hash\":\"" +
                base::sha256(std::span<const std::uint8_t>(bytes)) + "\"}");

  const Json empty = member_descriptor("blobs/empty", "1", {}, "application/octet-stream");
  // A member without bytes still gets a size and a hash. The value below is the well-known SHA-256
  // of empty input with the "sha256:" prefix.
  EXPECT_EQ(empty["size"], 0u);
  EXPECT_EQ(empty["content_hash"],
            "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Holds a small archive of two members and a matching descriptor for the first. Members are
// initialised in declaration order, so the archive must stay declared before the descriptor that
// is computed from it.
class JsonVerifiedMember : public ::testing::Test {
 protected:
  std::map<std::string, std::vector<std::uint8_t>> members{
      {"documents/designs.json", as_bytes("[1,2,3]")}, {"blobs/x", {}}};
  Json good = member_descriptor("documents/designs.json", "1", members.at("documents/designs.json"),
                                "application/json");

  // Returns the code of a refusal. The result is declared outside EXPECT_NO_THROW so that it can
  // still be read after the macro, which turns an exception into a test failure. If a value came
  // back, the function returns an empty string before error() is reached.
  std::string refusal(const Json& descriptor, std::string_view subject) {
    base::Expected<const std::vector<std::uint8_t>*> result;
    EXPECT_NO_THROW(result = verified_member(members, descriptor, project_context));
    EXPECT_FALSE(result.has_value());
    if (result.has_value()) return {};
    return failure_code(result.error(), subject);
  }
};

TEST_F(JsonVerifiedMember, ReturnsTheMembersOwnBytes) {
  const auto bytes = verified_member(members, good, project_context);
  ASSERT_TRUE(bytes.has_value());
  // Comparing addresses shows that the result points into the caller's map and is not a copy, so
  // it is usable only as long as the map keeps that entry.
  EXPECT_EQ(*bytes, &members.at("documents/designs.json"));

  // Media type and version are the calling reader's business.
  Json other = good;
  other["media_type"] = "text/plain";
  other["version"] = 7;
  other["size"] = 7;  // a count set in code is a signed number
  EXPECT_TRUE(verified_member(members, other, project_context).has_value());
}

TEST_F(JsonVerifiedMember, RefusesAMemberThatDoesNotMatchItsDescriptor) {
  // Neither descriptor yields a path, so the subject is empty. A value of the wrong type is an
  // invalid descriptor, while an object without a path counts as naming a missing member.
  EXPECT_EQ(refusal(Json::array(), ""), "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(Json::object(), ""), "missing_archive_member");

  Json absent = good;
  absent["path"] = "documents/other.json";
  EXPECT_EQ(refusal(absent, "documents/other.json"), "missing_archive_member");

  Json wrong_size = good;
  // The member "[1,2,3]" has 7 bytes, so 8 is one too many. The hash still matches, so the refusal
  // comes from the size alone.
  wrong_size["size"] = 8;
  EXPECT_EQ(refusal(wrong_size, "documents/designs.json"), "archive_member_size_mismatch");

  Json bare_hash = good;
  // Dropping the 7 characters of "sha256:" leaves the right digest in the wrong form, which must
  // not match.
  bare_hash["content_hash"] = good["content_hash"].get<std::string>().substr(7);
  EXPECT_EQ(refusal(bare_hash, "documents/designs.json"), "archive_member_hash_mismatch");

  // An empty member has a hash too; a missing "content_hash" is not it.
  Json empty_member = Json::parse(R"({"path":"blobs/x","size":0})");
  EXPECT_EQ(refusal(empty_member, "blobs/x"), "archive_member_hash_mismatch");
}

TEST_F(JsonVerifiedMember, AMistypedDescriptorMemberIsARefusalNotAnException) {
  // Each call copies the good descriptor and spoils one member, so every refusal below has a
  // single cause.
  const auto with = [this](const char* key, Json value) {
    Json descriptor = good;
    descriptor[key] = std::move(value);
    return descriptor;
  };
  // With an unusable path there is nothing to name, so the subject is empty. The later cases have
  // a good path, and the diagnostic names it.
  EXPECT_EQ(refusal(with("path", 5), ""), "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("path", Json::array({"documents/designs.json"})), ""),
            "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("size", "7"), "documents/designs.json"),
            "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("size", -7), "documents/designs.json"),
            "invalid_archive_member_descriptor");
  // 7.0 equals the real size but is stored as a floating-point number, so it is refused by its
  // type.
  EXPECT_EQ(refusal(with("size", 7.0), "documents/designs.json"),
            "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("content_hash", nullptr), "documents/designs.json"),
            "invalid_archive_member_descriptor");
}


// ---------------------------------------------------------------------------
// The results parse_json must keep, stated independently: the library's own
// DOM parser over its own ordered object, with the depth enforced by its
// per-element callback. Quadratic on large inputs, so only for small ones.

struct Outcome {
  std::string code;  // empty: accepted
  std::string text;  // the accepted document, written compactly

  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.code.empty() ? "accepted " + o.text : o.code);
  }
};

Outcome reference_parse(std::string_view text, std::uint64_t max_depth) {
  using Reference = nlohmann::ordered_json;
  // The flag is set once and not cleared, so later events cannot hide that the limit was passed.
  bool too_deep = false;
  const Reference::parser_callback_t limit =
      [&too_deep, max_depth](int depth, Reference::parse_event_t event, Reference&) {
        // The sign is checked first because a negative depth cast to unsigned would become huge
        // and look too deep.
        if (depth >= 0 && static_cast<std::uint64_t>(depth) > max_depth) too_deep = true;
        if (!too_deep) return true;
        // Returning false makes the library discard the element. Past the limit this applies to
        // containers and keys, so deep input is read to its end without being stored.
        return event != Reference::parse_event_t::object_start &&
               event != Reference::parse_event_t::array_start &&
               event != Reference::parse_event_t::key;
      };
  Reference parsed;
  try {
    // The two false arguments turn off exceptions and comments. A syntax error therefore gives a
    // discarded value, which is tested below.
    parsed = Reference::parse(text.begin(), text.end(), limit, false, false);
  } catch (const Reference::exception&) {
    return {too_deep ? "json_depth_limit_exceeded" : "invalid_json_document", ""};
  }
  // Depth is tested before validity, so a text that is both too deep and malformed reports the
  // depth code, as parse_json must.
  if (too_deep) return {"json_depth_limit_exceeded", ""};
  if (parsed.is_discarded() || text.find('\0') != std::string_view::npos) {
    return {"invalid_json_document", ""};
  }
  // The dump arguments match those in outcome_of, so equal documents give equal text.
  return {"", parsed.dump(-1, ' ', false, Reference::error_handler_t::replace)};
}

Outcome outcome_of(std::string_view text, std::uint64_t max_depth) {
  const auto parsed = parse_json(text, max_depth, "d", project_context);
  // Going through failure_code means that every refusal in the comparison tests also has its
  // labels checked.
  if (!parsed) return {failure_code(parsed.error(), "d"), ""};
  return {"", parsed->dump(-1, ' ', false, Json::error_handler_t::replace)};
}

std::string object_of_many_keys(int keys, bool repeat_some) {
  std::string text = "{";
  for (int i = 0; i < keys; ++i) {
    if (i > 0) text += ',';
    // Multiplying by 7919 shuffles the names. For 40 keys, 7919 % 40 is 39, so the order is m0,
    // m39, m38 and so on, and each name appears once.
    text += "\"m" + std::to_string((i * 7919) % keys) + "\":" + std::to_string(i);
  }
  // These repeats need at least four keys, so that m3 and m0 already exist. m3 must end as null
  // after passing through "again", and m0 must end as an object.
  if (repeat_some) text += R"(,"m3":"again","m0":{"x":[1]},"m3":null)";
  return text + "}";
}

std::vector<std::string> document_fixtures() {
  return {
      R"({"schema":"designs-v1","name":"Cut \"A\" \u00e9\ud83d\ude00","refractive_index":1.54,)"
      R"("tiers":[{"id":"0123456789abcdef0123456789abcdef","angle":-41.5e0,"index":96,)"
      R"("cuts":[1,2,3],"side":"crown","notes":null,"kept":true}],"count":18446744073709551615,)"
      R"("small":-9223372036854775808,"empty":{},"none":[]})",
      object_of_many_keys(40, true),
      R"({"a":1,"b":{"c":[true,false,null,"x"]},"a":{"d":2}})",
      nested_arrays(3, R"({"k":[1,{"j":2}]})"),
      std::string(6, '[') + "0" + std::string(6, ']'),
      "[" + std::string(5, '{') + R"("z":1)" + std::string(5, '}') + "]",
      R"(  [ 1 , 2.5e-3 , -0 , "tab\tnew\nline" , {"\u0000key":"v"} ]  )",
  };
}

TEST(JsonParseEquivalence, FixturesGiveTheSameResultsAsThePerElementCallback) {
  for (const std::string& text : document_fixtures()) {
    // The small limits fall inside the nesting of some fixtures: the 0 in six arrays is refused
    // under 1, 2, 3 and 5 and accepted under 64.
    for (const std::uint64_t depth : {1u, 2u, 3u, 5u, 64u}) {
      const Outcome expected = reference_parse(text, depth);
      EXPECT_EQ(outcome_of(text, depth), expected) << "depth " << depth << ": " << text;
    }
  }
  // A repeated key keeps its first place and takes its last value, in small
  // objects and in ones large enough to carry an index.
  EXPECT_EQ(outcome_of(R"({"a":1,"b":2,"a":3})", 64), (Outcome{"", R"({"a":3,"b":2})"}));
  const std::string many = object_of_many_keys(40, true);
  EXPECT_EQ(outcome_of(many, 64), reference_parse(many, 64));
  const auto parsed = parse_json(many, 64, "d", project_context);
  ASSERT_TRUE(parsed.has_value());
  // The three repeated members add nothing to the size. m0 is still first although its value was
  // replaced near the end.
  EXPECT_EQ(parsed->size(), 40u);
  EXPECT_TRUE(parsed->at("m3").is_null());
  EXPECT_EQ(parsed->begin().key(), "m0");
  EXPECT_EQ(parsed->at("m0").dump(), R"({"x":[1]})");
}

TEST(JsonParseEquivalence, MutatedDocumentsGiveTheSameResultsAsThePerElementCallback) {
  const std::vector<std::string> fixtures = document_fixtures();
  std::size_t accepted = 0;
  std::size_t deep = 0;
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x5eed'd0c5, test_support::mutation_runs(3000), [&](std::string_view text) {
        for (const std::uint64_t depth : {3u, 64u}) {
          const Outcome outcome = outcome_of(text, depth);
          // A failed ASSERT in the lambda leaves just this call, and the mutation run goes on with
          // the next text.
          ASSERT_EQ(outcome, reference_parse(text, depth)) << "depth " << depth << ": " << text;
          // Each flag adds 0 or 1, and each text is counted once per limit, so one text can add up
          // to 2.
          accepted += outcome.code.empty();
          deep += outcome.code == "json_depth_limit_exceeded";
        }
      });
  EXPECT_EQ(seen, test_support::mutation_runs(3000));
  // The run reaches every kind of result, not only refusals.
  EXPECT_GT(accepted, 0u);
  EXPECT_GT(deep, 0u);
}

TEST(JsonFieldReaders, MutatedDocumentsPassThroughUnknownFieldsUnchanged) {
  // What a reader does with members it does not know, over damaged input:
  // every member kept as text and written back gives the document again.
  const std::vector<std::string> fixtures = document_fixtures();
  test_support::run_mutations(fixtures, 0xf1e1d, test_support::mutation_runs(2000),
                              [](std::string_view text) {
                                const auto parsed = parse_json(text, 64, "d", project_context);
                                // Mutated text that no longer parses, or whose root is not an
                                // object, has no members to preserve and is passed over.
                                if (!parsed || !parsed->is_object()) return;
                                std::vector<UnknownField> unknown;
                                // With no known names, every member is collected, so the counts
                                // must agree.
                                collect_unknown(*parsed, {}, unknown);
                                ASSERT_EQ(unknown.size(), parsed->size());
                                Json written = Json::object();
                                apply_unknown(written, unknown);
                                EXPECT_EQ(written, *parsed) << text;
                                // Overlaying a document on an equal one must change nothing,
                                // including the member order, which equality takes into account.
                                overlay_object(written, *parsed);
                                EXPECT_EQ(written, *parsed) << text;
                              });
}

TEST(JsonMemberDescriptor, MutatedDescriptorsAreRefusedWithoutException) {
  const std::map<std::string, std::vector<std::uint8_t>> members{
      {"documents/designs.json", as_bytes("[1,2,3]")}, {"blobs/x", {}}};
  std::vector<std::string> fixtures;
  for (const auto& [path, bytes] : members) {
    fixtures.push_back(member_descriptor(path, "1", bytes, "application/json").dump());
  }
  std::size_t verified = 0;
  test_support::run_mutations(
      fixtures, 0xde5c, test_support::mutation_runs(3000), [&](std::string_view text) {
        const auto descriptor = parse_json(text, 64, "manifest.json", project_context);
        // Mutations that break the JSON itself are not the subject here; only those that still
        // parse reach verified_member.
        if (!descriptor) return;
        const auto member = verified_member(members, *descriptor, project_context);
        if (!member) {
          EXPECT_EQ(member.error().size(), 1u);
          return;
        }
        // Whatever passes names a member whose size (none recorded: empty)
        // and hash it records.
        ++verified;
        const std::vector<std::uint8_t>& bytes = **member;
        // The default of 0 stands for a descriptor whose size is missing. Such a descriptor may
        // pass only for an empty member.
        EXPECT_EQ(descriptor->value("size", std::uint64_t{0}), bytes.size());
        EXPECT_EQ(descriptor->at("content_hash").get<std::string>(),
                  base::sha256(std::span<const std::uint8_t>(bytes)));
      });
  // Without this the checks above could all be skipped and the test would still pass.
  EXPECT_GT(verified, 0u);
}

}  // namespace
}  // namespace orvel::document
