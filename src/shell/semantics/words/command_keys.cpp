// The command surface's rows, constant data scanned in order.

#include "shell/semantics/words/command_keys.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace orvel::shell {

namespace {

using enum KeyContext;
using enum BindingCondition;

// Columns: command, argument, menu ("menu" for the bar's own menus), access
// letter, chord, context, not while typing a number, not while typing text,
// further condition. Row order matters: a lookup takes the first row that
// fits, so where two rows share a chord the earlier one wins. The window's
// own keys (F6 among them, when no chord took it) live here too, so every
// fixed key is decided in this one table.
constexpr std::array<CommandSurfaceRow, 99> surface_rows{{
    {"menu.file", "", "menu", 'F', "", global, false, false, any},
    {"menu.design", "", "menu", 'D', "", global, false, false, any},
    {"menu.transform", "", "menu", 'R', "", global, false, false, any},
    {"menu.edit", "", "menu", 'E', "", global, false, false, any},
    {"menu.view", "", "menu", 'V', "", global, false, false, any},
    {"menu.tools", "", "menu", 'T', "", global, false, false, any},
    {"menu.replay", "", "menu", 'P', "", global, false, false, any},
    {"project.new", "", "menu.file", 'N', "Ctrl+N", global, true, true, any},
    {"project.open", "", "menu.file", 'O', "Ctrl+O", global, true, true, any},
    {"project.save", "", "menu.file", 'S', "Ctrl+S", global, true, true, any},
    {"project.importDesign", "", "menu.file", 'I', "", global, false, false, any},
    {"menu.file.export", "", "menu.file", 'E', "", global, false, false, any},
    {"report.exportAsc", "", "menu.file.export", 'A', "", global, false, false, any},
    {"report.exportSvg", "", "menu.file.export", 'S', "", global, false, false, any},
    {"report.exportPdf", "", "menu.file.export", 'P', "", global, false, false, any},
    {"report.print", "", "menu.file", 'P', "Ctrl+P", global, false, false, any},
    {"design.new", "", "menu.design", 'N', "", global, false, false, any},
    {"design.fork", "", "menu.design", 'M', "Ctrl+Shift+D", global, false, false, any},
    {"design.remove", "", "menu.design", 'D', "", global, false, false, any},
    {"liveFacet.new", "pavilion", "menu.design", 'P', "Ctrl+Shift+P", global, false, true, any},
    {"liveFacet.new", "crown", "menu.design", 'C', "Ctrl+Shift+C", global, false, true, any},
    {"liveFacet.new", "girdle", "menu.design", 'G', "", global, false, false, any},
    {"liveFacet.new", "table", "menu.design", 'B', "", global, false, false, any},
    {"liveFacet.edit", "", "menu.design", 'E', "Ctrl+Shift+E", global, false, true, any},
    {"tier.remove", "", "menu.design", 'L', "", global, false, false, any},
    {"tier.move", "earlier", "menu.design", 'U', "", global, false, false, any},
    {"tier.move", "later", "menu.design", 'W', "", global, false, false, any},
    {"tier.move", "earlier-keep", "menu.design", 'K', "", global, false, false, any},
    {"tier.move", "later-keep", "menu.design", 'H', "", global, false, false, any},
    {"liveFacet.commit", "", "menu.design", 'T', "Ctrl+Enter", global, false, false, any},
    {"liveFacet.cancel", "", "menu.design", 'A', "", global, false, false, any},
    {"transform.stretch", "", "menu.transform", 'S', "Ctrl+Shift+L", global, false, false, any},
    {"transform.gear", "", "menu.transform", 'G', "Ctrl+Shift+G", global, false, false, any},
    {"transform.rotate", "", "menu.transform", 'R', "Ctrl+Shift+R", global, false, false, any},
    {"transform.center", "", "menu.transform", 'C', "Ctrl+Shift+O", global, false, false, any},
    {"transform.reflect", "", "menu.transform", 'F', "Ctrl+Shift+M", global, false, false, any},
    {"transform.tangentRatio", "", "menu.transform", 'T', "Ctrl+Shift+T", global, false, false,
     any},
    {"transform.roundAngles", "", "menu.transform", 'D', "Ctrl+Shift+U", global, false, false, any},
    {"design.flipModel", "", "menu.transform", 'L', "Ctrl+Shift+F", global, false, false, any},
    {"transform.apply", "", "menu.transform", 'A', "Ctrl+Enter", session, false, false,
     plain_transform},
    {"transform.apply", "key", "", 0, "Ctrl+Enter", session, false, false, adaptation},
    {"transform.applyToCopy", "", "menu.transform", 'Y', "Ctrl+Shift+Enter", session, false, false,
     transform},
    {"transform.cancel", "", "menu.transform", 'N', "Esc", session, false, true, transform},
    {"transform.nextMeet", "", "", 0, "N", session, false, true, transform},
    {"transform.previousMeet", "", "", 0, "Shift+N", session, false, true, transform},
    {"edit.undo", "", "menu.edit", 'U', "Ctrl+Z", global, true, true, any},
    {"edit.redo", "", "menu.edit", 'R', "Ctrl+Shift+Z", global, true, true, any},
    {"transform.tangentRatio", "scale-z", "menu.edit", 'Z', "", global, false, false, any},
    {"view.planLayout", "", "menu.view", 'P', "", global, false, false, any},
    {"view.rearrangedLayout", "", "menu.view", 'R', "", global, false, false, any},
    {"view.explainTerms", "", "menu.view", 'E', "", global, false, false, any},
    {"view.presentation", "", "menu.view", 'V', "F11", global, false, false, any},
    {"view.goToHeader", "", "menu.view", 'H', "", global, false, false, any},
    {"view.nextPanel", "", "menu.view", 'N', "F6", global, false, false, any},
    {"view.previousPanel", "", "menu.view", 'I', "Shift+F6", global, false, false, any},
    {"menu.view.stone", "", "menu.view", 'S', "", global, false, false, any},
    {"viewport.view", "3/4", "menu.view.stone", '3', "", global, false, false, any},
    {"viewport.view", "Crown", "menu.view.stone", 'C', "", global, false, false, any},
    {"viewport.view", "Pavilion", "menu.view.stone", 'P', "", global, false, false, any},
    {"viewport.view", "Profile", "menu.view.stone", 'R', "", global, false, false, any},
    {"viewport.view", "Side", "menu.view.stone", 'S', "", global, false, false, any},
    {"viewport.view", "3/4", "", 0, "3", global, false, false, presentation},
    {"viewport.view", "Crown", "", 0, "C", global, false, false, presentation},
    {"viewport.view", "Pavilion", "", 0, "P", global, false, false, presentation},
    {"viewport.view", "Profile", "", 0, "R", global, false, false, presentation},
    {"viewport.view", "Side", "", 0, "S", global, false, false, presentation},
    {"view.caption", "", "", 0, "H", global, false, false, presentation},
    {"tools.sizeAndWeight", "", "menu.tools", 'S', "Ctrl+Shift+W", global, false, false, any},
    {"replay.step", "", "menu.replay", 'S', "Ctrl+Shift+N", global, false, false, any},
    {"replay.rewind", "", "menu.replay", 'R', "Ctrl+Shift+B", global, false, false, any},
    {"liveFacet.jump", "", "", 0, "J", session, false, true, live_facet},
    {"liveFacet.jumpOut", "", "", 0, "Shift+J", session, false, true, live_facet},
    {"liveFacet.lockMeet", "", "", 0, "M", session, false, true, live_facet},
    {"liveFacet.nextMeet", "", "", 0, "N", session, false, true, live_facet},
    {"liveFacet.nextMeet", "-1", "", 0, "Shift+N", session, false, true, live_facet},
    {"liveFacet.pick", "", "", 0, "A", session, false, true, live_facet},
    {"liveFacet.nextEdge", "", "", 0, "E", session, false, true, live_facet},
    {"liveFacet.lockEdge", "", "", 0, "Shift+E", session, false, true, live_facet},
    {"liveFacet.unlock", "", "", 0, "Backspace", session, true, true, live_facet},
    {"liveFacet.escape", "", "", 0, "Esc", session, false, true, live_facet},
    {"geometry.rebuild", "", "", 0, "F5", window, false, false, any},
    {"job.cancel", "", "", 0, "F6", window, false, false, enabled},
    {"workspace.show", "1", "", 0, "Ctrl+1", window, false, false, any},
    {"workspace.show", "2", "", 0, "Ctrl+2", window, false, false, any},
    {"workspace.show", "3", "", 0, "Ctrl+3", window, false, false, any},
    {"workspace.show", "4", "", 0, "Ctrl+4", window, false, false, any},
    {"workspace.show", "5", "", 0, "Ctrl+5", window, false, false, any},
    {"workspace.show", "6", "", 0, "Ctrl+6", window, false, false, any},
    {"palette.toggle", "", "", 0, "Ctrl+K", window, false, false, any},
    {"menu.enter", "", "", 0, "Alt", global, false, false, any},
    {"menu.enter", "", "", 0, "F10", global, false, false, any},
    {"menu.leave", "", "", 0, "Alt", menu, false, false, any},
    {"menu.leave", "", "", 0, "F10", menu, false, false, any},
    {"menu.move", "left", "", 0, "Left", menu, false, false, any},
    {"menu.move", "right", "", 0, "Right", menu, false, false, any},
    {"menu.move", "up", "", 0, "Up", menu, false, false, any},
    {"menu.move", "down", "", 0, "Down", menu, false, false, any},
    {"menu.choose", "", "", 0, "Enter", menu, false, false, any},
    {"menu.escape", "", "", 0, "Esc", menu, false, false, any},
}};

}  // namespace

// Hands out a read-only view of the whole table in row order, without copying; the array is
// constant with static storage, so the span stays valid for the life of the program. A chord alone
// does not pick out a row: Ctrl+Enter stands in three, for liveFacet.commit and both forms of
// transform.apply, so a caller must weigh context, the typing flags and the condition too. The row
// count is part of the array's type: a further row without a larger number fails to compile, and a
// number larger than the rows written adds blank rows at the end of this span.
std::span<const CommandSurfaceRow> command_surface() { return surface_rows; }

std::string key_label(std::string_view command, std::string_view argument) {
  // Cancelling the tier on the mast is the session's Esc; the menu item has
  // no chord of its own.
  if (command == "liveFacet.cancel") command = "liveFacet.escape";
  // The scan stops at the first row that fits, so row order also decides which label is shown when
  // a command has several chords. menu.enter is listed with Alt and then with F10, and its label
  // is Alt; swapping those two rows would change the label though both keys stay in the table.
  for (const CommandSurfaceRow& row : surface_rows) {
    // Rows of the menu context are left out, so menu.move with left gets no label from its Left
    // key, nor menu.leave from Alt. Rows without a chord must be passed over rather than end the
    // search, because a command can have a menu row first and its key in a later one:
    // viewport.view with Crown meets its menu.view.stone row, which has no chord, and goes on to
    // the row that holds C. The typing flags and the further condition are not looked at, so the
    // label tells which chord belongs to the command, not whether it would act at this moment.
    if (row.context != KeyContext::menu && !row.key.empty() && row.command == command && row.argument == argument) {
      // Returns a string of its own, so the caller may keep or change the label without touching
      // the table. The chord is given exactly as the table spells it, which makes that spelling
      // the displayed text.
      return std::string(row.key);
    }
  }
  // An empty label covers several cases that the caller cannot tell apart here: a command that is
  // not in the table, an argument that no row carries, a row without a chord such as design.new,
  // and a command whose chords are all in the menu context, such as menu.choose. None of these is
  // reported as an error.
  return {};
}

}  // namespace orvel::shell
