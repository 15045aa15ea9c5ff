// UTC time stamps from the system clock, written digit by digit so no locale
// or time-zone setting of the process can change them.

#include "base/utc_time.hpp"

#include <algorithm>

namespace orvel::base {

namespace {

void digits(std::string& out, long long value, int width) {
  std::string text(static_cast<std::size_t>(width), '0');
  for (int at = width - 1; at >= 0 && value > 0; --at, value /= 10) {
    text[static_cast<std::size_t>(at)] = static_cast<char>('0' + value % 10);
  }
  out += text;
}

}  // namespace

std::string utc_timestamp(std::chrono::system_clock::time_point instant) {
  using namespace std::chrono;
  const sys_seconds second = floor<seconds>(instant);
  const sys_days day = floor<days>(second);
  const year_month_day date(day);
  const hh_mm_ss<seconds> time(second - day);
  std::string out;
  out.reserve(20);
  digits(out, std::clamp(static_cast<int>(date.year()), 0, 9999), 4);
  out += '-';
  digits(out, static_cast<unsigned>(date.month()), 2);
  out += '-';
  digits(out, static_cast<unsigned>(date.day()), 2);
  out += 'T';
  digits(out, time.hours().count(), 2);
  out += ':';
  digits(out, time.minutes().count(), 2);
  out += ':';
  digits(out, time.seconds().count(), 2);
  out += 'Z';
  return out;
}

std::string utc_timestamp() { return utc_timestamp(std::chrono::system_clock::now()); }

}  // namespace orvel::base
