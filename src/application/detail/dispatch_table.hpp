#pragma once

// The commands that run through `Application::dispatch`, in the order the
// handler table searches them. The other registered commands the
// workstation runs itself (undo, redo, opening and saving, the rebuild job,
// angle and offset drags). The registry checks at compile time that every
// name here is registered; dispatch.cpp that its table keeps this order.

#include <array>
#include <string_view>

namespace orvel::application::detail {

inline constexpr std::array<std::string_view, 62> dispatched_commands{
    "project.importDesign",
    "machine.unbind",
    "machine.bind",
    "machine.adoptRevision",
    "machine.rebind",
    "machine.linkDetached",
    "machine.setGear",
    "machine.setIndexZero",
    "machine.setWinding",
    "machine.setProtractor",
    "machine.setExactSetPolicy",
    "machine.setCheaterControlClass",
    "machine.saveSnapshot",
    "machine.import",
    "machine.export",
    "machine.recordAlignment",
    "instruction.build",
    "instruction.applyGearProjection",
    "instruction.reverseIndexPrint",
    "instruction.reorder",
    "instruction.bumpVersion",
    "replay.step",
    "replay.jump",
    "replay.rewind",
    "report.exportSvg",
    "report.exportPdf",
    "report.exportAsc",
    "report.print",
    "bench.start",
    "bench.setCurrent",
    "bench.next",
    "bench.previous",
    "bench.recordCheater",
    "bench.recordGrit",
    "bench.recordTransfer",
    "bench.checkoff",
    "bench.setPaperChannel",
    "design.setFrost",
    "recovery.accept",
    "design.new",
    "tier.add",
    "tier.edit",
    "tier.setConstruction",
    "tier.setIndexes",
    "tier.rename",
    "tier.remove",
    "tier.move",
    "design.scaleOutline",
    "design.setGear",
    "design.rotate",
    "design.center",
    "design.reflect",
    "design.flipModel",
    "design.tangentRatio",
    "design.roundAngles",
    "design.setDesignedRi",
    "design.setRiRange",
    "design.setWorkingRi",
    "design.setDimensions",
    "design.fork",
    "design.rename",
    "design.remove",
};

}  // namespace orvel::application::detail
