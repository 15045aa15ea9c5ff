#pragma once

// Between the text a user typed or chose for one transform setting and a new
// settings record: which settings each kind offers, how one value is read,
// and the choice lists the panel shows for the settings with a fixed set of
// values. Nothing here changes a session: `applied` returns new settings,
// which the caller stages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/meets/meets.hpp"
#include "authoring/transform/transform.hpp"
#include "base/base.hpp"
#include "domain/domain.hpp"
#include "shell/semantics/sessions/transform_session.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell {

namespace detail {

// One option of a setting: the value its command carries, the name shown and
// one sentence about it.
struct Choice {
  std::string key;
  std::string label;
  std::string description;

  friend bool operator==(const Choice&, const Choice&) = default;
};

// The indexes at the two ends of the gear's line, joined by an en dash.
std::string line_text(std::uint32_t gear, IndexLine line);

// A count or gear in decimal digits.
std::string count_text(std::uint64_t value);

}  // namespace detail

// What reading a setting needs besides the settings; the caller owns all of
// it, and either pointer may be absent.
struct SettingContext {
  const domain::Design* design = nullptr;
  const std::vector<authoring::StoneMeet>* meets = nullptr;
  TransformKind kind = TransformKind::stretch;
};

// The facts the choice lists are filled from, for one session.
struct ChoiceFacts {
  std::uint32_t gear = 0;         // the design's index gear
  std::uint32_t target_gear = 0;  // the settings' gear, or the design's when 0
  authoring::IndexPolicy policy = authoring::IndexPolicy::between;
  IndexLine mirror_line = IndexLine::zero;  // meaningful only when mirror_set
  bool mirror_set = false;
  TransformKind kind = TransformKind::stretch;
  std::vector<detail::Choice> crown_references;     // tangent ratio only
  std::vector<detail::Choice> pavilion_references;  // tangent ratio only
  bool has_ri_range = false;                        // tangent ratio only
};

// Whether the kind offers the setting; false for a kind outside the table
// and for an empty name.
bool offers(TransformKind kind, std::string_view name) noexcept;

// A whole number from 1 to 4294967295, leading zeros allowed; nothing else.
std::optional<std::uint32_t> whole_number(std::string_view text) noexcept;

// The starting angles a tangent ratio to another material offers: first the
// critical-margin fill (for the pavilion), then the index-ratio fill (for the
// crown). Both empty unless the reason is a material with a target RI.
std::pair<std::optional<double>, std::optional<double>> fills_of(const domain::Design* design,
                                                                 const TransformSettings& settings);

// The settings with one setting's value read into them, or the one refusal
// ("transform_choice_invalid" or "invalid_transform_value", subject: the
// value as typed). `gear` is the design's index gear.
base::Expected<TransformSettings> applied(TransformSettings settings, std::string_view name,
                                          const std::string& value, NumericLocale locale,
                                          std::uint32_t gear, const SettingContext& context);

ChoiceFacts choice_facts(const TransformSettings& settings, std::uint32_t gear, TransformKind kind,
                         const domain::Design* design, NumericLocale locale);

// The choices of one setting, empty for a setting without choices.
std::vector<detail::Choice> choices(std::string_view name, const ChoiceFacts& facts);

// The key of the choice the value names by key or label (letter case aside);
// the value unchanged for a setting without choices; empty when it names
// none.
std::string choice_key(std::string_view name, std::string_view value, const ChoiceFacts& facts);

// The tiers of one half a tangent ratio can take as its reference.
std::vector<detail::Choice> reference_choices(const domain::Design* design,
                                              authoring::DesignHalf half, NumericLocale locale);

// The index line a setting token names: exactly "zero" or "quarter".
std::optional<IndexLine> outline_line(std::string_view token) noexcept;

}  // namespace orvel::shell
