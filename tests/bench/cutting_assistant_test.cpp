// The cutting assistant, one table: each case lays out a walk, acts on it as
// the bench panel would and states where the faceter stands afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bench/cutting_assistant.hpp"

namespace orvel::bench {
namespace {

// One step per {half, notch count}; keys "d:0", "d:1", … by position.
std::vector<AssistantStep> assistant_walk(std::initializer_list<std::pair<int, std::uint64_t>> shape) {
  // Half 0 is the pavilion and half 1 the crown. Keys depend on position alone, so two walks of
  // the same shape compare equal, which the equal-list case relies on.
  std::vector<AssistantStep> steps;
  for (const auto& [half, count] : shape) {
    steps.push_back({"d:" + std::to_string(steps.size()), half, count});
  }
  return steps;
}

// What the panel reads back after the case's acts.
struct AssistantSeen {
  // The table fills these fields by position, as does assistant_seen, so inserting or reordering
  // one means changing both along with it.
  bool returned = true;  // the last mark_active_and_advance, true when none ran
  std::uint64_t step = 0;
  std::uint64_t notch = 0;
  HalfOnDop half = HalfOnDop::pavilion;
  bool transfer = false;
  BenchPass pass = BenchPass::cut;
  std::vector<std::size_t> done;  // notches done per step in the active pass

  friend bool operator==(const AssistantSeen&, const AssistantSeen&) = default;
  // GoogleTest prints both sides of a failed comparison through this operator, so a mismatch reads
  // as named fields.
  friend std::ostream& operator<<(std::ostream& out, const AssistantSeen& s) {
    out << "returned " << s.returned << ", step " << s.step << ", notch " << s.notch << ", half "
        << static_cast<int>(s.half) << ", transfer " << s.transfer << ", pass "
        << static_cast<int>(s.pass) << ", done [";
    for (std::size_t n : s.done) out << n << ' ';
    return out << ']';
  }
};

AssistantSeen assistant_seen(const CuttingAssistant& a, bool returned) {
  AssistantSeen seen{returned, a.current_step, a.current_notch, a.half_on_dop, a.transfer_pending,
                     a.active_pass, {}};
  // Only the number of notches done is kept, not which ones. A case that cares which notch was
  // marked shows it through the current notch it ends on.
  for (const auto& set : a.done) seen.done.push_back(set.size());
  return seen;
}

struct AssistantCase {
  const char* name;
  // Acts on a fresh assistant; returns the last mark_active_and_advance
  // result (true when the case does not mark).
  std::function<bool(CuttingAssistant&)> act;
  AssistantSeen expected;
};

constexpr HalfOnDop crown = HalfOnDop::crown;
constexpr HalfOnDop pavilion = HalfOnDop::pavilion;

const std::vector<AssistantCase>& assistant_cases() {
  static const std::vector<AssistantCase> cases = {
      {"an empty walk does not advance",
       [](CuttingAssistant& a) {
         a.sync({});
         // With no steps there is nothing to mark, and this is the one case in the table that
         // expects false.
         return a.mark_active_and_advance();
       },
       {false, 0, 0, pavilion, false, BenchPass::cut, {}}},
      {"an empty walk: moving and toggling change nothing, confirming a transfer flips the dop",
       [](CuttingAssistant& a) {
         // Set by hand, since an empty walk has no crown step that could raise it. The expected
         // state shows that confirming still clears the flag and turns the pavilion to the crown.
         a.transfer_pending = true;
         a.next_notch();
         a.previous_notch();
         a.toggle_notch(0, 0);
         a.complete_transfer();
         return true;
       },
       {true, 0, 0, crown, false, BenchPass::cut, {}}},
      {"an empty walk: reset puts the pavilion back on the dop",
       [](CuttingAssistant& a) {
         // Flips the dop to the crown first, so that the reset has something to undo. With no
         // first step to follow, reset falls back to the pavilion.
         a.complete_transfer();
         a.reset();
         return true;
       },
       {true, 0, 0, pavilion, false, BenchPass::cut, {}}},
      {"sync starts on the first step's half",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{1, 8}, {0, 8}}));
         return true;
       },
       {true, 0, 0, crown, false, BenchPass::cut, {0, 0}}},
      {"marking notch 2 of 4 with 3 and 0 done goes to 1",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 4}}));
         a.toggle_notch(0, 3);
         a.toggle_notch(0, 0);
         a.toggle_notch(0, 2);
         // The second toggle of notch 2 makes it the place to mark. Marking it leaves 0, 2 and 3
         // done, so the only notch left is 1, below the one just marked.
         a.toggle_notch(0, 2);  // undone again and current
         return a.mark_active_and_advance();
       },
       {true, 0, 1, pavilion, false, BenchPass::cut, {3}}},
      {"a one-notch step goes to the next step with work",
       [](CuttingAssistant& a) {
         // Step 1 has no notches and so never has work; the place goes from step 0 straight to
         // step 2.
         a.sync(assistant_walk({{0, 1}, {0, 0}, {0, 3}}));
         return a.mark_active_and_advance();
       },
       {true, 2, 0, pavilion, false, BenchPass::cut, {1, 0, 0}}},
      {"a step of no notches is never chosen and marking on it only moves on",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 2}, {0, 0}, {0, 2}}));
         a.toggle_notch(0, 0);
         a.toggle_notch(0, 1);
         // Marking would not lead to an empty step, so the place is put there by hand. The mark
         // records nothing, as the 0 in the middle of the expected counts shows, and moves on to
         // step 2.
         a.current_step = 1;
         a.current_notch = 0;
         return a.mark_active_and_advance();
       },
       {true, 2, 0, pavilion, false, BenchPass::cut, {2, 0, 0}}},
      {"the next step's smallest undone notch is taken",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 1}, {0, 4}}));
         a.toggle_notch(1, 0);
         a.toggle_notch(1, 1);
         // Puts the place back on step 0, so that the result does not depend on where toggling
         // left it. Step 1 has 0 and 1 done, so the mark must land on its notch 2.
         a.current_step = 0;
         a.current_notch = 0;
         return a.mark_active_and_advance();
       },
       {true, 1, 2, pavilion, false, BenchPass::cut, {1, 2}}},
      {"the last notch wraps to an earlier step with work",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 2}, {0, 0}, {0, 1}}));
         a.toggle_notch(0, 0);
         a.toggle_notch(2, 0);
         a.toggle_notch(2, 0);  // undone again, current
         // Marks the only notch of the last step. Nothing follows it, so the search comes round to
         // step 0, where notch 0 is done and notch 1 is free.
         return a.mark_active_and_advance();
       },
       {true, 0, 1, pavilion, false, BenchPass::cut, {1, 0, 1}}},
      {"all done: marking returns true without moving",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 2}, {0, 1}}));
         a.mark_active_and_advance();
         a.mark_active_and_advance();
         a.mark_active_and_advance();  // the last notch: nowhere to go
         // Marks a notch that is already done: the counts stay at 2 and 1 and the result is still
         // true. The return value therefore does not tell whether the place moved.
         return a.mark_active_and_advance();
       },
       {true, 1, 0, pavilion, false, BenchPass::cut, {2, 1}}},
      {"passes keep their own progress: Cut to Pre-Polish",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 4}, {0, 4}}));
         // Five marks fill the four notches of step 0 and the first of step 1. Pre-Polish has
         // nothing done yet, so entering it goes back to the start.
         for (int i = 0; i < 5; ++i) a.mark_active_and_advance();
         a.set_active_pass(BenchPass::pre_polish);
         return true;
       },
       {true, 0, 0, pavilion, false, BenchPass::pre_polish, {0, 0}}},
      {"passes keep their own progress: back in Cut the 5 notches are done again",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 4}, {0, 4}}));
         for (int i = 0; i < 5; ++i) a.mark_active_and_advance();
         a.set_active_pass(BenchPass::pre_polish);
         // One mark in Pre-Polish, which must not show up in Cut. Coming back, Cut has 4 and 1
         // done and the place is its first undone notch, notch 1 of step 1.
         a.mark_active_and_advance();
         a.set_active_pass(BenchPass::cut);
         return true;
       },
       {true, 1, 1, pavilion, false, BenchPass::cut, {4, 1}}},
      {"entering a pass with nothing left keeps the place",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 1}, {0, 1}}));
         a.set_active_pass(BenchPass::polish);
         a.mark_active_and_advance();
         a.mark_active_and_advance();
         a.set_active_pass(BenchPass::cut);
         // Polish is complete, so entering it has no undone notch to go to. Moving to step 1 first
         // is what tells keeping the place apart from jumping to the start.
         a.current_step = 1;
         a.set_active_pass(BenchPass::polish);
         return true;
       },
       {true, 1, 0, pavilion, false, BenchPass::polish, {1, 1}}},
      {"sync with one changed count resets every pass",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 2}, {1, 2}}));
         a.mark_active_and_advance();
         a.set_active_pass(BenchPass::polish);
         a.mark_active_and_advance();
         a.set_active_pass(BenchPass::cut);  // Polish's progress is put away
         // Keys and halves are as before and only the second count goes from 2 to 3, so the count
         // alone must make the walk a new one. Entering Polish afterwards shows that progress put
         // away for another pass is cleared too.
         a.sync(assistant_walk({{0, 2}, {1, 3}}));
         a.set_active_pass(BenchPass::polish);
         return true;
       },
       {true, 0, 0, pavilion, false, BenchPass::polish, {0, 0}}},
      {"sync with an equal list keeps everything",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 2}, {1, 2}}));
         a.set_active_pass(BenchPass::pre_polish);
         a.mark_active_and_advance();
         a.mark_active_and_advance();
         // Nothing may be lost here: the pass, the place on step 1, the two notches done and the
         // transfer that reaching the crown step has raised all stay.
         a.sync(assistant_walk({{0, 2}, {1, 2}}));
         return true;
       },
       {true, 1, 0, pavilion, true, BenchPass::pre_polish, {2, 0}}},
      {"a crown step after a pavilion step sets the transfer",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 1}, {1, 2}}));
         // Reaching the crown step only raises the flag. The pavilion stays on the dop until
         // complete_transfer is called, as the next case does.
         return a.mark_active_and_advance();
       },
       {true, 1, 0, pavilion, true, BenchPass::cut, {1, 0}}},
      {"confirming the transfer puts the crown on the dop",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 1}, {1, 2}}));
         a.mark_active_and_advance();
         a.complete_transfer();
         return true;
       },
       {true, 1, 0, crown, false, BenchPass::cut, {1, 0}}},
      {"toggling a done notch makes it undone and current",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 3}}));
         a.mark_active_and_advance();
         // The mark had moved the place on to notch 1; undoing notch 0 brings it back there.
         a.toggle_notch(0, 0);
         return true;
       },
       {true, 0, 0, pavilion, false, BenchPass::cut, {0}}},
      {"toggling an index out of range does nothing",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 2}}));
         // Both indexes are one past the end: the only step is 0 and its notches are 0 and 1.
         a.toggle_notch(0, 2);
         a.toggle_notch(1, 0);
         return true;
       },
       {true, 0, 0, pavilion, false, BenchPass::cut, {0}}},
      {"next notch crosses into the next step and stops at the very last",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{0, 2}, {1, 1}}));
         // Two moves reach the last notch, and the other two must leave it there. Moving marks
         // nothing, but entering the crown step raises the transfer just as marking does.
         for (int i = 0; i < 4; ++i) a.next_notch();
         return true;
       },
       {true, 1, 0, pavilion, true, BenchPass::cut, {0, 0}}},
      {"previous notch goes to the previous step's last notch and stops at the first",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{1, 3}, {0, 0}, {0, 2}}));
         a.current_step = 2;
         a.previous_notch();  // step 1 has no notches: its notch 0
         // Unlike marking, stepping back does not skip a step without notches. This stop is passed
         // on the way, so it is reported through the returned flag, while the expected state
         // covers the end: the last notch, 2, of step 0.
         const bool at_empty = a.current_step == 1 && a.current_notch == 0;
         a.previous_notch();
         return at_empty;
       },
       {true, 0, 2, crown, false, BenchPass::cut, {0, 0, 0}}},
      {"reset forgets every pass but keeps the walk",
       [](CuttingAssistant& a) {
         a.sync(assistant_walk({{1, 2}, {0, 2}}));
         a.mark_active_and_advance();
         a.set_active_pass(BenchPass::polish);
         a.mark_active_and_advance();
         a.set_active_pass(BenchPass::pre_polish);  // Polish's progress is put away
         a.reset();
         // Entering Polish again is what brings its stored progress into view, and it must be
         // empty. The crown on the dop comes from the first step, which shows that the walk itself
         // outlived the reset.
         a.set_active_pass(BenchPass::polish);
         return true;
       },
       {true, 0, 0, crown, false, BenchPass::polish, {0, 0}}},
  };
  return cases;
}

TEST(CuttingAssistant, TableOfCases) {
  for (const AssistantCase& c : assistant_cases()) {
    SCOPED_TRACE(c.name);
    // A new assistant for each case, so no progress carries over and the order of the table does
    // not matter.
    CuttingAssistant assistant;
    const bool returned = c.act(assistant);
    EXPECT_EQ(assistant_seen(assistant, returned), c.expected);
  }
}

TEST(CuttingAssistant, StepsSetWithoutSyncAreMarkedSafely) {
  CuttingAssistant assistant;
  // Assigning the steps directly bypasses sync, which otherwise gives done one entry per step, so
  // marking has to bring done to the right size itself before it records a notch.
  assistant.steps = assistant_walk({{0, 2}, {0, 1}});
  EXPECT_TRUE(assistant.mark_active_and_advance());
  EXPECT_EQ(assistant.current_notch, 1u);
  // Has to stop the test on failure, because the next line indexes into done.
  ASSERT_EQ(assistant.done.size(), 2u);
  EXPECT_EQ(assistant.done[0].size(), 1u);
}

}  // namespace
}  // namespace orvel::bench
