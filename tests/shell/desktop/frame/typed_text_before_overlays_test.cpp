// A text typed into a box and not yet sent, when a key opens a dialog, the
// menus, the palette or the presentation over the window: the whole docked
// workstation drawn headless over a real application, fed SDL events
// through the window's own input handler as in a run. The typed text goes
// as it goes when the keyboard leaves the box any other way (the value
// taken, or refused in the field's own words) before anything opens, and
// is never refused because of what the keys opened.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/handled_workstation.hpp"

namespace orvel::shell::desktop::testing {
namespace {

constexpr std::string_view dialog_blamed = "a dialog is open";

// The workstation in the Design workspace with the first tier selected,
// fed events through the window's handler, a frame after each.
class KeysOverABox : public HandledWorkstation {
 public:
  void key(SDL_EventType type, SDL_Keycode code, SDL_Keymod mod) { send(key_event(type, code, mod)); }
  // The field's box as the last frame drew it; null when not drawn.
  const detail::LedgerEntry* box(std::string_view id) const {
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id == id && !entry.part && entry.item_id != 0) return &entry;
    }
    return nullptr;
  }
  // A click on the middle of the field's box.
  bool click_box(std::string_view id) {
    const detail::LedgerEntry* entry = box(id);
    if (entry == nullptr) return false;
    const ImVec2 at(entry->x + entry->w * 0.5f, entry->y + entry->h * 0.5f);
    io().AddMousePosEvent(at.x, at.y);
    frames(1);
    io().AddMouseButtonEvent(0, true);
    frames(1);
    io().AddMouseButtonEvent(0, false);
    frames(2);
    return true;
  }
  // The box has the keyboard with all its text selected, and `text` typed
  // over it.
  bool type_into(std::string_view id, const char* text) {
    if (!click_box(id)) return false;
    press(SDLK_A, SDL_KMOD_LCTRL);
    type(text);
    return box(id) != nullptr && box(id)->shown == text;
  }
  // Something the keys open stands over the window.
  bool covered() {
    const auto snapshot = station.model.snapshot();
    return station.model.modal_open() || station.model.menu_keys().has_value() || memory.palette.open ||
           (snapshot != nullptr && detail::node_named(snapshot->root, ids::window_presentation) != nullptr);
  }
  // Escape until nothing the keys opened is left.
  void close_all() {
    for (int i = 0; i < 4 && covered(); ++i) press(SDLK_ESCAPE);
  }
  // The refusals the model has told since `after`.
  std::vector<std::string> refusals_since(std::uint64_t after) {
    std::vector<std::string> words;
    for (const JournalEntry& entry : station.model.journal_since(after)) {
      if (entry.kind == JournalEntry::Kind::refusal) words.push_back(entry.words);
    }
    return words;
  }
};

// A box text is typed into, with what its field makes of an accepted text.
struct TypedBox {
  const char* what;
  const char* id;
  const char* taken;         // the value the field shows for "1.7"
  const char* session = "";  // a command that opens the session the box belongs to
  const char* argument = "";
};

// Keys that open something over the window, or would.
struct OverBoxKeys {
  const char* what;
  std::function<void(KeysOverABox&)> press;
  // Whether the keys take the keyboard from the box: outside an editing
  // session, and in one.
  bool take_keyboard;
  bool take_keyboard_in_session;
  // Whether what they open stays open in a session, which refuses a new
  // design.
  bool open_in_session = true;
};

std::vector<OverBoxKeys> over_box_keys() {
  const auto ctrl_shift = static_cast<SDL_Keymod>(SDL_KMOD_CTRL | SDL_KMOD_SHIFT);
  const auto new_design_by = [](std::function<void(KeysOverABox&)> menu) {
    return [menu](KeysOverABox& w) {
      menu(w);
      w.press(SDLK_D);
      w.press(SDLK_N);
    };
  };
  return {
      // An editing session refuses a copy: nothing opens and the keyboard
      // stays in the box.
      {"Ctrl+Shift+D: the copy's name", [=](KeysOverABox& w) { w.press(SDLK_D, ctrl_shift); }, true, false, false},
      {"Alt+D, N: New design",
       [](KeysOverABox& w) {
         w.press(SDLK_D, SDL_KMOD_LALT);
         w.press(SDLK_N);
       },
       true, true, false},
      {"F10, D, N: New design", new_design_by([](KeysOverABox& w) { w.press(SDLK_F10); }), true, true, false},
      {"Alt, D, N: New design", new_design_by([](KeysOverABox& w) { w.lone_alt(); }), true, true, false},
      {"Alt+D: the Design menu", [](KeysOverABox& w) { w.press(SDLK_D, SDL_KMOD_LALT); }, true, true},
      {"F10: the menu bar", [](KeysOverABox& w) { w.press(SDLK_F10); }, true, true},
      {"Alt alone: the menu bar", [](KeysOverABox& w) { w.lone_alt(); }, true, true},
      // The palette never opens over a box that takes text.
      {"Ctrl+K: the palette", [](KeysOverABox& w) { w.press(SDLK_K, SDL_KMOD_LCTRL); }, false, false},
      {"F11: the presentation", [](KeysOverABox& w) { w.press(SDLK_F11); }, true, true},
  };
}

bool blames_the_dialog(const std::string& words) { return words.find(dialog_blamed) != std::string::npos; }

// What the model tells of `typed` in the box once Enter has sent it (the
// live facet panel sends it as it is typed).
std::vector<std::string> refusal_by_enter(const TypedBox& box, const char* typed) {
  KeysOverABox w;
  if (box.session[0] != '\0') EXPECT_TRUE(w.station.model.dispatch(box.session, box.argument));
  w.frames(4);
  const std::uint64_t before = w.station.model.journal_sequence();
  EXPECT_TRUE(w.type_into(box.id, typed));
  w.press(SDLK_RETURN);
  return w.refusals_since(before);
}

// The value of the node the model shows now, empty when it shows none.
std::string shown_value(KeysOverABox& w, std::string_view id) {
  const auto snapshot = w.station.model.snapshot();
  const Node* node = snapshot != nullptr ? detail::node_named(snapshot->root, id) : nullptr;
  return node != nullptr ? node->value : std::string();
}

class TypedTextBeforeOverlays : public ::testing::TestWithParam<TypedBox> {};

// For each of the keys: "1.7", which the field takes, and "95", which it
// refuses. Keys that take the keyboard send the text first: the value
// shows, or the model tells the same refusal Enter in the box has it tell;
// keys that leave the keyboard in the box leave the text typed there. No
// refusal blames a dialog, and once all that opened is closed with Escape
// the field holds what was sent.
TEST_P(TypedTextBeforeOverlays, TheTypedTextGoesBeforeWhatTheKeysOpen) {
  const TypedBox& box = GetParam();
  const bool in_session = box.session[0] != '\0';
  const std::vector<std::string> refused_by_enter = refusal_by_enter(box, "95");
  ASSERT_EQ(refused_by_enter.size(), 1u);
  ASSERT_FALSE(blames_the_dialog(refused_by_enter.front()));
  struct Typed {
    const char* text;
    bool taken;
  };
  for (const OverBoxKeys& keys : over_box_keys()) {
    for (const Typed typed : {Typed{"1.7", true}, Typed{"95", false}}) {
      SCOPED_TRACE(std::string(keys.what) + ", \"" + typed.text + "\" typed");
      KeysOverABox w;
      if (in_session) ASSERT_TRUE(w.station.model.dispatch(box.session, box.argument));
      w.frames(4);
      const std::string before = w.node(box.id).value;
      const std::uint64_t typed_at = w.station.model.journal_sequence();
      ASSERT_TRUE(w.type_into(box.id, typed.text));
      keys.press(w);
      const bool takes = in_session ? keys.take_keyboard_in_session : keys.take_keyboard;
      EXPECT_EQ(w.covered(), takes && (!in_session || keys.open_in_session));

      const std::vector<std::string> told = w.refusals_since(typed_at);
      for (const std::string& words : told) EXPECT_FALSE(blames_the_dialog(words)) << words;
      // The live facet panel sends each change as it is typed.
      const bool sent = takes || std::string_view(box.id).starts_with("live-facet.");
      if (!takes) {
        // The keyboard stays in the box, and a text not yet sent with it.
        ASSERT_NE(w.box(box.id), nullptr);
        EXPECT_EQ(GImGui->ActiveId, w.box(box.id)->item_id);
        if (!sent) EXPECT_EQ(w.box(box.id)->shown, typed.text);
      }
      if (sent && !typed.taken) {
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), refused_by_enter.front());
      }
      for (const char* row : {"inspector.refusal", "live-facet.refusal", "transform.refusal"}) {
        const std::string shown = shown_value(w, row);
        EXPECT_FALSE(blames_the_dialog(shown)) << row << ": " << shown;
      }
      if (!takes) continue;

      w.close_all();
      EXPECT_FALSE(w.covered());
      EXPECT_EQ(w.node(box.id).value, sent && typed.taken ? std::string(box.taken) : before);
      for (const std::string& words : w.refusals_since(typed_at)) EXPECT_FALSE(blames_the_dialog(words)) << words;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, TypedTextBeforeOverlays,
    ::testing::Values(TypedBox{"DesignedRi", "inspector.design.ri.designed", "1.70"},
                      TypedBox{"TierAngle", "inspector.tier.angle", "1.70"},
                      TypedBox{"LiveFacetAngle", "live-facet.angle", "1.70", "liveFacet.new", "pavilion"},
                      TypedBox{"TransformRatio", "transform.ratio", "1.700", "transform.stretch"}),
    [](const ::testing::TestParamInfo<TypedBox>& info) { return std::string(info.param.what); });

// The path as a user takes it: the Designed RI's text selected, 1.7 typed
// and not sent, Ctrl+Shift+D for a copy, then Escape. The copy's dialog
// opens with the RI already taken, nothing is refused, and after Escape
// the design holds it.
TEST(TypedTextBeforeOverlays, MakeACopyOverATypedDesignedRi) {
  KeysOverABox w;
  w.frames(4);
  ASSERT_TRUE(w.type_into("inspector.design.ri.designed", "1.7"));
  const std::uint64_t typed_at = w.station.model.journal_sequence();
  w.press(SDLK_D, static_cast<SDL_Keymod>(SDL_KMOD_CTRL | SDL_KMOD_SHIFT));
  EXPECT_TRUE(w.station.model.modal_open());
  EXPECT_TRUE(w.refusals_since(typed_at).empty());
  EXPECT_EQ(shown_value(w, "inspector.refusal"), "");
  ASSERT_EQ(w.station.application.project().designs.size(), 1u);
  ASSERT_TRUE(w.station.application.project().designs.front().designed_refractive_index.has_value());
  EXPECT_DOUBLE_EQ(*w.station.application.project().designs.front().designed_refractive_index, 1.7);
  w.press(SDLK_ESCAPE);
  EXPECT_FALSE(w.station.model.modal_open());
  EXPECT_EQ(w.node("inspector.design.ri.designed").value, "1.70");
  EXPECT_TRUE(w.refusals_since(typed_at).empty());
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
