// The native file-dialog queue: one request at a time, completed from
// whatever thread SDL calls back on, polled by the frame loop.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/platform/open_external.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using detail::DialogRequestQueue;
using detail::DialogSelection;
using Request = DialogRequestQueue::Request;

// Exercises the hand-over of one dialog answer at a time from a request to the frame loop. begin
// gives out a Request that holds the queue's single slot, complete turns it into a selection of
// command and path, and poll takes that selection once and opens the slot again. The tests follow
// this path through late, repeated and missing completions, through close, moves and destruction
// of the queue, and across threads. The later ones enter through request_dialog, which asks SDL
// for a dialog or, with parking on, leaves the request for answer_parked.
TEST(DialogQueue, OneRequestAtATimeUntilItsSelectionIsPolled) {
  DialogRequestQueue queue;
  EXPECT_FALSE(queue.active());
  std::unique_ptr<Request> first = queue.begin("project.open");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id(), 1u);
  EXPECT_TRUE(queue.active());
  EXPECT_EQ(queue.begin("project.importDesign"), nullptr);

  first->complete(fs::path("/w/a.korvand"));
  // active tells whether a request is still out, not whether begin would succeed: here it is false
  // while the unpolled selection keeps begin refusing.
  EXPECT_FALSE(queue.active());
  // The unpolled selection still blocks the slot.
  EXPECT_EQ(queue.begin("project.importDesign"), nullptr);
  EXPECT_EQ(queue.poll(), (DialogSelection{"project.open", "/w/a.korvand"}));
  EXPECT_EQ(queue.poll(), std::nullopt);

  std::unique_ptr<Request> second = queue.begin("project.importDesign");
  ASSERT_NE(second, nullptr);
  // The two refused calls to begin used up no number.
  EXPECT_EQ(second->id(), 2u);
}

TEST(DialogQueue, ASecondCompletionStoresNothing) {
  DialogRequestQueue queue;
  std::unique_ptr<Request> request = queue.begin("report.exportPdf");
  request->complete(fs::path("/w/first.pdf"));
  request->complete(fs::path("/w/second.pdf"));
  EXPECT_EQ(queue.poll(), (DialogSelection{"report.exportPdf", "/w/first.pdf"}));
  std::unique_ptr<Request> next = queue.begin("project.open");
  // The finished request is completed again while a newer one holds the slot. It must not fill the
  // slot in the other's name, or the poll would report a path for a dialog that is still open.
  request->complete(fs::path("/w/third.pdf"));
  EXPECT_TRUE(queue.active());
  EXPECT_EQ(queue.poll(), std::nullopt);
  // Nor does the old request's end free the slot of the new one.
  request.reset();
  EXPECT_TRUE(queue.active());
}

TEST(DialogQueue, ARequestDestroyedUncompletedFreesTheSlot) {
  DialogRequestQueue queue;
  std::unique_ptr<Request> request = queue.begin("project.open");
  // Destroying the request is enough to give the slot back. Unlike a cancel, it leaves no
  // selection to poll.
  request.reset();
  EXPECT_FALSE(queue.active());
  EXPECT_EQ(queue.poll(), std::nullopt);
  ASSERT_NE(queue.begin("project.open"), nullptr);
}

TEST(DialogQueue, ACancelCarriesTheCommandAndAnEmptyPath) {
  DialogRequestQueue queue;
  // The request is a temporary that dies at the end of this statement, so the selection must
  // outlive the request that made it.
  queue.begin("studio.library.scanFolder")->complete(std::nullopt);
  EXPECT_EQ(queue.poll(), (DialogSelection{"studio.library.scanFolder", {}}));
}

TEST(DialogQueue, CloseDiscardsAndAdmitsNothingMore) {
  DialogRequestQueue queue;
  queue.begin("project.open")->complete(fs::path("/w/a.korvand"));
  // Closing drops even a selection that was already complete and waiting for its poll.
  queue.close();
  EXPECT_EQ(queue.poll(), std::nullopt);
  EXPECT_EQ(queue.begin("project.open"), nullptr);
  EXPECT_FALSE(queue.active());
}

TEST(DialogQueue, ACompletionAfterCloseIsDropped) {
  DialogRequestQueue queue;
  std::unique_ptr<Request> request = queue.begin("project.open");
  queue.close();
  request->complete(fs::path("/w/a.korvand"));
  EXPECT_EQ(queue.poll(), std::nullopt);
  // The command was not taken into a selection.
  EXPECT_EQ(request->command(), "project.open");
}

TEST(DialogQueue, ACompletionOnAnotherThreadAfterTheQueueIsGoneIsHarmless) {
  auto queue = std::make_unique<DialogRequestQueue>();
  std::unique_ptr<Request> request = queue->begin("project.open");
  // The queue goes first while its request is still out, so the request may not rely on the queue
  // object being there.
  queue.reset();
  std::string command_after;
  std::thread sdl([&] {
    request->complete(fs::path("/w/a.korvand"));
    command_after = request->command();
    // The destructor also runs on the thread and after the queue is gone, since giving back the
    // slot must be harmless then too.
    request.reset();
  });
  // The thread writes command_after through a reference, so it may be read only after the join.
  sdl.join();
  EXPECT_EQ(command_after, "project.open");
}

TEST(DialogQueue, ASelectionMadeOnAnotherThreadReachesThePoll) {
  DialogRequestQueue queue;
  for (int round = 0; round < 50; ++round) {
    std::unique_ptr<Request> request = queue.begin("project.open");
    ASSERT_NE(request, nullptr) << round;
    const std::string chosen = "/w/" + std::to_string(round) + ".korvand";
    // The thread owns both the request and its own copy of the path, so the pointer in the list
    // stays valid during the call. The lambda is mutable because the request is moved out of its
    // capture.
    std::thread sdl([request = std::move(request), chosen]() mutable {
      const char* const list[] = {chosen.c_str(), nullptr};
      detail::complete_from_dialog(std::move(request), list);
    });
    std::optional<DialogSelection> selection;
    // The poll runs while the thread may still be completing. The selection is taken before the
    // join, so the queue's own synchronization has to carry the path across.
    while (!(selection = queue.poll())) {
      std::this_thread::yield();
    }
    sdl.join();
    EXPECT_EQ(*selection, (DialogSelection{"project.open", chosen}));
  }
}

TEST(DialogQueue, AMovedQueueKeepsItsState) {
  DialogRequestQueue queue;
  std::unique_ptr<Request> request = queue.begin("project.open");
  // The request was begun on the old object and completes into the new one, so it must not hold
  // the address of the queue it came from.
  DialogRequestQueue moved(std::move(queue));
  EXPECT_TRUE(moved.active());
  request->complete(fs::path("/w/a.korvand"));
  EXPECT_EQ(moved.poll(), (DialogSelection{"project.open", "/w/a.korvand"}));
}

struct CallbackCase {
  std::string name;
  std::optional<std::vector<const char*>> list;  // none: SDL's null list
  std::string path;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const CallbackCase& c, std::ostream* out) { *out << c.name; }

class DialogCallback : public ::testing::TestWithParam<CallbackCase> {};

TEST_P(DialogCallback, TakesTheFirstChoiceAndTreatsFailureAsCancel) {
  DialogRequestQueue queue;
  std::optional<std::vector<const char*>> list = GetParam().list;
  // SDL ends its list with a null pointer. Cancelled thus becomes a list whose first entry is
  // null, while FailedDialog passes no list at all; both must come out as a cancel.
  if (list) list->push_back(nullptr);
  detail::complete_from_dialog(queue.begin("project.open"), list ? list->data() : nullptr);
  EXPECT_EQ(queue.poll(), (DialogSelection{"project.open", GetParam().path}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogCallback,
    ::testing::Values(CallbackCase{"FailedDialog", std::nullopt, ""},
                      CallbackCase{"Cancelled", std::vector<const char*>{}, ""},
                      CallbackCase{"ZenityCancel", std::vector<const char*>{""}, ""},
                      CallbackCase{"Chosen", std::vector<const char*>{"/w/Gemstäin cut.asc"},
                                   "/w/Gemstäin cut.asc"},
                      CallbackCase{"FirstOfMany", std::vector<const char*>{"/a", "/b"}, "/a"}),
    [](const auto& info) { return info.param.name; });

#if defined(__linux__)
// Where SDL finds neither the desktop portal nor zenity (a bare X server),
// its dialog reports an error: that completes the request as a cancel, so
// the slot is free again once the frame loop has polled.
TEST(NativeDialog, ADialogThatCannotBeShownCompletesAsACancel) {
  // The hint names a driver that does not exist, so the error path is taken even on a machine that
  // could show a dialog.
  ASSERT_TRUE(SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "orvel-no-such-driver"));
  DialogRequestQueue queue;
  for (const DialogKind kind :
       {DialogKind::open_file, DialogKind::save_file, DialogKind::open_folder}) {
    request_dialog(queue, "project.open", kind, nullptr, "/tmp");
    std::optional<DialogSelection> selection;
    // The wait is at most 500 times 10 ms, about 5 seconds, so a callback that does not come fails
    // the test instead of hanging it.
    for (int i = 0; i < 500 && !(selection = queue.poll()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(selection, (DialogSelection{"project.open", {}}));
    EXPECT_FALSE(queue.active());
  }
  // Hints belong to the whole process, so the setting would otherwise reach later tests.
  SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
}
#endif

// Scripted runs park the request in the queue for the script instead of
// showing a dialog.
TEST(ScriptedDialogs, OnlyTheAnswerForTheSameCommandCompletesTheRequest) {
  DialogRequestQueue queue;
  queue.park_requests(true);
  request_dialog(queue, "project.open", DialogKind::open_file, nullptr, "/w");
  EXPECT_TRUE(queue.active());
  EXPECT_FALSE(queue.answer_parked("project.importDesign", "/w/a.asc"));
  // The whole command must match; a prefix is not enough. A refused answer leaves the request
  // parked for the right one.
  EXPECT_FALSE(queue.answer_parked("project.ope", "/w/a.asc"));
  EXPECT_TRUE(queue.active());
  EXPECT_EQ(queue.poll(), std::nullopt);

  EXPECT_TRUE(queue.answer_parked("project.open", "/w/a.korvand"));
  EXPECT_EQ(queue.poll(), (DialogSelection{"project.open", "/w/a.korvand"}));
  // The first answer used up the parked request, so the same answer finds nothing the second time.
  EXPECT_FALSE(queue.answer_parked("project.open", "/w/a.korvand"));
}

TEST(ScriptedDialogs, ASecondRequestIsRefusedWithAWarningLine) {
  DialogRequestQueue queue;
  queue.park_requests(true);
  request_dialog(queue, "project.open", DialogKind::open_file, nullptr, nullptr);
  ::testing::internal::CaptureStdout();
  request_dialog(queue, "studio.library.scanFolder", DialogKind::open_folder, nullptr, nullptr);
  // The line is compared as text, so the order of its keys and the final newline count as well as
  // the words.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            R"({"code":"native_dialog_request_rejected","component":"desktop",)"
            R"("message":"A native file-dialog request is already pending.","severity":"warning"})"
            "\n");
  // The first request is untouched and still answers.
  EXPECT_TRUE(queue.answer_parked("project.open", "/w/a.korvand"));
  EXPECT_EQ(queue.poll(), (DialogSelection{"project.open", "/w/a.korvand"}));
}

TEST(ScriptedDialogs, AParkedRequestOfAClosedQueueStoresNothing) {
  DialogRequestQueue queue;
  queue.park_requests(true);
  request_dialog(queue, "project.open", DialogKind::save_file, nullptr, "");
  queue.close();
  // True means that a parked request matched the command, not that a selection was stored: the
  // closed queue drops it, as the poll shows.
  EXPECT_TRUE(queue.answer_parked("project.open", "/w/a.korvand"));
  EXPECT_EQ(queue.poll(), std::nullopt);
}

// Each run's queue keeps its own parked request: an answer given to one
// never completes another's.
TEST(ScriptedDialogs, TwoQueuesDoNotShareTheirParkedRequests) {
  DialogRequestQueue first;
  DialogRequestQueue second;
  first.park_requests(true);
  second.park_requests(true);
  EXPECT_FALSE(DialogRequestQueue{}.parks_requests()) << "a queue shows native dialogs unless told";
  request_dialog(first, "project.open", DialogKind::open_file, nullptr, nullptr);
  EXPECT_TRUE(first.active());
  EXPECT_FALSE(second.active());
  // The command is the right one, but it is parked in the other queue, so this one has nothing to
  // answer.
  EXPECT_FALSE(second.answer_parked("project.open", "/w/b.korvand"));
  EXPECT_EQ(first.poll(), std::nullopt);

  request_dialog(second, "project.save", DialogKind::save_file, nullptr, nullptr);
  // The first queue does hold a parked request, but for another command, so the answer must
  // neither complete it nor reach the second queue.
  EXPECT_FALSE(first.answer_parked("project.save", "/w/b.korvand"));
  EXPECT_TRUE(second.answer_parked("project.save", "/w/b.korvand"));
  EXPECT_EQ(second.poll(), (DialogSelection{"project.save", "/w/b.korvand"}));
  EXPECT_TRUE(first.active()) << "the first queue's request still waits";
  EXPECT_TRUE(first.answer_parked("project.open", "/w/a.korvand"));
  EXPECT_EQ(first.poll(), (DialogSelection{"project.open", "/w/a.korvand"}));
}

// The parked request and the switch go with the queue when it moves.
TEST(ScriptedDialogs, AMovedQueueTakesItsParkedRequestAlong) {
  DialogRequestQueue queue;
  queue.park_requests(true);
  request_dialog(queue, "project.open", DialogKind::open_file, nullptr, nullptr);
  DialogRequestQueue moved(std::move(queue));
  // Without the switch the moved queue would show native dialogs for its next requests, in a run
  // that has nobody to answer them.
  EXPECT_TRUE(moved.parks_requests());
  EXPECT_TRUE(moved.answer_parked("project.open", "/w/a.korvand"));
  EXPECT_EQ(moved.poll(), (DialogSelection{"project.open", "/w/a.korvand"}));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
