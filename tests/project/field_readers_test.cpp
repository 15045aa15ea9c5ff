// The project file's shared readers: identifiers, side tokens, member JSON.

#include "project/detail/field_readers.hpp"
#include "project/detail/json_members.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvel::project {
namespace {

using document::Json;

// All spellings are compared through to_string(), which writes 32 lowercase digits without dashes,
// so text in capitals or with dashes comes back as `lower`.
TEST(ParseId, AcceptsEitherCaseAndDashesAndWritesLowercase) {
  const std::string lower = "0123456789abcdef0123456789abcdef";
  for (const std::string& text : {lower, std::string("0123456789ABCDEF0123456789ABCDEF"),
                                  std::string("01234567-89ab-cdef-0123-456789abcdef")}) {
    const auto id = parse_id<base::DesignIdTag>(Json(text), "design.id");
    ASSERT_TRUE(id.has_value()) << text;
    EXPECT_EQ(id->to_string(), lower);
  }
}

TEST(ParseId, RefusesAnythingElseWithTheCallersSubject) {
  const Json object = Json::parse(R"({"other": 1})");
  // The first value has 31 digits, one short of an identifier. The last comes from a lookup of an
  // absent "id", which falls back to a null Json, so a missing member is refused in the same way
  // as a written null.
  for (const Json& value : {Json("0123456789abcdef0123456789abcde"), Json(5), Json(nullptr),
                            object.value("id", Json())}) {
    const auto id = parse_id<base::TierIdTag>(value, "tier.id");
    ASSERT_FALSE(id.has_value()) << value.dump();
    // A refusal holds exactly one diagnostic, so the checks below may index [0]. Its subject is
    // the label passed in by the caller, not the text that was refused.
    ASSERT_EQ(id.error().size(), 1u);
    EXPECT_EQ(id.error()[0].code.text(), "invalid_identifier");
    EXPECT_EQ(id.error()[0].message_key, "project.invalid_identifier");
    EXPECT_EQ(id.error()[0].subject, "tier.id");
    EXPECT_EQ(id.error()[0].component_version, "orvel-project-schema-v1.7");
  }
}

// A text member that may be left out: only an absent member or a string
// is read; null and every other kind are refused for the caller to word.
TEST(OptionalString, AbsentIsEmptyAStringIsItselfAnythingElseIsRefused) {
  struct Case {
    const char* object;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {R"({})", std::string()},
      {R"({"other": "x"})", std::string()},
      {R"({"key": "silk"})", std::string("silk")},
      {R"({"key": ""})", std::string()},
      {R"({"key": null})", std::nullopt},
      {R"({"key": 7})", std::nullopt},
      {R"({"key": false})", std::nullopt},
      {R"({"key": ["silk"]})", std::nullopt},
      {R"({"key": {"silk": 1}})", std::nullopt},
  };
  for (const Case& row : cases) {
    // An absent member reads as an engaged optional holding "", while a refusal is nullopt. A
    // caller therefore cannot tell an absent member from "key": "", but can tell both from null.
    EXPECT_EQ(detail::optional_string(Json::parse(row.object), "key"), row.read) << row.object;
  }
}

TEST(ParseSide, ExactTokensOnly) {
  EXPECT_EQ(parse_side("crown"), domain::FacetSide::crown);
  EXPECT_EQ(parse_side("temporary"), domain::FacetSide::temporary);
  // Tokens are matched as they stand: no case folding, no trimming, and empty text is no side.
  for (const char* text : {"Crown", " crown", ""}) EXPECT_FALSE(parse_side(text)) << text;
}

TEST(ParseJson, DepthLimitNamesTheDocument) {
  // 65 arrays around a number: the number is the 65th level.
  std::string deep(65, '[');
  // The brackets are balanced, so the text is well-formed JSON and depth is the only ground for
  // refusing it.
  deep += "1" + std::string(65, ']');
  const auto parsed = parse_json(deep, archive::Limits{}, "designs.json");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error()[0].code.text(), "json_depth_limit_exceeded");
  // The third argument of parse_json is the document name, and it comes back as the subject of the
  // diagnostic.
  EXPECT_EQ(parsed.error()[0].subject, "designs.json");
  EXPECT_EQ(parsed.error()[0].message_key, "project.json_depth_limit_exceeded");

  const auto shallow = parse_json(R"({"a":[1,2]})", archive::Limits{}, "project.json");
  ASSERT_TRUE(shallow.has_value());
  EXPECT_EQ((*shallow)["a"][1], 2);
}

// Both helpers get the same code and subject, so a caller can turn a refusal into a warning
// without changing the message key that its wording hangs on.
TEST(ProjectFindings, WarningKeepsTheRecordButItsSeverity) {
  const auto w = warning("invalid_identifier", "x");
  const auto e = error("invalid_identifier", "x");
  EXPECT_EQ(w.severity, base::Severity::warning);
  EXPECT_EQ(e.severity, base::Severity::error);
  EXPECT_EQ(w.message_key, e.message_key);
}

}  // namespace
}  // namespace orvel::project
