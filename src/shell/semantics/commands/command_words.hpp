#pragma once

// The words of commands: one label per command wherever it shows (menu,
// command strip, undo history, refusal), the names of undoable steps, a few
// one-line notices, the export replace question, view descriptions,
// transform prompts, refractive-index ranges and material tooltips.

#include <string>
#include <string_view>
#include <vector>

#include "domain/domain.hpp"
#include "optics/materials.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell::terms {

// Fixed button and field texts of the tier panels.
extern const std::string_view cut_changes;
extern const std::string_view cut_tier;
extern const std::string_view cancel_edit;
extern const std::string_view cancel_tier;
extern const std::string_view edit_tier;
extern const std::string_view distance;

// The label of a command's argument-free menu item (without a final "..."),
// else its entry in the label table, else empty.
std::string_view command_label(std::string_view command);
std::string_view command_description(std::string_view command);
// The sentence for a command that was not carried out: `refused` with the
// command's label, "Cut tier refused: the tier cuts nothing yet.".
std::string not_applied(std::string_view command, std::string_view reason);
// The name of an undoable step from its action key: a command id, optionally
// "|" and the name of the tier or design it acted on.
std::string action_name(std::string_view action);

std::string startup_material_change(std::string_view material);
std::string imported_notice(std::string_view name);
std::string deleted_notice(std::string_view name, std::string_view undo_keys);
std::string export_replace_question(const std::vector<std::string>& replaced,
                                    const std::vector<std::string>& removed);
std::string stone_view_description(std::string_view view, unsigned gear, char decimal);
std::string_view transform_prompt(std::string_view command);
std::string ri_range_value(const domain::RiRange& range, NumericLocale locale);
std::string ri_range_words(const domain::RiRange& range, NumericLocale locale);
std::string material_tooltip(const optics::MaterialConstants& material, NumericLocale locale);

}  // namespace orvel::shell::terms
