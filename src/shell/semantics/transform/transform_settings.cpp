// Reading one transform setting: which settings each kind offers, the
// refusals of a value that cannot be read, and the small readers the
// transform commands share (whole numbers, the tangent-ratio fills).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "application/design_facts.hpp"
#include "shell/semantics/transform/transform_settings.hpp"
#include "shell/semantics/words/quantities.hpp"

namespace orvel::shell {
namespace {

// Turns the text given for one transform setting into a changed copy of the settings, or into a
// refusal. The work meets in applied, which gathers the choice facts from the incoming settings,
// maps the text to a choice key, and lets the branch for that setting's name parse, bound and
// store the value. The small parsers return an empty optional for text they cannot read, which
// applied turns into a diagnostic through unreadable; a number that reads but lies out of bounds
// gets a code of its own. The table here answers offers, which applied does not consult.
struct OfferedRow {
  TransformKind kind;
  std::array<std::string_view, 8> names;  // an empty slot names no setting
};

// Each kind has one row, and offers stops at the first row of a kind, so names added in a second
// row for the same kind would not be found. A row holds at most eight names.
constexpr std::array<OfferedRow, 7> offered{{
    {TransformKind::stretch, {"setRatio", "setLine", "setPolicy", "useGear"}},
    {TransformKind::gear, {"setGear", "setPolicy"}},
    {TransformKind::rotate, {"setNotches", "setHalf", "keepOutline"}},
    {TransformKind::center,
     {"centerX", "centerY", "centerZ", "setCenterOn", "setPoint", "centerOnMeet", "nextMeet",
      "previousMeet"}},
    {TransformKind::reflect, {"setMirror", "setImage", "keepHalf"}},
    {TransformKind::tangent_ratio,
     {"setReason", "setTargetRi", "setCrownReference", "setCrownAngle", "setPavilionReference",
      "setPavilionAngle", "useCriticalMargin", "useIndexRatio"}},
    {TransformKind::round_angles, {"setStep", "setHalf", "setRoundTiers"}},
}};

// Radians in one degree. Angles are typed in degrees but stored in radians, so 45 is stored as
// about 0.7854.
constexpr double degree = std::numbers::pi / 180.0;

// Takes the diagnostic by value and hands it back, so that calls can be nested or chained while
// the parameter list grows.
base::Diagnostic with(base::Diagnostic diagnostic, std::string_view name, std::string value) {
  diagnostic.parameters.push_back({std::string(name), std::move(value)});
  return diagnostic;
}

// The value cannot be read for the setting; a point says what one looks
// like in the user's own numbers.
base::Expected<TransformSettings> unreadable(std::string_view name, const std::string& value,
                                             NumericLocale locale) {
  base::Diagnostic refusal =
      with(transform_error("invalid_transform_value", value), "setting", std::string(name));
  // The example is built with the same list separator and coordinate format that point_of reads,
  // so the user sees the form expected in the current locale rather than a fixed English one.
  if (name == "setPoint") {
    const std::string separator = std::string(1, quantities::list_separator(locale)) + " ";
    const auto coordinate = [&](double x) {
      return quantities::text(quantities::Quantity::coordinate, x, locale);
    };
    refusal = with(std::move(refusal), "example",
                   coordinate(0.1) + separator + coordinate(0.0) + separator + coordinate(0.0));
  }
  return base::failure<TransformSettings>(std::move(refusal));
}

// setGear's number: "0" and "000" are gear 0 (the design's own), an empty
// text is nothing, and anything but up to ten digits fitting 32 bits is
// refused.
std::optional<std::uint32_t> gear_number(std::string_view text) {
  // Leading zeros are dropped before the length test, so padding does not count towards the ten
  // digits: "000000000012" is gear 12. The count also tells "0" from an empty text, since both
  // leave nothing behind.
  std::size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '0') ++zeros;
  const std::string_view rest = text.substr(zeros);
  if (rest.empty()) return zeros > 0 ? std::optional<std::uint32_t>(0) : std::nullopt;
  // Ten digits are at most 9999999999, which the 64-bit value holds easily, so the 32-bit limit
  // can be tested afterwards on the true number instead of on a wrapped one.
  if (rest.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // Parsing stops at the first character that is not a digit, so the end must be compared with the
  // end of the text; otherwise "96a" would pass as 96.
  if (error != std::errc{} || end != rest.data() + rest.size() || rest.front() < '0' ||
      rest.front() > '9') {
    return std::nullopt;
  }
  if (value > 4294967295ULL) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// A decimal unsigned 64-bit number making up the whole text.
std::optional<std::uint64_t> meet_number(std::string_view text) {
  // The first character must be a digit, which also keeps out an empty text, a sign or a leading
  // space.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number past 64 bits, such as 18446744073709551616, comes back as an error here and is
  // refused rather than cut down.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Three numbers separated by the locale's list separator; a fourth piece or
// fewer than three refuse the text.
std::optional<geometry::Vec3> point_of(std::string_view text, NumericLocale locale) {
  const char separator = quantities::list_separator(locale);
  std::array<double, 3> xyz{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = text.find(separator);
    // The first two rounds need a separator after their number and the third must not find one.
    // With a comma as separator, "1,2" stops in the second round and "1,2,3,4" in the third.
    if (i < 2 && at == std::string_view::npos) return std::nullopt;
    if (i == 2 && at != std::string_view::npos) return std::nullopt;
    // In the last round the position is npos, so the piece is all that remains of the text.
    const std::optional<double> number =
        quantities::read(quantities::Quantity::coordinate, text.substr(0, at), locale);
    if (!number) return std::nullopt;
    xyz[i] = *number;
    if (i < 2) text.remove_prefix(at + 1);
  }
  return geometry::Vec3{xyz[0], xyz[1], xyz[2]};
}

// Strips plain spaces from both ends; tabs and other white space stay and count as part of the
// piece.
std::string_view trimmed(std::string_view piece) {
  while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  return piece;
}

// The tiers a list of labels names, in the order given; none when a piece
// names no tier.
std::optional<std::vector<base::TierId>> tiers_named(std::string_view text,
                                                     const domain::Design& design,
                                                     NumericLocale locale) {
  std::vector<base::TierId> ids;
  const char separator = quantities::list_separator(locale);
  while (true) {
    const std::size_t at = text.find(separator);
    const std::string_view piece = trimmed(text.substr(0, at));
    // An empty piece is skipped, not refused, so "A,,B" names two tiers and a text of nothing but
    // separators gives an empty list. A label given twice puts its id in the list twice.
    if (!piece.empty()) {
      const auto found =
          std::find_if(design.tiers.begin(), design.tiers.end(), [&](const domain::Tier& tier) {
            // Preform tiers are passed over even if their label matches. The match is exact,
            // letter case included, and the first tier with that label wins.
            return tier.kind != domain::TierKind::preform && domain::tier_label(tier) == piece;
          });
      if (found == design.tiers.end()) return std::nullopt;
      ids.push_back(found->id);
    }
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return ids;
}

std::optional<IndexLine> line_word(std::string_view text) { return outline_line(text); }

}  // namespace

namespace detail {

std::string count_text(std::uint64_t value) {
  // The largest 64-bit number has 20 digits, so 24 characters always suffice and the error code
  // need not be looked at. No terminating zero is written, which is why the string is built up to
  // the returned end.
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  return std::string(digits.data(), end);
}

}  // namespace detail

bool offers(TransformKind kind, std::string_view name) noexcept {
  // Unused slots of a row are empty strings, so without this test an empty name would match one
  // and appear to be offered.
  if (name.empty()) return false;
  for (const OfferedRow& row : offered) {
    if (row.kind != kind) continue;
    return std::find(row.names.begin(), row.names.end(), name) != row.names.end();
  }
  return false;
}

std::optional<std::uint32_t> whole_number(std::string_view text) noexcept {
  std::size_t zeros = 0;
  while (zeros < text.size() && text[zeros] == '0') ++zeros;
  const std::string_view rest = text.substr(zeros);
  // A text of zeros alone leaves nothing here and is refused, which is how zero is kept out:
  // "0010" gives 10, "0" gives nothing.
  if (rest.empty() || rest.size() > 10) return std::nullopt;
  const std::optional<std::uint32_t> number = gear_number(rest);
  if (!number || *number == 0) return std::nullopt;
  return number;
}

// The order differs on the two sides: the crown reference goes into the calculation first, but the
// pavilion fill comes first in the returned pair. A caller that unpacks it the other way round
// would swap the halves.
std::pair<std::optional<double>, std::optional<double>> fills_of(
    const domain::Design* design, const TransformSettings& settings) {
  if (design == nullptr || settings.reason != TangentReason::material || !settings.target_ri)
    return {};
  const application::TangentFills fills = application::tangent_fills(
      *design, settings.crown.reference, settings.pavilion.reference, *settings.target_ri);
  return {fills.pavilion, fills.crown};
}

// The token must match exactly, so "Zero" names no line.
std::optional<IndexLine> outline_line(std::string_view token) noexcept {
  if (token == "zero") return IndexLine::zero;
  if (token == "quarter") return IndexLine::quarter;
  return std::nullopt;
}

// The settings arrive by value, so a refusal halfway through a branch leaves the caller's record
// as it was. A value is stored in the returned copy alone.
base::Expected<TransformSettings> applied(TransformSettings settings, std::string_view name,
                                          const std::string& value, NumericLocale locale,
                                          std::uint32_t gear, const SettingContext& context) {
  const ChoiceFacts facts = choice_facts(settings, gear, context.kind, context.design, locale);
  const auto refuse = [&] { return unreadable(name, value, locale); };
  // A number past the bounds of its setting: the setting keeps its value.
  const auto bounded = [](base::Code code, const std::string& typed) {
    return base::failure<TransformSettings>(transform_error(code, typed));
  };

  // A listed step is written with a decimal point whatever the locale; an
  // unlisted one is read as the user's own number. Any number is taken.
  if (name == "setStep") {
    // An empty key means the value is not a listed step. This setting is handled ahead of the
    // general choice check below, which would refuse such a value.
    const std::string key = choice_key(name, value, facts);
    const std::optional<double> step =
        key.empty() ? quantities::read(quantities::Quantity::angle, value, locale)
                    : quantities::read(quantities::Quantity::angle, key, NumericLocale::en_us);
    if (!step) return refuse();
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // numbers.
    if (!(*step > 0.0)) return bounded("rounding_step_invalid", value);
    settings.step = *step * degree;
    return settings;
  }

  const std::string text = choice_key(name, value, facts);
  // An empty key is a refusal just for a setting that has a choice list. Without a list the text
  // comes back unchanged, so an empty one passes through and can clear an optional value further
  // down.
  if (text.empty() && !choices(name, facts).empty()) {
    return base::failure<TransformSettings>(transform_error("transform_choice_invalid", value));
  }
  // The meets are only read, so they are not copied.
  static const std::vector<authoring::StoneMeet> no_meets;
  // Absent meets become an empty list, so the branches below test for emptiness and not for a null
  // pointer. The static list outlives the call, which keeps the reference valid.
  const std::vector<authoring::StoneMeet>& meets = context.meets != nullptr ? *context.meets : no_meets;
  const auto number = [&](quantities::Quantity kind) { return quantities::read(kind, text, locale); };
  // Any word other than the two halves means the whole design, so unknown words have to be stopped
  // by the choice check above.
  const auto half_of = [](std::string_view word) {
    return word == "crown"      ? authoring::DesignHalf::crown
           : word == "pavilion" ? authoring::DesignHalf::pavilion
                                : authoring::DesignHalf::whole;
  };

  if (name == "setRatio" || name == "setNotches") {
    const std::optional<double> read =
        number(name == "setRatio" ? quantities::Quantity::ratio : quantities::Quantity::notches);
    if (!read) return refuse();
    // An L/W past the application's bounds is refused here, so the field
    // keeps the ratio it had and shows it.
    if (name == "setRatio" && *read < 1.0) return bounded("transform_lw_below_one", value);
    // Ratios below 1 have already left with their own message, so what fails here is reported as
    // too long.
    if (name == "setRatio" && !application::length_to_width_in_bounds(*read)) {
      return bounded("transform_lw_too_long", value);
    }
    (name == "setRatio" ? settings.ratio : settings.notches) = *read;
  } else if (name == "setLine" || name == "setMirror") {
    const std::optional<IndexLine> line = line_word(text);
    if (!line) return refuse();
    if (name == "setLine") {
      settings.line = *line;
    } else {
      settings.mirror = *line;
    }
  } else if (name == "setPolicy") {
    settings.policy =
        text == "between" ? authoring::IndexPolicy::between : authoring::IndexPolicy::nearest;
  } else if (name == "setGear") {
    const std::optional<std::uint32_t> read = gear_number(text);
    if (!read) return refuse();
    // A typed zero can be read but is refused under its own code, whereas an empty or malformed
    // text gets the general refusal above.
    if (*read == 0) return bounded("transform_gear_zero", value);
    settings.gear = *read;
  } else if (name == "setHalf") {
    settings.half = half_of(text);
  } else if (name == "keepOutline") {
    settings.keep_outline = text == "on";
  } else if (name == "centerX") {
    settings.center_x = text == "on";
  } else if (name == "centerY") {
    settings.center_y = text == "on";
  } else if (name == "centerZ") {
    settings.center_z = text == "on";
  } else if (name == "setCenterOn") {
    if (text == "bounds") settings.center_on = authoring::CenterOn::bounds;
    if (text == "volume") settings.center_on = authoring::CenterOn::volume;
    if (text == "point") settings.center_on = authoring::CenterOn::point;
    // A meet is not a separate center mode: it is stored as point together with on_meet. The index
    // kept from earlier is pulled back into the list, so 9 with five meets becomes 4; the
    // emptiness test must come first because size minus one would wrap on an empty list.
    if (text == "meet") {
      if (meets.empty()) return refuse();
      settings.center_on = authoring::CenterOn::point;
      settings.meet = std::min<std::uint64_t>(settings.meet, meets.size() - 1);
    }
    // Choosing bounds, volume or point clears the flag but leaves the meet index, so a later
    // return to meet resumes there.
    settings.on_meet = text == "meet";
  } else if (name == "setPoint") {
    const std::optional<geometry::Vec3> point = point_of(text, locale);
    if (!point) return refuse();
    // Stores the coordinates alone; center_on and on_meet keep their values.
    settings.point = *point;
  } else if (name == "centerOnMeet") {
    const std::optional<std::uint64_t> vertex = meet_number(text);
    if (!vertex) return refuse();
    const auto found =
        std::find_if(meets.begin(), meets.end(),
                     [&](const authoring::StoneMeet& meet) { return meet.vertex == *vertex; });
    if (found == meets.end()) return refuse();
    // The value names a vertex, but what is stored is the position of its meet in the list, so the
    // number has meaning just for a list in the same order.
    settings.meet = static_cast<std::uint64_t>(found - meets.begin());
    settings.on_meet = true;
    settings.center_on = authoring::CenterOn::point;
  } else if (name == "nextMeet" || name == "previousMeet") {
    if (meets.empty()) return refuse();
    const std::uint64_t n = meets.size();
    // Steps only when a meet is already in use; otherwise the stored meet is taken up as it is.
    // Both directions wrap: with five meets, next from 4 gives 0, and previous from 0 gives (0 + 5
    // - 1) % 5 = 4. Adding n before subtracting keeps the unsigned number from wrapping below
    // zero.
    if (settings.on_meet) {
      settings.meet =
          name == "nextMeet" ? (settings.meet + 1) % n : (settings.meet % n + n - 1) % n;
    }
    settings.on_meet = true;
    settings.center_on = authoring::CenterOn::point;
  } else if (name == "setImage") {
    settings.image = text == "axis" ? ReflectImage::axis : ReflectImage::mirror;
  } else if (name == "keepHalf") {
    settings.keep_half = text == "positive";
  } else if (name == "setReason") {
    settings.reason = text == "material" ? TangentReason::material : TangentReason::proportions;
  } else if (name == "setTargetRi") {
    // An empty text removes the target index instead of being refused.
    if (text.empty()) {
      settings.target_ri.reset();
    } else {
      const std::optional<double> read = number(quantities::Quantity::refractive_index);
      if (!read) return refuse();
      // The words and bounds of every RI field.
      if (!application::refractive_index_valid(*read)) return bounded("ri_invalid", value);
      settings.target_ri = *read;
    }
  } else if (name == "setCrownReference" || name == "setPavilionReference") {
    // The text is a tier id here, not the label the user sees.
    const auto id = base::TierId::parse(text);
    if (!id) return refuse();
    (name == "setCrownReference" ? settings.crown : settings.pavilion).reference = *id;
  } else if (name == "setCrownAngle" || name == "setPavilionAngle") {
    HalfSetting& half = name == "setCrownAngle" ? settings.crown : settings.pavilion;
    if (text.empty()) {
      half.angle.reset();
    } else {
      const std::optional<double> read = number(quantities::Quantity::angle);
      if (!read) return refuse();
      // Both ends are excluded, so 0 and 90 are refused, and the negated form refuses a NaN too.
      // The test is in degrees and must stay ahead of the conversion.
      if (!(*read > 0.0 && *read < 90.0)) return bounded("tangent_ratio_invalid", value);
      half.angle = *read * degree;
    }
  } else if (name == "setRoundTiers") {
    // Without a design there is nothing to look labels up in, so the list is cleared whatever the
    // text says.
    if (text.empty() || context.design == nullptr) {
      settings.round_tiers.clear();
    } else {
      std::optional<std::vector<base::TierId>> tiers = tiers_named(text, *context.design, locale);
      if (!tiers) return refuse();
      settings.round_tiers = std::move(*tiers);
    }
  }
  // A name that no branch knows also ends here and returns the settings unchanged as a success.
  return settings;
}

}  // namespace orvel::shell
