// The tier-angle field.
#include <numbers>
#include <string>
#include <utility>

#include "base/base.hpp"
#include "shell/semantics/model/numeric_control.hpp"
#include "shell/semantics/words/quantities.hpp"
#include "shell/semantics/words/shell_error.hpp"

namespace orvel::shell {

// Holds a tier angle in radians and edits it as a text in degrees. begin fixes the origin of an
// edit; replace, step and scrub rewrite the text and validate it; commit sends the angle to the
// application, and cancel returns to the origin. The text is the value being edited, so the
// canonical angle stays put until commit, cancel or reset. The locale has to be initialised before
// the buffer, because display reads it.
NumericControl::NumericControl(std::string id, double radians, NumericLocale locale)
    : id_(std::move(id)),
      locale_(locale),
      canonical_radians_(radians),
      origin_radians_(radians),
      buffer_(display(radians)) {}

std::string NumericControl::display(double radians) const {
  return quantities::text(quantities::Quantity::angle, base::degrees(radians), locale_);
}

void NumericControl::reset(double radians) {
  canonical_radians_ = radians;
  origin_radians_ = radians;
  buffer_ = display(radians);
  editing_ = false;
  invalid_ = false;
}

void NumericControl::begin() {
  // A repeated call must not move the origin, which scrub, cancel and commit all measure from.
  if (editing_) return;
  origin_radians_ = canonical_radians_;
  buffer_ = display(canonical_radians_);
  editing_ = true;
  invalid_ = false;
  ++edit_count_;
}

void NumericControl::replace(std::string text) {
  if (!editing_) begin();
  buffer_ = std::move(text);
  (void)validate();
}

base::Expected<double> NumericControl::validate() {
  const std::optional<double> degrees = quantities::parse(buffer_, locale_);
  if (!degrees) {
    invalid_ = true;
    return detail::shell_failure<double>("invalid_numeric_input", id_);
  }
  const double radians = base::radians(*degrees);
  if (radians < 0.0 || radians > std::numbers::pi / 2.0) {
    invalid_ = true;
    return detail::shell_failure<double>("numeric_value_out_of_range", id_);
  }
  invalid_ = false;
  return radians;
}

void NumericControl::step(double degrees, bool coarse) {
  if (!editing_) begin();
  const base::Expected<double> current = validate();
  // A text that gives no valid angle steps from the last canonical one. A coarse step of 0.5 on
  // "40.00" adds 5 degrees and shows 45. The sum may leave the range; it is still shown, and the
  // control turns invalid.
  const double from = current ? *current : canonical_radians_;
  const double delta = coarse ? degrees * 10.0 : degrees;
  buffer_ = display(base::radians(delta) + from);
  (void)validate();
}

void NumericControl::scrub(double degrees) {
  if (!editing_) begin();
  // Each call starts from the origin again: from 40 degrees, scrub(2) and then scrub(3) end at 43,
  // not 45.
  buffer_ = display(base::radians(degrees) + origin_radians_);
  (void)validate();
}

// With an origin of 41.237 degrees the field shows 41.24; committing that text untouched sends
// 41.237. Until the application accepts the angle no angle or editing state changes, so a refused
// edit can go on.
base::Expected<double> NumericControl::commit(application::Application& application,
                                              base::TierId tier) {
  base::Expected<double> validated = validate();
  if (!validated) return validated;
  // An untouched text stands for the exact angle the edit began from.
  const double value = buffer_ == display(origin_radians_) ? origin_radians_ : *validated;
  // The count rises with each begin, so edits begun separately get different keys.
  std::string merge_key = id_ + ".interaction." + base::decimal(edit_count_);
  const base::Expected<void> set =
      application.set_tier_angle(tier, value, std::move(merge_key), true);
  if (!set) return base::Expected<double>(std::unexpect, set.error());
  canonical_radians_ = value;
  origin_radians_ = value;
  buffer_ = display(value);
  editing_ = false;
  invalid_ = false;
  return value;
}

void NumericControl::cancel() {
  canonical_radians_ = origin_radians_;
  buffer_ = display(origin_radians_);
  editing_ = false;
  invalid_ = false;
}

}  // namespace orvel::shell
