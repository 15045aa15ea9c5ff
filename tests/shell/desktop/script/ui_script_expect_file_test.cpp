// The checks of a "file" step: missing against stale files, texts a file
// holds or must not hold, SVG text spans read as one line, the re-import of
// an exported design into a scratch Work, and the order of a file's tiers
// against the project tree; damaged files never crash the order check.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/script/ui_script_expect.hpp"
#include "shell/semantics/workstation_fixture.hpp"
#include "support/brilliant.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::UiStep;
using detail::UiStepKind;
using shell::testing::Workstation;

// Stands in for the runner's own expansion. Only "{capture}" is replaced, so "{capture}/plan.pdf"
// becomes "/cap/plan.pdf", while "{handoff}" passes through unchanged.
std::string file_placeholders(std::string_view text) {
  return detail::replace_all(std::string(text), "{capture}", "/cap");
}

// Only the kind and the file name are set. Each test adds the checks it wants, so a step returned
// from here asks for no texts, re-import or order check unless the defaults of UiStep do.
UiStep file_step(std::string file) {
  UiStep step;
  step.kind = UiStepKind::file;
  step.file = std::move(file);
  return step;
}

// The first tier selected, as the desktop frame has it at start.
Workstation starter_work() {
  return Workstation(detail::starter_project(true));
}

// Exports through the same dispatched action the model offers, then returns the bytes read back
// from disk. The EXPECT only records a failed export and the read still runs, so callers that
// depend on the content assert on it themselves.
std::string exported_asc(Workstation& work, const fs::path& folder) {
  const fs::path path = folder / "plan.asc";
  const base::Expected<void> done = work.model.dispatch("report.exportAsc", path.string());
  EXPECT_TRUE(done.has_value());
  return read_file(path);
}

struct FileTest : ::testing::Test {
  Workstation work{detail::starter_project(true)};
  test_support::TemporaryFolder folder{"ui-file"};
  // Five seconds back, so that files a test writes now count as newer than the start even if the
  // file system rounds times down.
  fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::seconds(5);

  std::string judge(const UiStep& step) {
    return detail::file_outcome(step, folder.path(), start, work.model, file_placeholders);
  }
};

// All four cases ask for a text that no file holds. Only "new.txt" reports it as lacking, which
// shows that a missing or stale file ends the judgement before its texts are searched.
TEST_F(FileTest, MissingAndStaleFilesCheckNoTexts) {
  write_file(folder.path() / "old.txt", "anything");
  fs::last_write_time(folder.path() / "old.txt", start - std::chrono::hours(1));
  write_file(folder.path() / "new.txt", "anything");
  // A folder of the wanted name exists but is reported as missing, because it is no file.
  fs::create_directories(folder.path() / "sub");
  struct Case {
    std::string file;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{{"none.txt", "ui_script_file_missing:none.txt"},
                                         {"sub", "ui_script_file_missing:sub"},
                                         {"old.txt", "ui_script_file_stale:old.txt"},
                                         {"new.txt", "ui_script_file_lacks:nothing here"}}) {
    SCOPED_TRACE(c.file);
    UiStep step = file_step(c.file);
    step.contains = {"nothing here"};
    EXPECT_EQ(judge(step), c.error);
  }
}

// The two lists are treated differently: "contains" texts have placeholders expanded before the
// search, "lacks" texts do not. With "/cap" in the file, lacking "{capture}" passes, though it
// would fail if expanded. Errors quote the text as the step wrote it, not as expanded.
TEST_F(FileTest, ContainsAndLacks) {
  write_file(folder.path() / "report.txt", "Saved to /cap/plan.pdf\nPavilion mains {handoff}\n");
  struct Case {
    const char* label;
    std::vector<std::string> contains;
    std::vector<std::string> lacks;
    std::string error;
  };
  // An empty text is found in any file, so it passes under "contains" and fails under "lacks". The
  // last case fixes how failures add up: none hides another, those of "contains" come before those
  // of "lacks", and "; " joins them.
  const std::vector<Case> cases{
      {"present texts", {"Pavilion mains", "/cap/plan.pdf"}, {"Crown"}, ""},
      {"placeholder expanded", {"{capture}/plan.pdf"}, {}, ""},
      {"missing text as written", {"{capture}/other.pdf"}, {}, "ui_script_file_lacks:{capture}/other.pdf"},
      {"empty contains passes", {""}, {}, ""},
      {"empty lacks always fails", {}, {""}, "ui_script_file_contains:"},
      {"lacks as written", {}, {"{capture}"}, ""},
      {"lacks found", {}, {"{handoff}"}, "ui_script_file_contains:{handoff}"},
      {"every failure",
       {"a1", "Pavilion", "a2"},
       {"mains", "b"},
       "ui_script_file_lacks:a1; ui_script_file_lacks:a2; ui_script_file_contains:mains"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UiStep step = file_step("report.txt");
    step.contains = c.contains;
    step.lacks = c.lacks;
    EXPECT_EQ(judge(step), c.error);
  }
}

// The two words stand in separate spans of one line, so the raw bytes never hold "Crown mains".
// For an svg file the seam between spans is read as one blank, which is why "Crownmains" is not
// found either; the same bytes under an xml name are searched as they are.
TEST_F(FileTest, SvgTextSpansReadAsOneLine) {
  const std::string svg =
      R"(<svg><text x="1"><tspan x="1" y="2">Crown</tspan><tspan x="40" y="2" font-weight="bold">mains</tspan></text>)"
      "<text>Pavilion</text><text>half</svg>";
  write_file(folder.path() / "plan.svg", svg);
  write_file(folder.path() / "plan.xml", svg);
  struct Case {
    std::string file;
    std::string contains;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{{"plan.svg", "Crown mains", ""},
                                         {"plan.xml", "Crown mains", "ui_script_file_lacks:Crown mains"},
                                         {"plan.svg", "Crownmains", "ui_script_file_lacks:Crownmains"}}) {
    SCOPED_TRACE(c.file + " " + c.contains);
    UiStep step = file_step(c.file);
    step.contains = {c.contains};
    EXPECT_EQ(judge(step), c.error);
  }
  // The opening tag of the next span may carry attributes and even a line break; the seam reaches
  // to its closing bracket and becomes a single blank.
  EXPECT_EQ(detail::searched_text("a.svg", "x</tspan><tspan>y</tspan><tspan a='1'\nb>z"), "x y z");
  // A seam never closed is left as it is.
  EXPECT_EQ(detail::searched_text("a.svg", "x</tspan><tspan"), "x</tspan><tspan");
  // The extension must match as a whole: "SVGX" merely begins with the right letters and the text
  // stays untouched.
  EXPECT_EQ(detail::searched_text("a.SVGX", "x</tspan><tspan>y"), "x</tspan><tspan>y");
}

TEST_F(FileTest, ReimportOfTheStarterLeavesTheWorkAlone) {
  const std::string bytes = exported_asc(work, folder.path());
  ASSERT_FALSE(bytes.empty());
  // Taken after the export, so that a change seen below can only come from judging the step.
  const std::uint64_t revision = work.application.revision();
  const std::size_t designs = work.application.project().designs.size();
  UiStep step = file_step("plan.asc");
  step.reimports = true;
  // Both checks run on one step, and an empty result means that neither found anything.
  step.steps_follow_tree = true;
  EXPECT_EQ(judge(step), "");
  EXPECT_EQ(work.application.revision(), revision);
  EXPECT_EQ(work.application.project().designs.size(), designs);
}

TEST(FileReimport, The193FacetBrilliantComesBackTheSame) {
  Workstation work(shell::testing::project_with({test_support::brilliant_193()}));
  test_support::TemporaryFolder folder{"ui-file-193"};
  const std::string bytes = exported_asc(work, folder.path());
  // Makes sure the export holds tier lines at all, since the comparisons below would otherwise say
  // little about this design.
  ASSERT_NE(bytes.find("\na "), std::string::npos);
  EXPECT_EQ(detail::reimport_differs(work.model, "plan.asc", bytes), "");
  const std::shared_ptr<const TreeSnapshot> snapshot = work.model.snapshot();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(detail::steps_differ_from_tree(*snapshot, bytes), "");
}

TEST(FileReimport, RefusedAndDifferingFiles) {
  Workstation work = starter_work();
  test_support::TemporaryFolder folder{"ui-file-refused"};
  const std::string bytes = exported_asc(work, folder.path());
  EXPECT_EQ(detail::reimport_differs(work.model, "notes.asc", "not a design at all\n"),
            "ui_script_reimport_refused:notes.asc");
  EXPECT_EQ(detail::reimport_differs(work.model, "empty.asc", ""), "ui_script_reimport_refused:empty.asc");
  // One tier's angle changed on the way: the plans differ.
  const std::size_t line = bytes.find("\na ");
  ASSERT_NE(line, std::string::npos);
  std::string changed = bytes;
  const std::size_t angle = line + 3;
  const std::size_t angle_end = changed.find(' ', angle);
  changed.replace(angle, angle_end - angle, "12.5");
  const std::string differs = detail::reimport_differs(work.model, "plan.asc", changed);
  EXPECT_TRUE(differs.starts_with("ui_script_reimport_differs: ")) << differs;
  // Something must follow the prefix: the message has to say what differs, though the wording is
  // left open.
  EXPECT_GT(differs.size(), std::string("ui_script_reimport_differs: ").size());
}

// With nothing to compare against, the result names the absent design rather than a refused or
// differing file.
TEST(FileReimport, WithoutACurrentDesign) {
  Workstation work(shell::testing::project_with({}));
  EXPECT_EQ(detail::reimport_differs(work.model, "plan.asc", "a 1 2 96 G\n"), "ui_script_reimport_no_design");
}

Node tree_item(std::string id, std::string name) {
  Node node;
  node.id = std::move(id);
  node.name = std::move(name);
  return node;
}

// A project tree of a design with three tiers, and a node outside it.
TreeSnapshot order_tree(std::vector<std::pair<std::string, std::string>> tiers) {
  TreeSnapshot tree;
  tree.root.id = "application";
  Node outside = tree_item("tier.outside", "Girdle");
  Node project = tree_item("project.tree", "Project");
  Node design = tree_item("design.d", "Design");
  // The tiers keep the order of the argument, which is the order the file is checked against.
  for (auto& [id, name] : tiers) design.children.push_back(tree_item(id, name));
  design.children.push_back(tree_item("facet.x", "Table"));
  project.children.push_back(std::move(design));
  tree.root.children.push_back(std::move(outside));
  tree.root.children.push_back(std::move(project));
  return tree;
}

// File names carry no blanks, so "Pavilion mains" in the tree matches "Pavilionmains". The tree
// may show tiers the file leaves out: Pavilionmains then Table passes although Crown lies between.
// With Crown before Pavilionmains, the first step out of place is named, here Crown as step 1.
TEST(FileOrder, TiersOfTheFileAgainstTheTree) {
  const TreeSnapshot tree = order_tree({{"tier.a", "Pavilion mains"}, {"tier.b", "Crown"}, {"tier.c", "Table"}});
  const std::string pav = "a 41.5 3 96 n Pavilionmains 48 n Pavilionmains G\n";
  const std::string crown = "a 30 2 96 n Crown 48 n Crown G\n";
  const std::string table = "a 0 1 96 n Table G\n";
  // The tree does hold a "Girdle" item, but beside the project tree, so it must not count as a
  // match.
  const std::string girdle = "a 90 5 96 n Girdle 48 n Girdle G\n";
  // Each case carries its own tree, so that an empty one or one without tiers can stand beside the
  // common one.
  struct Case {
    const char* label;
    TreeSnapshot tree;
    std::string file;
    std::string error;
  };
  const std::vector<Case> cases{
      {"same order", tree, "GemCad 4.0\ng 96 0\n" + pav + crown + table, ""},
      {"tree shows more", tree, pav + table, ""},
      {"blanks in tree names", tree, pav, ""},
      {"swapped", tree, crown + pav, "ui_script_file_order:Crown is step 1 in the file, not in the tree"},
      {"a tier outside the project tree", tree, pav + girdle + crown,
       "ui_script_file_order:Girdle is step 2 in the file, not in the tree"},
      {"a project tree without tiers", order_tree({}), pav,
       "ui_script_file_order:Pavilionmains is step 1 in the file, not in the tree"},
      {"no project tree", TreeSnapshot{}, pav, "ui_script_file_order:Pavilionmains is step 1 in the file, not in the tree"},
      {"no a lines", tree, "GemCad 4.0\ng 96 0\nI 1.5\n", "ui_script_file_order_compared_nothing"},
      {"a tab is no a line", tree, "a\t41.5 3 96 n Crown G\n", "ui_script_file_order_compared_nothing"},
      // Nothing named: the tier is called by its place in the file.
      {"unnamed tier", order_tree({{"tier.a", "Tier-1"}}), "a 41.5 3 96 48 G\n", ""},
      // "n" before any index names nothing; "G" and a non-number end the indexes.
      {"n before an index", tree, "a 41.5 3 n Ghost 96 n Crown G n Table\n", ""},
      {"a non-number ends the indexes", tree, "a 41.5 3 96 n Crown x 48 n Table\n", ""},
      {"no line feed at the end", tree, "a 0 1 96 n Table G", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(detail::steps_differ_from_tree(c.tree, c.file), c.error);
  }
}

TEST(FileOrder, TheStartersExportFollowsItsTree) {
  Workstation work = starter_work();
  test_support::TemporaryFolder folder{"ui-file-order"};
  const std::string bytes = exported_asc(work, folder.path());
  const std::shared_ptr<const TreeSnapshot> snapshot = work.model.snapshot();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(detail::steps_differ_from_tree(*snapshot, bytes), "");
  // The same lines in reverse order do not.
  std::vector<std::string> lines;
  // Splits at line feeds and keeps just the tier lines. A last line without a line feed is taken
  // up to the end, and setting the position to the size then ends the loop.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    const std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.starts_with("a ")) lines.push_back(line);
    at = end == std::string::npos ? bytes.size() : end + 1;
  }
  // A single line reversed would be the same file, and the check below would prove nothing.
  ASSERT_GE(lines.size(), 2u);
  std::string reversed;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) reversed += *line + "\n";
  EXPECT_TRUE(detail::steps_differ_from_tree(*snapshot, reversed).starts_with("ui_script_file_order:"));
}

TEST(FileOrder, DamagedFilesAreReadWithoutHarm) {
  Workstation work = starter_work();
  test_support::TemporaryFolder folder{"ui-file-damaged"};
  // The second fixture already holds odd values before any mutation: an exponent, a negative
  // number, an index one past the 32-bit range and an "n" with no name after it.
  const std::vector<std::string> fixtures{
      exported_asc(work, folder.path()),
      "a 41.5 3 96 n Pavilionmains 48 n Pavilionmains G\na 1e3 -2 4294967296 n\n",
      R"(<text><tspan x="1">Crown</tspan><tspan y="2">mains</tspan></text>)",
  };
  const TreeSnapshot tree = order_tree({{"tier.a", "Pavilion mains"}});
  // The fixed seed is meant to make a failure repeatable. The prefix tested inside covers both the
  // order error and the one for nothing compared.
  const std::size_t seen = test_support::run_mutations(
      fixtures, 0x81F1u, test_support::mutation_runs(3000), [&](std::string_view bytes) {
        const std::string order = detail::steps_differ_from_tree(tree, bytes);
        EXPECT_TRUE(order.empty() || order.starts_with("ui_script_file_order")) << order;
        // Joining spans can only shorten the text, as one blank replaces a whole closing and
        // opening tag.
        EXPECT_LE(detail::searched_text("x.svg", bytes).size(), bytes.size());
      });
  // Guards against a loop that ran no mutation and so passed without testing anything.
  EXPECT_GT(seen, 0u);
  // The re-import hands the bytes to the importer; fewer runs, each a Work.
  const std::size_t imported = test_support::run_mutations(
      fixtures, 0x81F2u, test_support::mutation_runs(150), [&](std::string_view bytes) {
        const std::string found = detail::reimport_differs(work.model, "m.asc", bytes);
        EXPECT_TRUE(found.empty() || found.starts_with("ui_script_reimport_")) << found;
      });
  EXPECT_GT(imported, 0u);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing

namespace orvel::shell::desktop::testing {
namespace {

// The runner judges a file step on its first frame against the time it
// started: a file left by an earlier run is stale, one written since is not.
TEST(FileStepInARun, StaleBeforeTheRunnerStartedAndNewAfter) {
  Workstation work = starter_work();
  test_support::TemporaryFolder folder{"ui-file-run"};
  write_file(folder.path() / "old.asc", "GemCad");
  // Dated two seconds back, clearly before the runner below is created.
  fs::last_write_time(folder.path() / "old.asc", fs::file_time_type::clock::now() - std::chrono::seconds(2));
  UiStep old_file = file_step("old.asc");
  old_file.contains = {"GemCad"};
  UiStep new_file = file_step("new.asc");
  new_file.contains = {"GemCad"};
  new_file.lacks = {"Nowhere"};
  new_file.settle = 0;
  old_file.settle = 0;
  detail::UiScript script;
  script.name = "files";
  script.settle = 0;
  // The steps are copied here, so every field of them has to be set before this line.
  script.steps = {old_file, new_file};
  // The place of this line matters: the runner takes its start time between the writing of the old
  // file and the new one.
  detail::UiScriptRunner runner(script, folder.path(), "software", "stamp");
  write_file(folder.path() / "new.asc", "GemCad new");
  for (int step = 0; step < 2; ++step) {
    // The limit of ten frames turns a runner that never asks for a capture into a failed assertion
    // instead of an endless loop.
    for (int frame = 0; frame < 10 && !runner.wants_capture(); ++frame) runner.begin_frame(7, work.model, true, true);
    ASSERT_TRUE(runner.wants_capture());
    // One pixel of four bytes is enough to answer the request; after it the runner can go on to
    // the next step.
    runner.captured(1, 1, std::vector<std::uint8_t>{1, 2, 3, 255}, work.model, "");
  }
  // Must stop the test on failure, because the lines below index both entries.
  ASSERT_EQ(runner.closed_steps().size(), 2u);
  EXPECT_EQ(runner.closed_steps()[0].error, "ui_script_file_stale:old.asc");
  EXPECT_EQ(runner.closed_steps()[1].error, "");
  // The stale first step did not keep the second from being judged, yet one failed step is enough
  // to fail the run.
  EXPECT_FALSE(runner.succeeded());
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
