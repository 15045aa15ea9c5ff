// The menu bar's headers drawn headless over the starter project's real
// model while the keyboard walks the menus: each header's access key is
// underlined beneath its own letter, and a header whose menu is open stays
// recorded, seen and underlined in the bar rather than in its menu's window.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <limits>
#include <string>
#include <vector>

#include "shell/desktop/frame/workstation_menus.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets_fixture.hpp"

namespace orvel::shell::desktop::testing {
namespace {

struct Span {
  float left = std::numeric_limits<float>::max();
  float right = std::numeric_limits<float>::lowest();
  bool found() const { return left <= right; }
};

// The bar drawn with the keys underlined and `open` held open by the keys.
void draw_bar(WidgetsHarness& ui, std::vector<std::string> open) {
  ui.frame(
      [&] {
        if (!ImGui::BeginMenuBar()) return;
        detail::MenuKeysFrame& keys = detail::menu_keys_frame();
        keys.underline_keys = true;
        keys.open = open;
        const Node* bar = detail::node_named(ui.snapshot->root, "menu");
        if (bar != nullptr) detail::draw_menu_items(ui.station.model, *bar, {});
        ImGui::EndMenuBar();
      },
      ImVec2(900.0f, 400.0f), ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar);
}

const detail::LedgerEntry* header(std::string_view id) {
  for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
    if (entry.id == id && !entry.part) return &entry;
  }
  return nullptr;
}

// The line under a header: vertices of the bar window just below the
// header's text line (letters without descenders end above it), within the
// header's box.
Span underline_of(const detail::LedgerEntry& entry) {
  const ImGuiWindow* window = ImGui::FindWindowByName("Workstation");
  const float y = entry.y + entry.h * 0.5f + GImGui->FontSize * 0.5f;
  Span span;
  for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
    if (vertex.pos.y < y - 1.5f || vertex.pos.y > y + 1.5f) continue;
    if (vertex.pos.x < entry.x || vertex.pos.x > entry.x + entry.w) continue;
    span.left = std::min(span.left, vertex.pos.x);
    span.right = std::max(span.right, vertex.pos.x);
  }
  return span;
}

TEST(MenuBarKeys, EachHeadersKeyIsUnderlinedBeneathItsLetter) {
  WidgetsHarness ui;
  ui.hooks = true;
  draw_bar(ui, {});
  draw_bar(ui, {});
  struct Header {
    const char* id;
    const char* name;
    const char* before;  // the text before the key's letter
    const char* letter;
  };
  // Names without descenders, whose letters end above the line.
  const std::vector<Header> headers{{"menu.file", "File", "", "F"}, {"menu.edit", "Edit", "", "E"}};
  for (const Header& h : headers) {
    SCOPED_TRACE(h.id);
    const detail::LedgerEntry* entry = header(h.id);
    ASSERT_NE(entry, nullptr);
    const float text_left = entry->x + (entry->w - ImGui::CalcTextSize(h.name).x) * 0.5f;
    const float letter_left = text_left + ImGui::CalcTextSize(h.before).x;
    const Span span = underline_of(*entry);
    ASSERT_TRUE(span.found());
    EXPECT_GE(span.left, letter_left - 0.5f);
    EXPECT_LE(span.right, letter_left + ImGui::CalcTextSize(h.letter).x + 0.5f);
  }
}

TEST(MenuBarKeys, AnOpenMenusHeaderStaysInTheBar) {
  WidgetsHarness ui;
  ui.hooks = true;
  for (int frame = 0; frame < 3; ++frame) draw_bar(ui, {"menu.design"});
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
  const detail::LedgerEntry* entry = header("menu.design");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(detail::seen(*entry));
  EXPECT_TRUE(underline_of(*entry).found());
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
