#pragma once

// A glyph less than a pixel wide or tall (the stroke of an "I" or an "l", a
// "-" in small text) can come out empty: SDL's software renderer cuts each
// textured rectangle to whole pixels, and a GPU draws only the pixels whose
// centres a triangle covers, none for a glyph that falls between two. Before
// either presenter draws a frame, the corners of every glyph rectangle are
// moved to whole pixels, never less than one apart.

#include <imgui.h>

namespace orvel::shell::desktop::detail {

// Moves the glyph rectangles of `data` drawn from the texture `font` to
// whole pixels. A glyph rectangle is two triangles over four corners
// (0 1 2, 0 2 3) that share two x and two y values and sample anything but
// `white`, the atlas texel that plain shapes use. Other vertices are left
// alone. Returns how many rectangles were moved.
int snap_glyphs_to_pixels(ImDrawData& data, ImTextureID font, ImVec2 white);

}  // namespace orvel::shell::desktop::detail
