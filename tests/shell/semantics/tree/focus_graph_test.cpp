// Keyboard focus: moves, the request count, modal dialogs, menus and text
// composition, and the ids of a list put off until it is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/semantics/semantics.hpp"

namespace orvel::shell {
namespace {

// A window with panels a, b, c, the field and the viewport listed.
FocusGraph window() {
  // Listing domains leaves the focus alone, so the graph comes back in the panels domain with an
  // empty focused id. The cases that start from nothing focused depend on that.
  FocusGraph graph;
  graph.set_domain(FocusDomain::panels, {"a", "b", "c"});
  graph.set_domain(FocusDomain::field, {"inspector.tier.angle"});
  graph.set_domain(FocusDomain::viewport, {"viewport"});
  return graph;
}

// With no domain listed there is no id to land on, so each move returns false. The request count
// is read again after them because a refused move must not count as a request.
TEST(FocusGraph, StartsInPanelsWithNothingFocused) {
  FocusGraph graph;
  EXPECT_EQ(graph.domain(), FocusDomain::panels);
  EXPECT_EQ(graph.focused(), "");
  EXPECT_EQ(graph.requests(), 0u);
  EXPECT_FALSE(graph.next(false));
  EXPECT_FALSE(graph.first());
  EXPECT_FALSE(graph.last());
  EXPECT_FALSE(graph.offers("a"));
  EXPECT_EQ(graph.requests(), 0u);
}

// Each case builds its own graph, brings it to a starting state with setup, then makes one move
// and compares the answer, the domain, the focused id and the growth of the request count.
TEST(FocusGraph, MovesAndWhatEachCounts) {
  struct Case {
    const char* what;
    std::function<void(FocusGraph&)> setup;
    std::function<bool(FocusGraph&)> move;
    // What the move returned. Cases that call functions without an answer, such as leave_menu,
    // return a fixed true, so only their domain, id and count say anything.
    bool result;
    FocusDomain domain;
    const char* focused;
    std::uint64_t requests;  // counted by the move alone
  };
  // Starts a case on a given panel through settle, which counts no request. The inner lambda
  // returns nothing because ASSERT_TRUE needs a void function, and a failure there leaves only the
  // lambda, so the case still goes on to its checks.
  const auto focus_on = [](const char* id) {
    return [id](FocusGraph& g) { ASSERT_TRUE(g.settle(FocusDomain::panels, id)); };
  };
  const auto nothing = [](FocusGraph&) {};
  // The panels are a, b, c in that order. With nothing focused a move acts as if a were focused:
  // next steps to b, and back wraps round to c. A successful move by next, first, last or activate
  // counts one request, while settle and observe count none.
  const std::vector<Case> cases{
      {"next from the last wraps to the first", focus_on("c"),
       [](FocusGraph& g) { return g.next(false); }, true, FocusDomain::panels, "a", 1},
      {"back from the first wraps to the last", focus_on("a"),
       [](FocusGraph& g) { return g.next(true); }, true, FocusDomain::panels, "c", 1},
      {"next with nothing focused acts from the first", nothing,
       [](FocusGraph& g) { return g.next(false); }, true, FocusDomain::panels, "b", 1},
      {"back with nothing focused acts from the first", nothing,
       [](FocusGraph& g) { return g.next(true); }, true, FocusDomain::panels, "c", 1},
      {"next in a list of one focuses it again",
       [](FocusGraph& g) { ASSERT_TRUE(g.settle(FocusDomain::viewport, "viewport")); },
       [](FocusGraph& g) { return g.next(false); }, true, FocusDomain::viewport, "viewport", 1},
      {"first", focus_on("b"), [](FocusGraph& g) { return g.first(); }, true,
       FocusDomain::panels, "a", 1},
      {"last", focus_on("b"), [](FocusGraph& g) { return g.last(); }, true, FocusDomain::panels,
       "c", 1},
      {"activate in another listed domain", focus_on("b"),
       [](FocusGraph& g) { return g.activate(FocusDomain::field, "inspector.tier.angle"); }, true,
       FocusDomain::field, "inspector.tier.angle", 1},
      {"activate of an unlisted id changes nothing", focus_on("b"),
       [](FocusGraph& g) { return g.activate(FocusDomain::field, "a"); }, false,
       FocusDomain::panels, "b", 0},
      {"focus stays in the current domain", focus_on("b"),
       [](FocusGraph& g) { return g.focus("viewport"); }, false, FocusDomain::panels, "b", 0},
      {"settle counts nothing", nothing,
       [](FocusGraph& g) { return g.settle(FocusDomain::viewport, "viewport"); }, true,
       FocusDomain::viewport, "viewport", 0},
      {"observe of the focused node counts nothing", focus_on("b"),
       [](FocusGraph& g) { return g.observe("b"); }, true, FocusDomain::panels, "b", 0},
      {"observe moves to the domain that lists the id, counting nothing", focus_on("b"),
       [](FocusGraph& g) { return g.observe("viewport"); }, true, FocusDomain::viewport,
       "viewport", 0},
      {"observe of an id no domain lists", focus_on("b"),
       [](FocusGraph& g) { return g.observe("nowhere"); }, false, FocusDomain::panels, "b", 0},
      {"a modal confines activate to the modal",
       [](FocusGraph& g) { g.push_modal({"modal.ok", "modal.cancel"}, "modal.ok"); },
       [](FocusGraph& g) { return g.activate(FocusDomain::panels, "a"); }, false,
       FocusDomain::modal, "modal.ok", 0},
      {"a modal confines observe to the modal",
       [](FocusGraph& g) { g.push_modal({"modal.ok", "modal.cancel"}, "modal.ok"); },
       [](FocusGraph& g) { return g.observe("viewport"); }, false, FocusDomain::modal,
       "modal.ok", 0},
      {"activate inside the modal",
       [](FocusGraph& g) { g.push_modal({"modal.ok", "modal.cancel"}, "modal.ok"); },
       [](FocusGraph& g) { return g.activate(FocusDomain::modal, "modal.cancel"); }, true,
       FocusDomain::modal, "modal.cancel", 1},
      {"next walks the modal list",
       [](FocusGraph& g) { g.push_modal({"modal.ok", "modal.cancel"}, "modal.cancel"); },
       [](FocusGraph& g) { return g.next(false); }, true, FocusDomain::modal, "modal.ok", 1},
      {"enter_menu twice keeps the first return slot", focus_on("b"),
       [](FocusGraph& g) {
         // The first call stores panels and b as the place to return to. The second comes from
         // inside the menu and must not overwrite it, or leaving would land on command.file
         // instead of b. Neither entering nor leaving adds to the count.
         g.enter_menu("command.file");
         g.enter_menu("command.edit");
         g.leave_menu();
         return true;
       },
       true, FocusDomain::panels, "b", 0},
      {"a menu inside a modal returns to the modal",
       [](FocusGraph& g) { g.push_modal({"modal.ok"}, "modal.ok"); },
       [](FocusGraph& g) {
         // The menu remembers the modal domain as its return place, so leaving it goes back to
         // modal.ok and the dialog still holds the focus. It does not fall through to the window
         // underneath.
         g.enter_menu("command.file");
         g.leave_menu();
         return true;
       },
       true, FocusDomain::modal, "modal.ok", 0},
      {"pop_modal, leave_menu and end_ime outside their domains do nothing", focus_on("b"),
       [](FocusGraph& g) {
         // Each of these closes a state the graph is not in. A stray close must not restore an old
         // or empty return place, so the focus has to stay on b and the count has to stand still.
         g.pop_modal();
         g.leave_menu();
         g.end_ime();
         return true;
       },
       true, FocusDomain::panels, "b", 0},
      {"no composition starts inside a modal",
       [](FocusGraph& g) { g.push_modal({"modal.ok"}, "modal.ok"); },
       [](FocusGraph& g) {
         // Refused without an answer to read, so the unchanged domain is the evidence: it would be
         // text_composition had the composition started.
         g.begin_ime();
         return true;
       },
       true, FocusDomain::modal, "modal.ok", 0},
  };
  // A new graph for each case keeps one case's focus, return places and count from leaking into
  // the next.
  for (const Case& c : cases) {
    FocusGraph graph = window();
    c.setup(graph);
    // Taken after setup, so that whatever the setup counted drops out and the difference below
    // belongs to the move alone.
    const std::uint64_t before = graph.requests();
    // The move itself runs inside this check, so it has to stay ahead of the lines that read the
    // state it left behind.
    EXPECT_EQ(c.move(graph), c.result) << c.what;
    EXPECT_EQ(graph.domain(), c.domain) << c.what;
    EXPECT_EQ(graph.focused(), c.focused) << c.what;
    EXPECT_EQ(graph.requests() - before, c.requests) << c.what;
  }
}

// Ids put off after "a" are made once, when something reads past what is
// already listed, or given by whoever has them first; a new list drops them.
TEST(FocusGraph, PutOffIdsAreMadeWhenTheListIsRead) {
  // Each case starts with the focus on a and the ids x and y put off after it, so the full list
  // reads a, x, y, b, c once they are made.
  struct Case {
    const char* what;
    std::function<bool(FocusGraph&)> read;
    bool result;
    const char* focused;
    int made;  // times the put-off ids were made
  };
  // Reads twice and answers whether both reads agreed, not what they found. Looking for nowhere
  // fails both times, so the case expects true, and a made count of 1 shows that the second read
  // used the ids already there.
  const auto twice = [](std::function<bool(FocusGraph&)> read) {
    return [read](FocusGraph& g) { return read(g) == read(g); };
  };
  // Finding c makes nothing since it is already listed, while an unknown id forces the making
  // before it can be refused. Next from a lands on x and back from b lands on y, which fixes the
  // place of the new ids. Asking for the last makes them too, though the answer is still c.
  const std::vector<Case> cases{
      {"an id already listed", [](FocusGraph& g) { return g.offers("c"); }, true, "a", 0},
      {"a put-off id", [](FocusGraph& g) { return g.offers("y"); }, true, "a", 1},
      {"an id listed nowhere", [](FocusGraph& g) { return g.offers("nowhere"); }, false, "a", 1},
      {"read twice, made once", twice([](FocusGraph& g) { return g.offers("nowhere"); }), true, "a", 1},
      {"next goes into them", [](FocusGraph& g) { return g.next(false); }, true, "x", 1},
      {"back comes out of them",
       [](FocusGraph& g) { return g.settle(FocusDomain::panels, "b") && g.next(true); }, true, "y", 1},
      {"settling on a listed id", [](FocusGraph& g) { return g.settle(FocusDomain::panels, "b"); }, true, "b",
       0},
      {"activating a put-off id", [](FocusGraph& g) { return g.activate(FocusDomain::panels, "y"); }, true, "y",
       1},
      {"the last of the list", [](FocusGraph& g) { return g.last(); }, true, "c", 1},
      {"a new list drops them",
       [](FocusGraph& g) {
         // The put-off ids went with the old list, so x is not offered and next runs, going from a
         // to b. Had x still been offered, next would be skipped and the focus would stay on a,
         // which the focused column would catch.
         g.set_domain(FocusDomain::panels, {"a", "b"});
         return g.offers("x") || g.next(false);
       },
       true, "b", 0},
      {"given first, in their place",
       [](FocusGraph& g) {
         // The given z takes the place of x and y right after a, so next lands on it. The maker is
         // not called afterwards, even when x is looked up.
         g.settle_later(FocusDomain::panels, {"z"});
         return !g.offers("x") && g.next(false);
       },
       true, "z", 0},
      {"another domain's list leaves them", [](FocusGraph& g) { return g.activate(FocusDomain::viewport, "viewport"); },
       true, "viewport", 0},
  };
  for (const Case& c : cases) {
    FocusGraph graph = window();
    ASSERT_TRUE(graph.settle(FocusDomain::panels, "a"));
    int made = 0;
    // The maker counts through a reference to the local counter, so each call shows in the made
    // check below.
    graph.defer(FocusDomain::panels, "a", [&made] {
      ++made;
      return std::vector<std::string>{"x", "y"};
    });
    // The read has to come first, since the focused id and the made count below are its results.
    EXPECT_EQ(c.read(graph), c.result) << c.what;
    EXPECT_EQ(graph.focused(), c.focused) << c.what;
    EXPECT_EQ(made, c.made) << c.what;
  }
}

// After b is dropped from the list, focused still names it while offers refuses it. The focused id
// may therefore be one its own domain no longer lists until something moves the focus.
TEST(FocusGraph, SetDomainNeverMovesTheFocus) {
  FocusGraph graph = window();
  ASSERT_TRUE(graph.focus("b"));
  const std::uint64_t before = graph.requests();
  graph.set_domain(FocusDomain::panels, {"a", "c"});
  EXPECT_EQ(graph.focused(), "b");
  EXPECT_FALSE(graph.offers("b"));
  EXPECT_TRUE(graph.offers("c"));
  EXPECT_EQ(graph.requests(), before);
}

TEST(FocusGraph, ClosingAModalReturnsWhereTheFocusWas) {
  FocusGraph graph = window();
  ASSERT_TRUE(graph.activate(FocusDomain::field, "inspector.tier.angle"));
  graph.push_modal({"modal.ok", "modal.cancel"}, "modal.cancel");
  EXPECT_EQ(graph.domain(), FocusDomain::modal);
  // Read after the dialog opened, so the one request found below is the closing's own. Unlike
  // settle, going back to the field counts as a request.
  const std::uint64_t before = graph.requests();
  graph.pop_modal();
  EXPECT_EQ(graph.domain(), FocusDomain::field);
  EXPECT_EQ(graph.focused(), "inspector.tier.angle");
  EXPECT_EQ(graph.requests(), before + 1);
}

// A dialog over a dialog replaces it; one close leaves both, back where the
// focus was before the first, as the model closes all its dialogs at once.
TEST(FocusGraph, AModalOverAModalClosesBackToBeforeTheFirst) {
  FocusGraph graph = window();
  ASSERT_TRUE(graph.focus("c"));
  graph.push_modal({"modal.new-design.length", "modal.new-design.create"},
                   "modal.new-design.length");
  // The second dialog replaces the first one's list but must keep the first one's return place.
  // Storing the current focus again would send the close to modal.new-design.length, an id of a
  // dialog that is gone.
  graph.push_modal({"modal.validation.dismiss"}, "modal.validation.dismiss");
  EXPECT_FALSE(graph.offers("modal.new-design.length"));
  graph.pop_modal();
  EXPECT_EQ(graph.domain(), FocusDomain::panels);
  EXPECT_EQ(graph.focused(), "c");
  EXPECT_TRUE(graph.offers(graph.focused()));
  graph.pop_modal();  // nothing left to close
  EXPECT_EQ(graph.domain(), FocusDomain::panels);
  EXPECT_EQ(graph.focused(), "c");
}

// A dialog that opens over a composition ends it: closing the dialog lands
// on the composing node in its own domain, and no composition is left.
TEST(FocusGraph, AModalOverACompositionEndsTheComposition) {
  FocusGraph graph = window();
  ASSERT_TRUE(graph.activate(FocusDomain::field, "inspector.tier.angle"));
  graph.begin_ime();
  graph.begin_ime();  // every change of the composed text reports again
  EXPECT_EQ(graph.domain(), FocusDomain::text_composition);
  EXPECT_EQ(graph.focused(), "inspector.tier.angle");
  // The place to return to must be the field domain, not text_composition, although the latter is
  // current when the dialog opens. The checks after the close tell the two apart, since the id is
  // the same in both.
  graph.push_modal({"modal.validation.dismiss"}, "modal.validation.dismiss");
  graph.pop_modal();
  EXPECT_EQ(graph.domain(), FocusDomain::field);
  EXPECT_EQ(graph.focused(), "inspector.tier.angle");
  EXPECT_TRUE(graph.offers(graph.focused()));
  graph.end_ime();  // the composition is over: nothing happens
  EXPECT_EQ(graph.domain(), FocusDomain::field);
}

// The second report arrives while the domain is already text_composition. If it stored that as the
// place to return to, end_ime would leave the graph composing instead of going back to panels.
TEST(FocusGraph, ACompositionReportedTwiceStillEnds) {
  FocusGraph graph = window();
  ASSERT_TRUE(graph.focus("b"));
  graph.begin_ime();
  graph.begin_ime();
  graph.end_ime();
  EXPECT_EQ(graph.domain(), FocusDomain::panels);
  EXPECT_EQ(graph.focused(), "b");
}

// Whatever changed while the dialog was open, closing it lands on an id the
// returned-to domain still lists.
TEST(FocusGraph, ClosingAModalLandsOnAListedId) {
  struct Case {
    const char* what;
    std::vector<std::string> panels_while_open;
    const char* landed;
  };
  // When b is gone the focus falls to the first id of the new list. That list is written c before
  // a, so landing on c shows that the new order decides and not the old one. An empty list leaves
  // the focused id empty.
  const std::vector<Case> cases{
      {"the node is still listed", {"a", "b", "c"}, "b"},
      {"the node left its list", {"c", "a"}, "c"},
      {"the list emptied", {}, ""},
  };
  for (const Case& c : cases) {
    FocusGraph graph = window();
    ASSERT_TRUE(graph.focus("b"));
    graph.push_modal({"modal.ok"}, "modal.ok");
    // Changes the list behind the open dialog, so the return place may be out of date by the time
    // pop_modal uses it.
    graph.set_domain(FocusDomain::panels, c.panels_while_open);
    graph.pop_modal();
    EXPECT_EQ(graph.domain(), FocusDomain::panels) << c.what;
    EXPECT_EQ(graph.focused(), c.landed) << c.what;
    // An empty list has no id to offer, so the check is made only where there was something to
    // land on.
    if (!c.panels_while_open.empty()) {
      EXPECT_TRUE(graph.offers(graph.focused())) << c.what;
    }
  }
}

}  // namespace
}  // namespace orvel::shell
