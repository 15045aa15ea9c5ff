#pragma once

// SDL's software renderer draws a rectangle of Dear ImGui's as two textured
// triangles or as a blended fill or copy, which costs many times a plain
// fill or copy even when the rectangle is opaque; the window's own
// backgrounds alone cover the window three times over. Two kinds of
// rectangle on whole pixels leave the same bytes drawn plainly, whichever of
// those ways SDL would have drawn them:
//   - one opaque colour whose texture coordinates all name one opaque white
//     texel of the font atlas: filled without blending;
//   - the whole of a texture without alpha that is not blended, at its own
//     size, in opaque white: copied.
// Before the software presenter hands a frame to SDL, each such rectangle
// is taken out of its command and drawn plainly by a callback in its place,
// under the command's clip rectangle.
//
// A rectangle is only taken out where SDL's pairing of triangles into
// rectangles cannot change around it: SDL would not try the triangle before
// it, nor the one after it, as a rectangle with the rectangle's own.
//
// UI thread only, between ImGui::Render and the SDL renderer backend's
// drawing; the callbacks draw through the renderer the backend draws with.

#include <imgui.h>

struct SDL_Renderer;

namespace orvel::shell::desktop::detail {

// Takes the rectangles drawn plainly out of `data`'s commands and puts
// callbacks drawing them in their place; returns how many. Nothing is taken
// out unless the draw data stands at the origin at scale 1 and `renderer`
// draws at scale 1. Commands already holding callbacks are left alone.
int draw_rectangles_plainly(ImDrawData& data, SDL_Renderer* renderer);

}  // namespace orvel::shell::desktop::detail
