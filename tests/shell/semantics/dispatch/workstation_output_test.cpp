// Exports, print, the semantic artifact and the notice's file buttons on a
// real application, files in a temporary folder: nothing of the user's is
// written over unasked.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>

#include <gtest/gtest.h>

#include "shell/semantics/sections/export_words.hpp"
#include "file_bytes.hpp"
#include "support/temporary_folder.hpp"
#include "workstation_fixture.hpp"

namespace orvel::shell {
namespace {

namespace fs = std::filesystem;
using testing::Workstation;

// Reduces a result to one string that EXPECT_EQ can compare: empty on success, otherwise the code
// of the first diagnostic. A command that unexpectedly succeeds therefore fails a comparison with
// a code instead of passing unseen. A failed result has to carry at least one diagnostic, because
// front() is read directly.
std::string output_code(const base::Expected<void>& result) {
  return result ? std::string() : result.error().front().code.string();
}

// Records what the system was asked to open; refuses when told to.
class OutputOpener final : public report::OpenExternalPort {
 public:
  base::Expected<void> open(const fs::path& path) const override {
    // Recorded before the refusal is decided, so a refused call also appears in the list.
    opened->push_back(path);
    if (refuse) return base::failure<void>(base::Diagnostic{.code = "os_handoff_failed", .severity = base::Severity::error});
    return {};
  }
  // No target is reported as unavailable, so the only way this port turns a request down is
  // through open() itself.
  std::optional<base::Diagnostic> unavailable(const report::OpenTarget&) const override { return std::nullopt; }

  // open() is const in the port, but constness stops at the pointer, so the vector behind it can
  // still grow. The tests read it through the opener they share with the model.
  std::shared_ptr<std::vector<fs::path>> opened = std::make_shared<std::vector<fs::path>>();
  bool refuse = false;
};

// GoogleTest builds a new fixture for each TEST_F, so no test sees another's files, journal or
// last export. Members are destroyed in reverse order: the workstation goes first and its folder
// after it, so keep the folder declared above.
class OutputFiles : public ::testing::Test {
 protected:
  test_support::TemporaryFolder folder{"korvand-output"};
  Workstation work;

  fs::path at(std::string_view name) const { return folder.path() / name; }

  // Picks the refusals out of the journal entries later than the given sequence number. Take
  // journal_sequence() before the command under test, or refusals from the setup are counted with
  // it.
  std::vector<JournalEntry> refusals_since(std::uint64_t after) {
    std::vector<JournalEntry> found;
    for (const JournalEntry& entry : work.model.journal_since(after)) {
      if (entry.kind == JournalEntry::Kind::refusal) found.push_back(entry);
    }
    return found;
  }
};

// Runs one export three times: the first creates the pages, the second meets them and opens the
// question, and the third, built from the Replace button's own binding, overwrites them. The
// marker added to page one tells at each stage whether the file was touched.
TEST_F(OutputFiles, TheReplaceQuestionAsksConfirmsWithItsRevisionAndCloses) {
  const std::string path = at("report.svg").string();
  ASSERT_TRUE(work.model.dispatch("report.exportSvg", path));
  const std::optional<application::ExportOutcome> first = work.application.last_export();
  ASSERT_TRUE(first);
  // Must stop the test rather than just report, since page_names[0] and page_names[1] are read
  // below.
  ASSERT_GE(first->written.size(), 2u) << "the report should run over several pages";
  std::vector<std::string> page_names;
  for (const fs::path& page : first->written) page_names.push_back(page.filename().string());
  const std::string old_page = testing::file_bytes(first->written.front());
  // Exporting an unchanged report gives the same bytes, so without this marker a replaced page
  // could not be told from one left alone. It has to survive the question and be gone after the
  // answer.
  testing::write_bytes(first->written.front(), old_page + "<!-- kept until replaced -->");

  // The same again: every page exists, so the export asks instead of
  // refusing, with the focus on Cancel.
  const std::uint64_t seen = work.model.journal_sequence();
  const base::Expected<void> asked = work.model.dispatch("report.exportSvg", path);
  EXPECT_EQ(output_code(asked), "export_overwrite_confirmation_required");
  EXPECT_TRUE(work.model.modal_open());
  std::shared_ptr<const TreeSnapshot> shot = testing::expect_sound_tree(work.model);
  ASSERT_NE(shot, nullptr);
  // With the focus on Cancel, pressing Enter by reflex does not replace anything.
  EXPECT_EQ(shot->focus, "modal.export-replace.cancel");
  EXPECT_EQ(testing::find_node(shot->root, "inspector.refusal"), nullptr) << "the question asks instead";
  const Node* question = testing::find_node(shot->root, "modal.export-replace");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->name, "Replace files?");
  EXPECT_EQ(question->description, "Replace " + page_names[0] + " and " + page_names[1] + "?");
  ASSERT_EQ(question->children.size(), 2u);
  const Node& replace = question->children[0];
  EXPECT_EQ(replace.id, "modal.export-replace.replace");
  // Takes the command and argument from the button instead of repeating them, so the later
  // dispatch does what pressing Replace would do.
  const Binding* answer = detail::act_binding(replace, ActionKind::invoke);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->command, "report.exportSvg");
  EXPECT_EQ(answer->argument, path);
  EXPECT_EQ(question->children[1].id, "modal.export-replace.cancel");
  // Asking alone must not write: the marked bytes are still there while the question is open.
  EXPECT_EQ(testing::file_bytes(first->written.front()), old_page + "<!-- kept until replaced -->");
  EXPECT_EQ(refusals_since(seen).size(), 1u) << "the journal keeps the refusal the question took over";

  // Replace runs the question's own binding.
  ASSERT_TRUE(work.model.dispatch(answer->command, answer->argument));
  EXPECT_FALSE(work.model.modal_open());
  EXPECT_EQ(testing::file_bytes(first->written.front()), old_page);
  // The nodes found so far belong to the snapshot that this assignment lets go. Don't use
  // question, replace or answer below this point; look nodes up again in the new tree.
  shot = testing::expect_sound_tree(work.model);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(testing::find_node(shot->root, "modal.export-replace"), nullptr);
  // The title is read from the application, so the expected sentence follows the starter design's
  // name. The page count, however, is fixed at two here, stricter than the "at least two" checked
  // above.
  const std::string design = domain::design_title(*work.application.current_design());
  EXPECT_EQ(work.model.export_words(), "Cutting instructions for \u201c" + design + "\u201d written to " +
                                           page_names[0] + " and " + page_names[1] + " (2 pages, a file each).");
  // The inspector gives the sentence; the work status names the files and
  // points to it.
  const Node* notice = testing::find_node(shot->root, "inspector.export");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->value, work.model.export_words());
  const Node* line = testing::find_node(shot->root, "work.export");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->name, "Last export");
  EXPECT_EQ(line->value, page_names[0] + " and " + page_names[1] + ", as the notice above says");
}

// Two files exist but only one question may be open. If the refusal for b.pdf changed the
// question, the user would be answering for a file other than the one first shown.
TEST_F(OutputFiles, AnExportOfAnotherPathWhileTheQuestionIsOpenAsksNothingNew) {
  const std::string path = at("a.pdf").string();
  const std::string other = at("b.pdf").string();
  // Neither file exists yet, so both exports go through unasked; they create the files that the
  // later exports collide with.
  ASSERT_TRUE(work.model.dispatch("report.exportPdf", path));
  ASSERT_TRUE(work.model.dispatch("report.exportPdf", other));
  EXPECT_EQ(output_code(work.model.dispatch("report.exportPdf", path)), "export_overwrite_confirmation_required");
  ASSERT_TRUE(work.model.modal_open());

  // The open question owns its command, so this one passes the gate; the
  // application refuses it, and the question stays the first one.
  const std::string before = testing::file_bytes(other);
  EXPECT_EQ(output_code(work.model.dispatch("report.exportPdf", other)), "export_overwrite_confirmation_required");
  std::shared_ptr<const TreeSnapshot> shot = testing::expect_sound_tree(work.model);
  ASSERT_NE(shot, nullptr);
  const Node* question = testing::find_node(shot->root, "modal.export-replace");
  ASSERT_NE(question, nullptr);
  // Still a.pdf, although the latest refusal was about b.pdf.
  EXPECT_EQ(question->description, "Replace a.pdf?");
  EXPECT_EQ(testing::file_bytes(other), before);

  // Cancel closes it and nothing was written.
  ASSERT_TRUE(work.model.dispatch("dialog.dismiss", ""));
  EXPECT_FALSE(work.model.modal_open());
}

// A destination typed or scripted was never asked about: a file of the
// user's there is not replaced until the question is answered.
TEST_F(OutputFiles, AScriptedDestinationGoesThroughTheQuestion) {
  // Destination and written file are kept apart because they differ for SVG: the command is given
  // mine.svg, while the file planted in its way is mine-1.svg.
  struct Case {
    const char* command;
    const char* destination;
    const char* written;  // the file the export writes first
  };
  // The report runs over several pages, so an SVG export writes numbered
  // page files beside its destination.
  const std::vector<Case> cases{{"report.exportPdf", "mine.pdf", "mine.pdf"},
                                {"report.exportAsc", "mine.asc", "mine.asc"},
                                {"report.exportSvg", "mine.svg", "mine-1.svg"}};
  for (const Case& c : cases) {
    const fs::path mine = at(c.written);
    testing::write_bytes(mine, "the user's own notes");
    const std::string destination = at(c.destination).string();
    // The first dispatch only opens the question. The planted text has to be intact afterwards,
    // whichever format is exported.
    EXPECT_EQ(output_code(work.model.dispatch(c.command, destination)), "export_overwrite_confirmation_required")
        << c.command;
    EXPECT_EQ(testing::file_bytes(mine), "the user's own notes") << c.command;
    ASSERT_TRUE(work.model.modal_open()) << c.command;
    // The same command with the same path, sent while its question is open, counts as the answer.
    // No separate confirming command exists in this exchange.
    ASSERT_TRUE(work.model.dispatch(c.command, destination)) << c.command;
    EXPECT_NE(testing::file_bytes(mine), "the user's own notes") << c.command;
    // The question must be gone before the next round, which expects to open one of its own.
    EXPECT_FALSE(work.model.modal_open()) << c.command;
  }
}

// Calls the function directly with a handmade diagnostic, so ordering and missing parameters can
// be tested without producing such files on disk.
TEST(OutputQuestion, ListsFilesShortestNameFirstWithTheAskedRevision) {
  base::Diagnostic asked{.code = "export_overwrite_confirmation_required"};
  // Chosen so that simpler orderings fail. Plain text order puts page-10 before page-9, while
  // shortest first gives page-9, page-10. page-12 and page-11 are equally long, so text order
  // decides between them and 11 comes first. Of the two revisions the first one, 42, counts.
  asked.parameters = {{"replaces", "/w/page-10.svg"}, {"replaces", "/w/page-9.svg"}, {"removes", "/w/page-12.svg"},
                      {"removes", "/w/page-11.svg"},  {"revision", "42"},             {"revision", "7"}};
  const std::optional<WorkstationModel::ExportQuestion> question =
      detail::export_question_for("report.exportSvg", "/w/page.svg", asked);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->command, "report.exportSvg");
  EXPECT_EQ(question->path, "/w/page.svg");
  EXPECT_EQ(question->replaces, (std::vector<fs::path>{"/w/page-9.svg", "/w/page-10.svg"}));
  EXPECT_EQ(question->removes, (std::vector<fs::path>{"/w/page-11.svg", "/w/page-12.svg"}));
  EXPECT_EQ(question->revision, 42u);

  // A missing revision does not prevent the question; it is then 0.
  asked.parameters = {{"replaces", "/w/b.svg"}};
  EXPECT_EQ(detail::export_question_for("report.exportSvg", "/w/b.svg", asked)->revision, 0u);
  // A revision alone names nothing to replace or remove, so no question is made.
  asked.parameters = {{"revision", "3"}};
  EXPECT_FALSE(detail::export_question_for("report.exportSvg", "/w/b.svg", asked)) << "no file, no question";
}

// What is printed is the same in every workshop: letter pages and a decimal
// point, whatever the numeric locale of the window.
TEST_F(OutputFiles, ReportsUseLetterPagesAndADecimalPointInEveryLocale) {
  // German notation writes 42,00 where the report has to write 42.00, so this locale would show
  // any window formatting that leaks into the page.
  work.model.set_numeric_locale(NumericLocale::de_de);
  ASSERT_TRUE(work.model.dispatch("report.exportSvg", at("de.svg").string()));
  const std::string page = testing::file_bytes(work.application.last_export()->written.front());
  // US letter is 8.5 by 11 inches; at 25.4 mm to the inch that is 215.9 by 279.4 mm.
  EXPECT_NE(page.find("width=\"215.9mm\" height=\"279.4mm\""), std::string::npos);
  // Both searches are needed: the absence of "42,00" would also hold for a page on which the angle
  // is missing altogether.
  EXPECT_NE(page.find("Crown mains: 42.00\u00b0"), std::string::npos);
  EXPECT_EQ(page.find("42,00"), std::string::npos);
}

TEST_F(OutputFiles, ExportsNeedADestinationButAPrintDoesNot) {
  // An empty argument is refused for each format before any question of overwriting comes up.
  for (const char* command : {"report.exportPdf", "report.exportAsc", "report.exportSvg"}) {
    EXPECT_EQ(output_code(work.model.dispatch(command, "")), "export_path_required") << command;
  }
  auto opener = std::make_shared<OutputOpener>();
  // The second port value is the print folder. A print without an argument chooses its own file
  // name there, so the checks below look at the parent folder and leave the name open.
  work.model.set_ports({opener, folder.path()});
  ASSERT_TRUE(work.model.dispatch("report.print", ""));
  ASSERT_EQ(opener->opened->size(), 1u);
  EXPECT_EQ(opener->opened->front().parent_path(), folder.path());
  EXPECT_TRUE(work.model.export_words().ends_with(" and handed to the system to open for printing."));
  EXPECT_NE(work.model.export_words().find(opener->opened->front().string()), std::string::npos)
      << "a print names its whole path: " << work.model.export_words();
}

// A print replaces a file only in the print folder; anywhere else the
// application's refusal stands and the file stays.
TEST_F(OutputFiles, APrintReplacesAFileOnlyInThePrintFolder) {
  const fs::path print_folder = at("prints");
  fs::create_directory(print_folder);
  // The print folder is a subfolder here, which leaves room for a file that is inside the test's
  // folder but outside the one for prints.
  auto opener = std::make_shared<OutputOpener>();
  work.model.set_ports({opener, print_folder});

  const fs::path elsewhere = at("thesis.pdf");
  testing::write_bytes(elsewhere, "a document of the user's");
  const std::uint64_t seen = work.model.journal_sequence();
  EXPECT_EQ(output_code(work.model.dispatch("report.print", elsewhere.string())),
            "export_overwrite_confirmation_required");
  EXPECT_EQ(testing::file_bytes(elsewhere), "a document of the user's");
  EXPECT_FALSE(work.model.modal_open()) << "a print asks no question";
  EXPECT_EQ(refusals_since(seen).size(), 1u);
  // The refusal comes before the handoff: nothing reached the system, not even the old document.
  EXPECT_TRUE(opener->opened->empty());

  // Through ".." out of the print folder is still elsewhere.
  const fs::path escaped = print_folder / ".." / "thesis.pdf";
  // The escaped path begins with the print folder's own text but leads to thesis.pdf beside it.
  // Comparing prefixes without resolving ".." would let this print overwrite the user's document.
  EXPECT_EQ(output_code(work.model.dispatch("report.print", escaped.string())),
            "export_overwrite_confirmation_required");
  EXPECT_EQ(testing::file_bytes(elsewhere), "a document of the user's");

  const fs::path earlier = print_folder / "earlier.pdf";
  testing::write_bytes(earlier, "an earlier printout");
  ASSERT_TRUE(work.model.dispatch("report.print", earlier.string()));
  EXPECT_NE(testing::file_bytes(earlier), "an earlier printout");
  // Exactly one entry also shows that neither of the two refused prints reached the opener.
  EXPECT_EQ(*opener->opened, std::vector<fs::path>{earlier});
}

TEST_F(OutputFiles, TheArtifactIsTheTreesTextFormAndReplacesOnlyAnEarlierArtifact) {
  const fs::path path = at("tree.txt");
  ASSERT_TRUE(work.model.dispatch("project.exportArtifact", path.string()));
  const std::string written = testing::file_bytes(path);
  // The export numbered its own snapshot; the next one is one later and
  // otherwise the same window.
  const std::shared_ptr<const TreeSnapshot> next = work.model.snapshot();
  ASSERT_NE(next, nullptr);
  // The generation number is part of the text, so it has to be set back by one: if the export took
  // snapshot 5, this one is 6, and 6 - 1 gives the number in the file. Focus and tree are used as
  // they are, so the export itself must not change the window.
  const TreeSnapshot same{next->generation - 1, next->focus, next->root};
  EXPECT_EQ(written, normalize(same));

  // An earlier artifact is replaced; the empty argument means the last path.
  testing::write_bytes(path, "semantic-version=orvel-shell-semantics-v1\nold\n");
  ASSERT_TRUE(work.model.dispatch("project.exportArtifact", ""));
  // The generation line directly after the version line shows that "old" is gone and a full
  // artifact stands in its place.
  EXPECT_TRUE(testing::file_bytes(path).starts_with("semantic-version=orvel-shell-semantics-v1\ngeneration="));

  // Any other file is the user's: refused, named, untouched.
  struct Case {
    std::string name;
    std::string bytes;
  };
  // Each file misses the mark differently: unrelated text, no text at all, the right first line
  // without its line break, and a complete line with another version. An earlier artifact is
  // recognised only by the whole first line, line break included.
  const std::vector<Case> others{{"notes.txt", "my notes\n"},
                                 {"empty.txt", ""},
                                 {"almost.txt", "semantic-version=orvel-shell-semantics-v1"},
                                 {"other.txt", "semantic-version=orvel-shell-semantics-v2\n"}};
  for (const Case& c : others) {
    testing::write_bytes(at(c.name), c.bytes);
    const base::Expected<void> refused = work.model.dispatch("project.exportArtifact", at(c.name).string());
    ASSERT_EQ(output_code(refused), "export_overwrite_confirmation_required") << c.name;
    // The subject is the bare file name, not the path with its folders.
    EXPECT_EQ(refused.error().front().subject, c.name);
    EXPECT_EQ(testing::file_bytes(at(c.name)), c.bytes) << c.name;
  }
  // A link is not followed to what it points at.
  fs::create_symlink(path, at("link.txt"));
  // The link points to a valid artifact, so judging the target's content would allow the
  // replacement. The refusal shows that the link itself is what counts.
  EXPECT_EQ(output_code(work.model.dispatch("project.exportArtifact", at("link.txt").string())),
            "export_overwrite_confirmation_required");
  // symlink_status looks at the link, whereas status would follow it and report the target's type.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at("link.txt"))));
}

// A path set beforehand is where the artifact goes when none is given.
TEST_F(OutputFiles, TheSetExportPathTakesAnArtifactWithoutAPath) {
  // A new workstation has neither a set path nor an earlier one, so the empty argument has nothing
  // to stand for.
  EXPECT_EQ(output_code(work.model.dispatch("project.exportArtifact", "")), "export_path_required");
  const fs::path path = at("set.txt");
  work.model.set_export_path(path);
  ASSERT_TRUE(work.model.dispatch("project.exportArtifact", ""));
  EXPECT_TRUE(testing::file_bytes(path).starts_with("semantic-version=orvel-shell-semantics-v1\n"));
  // An empty path clears the setting. The export that just succeeded does not leave its path
  // behind as a fallback either.
  work.model.set_export_path({});
  EXPECT_EQ(output_code(work.model.dispatch("project.exportArtifact", "")), "export_path_required");
}

TEST_F(OutputFiles, AnArtifactIntoAMissingFolderFailsNamingOnlyTheFile) {
  EXPECT_EQ(output_code(work.model.dispatch("project.exportArtifact", "")), "export_path_required");
  const fs::path path = at("missing") / "tree.txt";
  const base::Expected<void> failed = work.model.dispatch("project.exportArtifact", path.string());
  ASSERT_EQ(output_code(failed), "export_write_failed");
  EXPECT_EQ(failed.error().front().subject, "tree.txt");
  // A folder at the destination is a failed write, not an overwrite question: there is no file
  // that an answer could replace.
  fs::create_directory(at("a-folder"));
  EXPECT_EQ(output_code(work.model.dispatch("project.exportArtifact", at("a-folder").string())),
            "export_write_failed");
  EXPECT_TRUE(fs::is_directory(at("a-folder")));
  // The folder's full content is compared, so this catches a leftover temporary as well as a
  // "missing" folder created on the way. Iteration order is unspecified, which does not matter
  // with a single entry expected.
  std::vector<fs::path> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{at("a-folder")}) << "no temporary is left behind";
}

TEST_F(OutputFiles, TheNoticeButtonsCopyAndOpenTheWrittenFiles) {
  auto opener = std::make_shared<OutputOpener>();
  work.model.set_ports({opener, folder.path()});
  // Nothing written yet: copying succeeds and leaves the clipboard alone.
  ASSERT_TRUE(work.model.dispatch("notice.copyPath", ""));
  EXPECT_EQ(work.model.take_clipboard(), std::nullopt);
  // Likewise, opening the folder succeeds without calling the system when there is no export to
  // show.
  ASSERT_TRUE(work.model.dispatch("notice.openFolder", ""));
  EXPECT_TRUE(opener->opened->empty());

  ASSERT_TRUE(work.model.dispatch("report.exportSvg", at("pages.svg").string()));
  const std::vector<fs::path> written = work.application.last_export()->written;
  // Stops the test here if the count differs, because both elements are indexed below.
  ASSERT_EQ(written.size(), 2u);
  ASSERT_TRUE(work.model.dispatch("notice.copyPath", ""));
  // One path per line, with no line break after the last.
  EXPECT_EQ(work.model.take_clipboard(), written[0].string() + "\n" + written[1].string());
  ASSERT_TRUE(work.model.dispatch("notice.openFolder", ""));
  // Two pages in the same folder open it once, not once per file.
  EXPECT_EQ(*opener->opened, std::vector<fs::path>{folder.path()});

  // A file written under a bare name lies in the current folder.
  const fs::path kept = fs::current_path();
  fs::current_path(folder.path());
  // Outcomes are kept in variables because a failing ASSERT returns at once, and the whole process
  // would then stay in the temporary folder. The && skips opening when the export itself failed.
  // Assert only after the old folder is restored.
  const bool bare = static_cast<bool>(work.model.dispatch("report.exportPdf", "bare.pdf"));
  const bool opened = bare && static_cast<bool>(work.model.dispatch("notice.openFolder", ""));
  fs::current_path(kept);
  ASSERT_TRUE(opened);
  // "bare.pdf" has an empty parent path, which is no folder to open, so "." has to be handed over
  // in its place.
  EXPECT_EQ(opener->opened->back(), fs::path("."));

  // The model holds the same opener object, so the change takes effect without setting the ports
  // again.
  opener->refuse = true;
  const base::Expected<void> refused = work.model.dispatch("notice.openFolder", "");
  ASSERT_FALSE(refused);
  // Whatever number of diagnostics comes back, each has to name the folder that could not be
  // opened, here still "." from the last export.
  for (const base::Diagnostic& diagnostic : refused.error()) {
    const auto folder_parameter =
        std::find_if(diagnostic.parameters.begin(), diagnostic.parameters.end(),
                     [](const base::DiagnosticParameter& parameter) { return parameter.name == "folder"; });
    ASSERT_NE(folder_parameter, diagnostic.parameters.end());
    EXPECT_EQ(folder_parameter->value, ".");
  }
}

TEST(OutputCommands, ValuesAreReadStrictlyAndRefusedInTheirOwnWords) {
  Workstation work;
  const std::uint64_t seen = work.model.journal_sequence();
  // This is 2^32 + 96. Cut down to 32 bits it would become 96 and could pass as a gear, so the
  // refusal shows that the range is checked before narrowing.
  const base::Expected<void> gear = work.model.dispatch("machine.setGear", "4294967392");
  EXPECT_EQ(output_code(gear), "invalid_machine_gear");
  EXPECT_EQ(gear.error().front().subject, "");
  // The refusal is journaled; the inspector then shows it as a message.
  std::vector<JournalEntry> journal = work.model.journal_since(seen);
  const auto refused = std::find_if(journal.begin(), journal.end(), [](const JournalEntry& entry) {
    return entry.kind == JournalEntry::Kind::refusal;
  });
  ASSERT_NE(refused, journal.end());
  EXPECT_EQ(refused->subject, "machine.setGear");

  EXPECT_EQ(output_code(work.model.dispatch("geometry.acceptResult", "")), "no_provisional_result");
  // A project given no designs, so rebuilding fails for want of a design and not for want of a
  // result.
  Workstation empty(testing::project_with({}));
  EXPECT_EQ(output_code(empty.model.dispatch("geometry.rebuild", "")), "design_required");
}

// Follows one cursor through the commands: 0, then 1, 3, 1, 2 and back to 0. Each check depends on
// where the one before left it, so keep the order.
TEST(OutputCommands, ReplayMovesReachTheApplication) {
  Workstation work;
  ASSERT_EQ(work.application.replay_cursor(), 0u);
  // An empty argument means one step forward; a signed number below gives distance and direction.
  ASSERT_TRUE(work.model.dispatch("replay.step", ""));
  EXPECT_EQ(work.application.replay_cursor(), 1u);
  ASSERT_TRUE(work.model.dispatch("replay.step", "2"));
  EXPECT_EQ(work.application.replay_cursor(), 3u);
  ASSERT_TRUE(work.model.dispatch("replay.step", "-2"));
  EXPECT_EQ(work.application.replay_cursor(), 1u);
  // A jump names a position, not a distance: from 1 it lands on 2, where a step of 2 would give 3.
  ASSERT_TRUE(work.model.dispatch("replay.jump", "2"));
  EXPECT_EQ(work.application.replay_cursor(), 2u);
  ASSERT_TRUE(work.model.dispatch("replay.rewind", ""));
  EXPECT_EQ(work.application.replay_cursor(), 0u);
  // Text that is not a number is refused and leaves the cursor where it was.
  EXPECT_EQ(output_code(work.model.dispatch("replay.step", "one")), "invalid_replay_step");
  EXPECT_EQ(work.application.replay_cursor(), 0u);
}

}  // namespace
}  // namespace orvel::shell
