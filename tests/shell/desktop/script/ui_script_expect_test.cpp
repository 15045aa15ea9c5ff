// The checks of an "expect" step, each judged on a real tree of the starter
// project and a ledger written by hand, so every boundary and every failure
// text can be pinned exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "application/application.hpp"
#include "shell/desktop/frame/hub_palette_actions.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/starter_project.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/platform/run_mode.hpp"
#include "shell/desktop/script/ui_script_expect.hpp"

namespace orvel::shell::desktop::testing {
namespace {

using detail::ExpectOutcome;
using detail::LedgerEntry;
using detail::UiStep;
using detail::UiStepKind;

// The field most tests judge. It belongs to the tier that ExpectWork selects.
constexpr const char* angle_id = "inspector.tier.angle";

// The application is declared before the model because the model is built on it and must be
// destroyed first. The constructor selects the first tier of the first design, so the starter
// project has to hold at least one of each; front() on an empty list is undefined.
struct ExpectWork {
  ExpectWork()
      : application(detail::starter_project(true), instrumentation::Context{}, nullptr, {}, nullptr, nullptr),
        model(application, instrumentation::Context{}) {
    model.select_tier(application.project().designs.front().tiers.front().id, application::SelectionSource::tree);
  }
  std::shared_ptr<const TreeSnapshot> snapshot() { return model.snapshot(); }
  application::Application application;
  WorkstationModel model;
};

// Stands in for the runner's placeholders with a fixed folder: "{capture}/a" becomes "/cap/a".
std::string expand_capture(std::string_view text) {
  return detail::replace_all(std::string(text), "{capture}", "/cap");
}

// Leaves all other fields at their defaults, so a test sets just the checks it is about.
UiStep expect_step(std::string node) {
  UiStep step;
  step.kind = UiStepKind::expect;
  step.node = std::move(node);
  return step;
}

// A drawn, seen entry inside a window whose visible band is 100 to 500.
LedgerEntry drawn(std::string id, float x = 10.0f, float y = 200.0f, float w = 80.0f, float h = 20.0f) {
  LedgerEntry entry;
  entry.id = std::move(id);
  entry.x = x;
  entry.y = y;
  entry.w = w;
  entry.h = h;
  // The inset check measures from this band. The default entry runs from 200 to 220, well clear of
  // both ends.
  entry.clip_top = 100.0f;
  entry.clip_bottom = 500.0f;
  return entry;
}

class ExpectTest : public ::testing::Test {
 protected:
  // Takes a fresh snapshot for each call, so changes made to the model beforehand are seen, and
  // holds it until the outcome is ready because expect_outcome gets only a raw pointer.
  ExpectOutcome judge(const UiStep& step, const std::vector<LedgerEntry>& ledger,
                      const std::map<std::string, std::string>& before = {}) {
    const std::shared_ptr<const TreeSnapshot> snapshot = work.snapshot();
    return detail::expect_outcome(step, snapshot.get(), ledger, before, expand_capture);
  }
  // Throws instead of returning null, so an id the starter project lacks ends the test with that
  // id in the message.
  const Node& node(std::string_view id) {
    // Every snapshot taken stays alive, so each node handed out does too.
    held.push_back(work.snapshot());
    const Node* found = detail::select_node(held.back()->root, id);
    if (found == nullptr) throw std::runtime_error("no node " + std::string(id));
    return *found;
  }

  ExpectWork work;
  std::vector<std::shared_ptr<const TreeSnapshot>> held;
};

// A node's presence is settled before anything else. A missing node, or one that should be absent,
// ends the step there; only a node that is rightly present goes on to the value and state checks.
TEST_F(ExpectTest, ExistenceComesFirstAndEndsTheChecks) {
  struct Case {
    const char* label;
    std::string node;
    bool absent;
    bool when_offered;
    std::string error;
    std::string note;
  };
  const std::vector<Case> cases{
      // Present, it goes on to the other checks.
      {"present", angle_id, false, false,
       std::string("ui_script_expect_value:") + angle_id + "=" + node(angle_id).value +
           "; ui_script_expect_state:" + angle_id + " not busy",
       ""},
      {"missing", "inspector.nothing", false, false, "ui_script_expect_missing:inspector.nothing", ""},
      {"missing by name", "name:No Such Tier", false, false, "ui_script_expect_missing:name:No Such Tier", ""},
      // Absent while present says only that, whatever else the step asks.
      {"absent but present", angle_id, true, false, "ui_script_expect_present:inspector.tier.angle", ""},
      {"absent and absent", "inspector.refusal", true, false, "", ""},
      {"offered only, missing", "inspector.nothing", false, true, "", "not_offered_here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UiStep step = expect_step(c.node);
    step.absent = c.absent;
    step.when_offered = c.when_offered;
    // Both of these fail on the angle field. Their errors therefore show whether the later checks
    // ran: they appear in the "present" row and in no other.
    step.value = "wrong";
    step.state = "busy";
    // The angle field is in the ledger, so the "present" row gets no error about drawing.
    const ExpectOutcome outcome = judge(step, {drawn(angle_id)});
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.note, c.note);
  }
}

// With no tree at all, a node counts as missing, and the three outcomes are those of a missing
// node in a real tree.
TEST_F(ExpectTest, WithoutASnapshot) {
  struct Case {
    bool absent;
    bool when_offered;
    std::string error;
    std::string note;
  };
  for (const Case& c : std::vector<Case>{{false, false, "ui_script_expect_missing:x", ""},
                                         {true, false, "", ""},
                                         {false, true, "", "not_offered_here"}}) {
    UiStep step = expect_step("x");
    step.absent = c.absent;
    step.when_offered = c.when_offered;
    const ExpectOutcome outcome = detail::expect_outcome(step, nullptr, {}, {}, expand_capture);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.note, c.note);
  }
}

TEST_F(ExpectTest, ADisabledNodeIsNotOfferedHere) {
  // Any node the starter shows disabled will do.
  std::vector<const Node*> walk{&node("application")};
  const Node* disabled = nullptr;
  // Walks the tree with its own stack and stops at the first disabled node. The pointers stay
  // valid because node() keeps the snapshot they point into.
  while (!walk.empty() && disabled == nullptr) {
    const Node* at = walk.back();
    walk.pop_back();
    if (std::find(at->states.begin(), at->states.end(), State::disabled) != at->states.end()) disabled = at;
    for (const Node& child : at->children) walk.push_back(&child);
  }
  ASSERT_NE(disabled, nullptr);
  UiStep step = expect_step(disabled->id);
  step.when_offered = true;
  // The ledger is empty, yet no error about drawing is expected: a disabled node ends a
  // when_offered step before the on-screen checks.
  const ExpectOutcome outcome = judge(step, {});
  EXPECT_EQ(outcome.note, "not_offered_here");
  EXPECT_EQ(outcome.error, "");
}

TEST_F(ExpectTest, ValueAndShownTextAgainstExpandedTexts) {
  const Node& angle = node(angle_id);
  // An empty expected value asks for no check, so with an empty angle the first row would compare
  // nothing and still pass.
  ASSERT_FALSE(angle.value.empty());
  const std::string shown = detail::display(angle);
  struct Case {
    std::string value;
    std::string shows;
    std::string error;
  };
  // Errors quote what the node holds, not what was expected, so the "{capture}" row ends like the
  // "1.00" row. When both texts differ, the two errors are joined by "; " with the value first.
  const std::vector<Case> cases{
      {angle.value, shown, ""},
      {"1.00", "", "ui_script_expect_value:inspector.tier.angle=" + angle.value},
      {"", "Other", "ui_script_expect_shows:inspector.tier.angle=" + shown},
      {"{capture}", "", "ui_script_expect_value:inspector.tier.angle=" + angle.value},
      {"x", "y",
       "ui_script_expect_value:inspector.tier.angle=" + angle.value + "; ui_script_expect_shows:inspector.tier.angle=" +
           shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + "|" + c.shows);
    UiStep step = expect_step(angle_id);
    step.value = c.value;
    step.shows = c.shows;
    // The field is drawn and in view here, which leaves the two texts as the only possible
    // failures.
    EXPECT_EQ(judge(step, {drawn(angle_id)}).error, c.error);
  }
}

TEST_F(ExpectTest, ExpectedTextsPassThroughThePlaceholders) {
  // A capture folder named like the field's value: "{capture}" then matches
  // only when it is expanded before the comparison.
  const Node& angle = node(angle_id);
  const std::string value = angle.value;
  const detail::ExpandText as_value = [&](std::string_view text) {
    return detail::replace_all(std::string(text), "{capture}", value);
  };
  UiStep step = expect_step(angle_id);
  step.value = "{capture}";
  // Puts the placeholder wherever the value stands in the displayed text, so expanding it gives
  // that text back. With a value of 41.50, each 41.50 becomes "{capture}".
  step.shows = detail::replace_all(detail::display(angle), value, "{capture}");
  // Any on-screen check would fail on the empty ledgers below; "yes" skips the one for the node
  // itself.
  step.semantic = "yes";
  const std::shared_ptr<const TreeSnapshot> snapshot = work.snapshot();
  EXPECT_EQ(detail::expect_outcome(step, snapshot.get(), {}, {}, as_value).error, "");
  // The same step with the other expander turns the placeholder into "/cap", so both comparisons
  // fail. The result thus depends on the function passed in.
  EXPECT_EQ(detail::expect_outcome(step, snapshot.get(), {}, {}, expand_capture).error,
            std::string("ui_script_expect_value:") + angle_id + "=" + value + "; ui_script_expect_shows:" + angle_id +
                "=" + detail::display(angle));
}

// The main entry is the node's first one that is neither a part nor a marker with a mark. Being in
// view is judged on it, and a part marked "whole" must be in view as well when there is one.
TEST_F(ExpectTest, OnScreenChecksOfTheMainEntry) {
  const std::string n = angle_id;
  // Starts from an entry that passes and changes a copy, so a row fails only for what its change
  // did.
  const auto with = [&](auto change) {
    LedgerEntry entry = drawn(n);
    change(entry);
    return entry;
  };
  LedgerEntry part = drawn(n);
  part.part = true;
  // A "whole" part cut at its top or bottom. It fails the step even though the main entry beside
  // it is fully seen.
  LedgerEntry whole_hidden = drawn(n);
  whole_hidden.part = true;
  whole_hidden.mark = "whole";
  whole_hidden.cut_v = true;
  LedgerEntry whole_seen = whole_hidden;
  whole_seen.cut_v = false;
  // A marker without a mark stands for the node itself and counts as drawn. With the mark "ring"
  // it does not.
  LedgerEntry region = drawn(n);
  region.marker = true;
  LedgerEntry marked = drawn(n);
  marked.marker = true;
  marked.mark = "ring";
  struct Case {
    const char* label;
    std::vector<LedgerEntry> ledger;
    float inset;
    std::string semantic;
    std::string error;
  };
  // The inset allows half a unit of slack, so the top limit is 100 + 8 - 0.5. For the bottom,
  // 472.4 + 20 = 492.4 passes and 472.6 + 20 = 492.6 fails. The message drops fractions, which is
  // why 107.4 to 127.4 reads 107-127.
  const std::vector<Case> cases{
      {"seen", {drawn(n)}, 0.0f, "", ""},
      {"not drawn", {}, 0.0f, "", "ui_script_expect_not_drawn:" + n},
      {"only another node", {drawn("inspector.tier")}, 0.0f, "", "ui_script_expect_not_drawn:" + n},
      {"only a part", {part}, 0.0f, "", "ui_script_expect_not_drawn:" + n},
      {"only a marked marker", {marked}, 0.0f, "", "ui_script_expect_not_drawn:" + n},
      {"a region counts", {region}, 0.0f, "", ""},
      {"semantic skips", {}, 0.0f, "yes", ""},
      {"clipped", {with([](LedgerEntry& e) { e.clipped = true; })}, 0.0f, "", "ui_script_expect_not_in_view:" + n},
      {"cut across", {with([](LedgerEntry& e) { e.cut_h = true; })}, 0.0f, "", "ui_script_expect_not_in_view:" + n},
      {"covered", {with([](LedgerEntry& e) { e.covered_by = "Export##dialog.export"; })}, 0.0f, "",
       "ui_script_expect_not_in_view:" + n + " (covered by Export##dialog.export)"},
      {"label cut", {with([](LedgerEntry& e) { e.label_cut = true; })}, 0.0f, "",
       "ui_script_expect_label_not_in_view:" + n},
      {"whole text out of view", {drawn(n), whole_hidden}, 0.0f, "", "ui_script_expect_whole_not_in_view:" + n},
      {"whole text in view", {drawn(n), whole_seen}, 0.0f, "", ""},
      // The first entry of the node counts: a later seen one does not help.
      {"first entry counts", {with([](LedgerEntry& e) { e.clipped = true; }), drawn(n)}, 0.0f, "",
       "ui_script_expect_not_in_view:" + n},
      // Inset 8 in a band from 100 to 500: the limits are 107.5 and 492.5.
      {"top 7.4 in", {drawn(n, 10.0f, 107.4f)}, 8.0f, "", "ui_script_expect_not_inset:" + n + " 107-127 in 100-500"},
      {"top 7.6 in", {drawn(n, 10.0f, 107.6f)}, 8.0f, "", ""},
      {"bottom 7.4 in", {drawn(n, 10.0f, 472.6f)}, 8.0f, "", "ui_script_expect_not_inset:" + n + " 472-492 in 100-500"},
      {"bottom 7.6 in", {drawn(n, 10.0f, 472.4f)}, 8.0f, "", ""},
      {"no inset asked", {drawn(n, 10.0f, 100.0f)}, 0.0f, "", ""},
      {"negative numbers truncate toward zero", {with([](LedgerEntry& e) {
         // The row runs from -5.7 to 14.3 and its top limit is -10.2 + 7.5 = -2.7, so it fails.
         // Rounding down would print -6 and -11 in place of -5 and -10.
         e.y = -5.7f;
         e.clip_top = -10.2f;
       })},
       8.0f, "", "ui_script_expect_not_inset:" + n + " -5-14 in -10-500"},
      {"inset on an unseen row says not in view only", {with([](LedgerEntry& e) {
         // A top of 101 is also short of 107.5, but the row is cut already, and only the first of
         // the two problems is reported.
         e.y = 101.0f;
         e.cut_v = true;
       })},
       8.0f, "", "ui_script_expect_not_in_view:" + n},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UiStep step = expect_step(n);
    // Zero asks for no inset check, so a row lying right on the band's edge at 100 passes.
    step.inset = c.inset;
    step.semantic = c.semantic;
    EXPECT_EQ(judge(step, c.ledger).error, c.error);
  }
}

// A node comes after another when it starts at or below the other's bottom, wherever it lies
// across, or when it is level with the other and starts at or past its right edge.
TEST_F(ExpectTest, AfterComparesPlainEntries) {
  const std::string n = angle_id;
  const std::string other = "inspector.tier";
  // Comparisons with NaN are false, so an entry without a real position must come out as not
  // after.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Placed above and left of the judged node, so the order would hold if markers counted. The
  // expected error shows that they do not.
  LedgerEntry marker = drawn(other, 0.0f, 0.0f);
  marker.marker = true;
  struct Case {
    const char* label;
    std::vector<LedgerEntry> ledger;
    std::string after;
    std::string error;
  };
  const std::string not_after = "ui_script_expect_order:" + n + " is not after " + other;
  // Touching is enough: a top of 220 meets a bottom of 200 + 20. Level and right, 100 is past 10 +
  // 80 = 90, while 50 is not. At 150 the node ends at 170, above the other's top of 200, so lying
  // to the right does not help.
  const std::vector<Case> cases{
      {"wholly below", {drawn(n, 10, 220, 80, 20), drawn(other, 300, 200, 80, 20)}, other, ""},
      {"touching below", {drawn(n, 10, 220, 80, 20), drawn(other, 10, 200, 80, 20)}, other, ""},
      {"level and right", {drawn(n, 100, 205, 80, 20), drawn(other, 10, 200, 80, 20)}, other, ""},
      {"level and left", {drawn(n, 10, 200, 80, 20), drawn(other, 100, 200, 80, 20)}, other, not_after},
      {"above", {drawn(n, 10, 150, 80, 20), drawn(other, 10, 200, 80, 20)}, other, not_after},
      {"right but wholly above", {drawn(n, 200, 150, 80, 20), drawn(other, 10, 200, 80, 20)}, other, not_after},
      {"overlapping across", {drawn(n, 50, 200, 80, 20), drawn(other, 10, 200, 80, 20)}, other, not_after},
      {"NaN is not after", {drawn(n, nan, nan, 80, 20), drawn(other, 10, 200, 80, 20)}, other, not_after},
      {"other undrawn", {drawn(n)}, other, "ui_script_expect_order_not_drawn:" + n + " after " + other},
      {"other only a marker", {drawn(n), marker}, other, "ui_script_expect_order_not_drawn:" + n + " after " + other},
      {"unknown name is an id", {drawn(n)}, "name:Nowhere",
       "ui_script_expect_order_not_drawn:" + n + " after name:Nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UiStep step = expect_step(n);
    step.after = c.after;
    // Skips only the check that the node itself is in view; the order is still judged from the
    // ledger.
    step.semantic = "yes";
    EXPECT_EQ(judge(step, c.ledger).error, c.error);
  }
}

// Ledger entries carry ids, so a name has to be resolved through the tree before its entry can be
// found. The message keeps the name as the step wrote it.
TEST_F(ExpectTest, AfterTakesANamedTreeItemsId) {
  const std::shared_ptr<const TreeSnapshot> snapshot = work.snapshot();
  const std::string tier = work.application.project().designs.front().tiers.front().name;
  const Node* item = detail::select_node(snapshot->root, "name:" + tier);
  ASSERT_NE(item, nullptr);
  UiStep step = expect_step(angle_id);
  step.after = "name:" + tier;
  step.semantic = "yes";
  // 300 is below the item's bottom of 100 + 20, so the order holds. The next call swaps the two
  // places, and it fails.
  EXPECT_EQ(judge(step, {drawn(angle_id, 400, 300), drawn(item->id, 10, 100)}).error, "");
  EXPECT_EQ(judge(step, {drawn(angle_id, 10, 100), drawn(item->id, 400, 300)}).error,
            std::string("ui_script_expect_order:") + angle_id + " is not after name:" + tier);
}

TEST_F(ExpectTest, DrawnTextAndItsRoom) {
  const std::string n = angle_id;
  // Builds a plain entry with the drawn text, its width and the room it had. A negative width
  // stands for one that was not measured.
  const auto text = [&](std::string shown, float text_width, float room_width) {
    LedgerEntry entry = drawn(n);
    entry.shown = std::move(shown);
    entry.text_width = text_width;
    entry.room_width = room_width;
    return entry;
  };
  // The full text shown in a place of its own. While it is in view, a cut text in the main entry
  // is accepted.
  LedgerEntry whole = drawn(n);
  whole.part = true;
  whole.mark = "whole";
  // Being covered puts the whole text out of view, so it no longer makes up for the cut one.
  LedgerEntry whole_hidden = whole;
  whole_hidden.covered_by = "Menu";
  struct Case {
    const char* label;
    std::vector<LedgerEntry> ledger;
    std::string drawn;
    std::string error;
  };
  // Text may be wider than its room by half a unit: 60.5 in 60 fits and 60.6 is cut. Either width
  // missing makes the text unmeasured, which is an error and not a pass. Parts alone do not count
  // as drawn text, even a whole one.
  const std::vector<Case> cases{
      {"fits", {text("41.50", 30, 60)}, "41.50", ""},
      {"just fits", {text("41.50", 60.5f, 60)}, "41.50", ""},
      {"placeholder expanded", {text("/cap/a", 30, 60)}, "{capture}/a", ""},
      {"other text", {text("40.00", 30, 60)}, "41.50", "ui_script_expect_drawn_text:" + n + "=40.00"},
      {"not measured", {text("41.50", -1, 60)}, "41.50", "ui_script_expect_drawn_not_measured:" + n},
      {"room not measured", {text("41.50", 30, -1)}, "41.50", "ui_script_expect_drawn_not_measured:" + n},
      {"cut", {text("41.50", 60.6f, 60)}, "41.50", "ui_script_expect_drawn_cut:" + n},
      {"cut, whole out of view", {text("41.50", 90, 60), whole_hidden}, "41.50",
       "ui_script_expect_drawn_whole_not_in_view:" + n},
      {"cut, whole in view", {text("41.50", 90, 60), whole}, "41.50", ""},
      {"nothing plain", {whole}, "41.50", "ui_script_expect_drawn_not_drawn:" + n},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UiStep step = expect_step(n);
    step.drawn = c.drawn;
    step.semantic = "yes";
    EXPECT_EQ(judge(step, c.ledger).error, c.error);
  }
}

// A region needs a marker entry, and both the marker and the node's bounds must be at least 100
// each way. One large size does not make up for the other.
TEST_F(ExpectTest, ALargeRegionNeedsItsMarkerAndItsBounds) {
  const std::string n = "inspector";
  struct Case {
    const char* label;
    LogicalRect bounds;
    float marker_w;
    float marker_h;
    bool marker;
    std::string error;
  };
  // The message gives the bounds, not the marker's size, with six decimals. The "short marker" row
  // therefore reads 300 by 400 although the marker's height of 99.5 is what fails.
  const std::vector<Case> cases{
      {"large", {0, 0, 300, 400}, 300, 400, true, ""},
      {"exactly 100", {0, 0, 100, 100}, 100, 100, true, ""},
      {"narrow bounds", {0, 0, 99, 300}, 300, 300, true, "ui_script_expect_not_a_region:inspector 99.000000x300.000000"},
      {"short marker", {0, 0, 300, 400}, 300, 99.5f, true,
       "ui_script_expect_not_a_region:inspector 300.000000x400.000000"},
      {"no marker", {0, 0, 300, 400}, 300, 400, false, "ui_script_expect_not_a_region:inspector 300.000000x400.000000"},
      {"fractions", {0, 0, 120.25, 50.5}, 300, 400, true, "ui_script_expect_not_a_region:inspector 120.250000x50.500000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Has to come before judge(), whose new snapshot is the only way the bounds reach the check.
    // Each row sets them anew.
    work.model.set_drawn_bounds({{n, c.bounds}});
    LedgerEntry entry = drawn(n, 0, 0, c.marker_w, c.marker_h);
    entry.marker = c.marker;
    UiStep step = expect_step(n);
    step.region = true;
    step.semantic = "yes";
    EXPECT_EQ(judge(step, {entry}).error, c.error);
  }
}

// The earlier texts are kept by node id and compared with shown_text. The listed nodes are checked
// in the step's order, and the first one that differs ends the check.
TEST_F(ExpectTest, UnchangedReportsTheFirstChangedIdOnly) {
  const std::string angle = detail::shown_text(node(angle_id));
  const std::string tier = detail::shown_text(node("inspector.tier"));
  struct Case {
    const char* label;
    std::map<std::string, std::string> before;
    std::vector<std::string> unchanged;
    std::string error;
  };
  // A node with no earlier text counts as changed and is reported with its present text; one that
  // has left the tree is reported without any. A node listed by name is looked up under its id,
  // while the message keeps the name.
  const std::vector<Case> cases{
      {"both as before", {{angle_id, angle}, {"inspector.tier", tier}}, {angle_id, "inspector.tier"}, ""},
      {"both changed", {{angle_id, "old"}, {"inspector.tier", "old"}}, {angle_id, "inspector.tier"},
       std::string("ui_script_expect_changed:") + angle_id + "=" + angle},
      {"second changed", {{angle_id, angle}, {"inspector.tier", "old"}}, {angle_id, "inspector.tier"},
       "ui_script_expect_changed:inspector.tier=" + tier},
      {"not recorded before", {}, {angle_id}, std::string("ui_script_expect_changed:") + angle_id + "=" + angle},
      {"gone since", {{"inspector.gone", "x"}}, {"inspector.gone"}, "ui_script_expect_changed:inspector.gone"},
      {"by name, as before", {{node("name:Pavilion mains").id, detail::shown_text(node("name:Pavilion mains"))}},
       {"name:Pavilion mains"}, ""},
      {"by name, changed", {{node("name:Pavilion mains").id, "old"}}, {"name:Pavilion mains"},
       "ui_script_expect_changed:name:Pavilion mains=" + detail::shown_text(node("name:Pavilion mains"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UiStep step = expect_step(angle_id);
    step.unchanged = c.unchanged;
    step.semantic = "yes";
    EXPECT_EQ(judge(step, {}, c.before).error, c.error);
  }
}

TEST_F(ExpectTest, StatesWithAndWithoutNot) {
  const std::shared_ptr<const TreeSnapshot> snapshot = work.snapshot();
  const Node* selected = nullptr;
  std::vector<const Node*> walk{&snapshot->root};
  // Finds some selected node, whichever comes first, in a tree the local snapshot keeps alive.
  while (!walk.empty() && selected == nullptr) {
    const Node* at = walk.back();
    walk.pop_back();
    if (std::find(at->states.begin(), at->states.end(), State::selected) != at->states.end()) {
      selected = at;
    }
    for (const Node& child : at->children) walk.push_back(&child);
  }
  ASSERT_NE(selected, nullptr);
  const Node& angle = node(angle_id);
  // The rows below take the angle field as not selected, so that is made certain first.
  ASSERT_TRUE(std::find(angle.states.begin(), angle.states.end(), State::selected) == angle.states.end());
  struct Case {
    std::string node;
    std::string state;
    std::string error;
  };
  // A leading "!" asks that the state be missing. The message tells how the node is, not what was
  // asked: "!selected" on a selected node ends in "selected", and "selected" on another ends in
  // "not selected".
  const std::vector<Case> cases{
      {selected->id, "selected", ""},
      {selected->id, "!selected", "ui_script_expect_state:" + selected->id + " selected"},
      {angle_id, "selected", std::string("ui_script_expect_state:") + angle_id + " not selected"},
      {angle_id, "!selected", ""},
      {angle_id, "!busy", ""},
      {angle_id, "busy", std::string("ui_script_expect_state:") + angle_id + " not busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node + " " + c.state);
    UiStep step = expect_step(c.node);
    step.state = c.state;
    step.semantic = "yes";
    EXPECT_EQ(judge(step, {}).error, c.error);
  }
}

// Past the presence check, one failure does not hide the next. The errors come in a fixed order:
// value, drawing, order, then state.
TEST_F(ExpectTest, EveryFailedCheckIsReportedInOrder) {
  const Node& angle = node(angle_id);
  UiStep step = expect_step(angle_id);
  step.value = "0";
  // This id is in neither the tree nor the ledger, so the order check reports it as not drawn.
  step.after = "inspector.nothing";
  step.state = "busy";
  // semantic is left unset here, so the empty ledger also brings the error that the node is not
  // drawn.
  const std::string error = judge(step, {}).error;
  EXPECT_EQ(error, std::string("ui_script_expect_value:") + angle_id + "=" + angle.value +
                       "; ui_script_expect_not_drawn:" + angle_id + "; ui_script_expect_order_not_drawn:" + angle_id +
                       " after inspector.nothing; ui_script_expect_state:" + angle_id + " not busy");
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
