// A click while the keyboard walks the menu bar: the whole docked
// workstation drawn headless over a real application, fed SDL events
// through the window's own input handler as in a run. However the walk
// began, a click that lands off the menus ends it and acts where it lands
// as the same click acts with no walk on; what is typed after it goes
// where the click put the keyboard, never to the menus as their letters.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/handled_workstation.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// A way into the walk of the menu bar, and the menu of the bar whose title
// holds the keyboard's frame after it; none for the clicks with no walk on.
struct WalkWay {
  const char* name;
  std::function<void(HandledWorkstation&)> enter;
  const char* framed;
};

std::vector<WalkWay> walk_ways() {
  return {
      {"no walk", [](HandledWorkstation&) {}, nullptr},
      {"Alt alone", [](HandledWorkstation& w) { w.lone_alt(); }, "menu.file"},
      {"F10", [](HandledWorkstation& w) { w.press(SDLK_F10); }, "menu.file"},
      {"Alt+D, Esc",
       [](HandledWorkstation& w) {
         w.press_with(SDLK_LALT, SDL_KMOD_LALT, SDLK_D);
         w.press(SDLK_ESCAPE);
       },
       "menu.design"},
      {"F10, Down, Esc",
       [](HandledWorkstation& w) {
         w.press(SDLK_F10);
         w.press(SDLK_DOWN);
         w.press(SDLK_ESCAPE);
       },
       "menu.file"},
  };
}

// Where a click lands: what is set up before the walk, the click itself
// (false when its target was not drawn), and whether it did what the same
// click does with no walk on.
struct ClickLanding {
  const char* name;
  std::function<void(HandledWorkstation&)> prepare;
  std::function<bool(HandledWorkstation&)> click;
  std::function<void(HandledWorkstation&)> acted;
};

const std::string designed_ri(ids::inspector_design_ri_designed);

std::vector<ClickLanding> click_landings() {
  return {
      {"a row of the project tree", [](HandledWorkstation&) {},
       [](HandledWorkstation& w) {
         const base::TierId second = w.station.application.project().designs.front().tiers.at(1).id;
         return w.click_node(ids::tier_row(second));
       },
       [](HandledWorkstation& w) {
         const std::string row = ids::tier_row(w.station.application.project().designs.front().tiers.at(1).id);
         EXPECT_EQ(w.station.model.focus().focused(), row);
         const auto snapshot = w.station.model.snapshot();
         const Node* node = detail::node_named(snapshot->root, row);
         ASSERT_NE(node, nullptr);
         EXPECT_TRUE(detail::has(*node, State::selected));
       }},
      {"a row of the facet table", [](HandledWorkstation&) {},
       [](HandledWorkstation& w) {
         // The table lists the chosen tier's rows first, each chosen with
         // it; the click on the second chooses that facet alone.
         const auto snapshot = detail::cached_snapshot();
         int seen = 0;
         for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
           const Node* row = detail::node_named(snapshot->root, entry.id);
           if (entry.part || row == nullptr || row->role != Role::row || !ids::parse_facet_row(entry.id) ||
               ++seen < 2) {
             continue;
           }
           w.noted = entry.id;
           return w.click_node(entry.id);
         }
         return false;
       },
       [](HandledWorkstation& w) {
         const auto snapshot = w.station.model.snapshot();
         std::size_t chosen = 0;
         for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
           const Node* row = detail::node_named(snapshot->root, entry.id);
           if (!entry.part && row != nullptr && ids::parse_facet_row(entry.id) && detail::has(*row, State::selected)) {
             ++chosen;
             EXPECT_EQ(entry.id, w.noted);
           }
         }
         EXPECT_EQ(chosen, 1u);
       }},
      {"the Designed RI box, then typing", [](HandledWorkstation&) {},
       [](HandledWorkstation& w) {
         if (!w.click_node(designed_ri)) return false;
         w.press(SDLK_A, SDL_KMOD_LCTRL);
         w.type("1.6");
         w.press(SDLK_RETURN);
         return true;
       },
       [](HandledWorkstation& w) { EXPECT_EQ(w.node_value(designed_ri), "1.60"); }},
      {"the strip's Undo",
       [](HandledWorkstation& w) {
         w.noted = w.node_value(designed_ri);
         detail::act(w.station.model, designed_ri, ActionKind::set_value, "1.6");
         w.frames(2);
         ASSERT_EQ(w.node_value(designed_ri), "1.60");
       },
       [](HandledWorkstation& w) { return w.click_node("strip.command.edit.undo"); },
       [](HandledWorkstation& w) { EXPECT_EQ(w.node_value(designed_ri), w.noted); }},
      {"the Cut Studio tab", [](HandledWorkstation&) {},
       [](HandledWorkstation& w) { return w.click_item("Korvand Workstation", "Cut Studio"); },
       [](HandledWorkstation& w) { EXPECT_EQ(w.memory.workspace, Workspace::cut); }},
      {"the Cut Studio's Create Design",
       [](HandledWorkstation& w) {
         w.memory.workspace = Workspace::cut;
         w.frames(3);
       },
       [](HandledWorkstation& w) { return w.click_item("Cut Studio", "Create Design"); },
       [](HandledWorkstation& w) { EXPECT_EQ(w.station.application.project().designs.size(), 2u); }},
  };
}

struct WalkCase {
  WalkWay way;
  ClickLanding landing;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.way.name << ", then a click on " << c.landing.name; }

std::vector<WalkCase> walk_cases() {
  std::vector<WalkCase> cases;
  const std::vector<WalkWay> ways = walk_ways();
  for (auto way = ways.begin() + 1; way != ways.end(); ++way) {
    for (const ClickLanding& landing : click_landings()) cases.push_back({*way, landing});
  }
  return cases;
}

// The click, after the way into the walk; the screen audit of the frame
// after it.
std::string click_after(const WalkWay& way, const ClickLanding& landing) {
  HandledWorkstation w;
  landing.prepare(w);
  way.enter(w);
  if (way.framed != nullptr) {
    EXPECT_TRUE(w.station.model.menu_keys().has_value());
    if (w.station.model.menu_keys()) EXPECT_EQ(w.station.model.menu_keys()->focused, way.framed);
    EXPECT_FALSE(detail::menu_or_dialog_open()) << "the walk rests on the bar";
  }
  EXPECT_TRUE(landing.click(w)) << "nothing drawn to click";
  w.frames(2);
  EXPECT_FALSE(w.station.model.menu_keys().has_value()) << "the walk goes on";
  landing.acted(w);
  return w.audit();
}

class ClicksInMenuWalk : public ::testing::TestWithParam<WalkCase> {};

// The headless frame draws no viewport image, so the screen audit is read
// against the same click's with no walk on: the walk may leave nothing of
// its own on the screen. The real program's scripted run of these clicks
// holds its audit to no finding at all, on both presenters.
TEST_P(ClicksInMenuWalk, TheClickEndsTheWalkAndActsWhereItLands) {
  const WalkCase& c = GetParam();
  const std::string without_walk = click_after(walk_ways().front(), c.landing);
  EXPECT_EQ(click_after(c.way, c.landing), without_walk);
}

INSTANTIATE_TEST_SUITE_P(Table, ClicksInMenuWalk, ::testing::ValuesIn(walk_cases()),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                           std::string name = std::string(info.param.way.name) + "_" + info.param.landing.name;
                           for (char& ch : name) {
                             if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace orvel::shell::desktop::testing
