// UTC time stamps as files store them.
#include <gtest/gtest.h>

#include <chrono>

#include "base/base.hpp"

namespace orvel::base {
namespace {

TEST(UtcTime, InstantsAreWrittenInUtcToTheSecond) {
  using namespace std::chrono;
  struct Case {
    sys_seconds instant;
    std::string_view text;
  };
  // The epoch, the last second of a leap day, and a moment whose hour, minute and second are
  // single digits: 9, 5 and 7 must come out as 09:05:07.
  const Case cases[] = {
      {sys_seconds{}, "1970-01-01T00:00:00Z"},
      {sys_days{year{2000} / February / 29} + hours{23} + minutes{59} + seconds{59}, "2000-02-29T23:59:59Z"},
      {sys_days{year{2031} / December / 31} + hours{9} + minutes{5} + seconds{7}, "2031-12-31T09:05:07Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utc_timestamp(c.instant), c.text);
    // Parts of a second are dropped, never rounded up.
    EXPECT_EQ(utc_timestamp(c.instant + milliseconds{999}), c.text);
  }
}

TEST(UtcTime, NowLiesBetweenTwoReadingsOfTheClock) {
  const std::string before = utc_timestamp(std::chrono::system_clock::now());
  const std::string now = utc_timestamp();
  const std::string after = utc_timestamp(std::chrono::system_clock::now());
  EXPECT_EQ(now.size(), 20u);
  // Comparing the strings compares the times, because the fields run from year to second and are
  // zero-padded to a fixed width. Equality has to pass, since all three calls can fall within one
  // second.
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace orvel::base
