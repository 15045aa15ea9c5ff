#pragma once

// How the viewport places its words: the labels beside the rings over the
// stone, the size text of the stone, and the words for the material the gem
// preview draws with.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "domain/domain.hpp"
#include "shell/semantics/model/viewport_state.hpp"
#include "shell/semantics/tree/tree.hpp"
#include "shell/semantics/words/number_text.hpp"

namespace orvel::shell {

// Where a label beside a ring over the viewport goes, and how many rings
// it touches there.
struct OverlayPlacement {
  double x = 0.0;
  double y = 0.0;
  std::uint64_t overlaps = 0;
};

OverlayPlacement layout_overlays(const LogicalRect& area, const std::vector<OverlayRing>& rings, std::size_t index,
                                 double width, double height);

// The size text of the viewport stone.
struct PreviewSize {
  std::string text;
  bool planned = false;
  std::string unrounded_note;
};

PreviewSize preview_size(const domain::Design* design, double width_mm, NumericLocale locale);

namespace detail {

// The words for the material and RI the gem preview draws with; `note` is
// empty or a text whose first character the catalogue form drops.
std::string preview_material_words(const application::WorkingRi& ri, NumericLocale locale,
                                   const std::string& note);

// The viewport's nodes: a control enabled, or disabled with the reason in
// its description; one choice of a setting, bound only while enabled.
Node viewport_control(std::string id, Role role, std::string name, std::string value, std::string description,
                      bool enabled, std::string_view reason);
Node viewport_option(std::string id, std::string name, std::string command, std::string argument, bool selected,
                     bool enabled, std::string description);

}  // namespace detail

}  // namespace orvel::shell
