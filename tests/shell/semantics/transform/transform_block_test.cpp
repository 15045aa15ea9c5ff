// What blocks a transform command before it runs, and the name a copy made
// by applying is offered.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/brilliant.hpp"
#include "support/design_builder.hpp"
#include "transform_fixture.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

using testing::begun;
using testing::Workstation;

// The code and subject of a refusal, or "" when there is none.
std::string block_code(const std::optional<base::Diagnostic>& refusal) {
  // The brackets stay when the subject is empty, so "no_transform []" is a refusal without a
  // subject, while a plain "" means that nothing blocks the command.
  return refusal ? refusal->code.string() + " [" + refusal->subject + "]" : std::string();
}

// Asks the model and changes nothing, so several verbs can be tried on one open session. The
// argument is empty by default, which for apply stands for the button and not the key.
std::string block_of(const WorkstationModel& model, std::string_view verb,
                     std::string_view argument = {}) {
  return block_code(model.transform_block(verb, argument));
}

// A session of the kind, its settings changed by `change` and staged as the
// setting `setting`, put in the model's session slot.
template <class Change>
void open_staged(Workstation& w, TransformKind kind, std::string_view setting, Change change) {
  // The change goes straight into the settings, past the text reader, so a test can stage a value
  // that typing would be refused. `setting` is just the name the session is told, with an empty
  // text. Staging has to come before the move below, which gives the session away.
  TransformSession session = begun(w.application, kind);
  TransformSettings settings = session.settings();
  change(settings);
  session.set(w.application, settings, setting, "");
  // Tests call this repeatedly on one workstation. Each call begins a new session from its own
  // first settings, so nothing staged by the call before is carried over.
  w.model.open_session(std::move(session));
}

// Without a call of set nothing is staged, which is why apply on such a session answers
// transform_unchanged.
void open_fresh(Workstation& w, TransformKind kind) {
  w.model.open_session(begun(w.application, kind));
}

TEST(TransformBlock, WithoutASessionEveryVerbIsRefusedWithNoTransform) {
  Workstation w;
  // The list mixes real verbs, a made-up one and an empty one. All get the same answer, so the
  // check for a session has to come before the verb is looked up; otherwise "whatever" would give
  // unknown_shell_command.
  for (const char* verb : {"cancel", "setCopyName", "apply", "applyToCopy", "setRatio", "useGear",
                           "nextMeet", "whatever", ""}) {
    SCOPED_TRACE(verb);
    EXPECT_EQ(block_of(w.model, verb, "key"), "no_transform []");
    EXPECT_EQ(block_of(w.model, verb), "no_transform []");
  }
}

TEST(TransformBlock, CancelAndTheCopyNameAreNeverRefusedWhileASessionIsOpen) {
  Workstation w;
  open_fresh(w, TransformKind::reflect);
  EXPECT_EQ(block_of(w.model, "cancel"), "");
  // Even a text with a control character passes here, because setCopyName is not where a name is
  // judged. A bad name is refused when it is given to applyToCopy, as fork_name_invalid. The blank
  // after \x01 also ends the hex escape.
  EXPECT_EQ(block_of(w.model, "setCopyName", "\x01 not a name"), "");
}

// One question put to a fresh session: the kind to open, the verb with its argument, and the text
// block_code should give, where "" means the command may run.
struct BlockRow {
  TransformKind kind;
  const char* verb;
  const char* argument;
  const char* expected;
};

// On a fresh session of each kind, nothing staged.
TEST(TransformBlock, TheChecksComeInTheirOrder) {
  // The rows fix which check wins when several could refuse. An unknown verb is named as the
  // subject, and a setting of another kind is refused although its value is good, as with
  // setMirror "zero" on a stretch. An apply argument that is not empty is refused before the lack
  // of a change is noticed. useGear "96" on a stretch stops at transform_unchanged, before any
  // ranking is consulted. setRatio "not a number" passes, since the value is read later, by
  // applied.
  const BlockRow rows[] = {
      {TransformKind::stretch, "apply", "", "transform_unchanged []"},
      {TransformKind::stretch, "apply", "key", "invalid_transform_value [key]"},
      {TransformKind::stretch, "apply", "now", "invalid_transform_value [now]"},
      {TransformKind::stretch, "applyToCopy", "", "transform_unchanged []"},
      {TransformKind::stretch, "frobnicate", "", "unknown_shell_command [frobnicate]"},
      {TransformKind::stretch, "", "", "unknown_shell_command []"},
      {TransformKind::stretch, "stretch", "", "unknown_shell_command [stretch]"},
      {TransformKind::stretch, "setMirror", "zero", "transform_setting_not_offered [setMirror]"},
      {TransformKind::gear, "useGear", "96", "transform_setting_not_offered [useGear]"},
      {TransformKind::stretch, "useGear", "96", "transform_unchanged []"},
      {TransformKind::stretch, "setRatio", "not a number", ""},
      {TransformKind::tangent_ratio, "useCriticalMargin", "", "tangent_fill_needs_ri []"},
      {TransformKind::tangent_ratio, "useIndexRatio", "", "tangent_fill_needs_ri []"},
      {TransformKind::tangent_ratio, "setCrownAngle", "41", ""},
      {TransformKind::center, "setPoint", "", ""},
      {TransformKind::rotate, "setNotches", "3", ""},
  };
  for (const BlockRow& row : rows) {
    SCOPED_TRACE(std::string(transform_starter(row.kind)) + " " + row.verb + " '" + row.argument +
                 "'");
    // A workstation for each row keeps the rows independent, so they can be reordered or extended
    // freely.
    Workstation w;
    open_fresh(w, row.kind);
    EXPECT_EQ(block_of(w.model, row.verb, row.argument), row.expected);
  }
}

TEST(TransformBlock, TheApplyKeyDoesNotApplyAnAdaptationAndNamesBothKeys) {
  // These two kinds answer the apply key with a refusal of their own, where a stretch calls the
  // same argument an invalid value.
  for (const TransformKind kind : {TransformKind::round_angles, TransformKind::tangent_ratio}) {
    SCOPED_TRACE(transform_starter(kind));
    Workstation w;
    open_fresh(w, kind);
    // The whole diagnostic is fetched instead of block_of's text, because the parameters are
    // checked too.
    const std::optional<base::Diagnostic> refusal = w.model.transform_block("apply", "key");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, "adaptation_apply_no_key");
    // The key names are asked from the model and not written out, so the test holds when a binding
    // changes.
    const std::vector<base::DiagnosticParameter> expected{
        {"key", w.model.key_for("transform.apply", "key")},
        {"copy_key", w.model.key_for("transform.applyToCopy", "")}};
    EXPECT_EQ(refusal->parameters, expected);
    // Without this the comparison above would also pass if both sides held an empty key name.
    EXPECT_FALSE(expected[0].value.empty());
    // An empty argument is the button, which applies once something is staged.
    EXPECT_EQ(block_of(w.model, "apply"), "transform_unchanged []");
  }
}

TEST(TransformBlock, AStagedRefusalBlocksApplyingWithItsFirstFinding) {
  Workstation w;
  // A step of 0 typed as text is refused while it is read and would not reach the session. Setting
  // it directly makes the staging itself fail, which is the state wanted here.
  open_staged(w, TransformKind::round_angles, "setStep",
              [](TransformSettings& s) { s.step = 0.0; });
  // Has to hold before the next line, which reads the error side of the staged result.
  ASSERT_EQ(w.model.transform_session()->state(), TransformSessionState::refused);
  // This refers into the session held by the model, so no other session may be opened while
  // `first` is in use.
  const base::Diagnostic& first = w.model.transform_session()->staged().error().front();
  EXPECT_EQ(w.model.transform_block("apply", ""), first);
  // The name is free, so the answer shows that the staged refusal blocks a copy as well, whatever
  // it would be called.
  EXPECT_EQ(w.model.transform_block("applyToCopy", "Another name"), first);
}

TEST(TransformBlock, AStagedChangeMayBeAppliedAndCopiedUnderAFreeName) {
  Workstation w;
  open_staged(w, TransformKind::rotate, "setNotches", [](TransformSettings& s) {
    s.notches = 3.0;
    s.keep_outline = false;
  });
  // On failure the message gives the reason for the block, which the bare flag would not tell.
  ASSERT_TRUE(w.model.transform_session()->appliable()) << block_of(w.model, "apply");
  EXPECT_EQ(block_of(w.model, "apply"), "");
  EXPECT_EQ(block_of(w.model, "applyToCopy"), "");
  EXPECT_EQ(block_of(w.model, "applyToCopy", "A name of its own"), "");
  // The design's own title is certain to be in the project, so it serves as the taken name.
  const std::string title = domain::design_title(w.application.project().designs.front());
  EXPECT_EQ(block_of(w.model, "applyToCopy", title), "fork_name_taken [" + title + "]");
  // A name of blanks is reported with an empty subject, not with the three blanks that were given.
  EXPECT_EQ(block_of(w.model, "applyToCopy", "   "), "fork_name_invalid []");
  // Cuts the answer to the 17 characters of "fork_name_invalid", so the subject for a long name is
  // left open. The CopyName tests keep the offered names below this length of 78.
  EXPECT_EQ(block_of(w.model, "applyToCopy", std::string(78, 'x')).substr(0, 17),
            "fork_name_invalid");
}

TEST(TransformBlock, MeetsAreSteppedOnlyWhenThereAreSome) {
  Workstation w;
  open_fresh(w, TransformKind::center);
  // The two checks that follow mean something just when the fresh session did find meets.
  ASSERT_FALSE(w.model.transform_session()->meets().empty());
  EXPECT_EQ(block_of(w.model, "nextMeet"), "");
  EXPECT_EQ(block_of(w.model, "previousMeet"), "");

  // A session whose design has no meets that name a point.
  TransformSession bare(TransformKind::center, w.application.project().designs.front().id,
                        w.application.revision(), 1);
  w.model.open_session(std::move(bare));
  // These verbs come without an argument, so the refusal names the verb itself as its subject.
  EXPECT_EQ(block_of(w.model, "nextMeet"), "invalid_transform_value [nextMeet]");
  EXPECT_EQ(block_of(w.model, "previousMeet"), "invalid_transform_value [previousMeet]");
}

TEST(TransformBlock, TheFillsNeedAnotherMaterialWithATargetRiAndADesignedRi) {
  // Gives the session's side of the condition: the reason is another material and the target RI is
  // set. The design's own RI is the other side, and is varied below.
  const auto to_material = [](TransformSettings& s) {
    s.reason = TangentReason::material;
    s.target_ri = 1.76;
  };
  Workstation without_ri;
  // Makes sure the design is what lacks an RI, since the session stages a target. Were the starter
  // design given one, the refusals below would no longer be expected.
  ASSERT_FALSE(without_ri.application.project().designs.front().designed_refractive_index);
  open_staged(without_ri, TransformKind::tangent_ratio, "setTargetRi", to_material);
  EXPECT_EQ(block_of(without_ri.model, "useCriticalMargin"), "tangent_fill_needs_ri []");
  EXPECT_EQ(block_of(without_ri.model, "useIndexRatio"), "tangent_fill_needs_ri []");

  domain::Design design = test_support::starter_design();
  design.designed_refractive_index = 1.54;
  Workstation w(testing::project_with({design}));
  open_staged(w, TransformKind::tangent_ratio, "setTargetRi", to_material);
  EXPECT_EQ(block_of(w.model, "useCriticalMargin"), "");
  EXPECT_EQ(block_of(w.model, "useIndexRatio"), "");
  // The design still has its RI of 1.54, so the refusal now comes from the session's side, where
  // the reason is proportions.
  open_staged(w, TransformKind::tangent_ratio, "setReason",
              [](TransformSettings& s) { s.reason = TangentReason::proportions; });
  EXPECT_EQ(block_of(w.model, "useCriticalMargin"), "tangent_fill_needs_ri []");
}

// A stretch of the 193-facet brilliant leaves facets off the gear, so the
// staged result ranks gears.
TEST(TransformBlock, UseGearTakesOnlyARankedGearOtherThanTheDesigns) {
  Workstation w(testing::project_with({test_support::brilliant_193()}));
  open_staged(w, TransformKind::stretch, "setRatio", [](TransformSettings& s) { s.ratio = 1.3; });
  // The session, the report and the ranking are all references into the model. They hold through
  // the loop because block_of takes the model as const and opens no other session.
  const TransformSession& session = *w.model.transform_session();
  ASSERT_TRUE(session.appliable()) << block_of(w.model, "apply");
  const staged::Report* report = staged::report(session);
  ASSERT_NE(report, nullptr);
  const std::vector<domain::GearFit>& ranking = staged::gear_ranking(*report);
  ASSERT_FALSE(ranking.empty());

  // Records that the loop reached the branch for the design's own gear. If the ranking left that
  // gear out, its two checks would be skipped without a failure.
  bool design_gear_ranked = false;
  for (const domain::GearFit& fit : ranking) {
    const std::string gear = detail::count_text(fit.gear);
    SCOPED_TRACE(gear);
    if (fit.gear == session.design_gear()) {
      design_gear_ranked = true;
      EXPECT_EQ(block_of(w.model, "useGear", gear), "transform_unchanged [" + gear + "]");
      // Leading zeros do not make another gear: for 96 the text 0096 reads as the same number. The
      // subject still quotes the text as it was typed.
      EXPECT_EQ(block_of(w.model, "useGear", "00" + gear), "transform_unchanged [00" + gear + "]");
    } else {
      EXPECT_EQ(block_of(w.model, "useGear", gear), "");
    }
  }
  EXPECT_TRUE(design_gear_ranked) << "the ranking should hold the design's own gear";
  // Two sorts of stray share one refusal. "1" is a whole number but no ranked gear, while the
  // others, such as "0", "-96" and "96 ", do not read as a gear at all.
  for (const char* stray : {"", "0", "1", "abc", "-96", "96 "}) {
    EXPECT_EQ(block_of(w.model, "useGear", stray),
              std::string("invalid_transform_value [") + stray + "]");
  }
}

// One list, kept for the program's life: every caller reads the same ids.
TEST(TransformHeader, TheHeaderControlsAreApplyApplyToACopyAndCancel) {
  // These are ids of controls, not of commands: the copy button is transform.apply-copy, while its
  // key is looked up under transform.applyToCopy.
  const std::vector<std::string_view> expected{"transform.apply", "transform.apply-copy",
                                               "transform.cancel"};
  const std::span<const std::string_view, 3> controls = transform_header_controls();
  EXPECT_EQ(std::vector<std::string_view>(controls.begin(), controls.end()), expected);
  // Compares addresses, not contents. A list built anew on each call could hold equal ids and
  // would still fail here.
  EXPECT_EQ(transform_header_controls().data(), controls.data());
}

// ---- Copy names --------------------------------------------------------------

domain::Design copy_titled(std::string key, std::string name,
                           std::vector<std::string> headings = {}) {
  domain::Design design = test_support::round_design();
  // The id is made from the key, so designs that share a project need different keys, whatever
  // their names and headings are.
  design.id = base::DesignId::from_stable_name("copy-name-tests", key);
  design.stable_key = key;
  design.name = std::move(name);
  design.headings = std::move(headings);
  return design;
}

project::Project copy_project(std::vector<domain::Design> designs) {
  // The starter's own designs are replaced outright, so that just the titles a test lists can take
  // a name.
  project::Project project = test_support::starter_project(false);
  project.designs = std::move(designs);
  return project;
}

TEST(CopyName, ACopyIsNumberedOnWhileANameOrTitleIsTaken) {
  const domain::Design source = copy_titled("source", "Oval");
  struct Row {
    std::vector<domain::Design> others;
    std::optional<double> ri;
    const char* expected;
  };
  // A taken name counts whether it is another design's name or its heading, so the fourth row,
  // with one of each, goes on to copy 3. With an RI the first offer has no ", copy" at all. A
  // clash therefore goes from "Oval for RI 1.76" directly to "Oval for RI 1.76, copy 2".
  const Row rows[] = {
      {{}, std::nullopt, "Oval, copy"},
      {{copy_titled("a", "Oval, copy")}, std::nullopt, "Oval, copy 2"},
      {{copy_titled("a", "x", {"Oval, copy"})}, std::nullopt, "Oval, copy 2"},
      {{copy_titled("a", "Oval, copy"), copy_titled("b", "y", {"Oval, copy 2"})},
       std::nullopt,
       "Oval, copy 3"},
      {{}, 1.76, "Oval for RI 1.76"},
      {{}, 1.5, "Oval for RI 1.50"},
      // The RI is shown as everywhere else, so a rounded one is marked.
      {{}, 1.7654, "Oval for RI \u2248 1.765"},
      {{copy_titled("a", "Oval for RI 1.76")}, 1.76, "Oval for RI 1.76, copy 2"},
      {{copy_titled("a", "Oval for RI 1.76"), copy_titled("b", "Oval for RI 1.76, copy 2")},
       1.76,
       "Oval for RI 1.76, copy 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    // The source is itself part of the project, as it is when a real copy is made, and its bare
    // title does not count against the first offer.
    std::vector<domain::Design> designs{source};
    designs.insert(designs.end(), row.others.begin(), row.others.end());
    EXPECT_EQ(default_copy_name(copy_project(designs), source, row.ri), row.expected);
  }
}

TEST(CopyName, TheTitleIsTheFirstHeadingWhenThereIsOne) {
  // The name and the second heading both differ from the first heading, so using either by mistake
  // would show in the result.
  const domain::Design source = copy_titled("source", "oval-96", {"Barion Oval", "second line"});
  EXPECT_EQ(default_copy_name(copy_project({source}), source, std::nullopt), "Barion Oval, copy");
}

TEST(CopyName, ALongTitleIsCutAtABlankAndMarked) {
  // 9 words of 8 letters and a blank: 80 bytes.
  std::string title;
  // Each word has a letter of its own, so a wrong cut is easy to see. The loop leaves a blank at
  // the end, which pop_back removes.
  for (int i = 0; i < 9; ++i) title += std::string(8, static_cast<char>('a' + i)) + " ";
  title.pop_back();
  const domain::Design source = copy_titled("source", title);
  const std::string copy = default_copy_name(copy_project({source}), source, std::nullopt);
  // 74 - 6 = 68 bytes at most before "...": seven words and their blanks.
  EXPECT_EQ(copy, title.substr(0, 62) + "..." + ", copy");
  // Seven words with six blanks between them are 62 bytes, and an eighth would need 71, over the
  // 68 allowed. The result is 62 + 3 + 6 = 71 bytes.
  EXPECT_LT(copy.size(), 78U);
  // The suffix " for RI 1.76" has 12 bytes, which leaves 74 - 12 = 62, exactly the seven words.
  // The whole name is then 77 bytes, the longest that is still below 78.
  const std::string for_ri = default_copy_name(copy_project({source}), source, 1.76);
  EXPECT_EQ(for_ri, title.substr(0, 62) + "..." + " for RI 1.76");
  EXPECT_LT(for_ri.size(), 78U);

  // The taken name is the shortened one, so the clash can be seen just after the cut. The number
  // then lengthens the suffix to 8 bytes, and 74 - 8 = 66 still holds seven words.
  const domain::Design taken = copy_titled("taken", title.substr(0, 62) + "..., copy");
  const std::string second = default_copy_name(copy_project({source, taken}), source, std::nullopt);
  EXPECT_EQ(second, title.substr(0, 62) + "..." + ", copy 2");
  EXPECT_LT(second.size(), 78U);

  // A title that fits with its suffix is kept whole.
  const domain::Design fits = copy_titled("fits", std::string(71, 'x'));
  // 71 bytes and the 6 of ", copy" make 77, so no cut is needed. One more x would reach 78.
  EXPECT_EQ(default_copy_name(copy_project({fits}), fits, std::nullopt),
            std::string(71, 'x') + ", copy");
}

TEST(CopyName, TheSessionOffersTheTargetRiOnlyForAnotherMaterial) {
  Workstation w;
  // Without a session there is nothing to copy, and the offered name is empty.
  EXPECT_EQ(w.model.session_copy_name(), "");
  const std::string title = domain::design_title(w.application.project().designs.front());

  open_fresh(w, TransformKind::stretch);
  EXPECT_EQ(w.model.session_copy_name(), title + ", copy");

  open_staged(w, TransformKind::tangent_ratio, "setTargetRi", [](TransformSettings& s) {
    s.reason = TangentReason::material;
    s.target_ri = 1.76;
  });
  EXPECT_EQ(w.model.session_copy_name(), title + " for RI 1.76");

  // The target RI is still set here, so it is the reason alone that keeps it out of the name.
  open_staged(w, TransformKind::tangent_ratio, "setTargetRi", [](TransformSettings& s) {
    s.reason = TangentReason::proportions;
    s.target_ri = 1.76;
  });
  EXPECT_EQ(w.model.session_copy_name(), title + ", copy");

  // The opposite case: the reason is another material, but there is no target RI to name, so the
  // plain copy name is used.
  open_staged(w, TransformKind::tangent_ratio, "setTargetRi", [](TransformSettings& s) {
    s.reason = TangentReason::material;
    s.target_ri.reset();
  });
  EXPECT_EQ(w.model.session_copy_name(), title + ", copy");
}

}  // namespace
}  // namespace orvel::shell
