// The forms of the ids that carry data: each form walked along its edges (a
// row 0, many digits, a missing number, a trailing dot, a wrong prefix), so a
// UI script may name any row of a list whether or not that row is shown now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// Holds each hexadecimal digit twice, so a matcher that left out one digit would refuse it. Its 32
// characters are the accepted length: the forms below use substr(1) for 31, substr(2) for 30 and
// an added "0" for 33 to step just outside it.
const std::string hex32 = "0123456789abcdef0123456789abcdef";

// One form of id with samples from both sides of its edge. An unknown sample has to miss every
// form the matcher accepts, not just this one, because the test asks only whether the whole id is
// known.
struct Form {
  std::string name;  // how the form reads, for the failure message
  std::vector<std::string> known;
  std::vector<std::string> unknown;
};

// The forms ending in a row number: the prefix followed by any run of digits.
std::vector<Form> numbered_forms() {
  std::vector<Form> forms;
  // The list holds string literals, so the loop variable is spelled std::string to make the
  // additions below join text; with auto it would be a pointer and they would not compile. Each
  // prefix must keep its final dot, since the misspelt sample is made by cutting off the last
  // character.
  for (const std::string prefix :
       {"viewport.lost-meet.", "transform.warning.", "transform.margin.", "transform.rounding.", "transform.change.",
        "transform.ranking.", "inspector.tier.point.", "live-facet.lock.", "live-facet.meet.", "live-facet.unlock.",
        "live-facet.candidate.", "live-facet.offer."}) {
    // The 25-digit row is larger than a 64-bit integer can hold, so a matcher that converts the
    // row to a number would fail here. For the wrong prefix, "transform.margin." loses its dot and
    // gains "s.1", giving "transform.margins.1".
    forms.push_back({prefix + "N",
                     {prefix + "0", prefix + "7", prefix + "00", prefix + "1234567890123456789012345"},
                     {prefix, prefix + "1.", prefix + "1x", prefix + "-1", prefix + " 1", "x" + prefix + "1",
                      prefix.substr(0, prefix.size() - 1) + "s.1", prefix + "1 "}});
  }
  return forms;
}

// Here the part after the prefix is a word, key, id or mixed shape, so each form lists its samples
// by hand instead of deriving them from the prefix.
std::vector<Form> worded_forms() {
  // Neighbouring forms differ in small ways that the samples pin down. A step may end in a dot
  // ("1.") though a row number may not, command words may hold capitals though transform words may
  // not, and an edge-ratio preset takes one digit on each side, so "10-2" fails. The diagnostic
  // position 18446744073709551616 is 2 to the power 64, one more than an unsigned 64-bit integer
  // holds. The samples made of 31 letters and an "A" have the right length, so only the capital
  // can cause the refusal.
  return {
      {"transform.<choice>.<word>",
       {"transform.line.a", "transform.policy.keep", "transform.half.upper", "transform.keep-outline.yes",
        "transform.center-x.abc", "transform.center-y.abc", "transform.center-z.abc", "transform.center-on.meet",
        "transform.mirror.on", "transform.image.off", "transform.keep.outline", "transform.reason.none"},
       {"transform.line.", "transform.line.a.", "transform.line.A", "transform.line.a1", "transform.center-w.abc",
        "transform.centre-x.abc", "xtransform.line.a", "transform.lines.a"}},
      {"transform.<side>.reference.<id>",
       {"transform.crown.reference." + hex32, "transform.pavilion.reference." + hex32},
       {"transform.crown.reference." + hex32.substr(1), "transform.crown.reference." + hex32 + "0",
        "transform.crown.reference." + hex32 + ".", "transform.crown.reference.", "transform.girdle.reference." + hex32,
        "transform.crown.reference." + std::string(31, 'a') + "A"}},
      {"transform.step.<digits and dots>",
       {"transform.step.0", "transform.step.0.25", "transform.step.1.", "transform.step.12345678901234567890"},
       {"transform.step.", "transform.step.0,5", "transform.step.a", "transform.steps.1"}},
      {"inspector.design.ri.material.<key>",
       {"inspector.design.ri.material.quartz", "inspector.design.ri.material.cubic_zirconia-2",
        "inspector.design.ri.material.0"},
       {"inspector.design.ri.material.", "inspector.design.ri.material.Quartz", "inspector.design.ri.material.a.",
        "inspector.design.ri.materials.quartz"}},
      {"transform.split.<id>",
       {"transform.split." + hex32},
       {"transform.split.", "transform.split." + hex32 + ".", "transform.split." + hex32.substr(2),
        "transform.splits." + hex32}},
      {"transform.ranking.<row>.use",
       {"transform.ranking.0.use", "transform.ranking.123456789012.use"},
       {"transform.ranking..use", "transform.ranking.1.use.", "transform.ranking.1.used", "transform.ranking.1.Use"}},
      {"command.<word>.<word>",
       {"command.project.open", "command.a.B", "command.View.Stone"},
       {"command.project", "command.project.", "command..open", "command.project.open.", "command.project.open2",
        "commands.project.open"}},
      {"strip.command.<word>.<word>",
       {"strip.command.project.save", "strip.command.edit.undo"},
       {"strip.command.edit", "strip.command.edit.undo.", "strip.command.edit.undo2", "strip.commands.edit.undo"}},
      {"design.<id> and tier.<id>",
       {"design." + hex32, "tier." + hex32},
       {"design.", "tier." + hex32 + ".", "tier." + hex32.substr(1), "tier." + std::string(31, 'a') + "A",
        "tiers." + hex32}},
      {"facet.<four parts>",
       {"facet.a/b/c/d", "facet.Crown/1/2.5/x"},
       {"facet.a/b/c", "facet.a/b/c/d/e", "facet.a b/c/d/e", "facet./b/c/d", "facet.a/b/c/", "facets.a/b/c/d"}},
      {"facet.table.blank-cut.<key>",
       {"facet.table.blank-cut.Girdle_1", "facet.table.blank-cut.0"},
       {"facet.table.blank-cut.", "facet.table.blank-cut.a.", "facet.table.blank-cut.a b",
        "facet.tables.blank-cut.a"}},
      {"live-facet.note.<word>",
       {"live-facet.note.no_meet", "live-facet.note.a"},
       {"live-facet.note.", "live-facet.note.a.", "live-facet.note.No_meet", "live-facet.note.no-meet",
        "live-facet.notes.a"}},
      {"live-facet.side.<side>",
       {"live-facet.side.Crown", "live-facet.side.Pavilion", "live-facet.side.Girdle", "live-facet.side.Table"},
       {"live-facet.side.", "live-facet.side.Crown.", "live-facet.side.crown", "live-facet.side.Crowns",
        "live-facet.sides.Crown"}},
      {"live-facet.edge-ratio.preset.<digit>-<digit>",
       {"live-facet.edge-ratio.preset.0-0", "live-facet.edge-ratio.preset.1-2"},
       {"live-facet.edge-ratio.preset.", "live-facet.edge-ratio.preset.1-", "live-facet.edge-ratio.preset.10-2",
        "live-facet.edge-ratio.preset.1-2.", "live-facet.edge-ratio.preset.1_2", "live-facet.edge-ratios.preset.1-2"}},
      {"diagnostic.<code>.<position>",
       {"diagnostic.a.0", "diagnostic.renderer.fallback_active.0", "diagnostic.a.01",
        "diagnostic.a.18446744073709551616"},
       {"diagnostic.a.", "diagnostic..1", "diagnostic.a b.1", "diagnostic.A.1", "diagnostic.a.1.",
        "diagnostic.renderer.fallback_active", "diagnostics.a.1"}},
      {"modal.<word>.<word>",
       {"modal.close.extra", "modal.a.b"},
       {"modal.close.", "modal.close.extra.", "modal.close.Extra", "modal.close.x1", "modals.a.b"}},
  };
}

TEST(NodeIdPatterns, EachFormIsKnownToItsEdgesAndNoFurther) {
  std::vector<Form> forms = numbered_forms();
  // The returned vector lives until the loop ends, and the non-const reference lets each form be
  // moved out of it instead of copied.
  for (Form& form : worded_forms()) forms.push_back(std::move(form));
  for (const Form& form : forms) {
    for (const std::string& id : form.known) {
      // EXPECT lets the remaining samples run after a failure, and the message gives both the form
      // and the id, because the line alone would not tell which sample failed.
      EXPECT_TRUE(WorkstationModel::known_node_id(id)) << form.name << ": " << id;
    }
    for (const std::string& id : form.unknown) {
      EXPECT_FALSE(WorkstationModel::known_node_id(id)) << form.name << ": " << id;
    }
  }
}

}  // namespace
}  // namespace orvel::shell
