// The studio theme on a headless UI context: which faces load from where,
// the admission of a face by its recorded hash, the style and the
// decorations' geometry.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/desktop/driver.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/platform/start_stage.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"
#include "support/mutation.hpp"
#include "support/temporary_folder.hpp"

namespace orvel::shell::desktop::testing {
namespace {

namespace fs = std::filesystem;
using theme::Face;

// The folder comes from the build as a macro and has to hold the Regular, Medium and SemiBold
// faces that the tests load and copy.
const fs::path theme_font_dir{ORVEL_FONT_DIR};

// A UI context of its own, current for the test's life.
class ThemeContext {
 public:
  ThemeContext() : context_(ImGui::CreateContext()) {
    // CreateContext makes the new context current only when there was none, so it is set here
    // explicitly.
    ImGui::SetCurrentContext(context_);
    // Null names stop ImGui from writing its settings and log files into the working directory.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
  }
  ~ThemeContext() { ImGui::DestroyContext(context_); }
  // The destructor destroys the context, so a copy would destroy it a second time.
  ThemeContext(const ThemeContext&) = delete;
  ThemeContext& operator=(const ThemeContext&) = delete;

  // Fonts a test wants to draw with must be loaded before this call, because the atlas is built
  // here ahead of NewFrame. The display size and time step are set first as NewFrame reads them.
  void frame(const std::function<void()>& build) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800.0f, 600.0f);
    io.DeltaTime = 1.0f / 60.0f;
    // Without a renderer backend the atlas is built by asking for its
    // pixels, as a backend would.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImGui::NewFrame();
    build();
    ImGui::Render();
  }

 private:
  ImGuiContext* context_;
};

void theme_copy(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A null font becomes a readable name, so a failed comparison prints "(none)" instead of reading
// through a null pointer.
std::string theme_name_of(const ImFont* font) { return font == nullptr ? "(none)" : font->GetDebugName(); }

struct ThemeFaceRow {
  const char* field;
  // A pointer to member lets one loop visit all the fonts of the set and name the field that
  // failed.
  ImFont* theme::StudioFonts::*member;
  float pixels;
};

// The order matters: the test of all three faces pairs these rows by index with its own list of
// file names. The sizes are the ones expected of each field, whichever file supplies the face.
const ThemeFaceRow theme_rows[] = {
    {"regular", &theme::StudioFonts::regular, 15.0f},  {"medium", &theme::StudioFonts::medium, 15.0f},
    {"semibold", &theme::StudioFonts::semibold, 15.0f}, {"caption", &theme::StudioFonts::caption, 12.0f},
    {"small", &theme::StudioFonts::small, 14.0f},      {"display", &theme::StudioFonts::display, 30.0f},
    {"title", &theme::StudioFonts::title, 19.0f},
};

TEST(StudioFonts, AllThreeFacesLoadSevenFontsFromTheirFiles) {
  ThemeContext ui;
  ASSERT_TRUE(theme::load_studio_fonts(theme_font_dir / "Inter-Regular.ttf"));
  const theme::StudioFonts& set = theme::fonts();
  // Runs parallel to theme_rows, so a row added or moved there needs the same change here. For
  // example, index 3 is caption, drawn from the semibold file at 12 pixels.
  const char* files[] = {"Inter-Regular.ttf", "Inter-Medium.ttf",  "Inter-SemiBold.ttf",
                         "Inter-SemiBold.ttf", "Inter-Regular.ttf", "Inter-SemiBold.ttf",
                         "Inter-SemiBold.ttf"};
  for (std::size_t i = 0; i < std::size(theme_rows); ++i) {
    const ImFont* font = set.*theme_rows[i].member;
    ASSERT_NE(font, nullptr) << theme_rows[i].field;
    EXPECT_EQ(font->LegacySize, theme_rows[i].pixels) << theme_rows[i].field;
    EXPECT_EQ(theme_name_of(font), files[i]) << theme_rows[i].field;
  }
  // The regular face is the first font and so the UI's default.
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], set.regular);
  // Three files give seven fonts because each pairing of face and size is an atlas entry of its
  // own.
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 7);
}

TEST(StudioFonts, OnlyTheRegularFaceGivesSevenFontsOfIt) {
  ThemeContext ui;
  const test_support::TemporaryFolder folder("orvel-theme-regular");
  theme_copy(theme_font_dir / "Inter-Regular.ttf", folder.path() / "Inter-Regular.ttf");
  ASSERT_TRUE(theme::load_studio_fonts(folder.path() / "Inter-Regular.ttf"));
  const theme::StudioFonts& set = theme::fonts();
  // The folder has no medium or semibold file, so those fields fall back to the regular face but
  // keep their own sizes: title is still 19 pixels and display 30.
  for (const ThemeFaceRow& row : theme_rows) {
    const ImFont* font = set.*row.member;
    ASSERT_NE(font, nullptr) << row.field;
    EXPECT_EQ(theme_name_of(font), "Inter-Regular.ttf") << row.field;
    EXPECT_EQ(font->LegacySize, row.pixels) << row.field;
  }
}

TEST(StudioFonts, ASiblingThatIsNotTheAdmittedFaceCountsAsMissing) {
  ThemeContext ui;
  const test_support::TemporaryFolder folder("orvel-theme-sibling");
  theme_copy(theme_font_dir / "Inter-Regular.ttf", folder.path() / "Inter-Regular.ttf");
  // A real font under the medium face's name, and the admitted semibold.
  theme_copy(theme_font_dir / "Inter-SemiBold.ttf", folder.path() / "Inter-Medium.ttf");
  // Only the medium file has the wrong content. Its hash does not match, so medium falls back to
  // the regular face, while semibold and title still get the semibold one: each sibling is judged
  // by itself.
  theme_copy(theme_font_dir / "Inter-SemiBold.ttf", folder.path() / "Inter-SemiBold.ttf");
  ASSERT_TRUE(theme::load_studio_fonts(folder.path() / "Inter-Regular.ttf"));
  const theme::StudioFonts& set = theme::fonts();
  EXPECT_EQ(theme_name_of(set.medium), "Inter-Regular.ttf");
  EXPECT_EQ(theme_name_of(set.semibold), "Inter-SemiBold.ttf");
  EXPECT_EQ(theme_name_of(set.title), "Inter-SemiBold.ttf");
}

TEST(StudioFonts, ARegularFaceThatIsNotAdmittedLoadsNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases{
      {"another face under its name",
       [](const fs::path& to) { theme_copy(theme_font_dir / "Inter-Medium.ttf", to); }},
      {"one byte changed",
       [](const fs::path& to) {
         theme_copy(theme_font_dir / "Inter-Regular.ttf", to);
         // Opening for both reading and writing keeps the content, where writing alone would
         // truncate the file. The copy stays the same length and differs in the byte at offset
         // 1000, provided that byte was not already the one written.
         std::fstream file(to, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(1000);
         file.put('\x5a');
       }},
      {"empty file", [](const fs::path& to) { std::ofstream{to}; }},
      {"missing", [](const fs::path&) {}},
  };
  for (const Case& c : cases) {
    ThemeContext ui;
    const test_support::TemporaryFolder folder("orvel-theme-refused");
    const fs::path regular = folder.path() / "Inter-Regular.ttf";
    c.make(regular);
    // A genuine medium face lies beside the refused regular one, which shows that siblings are not
    // loaded once the regular face is turned down.
    theme_copy(theme_font_dir / "Inter-Medium.ttf", folder.path() / "Inter-Medium.ttf");
    const int before = ImGui::GetIO().Fonts->Fonts.Size;
    EXPECT_FALSE(theme::load_studio_fonts(regular)) << c.name;
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, before) << c.name;
    EXPECT_EQ(theme::fonts().regular, nullptr) << c.name;
    EXPECT_EQ(theme::fonts().medium, nullptr) << c.name;
  }
}

TEST(StudioFonts, AnEmptyPathIsRefusedAndLeavesTheAtlasAlone) {
  ThemeContext ui;
  // A successful load comes first, so that the refusal below has both a filled set and a filled
  // atlas to act on.
  ASSERT_TRUE(theme::load_studio_fonts(theme_font_dir / "Inter-Regular.ttf"));
  const int before = ImGui::GetIO().Fonts->Fonts.Size;
  EXPECT_FALSE(theme::load_studio_fonts(""));
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, before);
  // The refused call empties the set even though the fonts of the earlier load are still in the
  // atlas. Callers therefore cannot count on the previous fonts after a failed load.
  EXPECT_EQ(theme::fonts().regular, nullptr);
}

// Damaged face files are outside bytes: none of them may reach the font
// loader, and none may change the atlas.
TEST(StudioFonts, DamagedRegularFacesAreNeverLoaded) {
  const std::string original = read_file(theme_font_dir / "Inter-Regular.ttf");
  const std::vector<std::string> fixtures{original};
  const test_support::TemporaryFolder folder("orvel-theme-mutation");
  const fs::path face = folder.path() / "Inter-Regular.ttf";
  ThemeContext ui;
  // One context serves all the runs, so a font left behind by any refused face would also show in
  // the counts of the later ones.
  const int before = ImGui::GetIO().Fonts->Fonts.Size;
  std::size_t admitted = 0;
  test_support::run_mutations(fixtures, 0x7e11'f0a7, test_support::mutation_runs(200),
                              [&](std::string_view bytes) {
                                // Each run overwrites the same file, so the name always fits the
                                // regular face and only the content decides.
                                write_file(face, bytes);
                                const bool loaded = theme::load_studio_fonts(face);
                                // Stated as an equivalence, so a mutation that happens to
                                // reproduce the original bytes has to load.
                                EXPECT_EQ(loaded, bytes == original);
                                if (loaded) {
                                  ++admitted;
                                  // A load adds fonts to the atlas, so the checks below, written
                                  // for a refused face, do not apply to it.
                                  return;
                                }
                                EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, before);
                                EXPECT_EQ(theme::fonts().regular, nullptr);
                              });
  // Guards the test itself: an unchanged face would have exercised the loading path and not the
  // refusal.
  EXPECT_EQ(admitted, 0u) << "a mutation left the face unchanged";
}

TEST(StudioFonts, ANewContextWithTheDefaultAtlasEmptiesTheSet) {
  {
    ThemeContext ui;
    ASSERT_TRUE(theme::load_studio_fonts(theme_font_dir / "Inter-Regular.ttf"));
    ASSERT_NE(theme::fonts().regular, nullptr);
  }
  // The first context has been destroyed together with its atlas, so pointers kept from it would
  // dangle. Asking for the fonts under another context has to give an empty set, although nothing
  // was loaded or refused in between.
  ThemeContext fresh;
  EXPECT_EQ(theme::fonts().regular, nullptr);
  EXPECT_EQ(theme::fonts().title, nullptr);
}

// An allocator that puts every UI context in one and the same block, so
// that a context made after another is destroyed has the old one's address.
struct ThemeContextSlot {
  alignas(std::max_align_t) static inline unsigned char block[sizeof(ImGuiContext)];
  // Tells whether a context occupies the block. While it is set, a further request of the same
  // size goes to malloc, so two live contexts never share the memory.
  static inline bool taken = false;
  static void* allocate(std::size_t size, void*) {
    // ImGui passes no type, so a context is recognised by its exact size alone.
    if (size == sizeof(ImGuiContext) && !taken) {
      taken = true;
      return block;
    }
    return std::malloc(size);
  }
  static void release(void* memory, void*) {
    // The block is static storage and must not reach free, so it is only marked as available
    // again.
    if (memory == block) taken = false;
    else std::free(memory);
  }
};

TEST(StudioFonts, ANewContextAtTheOldOnesAddressStillEmptiesTheSet) {
  ImGuiMemAllocFunc old_allocate = nullptr;
  ImGuiMemFreeFunc old_release = nullptr;
  void* old_data = nullptr;
  // ImGui keeps one pair of allocator functions for the whole process, not one per context, so the
  // present pair is saved to be put back at the end.
  ImGui::GetAllocatorFunctions(&old_allocate, &old_release, &old_data);
  ImGui::SetAllocatorFunctions(ThemeContextSlot::allocate, ThemeContextSlot::release);
  // Kept only for comparison, since the context it points to is gone by the time it is used.
  ImGuiContext* first_address = nullptr;
  {
    ThemeContext ui;
    first_address = ImGui::GetCurrentContext();
    ASSERT_TRUE(theme::load_studio_fonts(theme_font_dir / "Inter-Regular.ttf"));
    ASSERT_NE(theme::fonts().regular, nullptr);
  }
  {
    ThemeContext fresh;
    // Shows that the setup worked. With a different address, this test would merely repeat the one
    // before it.
    EXPECT_EQ(ImGui::GetCurrentContext(), first_address) << "the allocator did not reuse the block";
    // Both contexts have the same address, so comparing context pointers is not enough to notice
    // the change.
    EXPECT_EQ(theme::fonts().regular, nullptr);
    EXPECT_EQ(theme::fonts().caption, nullptr);
  }
  // Both contexts ended with their blocks above, so the memory they took went back through the
  // same pair that supplied it. Swapping earlier would hand that memory, including the static
  // block, to the wrong release function.
  ImGui::SetAllocatorFunctions(old_allocate, old_release, old_data);
}

TEST(StudioFonts, TheAdmittedHashesAreThoseOfTheConfiguredFaces) {
  EXPECT_TRUE(theme::face_admitted(Face::regular, theme_font_dir / "Inter-Regular.ttf"));
  EXPECT_TRUE(theme::face_admitted(Face::medium, theme_font_dir / "Inter-Medium.ttf"));
  EXPECT_TRUE(theme::face_admitted(Face::semibold, theme_font_dir / "Inter-SemiBold.ttf"));
  // A genuine face in the wrong role is refused: the hash is tied to the face asked for, not to a
  // common list of good files.
  EXPECT_FALSE(theme::face_admitted(Face::regular, theme_font_dir / "Inter-Medium.ttf"));
  EXPECT_FALSE(theme::face_admitted(Face::semibold, theme_font_dir / "Inter-Regular.ttf"));
}

TEST(StudioFonts, ThePackagedFaceIsFoundBeforeTheBuiltOne) {
  const test_support::TemporaryFolder root("orvel-theme-package");
  const fs::path bin = root.path() / "bin";
  fs::create_directories(bin);
  // Nothing packaged: the build's own face.
  EXPECT_EQ(theme::find_regular_face(bin), fs::weakly_canonical(theme_font_dir / "Inter-Regular.ttf"));
  // An empty program folder is accepted and leads to the build's own face as well.
  EXPECT_EQ(theme::find_regular_face(""), fs::weakly_canonical(theme_font_dir / "Inter-Regular.ttf"));
  // A folder named like the face is not a face.
  fs::create_directories(bin / "fonts" / "Inter-Regular.ttf");
  EXPECT_EQ(theme::find_regular_face(bin), fs::weakly_canonical(theme_font_dir / "Inter-Regular.ttf"));
  // The candidates are added in reverse order of preference. Each new one must win over what was
  // found before, so the last two steps prove that share/korvand/fonts goes ahead of
  // Resources/fonts, both beside the bin folder.
  const fs::path later = root.path() / "Resources" / "fonts";
  fs::create_directories(later);
  theme_copy(theme_font_dir / "Inter-Regular.ttf", later / "Inter-Regular.ttf");
  EXPECT_EQ(theme::find_regular_face(bin), fs::weakly_canonical(later / "Inter-Regular.ttf"));
  const fs::path first = root.path() / "share" / "korvand" / "fonts";
  fs::create_directories(first);
  theme_copy(theme_font_dir / "Inter-Regular.ttf", first / "Inter-Regular.ttf");
  EXPECT_EQ(theme::find_regular_face(bin), fs::weakly_canonical(first / "Inter-Regular.ttf"));
}

TEST(StudioStyle, SetsTheStudioSizesAndColoursOverTheDarkOnes) {
  ThemeContext ui;
  theme::apply_studio_style();
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.WindowRounding, 0.0f);
  EXPECT_EQ(style.WindowMenuButtonPosition, ImGuiDir_None);
  EXPECT_EQ(style.FramePadding.x, 8.0f);
  EXPECT_EQ(style.FramePadding.y, 4.0f);
  EXPECT_EQ(style.CellPadding.y, 3.0f);
  EXPECT_EQ(style.TabBorderSize, 0.0f);
  EXPECT_FALSE(style.AntiAliasedLinesUseTex);
  EXPECT_EQ(style.Colors[ImGuiCol_WindowBg].x, 0.082f);
  EXPECT_EQ(style.Colors[ImGuiCol_ModalWindowDimBg].w, 0.65f);
  // Zero alpha makes the keyboard navigation outline invisible.
  EXPECT_EQ(style.Colors[ImGuiCol_NavCursor].w, 0.0f);
  // Colours the studio leaves alone keep the dark defaults.
  ImGuiStyle dark;
  // Fills a separate style object, leaving the current context's style as the studio set it.
  ImGui::StyleColorsDark(&dark);
  EXPECT_EQ(style.Colors[ImGuiCol_PlotLines].x, dark.Colors[ImGuiCol_PlotLines].x);
  EXPECT_EQ(style.Colors[ImGuiCol_ResizeGrip].w, dark.Colors[ImGuiCol_ResizeGrip].w);
}

TEST(StudioDecorations, ADividerPutsTwoToolbarItemsThirteenPixelsApart) {
  ThemeContext ui;
  float first_right = 0.0f;
  float second_left = 0.0f;
  ui.frame([&] {
    ImGui::Begin("toolbar");
    ImGui::Button("One");
    first_right = ImGui::GetItemRectMax().x;
    theme::draw_toolbar_divider();
    ImGui::Button("Two");
    second_left = ImGui::GetItemRectMin().x;
    ImGui::End();
  });
  // Measured from the right edge of one button to the left edge of the other, so the 13 pixels
  // include any item spacing around the divider as well as its line.
  EXPECT_EQ(second_left - first_right, 13.0f);
}

// The pane header's strip, band and line are filled rectangles in the
// window's draw list; the band shows only on the active pane.
bool theme_has_colour(const ImDrawList& list, ImU32 colour) {
  for (const ImDrawVert& vertex : list.VtxBuffer) {
    if (vertex.col == colour) return true;
  }
  return false;
}

TEST(StudioDecorations, PaneHeaderShowsTheAccentBandOnlyWhenActive) {
  for (const bool active : {true, false}) {
    ThemeContext ui;
    ASSERT_TRUE(theme::load_studio_fonts(theme_font_dir / "Inter-Regular.ttf"));
    float cursor_before = 0.0f;
    float cursor_after = 0.0f;
    float padding = 0.0f;
    ImDrawList* list = nullptr;
    ui.frame([&] {
      ImGui::Begin("pane");
      cursor_before = ImGui::GetCursorPosY();
      padding = ImGui::GetStyle().WindowPadding.y;
      theme::draw_pane_header("inspector", active);
      cursor_after = ImGui::GetCursorPosY();
      list = ImGui::GetWindowDrawList();
      // The list is inspected before End, while it still holds this frame's vertices. The last two
      // checks swap with the state: the brighter colour appears only on an active pane and the
      // greyer one only on an inactive pane.
      EXPECT_EQ(theme_has_colour(*list, IM_COL32(66, 142, 232, 255)), active);
      EXPECT_TRUE(theme_has_colour(*list, IM_COL32(18, 21, 28, 255)));
      EXPECT_EQ(theme_has_colour(*list, IM_COL32(214, 224, 240, 255)), active);
      EXPECT_EQ(theme_has_colour(*list, IM_COL32(142, 154, 174, 255)), !active);
      ImGui::End();
    });
    // The cursor starts below the window's top padding, so that part of the 26 pixels is not
    // counted again. With ImGui's default padding of 8 and spacing of 4 the advance is 26 - 8 + 1
    // + 4 = 23.
    EXPECT_EQ(cursor_after - cursor_before,
              26.0f - padding + 1.0f + ImGui::GetStyle().ItemSpacing.y);
  }
}

TEST(StudioDecorations, FontGuardPushesTheFaceAtItsOwnSize) {
  ThemeContext ui;
  ASSERT_TRUE(theme::load_studio_fonts(theme_font_dir / "Inter-Regular.ttf"));
  ui.frame([&] {
    ImGui::Begin("guard");
    const ImFont* before = ImGui::GetFont();
    {
      // The guard needs a name, because an unnamed temporary would be destroyed at the end of the
      // statement and the font would be back before the checks.
      const theme::FontGuard guard(theme::fonts().display);
      EXPECT_EQ(ImGui::GetFont(), theme::fonts().display);
      EXPECT_EQ(ImGui::GetFontSize(), 30.0f);
    }
    // Leaving the braces restores the earlier font. A guard given null changes nothing, so code
    // can use one even when the set is empty.
    EXPECT_EQ(ImGui::GetFont(), before);
    { const theme::FontGuard none(nullptr); EXPECT_EQ(ImGui::GetFont(), before); }
    ImGui::End();
  });
}

}  // namespace
}  // namespace orvel::shell::desktop::testing
