// The GemCad dialect's constants and the conversions both directions share.

#include "compatibility/asc/asc.hpp"

#include <array>
#include <cmath>

namespace orvel::compatibility::asc {

namespace {

// Holds the format's constants in one immutable record and derives from them the mirror token and
// the test for continuation lines. Sides and signs are converted in both directions: writing puts
// the side into the sign of the angle or distance, and reading recovers it from both numbers. The
// dial functions first settle how many labels a gear gets, then spread them evenly over the
// notches. Nothing here changes state, so the order of calls does not matter.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> dialect_facts{{
    {"continuation", "gemcad-files.md, \"Lines GemCad wraps\""},
    {"indexes per line", "gemcad-files.md, \"A tier of 48 indexes\""},
    {"mirror", "gemcad-files.md, \"The `y` line\""},
    {"index places", "gemcad-files.md, \"Decimal indexes\""},
    {"angle and distance places", "gemcad-files.md, \"The header and its order\""},
    {"tiers joined", "gemcad-files.md, \"Tiers GemCad joins\""},
    {"name width", "gemcad-files.md, \"Names\""},
    {"line width", "gemcad-files.md, \"Where the name was cut\""},
    {"starting block", "gemcad-files.md, \"The block's height and its bound\""},
    {"dial", "gemcad-dial.md, \"The rule that fits every observation\""},
}};

// The values are matched to the struct's fields by position, so reordering the fields means
// reordering this list as well.
constexpr GemcadDialect dialect{
    " \t", 16,   "y",
    "n",   2,    6,
    8,     10,   511,
    1.13,  1.14, std::span<const std::pair<std::string_view, std::string_view>>(dialect_facts)};

}  // namespace

const GemcadDialect& gemcad_dialect() noexcept { return dialect; }

// Divides the gear by its smallest prime factor until at most 24 remain, then doubles small counts
// that divide 120. Gear 96 goes 48, 24 and stays there; gear 50 goes 25, 5 and is then doubled to
// 10 and 20.
unsigned GemcadDialect::dial_label_count(unsigned gear) noexcept {
  unsigned c = gear <= 1 ? 1 : gear;
  while (c > 24) {
    unsigned divisor = 0;
    for (unsigned d = 2; static_cast<unsigned long long>(d) * d <= c; ++d) {
      if (c % d == 0) {
        divisor = d;
        break;
      }
    }
    if (divisor == 0) break;  // a prime count keeps every label
    c /= divisor;
  }
  while (c <= 11 && 120 % c == 0) c *= 2;
  return c;
}

std::vector<DialLabel> GemcadDialect::dial_labels(unsigned notches, unsigned gear) {
  const unsigned c = dial_label_count(gear);
  std::vector<DialLabel> labels;
  if (notches == 0 || c == 0) return labels;
  labels.reserve(c);
  for (unsigned k = 0; k < c; ++k) {
    // Widened to 64 bits so that the products with k below cannot wrap for large notch counts.
    const std::uint64_t n = notches;
    const double position = static_cast<double>(n * k) / static_cast<double>(c);
    // Integer rounding to the nearest notch, halves upward. With 50 notches and 20 labels, k = 1
    // lies at 2.5 and shows (20 + 100) / 40 = 3.
    const auto index = static_cast<std::uint32_t>((c + 2 * n * k) / (2ULL * c));
    labels.push_back({position, index});
  }
  return labels;
}

std::optional<bool> read_mirror(std::string_view token) noexcept {
  if (token == dialect.mirror_yes) return true;
  if (token == dialect.mirror_no) return false;
  return std::nullopt;
}

std::string_view write_mirror(bool mirror) noexcept {
  return mirror ? dialect.mirror_yes : dialect.mirror_no;
}

bool continues_record(std::string_view raw_line) noexcept {
  if (raw_line.empty() || dialect.continuation.find(raw_line.front()) == std::string_view::npos) {
    return false;
  }
  return raw_line.find_first_not_of(dialect.continuation) != std::string_view::npos;
}

// The magnitude is taken first, so the sign of the argument has no influence; the side alone
// decides.
double signed_angle(domain::FacetSide side, double angle) noexcept {
  const double magnitude = std::fabs(angle);
  return side == domain::FacetSide::pavilion ? -magnitude : magnitude;
}

double signed_distance(domain::FacetSide side, double distance) noexcept {
  const double magnitude = std::fabs(distance);
  return side == domain::FacetSide::culet ? -magnitude : magnitude;
}

domain::FacetSide read_side(double angle, double distance) noexcept {
  // GemCad itself writes its girdle at -90: an upright tier is a girdle
  // whichever way its angle is signed.
  if (std::fabs(std::fabs(angle) - 90.0) <= 1e-12) return domain::FacetSide::girdle;
  // Must follow the girdle test, or -90 would become a pavilion. It also precedes the near-zero
  // test, so -1e-13 is a pavilion and not a table or culet.
  if (angle < 0.0) return domain::FacetSide::pavilion;
  if (std::fabs(angle) <= 1e-12) {
    return distance < 0.0 ? domain::FacetSide::culet : domain::FacetSide::table;
  }
  return domain::FacetSide::crown;
}

}  // namespace orvel::compatibility::asc
