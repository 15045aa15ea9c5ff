// The lookups over the command surface and the effect table: constant data
// scanned in order, so every lookup is a short linear walk with no allocation
// and can run once per key event.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/semantics/commands/command_surface.hpp"

namespace orvel::shell {

namespace {

// One rule of the effect table. The table's declared size must follow its rows: a row too many
// fails to compile, and a size too large leaves blank rows whose empty pattern would match an
// empty command.
struct EffectRow {
  // Without the closing dot the pattern stands for one exact command, so "tier.add" does not cover
  // a longer name that starts the same way.
  std::string_view pattern;  // ending in ".": every command that begins with it
  CommandEffect effect;
};

// Searched in order: the exact rows of a group come before its prefix row, so
// the few viewport settings that change the Work are edits while every other
// viewport command only changes the interface.
constexpr std::array<EffectRow, 92> effect_rows{{
    {"menu.", CommandEffect::interface},
    {"workspace.show", CommandEffect::interface},
    {"palette.toggle", CommandEffect::interface},
    {"view.goToHeader", CommandEffect::interface},
    {"view.nextPanel", CommandEffect::interface},
    {"view.previousPanel", CommandEffect::interface},
    {"notice.copyPath", CommandEffect::interface},
    {"notice.openFolder", CommandEffect::interface},
    {"view.planLayout", CommandEffect::interface},
    {"view.rearrangedLayout", CommandEffect::interface},
    {"view.explainTerms", CommandEffect::interface},
    {"view.presentation", CommandEffect::interface},
    {"view.caption", CommandEffect::interface},
    {"tools.sizeAndWeight", CommandEffect::interface},
    {"diagnostics.details", CommandEffect::interface},
    {"dialog.newDesign.", CommandEffect::interface},
    {"panel.toggleDiagnostics", CommandEffect::interface},
    {"diagnostics.showRendererEvidence", CommandEffect::interface},
    {"dialog.dismiss", CommandEffect::interface},
    {"modal.validation.dismiss", CommandEffect::interface},
    {"project.exportArtifact", CommandEffect::interface},
    {"job.cancel", CommandEffect::interface},
    {"project.new", CommandEffect::replace_work},
    {"project.open", CommandEffect::replace_work},
    {"design.new", CommandEffect::edit},
    {"recovery.accept", CommandEffect::replace_work},
    {"project.importDesign", CommandEffect::edit},
    {"edit.undo", CommandEffect::history},
    {"edit.redo", CommandEffect::history},
    {"project.save", CommandEffect::output},
    {"report.exportAsc", CommandEffect::output},
    {"report.exportPdf", CommandEffect::output},
    {"report.exportSvg", CommandEffect::output},
    {"report.print", CommandEffect::output},
    {"geometry.rebuild", CommandEffect::start},
    {"instruction.build", CommandEffect::start},
    {"bench.start", CommandEffect::start},
    {"geometry.acceptResult", CommandEffect::edit},
    {"design.setFrost", CommandEffect::edit},
    {"tier.setAngle", CommandEffect::edit},
    {"tier.setOffset", CommandEffect::edit},
    {"tier.add", CommandEffect::edit},
    {"tier.edit", CommandEffect::edit},
    {"inspector.tier.angle", CommandEffect::edit},
    {"instruction.applyGearProjection", CommandEffect::edit},
    {"instruction.reorder", CommandEffect::edit},
    {"instruction.reverseIndexPrint", CommandEffect::edit},
    {"instruction.bumpVersion", CommandEffect::edit},
    {"replay.step", CommandEffect::edit},
    {"replay.jump", CommandEffect::edit},
    {"replay.rewind", CommandEffect::edit},
    {"bench.setCurrent", CommandEffect::edit},
    {"bench.next", CommandEffect::edit},
    {"bench.previous", CommandEffect::edit},
    {"bench.recordCheater", CommandEffect::edit},
    {"bench.recordGrit", CommandEffect::edit},
    {"bench.recordTransfer", CommandEffect::edit},
    {"bench.checkoff", CommandEffect::edit},
    {"bench.setPaperChannel", CommandEffect::edit},
    {"machine.", CommandEffect::edit},
    {"window.close", CommandEffect::interface},
    {"viewport.material", CommandEffect::edit},
    {"viewport.refractive_index", CommandEffect::edit},
    {"viewport.dispersion", CommandEffect::edit},
    {"selection.tier", CommandEffect::interface},
    {"selection.facet", CommandEffect::interface},
    {"selection.design", CommandEffect::interface},
    {"dialog.setCopyName", CommandEffect::interface},
    {"viewport.", CommandEffect::interface},
    {"window.keepEditing", CommandEffect::interface},
    {"window.cutAndClose", CommandEffect::session},
    {"window.discardAndClose", CommandEffect::session},
    {"selection.set", CommandEffect::interface},
    {"tier.", CommandEffect::edit},
    {"design.scaleOutline", CommandEffect::edit},
    {"design.setGear", CommandEffect::edit},
    {"design.rotate", CommandEffect::edit},
    {"design.center", CommandEffect::edit},
    {"design.reflect", CommandEffect::edit},
    {"design.flipModel", CommandEffect::edit},
    {"design.tangentRatio", CommandEffect::edit},
    {"design.roundAngles", CommandEffect::edit},
    {"design.setDesignedRi", CommandEffect::edit},
    {"design.setRiRange", CommandEffect::edit},
    {"design.setWorkingRi", CommandEffect::edit},
    {"design.setDimensions", CommandEffect::edit},
    {"design.fork", CommandEffect::edit},
    {"design.rename", CommandEffect::edit},
    {"design.remove", CommandEffect::edit},
    {"inspector.tier.edit", CommandEffect::session},
    {"liveFacet.", CommandEffect::session},
    {"transform.", CommandEffect::session},
}};

// Decides whether one row covers a command. "viewport." covers "viewport.dispersion" but not
// "viewport", since the dot is part of the prefix.
bool pattern_matches(std::string_view pattern, std::string_view command) {
  // Equality is tried first and is the only way a pattern without a closing dot can match.
  if (pattern == command) {
    return true;
  }
  // The empty test must stay ahead of back(), which is undefined on an empty view.
  return !pattern.empty() && pattern.back() == '.' && command.starts_with(pattern);
}

}  // namespace

// Finds the binding of a chord at window level. The chord is compared character for character, so
// it must be spelled exactly as in the surface's rows; when several window rows share it, the
// first one wins.
std::optional<KeyBinding> window_key(std::string_view chord) {
  for (const CommandSurfaceRow& row : command_surface()) {
    // A row of another context may use the same chord, so it is passed over and the search goes
    // on.
    if (row.context != KeyContext::window || row.key != chord) continue;
    // The fields are filled by position and must keep the order in which KeyBinding declares them.
    // The skip flags and `when` are handed on without being tested here, so a returned binding is
    // not yet a decision to run the command.
    return KeyBinding{row.key, row.command, row.argument, row.context, row.skip_in_number, row.skip_in_text, row.when};
  }
  return std::nullopt;
}

// Menu, command and argument must all agree, because one command can stand in several menus or
// appear with different arguments.
char access_key(std::string_view menu, std::string_view command, std::string_view argument) {
  for (const CommandSurfaceRow& row : command_surface()) {
    if (row.menu == menu && row.command == command && row.argument == argument) {
      return row.access_key;
    }
  }
  // Zero is the answer when no row has all three, so test for it before using the result as a
  // character.
  return 0;
}

// Narrower than the session effect: command_effect gives session for these three, but also for
// "window.cutAndClose" and everything else under "liveFacet.". A new command that starts live work
// has to be named here as well.
bool starts_live_command(std::string_view command) {
  return command == "liveFacet.new" || command == "liveFacet.edit" ||
         command == "inspector.tier.edit";
}

// The first matching row decides, so order matters: "viewport.material" meets its own row and is
// an edit, while a viewport command without one falls through to "viewport." and is interface.
std::optional<CommandEffect> command_effect(std::string_view command) {
  for (const EffectRow& row : effect_rows) {
    if (pattern_matches(row.pattern, command)) {
      return row.effect;
    }
  }
  // No effect is assumed for an unlisted command. There is no "design." prefix row, for instance,
  // so a new design command yields nullopt until it gets a row of its own.
  return std::nullopt;
}

}  // namespace orvel::shell
