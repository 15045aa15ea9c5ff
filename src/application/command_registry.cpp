// The command catalogue: every row first with the words and properties of
// its command, then the written-files notices and the availability rules
// laid over it by identifier.
#include "application/command_registry.hpp"

#include "application/detail/dispatch_table.hpp"

#include <array>
#include <utility>

namespace orvel::application {
namespace {

// Holds the catalogue of commands as constant tables and turns them into the descriptors that
// callers look up by identifier. Each Row gives the words and fixed properties of one command; two
// smaller tables name the commands that differ from the default notice or the default
// availability. While compiling, a check compares the rows with the list of dispatched commands.
// At run time the constructor makes one descriptor for each row and then applies the two smaller
// tables through `find`, the same lookup that serves callers afterwards. The identifier is the
// only link between the tables, so a renamed command must be renamed in each of them.
struct Row {
  // The key of the command, compared letter for letter and case by case. The same spelling has to
  // appear in the smaller tables below, in the list of dispatched commands and in the
  // CommandRequest that runs the command, for instance "bench.start" in the bench methods.
  std::string_view id;
  // The rows are filled by position, and title, label and description have the same type. Swapping
  // two of them in a row still compiles and only shows up as wrong words, so keep the order title,
  // label, description when adding a command.
  std::string_view title;
  // Often the title in sentence case, but not bound to it: bench.start has the title "Start or
  // Resume Bench" and the label "Start bench". Neither text is derived from the other, so a change
  // of wording usually means editing both.
  std::string_view label;
  std::string_view description;
  // Tells what kind of input goes with the command: none, a path, a value or an object. The kind
  // is coarse; "tier.remove" and "tier.move" are both listed as taking an object, although each
  // has a request record of its own in the command payload.
  CommandArgument argument;
  // In the table below, every row with true here has the history `step`, and every row with false
  // has `none`, except recovery.accept, which has `reset`. Nothing enforces this pairing, so a new
  // row has to set both values together. Undo and redo are listed as false with `none`: they are
  // not steps of their own in this table.
  bool mutates_work;
  // Kept apart from `mutates_work` because two values are not enough: recovery.accept is neither
  // an ordinary step nor without effect on the history, and has the value `reset` to itself.
  CommandHistory history;
};

// The size is written out and must grow with each new row. One initializer too many does not
// compile, but one too few does: the array would then end in a row with empty texts, and the
// constructor would make a descriptor from it. The order of the rows is the order of the
// descriptors. Identifiers should stay unique, since a lookup stops at the first match and a
// second row with the same identifier would never be found.
constexpr std::array<Row, 79> rows{{
    {"project.new", "New Project", "New project",
     "Create a project",
     CommandArgument::none, false, CommandHistory::none},
    {"project.open", "Open Project", "Open project",
     "Open a native project",
     CommandArgument::path, false, CommandHistory::none},
    {"project.save", "Save Project", "Save project",
     "Save the current project",
     CommandArgument::path, false, CommandHistory::none},
    {"project.importDesign", "Import Design", "Import design",
     "Import a design",
     CommandArgument::path, true, CommandHistory::step},
    {"machine.unbind", "Unbind Machine", "Unbind machine",
     "Remove the active frozen Machine pin from this Work",
     CommandArgument::none, true, CommandHistory::step},
    {"machine.bind", "Bind saved machine", "Bind saved machine",
     "Bind this Work to an exact saved-Machine revision",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.adoptRevision", "Use updated machine settings", "Use updated machine settings",
     "Adopt an exact newer saved-Machine revision in this Work",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.rebind", "Use a different machine", "Use a different machine",
     "Bind this Work to a different saved Machine and revision",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.linkDetached", "Link to a saved machine", "Link to a saved machine",
     "Link a detached Work snapshot by reviewed identity and hash",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.setGear", "Set Machine Gear", "Set machine gear",
     "Edit the gear count for the next immutable revision",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.setIndexZero", "Set Machine Index Zero", "Set machine index zero",
     "Edit the zero/index identity for the next immutable revision",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.setWinding", "Set Machine Winding", "Set machine winding",
     "Edit the export winding policy for the next immutable revision",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.setProtractor", "Set Machine Protractor", "Set machine protractor",
     "Edit the protractor policy for the next immutable revision",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.setExactSetPolicy", "Set Exact/Set Policy", "Set machine exact versus set policy",
     "Edit the exact-versus-set policy for the next immutable revision",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.setCheaterControlClass", "Set Cheater Control Class", "Set machine cheater control class",
     "Edit the Machine cheater control class for the next revision",
     CommandArgument::value, true, CommandHistory::step},
    {"machine.saveSnapshot", "Save these machine settings", "Save these machine settings",
     "Append an immutable saved-Machine configuration revision",
     CommandArgument::value, false, CommandHistory::none},
    {"machine.import", "Import Machine", "Import machine",
     "Import a standalone saved-Machine artifact",
     CommandArgument::path, false, CommandHistory::none},
    {"machine.export", "Export Machine", "Export machine",
     "Export a standalone saved-Machine artifact",
     CommandArgument::path, false, CommandHistory::none},
    {"machine.recordAlignment", "Record Machine Alignment", "Record machine alignment",
     "Append a cut-free revision-bound alignment event",
     CommandArgument::value, false, CommandHistory::none},
    {"instruction.build", "Build Instruction Package", "Build instruction package",
     "Build an immutable fingerprinted Instruction Package",
     CommandArgument::none, true, CommandHistory::step},
    {"instruction.applyGearProjection", "Apply Gear Projection", "Apply gear projection",
     "Write a Work-local gear-remap Instruction projection",
     CommandArgument::value, true, CommandHistory::step},
    {"instruction.reverseIndexPrint", "Reverse Index Print", "Reverse index print",
     "Show published indexes as gear minus i",
     CommandArgument::value, false, CommandHistory::none},
    {"instruction.reorder", "Reorder Instruction", "Reorder instruction",
     "Reorder Cutting Sequence entries and invalidate packages",
     CommandArgument::value, true, CommandHistory::step},
    {"instruction.bumpVersion", "Bump Instruction Version", "Bump instruction version",
     "Supersede the current package and publish a new version",
     CommandArgument::none, true, CommandHistory::step},
    {"replay.step", "Replay Step", "Replay step",
     "Advance the observe-only replay cursor one sequence boundary",
     CommandArgument::value, false, CommandHistory::none},
    {"replay.jump", "Replay Jump", "Replay jump",
     "Jump the observe-only replay cursor to a sequence boundary",
     CommandArgument::value, false, CommandHistory::none},
    {"replay.rewind", "Replay Rewind", "Replay rewind",
     "Rewind the observe-only replay cursor toward the start",
     CommandArgument::none, false, CommandHistory::none},
    {"report.exportSvg", "Export SVG Report", "Export SVG report",
     "Write a semantic vector instruction report as SVG",
     CommandArgument::path, false, CommandHistory::none},
    {"report.exportPdf", "Export PDF Report", "Export PDF report",
     "Write a selectable-text vector instruction report as PDF",
     CommandArgument::path, false, CommandHistory::none},
    {"report.exportAsc", "Export ASC", "Export ASC",
     "Write an honest ASC with structured visible loss",
     CommandArgument::path, false, CommandHistory::none},
    {"report.print", "Print Report", "Print report",
     "Generate a validated PDF and hand it to the OS print path",
     CommandArgument::path, false, CommandHistory::none},
    {"bench.start", "Start or Resume Bench", "Start bench",
     "Pin the current Instruction package and open the current row",
     CommandArgument::value, true, CommandHistory::step},
    {"bench.setCurrent", "Set Bench Row", "Set bench row",
     "Select a Bench current row by stable Instruction row ID",
     CommandArgument::value, true, CommandHistory::step},
    {"bench.next", "Next Bench Row", "Next bench row",
     "Advance Bench to the next Instruction row",
     CommandArgument::none, true, CommandHistory::step},
    {"bench.previous", "Previous Bench Row", "Previous bench row",
     "Move Bench to the previous Instruction row",
     CommandArgument::none, true, CommandHistory::step},
    {"bench.recordCheater", "Record Session Cheater", "Record session cheater",
     "Record Work-local session cheater without rewriting indexes",
     CommandArgument::value, true, CommandHistory::step},
    {"bench.recordGrit", "Record Session Grit", "Record session grit",
     "Record Work-local session grit without changing Design Frost",
     CommandArgument::value, true, CommandHistory::step},
    {"bench.recordTransfer", "Record Physical Transfer", "Record physical transfer",
     "Record which half is now attached to the dop",
     CommandArgument::value, true, CommandHistory::step},
    {"bench.checkoff", "Check Off Bench Row", "Check off bench row",
     "Check off the current Bench row after validating its package",
     CommandArgument::none, true, CommandHistory::step},
    {"bench.setPaperChannel", "Set Paper Place-Keeper", "Set paper place-keeper",
     "Record an explicit paper place-keeper for the current row",
     CommandArgument::value, true, CommandHistory::step},
    {"design.setFrost", "Set Design Frost", "Set design frost",
     "Set Design-owned Frost intent without changing session grit",
     CommandArgument::value, true, CommandHistory::step},
    {"selection.set", "Select", "Select object",
     "Select a semantic object",
     CommandArgument::object, false, CommandHistory::none},
    {"tier.setAngle", "Set Tier Angle", "Set tier angle",
     "Set a tier angle",
     CommandArgument::value, true, CommandHistory::step},
    {"tier.setOffset", "Set Tier Offset", "Set tier offset",
     "Set a tier offset",
     CommandArgument::value, true, CommandHistory::step},
    {"design.new", "New Design", "New design",
     "Start a Design from a block of preform faces",
     CommandArgument::value, true, CommandHistory::step},
    {"tier.add", "Add Tier", "Add tier",
     "Cut a tier from typed values or from meets, points, and edges",
     CommandArgument::value, true, CommandHistory::step},
    {"tier.edit", "Edit Tier", "Edit tier",
     "Re-cut a tier with new values or meets in one step",
     CommandArgument::value, true, CommandHistory::step},
    {"tier.setConstruction", "Set Tier Construction", "Set tier construction",
     "Recut a tier through meets or points, or clear how it was built",
     CommandArgument::value, true, CommandHistory::step},
    {"tier.setIndexes", "Set Tier Indexes", "Set tier indexes",
     "Change a tier's indexes or symmetry",
     CommandArgument::value, true, CommandHistory::step},
    {"tier.rename", "Rename Tier", "Rename tier",
     "Rename a tier",
     CommandArgument::value, true, CommandHistory::step},
    {"tier.remove", "Remove Tier", "Remove tier",
     "Uncut a tier, keeping it for a recut",
     CommandArgument::object, true, CommandHistory::step},
    {"tier.move", "Move Tier", "Move tier",
     "Move a tier one cutting step earlier or later",
     CommandArgument::object, true, CommandHistory::step},
    {"design.scaleOutline", "Stretch to L/W", "Stretch to L/W",
     "Stretch the design to a typed length-to-width ratio",
     CommandArgument::value, true, CommandHistory::step},
    {"design.setGear", "Change the gear", "Change gear",
     "Change the design's index gear",
     CommandArgument::value, true, CommandHistory::step},
    {"design.rotate", "Rotate", "Rotate",
     "Turn the design or one half by notches",
     CommandArgument::value, true, CommandHistory::step},
    {"design.center", "Center", "Center",
     "Move a center of the design to the axis",
     CommandArgument::value, true, CommandHistory::step},
    {"design.reflect", "Reflect", "Reflect",
     "Keep one half of the design and mirror it",
     CommandArgument::value, true, CommandHistory::step},
    {"design.flipModel", "Flip crown and pavilion", "Flip crown and pavilion",
     "Swap the model's crown and pavilion (not a transfer)",
     CommandArgument::value, true, CommandHistory::step},
    {"design.tangentRatio", "Tangent ratio", "Tangent ratio",
     "Change each half's angles by one ratio of tangents, so a reference tier reaches a typed angle (GemCad's New angle and Scale Z; Gem Cut Studio's Scale Z)",
     CommandArgument::value, true, CommandHistory::step},
    {"design.roundAngles", "Round angles", "Round angles",
     "Round tier angles to a chosen step",
     CommandArgument::value, true, CommandHistory::step},
    {"design.setDesignedRi", "Set the designed RI", "Set designed RI",
     "Set the RI the design is for",
     CommandArgument::value, true, CommandHistory::step},
    {"design.setRiRange", "Set the RI range", "Set RI range",
     "Set the RI range the design is for",
     CommandArgument::value, true, CommandHistory::step},
    {"design.setWorkingRi", "Set the working RI", "Set working RI",
     "Set the material the stone is cut in; no facet moves",
     CommandArgument::value, true, CommandHistory::step},
    {"design.setDimensions", "Set the planning size", "Set planning size",
     "Set a planning size in mm, or the SG its ideal weight is read with; no facet moves",
     CommandArgument::value, true, CommandHistory::step},
    {"design.fork", "Make a copy", "Make a copy",
     "Copy the design under a new name, keeping the original as it is",
     CommandArgument::value, true, CommandHistory::step},
    {"design.rename", "Rename the copy", "Rename the copy",
     "Give a copy made in Korvand another name, its title",
     CommandArgument::value, true, CommandHistory::step},
    {"design.remove", "Delete design", "Delete design",
     "Remove the design from the Work; Undo brings it back",
     CommandArgument::object, true, CommandHistory::step},
    {"edit.undo", "Undo", "Undo",
     "Undo the last mutation",
     CommandArgument::none, false, CommandHistory::none},
    {"edit.redo", "Redo", "Redo",
     "Redo the last undone mutation",
     CommandArgument::none, false, CommandHistory::none},
    {"geometry.rebuild", "Rebuild", "Rebuild geometry",
     "Reconstruct selected design",
     CommandArgument::object, false, CommandHistory::none},
    {"job.cancel", "Cancel Job", "Cancel job",
     "Cancel the active job",
     CommandArgument::none, false, CommandHistory::none},
    {"geometry.acceptResult", "Accept Result", "Accept reconstruction",
     "Accept a provisional reconstruction",
     CommandArgument::value, true, CommandHistory::step},
    {"project.exportArtifact", "Export Test Artifact", "Export test artifact",
     "Export a deterministic semantic test artifact",
     CommandArgument::path, false, CommandHistory::none},
    {"recovery.accept", "Accept Recovery", "Accept recovery",
     "Accept a newer validated recovery generation",
     CommandArgument::path, false, CommandHistory::reset},
    {"view.planLayout", "Plan Layout", "Use Plan layout",
     "Restore the Plan workstation layout",
     CommandArgument::none, false, CommandHistory::none},
    {"view.rearrangedLayout", "Rearranged Layout", "Use rearranged layout",
     "Use the rearranged workstation layout",
     CommandArgument::none, false, CommandHistory::none},
    {"panel.toggleDiagnostics", "Diagnostics", "Show diagnostics",
     "Focus the diagnostics panel",
     CommandArgument::none, false, CommandHistory::none},
    {"diagnostics.showRendererEvidence", "Renderer Evidence", "Show renderer evidence",
     "Show renderer benchmark status and evidence",
     CommandArgument::none, false, CommandHistory::none},
    {"dialog.dismiss", "Dismiss Dialog", "Dismiss dialog",
     "Close the active validation dialog",
     CommandArgument::none, false, CommandHistory::none},
}};

// Commands after which the workstation names the files that were written.
constexpr std::array<std::string_view, 7> written_files{
    "report.exportAsc", "report.exportSvg", "report.exportPdf", "report.print",
    "project.save",     "design.remove",    "project.importDesign"};

using E = CommandEnablement;

// Every command that is not always available, and when it is.
constexpr std::array<std::pair<std::string_view, CommandEnablement>, 67> availability{{
    {"project.save", E::has_content},
    {"machine.unbind", E::machine_pinned},
    {"machine.bind", E::machine_bindable},
    {"machine.adoptRevision", E::machine_update_available},
    {"machine.rebind", E::machine_other_saved},
    {"machine.linkDetached", E::machine_detached},
    {"machine.setGear", E::prep_open},
    {"machine.setIndexZero", E::prep_open},
    {"machine.setWinding", E::prep_open},
    {"machine.setProtractor", E::prep_open},
    {"machine.setExactSetPolicy", E::prep_open},
    {"machine.setCheaterControlClass", E::prep_open},
    {"machine.saveSnapshot", E::prep_open},
    {"machine.export", E::machine_saved},
    {"machine.recordAlignment", E::machine_saved},
    {"instruction.build", E::has_design},
    {"instruction.applyGearProjection", E::has_design},
    {"instruction.reverseIndexPrint", E::has_design},
    {"instruction.reorder", E::has_design},
    {"instruction.bumpVersion", E::has_design},
    {"replay.step", E::has_design},
    {"replay.jump", E::has_design},
    {"replay.rewind", E::has_design},
    {"report.exportSvg", E::has_design},
    {"report.exportPdf", E::has_design},
    {"report.exportAsc", E::has_design},
    {"report.print", E::has_design},
    {"bench.start", E::has_design},
    {"bench.setCurrent", E::has_design},
    {"bench.next", E::has_design},
    {"bench.previous", E::has_design},
    {"bench.recordCheater", E::has_design},
    {"bench.recordGrit", E::has_design},
    {"bench.recordTransfer", E::bench_started},
    {"bench.checkoff", E::has_design},
    {"bench.setPaperChannel", E::has_design},
    {"design.setFrost", E::has_design},
    {"tier.setAngle", E::has_design},
    {"tier.setOffset", E::has_design},
    {"tier.add", E::has_design},
    {"tier.edit", E::has_design},
    {"tier.setConstruction", E::has_design},
    {"tier.setIndexes", E::has_design},
    {"tier.rename", E::has_design},
    {"tier.remove", E::has_design},
    {"tier.move", E::has_design},
    {"design.scaleOutline", E::has_design},
    {"design.setGear", E::has_design},
    {"design.rotate", E::has_design},
    {"design.center", E::has_design},
    {"design.reflect", E::has_design},
    {"design.flipModel", E::has_design},
    {"design.tangentRatio", E::has_design},
    {"design.roundAngles", E::has_design},
    {"design.setDesignedRi", E::has_design},
    {"design.setRiRange", E::has_design},
    {"design.setWorkingRi", E::has_design},
    {"design.setDimensions", E::has_design},
    {"design.fork", E::has_design},
    {"design.rename", E::has_design},
    {"design.remove", E::has_design},
    {"edit.undo", E::can_undo},
    {"edit.redo", E::can_redo},
    {"geometry.rebuild", E::has_design},
    {"job.cancel", E::job_active},
    {"geometry.acceptResult", E::result_waiting},
    {"project.exportArtifact", E::has_design},
}};

// Searches the constant rows instead of a CommandRegistry, because the check below runs during
// compilation, when no registry object exists. It compares whole identifiers just as `find` does,
// so a command that passes here is also found at run time.
constexpr bool registered(std::string_view id) {
  for (const Row& row : rows) {
    if (row.id == id) return true;
  }
  return false;
}

// A dispatched command the registry does not know could never run.
static_assert([] {
  // The check runs in one direction only. An identifier in `dispatched_commands` without a row
  // stops the build, for example after a command was renamed in one place and not in the other. A
  // row that is not in that list passes, which leaves room for commands that are run in another
  // way. The written-files and availability tables are not covered here, so their spelling needs
  // care of its own.
  for (const std::string_view id : detail::dispatched_commands) {
    if (!registered(id)) return false;
  }
  return true;
}());

}  // namespace

// The order of the passes matters: the descriptors must all exist before the smaller tables are
// applied, because those look up their targets among them. The two later passes set different
// members, so they could change places. project.save is in both tables and ends up with the
// written-files notice and the `has_content` availability.
CommandRegistry::CommandRegistry() {
  // The number of descriptors is known in advance, so the storage is allocated once and the loop
  // below never has to move descriptors it has already added.
  descriptors_.reserve(rows.size());
  for (const Row& row : rows) {
    CommandDescriptor descriptor;
    descriptor.id = row.id;
    descriptor.title = row.title;
    descriptor.description = row.description;
    descriptor.argument = row.argument;
    descriptor.mutates_work = row.mutates_work;
    descriptor.history = row.history;
    descriptor.label = row.label;
    // The starting value for every command, replaced below for the 67 listed in `availability`.
    // The remaining 12 keep it, among them project.new, project.open, design.new and
    // machine.import, which make sense in a Work that is still empty. A new command that needs a
    // design must therefore be added to that table, or it is offered at all times.
    descriptor.enablement = CommandEnablement::always;
    // The same for every command. Rows have no category, so telling commands apart by it would
    // first need a new member in Row.
    descriptor.category = "application";
    // Seven commands get another notice below; the other 72 keep this one.
    descriptor.notice = CommandNotice::plain;
    descriptors_.push_back(std::move(descriptor));
  }
  // Overrides find their row with the same exact match as `find`; a name no
  // row carries is passed over.
  const auto row_of = [this](std::string_view id) {
    // `find` is const and so returns a pointer to a const descriptor. Removing the const is well
    // defined here, because the descriptors in the vector are not const objects themselves and the
    // constructor may change them. The pointers are used at once and no descriptor is added after
    // this point, so none of them can be left dangling by a growing vector.
    return const_cast<CommandDescriptor*>(find(id));
  };
  for (const std::string_view id : written_files) {
    // Only the notice changes. project.importDesign is in this list but not in `availability`, so
    // it is available at all times and still names the files that were written.
    if (CommandDescriptor* descriptor = row_of(id)) descriptor->notice = CommandNotice::written_files;
  }
  // Entries are applied from first to last, so if an identifier were listed twice, the later entry
  // would win. This is the opposite of duplicate rows, where the first one is found.
  for (const auto& [id, enablement] : availability) {
    // An entry that matches no row changes nothing and gives no message. A misspelt identifier
    // here leaves the intended command at `always`, so check the spelling against the rows when a
    // command is available too early.
    if (CommandDescriptor* descriptor = row_of(id)) descriptor->enablement = enablement;
  }
}

// Walks the descriptors from the front, which means at most 79 comparisons for an identifier that
// is not there. The pointer returned refers to an element of `descriptors_`: it belongs to the
// registry, must not be deleted, and is valid only while the registry lives and its list stays
// unchanged.
const CommandDescriptor* CommandRegistry::find(std::string_view id) const noexcept {
  for (const CommandDescriptor& descriptor : descriptors_) {
    // The lengths are compared first, so most candidates are rejected without reading their text.
    // Looking for "tier.edit" passes over "tier.add" on length alone, 9 against 8, while
    // "tier.move" also has 9 characters and is rejected by the comparison of the text. A prefix or
    // a different case does not match.
    if (descriptor.id.size() == id.size() && std::string_view(descriptor.id) == id) {
      return &descriptor;
    }
  }
  // Null is the normal answer for an unknown identifier, not an error. The constructor relies on
  // it to pass over entries without a row, and other callers have to test the pointer before using
  // it.
  return nullptr;
}

}  // namespace orvel::application
