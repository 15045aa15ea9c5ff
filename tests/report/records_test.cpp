// Tokens and defaults of the report records.

#include "report/report.hpp"

#include <gtest/gtest.h>

namespace orvel::report {
namespace {

// The cast value 7 matches neither named size, so it shows that the fallback is letter rather than
// an empty token or a failure.
TEST(Records, PageSizeTokenCountsEveryOtherValueAsLetter) {
  EXPECT_EQ(token(PageSize::a4), "a4");
  EXPECT_EQ(token(PageSize::letter), "letter");
  EXPECT_EQ(token(static_cast<PageSize>(7)), "letter");
}

TEST(Records, DisplayLocaleWritesADecimalPointUnlessComma) {
  EXPECT_EQ(decimal_separator(DisplayLocale::decimal_comma), ',');
  EXPECT_EQ(decimal_separator(DisplayLocale::decimal_point), '.');
  // An unnamed locale value falls back to the point; only decimal_comma yields a comma.
  EXPECT_EQ(decimal_separator(static_cast<DisplayLocale>(5)), '.');
}

TEST(Records, ATypedReportCarriesItsSchemaAndLossAccount) {
  const TypedReport report;
  EXPECT_EQ(report.schema, "orvel-report-v1");
  EXPECT_EQ(report.loss_class, "structured_loss");
  // Vector equality also fixes the order of the codes. The extra parentheses keep the commas
  // inside the braces from splitting the macro's arguments.
  EXPECT_EQ(
      report.loss_codes,
      (std::vector<std::string>{
          "saved_machine_identity_not_representable", "machine_alignment_history_not_representable",
          "bench_session_not_representable", "report_layout_not_representable"}));
}

}  // namespace
}  // namespace orvel::report
