// The studio theme: the Inter faces, the style and the small decorations
// every panel shares.
#include "shell/desktop/widgets/theme.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "base/base.hpp"

#if !defined(ORVEL_INTER_REGULAR_SHA256) || !defined(ORVEL_INTER_MEDIUM_SHA256) || \
    !defined(ORVEL_INTER_SEMIBOLD_SHA256) || !defined(ORVEL_INTER_REGULAR_FILE)
#error "the build records the admitted Inter faces and where the regular one lies"
#endif

namespace orvel::shell::desktop::theme {
namespace {

namespace fs = std::filesystem;

// These constants are both the file names looked up on disk and the labels add_face gives the
// atlas fonts, so a renamed font file needs its constant changed too.
constexpr std::string_view regular_name = "Inter-Regular.ttf";
constexpr std::string_view medium_name = "Inter-Medium.ttf";
constexpr std::string_view semibold_name = "Inter-SemiBold.ttf";

// The trailing return answers a value outside the enum with an empty view. That cannot match in
// hash_matches, which compares a non-empty digest, so an unknown face is refused.
std::string_view recorded_hash(Face face) {
  switch (face) {
    case Face::regular: return ORVEL_INTER_REGULAR_SHA256;
    case Face::medium: return ORVEL_INTER_MEDIUM_SHA256;
    case Face::semibold: return ORVEL_INTER_SEMIBOLD_SHA256;
  }
  return {};
}

// The error_code overload turns a missing path or a failed lookup into false instead of an
// exception.
bool regular_file_at(const fs::path& file) {
  std::error_code ignored;
  return fs::is_regular_file(file, ignored);
}

// The whole file, or none when it cannot be read.
std::optional<std::string> read_bytes(const fs::path& file) {
  // Directories are turned away first, because on some platforms a stream opens on one and fails
  // only when read.
  if (!regular_file_at(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // gives an empty string, not nullopt.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is normal here, so only badbit, a real read error, discards the
  // bytes.
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Compares what follows the seven-character prefix with the hash recorded for the face. The length
// test comes first, so substr cannot start past the end and a bare prefix cannot equal an empty
// recorded hash.
bool hash_matches(Face face, std::string_view bytes) {
  const std::string digest = base::sha256(bytes);
  constexpr std::string_view prefix = "sha256:";
  return digest.size() > prefix.size() && digest.substr(prefix.size()) == recorded_hash(face);
}

// An admitted face's bytes, or none.
std::optional<std::string> admitted_bytes(Face face, const fs::path& file) {
  std::optional<std::string> bytes = read_bytes(file);
  // Missing, unreadable and mismatching files all come back as nullopt; the caller cannot tell
  // them apart and treats them alike.
  if (!bytes || !hash_matches(face, *bytes)) return std::nullopt;
  return bytes;
}

// Adds the very bytes that were checked, so that a file swapped between the
// check and the load is never what the atlas holds.
ImFont* add_face(const std::string& bytes, std::string_view file_name, float pixels) {
  // A null result is how load_studio_fonts learns to use its fallback, so empty input takes the
  // same path as a failed load.
  if (bytes.empty()) return nullptr;
  // The copy has to come from ImGui's allocator, since the atlas releases it with the matching
  // free.
  void* data = IM_ALLOC(bytes.size());
  std::memcpy(data, bytes.data(), bytes.size());
  ImFontConfig config;
  // With this flag a font that cannot be parsed returns null instead of raising ImGui's load
  // error.
  config.Flags |= ImFontFlags_NoLoadError;
  // Leaves one byte for the terminator and cuts longer names. "Inter-Regular.ttf" has 17
  // characters, so if they fit, index 17 receives the zero.
  const std::size_t length = std::min(file_name.size(), sizeof(config.Name) - 1);
  std::memcpy(config.Name, file_name.data(), length);
  config.Name[length] = '\0';
  // The atlas owns (and on failure frees) the copy.
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), pixels,
                                                     &config);
}

// One set for the whole process, built on first use. Loading, the shutdown hook and fonts() all
// change it through this reference.
StudioFonts& active_fonts() {
  static StudioFonts loaded;
  return loaded;
}

// The context the set was last handed out for, and the one whose shutdown
// will clear the set. A destroyed context's memory may hold the next one,
// so its address alone cannot tell a new context from the old.
struct FontContexts {
  // Lets fonts() skip its atlas check while the context stays the same.
  ImGuiContext* last = nullptr;
  // Null when no live context carries the hook for the current set.
  ImGuiContext* hooked = nullptr;
};
FontContexts& font_contexts() {
  static FontContexts contexts;
  return contexts;
}

// Runs as the shutdown hook. If fonts were loaded in context A and later in B, B is the hooked
// one, so A's shutdown leaves B's set alone. Clearing both pointers makes a later context at the
// same address count as new.
void forget_fonts(ImGuiContext* context, ImGuiContextHook*) {
  FontContexts& contexts = font_contexts();
  if (contexts.hooked != context) return;
  active_fonts() = StudioFonts{};
  contexts = FontContexts{};
}

// The set's fonts live in this context's atlas: they go when it goes.
void clear_fonts_at_shutdown(ImGuiContext* context) {
  FontContexts& contexts = font_contexts();
  // Loading again in the same context must not add a second hook.
  if (contexts.hooked == context) return;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = forget_fonts;
  // ImGui stores its own copy of the hook, so the local may go out of scope.
  ImGui::AddContextHook(context, &hook);
  contexts.hooked = context;
  // Marks the context as already seen. Otherwise the next fonts() call would take it for a new one
  // and, with just one font in the atlas, empty the set that was just loaded.
  contexts.last = context;
}

ImU32 rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

}  // namespace

// Reads and hashes the whole file on each call, so it is too costly to ask once per frame.
bool face_admitted(Face face, const fs::path& file) { return admitted_bytes(face, file).has_value(); }

fs::path find_regular_face(const fs::path& base) {
  if (!base.empty()) {
    // The order decides which copy wins. For a base of /opt/app/bin the first two look below
    // /opt/app/share, the third in /opt/app/Resources/fonts and the last in /opt/app/bin/fonts.
    const fs::path candidates[] = {
        base / ".." / "share" / "korvand" / "fonts" / regular_name,
        base / ".." / "share" / "project-orvel" / "fonts" / regular_name,
        base / ".." / "Resources" / "fonts" / regular_name,
        base / "fonts" / regular_name,
    };
    for (const fs::path& candidate : candidates) {
      // Only the file's presence is tested here; its hash is checked when load_studio_fonts reads
      // it.
      if (regular_file_at(candidate)) {
        std::error_code ignored;
        // Folds the ".." parts away. On an error this overload returns an empty path, which
        // load_studio_fonts refuses.
        return fs::weakly_canonical(candidate, ignored);
      }
    }
  }
  const fs::path built(ORVEL_INTER_REGULAR_FILE);
  if (!regular_file_at(built)) return {};
  std::error_code ignored;
  return fs::weakly_canonical(built, ignored);
}

bool load_studio_fonts(const fs::path& regular_face) {
  StudioFonts& set = active_fonts();
  // Emptied before any check, so every early return below leaves no pointers from an earlier load.
  set = StudioFonts{};
  if (regular_face.empty() || ImGui::GetCurrentContext() == nullptr) return false;
  const std::optional<std::string> regular = admitted_bytes(Face::regular, regular_face);
  if (!regular) return false;

  // A sibling that is missing or not admitted is replaced by the regular
  // face at the same size.
  const fs::path folder = regular_face.parent_path();
  std::optional<std::string> medium = admitted_bytes(Face::medium, folder / medium_name);
  std::string_view medium_file = medium_name;
  if (!medium) {
    // Replacing the name along with the bytes keeps the atlas label true to the face that was
    // really loaded.
    medium = regular;
    medium_file = regular_name;
  }
  std::optional<std::string> semibold = admitted_bytes(Face::semibold, folder / semibold_name);
  std::string_view semibold_file = semibold_name;
  if (!semibold) {
    semibold = regular;
    semibold_file = regular_name;
  }

  // Added before the others because ImGui uses the atlas's first font as its default.
  set.regular = add_face(*regular, regular_name, 15.0f);
  // Only this failure ends the load; the fonts below have a fallback.
  if (set.regular == nullptr) return false;
  clear_fonts_at_shutdown(ImGui::GetCurrentContext());
  const auto or_else = [](ImFont* font, ImFont* fallback) { return font != nullptr ? font : fallback; };
  // Each fallback must already be set, so the order of these lines matters. If the semibold bytes
  // fail to load, semibold becomes medium, and caption, display and title then take that 15-pixel
  // font instead of their own sizes.
  set.medium = or_else(add_face(*medium, medium_file, 15.0f), set.regular);
  set.semibold = or_else(add_face(*semibold, semibold_file, 15.0f), set.medium);
  set.caption = or_else(add_face(*semibold, semibold_file, 12.0f), set.semibold);
  set.small = or_else(add_face(*regular, regular_name, 14.0f), set.regular);
  set.display = or_else(add_face(*semibold, semibold_file, 30.0f), set.semibold);
  set.title = or_else(add_face(*semibold, semibold_file, 19.0f), set.semibold);
  return true;
}

StudioFonts& fonts() {
  // A reference to the shared pointer, so the assignment below updates the record that the
  // shutdown hook also resets.
  ImGuiContext*& last_context = font_contexts().last;
  ImGuiContext* const current = ImGui::GetCurrentContext();
  if (current != last_context) {
    last_context = current;
    // A new context's atlas holds our faces only when fonts were added to
    // it; the default atlas holds one font at most.
    if (current == nullptr || ImGui::GetIO().Fonts->Fonts.Size <= 1) active_fonts() = StudioFonts{};
  }
  return active_fonts();
}

// Writes absolute sizes, so a repeated call gives the same result and undoes scaling applied to
// these fields in between.
void apply_studio_style() {
  // Comes first because it fills the whole colour table; slots absent from the list below keep its
  // dark defaults.
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0.0f;
  style.WindowBorderSize = 1.0f;
  style.WindowMenuButtonPosition = ImGuiDir_None;
  style.ChildRounding = 4.0f;
  style.ChildBorderSize = 1.0f;
  style.PopupRounding = 6.0f;
  style.PopupBorderSize = 1.0f;
  style.FramePadding = ImVec2(8.0f, 4.0f);
  style.FrameRounding = 4.0f;
  style.FrameBorderSize = 1.0f;
  style.CellPadding = ImVec2(8.0f, 3.0f);
  style.ScrollbarRounding = 6.0f;
  style.GrabMinSize = 10.0f;
  style.GrabRounding = 3.0f;
  style.TabRounding = 4.0f;
  style.TabBorderSize = 0.0f;
  style.TabBarBorderSize = 1.0f;
  style.AntiAliasedLinesUseTex = false;

  struct Colour {
    ImGuiCol slot;
    ImVec4 value;
  };
  // Entries are stored by slot, so their order is free; if a slot were listed twice, the later
  // entry would win. An alpha of zero, as for NavCursor, makes that element invisible.
  static constexpr Colour colours[] = {
      {ImGuiCol_Text, {0.92f, 0.94f, 0.97f, 1.0f}},
      {ImGuiCol_TextDisabled, {0.54f, 0.59f, 0.68f, 1.0f}},
      {ImGuiCol_WindowBg, {0.082f, 0.095f, 0.118f, 1.0f}},
      {ImGuiCol_ChildBg, {0.0f, 0.0f, 0.0f, 0.0f}},
      {ImGuiCol_PopupBg, {0.106f, 0.124f, 0.155f, 1.0f}},
      {ImGuiCol_Border, {0.165f, 0.192f, 0.242f, 1.0f}},
      {ImGuiCol_BorderShadow, {0.0f, 0.0f, 0.0f, 0.0f}},
      {ImGuiCol_FrameBg, {0.114f, 0.132f, 0.166f, 1.0f}},
      {ImGuiCol_FrameBgHovered, {0.145f, 0.168f, 0.212f, 1.0f}},
      {ImGuiCol_FrameBgActive, {0.165f, 0.198f, 0.252f, 1.0f}},
      {ImGuiCol_TitleBg, {0.062f, 0.072f, 0.092f, 1.0f}},
      {ImGuiCol_TitleBgActive, {0.075f, 0.088f, 0.112f, 1.0f}},
      {ImGuiCol_TitleBgCollapsed, {0.062f, 0.072f, 0.092f, 0.85f}},
      {ImGuiCol_MenuBarBg, {0.055f, 0.064f, 0.082f, 1.0f}},
      {ImGuiCol_ScrollbarBg, {0.065f, 0.075f, 0.095f, 0.65f}},
      {ImGuiCol_ScrollbarGrab, {0.205f, 0.238f, 0.296f, 1.0f}},
      {ImGuiCol_ScrollbarGrabHovered, {0.275f, 0.32f, 0.398f, 1.0f}},
      {ImGuiCol_ScrollbarGrabActive, {0.34f, 0.405f, 0.51f, 1.0f}},
      {ImGuiCol_CheckMark, {0.38f, 0.68f, 0.98f, 1.0f}},
      {ImGuiCol_SliderGrab, {0.3f, 0.56f, 0.86f, 1.0f}},
      {ImGuiCol_SliderGrabActive, {0.38f, 0.66f, 0.96f, 1.0f}},
      {ImGuiCol_Button, {0.142f, 0.165f, 0.208f, 1.0f}},
      {ImGuiCol_ButtonHovered, {0.195f, 0.228f, 0.286f, 1.0f}},
      {ImGuiCol_ButtonActive, {0.18f, 0.425f, 0.735f, 1.0f}},
      {ImGuiCol_Header, {0.155f, 0.242f, 0.368f, 0.72f}},
      {ImGuiCol_HeaderHovered, {0.195f, 0.305f, 0.455f, 0.82f}},
      {ImGuiCol_HeaderActive, {0.21f, 0.41f, 0.67f, 0.95f}},
      {ImGuiCol_Separator, {0.165f, 0.192f, 0.242f, 0.85f}},
      {ImGuiCol_SeparatorHovered, {0.3f, 0.55f, 0.86f, 0.85f}},
      {ImGuiCol_SeparatorActive, {0.38f, 0.66f, 0.96f, 1.0f}},
      {ImGuiCol_TabHovered, {0.155f, 0.182f, 0.23f, 1.0f}},
      {ImGuiCol_Tab, {0.065f, 0.076f, 0.096f, 1.0f}},
      {ImGuiCol_TabSelected, {0.108f, 0.128f, 0.162f, 1.0f}},
      {ImGuiCol_TabSelectedOverline, {0.3f, 0.58f, 0.9f, 1.0f}},
      {ImGuiCol_TabDimmed, {0.062f, 0.072f, 0.092f, 1.0f}},
      {ImGuiCol_TabDimmedSelected, {0.09f, 0.105f, 0.132f, 1.0f}},
      {ImGuiCol_TabDimmedSelectedOverline, {0.24f, 0.34f, 0.48f, 0.65f}},
      {ImGuiCol_DockingPreview, {0.3f, 0.56f, 0.88f, 0.5f}},
      {ImGuiCol_DockingEmptyBg, {0.055f, 0.064f, 0.082f, 1.0f}},
      {ImGuiCol_TableHeaderBg, {0.096f, 0.112f, 0.14f, 1.0f}},
      {ImGuiCol_TableBorderStrong, {0.18f, 0.21f, 0.262f, 1.0f}},
      {ImGuiCol_TableBorderLight, {0.132f, 0.154f, 0.192f, 1.0f}},
      {ImGuiCol_TableRowBg, {0.082f, 0.095f, 0.118f, 1.0f}},
      {ImGuiCol_TableRowBgAlt, {0.096f, 0.112f, 0.138f, 1.0f}},
      {ImGuiCol_TextSelectedBg, {0.24f, 0.48f, 0.78f, 0.45f}},
      {ImGuiCol_NavCursor, {0.0f, 0.0f, 0.0f, 0.0f}},
      {ImGuiCol_ModalWindowDimBg, {0.03f, 0.04f, 0.06f, 0.65f}},
  };
  for (const Colour& colour : colours) style.Colors[colour.slot] = colour.value;
}

void draw_pane_header(std::string_view title, bool active) {
  constexpr float height = 26.0f;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float left = window->Pos.x;
  const float right = window->Pos.x + window->Size.x;
  // Assumes the cursor is still at the start of the content, so call this before other items. With
  // a padding of 8 and a pane without a title bar at y 100, the cursor is at 108 and top is 100.
  const float top = ImGui::GetCursorScreenPos().y - style.WindowPadding.y;
  const ImVec2 min(left, top);
  const ImVec2 max(right, top + height);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Over the window's padding, outside its inner clip, but never outside
  // the pane itself: a pane scrolled by mistake must not draw its header
  // over the strip above it.
  ImRect band(min, max);
  // The full clip keeps the band from turning inside out when the header lies wholly outside the
  // pane.
  band.ClipWithFull(window->Rect());
  // False replaces the current clip instead of intersecting with it; the inner clip would cut off
  // the part over the padding.
  draw->PushClipRect(band.Min, band.Max, false);
  draw->AddRectFilled(min, max, rgba(18, 21, 28, 255));
  if (active) draw->AddRectFilled(min, ImVec2(right, top + 2.0f), rgba(66, 142, 232, 255));
  draw->AddRectFilled(ImVec2(left, max.y - 1.0f), max, rgba(36, 42, 54, 255));

  std::string upper(title);
  // The cast matters because toupper is undefined for negative char values. The conversion goes
  // byte by byte, so it suits ASCII titles.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ImFont* face = fonts().caption;
  ImFont* font = face != nullptr ? face : ImGui::GetFont();
  const float size = face != nullptr ? face->LegacySize : ImGui::GetFontSize();
  const ImVec2 text = font->CalcTextSizeA(size, 1.0e9f, 0.0f, upper.data(), upper.data() + upper.size());
  // Rounded down to a whole pixel to keep the glyphs sharp: 12-pixel text gives (26 - 12) / 2 = 7,
  // and 15-pixel text gives 5.5, drawn at 5.
  const ImVec2 at(left + 10.0f, top + std::floor((height - text.y) / 2.0f));
  draw->AddText(font, size, at, active ? rgba(214, 224, 240, 255) : rgba(142, 154, 174, 255),
                upper.data(), upper.data() + upper.size());
  draw->PopClipRect();
  // Reserves the part of the header below the cursor plus one pixel: with a padding of 8 that is
  // 26 - 8 + 1 = 19. The clamp covers paddings above 27.
  ImGui::Dummy(ImVec2(0.0f, std::max(height - style.WindowPadding.y + 1.0f, 0.0f)));
}

// Takes 6 + 1 + 6 = 13 pixels between two items. It ends in SameLine, so the next item joins the
// same row.
void draw_toolbar_divider() {
  ImGui::SameLine(0.0f, 6.0f);
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  const float frame = ImGui::GetFrameHeight();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(cursor.x, cursor.y + 3.0f),
                                      ImVec2(cursor.x, cursor.y + frame - 3.0f),
                                      rgba(34, 40, 52, 255), 1.0f);
  ImGui::Dummy(ImVec2(1.0f, frame));
  ImGui::SameLine(0.0f, 6.0f);
}

// Draw-list order is paint order, so call this before the segments that sit on the track.
void draw_segment_track(ImVec2 min, ImVec2 max) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(min, max, rgba(13, 16, 22, 255), 5.0f);
  draw->AddRect(min, max, rgba(38, 45, 58, 255), 5.0f, 0, 1.0f);
}

void draw_header_card(ImVec2 min, ImVec2 max, unsigned int /*accent*/) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // These two literals equal palette::studio_card and palette::card_outline; a change to one side
  // does not carry over to the other.
  draw->AddRectFilled(min, max, rgba(19, 23, 31, 255), 5.0f);
  draw->AddRect(min, max, rgba(40, 47, 60, 255), 5.0f, 0, 1.0f);
}

FontGuard::FontGuard(ImFont* font) {
  if (font == nullptr) return;
  // ImGui's font stack needs a pop for each push, so guards must end in reverse order, which
  // nested scopes ensure.
  ImGui::PushFont(font, font->LegacySize);
  pushed_ = true;
}

FontGuard::~FontGuard() {
  if (pushed_) ImGui::PopFont();
}

}  // namespace orvel::shell::desktop::theme
