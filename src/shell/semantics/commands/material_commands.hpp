#pragma once

// The refractive index and material commands and the planning size: what
// they take, and the rows of the Size and weight table.

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "application/application.hpp"
#include "optics/materials.hpp"
#include "plan/plan.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell::detail {

// One row of the Size and weight table: its key in node ids and command
// arguments, its label and help, and the plan value it shows and sets.
struct SizeFieldSpec {
  std::string_view key;
  std::string_view label;
  std::string_view help;
  application::SizeField field = application::SizeField::width;
};
const std::array<SizeFieldSpec, 8>& size_field_specs();
// Per key of the table, the text its row shows; empty without a value.
std::map<std::string, std::string> size_field_values(const plan::CutPlan& plan, NumericLocale locale);
base::Expected<void> ri_command(application::Application& application, NumericLocale locale, std::string_view command,
                                std::string argument);
base::Expected<void> size_command(application::Application& application, NumericLocale locale,
                                  std::string_view acting_node, std::string argument);
// The catalogue row a typed material name means, or null.
const optics::MaterialConstants* catalog_material(std::string_view name);

}  // namespace orvel::shell::detail
