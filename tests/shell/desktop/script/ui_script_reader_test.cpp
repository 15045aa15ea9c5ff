// The UI script reader: what a file becomes, every refusal with its subject,
// the clamps and the sequencing rules, and damaged files that must never
// crash the reader or be half accepted.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/desktop/script/ui_script.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::UiScript;
using detail::UiStepKind;

// Feeds script text to the parser and checks either the script it returns or the single diagnostic
// that refuses it. Most tests pass the text directly, so this path is never opened: it gives a
// script without a name its default and is the subject of faults that belong to the file as a
// whole. The refusal table, the clamping test and the mutation run support each other: the first
// two fix single results, and the last checks that the same limits hold for whatever damaged input
// is still accepted. Only the tests of a missing file and of the starter script touch the disk.
const std::filesystem::path reader_path = "scripts/sample.json";

// Pastes both arguments into the JSON as raw text, so a case can hold broken steps such as a bare
// 3. `top` goes before "steps" and must therefore end with its own comma, as in "width":319, for
// example.
std::string reader_with_steps(std::string_view steps, std::string_view top = "") {
  return R"({"schema":"orvel-ui-script-v1",)" + std::string(top) + R"("steps":[)" + std::string(steps) + "]}";
}

// A valid check to put after input steps: a script whose last step is an input is refused, which
// would hide the result a case is after.
constexpr const char* reader_expect = R"({"kind":"expect","node":"project.tree"})";

// An empty `code` marks a script that must be accepted. Otherwise `subject` is the script's path
// for a fault of the file or of a field's type, and the offending value, step name or step number
// for a fault within a step.
struct ReaderRefusal {
  const char* label;
  std::string text;
  const char* code;
  std::string subject;
};

TEST(UiScriptReader, RefusesEachFaultWithItsCodeAndSubject) {
  const std::string path = reader_path.string();
  const std::string e = reader_expect;
  // Each script is written to meet one refusal first. Many step cases also end without an expect,
  // so they show that a fault inside a step is reported before the sequencing rules are applied:
  // the lone "Blorp" key gives the unknown key and not the missing expect. Window sizes are tried
  // one beyond each limit, 319 and 7681 wide, 239 and 4321 high, and 1e300 checks that a number
  // too large for an int is refused by range as well. Cases with an empty code sit beside the
  // refusals they resemble.
  const std::vector<ReaderRefusal> cases{
      {"not json", "{", "ui_script_invalid", path},
      {"not an object", "[]", "ui_script_invalid", path},
      {"wrong schema", R"({"schema":"v2","steps":[]})", "ui_script_invalid", path},
      {"no steps", R"({"schema":"orvel-ui-script-v1"})", "ui_script_invalid", path},
      {"steps not an array", R"({"schema":"orvel-ui-script-v1","steps":{}})", "ui_script_invalid", path},
      {"width as text", reader_with_steps("", R"("width":"1280",)"), "ui_script_invalid", path},
      {"name as number", reader_with_steps("", R"("name":3,)"), "ui_script_invalid", path},
      {"bad handoff", reader_with_steps("", R"("handoff":"maybe",)"), "ui_script_invalid", path},
      {"width 319", reader_with_steps("", R"("width":319,)"), "ui_script_invalid_window_size", path},
      {"width 7681", reader_with_steps("", R"("width":7681,)"), "ui_script_invalid_window_size", path},
      {"width -1", reader_with_steps("", R"("width":-1,)"), "ui_script_invalid_window_size", path},
      {"height 239", reader_with_steps("", R"("height":239,)"), "ui_script_invalid_window_size", path},
      {"height 4321", reader_with_steps("", R"("height":4321,)"), "ui_script_invalid_window_size", path},
      {"huge width", reader_with_steps("", R"("width":1e300,)"), "ui_script_invalid_window_size", path},
      {"step not an object", reader_with_steps("3"), "ui_script_invalid_step", ""},
      {"unknown kind", reader_with_steps(R"({"kind":"hover"})"), "ui_script_unknown_step_kind", "hover"},
      {"bad platform", reader_with_steps(R"({"kind":"wait","platform":"mac"})"), "ui_script_invalid_step", "mac"},
      {"bad presenter", reader_with_steps(R"({"presenter":"metal"})"), "ui_script_invalid_step", "metal"},
      {"boolean as string", reader_with_steps(R"({"kind":"expect","node":"x","absent":"yes"})"),
       "ui_script_invalid", path},
      {"repeat as string", reader_with_steps(R"({"kind":"key","key":"A","repeat":"2"})"),
       "ui_script_invalid", path},
      {"file without path", reader_with_steps(R"({"kind":"file","name":"f","contains":["a"]})"),
       "ui_script_file_checks_nothing", "f"},
      {"file with empty contains", reader_with_steps(R"({"kind":"file","name":"f","file":"a.asc","contains":[]})"),
       "ui_script_file_checks_nothing", "f"},
      // A file step reads only what the run wrote into its capture folder.
      {"file above the capture folder", reader_with_steps(R"({"kind":"file","file":"../x","contains":["a"]})"),
       "ui_script_invalid_step", "../x"},
      {"file up through a subfolder",
       reader_with_steps(R"({"kind":"file","file":"sub/../../x.asc","contains":["a"]})"), "ui_script_invalid_step",
       "sub/../../x.asc"},
      {"file by absolute name", reader_with_steps(R"({"kind":"file","file":"/etc/passwd","lacks":["a"]})"),
       "ui_script_invalid_step", "/etc/passwd"},
      {"file down and back", reader_with_steps(R"({"kind":"file","file":"sub/../plan.asc","contains":["a"]})"), "",
       ""},
      {"file in a subfolder", reader_with_steps(R"({"kind":"file","file":"sub/plan.asc","reimports":true})"), "",
       ""},
      {"file with dots in its name", reader_with_steps(R"({"kind":"file","file":"..plan.asc","contains":["a"]})"),
       "", ""},
      {"unknown action", reader_with_steps(R"({"kind":"action","action":"poke"})"),
       "ui_script_unknown_action", "poke"},
      {"unknown modifier", reader_with_steps(R"({"kind":"key","key":"A","modifiers":["meta"]})"),
       "ui_script_unknown_modifier", "meta"},
      {"non-string modifier", reader_with_steps(R"({"kind":"key","key":"A","modifiers":[1]})"),
       "ui_script_unknown_modifier", ""},
      {"short point", reader_with_steps(R"({"kind":"drag","anchor":[0.5]})"), "ui_script_invalid_point", "step 1"},
      {"text in point", reader_with_steps(R"({"kind":"drag","from":[0.5,"1"]})"), "ui_script_invalid_point",
       "step 1"},
      {"unknown key", reader_with_steps(R"({"kind":"key","key":"Blorp"})"), "ui_script_unknown_key", "Blorp"},
      {"empty key", reader_with_steps(R"({"kind":"key"})"), "ui_script_unknown_key", ""},
      {"unlabelled command", reader_with_steps(R"({"kind":"command","command":"no.such"})"),
       "ui_script_command_unlabelled", "no.such"},
      {"unknown state", reader_with_steps(R"({"kind":"expect","node":"x","state":"offscreen"})"),
       "ui_script_unknown_state", "offscreen"},
      {"checks nothing", reader_with_steps(R"({"kind":"expect","name":"n","node":"project.tree","semantic":"yes"})"),
       "ui_script_expect_checks_nothing", "n"},
      {"absent by name", reader_with_steps(R"({"kind":"expect","node":"name:Girdle","absent":true})"),
       "ui_script_absent_by_name", "name:Girdle"},
      {"absent unknown id", reader_with_steps(R"({"kind":"expect","node":"no.such.node","absent":true})"),
       "ui_script_absent_unknown_id", "no.such.node"},
      {"named input step", reader_with_steps(R"({"kind":"action","node":"x","name":"Press x"},)" + e),
       "ui_script_step_name_not_input", "\"Press x\": an input step's name is generated"},
      {"ends with input", reader_with_steps(R"({"kind":"click","node":"command.project.save"})"),
       "ui_script_ends_without_expect", "Click project save"},
      {"repeat then wait",
       reader_with_steps(R"({"kind":"key","key":"A","repeat":2},{"kind":"wait"},)" + e),
       "ui_script_repeat_without_expect", "A x2"},
      {"two commands",
       reader_with_steps(R"({"kind":"command","command":"edit.undo"},{"kind":"command","command":"edit.redo"},)" + e),
       "ui_script_command_unchecked", "edit.undo (step 1)"},
      {"command left at end",
       reader_with_steps(e + R"(,{"kind":"command","command":"edit.undo"},{"kind":"wait"},{"kind":"expect","node":"a"},{"kind":"command","command":"edit.redo"},{"kind":"expect","node":"b"})"),
       "", ""},
      {"preview vacuous", reader_with_steps(R"({"kind":"expect","name":"p","node":"viewport.preview","value":"1"})"),
       "ui_script_expect_vacuous", "p"},
      {"viewport vacuous", reader_with_steps(R"({"kind":"expect","name":"v","node":"viewport"})"),
       "ui_script_expect_vacuous", "v"},
  };
  for (const ReaderRefusal& c : cases) {
    SCOPED_TRACE(c.label);
    const base::Expected<UiScript> read = detail::parse_ui_script_text(c.text, reader_path);
    // Accepted cases leave the loop body here, because a result that holds a script has no error
    // to read.
    if (std::string_view(c.code).empty()) {
      EXPECT_TRUE(read.has_value());
      continue;
    }
    ASSERT_FALSE(read.has_value());
    // One fault must give one diagnostic, even where later steps or rules would also fail; the
    // line below may then take the front as the whole answer.
    ASSERT_EQ(read.error().size(), 1u);
    const base::Diagnostic& found = read.error().front();
    EXPECT_EQ(found.code.text(), c.code);
    EXPECT_EQ(found.subject, c.subject);
    // The message key is the code with "desktop." before it, so a renamed code needs its message
    // renamed too.
    EXPECT_EQ(found.message_key, std::string("desktop.") + c.code);
    // The diagnostic carries the schema's name as its version, even for a script that declared
    // another schema or none.
    EXPECT_EQ(found.component_version, "orvel-ui-script-v1");
    EXPECT_EQ(found.severity, base::Severity::error);
  }
}

TEST(UiScriptReader, AnEmptyScriptTakesTheDefaults) {
  const base::Expected<UiScript> read =
      detail::parse_ui_script_text(R"({"schema":"orvel-ui-script-v1","steps":[]})", reader_path);
  ASSERT_TRUE(read.has_value());
  // With no "name" in the script, the file's stem is used: "scripts/sample.json" gives "sample".
  EXPECT_EQ(read->name, "sample");
  EXPECT_EQ(read->width, 1280);
  EXPECT_EQ(read->height, 800);
  EXPECT_EQ(read->settle, 8);
  // A script without steps is accepted; the rule that it must end with a check applies once there
  // is a step to end with.
  EXPECT_TRUE(read->steps.empty());
}

TEST(UiScriptReader, ClampsAndDefaultsOfSteps) {
  // Seven steps, each with values at or beyond a limit, in an order that also satisfies the
  // sequencing rules: the key repeated three times is followed directly by an expect, and the last
  // step is a file check. The viewport expect names a value, without which it would be refused as
  // vacuous.
  const std::string text = reader_with_steps(
      R"({"kind":"drag","frames":1,"button":5,"settle":0,"in":"Workstation"},)"
      R"({"kind":"click","node":"x","button":-3,"frames":2.9},)"
      R"({"kind":"key","key":"Return","repeat":0,"modifiers":"shift"},)"
      R"({"kind":"expect","node":"viewport","value":"v"},)"
      R"({"kind":"key","key":"F5","repeat":3,"modifiers":["ctrl","shift","ctrl"]},)"
      R"({"kind":"expect","node":"x","state":"!busy","when_offered":true},)"
      R"({"kind":"file","file":"plan.asc","lacks":[""],"contains":["a",3]})",
      R"("settle":0,"width":320,"height":4320,"handoff":"failed",)");
  const base::Expected<UiScript> read = detail::parse_ui_script_text(text, reader_path);
  // The streamed text is evaluated only when the assertion fails, so error() is not read from a
  // result that holds a script.
  ASSERT_TRUE(read.has_value()) << read.error().front().code.text();
  // The script's own settle is raised from 0 to 1, while a step may keep 0, as the first one does.
  // A step that leaves it out reads as -1, which keeps "not given" apart from an explicit 0.
  EXPECT_EQ(read->settle, 1);
  EXPECT_EQ(read->width, 320);
  EXPECT_EQ(read->handoff, "failed");
  ASSERT_EQ(read->steps.size(), 7u);
  const auto& s = read->steps;
  // One frame becomes two, the least a step can have.
  EXPECT_EQ(s[0].frames, 2);
  // Buttons are clamped to 0 through 2 and not refused: 5 becomes 2 here, and -3 becomes 0 in the
  // next step.
  EXPECT_EQ(s[0].button, 2);
  EXPECT_EQ(s[0].settle, 0);
  EXPECT_EQ(s[0].name, "Drag in Workstation");
  EXPECT_EQ(s[1].button, 0);
  EXPECT_EQ(s[1].settle, -1);
  // A repeat of 0 is raised to 1, so the key is still pressed and its label carries no count.
  EXPECT_EQ(s[2].repeat, 1);
  // A single modifier may be given as plain text in place of an array.
  EXPECT_EQ(s[2].modifiers, detail::ui_shift);
  EXPECT_EQ(s[2].name, "Shift+Enter");
  // The repeated "ctrl" changes nothing, since modifiers are combined as flags.
  EXPECT_EQ(s[4].modifiers, detail::ui_ctrl | detail::ui_shift);
  EXPECT_EQ(s[4].name, "Ctrl+Shift+F5 x3");
  // Unnamed expect and file steps are named by their position counted from one, so index 5 is
  // "step 6". Input steps get a generated label instead.
  EXPECT_EQ(s[5].name, "step 6");
  EXPECT_TRUE(s[5].when_offered);
  EXPECT_EQ(s[6].kind, UiStepKind::file);
  // The number 3 is dropped from the list without refusing the script; the text beside it is kept.
  EXPECT_EQ(s[6].contains, std::vector<std::string>{"a"});
  EXPECT_EQ(s[6].name, "step 7");
}

// SDL answers key names before it is started: the reader runs before the
// window exists.
TEST(UiScriptReader, KnowsKeyNamesBeforeSdlStarts) {
  // The list mixes named keys, a function key, arrows and letters of both cases, as "z" must be
  // known as well as "A".
  for (const char* key : {"Return", "Escape", "Space", "A", "z", "F5", "Left", "Right", "Up", "Down"}) {
    SCOPED_TRACE(key);
    // The expect after the key keeps the script valid, so a failure here can only come from the
    // key's name.
    const std::string text =
        reader_with_steps(std::string(R"({"kind":"key","key":")") + key + R"("},)" + reader_expect);
    EXPECT_TRUE(detail::parse_ui_script_text(text, reader_path).has_value());
  }
}

TEST(UiScriptReader, AFileThatCannotBeOpenedIsUnreadable) {
  const test_support::TemporaryFolder folder("ui-script-reader");
  // Nothing creates this file; the folder exists, so it is the file itself that cannot be opened.
  const std::filesystem::path missing = folder.path() / "none.json";
  const base::Expected<UiScript> read = detail::load_ui_script(missing);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().front().code.text(), "ui_script_unreadable");
  // The subject is the full path as it was passed, so the message can tell the user which file was
  // meant.
  EXPECT_EQ(read.error().front().subject, missing.string());
}

TEST(UiScriptReader, DamagedScriptsGiveAScriptOrExactlyOneRefusal) {
  // Read in binary so that the fixture holds the file's exact bytes on every platform.
  std::ifstream starter(std::filesystem::path(ORVEL_UI_SCRIPTS) / "starter.json", std::ios::binary);
  const std::string starter_text{std::istreambuf_iterator<char>(starter), std::istreambuf_iterator<char>()};
  // A stream that failed to open yields an empty string, and the run would then go on without its
  // largest real script.
  ASSERT_FALSE(starter_text.empty());
  // Besides the starter script, the fixtures cover modifiers and repeats, a command with a file
  // check, the top-level fields, and a drag with points, so that damage can land in each of those
  // branches.
  const std::vector<std::string> fixtures{
      starter_text,
      reader_with_steps(R"({"kind":"key","key":"Return","modifiers":["ctrl"],"repeat":2},)" +
                        std::string(reader_expect)),
      reader_with_steps(R"({"kind":"command","command":"edit.undo","value":"{capture}/a"},)"
                        R"({"kind":"file","file":"a","contains":["x"],"lacks":["y"]})",
                        R"("name":"n","width":640,"height":480,"settle":3,)"),
      reader_with_steps(R"({"kind":"drag","in":"W","anchor":[0.5,0.5],"from":[1,2],"to":[3,4],"frames":4},)"
                        R"({"kind":"expect","node":"viewport","shows":"s","region":true,"inset":8})"),
  };
  // Both outcomes are allowed for each input: a single refusal, or a script that keeps every limit
  // checked below. An ASSERT inside the lambda leaves only that call, so later inputs are still
  // tried.
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x5C41F7u, test_support::mutation_runs(3000), [](std::string_view bytes) {
        const base::Expected<UiScript> read = detail::parse_ui_script_text(bytes, reader_path);
        if (!read) {
          ASSERT_EQ(read.error().size(), 1u);
          // The prefix shows that the reader itself refused the text; which code it chose depends
          // on where the damage fell and is left open.
          EXPECT_TRUE(read.error().front().code.text().starts_with("ui_script_"));
          return;
        }
        // A script that passes holds only steps the runner can play.
        if (!read->steps.empty()) {
          // A file check ends a script as well as an expect does, since both judge what the inputs
          // before them did.
          const UiStepKind last = read->steps.back().kind;
          EXPECT_TRUE(last == UiStepKind::expect || last == UiStepKind::file);
        }
        for (const detail::UiStep& step : read->steps) {
          if (step.kind == UiStepKind::file) {
            const std::filesystem::path file(step.file);
            // The root directory is tested separately because on Windows a path such as "/x" has
            // one without being absolute, and joining it to a folder would still leave that
            // folder.
            EXPECT_FALSE(file.is_absolute() || file.has_root_directory()) << step.file;
            // Only the resolved form shows where a path leads: "sub/../plan.asc" becomes
            // "plan.asc" and may stay, while "sub/../../x.asc" becomes "../x.asc" and must have
            // been refused. The empty test comes first because begin() of an empty path may not be
            // dereferenced.
            const std::filesystem::path normal = file.lexically_normal();
            EXPECT_TRUE(normal.empty() || *normal.begin() != "..") << step.file;
          }
          // From here on the bounds are the clamps of the earlier test, now required of every step
          // in an accepted script, whatever numbers the damaged text held.
          EXPECT_GE(step.repeat, 1);
          EXPECT_GE(step.frames, 2);
          EXPECT_GE(step.button, 0);
          EXPECT_LE(step.button, 2);
        }
        EXPECT_GE(read->settle, 1);
        EXPECT_GE(read->width, 320);
        EXPECT_LE(read->height, 4320);
      });
  // Guards against a run that tried nothing, in which the checks in the lambda would pass without
  // having judged any input.
  EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
