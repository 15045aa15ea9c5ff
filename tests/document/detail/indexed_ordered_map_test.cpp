// The object type behind document::Json: order, lookup across the size at
// which the key index starts, erasure, copies, and the JSON calls every
// reader and writer makes on it.

#include "document/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::document {
namespace {

std::string key_name(int i) { return "k" + std::to_string(i); }

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Sizes on both sides of the point where an object starts carrying an index,
// and well past the first growths of the index.
class JsonObjectSizes : public ::testing::TestWithParam<int> {};

TEST_P(JsonObjectSizes, MembersKeepInsertionOrderAndAreFoundByKey) {
  const int n = GetParam();
  Json object = Json::object();
  // Descending names, so insertion order differs from name order.
  for (int i = n - 1; i >= 0; --i) object[key_name(i)] = i;
  ASSERT_EQ(object.size(), static_cast<std::size_t>(n));

  std::vector<std::string> expected;
  for (int i = n - 1; i >= 0; --i) expected.push_back(key_name(i));
  EXPECT_EQ(keys_of(object), expected);

  for (int i = 0; i < n; ++i) {
    const std::string key = key_name(i);
    ASSERT_TRUE(object.contains(key)) << key;
    EXPECT_EQ(object.at(key), i);
    EXPECT_EQ(object.find(std::string_view(key)).value(), i);
    EXPECT_EQ(object.count(key.c_str()), 1u);
    EXPECT_EQ(object.value(key, -1), i);
  }
  EXPECT_FALSE(object.contains("k"));
  EXPECT_FALSE(object.contains(key_name(n)));
  EXPECT_EQ(object.find("absent"), object.end());
  EXPECT_EQ(object.value("absent", -1), -1);
  EXPECT_THROW(static_cast<void>(object.at("absent")), Json::out_of_range);

  // Setting an existing key changes its value in place.
  object[key_name(0)] = "changed";
  EXPECT_EQ(object.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(keys_of(object), expected);
  EXPECT_EQ(object[key_name(0)], "changed");
}

TEST_P(JsonObjectSizes, ErasingKeepsTheRestInOrderAndFindable) {
  const int n = GetParam();
  Json object = Json::object();
  for (int i = 0; i < n; ++i) object[key_name(i)] = i;

  // Every third member goes, by key and by iterator in turn.
  std::vector<std::string> kept;
  for (int i = 0; i < n; ++i) {
    if (i % 3 != 0) {
      kept.push_back(key_name(i));
    } else if (i % 2 == 0) {
      EXPECT_EQ(object.erase(key_name(i)), 1u);
    } else {
      object.erase(object.find(key_name(i)));
    }
  }
  EXPECT_EQ(object.erase("absent"), 0u);
  EXPECT_EQ(keys_of(object), kept);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(object.contains(key_name(i)), i % 3 != 0) << key_name(i);
    if (i % 3 != 0) {
      EXPECT_EQ(object[key_name(i)], i);
    }
  }

  // A member added after erasures goes to the end and is found.
  object["late"] = true;
  EXPECT_EQ(keys_of(object).back(), "late");
  EXPECT_TRUE(object.at("late").get<bool>());
  object.clear();
  EXPECT_TRUE(object.empty());
  EXPECT_FALSE(object.contains(key_name(1)));
}

TEST_P(JsonObjectSizes, CopiesAreIndependentAndCompareInOrder) {
  const int n = GetParam();
  Json object = Json::object();
  for (int i = 0; i < n; ++i) object[key_name(i)] = i;
  Json copy = object;
  EXPECT_EQ(copy, object);
  copy[key_name(n - 1)] = "other";
  copy["extra"] = 1;
  EXPECT_NE(copy, object);
  EXPECT_EQ(object[key_name(n - 1)], n - 1);
  EXPECT_FALSE(object.contains("extra"));
  EXPECT_EQ(copy.at("extra"), 1);

  const Json before_move = copy;
  Json moved = std::move(copy);
  EXPECT_EQ(moved, before_move);
  EXPECT_EQ(moved.at("extra"), 1);
  EXPECT_TRUE(moved.contains(key_name(0)));

  // Objects are ordered: the same members in another order differ.
  Json reversed = Json::object();
  for (int i = n - 1; i >= 0; --i) reversed[key_name(i)] = i;
  if (n > 1) {
    EXPECT_NE(reversed, object);
  }
}

INSTANTIATE_TEST_SUITE_P(Json, JsonObjectSizes, ::testing::Values(1, 8, 9, 17, 40, 1000));

TEST(JsonObjectUse, TheCallsReadersAndWritersMakeStillCompile) {
  // Initializer lists, nested objects and arrays, conversions both ways.
  Json document = {{"schema", "designs-v1"},
                   {"count", 3},
                   {"ratio", 0.5},
                   {"flags", {true, false}},
                   {"nested", {{"a", 1}, {"b", nullptr}}}};
  EXPECT_TRUE(document.is_object());
  EXPECT_TRUE(document["flags"].is_array());
  EXPECT_TRUE(document["nested"]["b"].is_null());
  EXPECT_EQ(document.dump(), R"({"schema":"designs-v1","count":3,"ratio":0.5,"flags":[true,false],)"
                             R"("nested":{"a":1,"b":null}})");

  const std::map<std::string, int> table{{"y", 2}, {"x", 1}};
  const Json from_map = table;
  EXPECT_EQ(from_map.dump(), R"({"x":1,"y":2})");
  EXPECT_EQ((from_map.get<std::map<std::string, int>>()), table);

  Json array = Json::array();
  array.push_back(Json::object({{"k", "v"}}));
  array.emplace_back(7);
  EXPECT_EQ(array.dump(), R"([{"k":"v"},7])");

  Json target = Json::parse(R"({"a":1,"b":2})");
  target.update(Json::parse(R"({"b":3,"c":4})"));
  EXPECT_EQ(target.dump(), R"({"a":1,"b":3,"c":4})");

  // A key given twice to the library's own parser keeps its first place and
  // its last value.
  EXPECT_EQ(Json::parse(R"({"a":1,"b":2,"a":3})").dump(), R"({"a":3,"b":2})");

  // Objects order member by member, as the library's ordered objects do.
  EXPECT_LT(Json::parse(R"({"a":1,"b":5})"), Json::parse(R"({"a":2,"b":0})"));
  EXPECT_LT(Json::parse(R"({"a":1})"), Json::parse(R"({"b":0})"));

  int sum = 0;
  for (const Json& value : Json::parse("[1,2,3]")) sum += value.get<int>();
  EXPECT_EQ(sum, 6);
}

}  // namespace
}  // namespace orvel::document
