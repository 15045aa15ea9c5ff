#pragma once

// The eight planning size and weight fields the inspector shows for the
// current design: their keys, labels and help, and the text each shows now.

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "application/design_facts.hpp"
#include "plan/plan.hpp"
#include "shell/semantics/detail/number_text.hpp"

namespace orvel::shell::detail {

struct SizeFieldSpec {
  std::string_view key;    // in node ids and command arguments
  std::string_view label;
  std::string_view help;
  application::SizeField field;
};

const std::array<SizeFieldSpec, 8>& size_field_specs();

// For every key of the table, the text its row shows; empty without a value.
std::map<std::string, std::string> size_field_values(const plan::CutPlan& plan, NumericLocale locale);

}  // namespace orvel::shell::detail
