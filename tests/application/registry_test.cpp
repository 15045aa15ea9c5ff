// The command registry against the catalogue as written down, row by row and
// field by field, and the invariants the rest of the layer relies on.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>

#include "application/application.hpp"

namespace orvel::application {
namespace {

using A = CommandArgument;
using H = CommandHistory;
using E = CommandEnablement;
using N = CommandNotice;

// One expected command, written out by hand so that the registry is compared with a second,
// independent statement of its contents. The fields follow the column order of the table below,
// because the rows are filled by position: two neighbouring text fields that are swapped still
// compile and show up only as failed comparisons. The category has no column, since the test
// expects the same one for each command.
struct ExpectedRow {
  // Position in the catalogue, counted from 1. It is not compared with the registry and serves
  // only as the trace label, so a row that moves needs its number changed by hand. Row 43 is
  // checked against descriptor 42.
  int number;
  std::string_view id;
  std::string_view title;
  std::string_view label;
  std::string_view description;
  // The kind of argument the command takes: none for edit.undo, a path for project.open, a value
  // for tier.setAngle, an object for tier.remove.
  A argument;
  // True exactly where history is step; the invariant test below holds the registry to that
  // pairing. The flag does not mean that a command leaves the Work alone when false: edit.undo and
  // edit.redo carry false because they move through the history instead of adding to it.
  bool mutates_work;
  H history;
  // The condition under which the command can be used. Several commands share one, such as
  // has_design, while others have their own: job.cancel goes with job_active and
  // geometry.acceptResult with result_waiting.
  E enablement;
  // Either plain or written_files. Taking a path does not settle it: project.save has
  // written_files, while machine.export and project.exportArtifact also take a path and are plain.
  N notice;
};

// The order matters, since row i is compared with descriptor i. The size is spelled out: a row too
// many does not compile, while a row too few leaves an empty last entry that the comparison
// reports. Adding a command means adding its row at the same position as in the registry,
// renumbering the rows after it and raising 79 both here and in the invariant test. The count of
// written_files rows and the fixed index 42 in the lookup test may have to follow.
constexpr std::array<ExpectedRow, 79> catalogue{{
    {1, "project.new", "New Project", "New project",
     "Create a project",
     A::none, false, H::none, E::always, N::plain},
    {2, "project.open", "Open Project", "Open project",
     "Open a native project",
     A::path, false, H::none, E::always, N::plain},
    {3, "project.save", "Save Project", "Save project",
     "Save the current project",
     A::path, false, H::none, E::has_content, N::written_files},
    {4, "project.importDesign", "Import Design", "Import design",
     "Import a design",
     A::path, true, H::step, E::always, N::written_files},
    {5, "machine.unbind", "Unbind Machine", "Unbind machine",
     "Remove the active frozen Machine pin from this Work",
     A::none, true, H::step, E::machine_pinned, N::plain},
    {6, "machine.bind", "Bind saved machine", "Bind saved machine",
     "Bind this Work to an exact saved-Machine revision",
     A::value, true, H::step, E::machine_bindable, N::plain},
    {7, "machine.adoptRevision", "Use updated machine settings", "Use updated machine settings",
     "Adopt an exact newer saved-Machine revision in this Work",
     A::value, true, H::step, E::machine_update_available, N::plain},
    {8, "machine.rebind", "Use a different machine", "Use a different machine",
     "Bind this Work to a different saved Machine and revision",
     A::value, true, H::step, E::machine_other_saved, N::plain},
    {9, "machine.linkDetached", "Link to a saved machine", "Link to a saved machine",
     "Link a detached Work snapshot by reviewed identity and hash",
     A::value, true, H::step, E::machine_detached, N::plain},
    {10, "machine.setGear", "Set Machine Gear", "Set machine gear",
     "Edit the gear count for the next immutable revision",
     A::value, true, H::step, E::prep_open, N::plain},
    {11, "machine.setIndexZero", "Set Machine Index Zero", "Set machine index zero",
     "Edit the zero/index identity for the next immutable revision",
     A::value, true, H::step, E::prep_open, N::plain},
    {12, "machine.setWinding", "Set Machine Winding", "Set machine winding",
     "Edit the export winding policy for the next immutable revision",
     A::value, true, H::step, E::prep_open, N::plain},
    {13, "machine.setProtractor", "Set Machine Protractor", "Set machine protractor",
     "Edit the protractor policy for the next immutable revision",
     A::value, true, H::step, E::prep_open, N::plain},
    {14, "machine.setExactSetPolicy", "Set Exact/Set Policy", "Set machine exact versus set policy",
     "Edit the exact-versus-set policy for the next immutable revision",
     A::value, true, H::step, E::prep_open, N::plain},
    {15, "machine.setCheaterControlClass", "Set Cheater Control Class", "Set machine cheater control class",
     "Edit the Machine cheater control class for the next revision",
     A::value, true, H::step, E::prep_open, N::plain},
    {16, "machine.saveSnapshot", "Save these machine settings", "Save these machine settings",
     "Append an immutable saved-Machine configuration revision",
     A::value, false, H::none, E::prep_open, N::plain},
    {17, "machine.import", "Import Machine", "Import machine",
     "Import a standalone saved-Machine artifact",
     A::path, false, H::none, E::always, N::plain},
    {18, "machine.export", "Export Machine", "Export machine",
     "Export a standalone saved-Machine artifact",
     A::path, false, H::none, E::machine_saved, N::plain},
    {19, "machine.recordAlignment", "Record Machine Alignment", "Record machine alignment",
     "Append a cut-free revision-bound alignment event",
     A::value, false, H::none, E::machine_saved, N::plain},
    {20, "instruction.build", "Build Instruction Package", "Build instruction package",
     "Build an immutable fingerprinted Instruction Package",
     A::none, true, H::step, E::has_design, N::plain},
    {21, "instruction.applyGearProjection", "Apply Gear Projection", "Apply gear projection",
     "Write a Work-local gear-remap Instruction projection",
     A::value, true, H::step, E::has_design, N::plain},
    {22, "instruction.reverseIndexPrint", "Reverse Index Print", "Reverse index print",
     "Show published indexes as gear minus i",
     A::value, false, H::none, E::has_design, N::plain},
    {23, "instruction.reorder", "Reorder Instruction", "Reorder instruction",
     "Reorder Cutting Sequence entries and invalidate packages",
     A::value, true, H::step, E::has_design, N::plain},
    {24, "instruction.bumpVersion", "Bump Instruction Version", "Bump instruction version",
     "Supersede the current package and publish a new version",
     A::none, true, H::step, E::has_design, N::plain},
    {25, "replay.step", "Replay Step", "Replay step",
     "Advance the observe-only replay cursor one sequence boundary",
     A::value, false, H::none, E::has_design, N::plain},
    {26, "replay.jump", "Replay Jump", "Replay jump",
     "Jump the observe-only replay cursor to a sequence boundary",
     A::value, false, H::none, E::has_design, N::plain},
    {27, "replay.rewind", "Replay Rewind", "Replay rewind",
     "Rewind the observe-only replay cursor toward the start",
     A::none, false, H::none, E::has_design, N::plain},
    {28, "report.exportSvg", "Export SVG Report", "Export SVG report",
     "Write a semantic vector instruction report as SVG",
     A::path, false, H::none, E::has_design, N::written_files},
    {29, "report.exportPdf", "Export PDF Report", "Export PDF report",
     "Write a selectable-text vector instruction report as PDF",
     A::path, false, H::none, E::has_design, N::written_files},
    {30, "report.exportAsc", "Export ASC", "Export ASC",
     "Write an honest ASC with structured visible loss",
     A::path, false, H::none, E::has_design, N::written_files},
    {31, "report.print", "Print Report", "Print report",
     "Generate a validated PDF and hand it to the OS print path",
     A::path, false, H::none, E::has_design, N::written_files},
    {32, "bench.start", "Start or Resume Bench", "Start bench",
     "Pin the current Instruction package and open the current row",
     A::value, true, H::step, E::has_design, N::plain},
    {33, "bench.setCurrent", "Set Bench Row", "Set bench row",
     "Select a Bench current row by stable Instruction row ID",
     A::value, true, H::step, E::has_design, N::plain},
    {34, "bench.next", "Next Bench Row", "Next bench row",
     "Advance Bench to the next Instruction row",
     A::none, true, H::step, E::has_design, N::plain},
    {35, "bench.previous", "Previous Bench Row", "Previous bench row",
     "Move Bench to the previous Instruction row",
     A::none, true, H::step, E::has_design, N::plain},
    {36, "bench.recordCheater", "Record Session Cheater", "Record session cheater",
     "Record Work-local session cheater without rewriting indexes",
     A::value, true, H::step, E::has_design, N::plain},
    {37, "bench.recordGrit", "Record Session Grit", "Record session grit",
     "Record Work-local session grit without changing Design Frost",
     A::value, true, H::step, E::has_design, N::plain},
    {38, "bench.recordTransfer", "Record Physical Transfer", "Record physical transfer",
     "Record which half is now attached to the dop",
     A::value, true, H::step, E::bench_started, N::plain},
    {39, "bench.checkoff", "Check Off Bench Row", "Check off bench row",
     "Check off the current Bench row after validating its package",
     A::none, true, H::step, E::has_design, N::plain},
    {40, "bench.setPaperChannel", "Set Paper Place-Keeper", "Set paper place-keeper",
     "Record an explicit paper place-keeper for the current row",
     A::value, true, H::step, E::has_design, N::plain},
    {41, "design.setFrost", "Set Design Frost", "Set design frost",
     "Set Design-owned Frost intent without changing session grit",
     A::value, true, H::step, E::has_design, N::plain},
    {42, "selection.set", "Select", "Select object",
     "Select a semantic object",
     A::object, false, H::none, E::always, N::plain},
    {43, "tier.setAngle", "Set Tier Angle", "Set tier angle",
     "Set a tier angle",
     A::value, true, H::step, E::has_design, N::plain},
    {44, "tier.setOffset", "Set Tier Offset", "Set tier offset",
     "Set a tier offset",
     A::value, true, H::step, E::has_design, N::plain},
    {45, "design.new", "New Design", "New design",
     "Start a Design from a block of preform faces",
     A::value, true, H::step, E::always, N::plain},
    {46, "tier.add", "Add Tier", "Add tier",
     "Cut a tier from typed values or from meets, points, and edges",
     A::value, true, H::step, E::has_design, N::plain},
    {47, "tier.edit", "Edit Tier", "Edit tier",
     "Re-cut a tier with new values or meets in one step",
     A::value, true, H::step, E::has_design, N::plain},
    {48, "tier.setConstruction", "Set Tier Construction", "Set tier construction",
     "Recut a tier through meets or points, or clear how it was built",
     A::value, true, H::step, E::has_design, N::plain},
    {49, "tier.setIndexes", "Set Tier Indexes", "Set tier indexes",
     "Change a tier's indexes or symmetry",
     A::value, true, H::step, E::has_design, N::plain},
    {50, "tier.rename", "Rename Tier", "Rename tier",
     "Rename a tier",
     A::value, true, H::step, E::has_design, N::plain},
    {51, "tier.remove", "Remove Tier", "Remove tier",
     "Uncut a tier, keeping it for a recut",
     A::object, true, H::step, E::has_design, N::plain},
    {52, "tier.move", "Move Tier", "Move tier",
     "Move a tier one cutting step earlier or later",
     A::object, true, H::step, E::has_design, N::plain},
    {53, "design.scaleOutline", "Stretch to L/W", "Stretch to L/W",
     "Stretch the design to a typed length-to-width ratio",
     A::value, true, H::step, E::has_design, N::plain},
    {54, "design.setGear", "Change the gear", "Change gear",
     "Change the design's index gear",
     A::value, true, H::step, E::has_design, N::plain},
    {55, "design.rotate", "Rotate", "Rotate",
     "Turn the design or one half by notches",
     A::value, true, H::step, E::has_design, N::plain},
    {56, "design.center", "Center", "Center",
     "Move a center of the design to the axis",
     A::value, true, H::step, E::has_design, N::plain},
    {57, "design.reflect", "Reflect", "Reflect",
     "Keep one half of the design and mirror it",
     A::value, true, H::step, E::has_design, N::plain},
    {58, "design.flipModel", "Flip crown and pavilion", "Flip crown and pavilion",
     "Swap the model's crown and pavilion (not a transfer)",
     A::value, true, H::step, E::has_design, N::plain},
    {59, "design.tangentRatio", "Tangent ratio", "Tangent ratio",
     "Change each half's angles by one ratio of tangents, so a reference tier reaches a typed angle (GemCad's New angle and Scale Z; Gem Cut Studio's Scale Z)",
     A::value, true, H::step, E::has_design, N::plain},
    {60, "design.roundAngles", "Round angles", "Round angles",
     "Round tier angles to a chosen step",
     A::value, true, H::step, E::has_design, N::plain},
    {61, "design.setDesignedRi", "Set the designed RI", "Set designed RI",
     "Set the RI the design is for",
     A::value, true, H::step, E::has_design, N::plain},
    {62, "design.setRiRange", "Set the RI range", "Set RI range",
     "Set the RI range the design is for",
     A::value, true, H::step, E::has_design, N::plain},
    {63, "design.setWorkingRi", "Set the working RI", "Set working RI",
     "Set the material the stone is cut in; no facet moves",
     A::value, true, H::step, E::has_design, N::plain},
    {64, "design.setDimensions", "Set the planning size", "Set planning size",
     "Set a planning size in mm, or the SG its ideal weight is read with; no facet moves",
     A::value, true, H::step, E::has_design, N::plain},
    {65, "design.fork", "Make a copy", "Make a copy",
     "Copy the design under a new name, keeping the original as it is",
     A::value, true, H::step, E::has_design, N::plain},
    {66, "design.rename", "Rename the copy", "Rename the copy",
     "Give a copy made in Korvand another name, its title",
     A::value, true, H::step, E::has_design, N::plain},
    {67, "design.remove", "Delete design", "Delete design",
     "Remove the design from the Work; Undo brings it back",
     A::object, true, H::step, E::has_design, N::written_files},
    {68, "edit.undo", "Undo", "Undo",
     "Undo the last mutation",
     A::none, false, H::none, E::can_undo, N::plain},
    {69, "edit.redo", "Redo", "Redo",
     "Redo the last undone mutation",
     A::none, false, H::none, E::can_redo, N::plain},
    {70, "geometry.rebuild", "Rebuild", "Rebuild geometry",
     "Reconstruct selected design",
     A::object, false, H::none, E::has_design, N::plain},
    {71, "job.cancel", "Cancel Job", "Cancel job",
     "Cancel the active job",
     A::none, false, H::none, E::job_active, N::plain},
    {72, "geometry.acceptResult", "Accept Result", "Accept reconstruction",
     "Accept a provisional reconstruction",
     A::value, true, H::step, E::result_waiting, N::plain},
    {73, "project.exportArtifact", "Export Test Artifact", "Export test artifact",
     "Export a deterministic semantic test artifact",
     A::path, false, H::none, E::has_design, N::plain},
    {74, "recovery.accept", "Accept Recovery", "Accept recovery",
     "Accept a newer validated recovery generation",
     A::path, false, H::reset, E::always, N::plain},
    {75, "view.planLayout", "Plan Layout", "Use Plan layout",
     "Restore the Plan workstation layout",
     A::none, false, H::none, E::always, N::plain},
    {76, "view.rearrangedLayout", "Rearranged Layout", "Use rearranged layout",
     "Use the rearranged workstation layout",
     A::none, false, H::none, E::always, N::plain},
    {77, "panel.toggleDiagnostics", "Diagnostics", "Show diagnostics",
     "Focus the diagnostics panel",
     A::none, false, H::none, E::always, N::plain},
    {78, "diagnostics.showRendererEvidence", "Renderer Evidence", "Show renderer evidence",
     "Show renderer benchmark status and evidence",
     A::none, false, H::none, E::always, N::plain},
    {79, "dialog.dismiss", "Dismiss Dialog", "Dismiss dialog",
     "Close the active validation dialog",
     A::none, false, H::none, E::always, N::plain},
}};

TEST(CommandRegistry, HoldsEveryRowOfTheCatalogueInOrderWithEveryField) {
  const CommandRegistry registry;
  // An assertion that stops the test, because the loop indexes the registry by catalogue position
  // and would read past its end if the registry were shorter. If it were longer, the extra
  // commands would otherwise go unchecked.
  ASSERT_EQ(registry.descriptors().size(), catalogue.size());
  // A command inserted in the middle of only one side shifts everything after it, so all later
  // rows tend to fail too. The lowest row number in the output then points to the place of the
  // change.
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const ExpectedRow& row = catalogue[i];
    const CommandDescriptor& descriptor = registry.descriptors()[i];
    // Adds the row number to each failure inside this pass, because the field comparisons alone
    // would not say which command they belong to.
    SCOPED_TRACE(row.number);
    // The fields are checked with EXPECT and not ASSERT, so one run reports every field that
    // differs in a row and still goes on to the rows after it.
    EXPECT_EQ(descriptor.id, row.id);
    EXPECT_EQ(descriptor.title, row.title);
    EXPECT_EQ(descriptor.label, row.label);
    EXPECT_EQ(descriptor.description, row.description);
    EXPECT_EQ(descriptor.argument, row.argument);
    EXPECT_EQ(descriptor.mutates_work, row.mutates_work);
    EXPECT_EQ(descriptor.history, row.history);
    EXPECT_EQ(descriptor.enablement, row.enablement);
    // Compared with a constant because the catalogue has no such column. A command given a
    // category of its own would need one added to ExpectedRow.
    EXPECT_EQ(descriptor.category, "application");
    EXPECT_EQ(descriptor.notice, row.notice);
  }
}

// These rules are checked on the registry alone, without the catalogue. They still catch a mistake
// that was made in the same way in both places, which the row by row comparison would accept.
TEST(CommandRegistry, KeepsItsInvariants) {
  const CommandRegistry registry;
  std::set<std::string> ids;
  // Counted over the whole loop and compared at the end. Checks placed inside an if pass when no
  // command reaches them, so the totals are what prove that such commands exist.
  int written_files = 0;
  int resets = 0;
  for (const CommandDescriptor& descriptor : registry.descriptors()) {
    SCOPED_TRACE(descriptor.id);
    // The set refuses a value it already holds and reports that through second. A repeated id
    // therefore fails at its second appearance, with that id in the trace.
    EXPECT_TRUE(ids.insert(descriptor.id).second) << "duplicate id";
    // Holds in both directions. A command that changes the Work must be an undoable step, as
    // tier.setAngle is, and one marked as a step must change the Work. Commands with history none
    // or reset therefore carry false, as edit.undo and recovery.accept do.
    EXPECT_EQ(descriptor.mutates_work, descriptor.history == CommandHistory::step);
    // The two prep conditions exist in the enumeration, but no registered command may use them.
    // The undo and redo commands in the catalogue go with can_undo and can_redo instead.
    EXPECT_NE(descriptor.enablement, CommandEnablement::prep_can_undo);
    EXPECT_NE(descriptor.enablement, CommandEnablement::prep_can_redo);
    // Zero is what a value-initialised notice would hold, so this catches a descriptor whose
    // notice was left unset. It also means that neither of the two notices in use may be given the
    // value zero.
    EXPECT_NE(static_cast<std::uint32_t>(descriptor.notice), 0u);
    if (descriptor.notice == CommandNotice::written_files) ++written_files;
    // Only recovery.accept may reset the history. It still has mutates_work false, since that flag
    // stands for an undoable step and a reset is not one.
    if (descriptor.history == CommandHistory::reset) {
      ++resets;
      EXPECT_EQ(descriptor.id, "recovery.accept");
      EXPECT_FALSE(descriptor.mutates_work);
    }
    // Keeps this condition to a single command. The other bench commands go with has_design,
    // including bench.next and bench.checkoff, so moving one of them to bench_started fails here
    // as well as in the catalogue comparison.
    if (descriptor.enablement == CommandEnablement::bench_started) {
      EXPECT_EQ(descriptor.id, "bench.recordTransfer");
    }
  }
  // The set holds distinct ids, so a duplicate would make this smaller than the number of
  // descriptors. The number is written out and must change with the size of the catalogue.
  EXPECT_EQ(ids.size(), 79u);
  // The seven are project.save, project.importDesign, the three report exports, report.print and
  // design.remove. A new command with this notice has to raise the number.
  EXPECT_EQ(written_files, 7);
  EXPECT_EQ(resets, 1);
}

TEST(CommandRegistry, FindsOnlyTheExactIdentifier) {
  const CommandRegistry registry;
  // The lookup returns a pointer, null when nothing matches. The assertion after it stops the test
  // before a null pointer could be used.
  const CommandDescriptor* found = registry.find("tier.setAngle");
  ASSERT_NE(found, nullptr);
  // Compares addresses and not contents, so find must return the registry's own element and not a
  // copy. Index 42 is row 43 counted from 0, and it shifts when a command is added or removed
  // before tier.setAngle.
  EXPECT_EQ(found, &registry.descriptors()[42]);
  // Near misses around a real id: a capital letter, a trailing space, the part before the dot, no
  // text at all and a lowercase spelling. A lookup that trimmed, ignored case or matched a prefix
  // would find something for at least one of them.
  for (const std::string_view miss :
       {std::string_view("Tier.setAngle"), std::string_view("tier.setAngle "),
        std::string_view("tier"), std::string_view(""), std::string_view("tier.setangle")}) {
    // The quotes in the message make a trailing space visible when a case fails.
    EXPECT_EQ(registry.find(miss), nullptr) << "'" << miss << "'";
  }
  // Checks that the longest text comes back whole through find. The expected string is written as
  // adjacent literals, which the compiler joins with nothing between them, so the space at the end
  // of the first piece is part of the text.
  EXPECT_EQ(registry.find("design.tangentRatio")->description,
            "Change each half's angles by one ratio of tangents, so a reference tier reaches a "
            "typed angle (GemCad's New angle and Scale Z; Gem Cut Studio's Scale Z)");
}

}  // namespace
}  // namespace orvel::application
