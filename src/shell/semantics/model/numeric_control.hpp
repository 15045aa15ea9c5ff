#pragma once

// The tier-angle field of the inspector as the model holds it: the angle the
// application holds, the text being edited in degrees, and the commit of a
// new angle as one undoable step. A text that still shows the angle the
// edit began from commits that exact angle, not the rounded figure shown.

#include <cstdint>
#include <string>

#include "application/application.hpp"
#include "base/base.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell {

class NumericControl {
 public:
  NumericControl(std::string id, double radians, NumericLocale locale);

  // An angle as the field writes it: degrees, two decimals, "≈ " when
  // rounded, in the control's locale.
  std::string display(double radians) const;

  void reset(double radians);
  // Starts an edit (a new interaction) unless one is under way.
  void begin();
  void replace(std::string text);
  // The text's angle in radians: "invalid_numeric_input" for a text that
  // reads as no number, "numeric_value_out_of_range" outside 0 to 90
  // degrees; either marks the control invalid.
  base::Expected<double> validate();
  // Moves the value on the field's own text, ten times as far when coarse.
  void step(double degrees, bool coarse);
  // The angle at the start of the edit plus `degrees`, not cumulative.
  void scrub(double degrees);
  // Sends the angle with a merge key of this interaction; on success the
  // edit ends and the committed radians are returned, on failure the text
  // stays as typed.
  base::Expected<double> commit(application::Application& application, base::TierId tier);
  void cancel();

  const std::string& buffer() const { return buffer_; }
  double canonical_radians() const { return canonical_radians_; }
  bool editing() const { return editing_; }
  bool invalid() const { return invalid_; }
  NumericLocale locale() const { return locale_; }
  const std::string& id() const { return id_; }
  std::uint64_t edit_count() const { return edit_count_; }

 private:
  std::string id_;
  NumericLocale locale_;
  double canonical_radians_;
  double origin_radians_;
  std::string buffer_;
  bool editing_ = false;
  bool invalid_ = false;  // the outcome of the last validation
  std::uint64_t edit_count_ = 0;
};

// The scale the desktop draws at: the platform's display scale times the
// user's interface scale.
struct DisplayScale {
  double system_scale = 1.0;
  double user_scale = 1.0;

  double effective() const { return system_scale * user_scale; }
  double pixels(double length) const { return length * system_scale * user_scale; }
};

}  // namespace orvel::shell
