#pragma once

// One look for the whole desktop: the Inter faces in the UI's font atlas,
// the studio style (sizes, roundings and a dark blue-grey colour table), the
// named colours of the palette and four small recurring decorations.
//
// A face is admitted only when its bytes hash to the SHA-256 recorded for it
// when the build was configured: a face file that was replaced or damaged
// counts as missing, the same as one that is not there.
//
// UI thread only; loading and the style need a UI context, the drawing
// functions a UI frame.

#include <imgui.h>

#include <filesystem>
#include <string_view>

#include "shell/desktop/widgets/theme_palette.hpp"

namespace orvel::shell::desktop::theme {

// The loaded faces, each null until loaded. `regular` at 15 pixels is the
// atlas's first font and so the UI's default.
struct StudioFonts {
  ImFont* regular = nullptr;   // 15 px
  ImFont* medium = nullptr;    // 15 px: buttons, fields, segmented controls, tables
  ImFont* semibold = nullptr;  // 15 px: panel headers
  ImFont* caption = nullptr;   // 12 px semibold: pane headers, small capitals
  ImFont* small = nullptr;     // 14 px regular: secondary text
  ImFont* display = nullptr;   // 30 px semibold: large bench readouts
  ImFont* title = nullptr;     // 19 px semibold: the welcome hub's title
};

// Which face file a font comes from, and whether its bytes are the admitted
// ones. An unknown file name is never admitted.
enum class Face { regular, medium, semibold };
bool face_admitted(Face face, const std::filesystem::path& file);

// The regular face the program ships with: the first of the packaged
// locations below `base` (the executable's folder, may be empty) that is a
// regular file, else the face in the build's dependency folder; empty when
// none exists.
std::filesystem::path find_regular_face(const std::filesystem::path& base);

// Loads the seven faces into the current context's atlas, from
// `regular_face` and its admitted siblings (a missing or not admitted
// sibling is replaced by the regular face). False, with the set empty and
// the atlas untouched, when the regular face is empty, missing, not
// admitted or cannot be loaded.
bool load_studio_fonts(const std::filesystem::path& regular_face);
// The current set; emptied when the UI context changed to one whose atlas
// cannot hold it.
StudioFonts& fonts();
void apply_studio_style();

void draw_pane_header(std::string_view title, bool active);
void draw_toolbar_divider();
void draw_segment_track(ImVec2 min, ImVec2 max);
// `accent` is accepted for the callers' sake; the card keeps its fixed fill
// and outline.
void draw_header_card(ImVec2 min, ImVec2 max, unsigned int accent);

// Pushes `font` at its own size for the guard's life; null does nothing.
class FontGuard {
 public:
  explicit FontGuard(ImFont* font);
  ~FontGuard();
  FontGuard(const FontGuard&) = delete;
  FontGuard& operator=(const FontGuard&) = delete;

 private:
  bool pushed_ = false;
};

}  // namespace orvel::shell::desktop::theme
