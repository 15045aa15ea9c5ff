#pragma once

// SDL's software renderer draws a rectangle of Dear ImGui's as two textured
// triangles or as a blended fill, which costs many times a plain fill even
// when the rectangle is opaque; the window's own backgrounds alone cover the
// window three times over. An opaque rectangle of one colour on whole pixels
// whose texture coordinates all name one opaque white texel leaves the same
// bytes as a plain fill of its colour, whichever of those two ways SDL would
// have drawn it. Before the software presenter hands a frame to SDL, each
// such rectangle is taken out of its command and filled plainly, by a
// callback in its place, under the command's clip rectangle.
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

// Takes the plainly fillable rectangles out of `data`'s commands and puts
// fills in their place; returns how many. Nothing is taken out unless the
// draw data stands at the origin at scale 1 and `renderer` draws at scale 1.
// Commands already holding callbacks are left alone.
int fill_opaque_rectangles(ImDrawData& data, SDL_Renderer* renderer);

}  // namespace orvel::shell::desktop::detail
