// Each studio shown over the panes keeps the keys after a menu, a dialog or
// a click on the window's empty chrome comes and goes, through the window's
// own input routing: ImGui's keyboard goes back to the studio, never to the
// command strip beneath the menus (a highlight there that no key could use).
// Back in the design workspace, the keys are the focused tree row's again.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/studio_keys_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

// A key pressed with a modifier held: the modifier's own key goes down
// first and comes up last, as a keyboard sends them.
void press_held_with(StudioKeys& s, SDL_Keycode modifier, SDL_Keymod held, SDL_Keycode key) {
  const auto send = [&](SDL_Keycode code, bool down, SDL_Keymod mod) {
    s.handler.handle_event(key_event(down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP, code, mod));
    s.frame();
  };
  send(modifier, true, held);
  send(key, true, held);
  send(key, false, held);
  send(modifier, false, SDL_KMOD_NONE);
}

const detail::LedgerEntry* drawn_entry(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id && !entry.part && entry.w > 0.0f) return &entry;
  }
  return nullptr;
}

// A click on the middle of what the last frame drew for the node.
void click_drawn(StudioKeys& s, std::string_view id) {
  const detail::LedgerEntry* entry = drawn_entry(id);
  ASSERT_NE(entry, nullptr) << id;
  s.click_at(ImVec2(entry->x + entry->w * 0.5f, entry->y + entry->h * 0.5f));
}

// The New design dialog, opened as its menu item opens it.
void open_new_design_dialog(StudioKeys& s) {
  ASSERT_TRUE(s.station.model.dispatch("design.new", "").has_value());
  s.frames(3);
  ASSERT_TRUE(s.station.model.modal_open());
}

struct OverlayWay {
  const char* name;
  std::function<void(StudioKeys&)> come_and_go;
};

std::vector<OverlayWay> overlay_ways() {
  return {
      {"the File menu clicked, then Esc",
       [](StudioKeys& s) {
         click_drawn(s, "menu.file");
         s.press(SDLK_ESCAPE);
       }},
      {"F10, Down, Esc, Esc",
       [](StudioKeys& s) {
         for (const SDL_Keycode key : {SDLK_F10, SDLK_DOWN, SDLK_ESCAPE, SDLK_ESCAPE}) s.press(key);
       }},
      {"Alt+F, Esc, Esc",
       [](StudioKeys& s) {
         press_held_with(s, SDLK_LALT, SDL_KMOD_LALT, SDLK_F);
         s.press(SDLK_ESCAPE);
         s.press(SDLK_ESCAPE);
       }},
      {"New design, then Esc",
       [](StudioKeys& s) {
         open_new_design_dialog(s);
         s.press(SDLK_ESCAPE);
       }},
      {"New design, then Cancel",
       [](StudioKeys& s) {
         open_new_design_dialog(s);
         click_drawn(s, ids::modal_new_design_cancel);
       }},
      {"New design, then Create",
       [](StudioKeys& s) {
         open_new_design_dialog(s);
         click_drawn(s, ids::modal_new_design_create);
       }},
      // The strip's lower edge, between its buttons and the workspace tabs:
      // the window's own chrome, no control of any pane or studio.
      {"a click on the chrome under the command strip",
       [](StudioKeys& s) {
         const detail::LedgerEntry* strip = drawn_entry(ids::command_strip);
         ASSERT_NE(strip, nullptr);
         s.click_at(ImVec2(s.io().DisplaySize.x * 0.625f, strip->y + strip->h - 1.0f));
       }},
  };
}

struct ShownStudio {
  const char* name;
  Workspace workspace;
};

constexpr ShownStudio shown_studios[] = {{"the Cut Studio", Workspace::cut},
                                         {"the Optical Lab", Workspace::optics},
                                         {"the Rough Studio", Workspace::rough},
                                         {"the Pattern Library", Workspace::library},
                                         {"the Bench", Workspace::bench}};

// ImGui's keyboard rests in the studio's own windows, or nowhere.
bool imgui_keys_in_studio() {
  const ImGuiWindow* holder = GImGui->NavWindow;
  return holder == nullptr || studio_area_title(holder->RootWindow->Name);
}

std::string imgui_keys_holder() {
  const ImGuiWindow* holder = GImGui->NavWindow;
  return holder != nullptr ? holder->Name : "(no window)";
}

// ImGui's keyboard rests on an item drawn for the node the model focuses.
bool imgui_keys_on_focused_node(StudioKeys& s) {
  const std::string focused(s.station.model.focus().focused());
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == focused && entry.item_id != 0 && entry.item_id == GImGui->NavId) return true;
  }
  return false;
}

TEST(StudioKeysAfterOverlays, TheStudioKeepsTheKeysWhenAMenuADialogOrAClickComesAndGoes) {
  for (const ShownStudio& studio : shown_studios) {
    for (const OverlayWay& way : overlay_ways()) {
      SCOPED_TRACE(std::string(studio.name) + ", " + way.name);
      StudioKeys s(studio.workspace);
      s.frames(4);
      way.come_and_go(s);
      if (::testing::Test::HasFatalFailure()) return;
      s.frames(3);
      ASSERT_FALSE(s.station.model.modal_open());
      ASSERT_FALSE(s.station.model.menu_keys().has_value());
      EXPECT_TRUE(imgui_keys_in_studio()) << imgui_keys_holder();
      // The arrows walk the studio's controls, or nothing: never the strip.
      s.press(SDLK_DOWN);
      s.press(SDLK_RIGHT);
      EXPECT_TRUE(imgui_keys_in_studio()) << imgui_keys_holder();
      EXPECT_EQ(s.memory.workspace, studio.workspace);
      // A new design's blank leaves the Bench nothing to cut.
      if (studio.workspace == Workspace::bench && !s.memory.bench.assistant.steps.empty()) {
        const std::uint64_t notches = bench_cut_notches(s.memory.bench.assistant);
        s.press(SDLK_SPACE);
        EXPECT_EQ(bench_cut_notches(s.memory.bench.assistant), notches + 1) << "Space cuts the next notch";
      }
    }
  }
}

// The click on the chrome with the Pattern Library over the panes, then the
// design workspace again: the keys are the focused tree row's at once, and
// Down walks on from it.
TEST(StudioKeysAfterOverlays, BackInTheDesignWorkspaceTheFocusedRowHasTheKeys) {
  StudioKeys s(Workspace::library);
  s.frames(4);
  overlay_ways().back().come_and_go(s);
  s.press(SDLK_DOWN);
  s.memory.workspace = Workspace::design;
  s.frames(3);
  const std::string row(s.station.model.focus().focused());
  ASSERT_TRUE(row.starts_with("tier.")) << row;
  EXPECT_TRUE(imgui_keys_on_focused_node(s));
  s.press(SDLK_DOWN);
  EXPECT_NE(std::string(s.station.model.focus().focused()), row);
  EXPECT_TRUE(std::string(s.station.model.focus().focused()).starts_with("tier."));
  EXPECT_TRUE(imgui_keys_on_focused_node(s));
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
