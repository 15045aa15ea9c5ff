#pragma once

// How a node's text fits its space: the fit each role takes by default, the
// line breaker the drawing uses for wrapped text (it measures through the
// caller, so nothing here knows a font) and the short label of a project
// tree item.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/semantics/tree/tree.hpp"
#include "shell/semantics/words/vocabulary.hpp"

namespace orvel::shell {

// "by_role", "wrap", "ellipsis", "whole"; "by_role" for a value past them.
std::string_view name(TextFit fit) noexcept;

// The node's own fit, else its role's default ("wrap" for an unknown role).
TextFit text_fit(const Node& node) noexcept;

// One wrapped line: byte offsets into the text, the end excluded.
using TextLine = std::pair<std::size_t, std::size_t>;

// Breaks the text into lines no wider than `width` as `measure` reports
// widths: at blanks and after "/" and "\", then inside a word after "-",
// ".", "/", "\" or "_", then between whole UTF-8 characters, and at worst
// one character per line. Every paragraph gives at least one line.
// `measure` must never report a smaller width for a longer piece.
std::vector<TextLine> wrap_text(std::string_view text, float width,
                                const std::function<float(std::string_view)>& measure);

// The item's name with the important words of its value as tags:
// "Mains (crown; cut away)".
std::string tree_item_label(const Node& node);

}  // namespace orvel::shell
