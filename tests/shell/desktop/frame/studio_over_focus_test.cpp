// A studio shown over the panes while a place of the panes holds the
// keyboard: the viewport, a row of the project tree, the facet table, an
// Inspector box or a transform field. Shown by its tab, its shortcut or the
// palette, the studio covers the place, which the screen audit passes as the
// user's own choice; the place is not asked for the keyboard beneath it;
// keys pressed in the studio change nothing hidden beneath it; back on the
// Design workspace the place holds the keyboard again.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/handled_workstation.hpp"
#include "shell/desktop/kept_place_captures.hpp"
#include "shell/desktop/ui_script_goldens.hpp"

namespace orvel::shell::desktop::testing {
namespace {

struct CoveredPlace {
  const char* name;
  // Puts the keyboard on the place through the window's own input.
  std::function<void(HandledWorkstation&)> take_keyboard;
  // The place is the gem view itself, which the headless frame does not
  // draw: where a workspace shows it (Design, and the Rough studio beside
  // itself) the scripted runs judge it, which draw it.
  bool gem_view = false;
  // A box the keyboard types into: Ctrl and a key are its own keys then, so
  // only the tab shows a studio over it.
  bool types_text = false;
};

void PrintTo(const CoveredPlace& place, std::ostream* out) { *out << place.name; }

std::vector<CoveredPlace> covered_places() {
  return {
      {"Viewport",
       [](HandledWorkstation& w) {
         // As a click on the stone does: the viewport asks for the keyboard
         // and takes it. The headless frame draws no gem view to take it, so
         // Dear ImGui's keyboard leaves the tree's row by hand and the model
         // hears of the viewport as the gem view tells it.
         detail::act(w.station.model, ids::viewport, ActionKind::focus, "");
         ImGui::FocusWindow(nullptr);
         w.station.model.focus_observed(ids::viewport);
         w.frames(6);
         ASSERT_EQ(std::string(w.station.model.focus().focused()), ids::viewport);
       },
       true},
      {"TreeRow", [](HandledWorkstation& w) { ASSERT_TRUE(w.click_node(ids::tier_row(w.first_tier()))); }},
      {"FacetTable", [](HandledWorkstation& w) { ASSERT_FALSE(w.keys_to_facet_table().empty()); }},
      {"InspectorBox", [](HandledWorkstation& w) { ASSERT_TRUE(w.click_node("inspector.tier.angle")); }, false,
       true},
      {"TransformField",
       [](HandledWorkstation& w) {
         w.press_ctrl_shift(SDLK_L);
         w.frames(2);
       },
       false, true},
  };
}

// The tab's button, drawn on the workstation's own window after its menus.
bool click_workspace_tab(HandledWorkstation& w, Workspace workspace) {
  const std::string_view label = workspace_tab(workspace).label;
  const detail::DrawnItem* tab = nullptr;
  for (const detail::DrawnItem& item : detail::frame_items()) {
    if (item.label == label && item.window.starts_with("Korvand Workstation") && item.w > 0.0f) tab = &item;
  }
  if (tab == nullptr) return false;
  w.click_at(ImVec2(tab->x + tab->w * 0.5f, tab->y + tab->h * 0.5f));
  return true;
}

// The palette's row, found by its words, and run.
void run_palette_row(HandledWorkstation& w, const char* words) {
  w.press_with(SDLK_LCTRL, SDL_KMOD_LCTRL, SDLK_K);
  ASSERT_TRUE(w.memory.palette.open);
  w.type(words);
  w.press(SDLK_RETURN);
  ASSERT_FALSE(w.memory.palette.open);
}

const char* palette_words(Workspace workspace) {
  switch (workspace) {
    case Workspace::cut: return "Open Cut Studio";
    case Workspace::optics: return "Open Optical Lab";
    case Workspace::rough: return "Open Rough Studio";
    case Workspace::library: return "Open Pattern Library";
    case Workspace::bench: return "Open Bench Mode";
    case Workspace::design: return "Switch to Design Workspace";
  }
  return "";
}

struct StudioShowWay {
  const char* name;
  std::function<void(HandledWorkstation&, Workspace)> show;  // Design, to go back
  // Ctrl and a key are a box's own while it takes typed text.
  bool over_typing = false;
};

std::vector<StudioShowWay> studio_show_ways() {
  return {
      {"its tab", [](HandledWorkstation& w, Workspace workspace) { ASSERT_TRUE(click_workspace_tab(w, workspace)); },
       true},
      {"its shortcut",
       [](HandledWorkstation& w, Workspace workspace) {
         const auto digit = static_cast<SDL_Keycode>(SDLK_1 + workspace_place(workspace));
         w.press_with(SDLK_LCTRL, SDL_KMOD_LCTRL, digit);
       }},
      // The palette runs its row after the studios were drawn: the studio
      // chosen stands from the next frame on.
      {"the palette", [](HandledWorkstation& w, Workspace workspace) { run_palette_row(w, palette_words(workspace)); }},
  };
}

constexpr Workspace studios_over_places[] = {Workspace::cut, Workspace::optics, Workspace::rough,
                                             Workspace::library, Workspace::bench};

// What a key acting on a hidden place would change.
struct HiddenWork {
  std::string focused;
  std::size_t designs = 0;
  std::size_t tiers = 0;
  std::string angle;
  std::string current;

  static HiddenWork of(HandledWorkstation& w) {
    const application::Application& app = w.station.application;
    const domain::Design* design = app.current_design();
    return {std::string(w.station.model.focus().focused()), app.project().designs.size(),
            design != nullptr ? design->tiers.size() : 0, w.node_value("inspector.tier.angle"),
            design != nullptr ? design->id.to_string() : ""};
  }
  bool operator==(const HiddenWork&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HiddenWork& hidden) {
  return out << "focus " << hidden.focused << ", " << hidden.designs << " designs, " << hidden.tiers
             << " tiers, angle " << hidden.angle << ", current " << hidden.current;
}

class StudioOverAFocusedPlace : public ::testing::TestWithParam<CoveredPlace> {};

TEST_P(StudioOverAFocusedPlace, TheStudioCoversItAndTheKeysComeBack) {
  const CoveredPlace& place = GetParam();
  // One workstation for every visit, as one user goes from studio to studio.
  HandledWorkstation w;
  place.take_keyboard(w);
  if (::testing::Test::HasFatalFailure()) return;
  const HiddenWork before = HiddenWork::of(w);
  ASSERT_FALSE(before.focused.empty());
  if (!place.gem_view) {
    ASSERT_EQ(w.audit(), "") << "before the studios";
  }
  for (const StudioShowWay& way : studio_show_ways()) {
    if (place.types_text && !way.over_typing) continue;
    for (const Workspace studio : studios_over_places) {
      SCOPED_TRACE(std::string(workspace_tab(studio).label) + " shown by " + way.name);
      way.show(w, studio);
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_EQ(w.memory.workspace, studio);
      // The keys are the studio's: the place beneath it is not asked for
      // the keyboard again, which it could not take there. A request asked
      // as the studio came would wait four frames before it is dropped.
      for (int frame = 0; frame < 2; ++frame) {
        w.frames(1);
        EXPECT_EQ(detail::applied_focus().pending, 0) << "frame " << frame << " under the studio";
      }
      const bool judged = !(place.gem_view && !workspace_tab(studio).beside_title.empty());
      if (judged) {
        EXPECT_EQ(w.audit(), "") << "the studio over the place";
      }
      for (const SDL_Keycode key : {SDLK_DOWN, SDLK_LEFT, SDLK_DELETE}) {
        w.press(key);
        if (judged) {
          EXPECT_EQ(w.audit(), "") << "after " << SDL_GetKeyName(key);
        }
      }
      EXPECT_EQ(HiddenWork::of(w), before) << "keys in the studio act on nothing beneath it";

      way.show(w, Workspace::design);
      if (::testing::Test::HasFatalFailure()) return;
      w.frames(2);
      ASSERT_EQ(w.memory.workspace, Workspace::design);
      EXPECT_EQ(std::string(w.station.model.focus().focused()), before.focused) << "back on Design";
      if (!place.gem_view) {
        EXPECT_EQ(w.audit(), "") << "back on Design";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Places, StudioOverAFocusedPlace, ::testing::ValuesIn(covered_places()),
                         [](const ::testing::TestParamInfo<CoveredPlace>& info) { return std::string(info.param.name); });

// The real program over the public PC 01.006. Its stone clicked, then
// studios shown by their shortcuts, the palette and the welcome hub; its
// stone dragged, then studios shown by their tabs: between the two runs
// every studio is shown and every way in is taken. Keys are pressed in the
// studio, and the workstation comes back to Design: every step passes its
// screen audit, and the viewport holds the keyboard throughout, its arrows
// turning the stone again back on Design.
class StudioOverTheViewportRuns : public ::testing::TestWithParam<const char*> {};

TEST_P(StudioOverTheViewportRuns, EveryStepPassesAndTheViewportKeepsTheKeyboard) {
  const Driver driver;
  const std::filesystem::path capture = driver.home() / "capture";
  const Ended ended = run_script(driver, run_scripts / (std::string(GetParam()) + ".json"), capture,
                                 {"--import-design", (run_scripts / "pc01006.asc").string()});
  ASSERT_EQ(ended.exit_code, 0) << ended.out << ended.err;
  EXPECT_EQ(lines_with(ended, "ui_script_passed").size(), 1u);
  expect_viewport_kept_beneath_studios(capture);
}

INSTANTIATE_TEST_SUITE_P(Scripts, StudioOverTheViewportRuns,
                         ::testing::Values("studio_over_the_viewport", "studio_over_the_dragged_viewport"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace orvel::shell::desktop::testing
