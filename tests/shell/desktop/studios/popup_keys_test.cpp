// The keys of a studio's popups through the window's own routing: with a
// popup, menu or combo of a studio open, Space, Enter, the arrows and the
// keypad reach it alone, the studio behind keeps its state, the popup's
// control does what its key does, and Escape closes only the popup.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/desktop/studio_keys_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// What a studio shows besides the popup's own value, as numbers.
using StudioFacts = std::vector<double>;

struct PopupCase {
  const char* name;
  Workspace workspace;
  const char* window;  // the start of the studio window's name
  const char* button;  // the end of the label of the button that opens the popup
  // Makes the studio ready, before the popup opens.
  std::function<void(StudioKeys&)> prepare;
  std::function<StudioFacts(const detail::PanelMemory&)> facts;
  // The value the popup's control sets.
  std::function<std::int64_t(const detail::PanelMemory&)> chosen;
  // The keys pressed with the popup open, and the value they choose.
  std::vector<SDL_Keycode> keys;
  std::int64_t choice;
};

StudioFacts bench_facts(const detail::PanelMemory& memory) {
  const BenchPanelState& bench = memory.bench;
  const bench::CuttingAssistant& walk = bench.assistant;
  return {double(bench_cut_notches(walk)), double(walk.current_step), double(walk.current_notch),
          double(walk.active_pass), double(walk.half_on_dop), double(walk.transfer_pending),
          double(bench.lap), bench.cheater, double(bench.view), double(bench.daylight)};
}

StudioFacts cut_facts(const detail::PanelMemory& memory) {
  const CutStudioState& cut = memory.cut_studio;
  return {double(cut.mode),      double(cut.family),        double(cut.preform),     double(cut.gear),
          double(cut.fold),      cut.length_width,          cut.corner_bevel,        cut.outline_bow,
          double(cut.pavilion_steps), double(cut.crown_steps), cut.pavilion_angle, cut.crown_angle,
          cut.girdle_thickness,  cut.table_width};
}

StudioFacts optics_facts(const detail::PanelMemory& memory) {
  const OpticsPanelState& lab = memory.optics;
  return {double(lab.right_tab), lab.head_shadow_deg, double(lab.map_kind), double(lab.merit_preset),
          double(lab.grid_choice), lab.export_width_mm, double(lab.selected_candidate.value_or(99))};
}

StudioFacts rough_facts(const detail::PanelMemory& memory) {
  const RoughStudioState& rough = memory.rough;
  const authoring::RoughPlacement& at = rough.placement;
  return {double(rough.tab),   double(rough.show_envelope), double(rough.preset), rough.preset_size_mm,
          at.offset.x,         at.offset.y,                 at.offset.z,          at.yaw_degrees,
          at.pitch_degrees,    at.roll_degrees,             at.width_mm,          at.clearance_mm};
}

StudioFacts library_facts(const detail::PanelMemory& memory) {
  const LibraryCompareState& library = memory.library;
  return {double(library.tab), double(library.shape.size()), double(library.pin_a.has_value()),
          double(library.pin_b.has_value()), double(library.entries.size())};
}

std::vector<PopupCase> popup_cases() {
  const std::vector<SDL_Keycode> menu_keys{SDLK_SPACE, SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_KP_PLUS,
                                           SDLK_KP_MINUS, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN};
  const auto nothing = [](StudioKeys&) {};
  return {
      {"the Bench's machine profile", Workspace::bench, "Bench Mode", "Machine Profile",
       [](StudioKeys& s) {
         // Five notches cut, as a faceter at the machine would have.
         s.click_margin("Bench Mode — Cutting Assistant###BenchMode");
         for (int i = 0; i < 5; ++i) s.press(SDLK_SPACE);
         ASSERT_EQ(bench_cut_notches(s.memory.bench.assistant), 5u);
         ASSERT_EQ(s.memory.bench.machine.index_gear, 96u);
       },
       bench_facts, [](const detail::PanelMemory& m) { return std::int64_t(m.bench.machine.index_gear); },
       {SDLK_SPACE, SDLK_SPACE, SDLK_KP_PLUS, SDLK_KP_MINUS, SDLK_TAB, SDLK_TAB, SDLK_TAB, SDLK_RETURN},
       80},
      {"the Cut Studio's material", Workspace::cut, "Cut Studio", "##cs_material", nothing, cut_facts,
       [](const detail::PanelMemory& m) { return std::int64_t(m.cut_studio.material_index); }, menu_keys, 1},
      {"the Optical Lab's material", Workspace::optics, "Optical Lab", "##optics_material", nothing, optics_facts,
       [](const detail::PanelMemory& m) { return std::int64_t(m.optics.material_index); }, menu_keys, 1},
      {"the Rough Studio's material", Workspace::rough, "Rough Studio", "##rmat_btn", nothing, rough_facts,
       [](const detail::PanelMemory& m) { return std::int64_t(m.rough.material); }, menu_keys, 1},
      {"the Pattern Library's compare material", Workspace::library, "Pattern Library", "##cmp_mat",
       [](StudioKeys& s) {
         s.memory.library.tab = 1;
         s.frames(3);
       },
       library_facts, [](const detail::PanelMemory& m) { return std::int64_t(m.library.material); }, menu_keys, 1},
  };
}

// The studio's own keys pressed while its popup is open change nothing of
// the studio, the covered panes or the Work; the popup's control takes
// them and sets its value. Escape then closes the popup and nothing else,
// and the keys are the studio's again.
TEST(StudioPopupKeys, ThePopupTakesTheStudiosKeysAndEscapeClosesOnlyIt) {
  for (const PopupCase& c : popup_cases()) {
    SCOPED_TRACE(c.name);
    StudioKeys s(c.workspace);
    s.frames(4);
    c.prepare(s);
    if (::testing::Test::HasFatalFailure()) return;
    const StudioFacts facts = c.facts(s.memory);
    const std::string focused(s.station.model.focus().focused());
    const std::uint64_t history = s.station.application.history_token();
    const std::int64_t before = c.chosen(s.memory);

    ASSERT_TRUE(s.click_item(c.window, c.button));
    ASSERT_TRUE(StudioKeys::popup_holds_keyboard());
    for (const SDL_Keycode key : c.keys) {
      SCOPED_TRACE(SDL_GetKeyName(key));
      s.press(key);
      EXPECT_EQ(c.facts(s.memory), facts);
      EXPECT_EQ(s.memory.workspace, c.workspace);
    }
    EXPECT_NE(before, c.choice) << "the case must choose another value";
    EXPECT_EQ(c.chosen(s.memory), c.choice);

    // Open again (a menu closes once it has chosen), then Escape.
    if (!StudioKeys::popup_holds_keyboard()) {
      ASSERT_TRUE(s.click_item(c.window, c.button));
    }
    ASSERT_TRUE(StudioKeys::popup_holds_keyboard());
    s.press(SDLK_ESCAPE);
    EXPECT_FALSE(StudioKeys::popup_holds_keyboard());
    EXPECT_EQ(s.memory.workspace, c.workspace);
    EXPECT_EQ(c.facts(s.memory), facts);
    EXPECT_EQ(c.chosen(s.memory), c.choice);
    EXPECT_EQ(std::string(s.station.model.focus().focused()), focused);
    EXPECT_EQ(s.station.application.history_token(), history);
  }
}

// Once the machine profile is closed the Bench's keys are its own again:
// Space cuts the next notch.
TEST(StudioPopupKeys, AfterTheMachineProfileClosesSpaceCutsAgain) {
  StudioKeys s(Workspace::bench);
  s.frames(4);
  s.click_margin("Bench Mode — Cutting Assistant###BenchMode");
  s.press(SDLK_SPACE);
  ASSERT_EQ(bench_cut_notches(s.memory.bench.assistant), 1u);
  ASSERT_TRUE(s.click_item("Bench Mode", "Machine Profile"));
  ASSERT_TRUE(StudioKeys::popup_holds_keyboard());
  for (const SDL_Keycode key : {SDLK_SPACE, SDLK_RETURN, SDLK_KP_ENTER, SDLK_RIGHT, SDLK_LEFT}) {
    s.press(key);
    EXPECT_EQ(bench_cut_notches(s.memory.bench.assistant), 1u) << SDL_GetKeyName(key);
  }
  s.press(SDLK_ESCAPE);
  ASSERT_FALSE(StudioKeys::popup_holds_keyboard());
  s.press(SDLK_SPACE);
  EXPECT_EQ(bench_cut_notches(s.memory.bench.assistant), 2u);
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
