// Tests of reading and writing JSON documents.
#include "document/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/stable.hpp"

namespace orvel::document {
namespace {

using ::testing::ElementsAre;

const DiagnosticContext project_context{"project", "orvel-project-schema-v1.7",
                                        "non_finite_project_value"};

std::string nested_arrays(int count, std::string_view inner) {
  return std::string(count, '[') + std::string(inner) + std::string(count, ']');
}

// The one code of a one-element failure, after checking the labels every
// diagnostic of this module carries.
std::string failure_code(const base::Diagnostics& diagnostics, std::string_view subject) {
  EXPECT_EQ(diagnostics.size(), 1u);
  if (diagnostics.size() != 1) return {};
  const base::Diagnostic& diagnostic = diagnostics.front();
  EXPECT_EQ(diagnostic.severity, base::Severity::error);
  EXPECT_EQ(diagnostic.message_key, "project." + diagnostic.code.string());
  EXPECT_EQ(diagnostic.component_version, "orvel-project-schema-v1.7");
  EXPECT_EQ(diagnostic.subject, subject);
  EXPECT_TRUE(diagnostic.parameters.empty());
  EXPECT_EQ(diagnostic.source_line, 0u);
  return diagnostic.code.string();
}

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
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(failure_code(parsed.error(), "documents/designs.json"), c.code);
  }
}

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

TEST(JsonParseLimit, HostileNestingIsRefusedWithoutBuildingIt) {
  // A million levels would overflow any recursive build or destruction.
  const std::string text = nested_arrays(1'000'000, "0");
  const auto parsed = parse_json(text, 64, "manifest.json", project_context);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(failure_code(parsed.error(), "manifest.json"), "json_depth_limit_exceeded");
}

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
  EXPECT_EQ(parsed->dump(), "{\"schema\":\"designs-v1\",\"zeta\":[3,1,2],\"alpha\":{\"y\":true,"
                            "\"b\":null},\"m\":\"é\\u0001\"}");
}

TEST(JsonFinite, FindsANonFiniteNumberAtAnyDepth) {
  Json value = Json::parse(R"({"a":[1,2.5,{"b":[-3]}],"c":18446744073709551615})");
  EXPECT_TRUE(finite_json(value));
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
  std::vector<UnknownField> fields{{"earlier", "1"}};
  collect_unknown(object, {"b"}, fields);
  EXPECT_THAT(fields, ElementsAre(UnknownField{"earlier", "1"},
                                  UnknownField{"a", R"({"nested":[1,2],"text":"Größe"})"},
                                  UnknownField{"c", R"("x")"}));

  std::vector<UnknownField> none;
  collect_unknown(Json::parse("[1,2]"), {}, none);
  EXPECT_TRUE(none.empty());
}

TEST(JsonUnknownMembers, ApplyAppendsAfterTheWrittenMembersAndNeverOverridesThem) {
  Json written = Json::object();
  written["schema"] = "designs-v1";
  written["name"] = "new";
  apply_unknown(written, {{"later", "[1,{\"k\":2}]"}, {"name", "\"old\""}, {"extra", "null"}});
  EXPECT_EQ(written.dump(), R"({"schema":"designs-v1","name":"new","later":[1,{"k":2}],"extra":null})");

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

  const std::string once = write_back(stored);
  EXPECT_EQ(once, R"({"schema":"designs-v1","name":"Cut","future":{"z":1,"a":[true,"ß"]},"later":0.5})");
  EXPECT_EQ(write_back(once), once);
}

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

INSTANTIATE_TEST_SUITE_P(
    Json, JsonOverlayObject,
    ::testing::Values(
        OverlayCase{"array_replaced_by_object", R"({"k":[1,2],"z":0})", R"({"k":{"a":1}})",
                    R"({"k":{"a":1},"z":0})"},
        OverlayCase{"objects_merge_recursively", R"({"k":{"a":1,"b":{"c":2,"d":3}}})",
                    R"({"k":{"b":{"d":4,"e":5},"f":6}})", R"({"k":{"a":1,"b":{"c":2,"d":4,"e":5},"f":6}})"},
        OverlayCase{"arrays_replaced_whole", R"({"k":[1,2,3]})", R"({"k":[9]})", R"({"k":[9]})"},
        OverlayCase{"null_sets_null", R"({"k":1,"j":2})", R"({"k":null})", R"({"k":null,"j":2})"},
        OverlayCase{"number_target_becomes_copy", "5", R"({"a":1})", R"({"a":1})"},
        OverlayCase{"non_object_overlay_replaces", R"({"a":1})", "[1]", "[1]"}),
    [](const auto& info) { return info.param.name; });

TEST(JsonBytes, TextAndBytesConvertByteForByte) {
  const std::vector<std::uint8_t> bytes{0x00, 0x7b, 0xff, 0xc3, 0x9f, 0x0a};
  const std::string text = as_string(bytes);
  ASSERT_EQ(text.size(), bytes.size());
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(static_cast<unsigned char>(text[2]), 0xffu);
  EXPECT_EQ(as_bytes(text), bytes);
}

TEST(JsonMemberDescriptor, NamesSizesAndHashesInTheFixedOrder) {
  const std::vector<std::uint8_t> bytes = as_bytes("{\"schema\":\"designs-v1\"}");
  const Json descriptor =
      member_descriptor("documents/designs.json", "designs-v1", bytes, "application/json");
  EXPECT_EQ(descriptor.dump(), "{\"path\":\"documents/designs.json\",\"media_type\":\"application/json\","
                               "\"version\":\"designs-v1\",\"size\":23,\"content_hash\":\"" +
                                   base::sha256(std::span<const std::uint8_t>(bytes)) + "\"}");

  const Json empty = member_descriptor("blobs/empty", "1", {}, "application/octet-stream");
  EXPECT_EQ(empty["size"], 0u);
  EXPECT_EQ(empty["content_hash"],
            "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

class JsonVerifiedMember : public ::testing::Test {
 protected:
  std::map<std::string, std::vector<std::uint8_t>> members{
      {"documents/designs.json", as_bytes("[1,2,3]")}, {"blobs/x", {}}};
  Json good = member_descriptor("documents/designs.json", "1", members.at("documents/designs.json"),
                                "application/json");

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
  EXPECT_EQ(*bytes, &members.at("documents/designs.json"));

  // Media type and version are the calling reader's business.
  Json other = good;
  other["media_type"] = "text/plain";
  other["version"] = 7;
  other["size"] = 7;  // a count set in code is a signed number
  EXPECT_TRUE(verified_member(members, other, project_context).has_value());
}

TEST_F(JsonVerifiedMember, RefusesAMemberThatDoesNotMatchItsDescriptor) {
  EXPECT_EQ(refusal(Json::array(), ""), "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(Json::object(), ""), "missing_archive_member");

  Json absent = good;
  absent["path"] = "documents/other.json";
  EXPECT_EQ(refusal(absent, "documents/other.json"), "missing_archive_member");

  Json wrong_size = good;
  wrong_size["size"] = 8;
  EXPECT_EQ(refusal(wrong_size, "documents/designs.json"), "archive_member_size_mismatch");

  Json bare_hash = good;
  bare_hash["content_hash"] = good["content_hash"].get<std::string>().substr(7);
  EXPECT_EQ(refusal(bare_hash, "documents/designs.json"), "archive_member_hash_mismatch");

  // An empty member has a hash too; a missing "content_hash" is not it.
  Json empty_member = Json::parse(R"({"path":"blobs/x","size":0})");
  EXPECT_EQ(refusal(empty_member, "blobs/x"), "archive_member_hash_mismatch");
}

TEST_F(JsonVerifiedMember, AMistypedDescriptorMemberIsARefusalNotAnException) {
  const auto with = [this](const char* key, Json value) {
    Json descriptor = good;
    descriptor[key] = std::move(value);
    return descriptor;
  };
  EXPECT_EQ(refusal(with("path", 5), ""), "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("path", Json::array({"documents/designs.json"})), ""),
            "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("size", "7"), "documents/designs.json"), "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("size", -7), "documents/designs.json"), "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("size", 7.0), "documents/designs.json"), "invalid_archive_member_descriptor");
  EXPECT_EQ(refusal(with("content_hash", nullptr), "documents/designs.json"),
            "invalid_archive_member_descriptor");
}

}  // namespace
}  // namespace orvel::document
