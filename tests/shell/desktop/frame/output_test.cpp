// The diagnostic line.
#include <gtest/gtest.h>

#include <string>

#include "shell/desktop/frame/desktop.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::diagnostic_json;

struct JsonLineCase {
  std::string message;
  // Holds the whole JSON string with its surrounding quotes, because the test splices it into the
  // expected line as it stands.
  std::string json;
};

class DiagnosticLine : public ::testing::TestWithParam<JsonLineCase> {};

// The comparison is on the exact text, so a space, a line break or a change from the order code,
// component, message, severity fails it.
TEST_P(DiagnosticLine, IsOneCompactLineInKeyOrder) {
  EXPECT_EQ(diagnostic_json("gpu_fallback", "warning", GetParam().message),
            R"({"code":"gpu_fallback","component":"desktop","message":)" + GetParam().json +
                R"(,"severity":"warning"})");
}

// Bytes that are not valid UTF-8 come out as U+FFFD: the lone ff gives one, and the cut-off pair
// e2 82 gives one for both bytes, while a valid c3 a4 passes through unescaped.
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticLine,
    ::testing::Values(JsonLineCase{"say \"hi\"\nthen go", R"("say \"hi\"\nthen go")"},
                      JsonLineCase{std::string("a\x01z"), R"("a\u0001z")"},
                      JsonLineCase{"tab\there\\", R"("tab\there\\")"},
                      JsonLineCase{std::string("bad \xff byte"), "\"bad \xef\xbf\xbd byte\""},
                      JsonLineCase{std::string("cut \xe2\x82"), "\"cut \xef\xbf\xbd\""},
                      JsonLineCase{"Gemst\xc3\xa4in", "\"Gemst\xc3\xa4in\""},
                      JsonLineCase{"", R"("")"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A quote in the code and a newline in the severity must be escaped like those in a message, or
// the line would break.
TEST(DiagnosticLine, CodeAndSeverityAreEscapedToo) {
  EXPECT_EQ(diagnostic_json("a\"b", "note\n", "m"),
            R"({"code":"a\"b","component":"desktop","message":"m","severity":"note\n"})");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
